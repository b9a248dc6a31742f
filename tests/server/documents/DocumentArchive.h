/*
 * Builds, on top of ArchiveTest, the fixed starting archive that the document tests share. SetUp
 * makes the storage folder and writes the principals, the root folder and its permission rows
 * straight into the tables. It then saves the storage path setting, and only after that constructs
 * the TdocAdmin session over the connection; TearDown destroys the session before the base tears
 * down. The helpers run SQL under an assertion, count rows, read single values, and add folders,
 * documents and grants, so a test can set up state either through the session or around it.
 */
#pragma once

#include "TdocAdmin.h"
#include "TestDatabase.h"

#include <QDir>

#include <memory>

// A new archive with its first principals and its top folder, a storage path, and the session
// module of the document services. "admin" (2, group 1) holds every flag; "clerk" (3, group 4)
// holds none of its own, so it acts only where a test gives it a permission row.
class DocumentArchive : public ArchiveTest
{
protected:
    static constexpr qint32 kAdmin = 2;
    static constexpr qint32 kClerk = 3;
    static constexpr qint32 kClerks = 4;
    static constexpr qint32 kRoot = 1;

    void SetUp() override
    {
        using namespace Qt::Literals::StringLiterals;
        ArchiveTest::SetUp();
        // When the base skipped the test or failed fatally there is no usable database, so SetUp
        // stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_storage = database().folder() + u"/storage"_s;
        ASSERT_TRUE(QDir().mkpath(m_storage));
        exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features, Folder_perm, Doc_perm) VALUES "
             u"(1, 0, 'Admins', 4095, 4095, 4095), (2, 1, 'admin', 4095, 4095, 4095), "
             u"(4, 0, 'Clerks', 0, 0, 0), (3, 4, 'clerk', 0, 0, 0)"_s);
        exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Doc_count, Map, Locked, User_id, "
             u"Folder_Code) "
             u"VALUES (1, 0, 'Archive', 0, '', 0, 0, '0 . 1')"_s);
        exec(u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) VALUES "
             u"(1, 1, 0, 4095, 4095), (2, 1, 0, 4095, 4095)"_s);
        // Setting 2 holds the storage path; it is written before the session below is constructed.
        conn().SaveSetting(2, u"Storage path"_s, m_storage);
        m_admin = std::make_unique<TdocAdmin>(conn(), ServerEnvironment{database().folder()});
    }

    void TearDown() override
    {
        // The session goes first, while the connection and database it was built over still exist.
        m_admin.reset();
        ArchiveTest::TearDown();
    }

    TdocAdmin& admin() { return *m_admin; }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT_TRUE inside a void helper returns only from exec, so the calling test goes on
        // after a failed statement; the message carries the database's error text and the
        // statement.
        ASSERT_TRUE(conn().Exec(sql, params)) << conn().ErrorMessage().toStdString() << "\n"
                                              << sql.toStdString();
    }

    qint64 count(const QString& table, const QString& criteria = {}, const QVariantList& params = {})
    {
        // Empty criteria count the whole table; otherwise the criteria and their parameters are
        // bound through Where.
        return conn().DCount(table, criteria.isEmpty() ? BoundSql{} : Where(criteria, params));
    }

    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        const DbResult r = conn().query(sql, params);
        // A query that returns no row yields an invalid QVariant, which reads as 0 through toInt
        // and as an empty string through toString.
        return r.rows.empty() ? QVariant() : r.rows.front().value(0);
    }

    qint32 addFolder(qint32 parent, const QString& caption, const QString& users = {})
    {
        // The helper always adds as kAdmin; a failed add records a non-fatal failure with the
        // session's error text and still returns the id.
        const qint32 id = admin().FolderAdd(parent, caption, users, kAdmin);
        EXPECT_GT(id, 0) << admin().ErrorMessage().toStdString();
        return id;
    }

    // A document with one version (the current one) of `size` bytes stored by the administrator.
    void addDocument(qint32 doc, qint32 folder, qint32 size = 1000, qint32 classId = 0)
    {
        using namespace Qt::Literals::StringLiterals;
        // The rows are written directly, bypassing the session: Doc_type 8, Parent_Class_ID equal
        // to Class_id, current version 0, and no file is stored.
        exec(u"INSERT INTO Doc_Store (Doc_id, Doc_type, Doc_name, Folder_id, Class_id, Parent_Class_ID, "
             u"Doc_ver) "
             u"VALUES (?, 8, ?, ?, ?, ?, 0)"_s,
             {doc, u"Document %1"_s.arg(doc), folder, classId, classId});
        // The version row sets no Doc_map, so it names no stored file.
        exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) VALUES (?, ?, 0, ?, 2)"_s,
             {folder, doc, size});
    }

    void grant(qint32 principal, qint32 folder, qint32 folderPerm, qint32 docPerm)
    {
        using namespace Qt::Literals::StringLiterals;
        // Doc_ID 0, as in the root's rows written by SetUp.
        exec(
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) VALUES (?, ?, 0, ?, ?)"_s,
            {principal, folder, folderPerm, docPerm});
    }

    QString m_storage;
    std::unique_ptr<TdocAdmin> m_admin;
};

inline const QString& noPermissionText()
{
    // The message is fetched once, on first use, and kept in a function-local static.
    static const QString text = TFolderDocSecurity::NoPermissionMessage();
    return text;
}
