// Shows one of the server's windows for a look at it on a real screen, on a throw-away archive:
//   server_desktop_demo new|existing|port|options|names|restore|upgrade|about|progress [ar|en]
#include "AppLanguage.h"
#include "ArchiveBuilder.h"
#include "ProgramPaths.h"
#include "TAboutBox.h"
#include "TArchiveNew.h"
#include "TBackupOptions.h"
#include "TBackupProgress.h"
#include "TDBUpgrade.h"
#include "TRestoreDataBase.h"
#include "TSettingPort.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "WidgetMessageSink.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// A new SQLite archive in `folder`, or nothing when it cannot be made.
std::optional<ConnectionParams> demoArchive(const QString& folder)
{
    // The storage and backup folders lie inside the given folder, which main passes as the
    // temporary folder.
    NewArchiveRequest r{u"Demo"_s, folder + u"/storage"_s, u"Administrators الإدارة"_s, u"Admin"_s, u"demo"_s,
                        u"demo"_s, folder + u"/BackUp/"_s};
    ConnectionParams db;
    db.backend = DbBackendKind::SQLite;
    db.database = folder + u"/Demo.vxdb"_s;
    Tx11AdoConnection connection;
    // An empty result means the archive was made; any other text is the reason, printed to stderr.
    const QString failure = CreateNewArchive(connection, db, r);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        return std::nullopt;
    }
    return db;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString what = args.value(1);
    // Only "ar" passes true; any other second argument, or none, passes false.
    SetAppLanguage(args.value(2) == u"ar"_s);
    SetMessageSink(std::make_shared<WidgetMessageSink>());
    // The folder and everything made in it are removed when main returns.
    QTemporaryDir dir;
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"VellumexServer"_s));

    // These modes and "port" and "progress" need no archive, so they run before demoArchive is
    // called.
    if (what == u"new"_s || what == u"existing"_s) {
        TArchiveNew dialog(dir.path());
        if (what == u"existing"_s) {
            // "existing" opens the dialog on its second page with the existing-archive box ticked.
            dialog.pages()->setCurrentIndex(1);
            dialog.chkExisting()->setChecked(true);
        }
        // Each dialog mode exits with 0 when accepted and 1 otherwise.
        return dialog.exec() == QDialog::Accepted ? 0 : 1;
    }
    if (what == u"port"_s)
        return TSettingPort().exec() == QDialog::Accepted ? 0 : 1;
    if (what == u"progress"_s) {
        TBackupProgress progress;
        // There is no dialog result here: the event loop runs until the window's Cancel button
        // quits the application, and exec's result is the exit code.
        progress.Start(TBackupProgress::backupCaption(), true);
        progress.Step(2);
        QObject::connect(progress.btnCancel(), &QPushButton::clicked, &app, [] { QApplication::quit(); });
        return QApplication::exec();
    }
    const auto archive = demoArchive(dir.path());
    // A failed archive exits with 1 after demoArchive has printed its reason.
    if (!archive)
        return 1;
    if (what == u"options"_s || what == u"names"_s) {
        TBackupOptions dialog(*archive, dir.path());
        // "names" opens the second page and "options" the first.
        dialog.pages()->setCurrentIndex(what == u"names"_s ? 1 : 0);
        return dialog.exec() == QDialog::Accepted ? 0 : 1;
    }
    if (what == u"restore"_s) {
        TRestoreDataBase dialog(*archive, dir.path(), {});
        return dialog.exec() == QDialog::Accepted ? 0 : 1;
    }
    if (what == u"about"_s)
        return TAboutBox(QString::fromUtf16(kArchiveVersion)).exec() == QDialog::Accepted ? 0 : 1;
    if (what == u"upgrade"_s) {
        Tx11AdoConnection connection(*archive);
        if (!connection.Open())
            return 1;
        // The archive's Version setting is written as 1.0.0 before the check runs; the exit code
        // is 0 when the check returns true, else 1.
        connection.SaveSetting(1, u"Version"_s, u"1.0.0"_s);
        return TDBUpgrade::Check(connection) ? 0 : 1;
    }
    // An unknown or missing mode exits with 2, apart from the 0 and 1 of a shown window.
    std::fprintf(stderr, "usage: server_desktop_demo "
                         "new|existing|port|options|names|restore|upgrade|about|progress [ar|en]\n");
    return 2;
}
