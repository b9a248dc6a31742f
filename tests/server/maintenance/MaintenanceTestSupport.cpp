/*
 * Helpers shared by the maintenance tests. databaseRows and folderContent turn a database or a
 * folder into values that compare equal whenever the states match, so a test can take one before a
 * backup and compare it with one taken after a restore. The other helpers write files and random
 * content, insert folder and document rows together with their stored files, write the backup
 * settings, and make a fresh archive database on a chosen backend. Failures are reported through
 * gtest assertions inside each helper.
 */
#include "MaintenanceTestSupport.h"

#include "ArchiveBuilder.h"
#include "ArchiveSchema.h"
#include "SetupData.h"
#include "Tx11AdoConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace MaintenanceTest {

// Selects exactly the columns the schema lists, in schema order, so any extra column is ignored. A
// row (1, null, "a") of Folders becomes "Folders: 1 | <null> | a", which keeps a null apart from
// an empty string. Rows are sorted within each table so row order does not matter, while tables
// keep the order ArchiveTables gives.
QStringList databaseRows(Tx11AdoConnection& connection)
{
    QStringList out;
    for (const TableDef& table : ArchiveTables()) {
        QStringList columns;
        for (const ColumnDef& c : table.columns)
            columns << c.name;
        const DbResult r = connection.query(u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + table.name);
        QStringList rows;
        for (const QVariantList& row : r.rows) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? u"<null>"_s : v.toString());
            rows << table.name + u": "_s + values.join(u" | "_s);
        }
        rows.sort();
        out << rows;
    }
    return out;
}

// Walks every subfolder, hidden entries included. Folders map to "<folder>" so that an empty
// folder still counts, and keys are relative to the root so that two different roots can be
// compared.
QMap<QString, QByteArray> folderContent(const QString& folder)
{
    QMap<QString, QByteArray> content;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            content.insert(base.relativeFilePath(path), "<folder>");
            continue;
        }
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        content.insert(base.relativeFilePath(path), f.readAll());
    }
    return content;
}

// Sorted so the list does not depend on directory order. Hidden entries are not listed, because
// QDir::Hidden is not requested.
QStringList backupFiles(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Creates any missing parent folders and overwrites an existing file. A failed ASSERT here returns
// from writeFile only; the calling test carries on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

// Takes the low byte of each generated value, so every call gives different content, which keeps
// sets and files apart.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->generate() & 0xff);
    return bytes;
}

// Inserts a row under parent folder 1. For folderId 7 this gives Folder_Code "0 . 1 . 7" and
// Caption "Folder 7". The storage sub-folder named by map is then created.
void addFolder(Tx11AdoConnection& connection, const QString& storagePath, int folderId, const QString& map)
{
    ASSERT_TRUE(connection.Exec(u"INSERT INTO Folders (Folder_id, Parent_id, Folder_Code, Class_ID, Caption, "
                                u"Doc_count, Map, Locked, User_id) VALUES (?, 1, ?, 0, ?, 0, ?, 0, 2)"_s,
                                {folderId, u"0 . 1 . %1"_s.arg(folderId), u"Folder %1"_s.arg(folderId), map}))
        << connection.ErrorMessage().toStdString();
    QDir().mkpath(storagePath + u'/' + map);
}

void addDocument(Tx11AdoConnection& connection, const QString& storagePath, int folderId, const QString& map,
                 int docId, const QByteArray& content)
{
    // The id in upper-case hex, zero-padded to 32 digits: 255 gives 30 zeros followed by "FF".
    // This name is written to Doc_path, to Doc_map and to disk.
    const QString fileName = u"%1"_s.arg(docId, 32, 16, QChar(u'0')).toUpper();
    ASSERT_TRUE(
        connection.Exec(u"INSERT INTO Doc_Store (Doc_id, Doc_type, Doc_name, Folder_id, Class_id, "
                        u"Parent_Class_ID, Remarks, Shortcut, Link_id, Status_id, Status_date, Doc_path, "
                        u"Locked, User_id, Doc_ver) VALUES (?, 1, ?, ?, 0, 0, ?, 0, 0, 0, 0, ?, 0, 0, 1)"_s,
                        {docId, u"وثيقة document %1.txt"_s.arg(docId), folderId, u"remark"_s, fileName}))
        << connection.ErrorMessage().toStdString();
    ASSERT_TRUE(connection.Exec(
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Date_in, Time_In, Doc_map, "
        u"Doc_size, Doc_CRC, Remarks, User_id) VALUES (?, ?, 1, 20240301, 1200, ?, ?, 0, '', 2)"_s,
        {folderId, docId, fileName, int(content.size())}))
        << connection.ErrorMessage().toStdString();
    writeFile(storagePath + u'/' + map + u'/' + fileName, content);
}

void setBackupSettings(Tx11AdoConnection& connection, const QString& storagePath, const QString& backupPath,
                       bool doBackup, int backupCount, int lastBackupDate)
{
    // Each value is saved under its setting id together with a display name.
    connection.SaveSetting(SettingStoragePath, u"Storage path"_s, storagePath);
    connection.SaveSetting(SettingDoBackup, u"DoBackup"_s, doBackup);
    connection.SaveSetting(SettingBackupPath, u"BackupPath"_s, backupPath);
    connection.SaveSetting(SettingBackupCount, u"BackupCount"_s, backupCount);
    connection.SaveSetting(SettingBackupLastDate, u"BackupLastDate"_s, lastBackupDate);
}

QDateTime at(int yyyymmdd, int hour)
{
    // Splits the date by division: at(20240301, 9) gives 2024-03-01 at 09:00 local time.
    return QDateTime(QDate(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100), QTime(hour, 0));
}

void setUpArchive(DbBackendKind kind, std::unique_ptr<TestDatabase>& database)
{
    // Replaces whatever database the caller held before.
    database = std::make_unique<TestDatabase>(kind);
    if (!database->available()) {
        // FAIL and GTEST_SKIP both return from this function; the caller's SetUp then ends with
        // the test marked failed or skipped.
        if (qEnvironmentVariableIsSet("VELLUMEX_REQUIRE_PG"))
            FAIL() << database->unavailableReason().toStdString();
        GTEST_SKIP() << database->unavailableReason().toStdString();
    }
    Tx11AdoConnection connection(database->params());
    ASSERT_TRUE(connection.Open()) << connection.ErrorMessage().toStdString();
    // The schema and file types are created inside a single Transaction call, and the error
    // message is shown if it fails.
    ASSERT_TRUE(connection.Transaction([&] {
        CreateArchiveSchema(connection);
        InsertFileTypes(connection);
    })) << connection.ErrorMessage().toStdString();
}

} // namespace MaintenanceTest
