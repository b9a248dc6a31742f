/*
 * Builds the WHERE text of the "Doc_Search" provider from the search criteria. One half comes from
 * keywords and folder; the other from field values, document name, class, dates, status and lock.
 * The two halves are joined with a clause on SecFolderDoc.User_Id. Each piece starts differently
 * when it is the first in its half, so the order of the appends sets the spacing and the And
 * joins. Typed field values and the name are quoted and escaped before they go into the text.
 */
#include "DocSearchText.h"

#include "Keyword.h"

using namespace Qt::Literals::StringLiterals;

namespace {

QString quotedValue(QString text)
{
    // Only doubles the inner quotes; likePattern adds the enclosing ones.
    return text.replace(u'\'', u"''"_s);
}

// A typed value as the text of a LIKE pattern: "*" is the user's wildcard; "%", "_" and the
// escape sign itself are characters, so they are escaped and the pattern names its escape sign.
// Without them the text is the plain pattern.
QString likePattern(const QString& typed)
{
    QString text;
    bool escaped = false;
    // Typed a_b* becomes 'a\_b%' escape '\'; typed ab* becomes 'ab%' with no escape clause.
    for (const QChar c : typed) {
        if (c == u'%' || c == u'_' || c == u'\\') {
            text += u'\\';
            escaped = true;
        }
        text += c == u'*' ? QChar(u'%') : c;
    }
    return u"'"_s + quotedValue(text) + (escaped ? u"' escape '\\'"_s : u"'"_s);
}

} // namespace

QString GetKeywordsCri(const DocSearchCriteria& c)
{
    QString text;
    // Words that AdjustKeyword turns into empty text are dropped; two kept words w1 and w2 give in
    // ('w1' ,'w2' ).
    for (const QString& word : c.keywords.split(u' ', Qt::SkipEmptyParts)) {
        const QString keyword = AdjustKeyword(word);
        if (keyword.isEmpty())
            continue;
        text += text.isEmpty() ? u"  [Keywords].[Keyword] in ('"_s + keyword + u"' "_s
                               : u",'"_s + keyword + u"' "_s;
    }
    if (!text.isEmpty())
        text += u')';
    // The folder piece carries its own closing parenthesis ("= 7 )"); with no keywords it opens
    // with a blank and "(" in place of "And(".
    if (c.folderId != 0) {
        const QString folder = QString::number(c.folderId) + u" )"_s;
        text += text.isEmpty() ? u" ([Doc_Store].[Folder_ID] ="_s + folder
                               : u"And([Doc_Store].[Folder_ID] ="_s + folder;
    }
    return text;
}

QString GetClassDataCri(const DocSearchCriteria& c)
{
    QString text;
    bool firstField = true;
    for (const auto& field : c.fields) {
        // A field with id 0 or an empty value adds nothing; each field after the first is joined
        // by "and".
        if (field.fieldId == 0 || field.value.isEmpty())
            continue;
        const QString criterion =
            u" (Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
            u"(([VellumexInfo].[Field_data] like "_s +
            likePattern(field.value) + u" ) and ([VellumexInfo].[Field_id] ="_s +
            QString::number(field.fieldId) + u"))))"_s;
        text += firstField ? criterion : u"and"_s + criterion;
        firstField = false;
    }
    auto add = [&](const QString& first, const QString& second) {
        text += text.isEmpty() ? first : second;
    };
    if (!c.docName.isEmpty()) {
        // The appended "*" makes the name a prefix match: Inv becomes 'Inv%'.
        const QString p = likePattern(c.docName + u'*');
        add(u" ([Doc_Store].[Doc_name] like "_s + p + u" )"_s,
            u"And([Doc_Store].[Doc_name] like "_s + p + u" )"_s);
    }
    if (c.classId != 0) {
        const QString id = QString::number(c.classId) + u" )"_s;
        add(u"  ([Doc_Store].[Class_id] ="_s + id, u"And([Doc_Store].[Class_id] ="_s + id);
    }
    if (c.statusDate != 0) {
        const QString date = QString::number(c.statusDate) + u" )"_s;
        add(u"  ([Doc_Store].[Status_date] ="_s + date, u"And([Doc_Store].[Status_date] ="_s + date);
    }
    if (c.checkInDate != 0) {
        const QString tail =
            u"  [Doc_Ver] where  [Doc_Ver].[Date_in]="_s + QString::number(c.checkInDate) + u"))"_s;
        add(u"([Doc_Store].[Doc_id] in ( select [Doc_Ver].[Doc_id]  From "_s + tail,
            u"And([Doc_Store].[Doc_id] in ( select [Doc_Ver].[Doc_id]  From "_s + tail);
    }
    // Status::Any and Lock::Any add nothing.
    if (c.status == DocSearchCriteria::Status::Archived)
        add(u"  ([Doc_Store].[Status_id] =0)"_s, u"And([Doc_Store].[Status_id]=0)"_s);
    else if (c.status == DocSearchCriteria::Status::CheckedOut)
        add(u"  ([Doc_Store].[Status_id] =1)"_s, u"And([Doc_Store].[Status_id]=1)"_s);
    if (c.lock == DocSearchCriteria::Lock::Locked)
        add(u"  ([Doc_Store].[Locked] =1)"_s, u"And([Doc_Store].[Locked]=1)"_s);
    else if (c.lock == DocSearchCriteria::Lock::Unlocked)
        add(u"  ([Doc_Store].[Locked] =0)"_s, u"And([Doc_Store].[Locked]=0)"_s);
    return text;
}

QString BuildDocSearchText(const DocSearchCriteria& criteria, qint32 userId, qint32 groupId)
{
    const QString a = GetKeywordsCri(criteria);
    const QString b = GetClassDataCri(criteria);
    // The text ends with "))", which closes the IN list and the And group opened by each return
    // below: user 42 and group 3 give "42,3))".
    const QString users = QString::number(userId) + u',' + QString::number(groupId) + u"))"_s;
    if (!a.isEmpty() && !b.isEmpty())
        return u"Where ("_s + a + u") and ("_s + b + u")And(\tSecFolderDoc.User_Id in ("_s + users;
    if (!a.isEmpty())
        return u"Where ("_s + a + u")And(\tSecFolderDoc.User_Id in ("_s + users;
    if (!b.isEmpty())
        return u"Where ("_s + b + u")And(\tSecFolderDoc.User_Id in("_s + users;
    // With neither half present there is no user clause either, and the empty text means no
    // search.
    return {};
}
