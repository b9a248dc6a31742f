// The search's WHERE texts against a real archive served on loopback, on both backends: every
// criterion finds exactly the documents a user expects, typed values stay literal, Arabic text is
// found whatever its hamza forms, diacritics and tatweel, and the server hides what the user may
// not see.
#include "ClientDataSet.h"
#include "DocSearchText.h"
#include "Keyword.h"
#include "RemoteFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

using Ids = std::set<qint32>;
using Criteria = DocSearchCriteria;

// Fields of class 9, one of each kind.
enum Field : qint32
{
    // Each value is the Field_id of a CustomFields row inserted in SetUp, listed in the same order
    // as their Data_type values 0 to 6.
    Text = 91,
    Number = 92,
    Date = 93,
    Time = 94,
    Check = 95,
    List = 96,
    AutoNumber = 97,
};

// One seeded document. Dates are yyyymmdd integers: statusDate goes to Doc_Store.Status_date, and
// dateIn goes to the version row's Date_in, which the check-in date criterion searches. Field
// values are stored as the text a user would type.
struct SeedDoc
{
    qint32 id;
    qint32 folder;
    QString name;
    qint32 classId = 0;
    int status = 0;
    int locked = 0;
    qint32 statusDate = 20200101;
    qint32 dateIn = 20200101;
    QStringList keywords;
    QList<std::pair<qint32, QString>> fields;
};

class DocSearchRemote : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        // The base fixture may skip the test or fail to start the archive; seeding would then have
        // nothing to write to.
        if (IsSkipped() || HasFatalFailure())
            return;
        Tx11AdoConnection& c = *m_direct;
        const QStringList rows{
            u"INSERT INTO Classes (Class_id, Class_name) VALUES (9, 'Contracts')"_s,
            u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id) VALUES "
            u"(91, 'City', 0, 0), (92, 'Count', 1, 0), (93, 'Signed', 2, 0), (94, 'At', 3, 0), "
            u"(95, 'Paid', 4, 0), (96, 'Colour', 5, 0), (97, 'Serial', 6, 0)"_s,
            u"INSERT INTO ClassFields (Class_id, Field_id, Allow_Inhirit) VALUES "
            u"(9, 91, 0), (9, 92, 0), (9, 93, 0), (9, 94, 0), (9, 95, 0), (9, 96, 0), (9, 97, 0)"_s,
        };
        for (const QString& row : rows)
            ASSERT_TRUE(c.Exec(row)) << c.ErrorMessage().toStdString();
        // Documents 20 and 21 share the name prefix, the report keyword and class 9 but differ in
        // every other criterion, so each criterion can tell them apart. 22 and 23 differ only
        // where 22 has LIKE wildcards, 24 holds quotes, and 25 to 27 hold Arabic forms. 28 copies
        // 20 in folder 6, which the clerk is expected not to see.
        const SeedDoc docs[] = {
            {20,
             5,
             u"Annual report 2024"_s,
             9,
             0,
             0,
             20240315,
             20240301,
             {u"report"_s, u"annual"_s},
             {{Text, u"Cairo north"_s},
              {Number, u"12"_s},
              {Date, u"15/03/2024"_s},
              {Time, u"10:30"_s},
              {Check, u"True"_s},
              {List, u"Red"_s},
              {AutoNumber, u"1001"_s}}},
            {21,
             5,
             u"Annual report 2023"_s,
             9,
             1,
             1,
             20230101,
             20230101,
             {u"report"_s},
             {{Text, u"Alexandria"_s}, {Check, u"False"_s}, {List, u"Blue"_s}, {AutoNumber, u"1002"_s}}},
            {22, 5, u"50%_off deal"_s, 0, 0, 0, 20200101, 20200101, {u"deal"_s}, {{Text, u"a_b"_s}}},
            {23, 5, u"50xyoff deal"_s, 0, 0, 0, 20200101, 20200101, {u"deal"_s}, {{Text, u"axb"_s}}},
            {24, 5, u"it's done"_s, 0, 0, 0, 20200101, 20200101, {}, {{Text, u"O'Hara"_s}}},
            {25,
             5,
             u"أحمد الـمدرسة"_s,
             0,
             0,
             0,
             20200101,
             20200101,
             {u"أحمد"_s, u"مدرسة"_s},
             {{Text, u"القاهرة"_s}}},
            {26, 5, u"إسلام مُحَمَّد"_s, 0, 0, 0, 20200101, 20200101, {u"آمال"_s}, {}},
            {27, 5, u"مسؤول"_s, 0, 0, 0, 20200101, 20200101, {u"مسؤول"_s}, {}},
            {28,
             6,
             u"Annual report secret"_s,
             9,
             0,
             0,
             20240315,
             20240301,
             {u"report"_s},
             {{Text, u"Cairo south"_s}}},
        };
        for (const SeedDoc& d : docs) {
            ASSERT_TRUE(
                c.Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, "
                       u"Status_id, Locked, Status_date) VALUES (?, ?, ?, 8, 0, ?, ?, ?, ?)"_s,
                       {d.id, d.folder, d.name, d.classId, d.status, d.locked, d.statusDate}))
                << c.ErrorMessage().toStdString();
            // Each document gets one version row, version 0 as in Doc_Store, carrying its check-in
            // date.
            ASSERT_TRUE(
                c.Exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "
                       u"VALUES (?, ?, 0, 1000, 2, ?)"_s,
                       {d.folder, d.id, d.dateIn}));
            // Keywords are stored in their normal form, as the server's own writes store them.
            for (const QString& word : d.keywords)
                ASSERT_TRUE(c.Exec(u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) VALUES (?, ?, ?)"_s,
                                   {AdjustKeyword(word), d.id, d.folder}));
            // Custom values go to VellumexInfo keyed by document, folder and field, matching the
            // subqueries the search text builds.
            for (const auto& [field, value] : d.fields)
                ASSERT_TRUE(c.Exec(u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) "
                                   u"VALUES (?, ?, ?, ?)"_s,
                                   {d.id, d.folder, field, value}));
        }
    }

    // The documents a search finds for the session's user, through provider "Doc_Search".
    Ids search(ClientSession& session, const Criteria& criteria)
    {
        // The security tail uses the logged-in user's own id and parent id, as the client would
        // send it.
        const TzSecUserInfo& user = session.currentUser();
        return searchText(session, BuildDocSearchText(criteria, user.User_id, user.Parent_ID));
    }
    Ids searchText(ClientSession& session, const QString& where)
    {
        ClientDataSet rows(session.connection(), u"Doc_Search"_s);
        rows.setParams(where);
        // A failed open is recorded with the WHERE text but does not stop the test, so the loop
        // goes on to the next case with an empty result.
        EXPECT_TRUE(rows.open()) << rows.errorText().toStdString() << "\n" << where.toStdString();
        Ids found;
        // The set holds each Doc_id once, however many rows name it, and compares without regard
        // to row order.
        for (int i = 0; i < rows.recordCount(); ++i)
            found.insert(rows.value(i, u"Doc_id"_s).toInt());
        return found;
    }
};

Criteria named(const QString& name)
{
    Criteria c;
    c.docName = name;
    return c;
}
Criteria keywords(const QString& words)
{
    Criteria c;
    c.keywords = words;
    return c;
}
// The second field is added only when id2 is nonzero; every field id here starts at 91, so 0 means
// none.
Criteria field(qint32 id, const QString& value, qint32 id2 = 0, const QString& value2 = {})
{
    Criteria c;
    c.fields = {{id, value}};
    if (id2 != 0)
        c.fields.append({id2, value2});
    return c;
}
// Takes the criteria by value and returns the copy with class 9 set, so it can wrap another
// helper's result.
Criteria classed(Criteria c)
{
    c.classId = 9;
    return c;
}

struct Case
{
    const char* what;
    Criteria criteria;
    Ids clerk; // what the clerk (folder 5 only) finds
};

std::vector<Case> criterionCases()
{
    // Folder 5 plus the report keyword still finds 20 and 21; 28 also has the keyword but lies in
    // folder 6.
    Criteria folderAndKeyword = keywords(u"report"_s);
    folderAndKeyword.folderId = 5;
    // Status and lock cases are limited to class 9 so that only 20 and 21 compete; without it the
    // unlocked, status-0 documents 22 to 27 would match too.
    Criteria archived = classed({});
    archived.status = Criteria::Status::Archived;
    Criteria checkedOut = classed({});
    checkedOut.status = Criteria::Status::CheckedOut;
    Criteria locked = classed({});
    locked.lock = Criteria::Lock::Locked;
    Criteria unlocked = classed({});
    unlocked.lock = Criteria::Lock::Unlocked;
    // Date criteria alone: status date 20240315 is held by 20 and 28, and the clerk sees only 20;
    // check-in date 20230101 is held only by 21.
    Criteria changed;
    changed.statusDate = 20240315;
    Criteria checkedIn;
    checkedIn.checkInDate = 20230101;
    // Each criterion here holds for document 20, and 21 fails at least the field, status, lock and
    // date ones, so 20 alone is left.
    Criteria everything = keywords(u"report annual"_s);
    everything.folderId = 5;
    everything.docName = u"annual"_s;
    everything.classId = 9;
    everything.fields = {{Text, u"Cairo*"_s}};
    everything.status = Criteria::Status::Archived;
    everything.lock = Criteria::Lock::Unlocked;
    everything.statusDate = 20240315;
    everything.checkInDate = 20240301;
    // Per the expected ids, status 0 counts as archived, 1 as checked out, and lock 1 as locked. A
    // text field value without a star is compared whole, so Cairo does not find Cairo north.
    // Keywords match any one of the words, so report and deal find four documents.
    return {
        {"name prefix, any case", named(u"annual"_s), {20, 21}},
        {"star inside a name", named(u"Annual*2023"_s), {21}},
        {"star at the start", named(u"*deal"_s), {22, 23}},
        {"several keywords", keywords(u"  report   deal "_s), {20, 21, 22, 23}},
        {"keywords that normalise to nothing", keywords(u"، ـ"_s), {}},
        {"folder and keyword", folderAndKeyword, {20, 21}},
        {"class", classed({}), {20, 21}},
        {"text field with a star", field(Text, u"Cairo*"_s), {20}},
        {"text field, other case", field(Text, u"cairo NORTH"_s), {20}},
        {"text field without a star is whole", field(Text, u"Cairo"_s), {}},
        {"number field", field(Number, u"12"_s), {20}},
        {"date field", field(Date, u"15/03/2024"_s), {20}},
        {"time field", field(Time, u"10:30"_s), {20}},
        {"check box True", field(Check, u"True"_s), {20}},
        {"check box False", field(Check, u"False"_s), {21}},
        {"value list", field(List, u"Blue"_s), {21}},
        {"automatic number", field(AutoNumber, u"1001"_s), {20}},
        {"two fields, both hold", field(Text, u"Cairo*"_s, List, u"Red"_s), {20}},
        {"two fields, one fails", field(Text, u"Cairo*"_s, List, u"Blue"_s), {}},
        {"status archived", archived, {20}},
        {"status checked out", checkedOut, {21}},
        {"locked", locked, {21}},
        {"unlocked", unlocked, {20}},
        {"last modification date", changed, {20}},
        {"check-in date", checkedIn, {21}},
        {"every criterion at once", everything, {20}},
    };
}

std::vector<Case> hostileCases()
{
    // Every hostile value must find only documents holding it literally, or nothing: a lone %, _,
    // quote or backslash matches no name, and typed SQL finds nothing. Typed as keywords, the same
    // SQL is split into words, so report still finds 20 and 21.
    return {
        {"percent and underscore in a name", named(u"50%_off"_s), {22}},
        {"underscore in a field value", field(Text, u"a_b"_s), {22}},
        {"quote in a name", named(u"it's"_s), {24}},
        {"quote in a field value", field(Text, u"O'Hara"_s), {24}},
        {"a lone quote", named(u"'"_s), {}},
        {"a lone percent", named(u"%"_s), {}},
        {"a lone underscore", named(u"_"_s), {}},
        {"a backslash", named(u"\\"_s), {}},
        {"SQL typed as a name", named(u"x' or '1'='1"_s), {}},
        {"SQL typed as a field", field(Text, u"') or (1=1"_s), {}},
        {"SQL typed as keywords is words", keywords(u"report') or ('1'='1"_s), {20, 21}},
    };
}

// The archive's folding: hamza forms, diacritics and tatweel in stored or typed text.
std::vector<Case> arabicCases()
{
    // Names and keywords are folded before comparing, so forms that differ in hamza, madda,
    // diacritics, tatweel or teh marbuta find each other. Field values are not folded the same
    // way: a value ending in heh instead of teh marbuta finds nothing, while a star before the
    // differing letter finds 25.
    return {
        {"name: bare alef finds hamza above", named(u"احمد"_s), {25}},
        {"name: hamza as stored", named(u"أحمد"_s), {25}},
        {"name: stored tatweel is ignored", named(u"احمد المدرسة"_s), {25}},
        {"name: typed tatweel is ignored", named(u"أحـمد"_s), {25}},
        {"name: hamza below", named(u"اسلام"_s), {26}},
        {"name: stored diacritics are ignored", named(u"إسلام محمد"_s), {26}},
        {"name: typed diacritics are ignored", named(u"إِسْلَام"_s), {26}},
        {"name: hamza on waw", named(u"مسوول"_s), {27}},
        {"name: star inside Arabic", named(u"أحمد*مدرسة"_s), {25}},
        {"keyword: teh marbuta and heh", keywords(u"مدرسه"_s), {25}},
        {"keyword: hamza above", keywords(u"احمد"_s), {25}},
        {"keyword: madda", keywords(u"أمال"_s), {26}},
        {"keyword: tatweel", keywords(u"مدرسـة"_s), {25}},
        {"keyword: hamza on waw", keywords(u"مسوول"_s), {27}},
        {"field: Arabic value", field(Text, u"القاهره"_s), {}},
        {"field: Arabic value with a star", field(Text, u"القاه*"_s), {25}},
    };
}

} // namespace

TEST_P(DocSearchRemote, EveryCriterionFindsWhatTheUserExpects)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    for (const Case& c : criterionCases()) {
        SCOPED_TRACE(c.what);
        // The text is built with fixed user ids only to see whether any criterion survives. An
        // empty text means nothing would be sent, so the case must expect no documents and is not
        // searched.
        const QString text = BuildDocSearchText(c.criteria, 3, 4);
        if (text.isEmpty()) {
            EXPECT_TRUE(c.clerk.empty()) << "nothing is searched";
            continue;
        }
        EXPECT_EQ(search(*clerk, c.criteria), c.clerk);
    }
}

TEST_P(DocSearchRemote, TypedValuesAreSearchedLiterally)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    for (const Case& c : hostileCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(search(*clerk, c.criteria), c.clerk);
    }
}

TEST_P(DocSearchRemote, ArabicIsFoundWhateverItsForms)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    for (const Case& c : arabicCases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(search(*clerk, c.criteria), c.clerk);
    }
}

TEST_P(DocSearchRemote, ResultsHoldOnlyWhatTheUserMaySee)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    // The administrator also finds 28 in folder 6, so the clerk's smaller results below come from
    // visibility, not from the data.
    EXPECT_EQ(search(*admin, named(u"annual"_s)), (Ids{20, 21, 28}));
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    Criteria secretFolder;
    secretFolder.folderId = 6;
    // Naming folder 6 outright still gives the clerk nothing.
    EXPECT_EQ(search(*clerk, secretFolder), Ids{});
    // A tail naming the administrators instead of the clerk changes nothing.
    EXPECT_EQ(searchText(*clerk, BuildDocSearchText(named(u"annual"_s), 2, 1)), (Ids{20, 21}));
}

// Instantiates each TEST_P of the fixture once for each database backend.
VELLUMEX_ON_BOTH_BACKENDS(DocSearchRemote);
