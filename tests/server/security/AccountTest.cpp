/*
 * Exercises TdocSecurity's account side against a seeded secUsers table: login answers and their
 * secLog rows, the move from letter-pair stored passwords to hashes, account texts, name
 * uniqueness, updates, deletion rules, log clearing, throttling and error returns on a closed
 * connection. The Accounts fixture inserts eight principals, then builds a LoginThrottle whose
 * clock reads m_now and whose sleeps are only recorded in m_sleeps, and shares it with the
 * TdocSecurity it creates. Sessions that tests build themselves take the same throttle, so failure
 * counts carry across them. Helpers read back a stored password and the log rows in a fixed order.
 */
#include "AccountPassword.h"
#include "LogCodes.h"
#include "LoginThrottle.h"
#include "PasswordForm.h"
#include "PasswordHash.h"
#include "TdocSecurity.h"

#include "TestDatabase.h"

#include <QHash>

#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono;

namespace {

// The constants are the User_id values SetUp inserts; a Parent_id of 0 makes a group, and a
// member's Parent_id is its group's id.
constexpr int kSales = 1;        // group, with a hashed password of its own
constexpr int kAli = 2;          // user of Sales, hashed password "Secret"
constexpr int kLegacyGroup = 3;  // group, letter-pair password
constexpr int kOhara = 4;        // user of Sales, letter-pair password "Pa'ss"
constexpr int kNoPassword = 5;   // user of Sales, no password stored
constexpr int kAhmad = 6;        // user of the legacy group, Arabic name and password
constexpr int kLegacyArabic = 7; // user of the legacy group, letter-pair form of an Arabic password
constexpr int kEmptyGroup = 8;

// Hashing costs tens of milliseconds by design; each password is hashed once per run.
QString hashOf(const QString& password)
{
    // Static, so it outlives each test: every later SetUp stores the very same hash string for a
    // password instead of hashing again.
    static QHash<QString, QString> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.insert(password, HashPassword(password));
    return *it;
}

class Accounts : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // When the base setup skipped the test or failed fatally, nothing is inserted and no
        // security object is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The three trailing numbers are features, folder mask and document mask; Ali's 37, 3, 129
        // and Sales' 0, 1, 1 come back in AccountTextsCarryNoPassword. Sales stores the hash of
        // "x", so the case that logs in as Sales with "x" shows a group is refused even with its
        // right password.
        principal(kSales, 0, u"Sales"_s, hashOf(u"x"_s), 0, 1, 1);
        principal(kAli, kSales, u"Ali"_s, hashOf(u"Secret"_s), 37, 3, 129);
        principal(kLegacyGroup, 0, u"Legacy Group"_s, EncryptStr(u"x"_s), 0, 0, 0);
        principal(kOhara, kSales, u"o'hara"_s, EncryptStr(u"Pa'ss"_s), 0, 0, 0);
        // An empty QVariant stores NULL, the "no password stored" state that the empty password
        // matches.
        principal(kNoPassword, kSales, u"empty"_s, QVariant(), 0, 0, 0);
        principal(kAhmad, kLegacyGroup, u"أحمد"_s, hashOf(u"كلمة"_s), 0, 0, 0);
        principal(kLegacyArabic, kLegacyGroup, u"legacy arabic"_s, EncryptStr(u"سر"_s), 0, 0, 0);
        principal(kEmptyGroup, 0, u"Vacant"_s, QVariant(), 0, 0, 0);
        // The clock lambda returns m_now, so a test moves time by adding to it; the sleep lambda
        // only records the delay, so a throttled attempt returns at once and m_sleeps lists the
        // waits that were asked for.
        m_throttle = std::make_shared<LoginThrottle>(
            LoginThrottlePolicy{}, [this] { return m_now; },
            [this](milliseconds d) { m_sleeps.push_back(d); });
        m_security = std::make_unique<TdocSecurity>(conn(), m_throttle);
    }

    // The password goes in as a QVariant so that a NULL can be written as well as text.
    void principal(int id, int parent, const QString& name, const QVariant& password, int features,
                   int folderPerm, int docPerm)
    {
        ASSERT_TRUE(conn().Exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features, "
                                u"Folder_perm, Doc_perm) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                {id, parent, name, password, features, folderPerm, docPerm}))
            << conn().ErrorMessage().toStdString();
    }

    // A NULL column converts to an empty QString here.
    QString storedPassword(int id)
    {
        return conn()
            .query(u"SELECT User_pass FROM secUsers WHERE User_id = ?"_s, {id})
            .rows.front()
            .value(0)
            .toString();
    }

    struct LogRow
    {
        int userId;
        int opSecurity;
        int opFolder;
        int opDoc;
        QString remark;
        // The defaulted equality compares all five fields, and the stream operator lets gtest
        // print a mismatch as "user security/folder/document remark".
        friend bool operator==(const LogRow&, const LogRow&) = default;
        friend std::ostream& operator<<(std::ostream& os, const LogRow& r)
        {
            return os << r.userId << " " << r.opSecurity << "/" << r.opFolder << "/" << r.opDoc << " "
                      << r.remark.toStdString();
        }
    };

    std::vector<LogRow> logRows()
    {
        std::vector<LogRow> rows;
        // Ordering by date, time and user makes the returned vector comparable with an expected
        // vector.
        const DbResult r =
            conn().query(u"SELECT User_id, Op_security, Op_folder, Op_doc, OP_Remarks FROM secLog "
                         u"ORDER BY Log_date, Log_time, User_id"_s);
        for (const QVariantList& row : r.rows)
            rows.push_back({row.value(0).toInt(), row.value(1).toInt(), row.value(2).toInt(),
                            row.value(3).toInt(), row.value(4).toString()});
        return rows;
    }

    TdocSecurity& security() { return *m_security; }

    steady_clock::time_point m_now{hours(1000)};
    std::vector<milliseconds> m_sleeps;
    std::shared_ptr<LoginThrottle> m_throttle;
    std::unique_ptr<TdocSecurity> m_security;
};

VELLUMEX_ON_BOTH_BACKENDS(Accounts);

struct LoginCase
{
    const char* name;
    QString userName;
    QString password;
    // Holds the id the login should give, and 0 for a refusal; the test uses it both as the
    // expected boolean answer and as the expected loggedInUserId.
    int loggedIn; // 0: refused
};

// The NamesIgnoreArabicMarks case asks with a name that differs from the stored one only by a
// mark, and the group cases cover hashed, letter-pair and NULL stored passwords.
const LoginCase kLoginCases[] = {
    {"HashedPassword", u"Ali"_s, u"Secret"_s, kAli},
    {"NamesIgnoreCase", u"aLI"_s, u"Secret"_s, kAli},
    {"NamesIgnoreArabicMarks", u"احمد"_s, u"كلمة"_s, kAhmad},
    {"PasswordsKeepCase", u"Ali"_s, u"secret"_s, 0},
    {"APrefixIsNotThePassword", u"Ali"_s, u"Secre"_s, 0},
    {"QuoteInNameAndLetterPairPassword", u"o'hara"_s, u"Pa'ss"_s, kOhara},
    {"LetterPairOfArabicPassword", u"legacy arabic"_s, u"سر"_s, kLegacyArabic},
    {"EmptyStoredPasswordTakesTheEmptyOne", u"empty"_s, QString(), kNoPassword},
    {"EmptyStoredPasswordTakesNothingElse", u"empty"_s, u"x"_s, 0},
    {"GroupWithHashNeverLogsIn", u"Sales"_s, u"x"_s, 0},
    {"GroupWithLetterPairNeverLogsIn", u"Legacy Group"_s, u"x"_s, 0},
    {"GroupWithoutPasswordNeverLogsIn", u"Vacant"_s, QString(), 0},
    {"UnknownName", u"nobody"_s, u"Secret"_s, 0},
};

} // namespace

TEST_P(Accounts, LoginAnswersAndLogsEveryAttempt)
{
    for (const LoginCase& c : kLoginCases) {
        SCOPED_TRACE(c.name);
        // The log is emptied first so that exactly this attempt's row is left to compare.
        conn().Exec(u"DELETE FROM secLog"_s);
        // A fresh session per case makes loggedInUserId reflect only this case's attempt, while
        // the shared throttle keeps counting.
        TdocSecurity session(conn(), m_throttle);
        EXPECT_EQ(session.Login_User(c.userName, c.password), c.loggedIn != 0);
        EXPECT_EQ(session.loggedInUserId(), c.loggedIn);
        // Both outcomes log operation 128 in the security area: a success under the user's id,
        // with two spaces after "in", and a failure under user 0, each ending in the name as it
        // was typed.
        const LogRow expected =
            c.loggedIn ? LogRow{c.loggedIn, 128, 0, 0, u"Log in  success of User Name :"_s + c.userName}
                       : LogRow{0, 128, 0, 0, u"Log in Failed of User Name :"_s + c.userName};
        EXPECT_EQ(logRows(), std::vector<LogRow>{expected});
        if (!c.loggedIn) {
            EXPECT_FALSE(session.ErrorMessage().isEmpty());
        }

        conn().Exec(u"DELETE FROM secLog"_s);
        // IsAccountValid gives the same answer as Login_User but writes no log row.
        EXPECT_EQ(session.IsAccountValid(c.userName, c.password), c.loggedIn != 0);
        EXPECT_TRUE(logRows().empty());
    }
}

TEST_P(Accounts, LetterPairPasswordIsReplacedByItsHashOnce)
{
    // A wrong-case password fails, so the stored letter-pair form must stay exactly as it was.
    ASSERT_FALSE(security().Login_User(u"o'hara"_s, u"pa'ss"_s));
    EXPECT_EQ(storedPassword(kOhara), EncryptStr(u"Pa'ss"_s)); // a failure changes nothing

    // The name's case differs from the stored one, yet the login succeeds and rewrites the stored
    // value as a hash.
    ASSERT_TRUE(security().Login_User(u"O'Hara"_s, u"Pa'ss"_s));
    const QString stored = storedPassword(kOhara);
    EXPECT_TRUE(IsPasswordHash(stored));
    EXPECT_TRUE(CheckStoredPassword(stored, u"Pa'ss"_s).matches);
    EXPECT_TRUE(security().Login_User(u"o'hara"_s, u"Pa'ss"_s));
    EXPECT_EQ(storedPassword(kOhara), stored);                                // a current hash is left alone
    EXPECT_FALSE(security().Login_User(u"o'hara"_s, EncryptStr(u"Pa'ss"_s))); // the old form is no password

    // A missing password becomes the hash of the empty one; checking an account upgrades too.
    ASSERT_TRUE(security().IsAccountValid(u"empty"_s, QString()));
    EXPECT_TRUE(IsPasswordHash(storedPassword(kNoPassword)));
    EXPECT_TRUE(security().Login_User(u"empty"_s, QString()));
    // A single space is a different password from the empty one.
    EXPECT_FALSE(security().Login_User(u"empty"_s, u" "_s));
}

TEST_P(Accounts, AccountTextsCarryNoPassword)
{
    TzSecUserInfo ali;
    ali.User_id = kAli;
    ali.User_name = u"Ali"_s;
    ali.Parent_ID = kSales;
    // GetUserPremRecValues spreads features, folder mask and document mask into the record's
    // flags, giving the text the archive should return.
    GetUserPremRecValues({37, 3, 129}, ali);
    TzSecUserInfo sales;
    sales.User_id = kSales;
    sales.User_name = u"Sales"_s;
    GetUserPremRecValues({0, 1, 1}, sales);

    const struct
    {
        QString asked;
        QString answer;
    } byName[] = {
        {u"Ali"_s, RecToString(ali)},
        {u"ALI"_s, RecToString(ali)},
        {u"sales"_s, RecToString(sales)}, // groups too, with their Parent_ID 0
        {u"nobody"_s, QString()},
    };
    for (const auto& c : byName)
        EXPECT_EQ(security().GetAccountInfo(c.asked), c.answer) << c.asked.toStdString();

    // GetUserInfo answers by id and reports Parent_ID as 0 even for a member, unlike
    // GetAccountInfo.
    ali.Parent_ID = 0;
    EXPECT_EQ(security().GetUserInfo(kAli), RecToString(ali));
    EXPECT_EQ(security().GetUserInfo(99), QString());
    for (const QString& text : {security().GetAccountInfo(u"Ali"_s), security().GetUserInfo(kOhara)}) {
        // An account text has 22 fields separated by '|', and neither a hash in argon2 form nor
        // the letter-pair form of a password may appear in it.
        EXPECT_EQ(text.split(u'|').size(), 22);
        EXPECT_FALSE(text.contains(u"$argon2"_s));
        EXPECT_FALSE(text.contains(EncryptStr(u"Pa'ss"_s)));
    }
}

// IsUserNameValid is true only when no other row holds the name under the archive's comparison,
// ignoring case and marks; the row with the given id may keep its own name.
TEST_P(Accounts, NamesAreUniqueAsTheArchiveComparesThem)
{
    const struct
    {
        int id;
        QString name;
        bool valid;
    } cases[] = {
        {kSales, u"sales"_s, true}, // a row keeps its own name
        {7, u"sales"_s, false},     // a group with another id holds it
        {kOhara, u"ALI"_s, false},  {kAli, u"ALI"_s, true}, {99, u"احمد"_s, false}, // أحمد without its hamza
        {99, u"new name"_s, true},  {99, u"a|b"_s, false}, // could not travel in the account text
    };
    // Id 7 is a different row from Sales, so "sales" is taken for it; "a|b" is refused because '|'
    // separates the fields of the account text.
    for (const auto& c : cases)
        EXPECT_EQ(security().IsUserNameValid(c.id, c.name), c.valid) << c.id << " " << c.name.toStdString();
}

TEST_P(Accounts, UpdatingAnAccountWritesNameAndMasksOnly)
{
    // The record is read, edited and written back as text; Parent_ID set to 9 is ignored, so the
    // expected record keeps kSales.
    TzSecUserInfo changed = StringToRec(security().GetAccountInfo(u"Ali"_s));
    changed.User_name = u"Ali R"_s;
    changed.Parent_ID = 9;
    changed.secUser = {};
    changed.secDoc.CanLock = false;
    const QString passwordBefore = storedPassword(kAli);
    ASSERT_TRUE(security().UpdateAccountInfo(kAli, RecToString(changed)))
        << security().ErrorMessage().toStdString();
    TzSecUserInfo expected = changed;
    expected.Parent_ID = kSales;
    EXPECT_EQ(StringToRec(security().GetAccountInfo(u"ali r"_s)), expected);
    // The update writes the name and masks only, so the stored password hash is unchanged.
    EXPECT_EQ(storedPassword(kAli), passwordBefore);

    // No row: a new principal with Parent_ID 0 (a group) and no password.
    TzSecUserInfo added;
    added.User_id = 30;
    added.User_name = u"Archive"_s;
    added.secFolder.CanAdd = true;
    // Id 30 has no row, so the update inserts a principal; it cannot log in because it is a group
    // with no password.
    ASSERT_TRUE(security().UpdateAccountInfo(30, RecToString(added)));
    EXPECT_EQ(StringToRec(security().GetAccountInfo(u"Archive"_s)), added);
    EXPECT_FALSE(security().Login_User(u"Archive"_s, QString()));

    // Another principal's record, or a name taken already, changes nothing.
    const QString ohara = security().GetAccountInfo(u"o'hara"_s);
    // The text carries the other principal's User_id, which does not match kAli, so the update is
    // refused with a message.
    EXPECT_FALSE(security().UpdateAccountInfo(kAli, ohara));
    EXPECT_FALSE(security().ErrorMessage().isEmpty());
    TzSecUserInfo clash = expected;
    clash.User_name = u"O'HARA"_s;
    // "O'HARA" matches an existing name under the case-blind comparison, so the update is refused
    // and both records stay as they were.
    EXPECT_FALSE(security().UpdateAccountInfo(kAli, RecToString(clash)));
    EXPECT_EQ(StringToRec(security().GetAccountInfo(u"Ali R"_s)), expected);
    EXPECT_EQ(security().GetAccountInfo(u"o'hara"_s), ohara);
}

TEST_P(Accounts, WhoMayBeDeleted)
{
    // This document row names the user kOhara, which is what makes that user undeletable.
    conn().Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, User_id) VALUES (1, 1, 'locked', ?)"_s,
                {kOhara});
    const struct
    {
        const char* name;
        int id;
        bool isRoot;
        bool may;
    } cases[] = {
        {"GroupWithMembers", kSales, true, false},
        {"GroupWithoutMembers", kEmptyGroup, true, true},
        {"UserNoDocumentNames", kAli, false, true},
        {"UserADocumentNames", kOhara, false, false},
        // The stored row decides when the flag is wrong.
        {"GroupAskedAsUser", kSales, false, false},
        {"UserAskedAsGroup", kOhara, true, false},
        {"MissingAsGroup", 99, true, true},
        {"MissingAsUser", 99, false, true},
    };
    // A group may go only without members, a user only when no Doc_Store row names it; the stored
    // Parent_id decides over the isRoot flag, and an id with no row may always be deleted.
    for (const auto& c : cases)
        EXPECT_EQ(security().CanDeleteUser(c.id, c.isRoot), c.may) << c.name;

    // The archive's last user stays, documents or not.
    conn().Exec(u"DELETE FROM secUsers WHERE Parent_id > 0 AND User_id <> ?"_s, {kAli});
    EXPECT_FALSE(security().CanDeleteUser(kAli, false));
}

TEST_P(Accounts, ClearingALogTakesTheUsersRowsOfTheDays)
{
    const struct
    {
        int date;
        int user;
    } rows[] = {{20240101, kAli}, {20240102, kAli}, {20240103, kAli}, {20240102, kOhara}, {20240102, 0}};
    const struct
    {
        const char* name;
        int start;
        int end;
        int aliLeft;
    } cases[] = {
        {"OneDay", 20240102, 20240102, 2},
        {"BothEndsIncluded", 20240101, 20240103, 0},
        {"StartAfterEnd", 20240103, 20240101, 3},
    };
    // CLearUserLog removes kAli's rows whose date lies from start to end inclusive; one day leaves
    // two rows, all three days leave none, and a start after the end removes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().Exec(u"DELETE FROM secLog"_s);
        int time = 0;
        for (const auto& r : rows)
            conn().Exec(
                u"INSERT INTO secLog (Log_date, Log_time, User_id, OP_Remarks) VALUES (?, ?, ?, 'x')"_s,
                {r.date, ++time, r.user});
        ASSERT_TRUE(security().CLearUserLog(kAli, c.start, c.end)) << security().ErrorMessage().toStdString();
        EXPECT_EQ(conn().DCount(u"secLog"_s, Where(u"User_id = ?"_s, {kAli})), c.aliLeft);
        EXPECT_EQ(conn().DCount(u"secLog"_s, Where(u"User_id <> ?"_s, {kAli})),
                  2); // others' and failed logins
    }
}

TEST_P(Accounts, RepeatedFailuresSlowDownByNameAndAddress)
{
    const QString address = u"192.0.2.7"_s;
    // Three failures from the address cost nothing: delays begin with the fourth.
    for (int i = 0; i < 3; ++i)
        security().Login_User(u"Ali"_s, u"guess"_s, address);
    EXPECT_TRUE(m_sleeps.empty());
    security().Login_User(u"ALI"_s, u"guess"_s);
    security().IsAccountValid(u"ali"_s, u"guess"_s); // an account check is a guess too
    // The fourth attempt on the name, typed in other cases, waits 250 ms, and the fifth, made
    // through IsAccountValid, waits 500 ms.
    EXPECT_EQ(m_sleeps, (std::vector<milliseconds>{250ms, 500ms}));

    // The real user still gets in, after the wait; success clears the name's count.
    m_sleeps.clear();
    EXPECT_TRUE(security().Login_User(u"Ali"_s, u"Secret"_s));
    EXPECT_TRUE(security().Login_User(u"Ali"_s, u"Secret"_s));
    // The first right login waits 1000 ms for its five earlier failures; it then clears the name's
    // count, so the second waits nothing.
    EXPECT_EQ(m_sleeps, (std::vector<milliseconds>{1000ms}));

    // The address keeps its count across names, and forgets it with time.
    m_sleeps.clear();
    security().Login_User(u"o'hara"_s, u"guess"_s, address);
    security().Login_User(u"o'hara"_s, u"Pa'ss"_s);
    // The address has three failures, so the o'hara attempt from it waits 250 ms; the next, with
    // no address and one failure on the name, waits nothing.
    EXPECT_EQ(m_sleeps, (std::vector<milliseconds>{250ms}));
    // After fifteen minutes the address's failures are forgotten, so a new name from it is not
    // delayed.
    m_now += 15min;
    m_sleeps.clear();
    security().Login_User(u"nobody"_s, u"guess"_s, address);
    EXPECT_TRUE(m_sleeps.empty());
}

TEST_P(Accounts, PasswordsAreSetAsHashes)
{
    QString error;
    // SetAccountPassword stores a hash of the new text, after which the old password is refused
    // and the new one, with its space and mixed scripts, is accepted.
    ASSERT_TRUE(SetAccountPassword(conn(), kAli, u"نجمة Star"_s, &error)) << error.toStdString();
    EXPECT_TRUE(IsPasswordHash(storedPassword(kAli)));
    EXPECT_FALSE(security().Login_User(u"Ali"_s, u"Secret"_s));
    EXPECT_TRUE(security().Login_User(u"Ali"_s, u"نجمة Star"_s));

    EXPECT_FALSE(SetAccountPassword(conn(), 99, u"x"_s, &error));
    // Setting the password of an id without a row fails, and the error names the id.
    EXPECT_TRUE(error.contains(u"99"_s)) << error.toStdString();
}

TEST_P(Accounts, FailuresReachTheCallerAsFailureValues)
{
    // With the connection closed, every call must come back with its failure value rather than
    // throw.
    conn().Close();
    EXPECT_FALSE(security().Login_User(u"Ali"_s, u"Secret"_s));
    EXPECT_FALSE(security().ErrorMessage().isEmpty());
    EXPECT_FALSE(security().IsAccountValid(u"Ali"_s, u"Secret"_s));
    EXPECT_EQ(security().GetAccountInfo(u"Ali"_s), QString());
    EXPECT_EQ(security().GetUserInfo(kAli), QString());
    EXPECT_EQ(security().GetFolderDOCPermisions(kAli, 1, 0), QString());
    EXPECT_FALSE(security().IsUserNameValid(99, u"free"_s));
    EXPECT_FALSE(security().UpdateAccountInfo(kAli, u"2|Ali"_s));
    EXPECT_FALSE(security().CanDeleteUser(kEmptyGroup, true));
    EXPECT_FALSE(security().CLearUserLog(kAli, 0, 99999999));
    EXPECT_FALSE(security().UserCanViewFolder(kAli, 1, 0));
    EXPECT_FALSE(security().IntilizeUserFolderPerm(kAli, 1));
    qint32 features = -1, folderPerm = -1, docPerm = -1;
    security().GetUserMainPerm(kAli, features, folderPerm, docPerm);
    // GetUserMainPerm sets all three outputs to 0, overwriting the -1 each started with.
    EXPECT_EQ(features | folderPerm | docPerm, 0);
    EXPECT_TRUE(m_sleeps.empty()); // a database failure is no failed guess
}

TEST_P(Accounts, LogRowsGoToTheirOperationsArea)
{
    conn().Exec(u"DELETE FROM secLog"_s);
    // WriteLogRow puts each operation's code into its own area: the value-list deletion takes 64
    // in Op_security, the folder move 4 in Op_folder, the new document 1 in Op_doc, and each
    // remark joins the operation's wording with its argument, quotes and semicolon kept.
    ASSERT_TRUE(WriteLogRow(conn(), kAli, LogOp::DeleteVlaueLists, 3));
    ASSERT_TRUE(WriteLogRow(conn(), kAli, LogOp::FolderMove, 12));
    ASSERT_TRUE(WriteLogRow(conn(), kAli, LogOp::DocAddNew, u"scan; 'final'.pdf"_s));
    EXPECT_EQ(logRows(), (std::vector<LogRow>{{kAli, 64, 0, 0, u"Delete value List Id  :3"_s},
                                              {kAli, 0, 4, 0, u"Move Folder ID 12"_s},
                                              {kAli, 0, 0, 1, u"New Doc :scan; 'final'.pdf"_s}}));
}
