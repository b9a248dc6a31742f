/*
 * Takes and restores backups of the archive database as sets appended to monthly "yyyymm.bak"
 * files. BackUpSQLDataBase compares the date in force with the caller's lastBackupDate to decide
 * whether a set is due. When the clock has gone back, it asks before deleting backups dated later.
 * SQLServerDBBackup snapshots the database to a hidden temporary file beside the month file and
 * appends it through MonthFile. RestoreSQLDataBase finds a set by position, checks it against this
 * database, stages it and hands it to DatabaseSnapshot::restore. The three backup and restore
 * operations first clear the error and the cancel flag, and record any failure through fail.
 */
#include "BackUpRestoreSQLServer.h"

#include "BiLang.h"
#include "DatabaseSnapshot.h"
#include "FileUtil.h"
#include "IntDates.h"
#include "Messages.h"
#include "TraceLog.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// Month files are six digits plus ".bak" (yyyymm); day files are eight digits plus ".zip"
// (yyyymmdd).
const QString BackUpRestoreSQLServer::kMonthFilePattern = u"[0-9][0-9][0-9][0-9][0-9][0-9].bak"_s;
const QString BackUpRestoreSQLServer::kDayFilePattern = u"[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9].zip"_s;

namespace {

// The names are fixed-width digits, so ascending text order is also date order. Folders may match
// too, since AllEntries is used.
QStringList matchingNames(const QString& folder, const QString& pattern)
{
    QStringList names = QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::NoDotAndDotDot |
                                                              QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end());
    return names;
}

// The number a backup file is named by: yyyymm of a month file, yyyymmdd of a day file.
int nameNumber(const QString& name)
{
    return name.section(u'.', 0, 0).toInt();
}

} // namespace

QString BackUpRestoreSQLServer::clockBackQuestion()
{
    return BiStr(
        u"تم تعديل تاريخ النظام .لعمل نسخة إحتياطية جديدة  سيتم حذف النسخ الاحتياطية فى التواريخ المتقدمة "_s,
        u"System date has been changed, To make a new backup every backups with future dates will be deleted"_s);
}

BackUpRestoreSQLServer::BackUpRestoreSQLServer(ConnectionParams database) : m_database(std::move(database)) {}

// Returns false so that callers can write "return fail(...)"; every failure is also logged.
bool BackUpRestoreSQLServer::fail(const QString& message)
{
    m_error = message;
    LogAdd(u"Backup: "_s + message);
    return false;
}

QString BackUpRestoreSQLServer::monthFileName(const QString& folder, int year, int month)
{
    // Year and month are zero-padded to 4 and 2 digits, so year 7, month 3 gives "000703.bak" in
    // the folder.
    return QDir(folder).filePath(u"%1%2.bak"_s.arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0')));
}

bool BackUpRestoreSQLServer::IsSQlFileExist(const QString& fileName)
{
    return QFileInfo(fileName).isFile();
}

// In order of precedence: the injected clock, then the PostgreSQL server's local time read over a
// new connection, then this machine's time. A failed connection, a database error or an unparsable
// reply also falls back to this machine's time.
QDateTime BackUpRestoreSQLServer::GetSQLServerDate()
{
    if (m_clock)
        return m_clock();
    if (m_database.backend == DbBackendKind::PostgreSQL) {
        Tx11AdoConnection connection(m_database);
        if (connection.Open()) {
            try {
                const DbResult r =
                    connection.query(u"SELECT to_char(localtimestamp, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')"_s);
                const QDateTime at =
                    QDateTime::fromString(r.rows.front().value(0).toString(), Qt::ISODateWithMs);
                if (at.isValid())
                    return at;
            } catch (const DbError&) {
            }
        }
    }
    return QDateTime::currentDateTime();
}

bool BackUpRestoreSQLServer::BackUpSQLDataBase(const QString& backupFolder, int& lastBackupDate)
{
    m_error.clear();
    m_wasCancelled = false;
    const QDate now = GetSQLServerDate().date();
    const int today = DateToInt(now);
    const QString file = monthFileName(backupFolder, now.year(), now.month());
    const bool exists = IsSQlFileExist(file);

    // The three cases that take a set: no backup yet, a later day, or the same day with the month
    // file missing (for instance deleted). In a new month the file is new, and appending creates
    // it.
    if (lastBackupDate == 0 || today > lastBackupDate || (today == lastBackupDate && !exists)) {
        if (!SQLServerDBBackup(file))
            return false;
        lastBackupDate = today;
        return true;
    }
    if (today == lastBackupDate)
        return true;

    // Only today < lastBackupDate reaches here. Declining leaves every file and lastBackupDate
    // untouched.
    if (!(m_confirm ? m_confirm(clockBackQuestion()) : Sure(clockBackQuestion())))
        return fail(u"No backup was taken: the system date has gone back since the last backup (%1), and "
                    u"deleting the backups dated after today was declined."_s.arg(lastBackupDate));
    // The later-dated files are deleted before the set is taken. A failure to delete stops the
    // backup, and no set is taken.
    if (!deleteLaterBackups(backupFolder, today, lastBackupDate))
        return false;
    if (!SQLServerDBBackup(file))
        return false;
    lastBackupDate = today;
    return true;
}

bool BackUpRestoreSQLServer::deleteLaterBackups(const QString& folder, int today, int lastBackupDate)
{
    // The last backup's month file goes even when it is this month's: it holds sets from "later"
    // days. Every other backup named after a later month or day goes too, or the retention, which
    // keeps the last names, would keep them and delete today's backups instead.
    QStringList doomed;
    int year = 0, month = 0, day = 0;
    DateDecode(lastBackupDate, year, month, day);
    doomed << QFileInfo(monthFileName(folder, year, month)).fileName();
    for (const QString& name : matchingNames(folder, kMonthFilePattern))
        if (nameNumber(name) > today / 100)
            doomed << name;
    for (const QString& name : matchingNames(folder, kDayFilePattern))
        if (nameNumber(name) > today)
            doomed << name;
    // The last backup's month file may also have matched the loop above.
    doomed.removeDuplicates();
    for (const QString& name : std::as_const(doomed)) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path))
            continue; // already gone: nothing dated later is left of it
        // Stops at the first file that cannot be removed; files already deleted stay deleted.
        if (!QFile::remove(path))
            return fail(u"Cannot delete the backup "_s + path + u" dated after today."_s);
        LogAdd(u"Backup: deleted "_s + path + u", dated after today"_s);
    }
    return true;
}

bool BackUpRestoreSQLServer::SQLServerDBBackup(const QString& backupFile)
{
    m_error.clear();
    m_wasCancelled = false;
    // A hidden (leading-dot) temporary file in the month file's folder; it is removed on success
    // and on failure alike.
    const QString snapshot = QFileInfo(backupFile).absolutePath() + u"/."_s +
                             FileUtil::temporaryName(u"vx-snapshot-"_s) + u".tmp"_s;
    BackupSetInfo info;
    info.type = BackupSetType::Full;
    info.backend = m_database.backend;
    info.database = DatabaseSnapshot::databaseLabel(m_database);
    // Times are stored in UTC: the start before the snapshot, the finish after the snapshot and
    // before the append.
    info.startTime = GetSQLServerDate().toUTC();
    try {
        DatabaseSnapshot::take(m_database, snapshot, m_cancelled);
        info.finishTime = GetSQLServerDate().toUTC();
        m_lastSet = MonthFile::append(backupFile, snapshot, info, m_cancelled);
    } catch (const BackupError& e) {
        QFile::remove(snapshot);
        // Cancellation is told apart by the exception's dynamic type, and wasCancelled reports it.
        m_wasCancelled = dynamic_cast<const BackupCancelled*>(&e) != nullptr;
        return fail(e.message());
    }
    QFile::remove(snapshot);
    LogAdd(u"Backup: set %1 of %2 written to %3 (%4 bytes)"_s.arg(m_lastSet.position)
               .arg(m_lastSet.database, backupFile)
               .arg(m_lastSet.size));
    return true;
}

BackUpRestoreSQLServer::Retention
BackUpRestoreSQLServer::DeleteLocalExtraBackupFiles(int count, const QString& folder, const QString& pattern)
{
    Retention result;
    const QStringList names = matchingNames(folder, pattern);
    // Deletes the oldest names, those before the last count. For example, 5 names with count 3
    // deletes indices 0 and 1. A negative count counts as 0 and deletes every match, and a count
    // of at least the name count deletes none.
    for (qsizetype i = 0; i < names.size() - std::max(count, 0); ++i) {
        const QString path = QDir(folder).filePath(names.at(i));
        // A matching folder is not deleted and is reported as an error.
        if (QFileInfo(path).isFile() && QFile::remove(path))
            result.removed << names.at(i);
        else
            result.errors << u"Cannot delete the old backup "_s + path + u'.';
    }
    return result;
}

bool BackUpRestoreSQLServer::RestoreSQLDataBase(const QString& backupFile, int position)
{
    m_error.clear();
    m_wasCancelled = false;
    MonthFileListing listing;
    try {
        listing = MonthFile::read(backupFile);
    } catch (const BackupError& e) {
        return fail(e.message());
    }
    // Sets are found by their recorded position, not by their order in the file.
    const auto found = std::find_if(listing.sets.begin(), listing.sets.end(),
                                    [&](const BackupSetInfo& s) { return s.position == position; });
    if (found == listing.sets.end())
        return fail(u"There is no backup set %1 in %2."_s.arg(position).arg(backupFile));
    const BackupSetInfo set = *found;
    // The checks run in order: set type, then backend, then database label. The first mismatch
    // fails before anything is extracted.
    if (set.type != BackupSetType::Full)
        return fail(u"Backup set %1 is of a kind this release cannot restore (%2)."_s.arg(position).arg(
            set.typeName()));
    const QString label = DatabaseSnapshot::databaseLabel(m_database);
    if (set.backend != m_database.backend)
        return fail(u"Backup set %1 is a %2 backup; the archive database is on %3."_s.arg(position).arg(
            set.backendName(),
            m_database.backend == DbBackendKind::PostgreSQL ? u"PostgreSQL"_s : u"SQLite"_s));
    if (set.database != label)
        return fail(
            u"Backup set %1 was taken of the database \"%2\", not of this archive's \"%3\"."_s.arg(position)
                .arg(set.database, label));

    // A SQLite snapshot is unpacked beside the archive, so that putting it in place is a rename.
    const QString folder = m_database.backend == DbBackendKind::SQLite
                               ? QFileInfo(m_database.database).absolutePath()
                               : QFileInfo(backupFile).absolutePath();
    // The staged file is removed whether the restore succeeds or fails.
    const QString staged = folder + u"/."_s + FileUtil::temporaryName(u"vx-set-"_s) + u".tmp"_s;
    try {
        MonthFile::extract(backupFile, set, staged);
        DatabaseSnapshot::restore(m_database, staged);
    } catch (const BackupError& e) {
        QFile::remove(staged);
        return fail(e.message());
    }
    QFile::remove(staged);
    LogAdd(
        u"Restore: %1 replaced by set %2 of %3"_s.arg(m_database.describe()).arg(position).arg(backupFile));
    return true;
}
