/*
 * Implements TdocAdmin's metadata requests over one database connection. Reads return delimited
 * strings: keywords joined by spaces, field values as "id;value|id;value", and list rows as
 * "id.data|id.data". Writes first validate their input and check the user's edit right on the
 * document's stored folder, then run their statements and a log row inside one writeAll call. The
 * anonymous helpers hold the SQL the public methods share; for example, folderOfDocument both
 * finds a document's folder and raises NotFoundError for an unknown id. Catalogue deletions check
 * again for use inside the write, then ask m_provs to refresh the providers they touched.
 */
#include "TdocAdmin.h"

#include "BiLang.h"
#include "ClassFieldColumns.h"
#include "Keyword.h"
#include "LogCodes.h"
#include "SqlFilter.h"
#include "Tx11AdoConnection.h"

#include <QSet>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

// The metadata methods of the document service module: keywords, class field values, document and
// folder properties, relations, and the guarded deletion of classes, custom fields and value
// lists. A document's metadata is guarded by the folder the document lies in, whatever folder a
// client names, so rights in one folder never reach documents of another.

namespace {

// Text longer than these widths is refused with a DbError before any statement reaches the
// database.
constexpr int kKeywordLength = 24;    // Keywords.Keyword
constexpr int kFieldDataLength = 100; // VellumexInfo.Field_data
constexpr int kRemarksLength = 250;   // Doc_Store.Remarks

// Reads the first column of the first row as a number; a query that returns no rows gives 0.
qint64 countOf(Tx11AdoConnection& connection, const QString& sql, const QVariantList& params)
{
    const DbResult r = connection.query(sql, params);
    return r.rows.empty() ? 0 : r.rows.front().value(0).toLongLong();
}

// Always uses the folder stored for the document and never one a caller names. An unknown id
// throws NotFoundError, so callers also use this as an existence check.
qint32 folderOfDocument(Tx11AdoConnection& connection, qint32 docId)
{
    const DbResult r = connection.query(u"SELECT Folder_id FROM Doc_Store WHERE Doc_id = ?"_s, {docId});
    if (r.rows.empty())
        throw NotFoundError(
            BiStr(u"لا توجد وثيقة برقم %1."_s, u"There is no document with the id %1."_s).arg(docId));
    return r.rows.front().value(0).toInt();
}

void requireFolderExists(Tx11AdoConnection& connection, qint32 folderId)
{
    if (countOf(connection, u"SELECT COUNT(*) FROM Folders WHERE Folder_id = ?"_s, {folderId}) == 0)
        throw NotFoundError(
            BiStr(u"لا يوجد مجلد برقم %1."_s, u"There is no folder with the id %1."_s).arg(folderId));
}

// Class 0 means no class and is accepted without a lookup; any other id must have a row in
// Classes.
void requireClassExists(Tx11AdoConnection& connection, qint32 classId)
{
    if (classId != 0 &&
        countOf(connection, u"SELECT COUNT(*) FROM Classes WHERE Class_id = ?"_s, {classId}) == 0)
        throw NotFoundError(
            BiStr(u"لا يوجد تصنيف برقم %1."_s, u"There is no class with the id %1."_s).arg(classId));
}

// An id with no Classes row gives an empty string instead of an error.
QString className(Tx11AdoConnection& connection, qint32 classId)
{
    const DbResult r = connection.query(u"SELECT Class_name FROM Classes WHERE Class_id = ?"_s, {classId});
    return r.rows.empty() ? QString() : r.rows.front().value(0).toString();
}

// --- keywords -------------------------------------------------------------------------------

QString keywordsOf(Tx11AdoConnection& connection, qint32 docId)
{
    // Keywords come back joined by single spaces, in the order the query returns them, which is
    // the form storeKeywords splits again.
    QStringList words;
    for (const QVariantList& row :
         connection.query(u"SELECT Keyword FROM Keywords WHERE Doc_id = ?"_s, {docId}).rows)
        words.append(row.value(0).toString());
    return words.join(u' ');
}

// A stored keyword stays while it still occurs anywhere in the new text; every word of the text
// is stored in its normal form, once.
void storeKeywords(Tx11AdoConnection& connection, qint32 docId, const QString& text)
{
    // stored gathers the keywords the document keeps, so the second loop skips a word already
    // present and inserts each normalised keyword at most once.
    QSet<QString> stored;
    for (const QVariantList& row :
         connection.query(u"SELECT Keyword FROM Keywords WHERE Doc_id = ?"_s, {docId}).rows) {
        const QString keyword = row.value(0).toString();
        // contains is a substring test on the raw text, so a stored "port" stays when the new text
        // holds "report".
        if (text.contains(keyword)) {
            stored.insert(keyword);
            continue;
        }
        connection.query(u"DELETE FROM Keywords WHERE Keyword = ? AND Doc_id = ?"_s, {keyword, docId});
    }
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // Words are compared and stored in their AdjustKeyword form; a word that adjusts to an
        // empty string is skipped.
        const QString keyword = AdjustKeyword(word);
        if (keyword.isEmpty() || stored.contains(keyword))
            continue;
        // The limit applies to the adjusted form, and earlier words of the same text have already
        // been inserted when it throws.
        if (keyword.size() > kKeywordLength)
            throw DbError(BiStr(u"الكلمة الدالة \"%1\" أطول من %2 حرفا."_s,
                                u"The keyword \"%1\" is longer than %2 characters."_s)
                              .arg(keyword)
                              .arg(kKeywordLength));
        // Keyword rows always get Folder_ID 0, whatever folder the document lies in.
        connection.query(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES (?, ?, 0)"_s,
                         {keyword, docId});
        stored.insert(keyword);
    }
}

// --- class field values ---------------------------------------------------------------------

struct FieldValue
{
    qint32 field = 0;
    QString value;
};

// "id;value|id;value": a value ends at its first ";".
std::vector<FieldValue> parseFieldData(const QString& text)
{
    std::vector<FieldValue> values;
    // seen turns a repeated field id into an error instead of two rows for the same field.
    QSet<qint32> seen;
    // Entries are split on "|" and blank entries are skipped. For example, "3;abc| |5;x;y" gives
    // field 3 with "abc" and field 5 with "x".
    for (const QString& entry : text.split(u'|')) {
        if (entry.trimmed().isEmpty())
            continue;
        const QStringList parts = entry.split(u';');
        bool ok = false;
        // The id is trimmed before parsing, so " 7;v" is field 7, while "a;v" throws.
        const qint32 field = parts.front().trimmed().toInt(&ok);
        if (!ok)
            throw DbError(
                BiStr(u"\"%1\" ليس رقم حقل."_s, u"\"%1\" is not a class field id."_s).arg(parts.front()));
        if (seen.contains(field))
            throw DbError(BiStr(u"الحقل %1 مكرر."_s, u"The class field %1 is given twice."_s).arg(field));
        // value(1) gives an empty string when the entry has no ";", so "7" stores field 7 with an
        // empty value.
        const QString value = parts.value(1);
        // The length is counted on the untrimmed value.
        if (value.size() > kFieldDataLength)
            throw DbError(BiStr(u"قيمة الحقل %1 أطول من %2 حرفا."_s,
                                u"The value of class field %1 is longer than %2 characters."_s)
                              .arg(field)
                              .arg(kFieldDataLength));
        seen.insert(field);
        values.push_back({field, value});
    }
    return values;
}

QString fieldDataOf(Tx11AdoConnection& connection, qint32 docId, qint32 folderId)
{
    QStringList entries;
    // Builds the form parseFieldData reads, ordered by field id. docId 0 selects the folder's own
    // values.
    const DbResult r = connection.query(
        u"SELECT Field_id, Field_data FROM VellumexInfo WHERE Doc_id = ? AND Folder_ID = ? ORDER BY Field_id"_s,
        {docId, folderId});
    for (const QVariantList& row : r.rows)
        entries.append(QString::number(row.value(0).toInt()) + u';' + row.value(1).toString());
    return entries.join(u'|');
}

void storeFieldData(Tx11AdoConnection& connection, qint32 folderId, qint32 docId,
                    const std::vector<FieldValue>& values)
{
    // This replaces the values rather than merging them. Every row of the document, or of the
    // folder when docId is 0, under this Folder_ID is deleted first. A field left out of values
    // therefore loses its value, and an empty list clears them all.
    connection.query(u"DELETE FROM VellumexInfo WHERE Doc_id = ? AND Folder_ID = ?"_s, {docId, folderId});
    for (const FieldValue& v : values)
        connection.query(
            u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (?, ?, ?, ?)"_s,
            {docId, folderId, v.field, v.value});
}

void logFieldData(Tx11AdoConnection& connection, qint32 userId, qint32 folderId, qint32 docId)
{
    // A positive docId logs against the document; 0 logs against the folder.
    if (docId > 0)
        WriteLogRow(connection, userId, LogOp::UpdateClassFieldsDataOfDoc, docId);
    else
        WriteLogRow(connection, userId, LogOp::UpdateClassFieldsDataOfFolder, folderId);
}

// The folder's own values of fields its class passes down replace those fields' values of every
// document directly in the folder.
void passValuesDown(Tx11AdoConnection& connection, qint32 folderId, qint32 classId)
{
    // Rows with Doc_id 0 and this Folder_ID are the folder's own values. Only fields whose
    // ClassFields row for classId has a non-zero Allow_Inhirit are passed down.
    const DbResult inherited = connection.query(
        u"SELECT VellumexInfo.Field_id, VellumexInfo.Field_data FROM ClassFields INNER JOIN VellumexInfo "
        u"ON ClassFields.Field_id = VellumexInfo.Field_id WHERE ClassFields.Class_id = ? AND "
        u"VellumexInfo.Doc_id = 0 "
        u"AND VellumexInfo.Folder_ID = ? AND ClassFields.Allow_Inhirit <> 0"_s,
        {classId, folderId});
    for (const QVariantList& row : inherited.rows) {
        const qint32 field = row.value(0).toInt();
        // Every value of the field for documents in the folder is removed, whatever Folder_ID it
        // carries, so the insert below leaves one row per document for this field.
        connection.query(u"DELETE FROM VellumexInfo WHERE Field_id = ? AND Doc_id IN "
                         u"(SELECT Doc_id FROM Doc_Store WHERE Folder_id = ?)"_s,
                         {field, folderId});
        // One row is inserted for each document whose Folder_id is this folder, with Folder_ID 0.
        // Documents in other folders are not touched.
        connection.query(u"INSERT INTO VellumexInfo (Folder_ID, Doc_id, Field_id, Field_data) "
                         u"SELECT 0, Doc_id, ?, ? FROM Doc_Store WHERE Folder_id = ?"_s,
                         {field, row.value(1).toString(), folderId});
    }
}

void requireRemark(const QString& remark)
{
    if (remark.size() > kRemarksLength)
        throw DbError(BiStr(u"الملاحظات أطول من %1 حرفا."_s, u"The remark is longer than %1 characters."_s)
                          .arg(kRemarksLength));
}

// --- deletion checks ------------------------------------------------------------------------

// A folder's class is passed to the documents added to it, so a folder keeps its class in use.
bool classUnused(Tx11AdoConnection& connection, qint32 classId)
{
    return countOf(connection, u"SELECT COUNT(*) FROM Doc_Store WHERE Class_id = ?"_s, {classId}) == 0 &&
           countOf(connection, u"SELECT COUNT(*) FROM Folders WHERE Class_ID = ?"_s, {classId}) == 0;
}

bool customFieldUnused(Tx11AdoConnection& connection, qint32 fieldId)
{
    // A field still linked to any class counts as in use; values stored for it do not block
    // deletion.
    return countOf(connection, u"SELECT COUNT(*) FROM ClassFields WHERE Field_id = ?"_s, {fieldId}) == 0;
}

bool valueListUnused(Tx11AdoConnection& connection, qint32 listId)
{
    // A list counts as in use while any custom field names it.
    return countOf(connection, u"SELECT COUNT(*) FROM CustomFields WHERE List_id = ?"_s, {listId}) == 0;
}

// --- numbering proposal ---------------------------------------------------------------------

bool isWholeNumber(const QString& text)
{
    // Only ASCII digits count, so an empty string, a sign or a space makes the text not a number.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Compares two digit strings by their value.
bool numberLess(const QString& a, const QString& b)
{
    const auto significant = [](const QString& s) {
        qsizetype i = 0;
        // Leading zeros are dropped but the last digit is kept, so "000" becomes "0" and "007"
        // becomes "7".
        while (i + 1 < s.size() && s.at(i) == u'0')
            ++i;
        return s.mid(i);
    };
    const QString x = significant(a), y = significant(b);
    // Without leading zeros, the longer string is the larger number, and equal lengths compare
    // digit by digit. So "9" < "10" by length, and "12" < "19" by text.
    return x.size() != y.size() ? x.size() < y.size() : x < y;
}

// One more, in at least as many digits ("007" gives "008", "99" gives "100").
QString numberPlusOne(QString digits)
{
    // Adds one starting from the last digit, turning each 9 into 0 and carrying; "129" becomes
    // "130".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != u'9') {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    // Every digit was 9 and is now 0, so the carry becomes a new leading 1.
    return u'1' + digits;
}

} // namespace

// --- keywords -----------------------------------------------------------------------------------

bool TdocAdmin::GetDocKeywords(qint32 pDoc_id, QString& pKeywords, qint32)
{
    // Cleared first so that a failed read leaves no earlier content in the output. Reading checks
    // no permission.
    pKeywords.clear();
    return guarded(false, [&] {
        pKeywords = keywordsOf(m_connection, pDoc_id);
        return true;
    });
}

bool TdocAdmin::UpdateDocKeywords(qint32, qint32 pDoc_id, const QString& pKeywords, qint32 pUser_ID)
{
    return guarded(false, [&] {
        // The right is checked on the document's stored folder, so the unnamed folder argument has
        // no effect.
        const qint32 folder = folderOfDocument(m_connection, pDoc_id);
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, folder, pDoc_id).secDoc.CanEdit);
        // The keywords and their log row are written in the same writeAll call.
        writeAll(m_connection, [&] {
            storeKeywords(m_connection, pDoc_id, pKeywords);
            WriteLogRow(m_connection, pUser_ID, LogOp::UpdateDocKeywords, pDoc_id);
        });
        return true;
    });
}

// --- class field values -------------------------------------------------------------------------

bool TdocAdmin::GetClassFieldsData(qint32 pDoc_id, qint32 pFolder_id, QString& sFieldData)
{
    sFieldData.clear();
    return guarded(false, [&] {
        sFieldData = fieldDataOf(m_connection, pDoc_id, pFolder_id);
        return true;
    });
}

bool TdocAdmin::UpdateClassFieldsData(qint32 pFolder_id, qint32 pDoc_id, const QString& sFieldData,
                                      qint32 pUser_ID)
{
    return guarded(false, [&] {
        // A negative document id is treated like 0, so -1 also edits the folder's own values.
        const qint32 doc = std::max(pDoc_id, 0); // 0: the folder's own values
        qint32 guardFolder = pFolder_id;
        // For a document, the edit right is checked on its stored folder; for folder values, the
        // named folder must exist before its right is checked.
        if (doc > 0)
            guardFolder = folderOfDocument(m_connection, doc);
        else
            requireFolderExists(m_connection, pFolder_id);
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, guardFolder, doc).secDoc.CanEdit);
        // Parsed after the rights check and before writeAll, so malformed text fails before any
        // row is deleted.
        const std::vector<FieldValue> values = parseFieldData(sFieldData);
        writeAll(m_connection, [&] {
            // The rows go under pFolder_id as given, which is the Folder_ID that
            // GetClassFieldsData reads with.
            storeFieldData(m_connection, pFolder_id, doc, values);
            logFieldData(m_connection, pUser_ID, pFolder_id, doc);
        });
        return true;
    });
}

// --- properties ---------------------------------------------------------------------------------

bool TdocAdmin::GetFolderDocProp(qint32 pFolder_id, qint32 pDoc_id, qint32, qint32& pDocFolder_ID,
                                 QString& PDoc_Remark, qint32& pDoc_Class_Id, QString& pClassName,
                                 qint32& pFolder_Class_Id, QString& pFolderClass_Name, QString& KeyWords,
                                 QString& ClassData, QString& FolderClassData)
{
    // Outputs get defaults first. An unknown document therefore comes back with the caller's
    // folder, class ids of 0 and empty strings, and the method still returns true.
    pDocFolder_ID = pFolder_id;
    pDoc_Class_Id = pFolder_Class_Id = 0;
    PDoc_Remark.clear();
    pClassName.clear();
    pFolderClass_Name.clear();
    KeyWords.clear();
    ClassData.clear();
    FolderClassData.clear();
    return guarded(false, [&] {
        // Document 0 asks for the folder itself. Only the folder's class, that class's name and
        // the folder's own values (in ClassData) are filled; an unknown folder gives class 0.
        if (pDoc_id == 0) {
            const DbResult r =
                m_connection.query(u"SELECT Class_ID FROM Folders WHERE Folder_id = ?"_s, {pFolder_id});
            pFolder_Class_Id = r.rows.empty() ? 0 : r.rows.front().value(0).toInt();
            pFolderClass_Name = className(m_connection, pFolder_Class_Id);
            ClassData = fieldDataOf(m_connection, 0, pFolder_id);
            return true;
        }
        // The LEFT JOIN keeps a document whose Class_id has no Classes row; its class name then
        // comes back empty.
        const DbResult r = m_connection.query(
            u"SELECT Doc_Store.Folder_id, Doc_Store.Remarks, Doc_Store.Class_id, Doc_Store.Parent_Class_ID, "
            u"Classes.Class_name FROM Doc_Store LEFT JOIN Classes ON Doc_Store.Class_id = Classes.Class_id "
            u"WHERE Doc_Store.Doc_id = ?"_s,
            {pDoc_id});
        if (r.rows.empty())
            return true;
        const QVariantList& row = r.rows.front();
        pDocFolder_ID = row.value(0).toInt();
        PDoc_Remark = row.value(1).toString();
        pDoc_Class_Id = row.value(2).toInt();
        // Parent_Class_ID is reported as the folder class, and its name is looked up only for ids
        // of 1 and above.
        pFolder_Class_Id = row.value(3).toInt();
        if (pFolder_Class_Id >= 1)
            pFolderClass_Name = className(m_connection, pFolder_Class_Id);
        pClassName = row.value(4).toString();
        KeyWords = keywordsOf(m_connection, pDoc_id);
        // ClassData is read under the folder the caller named, while FolderClassData is read under
        // the document's stored folder.
        ClassData = fieldDataOf(m_connection, pDoc_id, pFolder_id);
        FolderClassData = fieldDataOf(m_connection, 0, pDocFolder_ID);
        return true;
    });
}

bool TdocAdmin::GetFolderProp(qint32, qint32, QString& PDoc_Remark, qint32& pDoc_Class_Id,
                              QString& pClassName, QString& KeyWords, QString& ClassData)
{
    // Kept for the catalogue; a folder's properties come from GetFolderDocProp with document 0.
    PDoc_Remark.clear();
    pDoc_Class_Id = 0;
    pClassName.clear();
    KeyWords.clear();
    ClassData.clear();
    // Returns true with every output cleared and runs no query.
    return guarded(false, [] { return true; });
}

bool TdocAdmin::UpdateFolderDocProp(qint32 pDoc_id, qint32 pDocFolder_ID, const QString& PDoc_Remark,
                                    const QString& KeyWords, const QString& ClassData, qint32 pDoc_Class_Id,
                                    qint32 pUser_ID)
{
    // User_id of a document or folder names who holds its lock or check-out; editing properties
    // leaves it alone.
    return guarded(false, [&] {
        if (pDoc_id != 0) {
            const qint32 folder = folderOfDocument(m_connection, pDoc_id);
            require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, folder, pDoc_id).secDoc.CanEdit);
            // pDocFolder_ID must equal the stored folder; any other value is refused rather than
            // moving the document.
            if (pDocFolder_ID != folder)
                throw DbError(BiStr(u"تنقل الوثيقة إلى مجلد آخر بأمر النقل فقط."_s,
                                    u"A document changes its folder only by a move."_s));
            // The remark, the class and the field data are all validated before writeAll, so
            // nothing is written when one of them fails.
            requireRemark(PDoc_Remark);
            requireClassExists(m_connection, pDoc_Class_Id);
            const std::vector<FieldValue> values = parseFieldData(ClassData);
            writeAll(m_connection, [&] {
                m_connection.query(u"UPDATE Doc_Store SET Remarks = ?, Class_id = ? WHERE Doc_id = ?"_s,
                                   {PDoc_Remark, pDoc_Class_Id, pDoc_id});
                storeKeywords(m_connection, pDoc_id, KeyWords);
                WriteLogRow(m_connection, pUser_ID, LogOp::UpdateDocKeywords, pDoc_id);
                // The document's field values are stored under its stored folder, not under
                // pDocFolder_ID as sent.
                storeFieldData(m_connection, folder, pDoc_id, values);
                logFieldData(m_connection, pUser_ID, folder, pDoc_id);
                WriteLogRow(m_connection, pUser_ID, LogOp::UpdateFolderDocPropOfDoc, pDoc_id);
            });
            return true;
        }
        const qint32 folder = pDocFolder_ID;
        requireFolderExists(m_connection, folder);
        // Document 0 asks for the folder-level edit right.
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, folder, 0).secDoc.CanEdit);
        requireClassExists(m_connection, pDoc_Class_Id);
        const std::vector<FieldValue> values = parseFieldData(ClassData);
        writeAll(m_connection, [&] {
            m_connection.query(u"UPDATE Folders SET Class_ID = ? WHERE Folder_id = ?"_s,
                               {pDoc_Class_Id, folder});
            storeFieldData(m_connection, folder, 0, values);
            logFieldData(m_connection, pUser_ID, folder, 0);
            // Every document directly in the folder takes the folder's class as both its class and
            // its parent class. This replaces any class set on a single document.
            m_connection.query(
                u"UPDATE Doc_Store SET Class_id = ?, Parent_Class_ID = ? WHERE Folder_id = ?"_s,
                {pDoc_Class_Id, pDoc_Class_Id, folder});
            // This must follow storeFieldData, because passValuesDown reads the folder's
            // just-stored values (Doc_id 0) and copies the inheritable ones to the documents.
            passValuesDown(m_connection, folder, pDoc_Class_Id);
            WriteLogRow(m_connection, pUser_ID, LogOp::UpdateFolderDocPropOfFolder, folder);
        });
        return true;
    });
}

// --- relations ----------------------------------------------------------------------------------

bool TdocAdmin::AddDocRelationShip(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32, qint32 pUser_ID)
{
    // One way: the main document lists the related one, not the other way round.
    return guarded(false, [&] {
        const qint32 folder = folderOfDocument(m_connection, MainDoc_ID);
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, folder, MainDoc_ID).secDoc.CanEdit);
        // Called only for its NotFoundError: the related document must exist, but no right is
        // checked on its folder.
        folderOfDocument(m_connection, Related_Doc_ID);
        writeAll(m_connection, [&] {
            // The duplicate check sits in the same writeAll call as the insert; a repeated pair
            // throws instead of adding a second row.
            if (countOf(m_connection,
                        u"SELECT COUNT(*) FROM Doc_RelationShips WHERE Doc_id = ? AND Rel_Doc_ID = ?"_s,
                        {MainDoc_ID, Related_Doc_ID}) > 0)
                throw DbError(
                    BiStr(u"الوثيقتان مرتبطتان بالفعل."_s, u"The documents are related already."_s));
            m_connection.query(u"INSERT INTO Doc_RelationShips (Doc_id, Rel_Doc_ID) VALUES (?, ?)"_s,
                               {MainDoc_ID, Related_Doc_ID});
            WriteLogRow(m_connection, pUser_ID, LogOp::AddDocRelationShip, MainDoc_ID);
        });
        // Doc_Search is refreshed only after writeAll has returned.
        m_provs.Refresh(u"Doc_Search"_s);
        return true;
    });
}

bool TdocAdmin::ISDocRelated(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32)
{
    return guarded(false, [&] {
        // Only the given direction is checked: a stored (A, B) does not make (B, A) related.
        return countOf(m_connection,
                       u"SELECT COUNT(*) FROM Doc_RelationShips WHERE Doc_id = ? AND Rel_Doc_ID = ?"_s,
                       {MainDoc_ID, Related_Doc_ID}) > 0;
    });
}

bool TdocAdmin::DeleteRelatedDoc(qint32 MainDoc_ID, qint32 Related_Doc_ID, qint32, qint32 pUser_ID)
{
    return guarded(false, [&] {
        const qint32 folder = folderOfDocument(m_connection, MainDoc_ID);
        // Only the edit right on the main document's folder is needed. Removing a pair that is not
        // stored deletes no row and still returns true.
        require(m_foldDocSec.GetUserFolderDocPermissions(pUser_ID, folder, MainDoc_ID).secDoc.CanEdit);
        writeAll(m_connection, [&] {
            m_connection.query(u"DELETE FROM Doc_RelationShips WHERE Doc_id = ? AND Rel_Doc_ID = ?"_s,
                               {MainDoc_ID, Related_Doc_ID});
        });
        m_provs.Refresh(u"Doc_Search"_s);
        return true;
    });
}

// --- deletion checks and deletions --------------------------------------------------------------

bool TdocAdmin::CanDeleteClass(qint32 pClass_ID)
{
    return guarded(false, [&] { return classUnused(m_connection, pClass_ID); });
}

bool TdocAdmin::CanDeleteClassField(qint32 pClass_ID, qint32 pField_Id)
{
    return guarded(false, [&] {
        // Only values held by documents of this class count; the field being linked to the class
        // does not block deletion by itself.
        return countOf(m_connection,
                       u"SELECT COUNT(*) FROM Doc_Store INNER JOIN VellumexInfo ON Doc_Store.Doc_id = "
                       u"VellumexInfo.Doc_id "
                       u"WHERE Doc_Store.Class_id = ? AND VellumexInfo.Field_id = ?"_s,
                       {pClass_ID, pField_Id}) == 0;
    });
}

bool TdocAdmin::CanDeleteCustomField(qint32 pField_Id)
{
    return guarded(false, [&] { return customFieldUnused(m_connection, pField_Id); });
}

bool TdocAdmin::CanDeleteVlaueLists(qint32 pList_id)
{
    return guarded(false, [&] { return valueListUnused(m_connection, pList_id); });
}

bool TdocAdmin::DeleteClass(qint32 pClass_ID, qint32 pUser_ID)
{
    return guarded(false, [&] {
        writeAll(m_connection, [&] {
            // The use check is repeated inside the write, so a class that came into use after
            // CanDeleteClass was asked still blocks the deletion.
            if (!classUnused(m_connection, pClass_ID))
                throw DbError(BiStr(u"التصنيف مستخدم ولا يمكن حذفه."_s,
                                    u"The class is in use and cannot be deleted."_s));
            // The class's field links are removed before the class row.
            m_connection.query(u"DELETE FROM ClassFields WHERE Class_id = ?"_s, {pClass_ID});
            m_connection.query(u"DELETE FROM Classes WHERE Class_id = ?"_s, {pClass_ID});
            WriteLogRow(m_connection, pUser_ID, LogOp::DeleteClass, pClass_ID);
        });
        m_provs.Refresh(u"Doc_Classes"_s);
        m_provs.Refresh(u"Class_Fields"_s);
        return true;
    });
}

bool TdocAdmin::DeleteCustomField(qint32 pField_Id, qint32 pUser_ID)
{
    return guarded(false, [&] {
        writeAll(m_connection, [&] {
            if (!customFieldUnused(m_connection, pField_Id))
                throw DbError(BiStr(u"الحقل مستخدم فى تصنيف ولا يمكن حذفه."_s,
                                    u"The field is used by a class and cannot be deleted."_s));
            // Values left from classes that once had the field would show under a later field
            // given the same id.
            m_connection.query(u"DELETE FROM VellumexInfo WHERE Field_id = ?"_s, {pField_Id});
            m_connection.query(u"DELETE FROM CustomFields WHERE Field_id = ?"_s, {pField_Id});
            WriteLogRow(m_connection, pUser_ID, LogOp::DeleteCustomField, pField_Id);
        });
        m_provs.Refresh(u"Custom_Fields"_s);
        return true;
    });
}

bool TdocAdmin::DeleteVlaueLists(qint32 pList_id, qint32 pUser_ID)
{
    return guarded(false, [&] {
        writeAll(m_connection, [&] {
            if (!valueListUnused(m_connection, pList_id))
                throw DbError(BiStr(u"القائمة مستخدمة فى حقل ولا يمكن حذفها."_s,
                                    u"The value list is used by a field and cannot be deleted."_s));
            // The list's rows are removed before the list itself.
            m_connection.query(u"DELETE FROM ValueListsD WHERE List_id = ?"_s, {pList_id});
            m_connection.query(u"DELETE FROM ValueLists WHERE List_id = ?"_s, {pList_id});
            WriteLogRow(m_connection, pUser_ID, LogOp::DeleteVlaueLists, pList_id);
        });
        m_provs.Refresh(u"Value_Lists"_s);
        return true;
    });
}

// --- lists and proposals ------------------------------------------------------------------------

bool TdocAdmin::GetList(qint32 pList_id, QString& List)
{
    List.clear();
    return guarded(false, [&] {
        QStringList entries;
        const DbResult r = m_connection.query(
            u"SELECT Row_id, Row_data FROM ValueListsD WHERE List_id = ? ORDER BY Row_id"_s, {pList_id});
        for (const QVariantList& row : r.rows)
            entries.append(QString::number(row.value(0).toInt()) + u'.' + row.value(1).toString());
        List = entries.join(u'|');
        return true;
    });
}

QString TdocAdmin::GetNextClassField_ID(qint32 pClass_ID, qint32 pField_Id, bool& CanModifyField)
{
    CanModifyField = false;
    return guarded<QString>({}, [&] {
        // criteria selects this field's values held by documents of this class. It filters both
        // the query below and the GetNextID fallback.
        const BoundSql criteria =
            Where(u"VellumexInfo.Field_id = ? AND VellumexInfo.Doc_id IN "
                  u"(SELECT Doc_Store.Doc_id FROM Doc_Store WHERE Doc_Store.Class_id = ?)"_s,
                  {pField_Id, pClass_ID});
        const DbResult values = m_connection.query(
            u"SELECT Field_data FROM VellumexInfo "_s + WhereClause(criteria), criteria.params);
        // The field may be modified only while no document of the class holds a value for it.
        CanModifyField = values.rows.empty();

        // A numbering field proposes one more than its greatest number: by text, "10" would
        // stay below "9" and be proposed again.
        QString greatest;
        bool numbers = false;
        // Empty values are skipped, and one non-numeric value ends the scan and turns numbering
        // off. For "9", "" and "10", greatest ends as "10" and the proposal is "11". For "9" and
        // "A", the proposal comes from GetNextID.
        for (const QVariantList& row : values.rows) {
            const QString value = row.value(0).toString();
            if (value.isEmpty())
                continue;
            if (!isWholeNumber(value)) {
                numbers = false;
                break;
            }
            // The first number is taken without comparison, since greatest is still empty at that
            // point.
            if (!numbers || numberLess(greatest, value))
                greatest = value;
            numbers = true;
        }
        if (numbers)
            return numberPlusOne(greatest);

        const QVariant next = m_connection.GetNextID(u"VellumexInfo"_s, u"Field_data"_s, criteria);
        // An invalid QVariant from GetNextID becomes a DbError carrying the connection's own
        // message.
        if (!next.isValid())
            throw DbError(m_connection.ErrorMessage());
        return next.toString();
    });
}

bool TdocAdmin::AddCalssFieldsToDocListView(const QString& FieldList_ids, const QString& SQLWhere,
                                            QString& FieldsNames)
{
    // DocList1 gets one column per field, named after it, holding the document's value (its own or
    // one passed down from folders alike); the server places the values on the listed rows itself.
    FieldsNames.clear();
    return guarded(false, [&] {
        // Q_ASSERT only checks in debug builds; the code below dereferences docList without a
        // further test.
        Tx11ProviderItem* docList = m_provs.find(u"DocList1"_s);
        Q_ASSERT(docList);
        std::vector<ClassFieldColumn> columns;
        QStringList names;
        QSet<qint32> seen;
        // Ids are separated by "|". Blank items are skipped, a non-number or an id of 0 or below
        // throws, and a repeated id is ignored, so each field gets one column.
        for (const QString& item : FieldList_ids.split(u'|')) {
            if (item.trimmed().isEmpty())
                continue;
            bool ok = false;
            const qint32 field = item.trimmed().toInt(&ok);
            if (!ok || field <= 0)
                throw DbError(
                    BiStr(u"\"%1\" ليس رقم حقل."_s, u"\"%1\" is not a class field id."_s).arg(item));
            if (seen.contains(field))
                continue;
            seen.insert(field);
            const DbResult r =
                m_connection.query(u"SELECT Field_name FROM CustomFields WHERE Field_id = ?"_s, {field});
            // An unknown field id throws NotFoundError before the provider is changed.
            if (r.rows.empty())
                throw NotFoundError(
                    BiStr(u"لا يوجد حقل برقم %1."_s, u"There is no class field with the id %1."_s)
                        .arg(field));
            const QString name = r.rows.front().value(0).toString();
            columns.push_back({field, name});
            // Names are bracketed, so fields "Date" and "Ref No" give FieldsNames "[Date]|[Ref
            // No]".
            names.append(u'[' + name + u']');
        }
        if (names.isEmpty())
            throw DbError(BiStr(u"لم يختر أى حقل لقائمة الوثائق."_s,
                                u"No class field is chosen for the document list."_s));

        // SQLWhere is parsed as a condition against the scope of DocList1's first slot, which
        // yields SQL text with separate parameters.
        const RenderedFilter condition =
            ParseFilter(FilterKind::Condition, SQLWhere, docList->definition().slots.at(0).scope);
        const BoundSql where{condition.sql, condition.params};
        // The lambda owns columns and a copy of where, so it holds valid data after this method
        // returns. It hands the provider's list query to ReadDocListWithClassFields.
        docList->setFragments({where}, [columns = std::move(columns), where](Tx11AdoConnection& connection,
                                                                             const BoundSql& list) {
            return ReadDocListWithClassFields(connection, list, columns, where);
        });
        FieldsNames = names.join(u'|');
        return true;
    });
}
