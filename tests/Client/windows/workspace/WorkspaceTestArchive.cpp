/*
 * Test fixture for a workspace archive built on RemoteArchive. SetUp seeds the direct connection
 * with class 9 and seven custom fields, a value list, folder 5 permissions for user 2 and three
 * documents with field values, then logs in as admin. A widget message sink replaces the current
 * one for each test. TearDown requires that no expected answers are still pending, restores the
 * saved sink and drops the admin session before the base teardown.
 */
#include "WorkspaceTestArchive.h"

#include "Abortable.h"
#include "Messages.h"

using namespace Qt::Literals::StringLiterals;

void WorkspaceArchive::SetUp()
{
    RemoteArchive::SetUp();
    // Stop early when the base setup was skipped or failed fatally, so no sink is swapped and no
    // rows go to an unusable connection.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_savedSink = SetMessageSink(std::make_shared<WidgetMessageSink>());
    WidgetMessageSink::reset();
    Tx11AdoConnection& c = *m_direct;
    const QStringList rows{
        u"INSERT INTO Classes (Class_id, Class_name) VALUES (9, 'Contracts')"_s,
        u"INSERT INTO ValueLists (List_id, List_name) VALUES (3, 'Colours')"_s,
        u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (3, 1, 'Red'), (3, 2, 'Blue')"_s,
        u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id) VALUES "
        u"(91, 'City', 0, 0), (92, 'Count', 1, 0), (93, 'Signed', 2, 0), (94, 'At', 3, 0), "
        u"(95, 'Paid', 4, 0), (96, 'Colour', 5, 3), (97, 'Serial', 6, 0)"_s,
        u"INSERT INTO ClassFields (Class_id, Field_id, Allow_Inhirit) VALUES "
        u"(9, 91, 1), (9, 92, 0), (9, 93, 0), (9, 94, 0), (9, 95, 0), (9, 96, 0), (9, 97, 0)"_s,
        u"UPDATE Folders SET Class_ID = 9 WHERE Folder_id = 5"_s,
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 5, 0)"_s,
        u"UPDATE SecFolderDoc SET Folder_perm = 255, Doc_perm = 255 WHERE Folder_ID = 5"_s,
        u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (0, 5, 91, 'Giza')"_s,
    };
    // Any failing statement stops SetUp and reports the driver error together with the statement
    // text.
    for (const QString& row : rows)
        ASSERT_TRUE(c.Exec(row)) << c.ErrorMessage().toStdString() << row.toStdString();
    struct Doc
    {
        int id;
        QString name;
        int classId;
        int locked;
        QString fields;
    };
    // Each fields string holds id;value pairs joined by '|'; document 22 has class 0 and no field
    // rows.
    for (const Doc& d :
         {Doc{20, u"Annual report 2024"_s, 9, 0, u"91;Cairo north|95;True|97;1001"_s},
          Doc{21, u"Annual report 2023"_s, 9, 1, u"95;False"_s}, Doc{22, u"Loose note"_s, 0, 0, {}}}) {
        ASSERT_TRUE(
            c.Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, "
                   u"Parent_Class_ID, Status_id, Locked, Status_date) VALUES (?, 5, ?, 8, 0, ?, 9, 0, ?, "
                   u"20240315)"_s,
                   {d.id, d.name, d.classId, d.locked}))
            << c.ErrorMessage().toStdString();
        ASSERT_TRUE(c.Exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "
                           u"VALUES (5, ?, 0, 2048, 2, 20240301)"_s,
                           {d.id}));
        // Example: "91;Cairo north" inserts field 91 with "Cairo north", because section(u';', 1)
        // keeps everything after the first ';'.
        for (const QString& pair : d.fields.split(u'|', Qt::SkipEmptyParts))
            ASSERT_TRUE(c.Exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) "
                               u"VALUES (?, 5, ?, ?)"_s,
                               {d.id, pair.section(u';', 0, 0).toInt(), pair.section(u';', 1)}));
    }
    m_admin = loginAs(u"admin"_s, u"s3cret!"_s);
}

void WorkspaceArchive::TearDown()
{
    EXPECT_EQ(WidgetMessageSink::pendingAnswers(), 0) << "a message the test expected was not shown";
    WidgetMessageSink::reset();
    // Restore only when a sink was saved, since SetUp can return before installing one.
    if (m_savedSink)
        SetMessageSink(m_savedSink);
    // The admin session is released before the base teardown runs.
    m_admin.reset();
    RemoteArchive::TearDown();
}

void WorkspaceArchive::click(const std::function<void()>& action)
{
    RunAbortable(action);
}
