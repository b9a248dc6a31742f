/*
 * Adds the data module's two numbered bilingual messages and wraps the session's connect so that a
 * failure is shown to the user.
 */
#include "TDM.h"

#include "BidiText.h"
#include "Messages.h"

using namespace Qt::Literals::StringLiterals;

TDM::TDM()
{
    Msg.BiStrings.Add(1, u"لم يمكن الإتصال بخادم Vellumex نتيجة للخطأ التالي:"_s,
                      u"Can't connect to Vellumex server due to the following error:"_s);
    Msg.BiStrings.Add(2, u"المستند موجود في الأرشيف بالفعل تحت المجلد التالي:"_s,
                      u"The file already stored in the archive database under the following folder:"_s);
}

bool TDM::ServerConnect()
{
    QString error;
    if (m_session.ServerConnect(&error))
        return true;
    // The error is shown as message 1, a line break and the isolated error text, which keeps its
    // own order under the Arabic message.
    ShowError(Msg.GetBiMsg(1) + u"\r\n"_s + Isolated(error));
    return false;
}
