#include "DocSearchText.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(DocSearchText, TheTextsTheSearchSends)
{
    DocSearchCriteria folderOnly;
    folderOnly.folderId = 12;
    EXPECT_EQ(BuildDocSearchText(folderOnly, 5, 1),
              u"Where ( ([Doc_Store].[Folder_ID] =12 ))And(\tSecFolderDoc.User_Id in (5,1))"_s);

    DocSearchCriteria keywords;
    keywords.keywords = u"  مدرسة  alpha، "_s;
    keywords.folderId = 3;
    EXPECT_EQ(BuildDocSearchText(keywords, 5, 1),
              u"Where (  [Keywords].[Keyword] in ('مدرسه' ,'alpha' )And([Doc_Store].[Folder_ID] =3 ))"
              u"And(\tSecFolderDoc.User_Id in (5,1))"_s);

    DocSearchCriteria second;
    second.docName = u"O'Brien*2024"_s;
    second.classId = 3;
    second.status = DocSearchCriteria::Status::CheckedOut;
    second.fields = {{4, u"Cairo*"_s}, {2, u"Egypt"_s}};
    EXPECT_EQ(BuildDocSearchText(second, 5, 1),
              u"Where ( (Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
              u"(([VellumexInfo].[Field_data] like 'Cairo%' ) and ([VellumexInfo].[Field_id] =4))))and "
              u"(Doc_Store.Doc_Id in (  select VellumexInfo.Doc_ID from  [VellumexInfo]  where "
              u"(([VellumexInfo].[Field_data] like 'Egypt' ) and ([VellumexInfo].[Field_id] =2))))"
              u"And([Doc_Store].[Doc_name] like 'O''Brien%2024%' )And([Doc_Store].[Class_id] =3 )"
              u"And([Doc_Store].[Status_id]=1))And(\tSecFolderDoc.User_Id in(5,1))"_s);

    EXPECT_EQ(BuildDocSearchText(DocSearchCriteria{}, 5, 1), QString());
}
