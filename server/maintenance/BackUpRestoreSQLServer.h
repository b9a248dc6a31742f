#pragma once

#include "BackupError.h"
#include "DbTypes.h"
#include "MonthFile.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Backups of the archive database into month files, and the restore of one chosen set. The month
// file for a date is the backup folder's "yyyymm.bak"; every set in it is a full snapshot of the
// database (see MonthFile and DatabaseSnapshot), so restoring a set gives exactly the database as it
// was when that set was taken.
class BackUpRestoreSQLServer final
{
public:
    using Clock = std::function<QDateTime()>;
    using Confirm = std::function<bool(const QString& question)>;

    // What the clean-up of old backup files did.
    struct Retention
    {
        QStringList removed; // file names
        QStringList errors;  // one sentence for every file that could not be deleted
    };

    explicit BackUpRestoreSQLServer(ConnectionParams database);

    // The clock the backup decision goes by; without one, the database server's own clock (for
    // SQLite, this machine's).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Answers the question asked when the clock has gone back; without one, the message dialog's
    // Sure (which, without a screen, answers No).
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    void setCancelCheck(CancelCheck cancelled) { m_cancelled = std::move(cancelled); }

    // Takes the backup that is due now into the month file of the current month. With d today's
    // date and L = lastBackupDate (both yyyymmdd) and F the month file:
    // - L = 0, d > L, or d = L while F is missing: a set is appended to F (made when missing);
    // - d = L and F exists: nothing is due;
    // - d < L (the clock has gone back): the question clockBackQuestion() is asked; on Yes the
    //   backups dated after today (L's month file, later month files and later day files) are
    //   deleted and a set is appended to F; on No nothing happens and the result is false.
    // True when a set was taken (L becomes d) or none was due; false with errorMessage() otherwise.
    bool BackUpSQLDataBase(const QString& backupFolder, int& lastBackupDate);
    // Appends one full snapshot of the database to a month file. False with errorMessage().
    bool SQLServerDBBackup(const QString& backupFile);
    // Whether a file (not a folder) of that name exists.
    static bool IsSQlFileExist(const QString& fileName);
    // Now, by the clock in force.
    QDateTime GetSQLServerDate();
    // Keeps the `count` last of the folder's names that match `pattern` (a wildcard, compared
    // without regard to case) in ascending text order, deleting the others.
    static Retention DeleteLocalExtraBackupFiles(int count, const QString& folder, const QString& pattern);
    // Replaces the database with set `position` of a month file; see DatabaseSnapshot::restore.
    // Refuses a set taken of another database or on another backend. False with errorMessage();
    // the database is then as it was.
    bool RestoreSQLDataBase(const QString& backupFile, int position);

    QString errorMessage() const { return m_error; }
    // Whether the last failure came from the cancel check.
    bool wasCancelled() const { return m_wasCancelled; }
    // The set the last successful SQLServerDBBackup wrote.
    const BackupSetInfo& lastSet() const { return m_lastSet; }

    // The month file of a month: folder + yyyymm + ".bak".
    static QString monthFileName(const QString& folder, int year, int month);
    // Names of month files and of day files, for DeleteLocalExtraBackupFiles.
    static const QString kMonthFilePattern;
    static const QString kDayFilePattern;
    // The question asked when the clock has gone back, in the language in force.
    static QString clockBackQuestion();

private:
    bool fail(const QString& message);
    bool deleteLaterBackups(const QString& folder, int today, int lastBackupDate);

    ConnectionParams m_database;
    Clock m_clock;
    Confirm m_confirm;
    CancelCheck m_cancelled;
    QString m_error;
    bool m_wasCancelled = false;
    BackupSetInfo m_lastSet;
};
