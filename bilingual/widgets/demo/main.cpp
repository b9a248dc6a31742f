// Shows one dialog of the bilingual library for a look at it:
//   bilingual_widgets_demo message|question|calendar|hijri [ar|en]
#include "AppLanguage.h"
#include "BiLang.h"
#include "Messages.h"
#include "TT11FormCalendar.h"
#include "TT11FormMsg.h"

#include <QApplication>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString what = args.value(1);
    // Arabic only when the second argument is exactly ar; a missing or different argument gives
    // English.
    SetAppLanguage(args.value(2) == u"ar"_s);

    if (what == u"message"_s || what == u"question"_s) {
        const bool question = what == u"question"_s;
        const QString text =
            question ? BiStr(u"هل تريد حذف المستند «تقرير 2011» من الأرشيف؟"_s,
                             u"Do you want to delete the document \"Report 2011\" from the archive?"_s)
                     : BiStr(u"تم حفظ 128 مستنداً في المجلد."_s, u"128 documents were saved in the folder."_s);
        TT11FormMsg dialog(nullptr, question ? MsgKind::Question : MsgKind::Info, text, false);
        // The exit code is 0 when the dialog is accepted and 1 otherwise, so a script can read the
        // answer.
        return dialog.exec() == QDialog::Accepted ? 0 : 1;
    }
    if (what == u"calendar"_s || what == u"hijri"_s) {
        const bool hijri = what == u"hijri"_s;
        int date = hijri ? 14320901 : 20110314;
        // The date printed is whatever SelectDate leaves in date. A false return exits with 1 and
        // prints nothing.
        if (!SelectDate(date, hijri))
            return 1;
        std::printf("%d\n", date);
        return 0;
    }
    // Any other first argument, or none at all, prints the usage and exits with 2.
    std::fprintf(stderr, "usage: bilingual_widgets_demo message|question|calendar|hijri [ar|en]\n");
    return 2;
}
