/*
 * Carries out one daily backup against the configured archive and records each result in a
 * DailyBackupReport, whose lines() turns it into sentences. run() opens the archive and loads the
 * setup, then waits its turn before any file work. On PostgreSQL it does this through an advisory
 * lock on its connection, and on every backend through a lock file in the backup folder. Only
 * after re-reading BackupLastDate under the locks does it take the database set, zip the storage
 * folder, save the date and prune old files, in that order. The date is saved only once both
 * backup steps have returned true, so a failed or cancelled run leaves the day unmarked.
 */
#include "DailyBackup.h"

#include "FileLock.h"
#include "IntDates.h"
#include "SetupData.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

using namespace Qt::Literals::StringLiterals;

namespace {

// Held by a run for its whole length, so that the server's run and one started from the command
// line never write the same month file at once.
constexpr char16_t kFolderLockName[] = u".vellumex-backup.lock";
// The key of the PostgreSQL advisory lock the daily run holds on its archive ("VXBK").
constexpr qint64 kDatabaseLockKey = 0x5658424B;

} // namespace

QStringList DailyBackupReport::lines() const
{
    QStringList out;
    // Every outcome except Done ends in a single sentence; only a Done run lists the set, the day
    // file, any zip failure and the clean-up results, in that order.
    switch (outcome) {
    case Outcome::NotConfigured:
        return {u"Daily backup: no archive is configured."_s};
    case Outcome::Disabled:
        return {u"Daily backup: backups are switched off (DoBackup)."_s};
    case Outcome::AlreadyDone:
        return {u"Daily backup: today's backup has been taken already (BackupLastDate %1)."_s.arg(
            lastBackupDate)};
    case Outcome::Failed:
        return {u"Daily backup failed: "_s + error};
    case Outcome::Cancelled:
        return {u"Daily backup stopped: "_s + error};
    case Outcome::Done:
        break;
    }
    if (setTaken)
        out << u"Daily backup: database backup set %1 written to %2 (%3 bytes)."_s.arg(set.position)
                   .arg(monthFile)
                   .arg(set.size);
    else
        out << u"Daily backup: no database backup was due."_s;
    if (dayFileMade)
        out << u"Daily backup: %1 made (%2 files, %3 bytes)."_s.arg(dayFile).arg(zip.files).arg(zip.bytes);
    else if (dayFileExisted)
        out << u"Daily backup: %1 exists already; no zip was made."_s.arg(dayFile);
    if (!zipError.isEmpty())
        out << u"Daily backup: the zip of the storage folder failed: "_s + zipError;
    for (const QString& name : removed)
        out << u"Daily backup: old backup "_s + name + u" deleted."_s;
    for (const QString& e : cleanupErrors)
        out << u"Daily backup: "_s + e;
    return out;
}

DailyBackup::DailyBackup(std::optional<ConnectionParams> archive, QString programFolder)
    : m_archive(std::move(archive)), m_programFolder(std::move(programFolder))
{}

QString DailyBackup::dayFileName(const QString& folder, const QDate& date)
{
    return QDir(folder).filePath(date.toString(u"yyyyMMdd"_s) + u".Zip"_s);
}

DailyBackupReport DailyBackup::run()
{
    DailyBackupReport report;
    // With no archive the report keeps its default outcome, NotConfigured.
    if (!m_archive)
        return report;
    Tx11AdoConnection connection(*m_archive);
    if (!connection.Open())
        return ended(report, DailyBackupReport::Outcome::Failed, connection.ErrorMessage());
    const TSetupDataRec setup = LoadSetupData(connection, m_programFolder);
    report.lastBackupDate = setup.BackupLastDate;
    // A switched-off backup returns before the folder is checked or any lock is taken.
    if (!setup.DoBackup) {
        report.outcome = DailyBackupReport::Outcome::Disabled;
        return report;
    }

    // Several servers may serve one PostgreSQL archive, each with its own backup folder: they take
    // turns on a lock in the database (held by this connection until the run ends), and the one
    // that comes second finds today's backup taken when it reads the date again below.
    if (m_archive->backend == DbBackendKind::PostgreSQL) {
        try {
            // pg_try_advisory_lock answers at once instead of waiting, so the loop polls every 250
            // ms and can notice a cancel between tries.
            while (connection
                       .query(u"SELECT CASE WHEN pg_try_advisory_lock(?) THEN 1 ELSE 0 END"_s,
                              {kDatabaseLockKey})
                       .rows.front()
                       .value(0)
                       .toInt() != 1) {
                if (m_cancelled && m_cancelled())
                    return ended(report, DailyBackupReport::Outcome::Cancelled,
                                 u"The server stopped while another one was taking the daily backup."_s);
                QThread::msleep(250);
            }
        } catch (const DbError& e) {
            return ended(report, DailyBackupReport::Outcome::Failed, e.message());
        }
    }

    const QString folder = setup.BackupPath;
    report.backupFolder = folder;
    if (const QString problem = prepareFolder(folder); !problem.isEmpty())
        return ended(report, DailyBackupReport::Outcome::Failed, problem);
    FileLock folderLock(QDir(folder).filePath(QString::fromUtf16(kFolderLockName)));
    if (!folderLock.lock())
        return ended(report, DailyBackupReport::Outcome::Failed, folderLock.error());

    // Read again under the lock: a run that held it may just have taken today's backup.
    int last = connection.ReadSetting(SettingBackupLastDate, 0).toInt();
    report.lastBackupDate = last;
    // The injected clock, when set, decides which day it is; otherwise the local date is used.
    // Either way it is compared with BackupLastDate in the integer form DateToInt gives.
    const QDate today = m_clock ? m_clock().date() : QDate::currentDate();
    if (DateToInt(today) == last) {
        report.outcome = DailyBackupReport::Outcome::AlreadyDone;
        return report;
    }

    tell(1);
    // backUpDatabase may set `last` to the date the written set records, and that value, not
    // today's, is what is saved below and left in the report.
    if (!backUpDatabase(folder, last, report))
        return report;
    tell(2);
    // zipStorage returns false only on cancellation; a failed zip is kept in zipError and the date
    // is still saved.
    if (!zipStorage(setup.Storage_path, folder, today, report))
        return report;
    tell(3);
    try {
        // If saving throws, the files already written stay on disk, but BackupLastDate keeps its
        // old value and the outcome is Failed.
        connection.SaveSetting(SettingBackupLastDate, u"BackupLastDate"_s, last);
    } catch (const DbError& e) {
        return ended(report, DailyBackupReport::Outcome::Failed,
                     u"BackupLastDate could not be saved: "_s + e.message());
    }
    report.lastBackupDate = last;
    // Clean-up runs only after the date is saved; files it cannot delete go to cleanupErrors and
    // do not change the Done outcome.
    removeOldBackups(folder, setup.BackupCount, report);
    tell(kProgressSteps);
    report.outcome = DailyBackupReport::Outcome::Done;
    return report;
}

DailyBackupReport& DailyBackup::ended(DailyBackupReport& report, DailyBackupReport::Outcome outcome,
                                      const QString& why)
{
    report.outcome = outcome;
    report.error = why;
    return report;
}

QString DailyBackup::prepareFolder(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return u"No backup folder is set (BackupPath)."_s;
    // QDir::mkdir makes only the last folder of the path, so a backup path whose parent is missing
    // is refused here.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        return u"Cannot create the backup folder "_s + folder + u'.';
    return {};
}

void DailyBackup::tell(int step) const
{
    if (m_progress)
        m_progress(step);
}

bool DailyBackup::backUpDatabase(const QString& folder, int& last, DailyBackupReport& report) const
{
    BackUpRestoreSQLServer backup(*m_archive);
    // The clock and confirm callbacks are passed on only when set, so the backup keeps its own
    // defaults otherwise. The cancel check is passed even when it is empty.
    if (m_clock)
        backup.setClock(m_clock);
    if (m_confirm)
        backup.setConfirm(m_confirm);
    backup.setCancelCheck(m_cancelled);
    if (!backup.BackUpSQLDataBase(folder, last)) {
        ended(report,
              backup.wasCancelled() ? DailyBackupReport::Outcome::Cancelled
                                    : DailyBackupReport::Outcome::Failed,
              backup.errorMessage());
        return false;
    }
    // Position 0 means BackUpSQLDataBase succeeded without writing a set, which lines() reports as
    // no backup being due. The month file is named after the year and month of the recorded date.
    report.setTaken = backup.lastSet().position > 0;
    if (report.setTaken) {
        report.set = backup.lastSet();
        const QDate day = IntToDate(last);
        report.monthFile = BackUpRestoreSQLServer::monthFileName(folder, day.year(), day.month());
    }
    return true;
}

bool DailyBackup::zipStorage(const QString& storagePath, const QString& folder, const QDate& today,
                             DailyBackupReport& report) const
{
    // The name is recorded before the existence check so the report names the day file whether it
    // was made or found.
    report.dayFile = dayFileName(folder, today);
    if (QFileInfo::exists(report.dayFile)) {
        report.dayFileExisted = true;
        return true;
    }
    try {
        report.zip = StorageZip::zipFolder(storagePath, report.dayFile, folder, m_cancelled);
        report.dayFileMade = true;
    } catch (const BackupCancelled& e) {
        ended(report, DailyBackupReport::Outcome::Cancelled, e.message());
        return false;
    } catch (const BackupError& e) {
        report.zipError = e.message(); // the database set is taken; the run goes on
    }
    return true;
}

void DailyBackup::removeOldBackups(const QString& folder, int backupCount, DailyBackupReport& report)
{
    // A count below one would delete the backups just taken.
    const int keep = std::max(backupCount, 1);
    // Retention applies to each pattern on its own, so with BackupCount 3 up to three month files
    // and three day files remain.
    for (const QString& pattern :
         {BackUpRestoreSQLServer::kMonthFilePattern, BackUpRestoreSQLServer::kDayFilePattern}) {
        const auto retention = BackUpRestoreSQLServer::DeleteLocalExtraBackupFiles(keep, folder, pattern);
        report.removed << retention.removed;
        report.cleanupErrors << retention.errors;
    }
}
