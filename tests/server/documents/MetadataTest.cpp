/*
 * Checks document and folder metadata on each backend: keywords, class field data, document and
 * folder properties, relations between documents, value lists, deletion of classes, fields and
 * lists, numbering proposals and class-field columns in the document list. The fixture's SetUp
 * gives every test two root folders holding three documents. Helpers read the stored keywords,
 * read class data through GetClassFieldsData and count document-operation log rows. Most tests
 * write through admin(), then compare the tables, the values read back and the log rows, and
 * refused calls are expected to leave the stored data and the log as they were.
 */
#include "DocumentArchive.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Folder "Invoices" holds documents 10 and 11, folder "Letters" document 12. The starting
// templates give class 1 "Customers" (fields 1 to 7) and class 2 "Employee", and field 2
// "Country" takes value list 1.
class Metadata : public DocumentArchive
{
protected:
    // Builds the folders and documents described above on top of the base setup, in that order so
    // the documents can name their folders.
    void SetUp() override
    {
        DocumentArchive::SetUp();
        // When the base setup skips the test or fails fatally, nothing is added and the test body
        // does not run against a missing database.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_invoices = addFolder(kRoot, u"Invoices"_s);
        m_letters = addFolder(kRoot, u"Letters"_s);
        addDocument(10, m_invoices);
        addDocument(11, m_invoices);
        addDocument(12, m_letters);
    }

    // Reads a document's keywords straight from the table, sorted so the comparison does not
    // depend on the order the backend returns them in.
    QStringList keywords(qint32 doc)
    {
        QStringList words;
        for (const QVariantList& row :
             conn().query(u"SELECT Keyword FROM Keywords WHERE Doc_id = ?"_s, {doc}).rows)
            words.append(row.value(0).toString());
        words.sort();
        return words;
    }

    // Class data for a document in a folder (document 0 reads the folder's own); a failed read is
    // recorded against the calling test and returns an empty string.
    QString fieldData(qint32 doc, qint32 folder)
    {
        QString data;
        EXPECT_TRUE(admin().GetClassFieldsData(doc, folder, data)) << admin().ErrorMessage().toStdString();
        return data;
    }

    // Counts log rows of document operations (Op_doc 64, other codes zero) with exactly this
    // remark.
    qint64 docLogRows(const QString& remark)
    {
        return count(u"secLog"_s, u"Op_doc = 64 AND Op_folder = 0 AND Op_security = 0 AND OP_Remarks = ?"_s,
                     {remark});
    }

    qint32 m_invoices = 0;
    qint32 m_letters = 0;
};

VELLUMEX_ON_BOTH_BACKENDS(Metadata);

// Splits the space-separated keyword text GetDocKeywords returns, dropping empty pieces, and sorts
// it to match keywords().
QStringList sorted(const QString& text)
{
    QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    words.sort();
    return words;
}

TEST_P(Metadata, KeywordUpdates)
{
    struct Case
    {
        const char* name;
        QString before;
        QString update;
        QStringList stored;
    };
    // Each case writes before, if any, and then update; stored is the sorted set expected in the
    // table, which GetDocKeywords must also return.
    const Case cases[] = {
        {"WordLeftOutIsDeleted", u"alpha beta"_s, u"beta"_s, {u"beta"_s}},
        {"StoredWordInsideANewWordStays", u"beta"_s, u"betamax"_s, {u"beta"_s, u"betamax"_s}},
        {"StoredInNormalForm", {}, u"أحمد مدرسة"_s, {u"احمد"_s, u"مدرسه"_s}},
        {"WordGivenTwiceIsStoredOnce", {}, u"beta beta gamma"_s, {u"beta"_s, u"gamma"_s}},
        {"FormsOfOneWordAreStoredOnce", {}, u"أحمد احمد إحمد"_s, {u"احمد"_s}},
        {"AlreadyStoredWordIsNotAddedAgain", u"gamma"_s, u"gamma delta"_s, {u"delta"_s, u"gamma"_s}},
        {"WordsWithoutLettersAreSkipped", {}, u"-- alpha !"_s, {u"alpha"_s}},
        {"EmptyTextClearsThem", u"alpha beta"_s, {}, {}},
    };
    // Each case uses a fresh document, 101 onward, so no case sees keywords left by another.
    qint32 doc = 100;
    for (const Case& c : cases) {
        ++doc;
        addDocument(doc, m_invoices);
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(admin().UpdateDocKeywords(m_invoices, doc, c.before, kAdmin)) << c.name;
        }
        ASSERT_TRUE(admin().UpdateDocKeywords(m_invoices, doc, c.update, kAdmin))
            << c.name << ": " << admin().ErrorMessage().toStdString();
        EXPECT_EQ(keywords(doc), c.stored) << c.name;
        QString read;
        EXPECT_TRUE(admin().GetDocKeywords(doc, read, kAdmin));
        EXPECT_EQ(sorted(read), c.stored) << c.name;
        // Each successful update logs one row, so a case that wrote before expects two.
        EXPECT_EQ(docLogRows(u"Update Doc Key words  Of Doc Id:%1"_s.arg(doc)), c.before.isEmpty() ? 1 : 2)
            << c.name;
    }
}

TEST_P(Metadata, KeywordUpdateIsAllOrNothing)
{
    ASSERT_TRUE(admin().UpdateDocKeywords(m_invoices, 10, u"alpha"_s, kAdmin));
    // The update holds a valid word and a 25-letter word; the whole update is refused, and the
    // message names the limit of 24.
    EXPECT_FALSE(admin().UpdateDocKeywords(m_invoices, 10, u"beta "_s + QString(25, u'k'), kAdmin));
    EXPECT_TRUE(admin().ErrorMessage().contains(u"24"_s)) << admin().ErrorMessage().toStdString();
    // The earlier keyword survives, so no part of the refused update was applied.
    EXPECT_EQ(keywords(10), QStringList{u"alpha"_s});
    EXPECT_FALSE(admin().UpdateDocKeywords(m_invoices, 99, u"alpha"_s, kAdmin)); // no such document
    EXPECT_EQ(count(u"Keywords"_s, u"Doc_id = 99"_s), 0);
    // Only the first update was logged; neither refusal adds a row.
    EXPECT_EQ(count(u"secLog"_s, u"Op_doc = 64"_s), 1);
}

TEST_P(Metadata, ClassDataRoundTrip)
{
    struct Case
    {
        const char* name;
        QString written;
        QString read;
    };
    // Data is "field;value" pairs joined by '|'; a value ends at the next ';', so "3;a;b" reads
    // back as "3;a".
    const Case cases[] = {
        {"TwoFields", u"3;Red|5;12"_s, u"3;Red|5;12"_s},
        {"ValueEndsAtASemicolon", u"3;a;b"_s, u"3;a"_s},
        {"EmptyValue", u"3;"_s, u"3;"_s},
        {"QuotesAndArabic", u"3;O'Brien|4;القاهرة"_s, u"3;O'Brien|4;القاهرة"_s},
        {"NothingClearsThem", {}, {}},
    };
    // Each case is written both to document 10 and to the folder itself (document 0), and each
    // write replaces what the last case left.
    for (const Case& c : cases) {
        ASSERT_TRUE(admin().UpdateClassFieldsData(m_invoices, 10, c.written, kAdmin))
            << c.name << ": " << admin().ErrorMessage().toStdString();
        EXPECT_EQ(fieldData(10, m_invoices), c.read) << c.name;
        ASSERT_TRUE(admin().UpdateClassFieldsData(m_invoices, 0, c.written, kAdmin)) << c.name;
        EXPECT_EQ(fieldData(0, m_invoices), c.read) << c.name;
    }
    // Five successful writes per target give five log rows each, with the document remark naming
    // Doc ID and the folder remark naming Folder ID.
    EXPECT_EQ(docLogRows(u"Update Doc Class data of Doc ID :10"_s), 5);
    EXPECT_EQ(docLogRows(u"Update Doc Class data of Folder ID :%1"_s.arg(m_invoices)), 5);
}

TEST_P(Metadata, ClassDataThatCannotBeStoredChangesNothing)
{
    ASSERT_TRUE(admin().UpdateClassFieldsData(m_invoices, 10, u"3;Red"_s, kAdmin));
    // Refused in turn: a non-numeric field id, the same field twice, a 101-character value and an
    // empty field id; after each the earlier "3;Red" must still read back.
    for (const QString& data : {u"x;1"_s, u"3;a|3;b"_s, u"3;"_s + QString(101, u'v'), u"3;a|;b"_s}) {
        EXPECT_FALSE(admin().UpdateClassFieldsData(m_invoices, 10, data, kAdmin)) << data.toStdString();
        EXPECT_FALSE(admin().ErrorMessage().isEmpty());
        EXPECT_EQ(fieldData(10, m_invoices), u"3;Red"_s) << data.toStdString();
    }
    EXPECT_FALSE(admin().UpdateClassFieldsData(99, 0, u"3;Red"_s, kAdmin)); // no such folder
    // Only the first write's single row exists, so neither the refusals nor the write to the
    // missing folder 99 stored anything.
    EXPECT_EQ(count(u"VellumexInfo"_s), 1);
}

TEST_P(Metadata, DocumentPropertiesRoundTripAndKeepTheHolder)
{
    // The document is given a holder, a status and folder class 1 beforehand, so the update is
    // seen to keep values it does not set.
    exec(u"UPDATE Doc_Store SET User_id = 7, Status_id = 1, Parent_Class_ID = 1 WHERE Doc_id = 10"_s);
    // The arguments are document, folder, remark, keywords, class data, class and acting user; the
    // quotes in the remark test escaping.
    ASSERT_TRUE(admin().UpdateFolderDocProp(10, m_invoices, u"Paid 'in full'"_s, u"alpha beta"_s,
                                            u"3;Ali|11;Sami"_s, 2, kAdmin))
        << admin().ErrorMessage().toStdString();
    EXPECT_EQ(value(u"SELECT User_id FROM Doc_Store WHERE Doc_id = 10"_s).toInt(), 7);

    qint32 docFolder = 0, docClass = 0, folderClass = 0;
    QString remark, className, folderClassName, words, data, folderData;
    ASSERT_TRUE(admin().GetFolderDocProp(m_invoices, 10, kAdmin, docFolder, remark, docClass, className,
                                         folderClass, folderClassName, words, data, folderData));
    // Reading back returns the document's folder, its own class 2 with the name "Employee" and the
    // folder class 1 "Customers"; the folder has no class data of its own.
    EXPECT_EQ(docFolder, m_invoices);
    EXPECT_EQ(remark, u"Paid 'in full'"_s);
    EXPECT_EQ(docClass, 2);
    EXPECT_EQ(className, u"Employee"_s);
    EXPECT_EQ(folderClass, 1);
    EXPECT_EQ(folderClassName, u"Customers"_s);
    EXPECT_EQ(sorted(words), (QStringList{u"alpha"_s, u"beta"_s}));
    EXPECT_EQ(data, u"3;Ali|11;Sami"_s);
    EXPECT_EQ(folderData, QString());
    // One successful call logs three rows: properties, keywords and class data.
    for (const char16_t* remarkText :
         {u"Update properities Of Doc Id:10", u"Update Doc Key words  Of Doc Id:10",
          u"Update Doc Class data of Doc ID :10"})
        EXPECT_EQ(docLogRows(QString::fromUtf16(remarkText)), 1);

    // Properties never move a document: that is a move, with its own rights and versions.
    const qint64 logBefore = count(u"secLog"_s);
    // Naming another folder, the unknown class 77 or a 251-character remark is refused; the
    // document's folder and class stay as they were, and the log stays the same length.
    EXPECT_FALSE(admin().UpdateFolderDocProp(10, m_letters, QString(), QString(), QString(), 0, kAdmin));
    EXPECT_FALSE(admin().UpdateFolderDocProp(10, m_invoices, QString(), QString(), QString(), 77, kAdmin));
    EXPECT_FALSE(
        admin().UpdateFolderDocProp(10, m_invoices, QString(251, u'r'), QString(), QString(), 0, kAdmin));
    EXPECT_EQ(value(u"SELECT Folder_id FROM Doc_Store WHERE Doc_id = 10"_s).toInt(), m_invoices);
    EXPECT_EQ(value(u"SELECT Class_id FROM Doc_Store WHERE Doc_id = 10"_s).toInt(), 2);
    EXPECT_EQ(count(u"secLog"_s), logBefore);

    // For a missing document the read still succeeds, returning the folder and empty remark and
    // keywords.
    ASSERT_TRUE(admin().GetFolderDocProp(m_invoices, 99, kAdmin, docFolder, remark, docClass, className,
                                         folderClass, folderClassName, words, data, folderData));
    EXPECT_EQ(docFolder, m_invoices);
    EXPECT_EQ(remark, QString());
    EXPECT_EQ(words, QString());
}

TEST_P(Metadata, FolderPropertiesPassInheritableValuesDown)
{
    // Field 2 of class 1 is marked to be passed down, while field 3 stays local.
    exec(u"UPDATE ClassFields SET Allow_Inhirit = 1 WHERE Class_id = 1 AND Field_id = 2"_s);
    // The folder is locked by user 7, and the check after the update expects that holder to be
    // kept.
    exec(u"UPDATE Folders SET Locked = 1, User_id = 7 WHERE Folder_id = ?"_s, {m_invoices});
    // Document 10 already holds its own values for fields 2 and 3 in Invoices, so the update has
    // to decide what happens to each.
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (10, ?, 2, 'Egypt'), "
         u"(10, ?, 3, 'Ali')"_s,
         {m_invoices, m_invoices});

    // Document 0 makes this a folder update: the folder gets class 1 and its own data for fields 2
    // and 3.
    ASSERT_TRUE(
        admin().UpdateFolderDocProp(0, m_invoices, QString(), QString(), u"2;KSA's|3;Folder"_s, 1, kAdmin))
        << admin().ErrorMessage().toStdString();

    EXPECT_EQ(value(u"SELECT Class_ID FROM Folders WHERE Folder_id = ?"_s, {m_invoices}).toInt(), 1);
    EXPECT_EQ(value(u"SELECT User_id FROM Folders WHERE Folder_id = ?"_s, {m_invoices}).toInt(), 7);
    // Both Invoices documents take class 1 as their class and folder class; document 12 in Letters
    // keeps class 0.
    EXPECT_EQ(count(u"Doc_Store"_s, u"Class_id = 1 AND Parent_Class_ID = 1"_s), 2);
    EXPECT_EQ(value(u"SELECT Class_id FROM Doc_Store WHERE Doc_id = 12"_s).toInt(), 0);
    EXPECT_EQ(fieldData(0, m_invoices), u"2;KSA's|3;Folder"_s);
    // Each document of the folder holds the inherited value once, under folder 0; its own value of
    // that field gives way, its other values stay, and the field that is not passed down is not.
    EXPECT_EQ(fieldData(10, 0), u"2;KSA's"_s);
    EXPECT_EQ(fieldData(11, 0), u"2;KSA's"_s);
    EXPECT_EQ(fieldData(10, m_invoices), u"3;Ali"_s);
    EXPECT_EQ(count(u"VellumexInfo"_s, u"Doc_id = 12"_s), 0);

    qint32 docFolder = 0, docClass = -1, folderClass = 0;
    QString remark, className, folderClassName, words, data, folderData;
    ASSERT_TRUE(admin().GetFolderDocProp(m_invoices, 0, kAdmin, docFolder, remark, docClass, className,
                                         folderClass, folderClassName, words, data, folderData));
    EXPECT_EQ(docFolder, m_invoices);
    // With document 0 the document class comes back as 0, replacing the -1 it started with.
    EXPECT_EQ(docClass, 0);
    EXPECT_EQ(folderClass, 1);
    EXPECT_EQ(folderClassName, u"Customers"_s);
    EXPECT_EQ(data, u"2;KSA's|3;Folder"_s);
    EXPECT_EQ(docLogRows(u"Update properities Of Folder Id:%1"_s.arg(m_invoices)), 1);
}

TEST_P(Metadata, RightsInOneFolderDoNotReachDocumentsOfAnother)
{
    // The clerk may edit documents only in Letters and may do anything but edit in Invoices.
    grant(kClerk, m_letters, 0, 64);    // may edit documents in Letters only
    grant(kClerk, m_invoices, 31, 191); // every flag in Invoices but editing
    struct Case
    {
        const char* name;
        std::function<bool()> call;
    };
    // Each refused call names a document in Invoices, or edits Invoices itself, so the clerk's
    // edit right in Letters does not reach it even when Letters is the folder passed.
    const Case refused[] = {
        {"Keywords",
         [&] {
             return admin().UpdateDocKeywords(m_letters, 10, u"x"_s, kClerk);
         }},
        {"ClassData",
         [&] {
             return admin().UpdateClassFieldsData(m_letters, 10, u"3;x"_s, kClerk);
         }},
        {"Properties",
         [&] {
             return admin().UpdateFolderDocProp(10, m_letters, u"x"_s, {}, {}, 0, kClerk);
         }},
        {"FolderProperties",
         [&] {
             return admin().UpdateFolderDocProp(0, m_invoices, {}, {}, u"3;x"_s, 1, kClerk);
         }},
        {"Relation",
         [&] {
             return admin().AddDocRelationShip(10, 12, m_letters, kClerk);
         }},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(c.call()) << c.name;
        EXPECT_EQ(admin().ErrorMessage(), noPermissionText()) << c.name;
    }
    // Refusals store nothing in any of the three tables and log nothing for user 3.
    EXPECT_EQ(count(u"Keywords"_s) + count(u"VellumexInfo"_s) + count(u"Doc_RelationShips"_s), 0);
    EXPECT_EQ(count(u"secLog"_s, u"User_id = 3"_s), 0);

    // Document 12 lives in Letters, so both calls are allowed even though they pass Invoices; the
    // right is taken from the document's own folder.
    EXPECT_TRUE(admin().UpdateDocKeywords(m_invoices, 12, u"letter"_s, kClerk))
        << admin().ErrorMessage().toStdString();
    EXPECT_TRUE(admin().AddDocRelationShip(12, 10, m_invoices, kClerk))
        << admin().ErrorMessage().toStdString();
}

TEST_P(Metadata, RelationsGoOneWay)
{
    ASSERT_TRUE(admin().AddDocRelationShip(10, 11, m_invoices, kAdmin))
        << admin().ErrorMessage().toStdString();
    // The relation is stored only from 10 to 11; asking for 11 to 10 is false.
    EXPECT_TRUE(admin().ISDocRelated(10, 11, kAdmin));
    EXPECT_FALSE(admin().ISDocRelated(11, 10, kAdmin));
    // A second identical relation is refused with a message, and a missing target document is
    // refused too, leaving one row.
    EXPECT_FALSE(admin().AddDocRelationShip(10, 11, m_invoices, kAdmin)); // related already
    EXPECT_FALSE(admin().ErrorMessage().isEmpty());
    EXPECT_FALSE(admin().AddDocRelationShip(10, 99, m_invoices, kAdmin)); // no such document
    EXPECT_EQ(count(u"Doc_RelationShips"_s), 1);
    EXPECT_EQ(docLogRows(u"Update Document Reltionshiips Of Doc Id:10"_s), 1);

    ASSERT_TRUE(admin().DeleteRelatedDoc(10, 11, m_invoices, kAdmin));
    EXPECT_FALSE(admin().ISDocRelated(10, 11, kAdmin));
    // The log still holds only the add's row after the relation is removed.
    EXPECT_EQ(count(u"secLog"_s, u"Op_doc = 64"_s), 1); // removing a relation is not logged
}

TEST_P(Metadata, NewArchiveListsAndDeletionChecks)
{
    QString list;
    ASSERT_TRUE(admin().GetList(1, list));
    // A list comes back as "row.text" items joined by '|'; an unknown list succeeds with empty
    // text.
    EXPECT_EQ(list, u"1.Egypt|2.KSA|3.UAE|4.US"_s);
    ASSERT_TRUE(admin().GetList(9, list));
    EXPECT_EQ(list, QString());

    struct Check
    {
        const char* name;
        std::function<bool()> call;
        bool allowed;
    };
    // Each check must give the expected answer and leave the error message empty, since a no is an
    // answer, not an error.
    const auto checks = [&](const std::vector<Check>& cases) {
        for (const Check& c : cases) {
            EXPECT_EQ(c.call(), c.allowed) << c.name;
            EXPECT_EQ(admin().ErrorMessage(), QString()) << c.name;
        }
    };
    checks({
        {"ListOfAField", [&] { return admin().CanDeleteVlaueLists(1); }, false},
        {"ListOfNoField", [&] { return admin().CanDeleteVlaueLists(9); }, true},
        {"FieldOfAClass", [&] { return admin().CanDeleteCustomField(1); }, false},
        {"FieldOfNoClass", [&] { return admin().CanDeleteCustomField(8); }, true},
        {"ClassWithoutDocuments", [&] { return admin().CanDeleteClass(1); }, true},
        {"ClassFieldWithoutValues", [&] { return admin().CanDeleteClassField(1, 3); }, true},
    });
    // Document 10 now has class 1, Letters has class 2, and document 10 holds a value for field 3.
    exec(u"UPDATE Doc_Store SET Class_id = 1 WHERE Doc_id = 10"_s);
    exec(u"UPDATE Folders SET Class_ID = 2 WHERE Folder_id = ?"_s, {m_letters});
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (10, ?, 3, 'Ali')"_s,
         {m_invoices});
    checks({
        {"ClassOfADocument", [&] { return admin().CanDeleteClass(1); }, false},
        {"ClassOfAFolder", [&] { return admin().CanDeleteClass(2); }, false},
        {"ClassFieldWithAValue", [&] { return admin().CanDeleteClassField(1, 3); }, false},
        {"OtherClassFieldWithoutValues", [&] { return admin().CanDeleteClassField(1, 4); }, true},
        {"SameFieldInAnotherClass", [&] { return admin().CanDeleteClassField(2, 3); }, true},
    });
}

TEST_P(Metadata, DeletionsHappenOnlyWhenTheChecksAllow)
{
    // Document 10 takes class 1, so class 1 is in use, and the chain list 1, field 1, class 1 is
    // blocked at each link.
    exec(u"UPDATE Doc_Store SET Class_id = 1 WHERE Doc_id = 10"_s);
    const auto securityLogRows = [&] {
        return count(u"secLog"_s, u"Op_security = 64"_s);
    };

    EXPECT_FALSE(admin().DeleteVlaueLists(1, kAdmin));
    EXPECT_FALSE(admin().DeleteCustomField(1, kAdmin));
    EXPECT_FALSE(admin().DeleteClass(1, kAdmin));
    EXPECT_FALSE(admin().ErrorMessage().isEmpty());
    EXPECT_EQ(count(u"ValueListsD"_s, u"List_id = 1"_s), 4);
    EXPECT_EQ(count(u"CustomFields"_s, u"Field_id = 1"_s), 1);
    EXPECT_EQ(count(u"ClassFields"_s, u"Class_id = 1"_s), 7);
    // None of the refused deletions logs a security-operation row (Op_security 64).
    EXPECT_EQ(securityLogRows(), 0);

    // Class 2 has no document or folder here, so it is deleted with its field rows, while class
    // 1's seven stay.
    ASSERT_TRUE(admin().DeleteClass(2, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(count(u"Classes"_s, u"Class_id = 2"_s), 0);
    EXPECT_EQ(count(u"ClassFields"_s, u"Class_id = 2"_s), 0);
    EXPECT_EQ(count(u"ClassFields"_s, u"Class_id = 1"_s), 7);

    // Field 19 belonged to class 2 only; its values must not reappear under a later field 19.
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (11, ?, 19, '2024')"_s,
         {m_invoices});
    // Deleting the field also removes the value stored under it.
    ASSERT_TRUE(admin().DeleteCustomField(19, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(count(u"CustomFields"_s, u"Field_id = 19"_s), 0);
    EXPECT_EQ(count(u"VellumexInfo"_s, u"Field_id = 19"_s), 0);

    exec(u"INSERT INTO ValueLists (List_id, List_name) VALUES (2, 'Status')"_s);
    exec(u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (2, 1, 'Open'), (2, 2, 'Closed')"_s);
    // A list no field uses is deleted together with its rows.
    ASSERT_TRUE(admin().DeleteVlaueLists(2, kAdmin)) << admin().ErrorMessage().toStdString();
    EXPECT_EQ(count(u"ValueLists"_s, u"List_id = 2"_s) + count(u"ValueListsD"_s, u"List_id = 2"_s), 0);

    for (const char16_t* remark :
         {u"Delete Class ID :2", u"Delete properity Id :19", u"Delete value List Id  :2"})
        EXPECT_EQ(count(u"secLog"_s,
                        u"Op_security = 64 AND Op_folder = 0 AND Op_doc = 0 AND OP_Remarks = ?"_s,
                        {QString::fromUtf16(remark)}),
                  1);
    // Exactly the three successful deletions were logged.
    EXPECT_EQ(securityLogRows(), 3);
}

TEST_P(Metadata, NumberingProposal)
{
    struct Case
    {
        const char* name;
        // Values are placed on documents 10, 11, 12 and 21 in turn, all of class 1.
        QStringList values; // of field 1 for documents of class 1
        QString proposal;
    };
    const Case cases[] = {
        {"NoValueYet", {}, u"1"_s},
        {"EightAndNine", {u"8"_s, u"9"_s}, u"10"_s},
        {"TenIsAboveNine", {u"8"_s, u"9"_s, u"10"_s}, u"11"_s},
        {"NineteenGivesTwenty", {u"19"_s}, u"20"_s},
        {"LeadingZerosKeepTheWidth", {u"007"_s, u"3"_s}, u"008"_s},
        {"TextStepsItsLastCharacter", {u"A7"_s, u"A3"_s}, u"A8"_s},
    };
    exec(u"UPDATE Doc_Store SET Class_id = 1"_s);
    // Document 20 is given class 2 and holds "500" for field 1; no expected proposal goes above
    // it, so only class-1 values are counted.
    addDocument(20, m_letters, 1000, 2);
    addDocument(21, m_letters, 1000, 1);
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (20, 0, 1, '500')"_s);
    const qint32 docs[] = {10, 11, 12, 21};
    for (const Case& c : cases) {
        // Every value but document 20's is cleared, so each case starts from its own values alone.
        exec(u"DELETE FROM VellumexInfo WHERE Doc_id <> 20"_s);
        for (int i = 0; i < c.values.size(); ++i)
            exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (?, 0, 1, ?)"_s,
                 {docs[i], c.values[i]});
        // canModify starts as the opposite of the expected answer, so the check after the call
        // shows it was written: true only when no value exists yet.
        bool canModify = !c.values.isEmpty();
        // Values are compared as numbers, "10" above "9"; leading zeros keep the width, "007" to
        // "008"; with letters, the last character is stepped, "A7" to "A8".
        EXPECT_EQ(admin().GetNextClassField_ID(1, 1, canModify), c.proposal) << c.name;
        EXPECT_EQ(canModify, c.values.isEmpty()) << c.name;
        EXPECT_EQ(admin().ErrorMessage(), QString()) << c.name;
    }
}

// One column per chosen field, shown once however often it is chosen; a document shows its own
// value or one passed down from a folder, the least when it holds two, and nothing without one.
TEST_P(Metadata, ClassFieldColumnsInTheDocumentList)
{
    addDocument(13, m_invoices);
    // Document 10 holds "Ali" in its folder and "Zed" passed down, document 11 "Egypt" and "KSA",
    // document 13 the same name twice and field 1, document 12 sits in Letters, and document 0 is
    // the folder's own row.
    exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (10, ?, 3, 'Ali'), "
         u"(10, 0, 3, 'Zed'), (11, 0, 2, 'KSA'), (11, ?, 2, 'Egypt'), (13, 0, 3, 'عمر'), (13, ?, 3, 'عمر'), "
         u"(13, 0, 1, 'not shown'), (12, ?, 3, 'Mona'), (12, 0, 2, 'US'), (0, ?, 3, 'the folder own')"_s,
         {m_invoices, m_invoices, m_letters, m_letters, m_invoices});
    // The field name holds double quotes, which must come through in the column names and in
    // names.
    exec(u"UPDATE CustomFields SET Field_name = 'Full \"Name\"' WHERE Field_id = 3"_s);
    QString names;
    // Field 3 is chosen twice and the list ends with '|'; names gives each field once, bracketed,
    // in first-chosen order.
    ASSERT_TRUE(admin().AddCalssFieldsToDocListView(u"3|2|3|"_s,
                                                    u"(Doc_Store.Folder_id = %1)"_s.arg(m_invoices), names))
        << admin().ErrorMessage().toStdString();
    EXPECT_EQ(names, u"[Full \"Name\"]|[Country]"_s);

    const auto shown = [&] {
        // Reads the list prepared by AddCalssFieldsToDocListView under the name DocList1.
        const DbResult rows = admin().OpenProvider(u"DocList1"_s, {[](qint32) {
                                                       return true;
                                                   }});
        const int doc = rows.columnIndex(u"Doc_id"_s);
        const int name = rows.columnIndex(u"Full \"Name\""_s);
        const int country = rows.columnIndex(u"Country"_s);
        // The field chosen twice has one column; the two come last.
        EXPECT_EQ(name, int(rows.columns.size()) - 2);
        EXPECT_EQ(country, int(rows.columns.size()) - 1);
        QStringList list;
        for (const QVariantList& row : rows.rows)
            list.append(row.value(doc).toString() + u':' + row.value(name).toString() + u':' +
                        row.value(country).toString());
        list.sort();
        return list;
    };
    // Document 10 shows "Ali" over "Zed", 11 shows "Egypt" over "KSA", 13 shows its repeated name
    // once; document 12 and the folder's own row are not listed.
    EXPECT_EQ(shown(), (QStringList{u"10:Ali:"_s, u"11::Egypt"_s, u"13:عمر:"_s}));
    // Every reading shows the values as they are then.
    exec(u"UPDATE VellumexInfo SET Field_data = 'Yara' WHERE Doc_id = 13 AND Field_id = 3"_s);
    // With "Egypt" gone, document 11 falls back to the "KSA" passed down.
    exec(u"DELETE FROM VellumexInfo WHERE Doc_id = 11 AND Folder_ID = ?"_s, {m_invoices});
    EXPECT_EQ(shown(), (QStringList{u"10:Ali:"_s, u"11::KSA"_s, u"13:Yara:"_s}));
    // A folder without documents lists none, with its columns.
    ASSERT_TRUE(admin().AddCalssFieldsToDocListView(u"3"_s, u"(Doc_Store.Folder_id = 999999)"_s, names));
    const DbResult none = admin().OpenProvider(u"DocList1"_s, {[](qint32) {
                                                   return true;
                                               }});
    EXPECT_EQ(admin().ErrorMessage(), QString());
    EXPECT_TRUE(none.rows.empty());
    // With no matching documents, the chosen field's column is still the last one.
    EXPECT_EQ(none.columnIndex(u"Full \"Name\""_s), int(none.columns.size()) - 1);

    for (const auto& [fields, where] :
         {std::pair{u"3"_s, u"1=1; DELETE FROM Doc_Store"_s}, std::pair{u""_s, u"1=1"_s},
          std::pair{u"3|x"_s, u"1=1"_s}, std::pair{u"3|999"_s, u"1=1"_s}}) {
        EXPECT_FALSE(admin().AddCalssFieldsToDocListView(fields, where, names)) << fields.toStdString();
        EXPECT_FALSE(admin().ErrorMessage().isEmpty());
        EXPECT_EQ(names, QString());
    }
    // The four documents are still there, so the text after the condition was not run.
    EXPECT_EQ(count(u"Doc_Store"_s), 4);
}

} // namespace
