/*
 * Tests ParseFilter, which takes filter text in one of several FilterKind shapes and a FilterScope
 * of tables, aliases and an optional subject column. It returns a RenderedFilter whose SQL uses
 * the schema's spelling of names and ? placeholders, with every literal moved into params.
 * Accepted cases run through expectAccepted, which checks the SQL, the type and value of each
 * parameter, and the placeholder count. Refused cases expect a SqlFilterError whose message
 * contains a given part and whose position points at the offending character. Further tests cover
 * the length and nesting limits, the pinned top-level equalities, the condition and ORDER BY
 * returned apart, and the RequireTable and RequireColumn lookups.
 */
#include "SqlFilter.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps the value as qint64 so an expected integer parameter has the same meta type the parser
// binds; a plain int would make a QVariant of type int and fail the type check in expectParams.
QVariant I(qint64 value)
{
    return QVariant::fromValue(value);
}

// Expected text parameter, held as QString so its meta type matches what the parser binds for
// text.
QVariant S(const QString& value)
{
    return QVariant(value);
}

// The FROM lists of the providers that take a fragment.
FilterScope docList()
{
    // The pair form names a table with an alias: secUsers appears once by its own name and once as
    // Sec1, so both qualifiers resolve, and a bare secUsers column such as User_name is ambiguous,
    // as the Refused case shows. The empty second member leaves the scope without a subject
    // column.
    return {{{u"Doc_Store"_s},
             {u"Doc_Ver"_s},
             {u"secUsers"_s},
             {u"SecFolderDoc"_s},
             {u"secUsers"_s, u"Sec1"_s},
             {u"Folders"_s},
             {u"Classes"_s}},
            {}};
}
// Scope of the document search; Keywords and SecFolderDoc must be listed for the keyword list and
// the closing user restriction of the client's WHERE text to resolve.
FilterScope docSearch()
{
    return {{{u"Doc_Store"_s}, {u"Keywords"_s}, {u"Folders"_s}, {u"Classes"_s}, {u"SecFolderDoc"_s}}, {}};
}
// Folders appears only under the aliases F and F1, so it must be named by alias; the Refused case
// 'aliased table by its name' relies on Folders.Caption being rejected in this scope.
FilterScope docHis()
{
    return {{{u"Doc_Ver"_s},
             {u"Doc_Store"_s},
             {u"Classes"_s},
             {u"secUsers"_s},
             {u"Folders"_s, u"F"_s},
             {u"Folders"_s, u"F1"_s}},
            {}};
}
// The tables of docList with Folders first, used by the ConditionWithOrder cases that filter and
// sort on folder columns.
FilterScope folderDetails()
{
    return {{{u"Folders"_s},
             {u"Doc_Store"_s},
             {u"Doc_Ver"_s},
             {u"secUsers"_s},
             {u"SecFolderDoc"_s},
             {u"secUsers"_s, u"Sec1"_s},
             {u"Classes"_s}},
            {}};
}
// The log viewer filters on secLog columns; secUsers is listed as well.
FilterScope userLog()
{
    return {{{u"secLog"_s}, {u"secUsers"_s}}, {}};
}
// Single table, so a bare User_ID resolves to secUsers.User_id.
FilterScope secUser()
{
    return {{{u"secUsers"_s}}, {}};
}
FilterScope secFolderDoc()
{
    return {{{u"SecFolderDoc"_s}, {u"secUsers"_s}}, {}};
}
// Scope of the relations view; its cases filter only on Doc_RelationShips columns.
FilterScope docRelationship()
{
    return {{{u"Doc_RelationShips"_s}, {u"Doc_Store"_s}, {u"File_Type"_s}, {u"Doc_Ver"_s}}, {}};
}
// The only helper scope with a subject: ComparisonTail text such as '=3' or 'in (1,2)' is applied
// to ClassFields.Class_id, which is also the column the tail pins.
FilterScope classData()
{
    return {{{u"ClassFields"_s}, {u"CustomFields"_s}}, u"ClassFields.Class_id"_s};
}
// Single-table scope for the Value, Criteria and ComparisonTail kinds. The subject may be bare,
// qualified or bracketed, as 'List_id', 'ValueListsD.List_id' and '[ClassFields].[Class_id]' show,
// and it is rendered qualified with the schema table name.
FilterScope table(const QString& name, const QString& subject = {})
{
    return {{{name}}, subject};
}

// Compares bound parameters by position, both meta type and value.
void expectParams(const QList<QVariant>& actual, const QList<QVariant>& expected)
{
    // ASSERT leaves this helper at once on a size mismatch, so the loop never indexes past the
    // shorter list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        // The meta type is compared on its own because QVariant equality can hold across numeric
        // types, so a value bound as int or double where qint64 is expected would otherwise pass.
        EXPECT_EQ(actual[i].metaType(), expected[i].metaType()) << "param " << i;
        EXPECT_EQ(actual[i], expected[i]) << "param " << i << ": " << actual[i].toString().toStdString();
    }
}

// One accepted case: kind, scope and input text, and the exact SQL and ordered parameters
// ParseFilter must return.
struct Accepted
{
    const char* what;
    FilterKind kind;
    FilterScope scope;
    QString text;
    QString sql;
    QList<QVariant> params;
};

// Cases run independently: SCOPED_TRACE tags each failure with the case name, and a thrown
// SqlFilterError becomes a failure, not an end to the loop, so one bad case does not hide the
// rest.
void expectAccepted(const std::vector<Accepted>& cases)
{
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            const RenderedFilter r = ParseFilter(c.kind, c.text, c.scope);
            EXPECT_EQ(r.sql, c.sql);
            expectParams(r.params, c.params);
            // Parameters bind by position, so the number of placeholders in the SQL must equal the
            // number of bound values.
            EXPECT_EQ(r.sql.count(u'?'), r.params.size());
        } catch (const SqlFilterError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

// Rendered form of the client's trailing 'SecFolderDoc.User_Id in (5,1)': brackets, tab and
// spacing dropped, IN upper-cased, the column spelled User_id as in the schema, and one
// placeholder for each listed value.
const QString kTail = u"SecFolderDoc.User_id IN (?, ?)"_s;
// Rendered form of one field sub-select from the search text. The LIKE on Field_data wraps both
// sides in vx_fold while the numeric Field_id comparison does not. One expected SQL below uses it
// twice, each time with its own pair of parameters.
const QString kFieldSubSelect =
    u"Doc_Store.Doc_id IN (SELECT VellumexInfo.Doc_id FROM VellumexInfo WHERE "
    u"vx_fold(VellumexInfo.Field_data) LIKE vx_fold(?) AND VellumexInfo.Field_id = ?)"_s;

} // namespace

// Every form of parameter text the client sends, as the client builds it.
TEST(SqlFilter, ClientTexts)
{
    // Rendering drops outer parentheses, brackets, tabs and extra spaces and writes each name in
    // the schema's spelling, so Folder_ID becomes Folder_id and Log_Date becomes Log_date.
    // Literals go into params in text order. For example '(Doc_Store.Folder_id =5)' renders
    // 'Doc_Store.Folder_id = ?' with one qint64 5, and the quoted 'O''Brien' binds as O'Brien with
    // the doubled quote removed. Date-like numbers such as 20240315 bind as integers, and an empty
    // Criteria text gives empty SQL with no parameters.
    expectAccepted({
        {"DocList folder",
         FilterKind::Condition,
         docList(),
         u"(Doc_Store.Folder_id =5)"_s,
         u"Doc_Store.Folder_id = ?"_s,
         {I(5)}},
        {"DocList folder not viewable",
         FilterKind::Condition,
         docList(),
         u"(Doc_Store.Folder_id =-1)"_s,
         u"Doc_Store.Folder_id = ?"_s,
         {I(-1)}},
        {"search: keywords and folder",
         FilterKind::WhereClause,
         docSearch(),
         u"Where (  [Keywords].[Keyword] in ('alpha' ,'beta' )And([Doc_Store].[Folder_ID] =12 ))"
         u"And(\tSecFolderDoc.User_Id in (5,1))"_s,
         u"WHERE vx_fold(Keywords.Keyword) IN (vx_fold(?), vx_fold(?)) AND Doc_Store.Folder_id = ? AND "_s +
             kTail,
         {S(u"alpha"_s), S(u"beta"_s), I(12), I(5), I(1)}},
        {"search: folder only",
         FilterKind::WhereClause,
         docSearch(),
         u"Where ( ([Doc_Store].[Folder_ID] =12 ))And(\tSecFolderDoc.User_Id in (5,1))"_s,
         u"WHERE Doc_Store.Folder_id = ? AND "_s + kTail,
         {I(12), I(5), I(1)}},
        {"search: every criterion of the second half",
         FilterKind::WhereClause,
         docSearch(),
         u"Where ( (Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
         u"(([VellumexInfo].[Field_data] like 'Cai%' ) and ([VellumexInfo].[Field_id] =6))))"
         u"and (Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
         u"(([VellumexInfo].[Field_data] like 'True' ) and ([VellumexInfo].[Field_id] =26))))"
         u"And([Doc_Store].[Doc_name] like 'rep%2024%' )And([Doc_Store].[Class_id] =2 )"
         u"And([Doc_Store].[Status_date] =20240315 )"
         u"And([Doc_Store].[Doc_id] in ( select [Doc_Ver].[Doc_id]  From   [Doc_Ver] where  "
         u"[Doc_Ver].[Date_in]=20240301))"
         u"And([Doc_Store].[Status_id]=1)And([Doc_Store].[Locked]=0))And(\tSecFolderDoc.User_Id in(5,1))"_s,
         u"WHERE "_s + kFieldSubSelect + u" AND "_s + kFieldSubSelect +
             u" AND vx_fold(Doc_Store.Doc_name) LIKE vx_fold(?) AND Doc_Store.Class_id = ? AND "
             u"Doc_Store.Status_date = ? AND Doc_Store.Doc_id IN (SELECT Doc_Ver.Doc_id FROM Doc_Ver WHERE "
             u"Doc_Ver.Date_in = ?) AND Doc_Store.Status_id = ? AND Doc_Store.Locked = ? AND "_s +
             kTail,
         {S(u"Cai%"_s), I(6), S(u"True"_s), I(26), S(u"rep%2024%"_s), I(2), I(20240315), I(20240301), I(1),
          I(0), I(5), I(1)}},
        {"search: both halves, first forms",
         FilterKind::WhereClause,
         docSearch(),
         u"Where (  [Keywords].[Keyword] in ('invoice' ) ) and (  ([Doc_Store].[Class_id] =3 )"
         u"And([Doc_Store].[Status_id]=0)And([Doc_Store].[Locked]=1))And(\tSecFolderDoc.User_Id in (7,3))"_s,
         u"WHERE vx_fold(Keywords.Keyword) IN (vx_fold(?)) AND Doc_Store.Class_id = ? AND "
         u"Doc_Store.Status_id = ? AND Doc_Store.Locked = ? AND "_s +
             kTail,
         {S(u"invoice"_s), I(3), I(0), I(1), I(7), I(3)}},
        {"search: check-in date first",
         FilterKind::WhereClause,
         docSearch(),
         u"Where (([Doc_Store].[Doc_id] in ( select [Doc_Ver].[Doc_id]  From   [Doc_Ver] where  "
         u"[Doc_Ver].[Date_in]=20240301))And([Doc_Store].[Status_id]=0))And(\tSecFolderDoc.User_Id in(5,1))"_s,
         u"WHERE Doc_Store.Doc_id IN (SELECT Doc_Ver.Doc_id FROM Doc_Ver WHERE Doc_Ver.Date_in = ?) AND "
         u"Doc_Store.Status_id = ? AND "_s +
             kTail,
         {I(20240301), I(0), I(5), I(1)}},
        {"search: quote and Arabic in values",
         FilterKind::WhereClause,
         docSearch(),
         u"Where (  [Keywords].[Keyword] in ('مدرسه' ,'O''Brien' ) ) and ( ([Doc_Store].[Doc_name] like "
         u"'تقرير ''سنوي''%' ))And(\tSecFolderDoc.User_Id in (5,1))"_s,
         u"WHERE vx_fold(Keywords.Keyword) IN (vx_fold(?), vx_fold(?)) AND "
         u"vx_fold(Doc_Store.Doc_name) LIKE vx_fold(?) AND "_s +
             kTail,
         {S(u"مدرسه"_s), S(u"O'Brien"_s), S(u"تقرير 'سنوي'%"_s), I(5), I(1)}},
        {"search: wildcards typed in a name are escaped",
         FilterKind::WhereClause,
         docSearch(),
         u"Where ( ([Doc_Store].[Doc_name] like '50\\%\\_off\\\\%' escape '\\' ))"
         u"And(\tSecFolderDoc.User_Id in (5,1))"_s,
         u"WHERE vx_fold(Doc_Store.Doc_name) LIKE vx_fold(?) ESCAPE ? AND "_s + kTail,
         {S(u"50\\%\\_off\\\\%"_s), S(u"\\"_s), I(5), I(1)}},
        {"log viewer, both dates",
         FilterKind::WhereClause,
         userLog(),
         u"Where ([secLog].[User_id] =5)and ([secLog].[Log_Date] >=20240101)and ([secLog].[Log_Date] <=20241231)"_s,
         u"WHERE secLog.User_id = ? AND secLog.Log_date >= ? AND secLog.Log_date <= ?"_s,
         {I(5), I(20240101), I(20241231)}},
        {"log viewer, no dates",
         FilterKind::WhereClause,
         userLog(),
         u"Where ([secLog].[User_id] =5)"_s,
         u"WHERE secLog.User_id = ?"_s,
         {I(5)}},
        {"user dialog",
         FilterKind::WhereClause,
         secUser(),
         u" Where User_ID=5"_s,
         u"WHERE secUsers.User_id = ?"_s,
         {I(5)}},
        {"user tree",
         FilterKind::WhereClause,
         secUser(),
         u" Where User_ID>0"_s,
         u"WHERE secUsers.User_id > ?"_s,
         {I(0)}},
        {"history",
         FilterKind::Condition,
         docHis(),
         u" [Doc_Ver].[Doc_id] =7"_s,
         u"Doc_Ver.Doc_id = ?"_s,
         {I(7)}},
        {"relations",
         FilterKind::WhereClause,
         docRelationship(),
         u" where ([Doc_RelationShips].[Doc_id]=7)"_s,
         u"WHERE Doc_RelationShips.Doc_id = ?"_s,
         {I(7)}},
        {"class fields of one class",
         FilterKind::ComparisonTail,
         classData(),
         u"=3"_s,
         u"ClassFields.Class_id = ?"_s,
         {I(3)}},
        {"class fields, blank",
         FilterKind::ComparisonTail,
         classData(),
         u"= 3"_s,
         u"ClassFields.Class_id = ?"_s,
         {I(3)}},
        {"class fields of several classes",
         FilterKind::ComparisonTail,
         classData(),
         u"in (1,2)"_s,
         u"ClassFields.Class_id IN (?, ?)"_s,
         {I(1), I(2)}},
        {"folder assignments",
         FilterKind::Condition,
         secFolderDoc(),
         u"  Folder_ID=3"_s,
         u"SecFolderDoc.Folder_ID = ?"_s,
         {I(3)}},
        {"folder report",
         FilterKind::ConditionWithOrder,
         folderDetails(),
         u"(SecFolderDoc.User_Id in (5,1) ) And (Folders.Folder_id =3) order by [Folders].[Parent_id] "
         u",[Folders].[Folder_Code] "_s,
         kTail + u" AND Folders.Folder_id = ? ORDER BY Folders.Parent_id, Folders.Folder_Code"_s,
         {I(5), I(1), I(3)}},
        {"folder report with sub-folders",
         FilterKind::ConditionWithOrder,
         folderDetails(),
         u"(SecFolderDoc.User_Id in (5,1) ) And (Folders.Folder_id in (3,3,8,9)) order by "
         u"[Folders].[Parent_id] "
         u",[Folders].[Folder_Code] "_s,
         kTail + u" AND Folders.Folder_id IN (?, ?, ?, ?) ORDER BY Folders.Parent_id, Folders.Folder_Code"_s,
         {I(5), I(1), I(3), I(3), I(8), I(9)}},
        {"value list rows",
         FilterKind::Value,
         table(u"ValueListsD"_s, u"ValueListsD.List_id"_s),
         u"1"_s,
         u"ValueListsD.List_id = ?"_s,
         {I(1)}},
        {"class field rows",
         FilterKind::Value,
         table(u"ClassFields"_s, u"[ClassFields].[Class_id]"_s),
         u" 2 "_s,
         u"ClassFields.Class_id = ?"_s,
         {I(2)}},
        {"next id, no criteria", FilterKind::Criteria, table(u"Classes"_s), u""_s, u""_s, {}},
        {"next value-list row",
         FilterKind::Criteria,
         table(u"ValueListsD"_s),
         u"List_ID=1"_s,
         u"ValueListsD.List_id = ?"_s,
         {I(1)}},
        {"class field taken",
         FilterKind::Criteria,
         table(u"ClassFields"_s),
         u"([Class_id]=1 )and( [Field_id]=2)"_s,
         u"ClassFields.Class_id = ? AND ClassFields.Field_id = ?"_s,
         {I(1), I(2)}},
    });
}

// Criteria the server builds for itself in the same style; the grammar covers them too.
TEST(SqlFilter, ServerCriteria)
{
    // Criteria name one table, so bare columns such as Doc_ID are qualified with it. The
    // sub-select on Doc_Store inside the VellumexInfo criteria passes because the column on its
    // left is a Doc_id and it selects Doc_id, as the sub-select refusals below require.
    expectAccepted({
        {"own permission row",
         FilterKind::Criteria,
         table(u"SecFolderDoc"_s),
         u"(([User_Id] = 5)and ([Folder_ID]=3)and (Doc_ID=0))"_s,
         u"SecFolderDoc.User_id = ? AND SecFolderDoc.Folder_ID = ? AND SecFolderDoc.Doc_ID = ?"_s,
         {I(5), I(3), I(0)}},
        {"numbering field",
         FilterKind::Criteria,
         table(u"VellumexInfo"_s),
         u"([Field_id]=4)and(VellumexInfo.Doc_ID in (Select  [Doc_Store].[Doc_id] From [Doc_Store] where  "
         u"[Doc_Store].[Class_id]=2))"_s,
         u"VellumexInfo.Field_id = ? AND VellumexInfo.Doc_id IN (SELECT Doc_Store.Doc_id FROM Doc_Store "
         u"WHERE "
         u"Doc_Store.Class_id = ?)"_s,
         {I(4), I(2)}},
        {"related",
         FilterKind::Criteria,
         table(u"Doc_RelationShips"_s),
         u"([Doc_RelationShips].[Doc_id]=3)and ( [Doc_RelationShips].[Rel_Doc_ID]= 4)"_s,
         u"Doc_RelationShips.Doc_id = ? AND Doc_RelationShips.Rel_Doc_ID = ?"_s,
         {I(3), I(4)}},
    });
}

// The rest of the grammar: operators, precedence, folding and binding by column type.
TEST(SqlFilter, Grammar)
{
    // Every case below uses this scope and kind unless it names another.
    const FilterScope s = docList();
    const FilterKind c = FilterKind::Condition;
    // Text comparisons wrap both sides in vx_fold, including column against column and BETWEEN;
    // numeric ones do not. '!=' is written '<>', and a literal may stand on the left. 1.5 binds as
    // a double, while 007 against a text column binds the string 007. Redundant parentheses
    // vanish, but an AND under an OR gets its own. ORDER BY drops ASC and keeps DESC. Doc_size
    // resolves to Doc_Ver because only that table in the scope has it.
    expectAccepted({
        {"text equality folds",
         c,
         s,
         u"doc_store.DOC_NAME = N'كتاب'"_s,
         u"vx_fold(Doc_Store.Doc_name) = vx_fold(?)"_s,
         {S(u"كتاب"_s)}},
        {"!= becomes <>", c, s, u"Doc_Store.Doc_id != 3"_s, u"Doc_Store.Doc_id <> ?"_s, {I(3)}},
        {"literal on the left", c, s, u"3 < Doc_Store.Doc_ver"_s, u"? < Doc_Store.Doc_ver"_s, {I(3)}},
        {"decimal", c, s, u"Doc_Ver.Doc_size >= 1.5"_s, u"Doc_Ver.Doc_size >= ?"_s, {QVariant(1.5)}},
        {"number against text column binds its text",
         c,
         s,
         u"Doc_Store.Remarks = 007"_s,
         u"vx_fold(Doc_Store.Remarks) = vx_fold(?)"_s,
         {S(u"007"_s)}},
        {"column against column",
         c,
         s,
         u"Doc_Store.Doc_ver = Doc_Ver.Doc_ver and Sec1.User_name = secUsers.User_name"_s,
         u"Doc_Store.Doc_ver = Doc_Ver.Doc_ver AND vx_fold(Sec1.User_name) = vx_fold(secUsers.User_name)"_s,
         {}},
        {"negations",
         c,
         s,
         u"Doc_Store.Doc_name not like 'a%' and Doc_Store.Doc_id not in (1) and Doc_Store.Doc_id not between "
         u"2 and "
         u"3 and Doc_Store.Remarks is not null and Doc_Store.Doc_path is null"_s,
         u"vx_fold(Doc_Store.Doc_name) NOT LIKE vx_fold(?) AND Doc_Store.Doc_id NOT IN (?) AND "
         u"Doc_Store.Doc_id "
         u"NOT BETWEEN ? AND ? AND Doc_Store.Remarks IS NOT NULL AND Doc_Store.Doc_path IS NULL"_s,
         {S(u"a%"_s), I(1), I(2), I(3)}},
        {"text between folds",
         c,
         s,
         u"Folders.Caption between 'a' and 'b'"_s,
         u"vx_fold(Folders.Caption) BETWEEN vx_fold(?) AND vx_fold(?)"_s,
         {S(u"a"_s), S(u"b"_s)}},
        {"AND binds tighter than OR",
         c,
         s,
         u"Doc_Store.Doc_id = 1 or Doc_Store.Doc_id = 2 and Doc_Store.Locked = 0"_s,
         u"Doc_Store.Doc_id = ? OR (Doc_Store.Doc_id = ? AND Doc_Store.Locked = ?)"_s,
         {I(1), I(2), I(0)}},
        {"parentheses kept where they matter",
         c,
         s,
         u"(Doc_Store.Doc_id = 1 or Doc_Store.Doc_id = 2) and not (Doc_Store.Locked = 1 or "
         u"(Doc_Store.Status_id <> "
         u"0))"_s,
         u"(Doc_Store.Doc_id = ? OR Doc_Store.Doc_id = ?) AND NOT (Doc_Store.Locked = ? OR Doc_Store.Status_id <> ?)"_s,
         {I(1), I(2), I(1), I(0)}},
        {"unambiguous bare column", c, s, u"Doc_size > 0"_s, u"Doc_Ver.Doc_size > ?"_s, {I(0)}},
        {"descending order",
         FilterKind::ConditionWithOrder,
         s,
         u"Doc_Store.Locked = 0 ORDER BY Doc_Store.Doc_name DESC, Doc_Store.Doc_id asc"_s,
         u"Doc_Store.Locked = ? ORDER BY Doc_Store.Doc_name DESC, Doc_Store.Doc_id"_s,
         {I(0)}},
        {"sub-select on keywords, no WHERE in it",
         c,
         s,
         u"Doc_Store.Doc_id in (select Doc_id from Keywords) and Doc_Store.Doc_id not in (select "
         u"Keywords.Doc_id "
         u"from Keywords where Keyword like 'x%')"_s,
         u"Doc_Store.Doc_id IN (SELECT Keywords.Doc_id FROM Keywords) AND Doc_Store.Doc_id NOT IN (SELECT "
         u"Keywords.Doc_id FROM Keywords WHERE vx_fold(Keywords.Keyword) LIKE vx_fold(?))"_s,
         {S(u"x%"_s)}},
        {"text tail",
         FilterKind::ComparisonTail,
         table(u"Classes"_s, u"Class_name"_s),
         u"like 'Emp%'"_s,
         u"vx_fold(Classes.Class_name) LIKE vx_fold(?)"_s,
         {S(u"Emp%"_s)}},
        {"text value",
         FilterKind::Value,
         table(u"Classes"_s, u"Class_name"_s),
         u"'Employee'"_s,
         u"vx_fold(Classes.Class_name) = vx_fold(?)"_s,
         {S(u"Employee"_s)}},
    });
}

// Each refusal must throw SqlFilterError; the case gives part of the message and the position of
// the offending character.
TEST(SqlFilter, Refused)
{
    struct Refused
    {
        const char* what;
        FilterKind kind;
        FilterScope scope;
        QString text;
        QString message; // part of the error text
        int position;    // -1: not checked
    };
    const FilterKind c = FilterKind::Condition;
    const FilterScope s = docList();
    // 65 levels of parentheses, one past the 64 that Limits shows passing; the error points at the
    // 65th '(', position 65.
    const QString deep = QString(65, u'(') + u"Doc_Store.Doc_id = 1"_s + QString(65, u')');
    // Each 'not ' adds one nesting level; the 65th starts at 0-based offset 64 * 4 = 256, so the
    // reported position is 257.
    const QString manyNots = QString(u"not "_s).repeated(65) + u"Doc_Store.Doc_id = 1"_s;
    // The list starts with one value and the loop adds kMaxFilterParams more, one value past the
    // limit; its position is not checked.
    QString manyValues = u"Doc_Store.Doc_id in (0"_s;
    for (int i = 0; i < kMaxFilterParams; ++i)
        manyValues += u",1"_s;
    manyValues += u")"_s;

    // Positions count characters from 1. In '1=1; drop table secUsers' the ';' is the fourth
    // character, so 4. An error at the end points one past it: the dangling AND text has 24
    // characters and reports 25. The over-long text reports 0. Also refused: names outside the
    // scope, User_pass anywhere, function calls, placeholders and variables in the input, and a
    // comparison with no column on either side such as '1 = 1'.
    const Refused cases[] = {
        {"statement after", c, s, u"1=1; drop table secUsers"_s, u"';' is not allowed"_s, 4},
        {"line comment", c, s, u"Doc_Store.Doc_id = 1 --"_s, u"comment '--'"_s, 22},
        {"block comment", c, s, u"Doc_Store.Doc_id = 1 /* */"_s, u"comment '/*'"_s, 22},
        {"union", c, s, u"Doc_Store.Doc_id = 1 union select User_pass from secUsers"_s, u"keyword 'union'"_s,
         22},
        {"drop", c, s, u"Doc_Store.Doc_id = 1 drop table Doc_Store"_s, u"keyword 'drop'"_s, 22},
        {"exec", c, s, u"Doc_Store.Doc_id = 1 exec xp_cmdshell 'dir'"_s, u"keyword 'exec'"_s, 22},
        {"into", c, s, u"Doc_Store.Doc_id = 1 into x"_s, u"keyword 'into'"_s, 22},
        {"scalar sub-select", c, s, u"(select User_pass from secUsers) = 'x'"_s, u"sub-select 'select'"_s, 2},
        {"sub-select as operand", c, s, u"Doc_Store.Doc_name = (select User_name from secUsers)"_s,
         u"sub-select 'select'"_s, 23},
        {"sub-select on users", c, s, u"Doc_Store.Doc_id in (select User_id from secUsers)"_s,
         u"may read only Doc_Store, Doc_Ver, Keywords or VellumexInfo"_s, 42},
        {"sub-select of another column", c, s, u"Doc_Store.Doc_id in (select Field_id from VellumexInfo)"_s,
         u"must select Doc_id, not 'Field_id'"_s, 29},
        {"sub-select against another column", c, s, u"Doc_Store.Folder_id in (select Doc_id from Doc_Ver)"_s,
         u"needs a Doc_id column on its left"_s, 1},
        {"nested sub-select", c, s,
         u"Doc_Store.Doc_id in (select Doc_id from Doc_Ver where Doc_id in (select Doc_id from Keywords))"_s,
         u"may not be nested"_s, 66},
        {"outer column in sub-select", c, s,
         u"Doc_Store.Doc_id in (select Doc_id from Doc_Ver where Doc_Store.Locked = 1)"_s,
         u"table 'Doc_Store' is not part of this query"_s, 55},
        {"sleep", c, s, u"sleep(1) = 0"_s, u"function calls are not allowed: 'sleep'"_s, 1},
        {"char", c, s, u"Doc_Store.Doc_name = char(65)"_s, u"function calls are not allowed: 'char'"_s, 22},
        {"qualified function", c, s, u"Doc_Store.Doc_name = dbo.f(1)"_s,
         u"function calls are not allowed: 'dbo.f'"_s, 22},
        {"unknown column", c, s, u"Doc_Store.Doc_nam = 'x'"_s, u"unknown column 'Doc_Store.Doc_nam'"_s, 11},
        {"unknown table", c, s, u"Doc_Stor.Doc_id = 1"_s, u"unknown table or alias 'Doc_Stor'"_s, 1},
        {"table not in the query", c, s, u"[Keywords].[Keyword] = 'x'"_s, u"table '[Keywords]' is not part"_s,
         1},
        {"aliased table by its name", c, docHis(), u"Folders.Caption = 'x'"_s,
         u"table 'Folders' is not part"_s, 1},
        {"ambiguous column", c, s, u"User_name = 'x'"_s, u"ambiguous column 'User_name'"_s, 1},
        {"password", FilterKind::WhereClause, secUser(), u"where User_pass like 'a%'"_s,
         u"'User_pass' may not be used"_s, 7},
        {"password in order", FilterKind::ConditionWithOrder, s,
         u"Doc_Store.Doc_id = 1 order by secUsers.User_pass"_s, u"'User_pass' may not be used"_s, 40},
        {"three-part name", c, s, u"dbo.Doc_Store.Doc_id = 1"_s, u"more than two parts"_s, 14},
        {"unterminated text", c, s, u"Doc_Store.Doc_name = 'abc"_s, u"unterminated text ''abc'"_s, 22},
        {"unterminated name", c, s, u"[Doc_Store.Doc_id = 1"_s, u"unterminated name"_s, 1},
        {"concatenation", c, s, u"Doc_Store.Doc_name = 'a' || 'b'"_s, u"character '|'"_s, 26},
        {"double quotes", c, s, u"Doc_Store.Doc_name = \"x\""_s, u"character '\"'"_s, 22},
        {"placeholder", c, s, u"Doc_Store.Doc_id = ?"_s, u"character '?'"_s, 20},
        {"provider placeholder", c, s, u"Doc_Store.Doc_id = :P2"_s, u"character ':'"_s, 20},
        {"variable", c, s, u"Doc_Store.Doc_id = @x"_s, u"character '@'"_s, 20},
        {"control character", c, s, u"Doc_Store.Doc_id = 1"_s + QChar(0), u"character U+0000"_s, 21},
        {"hex number", c, s, u"Doc_Store.Doc_id = 0x41"_s, u"malformed number '0x41'"_s, 20},
        {"exponent", c, s, u"Doc_Store.Doc_id = 1e5"_s, u"malformed number"_s, 20},
        {"huge number", c, s, u"Doc_Store.Doc_id = 99999999999999999999"_s, u"out of range"_s, 20},
        {"arithmetic", c, s, u"Doc_Store.Doc_id = Doc_Store.Doc_ver + 1"_s, u"unexpected '+'"_s, 38},
        {"tautology", c, s, u"Doc_Store.Doc_id = 1 or 1 = 1"_s, u"needs a column on one side: '1=1'"_s, 27},
        {"text for a number column", c, s, u"Doc_Store.Doc_id = '1'"_s,
         u"text ''1'' compared with the number"_s, 20},
        {"text column against number column", c, s, u"Doc_Store.Doc_name = Doc_Store.Doc_id"_s,
         u"text and number columns"_s, 20},
        {"LIKE on a number", c, s, u"Doc_Store.Doc_id like '1%'"_s, u"LIKE needs a text column"_s, 1},
        {"ESCAPE of a letter", c, s, u"Doc_Store.Doc_name like 'a' escape 'x'"_s,
         u"ESCAPE takes one sign such as '\\', not ''x''"_s, 36},
        {"ESCAPE of two signs", c, s, u"Doc_Store.Doc_name like 'a' escape '!!'"_s, u"not ''!!''"_s, 36},
        {"ESCAPE of a wildcard", c, s, u"Doc_Store.Doc_name like 'a' escape '%'"_s, u"not ''%''"_s, 36},
        {"ESCAPE without LIKE", c, s, u"Doc_Store.Doc_name = 'a' escape '!'"_s, u"'escape'"_s, 26},
        {"LIKE against a column", c, s, u"Doc_Store.Doc_name like Doc_Store.Remarks"_s,
         u"not the column 'Doc_Store.Remarks'"_s, 25},
        {"empty IN list", c, s, u"Doc_Store.Doc_id in ()"_s, u"at least one value"_s, 22},
        {"no comparison", c, s, u"Doc_Store.Doc_id"_s, u"expected a comparison after 'Doc_Store.Doc_id'"_s,
         17},
        {"provider default", c, s, u"1"_s, u"expected a comparison after '1'"_s, 2},
        {"empty", c, s, u"  "_s, u"the filter is empty"_s, 1},
        {"order where none is taken", c, s, u"Doc_Store.Doc_id = 1 order by Doc_Store.Doc_id"_s,
         u"unexpected 'order'"_s, 22},
        {"WHERE missing", FilterKind::WhereClause, secUser(), u"User_ID=5"_s, u"expected WHERE"_s, 1},
        {"WHERE where none is taken", c, s, u"where Doc_Store.Doc_id = 1"_s, u"unexpected 'where'"_s, 1},
        {"dangling AND", c, s, u"Doc_Store.Doc_id = 1 and"_s, u"unexpected end of text"_s, 25},
        {"unbalanced", c, s, u"(Doc_Store.Doc_id = 1"_s, u"expected ')'"_s, 22},
        {"too deep", c, s, deep, u"nesting deeper than 64"_s, 65},
        {"too many NOTs", c, s, manyNots, u"nesting deeper than 64"_s, 257},
        {"too long", c, s, u"Doc_Store.Doc_name = '"_s + QString(kMaxFilterLength, u'x') + u"'"_s,
         u"longer than 65536"_s, 0},
        {"too many values", c, s, manyValues, u"more than 30000 values"_s, -1},
        {"tail with more", FilterKind::ComparisonTail, classData(), u"=3 or 1=1"_s, u"unexpected 'or'"_s, 4},
        {"tail as statement", FilterKind::ComparisonTail, classData(), u"=3; delete from Classes"_s,
         u"';' is not allowed"_s, 3},
        {"value with more", FilterKind::Value, table(u"ValueListsD"_s, u"List_id"_s), u"1 or 1=1"_s,
         u"unexpected 'or'"_s, 3},
        {"value that is a column", FilterKind::Value, table(u"ValueListsD"_s, u"List_id"_s), u"Row_id"_s,
         u"not the column 'Row_id'"_s, 1},
        {"criteria with union", FilterKind::Criteria, table(u"Classes"_s),
         u"Class_id=1 union select User_pass from secUsers"_s, u"keyword 'union'"_s, 12},
    };
    // A case that parses is reported with its rendered SQL, so the failure shows what was
    // accepted.
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.what);
        try {
            const RenderedFilter rendered = ParseFilter(r.kind, r.text, r.scope);
            ADD_FAILURE() << "accepted as: " << rendered.sql.toStdString();
        } catch (const SqlFilterError& e) {
            // Only part of the message must match, so wording around it may change; e.what() is
            // printed on failure.
            EXPECT_TRUE(e.message().contains(r.message)) << e.what();
            if (r.position >= 0) {
                EXPECT_EQ(e.position(), r.position) << e.what();
            }
        }
    }
}

// Counterparts of the 'too deep' and 'too long' refusals: exactly 64 levels and exactly
// kMaxFilterLength characters are still accepted.
TEST(SqlFilter, Limits)
{
    const QString deepest = QString(64, u'(') + u"Doc_Store.Doc_id = 1"_s + QString(64, u')');
    // All 64 wrapping pairs of parentheses are removed from the rendered SQL.
    EXPECT_EQ(ParseFilter(FilterKind::Condition, deepest, docList()).sql, u"Doc_Store.Doc_id = ?"_s);

    const QString prefix = u"Doc_Store.Doc_name = '"_s;
    // The run of x is sized so the prefix, the run and the closing quote total exactly
    // kMaxFilterLength, which the ASSERT checks before parsing; the whole quoted text binds as one
    // parameter.
    const QString longest = prefix + QString(kMaxFilterLength - prefix.size() - 1, u'x') + u"'"_s;
    ASSERT_EQ(longest.size(), kMaxFilterLength);
    EXPECT_EQ(ParseFilter(FilterKind::Condition, longest, docList()).params.size(), 1);
}

// Top-level equalities tell a service which folder, user or document a filter is about.
TEST(SqlFilter, PinnedColumns)
{
    // Only equalities and IN lists joined by top-level AND are pinned. Here the Folder_ID tests
    // sit under an OR, Locked uses <>, Class_id sits under NOT and Status_id uses NOT IN, so the
    // user list is the single pinned entry.
    const RenderedFilter search = ParseFilter(
        FilterKind::WhereClause,
        u"Where ( ([Doc_Store].[Folder_ID] =12 ) or ([Doc_Store].[Folder_ID] =13 ))"
        u"And([Doc_Store].[Locked]<>1)And(not (Doc_Store.Class_id = 2))And(Doc_Store.Status_id not in (1))"
        u"And(\tSecFolderDoc.User_Id in (5,1))"_s,
        docSearch());
    ASSERT_EQ(search.pinned.size(), 1);
    // The qualifier and column come back in the schema's spelling, User_id and not User_Id, and
    // the values keep their list order.
    EXPECT_EQ(search.pinned[0].qualifier, u"SecFolderDoc"_s);
    EXPECT_EQ(search.pinned[0].column, u"User_id"_s);
    expectParams(search.pinned[0].values, {I(5), I(1)});

    // A literal on the left still pins, the alias Sec1 is reported as the qualifier with secUsers
    // as its table, and a text equality pins too, with its string value; pins appear in the order
    // of the text.
    const RenderedFilter lockUser =
        ParseFilter(FilterKind::Condition, u"(7 = Sec1.User_id) and Doc_Store.Doc_name = 'x'"_s, docList());
    ASSERT_EQ(lockUser.pinned.size(), 2);
    EXPECT_EQ(lockUser.pinned[0].qualifier, u"Sec1"_s);
    EXPECT_EQ(lockUser.pinned[0].table, u"secUsers"_s);
    expectParams(lockUser.pinned[0].values, {I(7)});
    expectParams(lockUser.pinned[1].values, {S(u"x"_s)});

    // A ComparisonTail pins the scope's subject column, Class_id from ClassFields.Class_id, with
    // every IN value.
    const RenderedFilter tail = ParseFilter(FilterKind::ComparisonTail, u"in (1,2)"_s, classData());
    ASSERT_EQ(tail.pinned.size(), 1);
    EXPECT_EQ(tail.pinned[0].column, u"Class_id"_s);
    expectParams(tail.pinned[0].values, {I(1), I(2)});
}

// Besides the combined sql, the result carries the condition and the ORDER BY apart.
TEST(SqlFilter, ConditionAndOrderApart)
{
    const RenderedFilter r = ParseFilter(
        FilterKind::ConditionWithOrder,
        u"Folders.Folder_id = 3 or Folders.Folder_id = 4 order by Folders.Caption"_s, folderDetails());
    EXPECT_EQ(r.condition, u"Folders.Folder_id = ? OR Folders.Folder_id = ?"_s);
    EXPECT_EQ(r.orderBy, u"ORDER BY Folders.Caption"_s);
    // For the WhereClause kind the condition holds no WHERE keyword, and orderBy is empty when the
    // text has no ORDER BY.
    const RenderedFilter w = ParseFilter(FilterKind::WhereClause, u"where User_id = 2"_s, secUser());
    EXPECT_EQ(w.condition, u"secUsers.User_id = ?"_s);
    EXPECT_TRUE(w.orderBy.isEmpty());
}

TEST(SqlFilter, TableAndColumnArguments)
{
    // An input name and the schema spelling it must resolve to.
    struct Named
    {
        QString table;
        QString column;
        QString schemaTable;
        QString schemaColumn;
    };
    // Lookup ignores case, surrounding spaces and square brackets and returns the schema's own
    // spelling, for example valuelistsd as ValueListsD and Row_Id as Row_id.
    const Named good[] = {
        {u"Classes"_s, u"Class_ID"_s, u"Classes"_s, u"Class_id"_s},
        {u" [ClassFields] "_s, u"[Field_id]"_s, u"ClassFields"_s, u"Field_id"_s},
        {u"valuelistsd"_s, u"Row_Id"_s, u"ValueListsD"_s, u"Row_id"_s},
        {u"secUsers"_s, u"User_ID"_s, u"secUsers"_s, u"User_id"_s},
    };
    for (const Named& n : good) {
        // RequireTable returns the schema's table definition, which RequireColumn then searches
        // for the column.
        const TableDef& t = RequireTable(n.table);
        EXPECT_EQ(t.name, n.schemaTable);
        EXPECT_EQ(RequireColumn(t, n.column).name, n.schemaColumn);
    }

    // Anything but one bare or bracketed table name throws: empty text, an unknown name, an alias,
    // an unclosed bracket, a second statement, a schema prefix or a join.
    for (const QString& bad :
         {u""_s, u"NoSuch"_s, u"Doc_Store d"_s, u"[Doc_Store"_s, u"Doc_Store;drop table x"_s,
          u"dbo.Doc_Store"_s, u"[Doc_Store] inner join [VellumexInfo] on (1=1)"_s}) {
        EXPECT_THROW(RequireTable(bad), SqlFilterError) << bad.toStdString();
    }
    const TableDef& users = RequireTable(u"secUsers"_s);
    // User_pass is refused whatever its case or brackets, as are a column of another table, a
    // trailing parenthesis and a function call.
    for (const QString& bad :
         {u"User_pass"_s, u"[user_PASS]"_s, u"Doc_id"_s, u"User_id)"_s, u"max(User_id)"_s}) {
        EXPECT_THROW(RequireColumn(users, bad), SqlFilterError) << bad.toStdString();
    }
}
