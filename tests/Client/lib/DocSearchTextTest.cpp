/*
 * Pins the exact WHERE texts that BuildDocSearchText returns, and the name, field and keyword
 * pieces that GetClassDataCri and GetKeywordsCri build from typed values. Whole strings are
 * compared, so any change in the spacing, order or escaping of the built text shows here before
 * the server sees it.
 */
#include "DocSearchText.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(DocSearchText, TheTextsTheSearchSends)
{
    DocSearchCriteria folderOnly;
    folderOnly.folderId = 12;
    // A folder alone gives one criterion, followed by the security tail listing the user and
    // parent ids.
    EXPECT_EQ(BuildDocSearchText(folderOnly, 5, 1),
              u"Where ( ([Doc_Store].[Folder_ID] =12 ))And(\tSecFolderDoc.User_Id in (5,1))"_s);

    DocSearchCriteria keywords;
    keywords.keywords = u"  مدرسة  alpha، "_s;
    keywords.folderId = 3;
    // Keywords come before the folder; blanks and the Arabic comma are dropped, and teh marbuta
    // becomes heh.
    EXPECT_EQ(BuildDocSearchText(keywords, 5, 1),
              u"Where (  [Keywords].[Keyword] in ('مدرسه' ,'alpha' )And([Doc_Store].[Folder_ID] =3 ))"
              u"And(\tSecFolderDoc.User_Id in (5,1))"_s);

    DocSearchCriteria second;
    second.docName = u"O'Brien*2024"_s;
    second.classId = 3;
    second.status = DocSearchCriteria::Status::CheckedOut;
    second.fields = {{4, u"Cairo*"_s}, {2, u"Egypt"_s}};
    // Fields come first, each as its own subquery in list order, then name, class and status. A
    // star becomes %, and names get a trailing % while field values keep only what was typed. The
    // quote in the name is doubled.
    EXPECT_EQ(BuildDocSearchText(second, 5, 1),
              u"Where ( (Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
              u"(([VellumexInfo].[Field_data] like 'Cairo%' ) and ([VellumexInfo].[Field_id] =4))))and "
              u"(Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
              u"(([VellumexInfo].[Field_data] like 'Egypt' ) and ([VellumexInfo].[Field_id] =2))))"
              u"And([Doc_Store].[Doc_name] like 'O''Brien%2024%' )And([Doc_Store].[Class_id] =3 )"
              u"And([Doc_Store].[Status_id]=1))And(\tSecFolderDoc.User_Id in(5,1))"_s);

    // With no criterion the whole text is empty, tail included.
    EXPECT_EQ(BuildDocSearchText(DocSearchCriteria{}, 5, 1), QString());
}

// Typed values never leave their literal, and wildcards other than "*" are characters.
TEST(DocSearchText, TypedValuesStayLiteral)
{
    struct Case
    {
        const char* what;
        QString name;
        QString fieldValue;
        QString nameCriterion;
        QString fieldPattern;
    };
    // The escape clause is added only where a value holds %, _ or a backslash, which are then
    // escaped with a backslash; plain values and Arabic keep the bare pattern.
    const Case cases[] = {
        {"prefix with a star inside", u"rep*2024"_s, u"Cai*"_s, u"like 'rep%2024%' )"_s, u"like 'Cai%' )"_s},
        {"quotes doubled", u"it's"_s, u"'; drop table Doc_Store; --"_s, u"like 'it''s%' )"_s,
         u"like '''; drop table Doc\\_Store; --' escape '\\' )"_s},
        {"percent and underscore escaped", u"50%_off"_s, u"a_b"_s, u"like '50\\%\\_off%' escape '\\' )"_s,
         u"like 'a\\_b' escape '\\' )"_s},
        {"backslash escaped", u"dom\\x"_s, u"\\"_s, u"like 'dom\\\\x%' escape '\\' )"_s,
         u"like '\\\\' escape '\\' )"_s},
        {"Arabic as typed", u"تقرير أوّل"_s, u"القاهرة"_s, u"like 'تقرير أوّل%' )"_s, u"like 'القاهرة' )"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocSearchCriteria criteria;
        criteria.docName = c.name;
        criteria.fields = {{9, c.fieldValue}};
        const QString text = GetClassDataCri(criteria);
        EXPECT_TRUE(text.contains(u"[Doc_Store].[Doc_name] "_s + c.nameCriterion)) << qPrintable(text);
        EXPECT_TRUE(
            text.contains(u"[Field_data] "_s + c.fieldPattern + u" and ([VellumexInfo].[Field_id] =9)"_s))
            << qPrintable(text);
    }
}

TEST(DocSearchText, KeywordWords)
{
    struct Case
    {
        const char* what;
        QString typed;
        QString criterion;
    };
    // Keywords lose quotes and % instead of having them escaped. A word left empty is skipped, and
    // when every word is empty the criterion itself is empty.
    const Case cases[] = {
        {"several blanks", u"  alpha   beta "_s, u"  [Keywords].[Keyword] in ('alpha' ,'beta' )"_s},
        {"a word that normalises to nothing", u"alpha ،،  ـ beta"_s,
         u"  [Keywords].[Keyword] in ('alpha' ,'beta' )"_s},
        {"every word empty", u" ،  ''' %%"_s, QString()},
        {"quotes and wildcards dropped from a word", u"o'brien 50%"_s,
         u"  [Keywords].[Keyword] in ('obrien' ,'50' )"_s},
        {"hamza forms and tatweel", u"أحمد إسلام آمال مدرسـة"_s,
         u"  [Keywords].[Keyword] in ('احمد' ,'اسلام' ,'امال' ,'مدرسه' )"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocSearchCriteria criteria;
        criteria.keywords = c.typed;
        EXPECT_EQ(GetKeywordsCri(criteria), c.criterion);
    }
    DocSearchCriteria nothing;
    nothing.keywords = u" ، "_s;
    EXPECT_EQ(BuildDocSearchText(nothing, 5, 1), QString()) << "no criterion sends nothing";
}
