#pragma once

#include "DbTypes.h"
#include "TestDatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <tuple>

class Tx11AdoConnection;

// Readable failure messages for Qt text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(DbBackendKind kind, std::ostream* out)
{
    *out << (kind == DbBackendKind::SQLite ? "SQLite" : "PostgreSQL");
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << bytes.size() << " bytes";
}

namespace MaintenanceTest {

// Every row of every archive table, each as one line, tables in order and rows sorted, so that two
// databases in the same state give equal lists.
QStringList databaseRows(Tx11AdoConnection& connection);

// Every file and folder under a folder by relative path: a file's content, or "<folder>".
QMap<QString, QByteArray> folderContent(const QString& folder);

// The names in a folder, without the backup folder's lock file.
QStringList backupFiles(const QString& folder);

void writeFile(const QString& path, const QByteArray& content);
QByteArray randomBytes(qsizetype size);

// The rows of one document with one version in a folder, and its stored file in the folder's
// storage sub-folder (made when missing), as the document services leave them.
void addDocument(Tx11AdoConnection& connection, const QString& storagePath, int folderId, const QString& map,
                 int docId, const QByteArray& content);
// A folder row below the root folder, with its storage sub-folder.
void addFolder(Tx11AdoConnection& connection, const QString& storagePath, int folderId, const QString& map);
// Writes the settings the backup reads.
void setBackupSettings(Tx11AdoConnection& connection, const QString& storagePath, const QString& backupPath,
                       bool doBackup, int backupCount, int lastBackupDate);

// A clock that stands at a given local time until moved.
QDateTime at(int yyyymmdd, int hour = 12);

// Makes a fresh database with the archive's schema and file types on a backend, or skips the test
// (fails it when VELLUMEX_REQUIRE_PG is set) when the backend is not there.
void setUpArchive(DbBackendKind kind, std::unique_ptr<TestDatabase>& database);

// A test run for every case of a table on both backends, each on a fresh archive database.
template <typename Case>
class ArchiveCaseTest : public ::testing::TestWithParam<std::tuple<DbBackendKind, Case>>
{
protected:
    void SetUp() override { setUpArchive(std::get<0>(this->GetParam()), m_database); }
    const Case& testCase() const { return std::get<1>(this->GetParam()); }

    std::unique_ptr<TestDatabase> m_database;
};

// "SQLite_<case name>" for a table's cases; the case needs a `name`.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<DbBackendKind, Case>>& info)
{
    return std::string(std::get<0>(info.param) == DbBackendKind::SQLite ? "SQLite_" : "PostgreSQL_") +
           std::get<1>(info.param).name;
}

} // namespace MaintenanceTest
