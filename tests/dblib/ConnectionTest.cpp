/*
 * Tests for the database gateway: table lookups and aggregates, row visiting, name checks,
 * statement execution and caching, next-id generation, settings rows, disconnected behaviour, text
 * limits, folded name comparison, transactions, concurrent writers and data-set guards. The
 * Gateway fixture derives from ArchiveTest and reaches the connection through conn(). Each TEST_P
 * runs once per backend instantiated by VELLUMEX_ON_BOTH_BACKENDS. The assertions assume Folders
 * starts empty, Classes holds two rows, and Settings row 112 holds "7".
 */
#include "ArchiveSchema.h"
#include "TestDatabase.h"
#include "TextFold.h"
#include "Tx11AdoDataSet.h"
#include "TxBiStrings.h"

#include "RecordingSink.h"

#include <QMutex>

#include <set>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class Gateway : public ArchiveTest
{
protected:
    // ASSERT_TRUE inside a void helper ends only this helper on failure, not the calling test. The
    // gateway's error text is streamed so a failed insert says why.
    void addFolder(int id, int parent, const QString& caption)
    {
        ASSERT_TRUE(conn().Exec(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, ?, ?)"_s,
                                {id, parent, caption}))
            << conn().ErrorMessage().toStdString();
    }
};

VELLUMEX_ON_BOTH_BACKENDS(Gateway);

} // namespace

// A lookup gives qint64 0, not an invalid QVariant, both for a missing row and for a null column.
// An empty DSum gives the text "0".
TEST_P(Gateway, LookupsGiveZeroForMissingRowsAndNulls)
{
    addFolder(1, 0, u"Root"_s);
    // Caption is left out, so folder 2's Caption is null: the second zero case below.
    conn().Exec(u"INSERT INTO Folders (Folder_id, Parent_id) VALUES (2, 1)"_s);
    EXPECT_EQ(conn().DLookup(u"Folders"_s, u"Caption"_s, Where(u"Folder_id = ?"_s, {1})).toString(),
              u"Root"_s);
    EXPECT_EQ(conn().DLookup(u"Folders"_s, u"Caption"_s, Where(u"Folder_id = ?"_s, {99})),
              QVariant(qint64(0)));
    EXPECT_EQ(conn().DLookup(u"Folders"_s, u"Caption"_s, Where(u"Folder_id = ?"_s, {2})),
              QVariant(qint64(0)));
    // There are two folders, ids 1 and 2, so the count is 2, the max 2, the min 1 and the sum 1 +
    // 2 = 3.
    EXPECT_EQ(conn().DCount(u"Folders"_s), 2);
    EXPECT_EQ(conn().DCount(u"Folders"_s, Where(u"Parent_id = ?"_s, {1})), 1);
    EXPECT_EQ(conn().DMax(u"Folders"_s, u"Folder_id"_s).toInt(), 2);
    EXPECT_EQ(conn().DMin(u"Folders"_s, u"Folder_id"_s).toInt(), 1);
    EXPECT_EQ(conn().DSum(u"Folders"_s, u"Folder_id"_s).toInt(), 3);
    // No folder id exceeds 5. The empty sum compares equal to the string "0", not to a number.
    EXPECT_EQ(conn().DSum(u"Folders"_s, u"Folder_id"_s, Where(u"Folder_id > ?"_s, {5})), QVariant(u"0"_s));

    // The list is sized to the two selected columns and filled by position, so index 1 holds
    // Caption.
    QVariantList values(2);
    EXPECT_TRUE(conn().DLookup(BoundSql{u"SELECT Folder_id, Caption FROM Folders WHERE Folder_id = ?"_s, {1}},
                               values));
    EXPECT_EQ(values.at(1).toString(), u"Root"_s);
    // The sink records each message the gateway shows while it lives, so the test can count them.
    ScopedSink sink;
    QVariantList three(3);
    // Two columns against three slots: DLookup returns false and shows exactly one message.
    EXPECT_FALSE(conn().DLookup(BoundSql{u"SELECT Folder_id, Caption FROM Folders"_s, {}}, three));
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_EQ(sink.sink->shown[0].text, u"DLookup: number of fields not the same as output array."_s);
}

// Rows read one by one give the values the whole result gives: numbers, texts as UTF-8 bytes
// (Arabic, empty, at the column's limit), nulls; a failing statement throws.
TEST_P(Gateway, VisitedRowsMatchTheReadResult)
{
    // One letter repeated 100 times, the length the comment above calls the column's limit.
    const QString longest(100, u'ع');
    const struct
    {
        qint32 doc;
        QVariant data;
    } cases[] = {{1, u"v1"_s},    {2, u"قيمة عربية"_s}, {3, u""_s},
                 {4, QVariant()}, {5, longest},         {70000, u"x"_s}};
    for (const auto& c : cases)
        ASSERT_TRUE(conn().Exec(
            u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES (?, 0, 9, ?)"_s,
            {c.doc, c.data}))
            << conn().ErrorMessage().toStdString();
    const QString sql = u"SELECT Doc_id, Field_data FROM VellumexInfo WHERE Field_id = ? ORDER BY Doc_id"_s;
    // The whole result is read once as the reference. ORDER BY makes the visiting order match it
    // row for row.
    const DbResult whole = conn().query(sql, {9});
    ASSERT_EQ(whole.rows.size(), std::size(cases));
    size_t n = 0;
    // The callback runs once per row, and n steps through whole.rows in parallel. A failing
    // ASSERT_LT inside the lambda only leaves that call.
    conn().visitRows(sql, {9}, [&](const DbRowView& row) {
        ASSERT_LT(n, std::size(cases));
        EXPECT_FALSE(row.isNull(0));
        EXPECT_EQ(row.integer(0), whole.rows[n].value(0).toLongLong());
        EXPECT_EQ(row.isNull(1), whole.rows[n].value(1).isNull()) << n;
        // A null column's utf8 converts to an empty string, as does toString() of the null
        // reference value.
        EXPECT_EQ(QString::fromUtf8(row.utf8(1)), whole.rows[n].value(1).toString()) << n;
        ++n;
    });
    EXPECT_EQ(n, std::size(cases));
    // An unknown column makes the statement fail. visitRows reports this by throwing DbError, not
    // by a return value.
    EXPECT_THROW(conn().visitRows(u"SELECT Nothing FROM VellumexInfo"_s, {}, [](const DbRowView&) {}),
                 DbError);
}

// Table and column names are checked against the archive's own names before any SQL is built. Text
// that smuggles in more SQL gets the zero lookup result and an "Unknown ..." message.
TEST_P(Gateway, NamesOutsideTheArchiveAreRefused)
{
    EXPECT_EQ(conn().DLookup(u"Folders; DROP TABLE Folders"_s, u"Caption"_s), QVariant(qint64(0)));
    EXPECT_TRUE(conn().ErrorMessage().contains(u"Unknown table"_s));
    // sqlite_master is not an archive table, so it counts 0 on both backends.
    EXPECT_EQ(conn().DCount(u"sqlite_master"_s), 0);
    EXPECT_FALSE(conn().GetNextID(u"Folders"_s, u"Folder_id) FROM secUsers --"_s).isValid());
    EXPECT_TRUE(conn().ErrorMessage().contains(u"Unknown column"_s));
    // The table check ignores case: "folders" is found.
    EXPECT_TRUE(conn().TableExists(u"folders"_s));
}

TEST_P(Gateway, NameLookup)
{
    // The stored text "0" is used to show that a zero name comes back empty.
    conn().Exec(u"INSERT INTO Classes (Class_id, Class_name) VALUES (7, '0')"_s);
    EXPECT_EQ(
        conn().NameLookup(u"Classes"_s, Where(u"Class_id = 7"_s), u"Class_name"_s, u"Class_name"_s, false),
        QString());
    // Class 1 is seeded, and reading it through Name_a gives "Customers".
    EXPECT_EQ(conn().NameLookup(u"Classes"_s, Where(u"Class_id = 1"_s), u"Class_name"_s, u"Name_a"_s, false),
              u"Customers"_s);
    // Classes has no Name_e, so a DbError naming both columns is expected. FAIL is reached only if
    // nothing is thrown.
    try {
        conn().NameLookup(u"Classes"_s, Where(u"Class_id = 1"_s), u"Name_e"_s, u"Name_a"_s, false);
        FAIL() << "a missing name column must be reported";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), u"Either [Name_a] or [Name_e] field doesn't exist."_s);
    }
}

TEST_P(Gateway, ExecStopsAtTheFirstFailureAndRefusesSecondStatements)
{
    addFolder(5, 0, u"A"_s);
    addFolder(6, 0, u"B"_s);
    // The list runs in order and stops at the failing DELETE. The first DELETE stays done, so
    // Folders drops from 2 rows to 1.
    EXPECT_FALSE(
        conn().Exec(QStringList{u"DELETE FROM Folders WHERE Folder_id = 5"_s, u"DELETE FROM Nowhere"_s}));
    EXPECT_FALSE(conn().ErrorMessage().isEmpty());
    EXPECT_EQ(conn().DCount(u"Folders"_s), 1);
    // Blank and null entries are skipped, and a list of nothing but them succeeds.
    EXPECT_TRUE(conn().Exec(QStringList{u"  "_s, QString()}));
    // A statement is one statement: text after it is not run.
    EXPECT_FALSE(conn().Exec(u"DELETE FROM Folders WHERE Folder_id = 6; DELETE FROM Classes"_s));
    // Classes still holds its two seeded rows, so nothing after the semicolon ran.
    EXPECT_EQ(conn().DCount(u"Classes"_s), 2);
}

// Statements are kept prepared by their text: a failed run must not poison the next one, and a
// kept statement must see the table as it is now.
TEST_P(Gateway, RepeatedStatementsSurviveFailuresAndSchemaChanges)
{
    // The same text is run repeatedly so that the kept prepared statement is reused each time.
    const QString insert = u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, ?, ?)"_s;
    EXPECT_TRUE(conn().Exec(insert, {7, 0, u"A"_s}));
    EXPECT_FALSE(conn().Exec(insert, {7, 0, u"again"_s})); // the key is taken
    EXPECT_FALSE(conn().Exec(insert, {8, 0}));             // a value missing
    // This succeeds only if the duplicate key and the missing third value left the kept statement
    // ready to run again.
    EXPECT_TRUE(conn().Exec(insert, {8, 0, u"B"_s}));
    EXPECT_EQ(conn().DCount(u"Folders"_s, Where(u"Folder_id IN (7, 8)"_s, {})), 2);

    const QString select = u"SELECT * FROM Keywords"_s;
    // The column count before ALTER. The same SELECT text must afterwards report one more column,
    // so a kept statement may not keep the old shape.
    const int before = int(conn().query(select, {}).columns.size());
    ASSERT_TRUE(conn().Exec(u"ALTER TABLE Keywords ADD COLUMN Extra INTEGER"_s));
    EXPECT_EQ(int(conn().query(select, {}).columns.size()), before + 1);
}

TEST_P(Gateway, NextIdFollowsTheColumnType)
{
    // On an empty table, an integer column gives the number 1 and a text column gives the text
    // "1".
    EXPECT_EQ(conn().GetNextID(u"Folders"_s, u"Folder_id"_s).toLongLong(), 1);
    EXPECT_EQ(conn().GetNextID(u"Keywords"_s, u"Keyword"_s).toString(), u"1"_s);
    struct Case
    {
        QString largest;
        QString next;
    };
    // For text, a trailing digit d becomes d + 1 and anything else gets "1" appended. So "A19"
    // keeps "A1" and turns 9 into 10, giving "A110".
    for (const Case& c :
         {Case{u"A"_s, u"A1"_s}, Case{u"A7"_s, u"A8"_s}, Case{u"9"_s, u"10"_s}, Case{u"A19"_s, u"A110"_s}}) {
        // Keywords is emptied each round so that the one inserted value is the largest.
        conn().Exec(u"DELETE FROM Keywords"_s);
        conn().Exec(u"INSERT INTO Keywords (Keyword, Doc_id) VALUES (?, 1)"_s, {c.largest});
        EXPECT_EQ(conn().GetNextID(u"Keywords"_s, u"Keyword"_s).toString(), c.next)
            << c.largest.toStdString();
    }
    addFolder(41, 0, u"x"_s);
    // The maximum is taken over the rows the Where matches: folder 41 has parent 0, so the next id
    // is 42.
    EXPECT_EQ(conn().GetNextID(u"Folders"_s, u"Folder_id"_s, Where(u"Parent_id = ?"_s, {0})).toLongLong(),
              42);
}

TEST_P(Gateway, SettingsRows)
{
    // Row 112 is seeded with "7", so the default goes unused. Its name is null and reads as empty.
    EXPECT_EQ(conn().ReadSetting(112, u"7"_s).toString(), u"7"_s);
    EXPECT_EQ(conn().DLookup(u"Settings"_s, u"Setting_value"_s, Where(u"Setting_id = 112"_s)).toString(),
              u"7"_s);
    EXPECT_EQ(conn().DLookup(u"Settings"_s, u"Setting_name"_s, Where(u"Setting_id = 112"_s)).toString(),
              QString());
    conn().SaveSetting(112, u"LastBarcodeDocSerial"_s, 8);
    // The value becomes 9, but the name given by the first save stays, as the next check shows.
    conn().SaveSetting(112, u"Other name"_s, 9);
    EXPECT_EQ(conn().DLookup(u"Settings"_s, u"Setting_name"_s, Where(u"Setting_id = 112"_s)).toString(),
              u"LastBarcodeDocSerial"_s);
    // The value comes back as the text "9".
    EXPECT_EQ(conn().ReadSetting(112, 0).toString(), u"9"_s);
    conn().SaveSetting(3, u"DoBackup"_s, true);
    // A boolean is stored as the text "True".
    EXPECT_EQ(conn().ReadSetting(3, false).toString(), u"True"_s);
    conn().SaveSetting(101, u"NamePrefix"_s, QString());
    // An empty stored value makes ReadSetting return its default.
    EXPECT_EQ(conn().ReadSetting(101, u"fallback"_s).toString(), u"fallback"_s);
}

TEST_P(Gateway, NothingHappensWhileDisconnected)
{
    conn().Close();
    EXPECT_FALSE(conn().Connected());
    EXPECT_FALSE(conn().Exec(u"DELETE FROM Folders"_s));
    // Closed, a lookup gives an invalid QVariant instead of the qint64 0 it gives when connected.
    EXPECT_FALSE(conn().DLookup(u"Folders"_s, u"Caption"_s).isValid());
    EXPECT_FALSE(conn().GetNextID(u"Folders"_s, u"Folder_id"_s).isValid());
    EXPECT_EQ(conn().ReadSetting(1, u"d"_s).toString(), u"d"_s);
    // Failing while closed leaves no error text.
    EXPECT_EQ(conn().ErrorMessage(), QString());
    EXPECT_EQ(conn().TotalUsers(), 0);
    ASSERT_TRUE(conn().Open());
    // Opening an already open connection also succeeds, and the test then expects TotalUsers to be
    // 2.
    ASSERT_TRUE(conn().Open());
    EXPECT_EQ(conn().TotalUsers(), 2);
}

TEST_P(Gateway, TextLimitsAreEnforcedInCharacters)
{
    // 24 copies of U+0628 take 48 UTF-8 bytes but are accepted, because the Keyword limit counts
    // characters. 25 characters are refused.
    EXPECT_TRUE(
        conn().Exec(u"INSERT INTO Keywords (Keyword, Doc_id) VALUES (?, 1)"_s, {QString(24, QChar(0x0628))}));
    EXPECT_FALSE(conn().Exec(u"INSERT INTO Keywords (Keyword, Doc_id) VALUES (?, 2)"_s, {QString(25, u'k')}));
    EXPECT_FALSE(
        conn().Exec(u"INSERT INTO Folders (Folder_id, Caption) VALUES (1, ?)"_s, {QString(65, u'c')}));
    EXPECT_TRUE(
        conn().Exec(u"INSERT INTO Folders (Folder_id, Caption) VALUES (1, ?)"_s, {QString(64, u'c')}));
    // The refused 65-character insert left its error text, and the later success did not clear it.
    EXPECT_FALSE(conn().ErrorMessage().isEmpty());
}

TEST_P(Gateway, NamesCompareWithoutCaseAndArabicMarks)
{
    const QStringList samples{u"Ahmed"_s, u"AHMED"_s,   u"مُحَمَّد"_s, u"أحمد"_s,  u"إيمان"_s,
                              u"آمنة"_s,  u"كتـــاب"_s, u"Café"_s, u"مدرسة"_s, QString()};
    for (const QString& s : samples) {
        // The SQL function vx_fold, registered on each engine, must give exactly what FoldText
        // gives in C++, a null QString included.
        const DbResult r = conn().query(u"SELECT vx_fold(?)"_s, {s});
        EXPECT_EQ(r.rows.front().value(0).toString(), FoldText(s)) << s.toStdString();
    }
    // Arabic vowel marks are dropped, hamza forms of alef become bare alef, and Latin text loses
    // case and accents.
    EXPECT_EQ(FoldText(u"مُحَمَّد"_s), u"محمد"_s);
    EXPECT_EQ(FoldText(u"أحمد"_s), u"احمد"_s);
    EXPECT_EQ(FoldText(u"Café"_s), u"cafe"_s);
    EXPECT_NE(FoldText(u"مدرسة"_s), FoldText(u"مدرسه"_s)); // teh marbuta stays a letter of its own

    auto addUser = [&](int id, const QString& name) {
        return conn().Exec(u"INSERT INTO secUsers (User_id, Parent_id, User_name) VALUES (?, 1, ?)"_s,
                           {id, name});
    };
    EXPECT_TRUE(addUser(2, u"Ahmed"_s));
    // The insert fails because "aHMED" folds to the same name as user 2's "Ahmed".
    EXPECT_FALSE(addUser(3, u"aHMED"_s));
    EXPECT_TRUE(addUser(4, u"أحمد"_s));
    // Refused because "احمد" equals the folded form of user 4's "أحمد".
    EXPECT_FALSE(addUser(5, u"احمد"_s));
    EXPECT_TRUE(addUser(6, u"O'Brien"_s));
    // Only user 2 folds to "ahmed". User 4's name folds to Arabic letters.
    EXPECT_EQ(conn().DCount(u"secUsers"_s, Where(u"vx_fold(User_name) = vx_fold(?)"_s, {u"ahmed"_s})), 1);
    EXPECT_EQ(conn().DCount(u"secUsers"_s, Where(u"vx_fold(User_name) LIKE vx_fold(?)"_s, {u"%اح%"_s})), 1);
    // A backslash in a pattern is a character like any other on both engines.
    EXPECT_TRUE(addUser(7, u"dom\\user"_s));
    EXPECT_EQ(conn().DCount(u"secUsers"_s, Where(u"vx_fold(User_name) LIKE vx_fold(?)"_s, {u"dom\\%"_s})), 1);
    // With an escape character a wildcard is a character too, and still folded around.
    EXPECT_TRUE(addUser(8, u"50%_أجر"_s));
    EXPECT_TRUE(addUser(9, u"50xyاجر"_s));
    const QString escaped = u"vx_fold(User_name) LIKE vx_fold(?) ESCAPE ?"_s;
    // With ESCAPE '\', \% and \_ match themselves, and the folded pattern still matches user 8's
    // "أجر". User 9 has "xy" where the literal "%_" is required, so the count is 1.
    EXPECT_EQ(conn().DCount(u"secUsers"_s, Where(escaped, {u"50\\%\\_اجر"_s, u"\\"_s})), 1);
    // Unescaped, % and _ are wildcards. User 8's "%_" and user 9's "xy" both fit them, so the
    // count is 2.
    EXPECT_EQ(conn().DCount(u"secUsers"_s, Where(escaped, {u"50%_اجر"_s, u"\\"_s})), 2);
    // The C++ text is "dom\\%": an escaped backslash followed by a wildcard, matching user 7 only.
    EXPECT_EQ(conn().DCount(u"secUsers"_s, Where(escaped, {u"dom\\\\%"_s, u"\\"_s})), 1);
}

TEST_P(Gateway, TransactionsCommitWholeOrNothing)
{
    // The duplicate key fails the second query. Transaction returns false, keeps the message, and
    // rolls back the first insert too.
    EXPECT_FALSE(conn().Transaction([&] {
        conn().query(u"INSERT INTO Folders (Folder_id, Caption) VALUES (1, 'kept?')"_s);
        conn().query(u"INSERT INTO Folders (Folder_id, Caption) VALUES (1, 'duplicate')"_s);
    }));
    EXPECT_FALSE(conn().ErrorMessage().isEmpty());
    EXPECT_EQ(conn().DCount(u"Folders"_s), 0);
    EXPECT_FALSE(conn().inTransaction());

    // Any other exception passes through Transaction after the insert is undone.
    EXPECT_THROW(conn().Transaction([&] {
        conn().query(u"INSERT INTO Folders (Folder_id) VALUES (2)"_s);
        throw std::logic_error("abandoned");
    }),
                 std::logic_error);
    EXPECT_EQ(conn().DCount(u"Folders"_s), 0);

    EXPECT_TRUE(conn().Transaction([&] { conn().query(u"INSERT INTO Folders (Folder_id) VALUES (3)"_s); }));
    EXPECT_EQ(conn().DCount(u"Folders"_s), 1);
}

TEST_P(Gateway, ConcurrentWritersGetDistinctIds)
{
    // 4 writers × 40 inserts = 160 ids. Distinct ids starting at 1 with a maximum of 160 must be
    // exactly 1..160.
    constexpr int writers = 4;
    constexpr int perWriter = 40;
    std::vector<std::thread> threads;
    QMutex mutex;
    std::vector<qint64> ids;
    std::vector<QString> failures;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            // Each thread opens its own connection from the fixture's parameters, and the
            // fixture's conn() is never touched from a thread.
            Tx11AdoConnection own(database().params());
            if (!own.Open()) {
                QMutexLocker lock(&mutex);
                failures.push_back(own.ErrorMessage());
                return;
            }
            for (int i = 0; i < perWriter; ++i) {
                qint64 id = 0;
                // The id is read and used inside one transaction, and the test expects every such
                // transaction to succeed despite the other writers.
                const bool ok = own.Transaction([&] {
                    id = own.GetNextID(u"Folders"_s, u"Folder_id"_s).toLongLong();
                    own.query(u"INSERT INTO Folders (Folder_id, Parent_id, Caption) VALUES (?, 0, ?)"_s,
                              {id, u"writer %1"_s.arg(w)});
                });
                // The mutex guards only the shared vectors and is taken after the database work is
                // done.
                QMutexLocker lock(&mutex);
                if (ok)
                    ids.push_back(id);
                else
                    failures.push_back(own.ErrorMessage());
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(failures.empty()) << failures.front().toStdString();
    EXPECT_EQ(std::set<qint64>(ids.begin(), ids.end()).size(), size_t(writers * perWriter));
    // This reads through the fixture's connection, which sees the rows all the threads committed.
    EXPECT_EQ(conn().DMax(u"Folders"_s, u"Folder_id"_s).toLongLong(), writers * perWriter);
}

TEST_P(Gateway, DataSetGuards)
{
    // Doc 2 has Locked = 1 and doc 1 has Locked = 0, so the guards below treat the two rows
    // differently.
    conn().Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Locked, Doc_name) VALUES (1, 1, 0, 'a')"_s);
    conn().Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Locked, Doc_name) VALUES (2, 1, 1, 'b')"_s);
    auto ds = Tx11AdoDataSet::OpenTable(conn(), u"Doc_Store"_s);
    TxBiStrings messages;
    // The text shown for each id is the second one registered, as the expected "Locked" shows.
    messages.Add(1, u"مقفل"_s, u"Locked"_s);
    messages.Add(2, u"حذف؟"_s, u"Delete?"_s);
    ds->messages = &messages;
    ds->_LockedField = u"Locked"_s;
    ds->_LockedMsgID = 1;
    ds->_ConfirmDel = true;
    ds->_ConfirmMsgID = 2;

    ScopedSink sink;
    // On locked doc 2, edit and delete are both refused, each showing the locked message.
    ASSERT_TRUE(ds->locate(u"Doc_id"_s, qint64(2)));
    EXPECT_FALSE(ds->BeforeEdit());
    EXPECT_FALSE(ds->BeforeDelete());
    ASSERT_TRUE(ds->locate(u"Doc_id"_s, qint64(1)));
    EXPECT_TRUE(ds->BeforeEdit());
    // One queued answer: the first delete confirmation gets Yes, and the second finds the queue
    // empty.
    sink.sink->answers = {true};
    EXPECT_TRUE(ds->BeforeDelete());
    EXPECT_FALSE(ds->BeforeDelete()); // No is the default answer
    // The four messages are: locked twice, then two confirmations ending in the appended " Are you
    // sure?".
    ASSERT_EQ(sink.sink->shown.size(), 4u);
    EXPECT_EQ(sink.sink->shown[0].text, u"Locked"_s);
    EXPECT_EQ(sink.sink->shown[2].text, u"Delete? Are you sure?"_s);
    ds->_AllowDelete = false;
    ds->_AllowInsert = false;
    EXPECT_FALSE(ds->BeforeDelete());
    EXPECT_FALSE(ds->BeforeInsert());
    EXPECT_EQ(sink.sink->shown.size(), 4u); // refused silently

    // Sum adds the open rows, 1 + 2 = 3. An unknown column sums to 0.
    EXPECT_EQ(ds->Sum(u"Doc_id"_s), 3.0);
    EXPECT_EQ(ds->Sum(u"Nothing"_s), 0.0);
    // ApplyValue writes Status_id into every row of the data set, so both stored rows change.
    EXPECT_TRUE(ds->ApplyValue(u"Status_id"_s, 1));
    EXPECT_EQ(conn().DCount(u"Doc_Store"_s, Where(u"Status_id = 1"_s)), 2);
    // Without messages, the locked row's refusal shows a text about a missing form component
    // instead.
    ds->messages = nullptr;
    ASSERT_TRUE(ds->locate(u"Doc_id"_s, qint64(2)));
    EXPECT_FALSE(ds->BeforeEdit());
    EXPECT_EQ(sink.sink->shown.back().text, u"Can't find Tx11Form component in the form!."_s);
}
