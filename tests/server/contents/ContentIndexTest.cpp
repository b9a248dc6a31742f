// The queue and the word index on both backends: one table of queries gives the same documents in
// the same order on SQLite and PostgreSQL; the queue's states; the indexer on real stored files.
#include "ContentIndexer.h"
#include "ContentSearch.h"
#include "ContentTerms.h"
#include "DocumentStorage.h"
#include "SetupData.h"
#include "SqlFilter.h"
#include "TDGCompressor.h"
#include "TestDatabase.h"
#include "TextIndexStore.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint32 kAdmin = 2;

class ContentIndex : public ArchiveTest
{
protected:
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (
            const QString& row : {
                u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (1, 0, 'Admins', 4095)"_s,
                u"INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (2, 1, 'admin', 4095)"_s,
                u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) VALUES (1, 0, 'Root', '')"_s,
                u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (2, 1, 0)"_s,
            })
            ASSERT_TRUE(conn().Exec(row)) << conn().ErrorMessage().toStdString();
        m_storage = database().folder() + u"/storage"_s;
        ASSERT_TRUE(QDir().mkpath(m_storage));
        conn().SaveSetting(SettingStoragePath, u"Storage path"_s, m_storage);
    }

    // A document with one version and no file, its text put straight into the index.
    void indexed(qint32 doc, const QString& name, const QString& text)
    {
        ASSERT_TRUE(conn().Transaction([&] {
            conn().query(
                u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver) VALUES (?, 1, ?, 0)"_s,
                {doc, name});
            conn().query(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver) VALUES (1, ?, 0)"_s, {doc});
            StoreDocumentText(conn(), doc, 0, IndexTerms(text), text);
        })) << conn().ErrorMessage().toStdString();
    }

    // A document whose version is a real stored container of `content`, queued.
    void stored(qint32 doc, const QString& name, const QByteArray& content, qint32 version = 0)
    {
        const QString plain = database().folder() + u"/plain"_s;
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        const QString storedName = DocumentStorage::newFileName();
        ASSERT_TRUE(FCompress(plain, m_storage + u'/' + storedName));
        ASSERT_TRUE(conn().Transaction([&] {
            if (version == 0)
                conn().query(
                    u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver) VALUES (?, 1, ?, 0)"_s,
                    {doc, name});
            else
                conn().query(u"UPDATE Doc_Store SET Doc_ver = ? WHERE Doc_id = ?"_s, {version, doc});
            conn().query(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_map) VALUES (1, ?, ?, ?)"_s,
                         {doc, version, storedName});
            EnqueueTextVersion(conn(), doc, version);
        })) << conn().ErrorMessage().toStdString();
    }

    std::vector<qint32> search(const QString& text, const QString& where = {}, int limit = 50)
    {
        const DbResult rows = SearchContents(conn(), {kAdmin, text, where, limit});
        std::vector<qint32> ids;
        const int c = rows.columnIndex(u"Doc_id"_s);
        for (const QVariantList& row : rows.rows)
            ids.push_back(row.value(c).toInt());
        return ids;
    }

    // Documents 1..count in the root saying "quarterly ledger", except those `closed` names, which lie
    // in a folder the user may not view; gives the newest viewable of them, newest first, at most
    // `limit` — what a search for the two words must answer.
    std::vector<qint32> ledgers(qint32 count, const std::function<bool(qint32)>& closed, int limit)
    {
        const QStringList terms = IndexTerms(u"quarterly ledger"_s);
        EXPECT_TRUE(conn().Transaction([&] {
            conn().query(
                u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) VALUES (2, 0, 'Closed', '')"_s);
            for (qint32 doc = 1; doc <= count; ++doc) {
                conn().query(
                    u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver) VALUES (?, ?, 'x', 0)"_s,
                    {doc, closed(doc) ? 2 : 1});
                StoreDocumentText(conn(), doc, 0, terms, {});
            }
        })) << conn().ErrorMessage().toStdString();
        std::vector<qint32> newest;
        for (qint32 doc = count; doc >= 1 && newest.size() < size_t(limit); --doc) {
            if (!closed(doc))
                newest.push_back(doc);
        }
        return newest;
    }

    int state(qint32 doc, qint32 version)
    {
        return conn()
            .DLookup(u"Text_Queue"_s, u"State"_s, Where(u"Doc_id = ? AND Doc_ver = ?"_s, {doc, version}))
            .toInt();
    }

    QString m_storage;
};

VELLUMEX_ON_BOTH_BACKENDS(ContentIndex);

struct QueryCase
{
    QString query;
    QString where;
    std::vector<qint32> expected; // in order
};

} // namespace

TEST_P(ContentIndex, OneTableOfQueriesAnswersTheSameOnBothBackends)
{
    indexed(1, u"Annual report"_s, u"The documents of the school for the year"_s);
    indexed(2, u"Note"_s, u"One document only"_s);
    indexed(3, u"رسالة"_s, u"أرسل أَحْمَد الوثائق إلى المدرسة في ٢٠٢٤"_s);
    indexed(4, u"مكتبة"_s, u"والكتاب في المكتبة"_s);
    indexed(5, u"Contract"_s, u"The contract and the contracts"_s);
    indexed(6, u"Deal six"_s, u"The contracting parties"_s);

    const std::vector<QueryCase> cases{
        // Exact words rank above stem matches; equal ranks put the newest document first.
        {u"document"_s, {}, {2, 1}},
        {u"contract"_s, {}, {5, 6}},
        {u"the"_s, {}, {6, 5, 1}},
        {u"Documents"_s, {}, {1, 2}},
        // Arabic as people type it: no hamza, ta marbuta as ha, no harakat, the conjunction.
        {u"احمد المدرسه"_s, {}, {3}},
        {u"الوثائق"_s, {}, {3}},
        {u"الكتاب"_s, {}, {4}},
        {u"2024"_s, {}, {3}},
        // Every word must occur; words found nowhere find nothing.
        {u"contract document"_s, {}, {}},
        {u"xyzzy"_s, {}, {}},
        // Together with the search window's criteria, values bound.
        {u"contract"_s, u" Where ([Doc_Store].[Doc_name] like 'Deal%' )"_s, {6}},
        {u"contract"_s, u" Where (Doc_Store.Doc_name = 'O''Brien')"_s, {}},
    };
    for (const QueryCase& c : cases)
        EXPECT_EQ(search(c.query, c.where), c.expected) << c.query.toStdString() << c.where.toStdString();

    const DbResult rows = SearchContents(conn(), {kAdmin, u"contracts"_s, {}, 50});
    ASSERT_EQ(rows.rows.size(), 2u);
    EXPECT_EQ(rows.rows[0].value(rows.columnIndex(u"Text_Rank"_s)).toInt(), 1);
    EXPECT_EQ(rows.rows[1].value(rows.columnIndex(u"Text_Rank"_s)).toInt(), 0);
    EXPECT_EQ(rows.rows[1].value(rows.columnIndex(u"Snippet"_s)).toString(), u"The contracting parties"_s);
}

// A search fetches the best rank first and stops at its limit: whatever the limit cuts, the rows are
// the start of one ranking of every match. Longer queries are ranked in one statement alike.
TEST_P(ContentIndex, LimitCutsOneRankingOfEveryMatch)
{
    indexed(1, u"a"_s, u"signs of contracting"_s); // both words through their stems only
    indexed(2, u"b"_s, u"contracts signed"_s);     // both as written
    indexed(3, u"c"_s, u"contract signed"_s);      // one as written
    indexed(4, u"d"_s, u"contracts signs"_s);      // one as written
    indexed(5, u"e"_s, u"signed contracts"_s);     // both as written
    indexed(6, u"f"_s, u"contracts only"_s);       // a word missing
    // Better ranked, but in a folder the user may not view: never given, nor taken for a rank's.
    ASSERT_TRUE(conn().Transaction([&] {
        conn().query(
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) VALUES (2, 0, 'Closed', '')"_s);
        conn().query(
            u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_ver) VALUES (10, 2, 'x', 0)"_s);
        StoreDocumentText(conn(), 10, 0, IndexTerms(u"signed contracts"_s), {});
    })) << conn().ErrorMessage().toStdString();
    const std::vector<qint32> ranking{5, 2, 4, 3, 1};
    for (int limit = 1; limit <= 6; ++limit) {
        const DbResult rows = SearchContents(conn(), {kAdmin, u"contracts signed"_s, {}, limit});
        std::vector<qint32> ids;
        for (const QVariantList& row : rows.rows)
            ids.push_back(row.value(rows.columnIndex(u"Doc_id"_s)).toInt());
        const auto expected =
            std::vector<qint32>(ranking.begin(), ranking.begin() + std::min<size_t>(limit, 5));
        EXPECT_EQ(ids, expected) << "limit " << limit;
    }

    indexed(7, u"g"_s, u"the parties signed contracts by hand"_s); // five words as written
    indexed(8, u"h"_s, u"party signs contract by the"_s);          // two
    indexed(9, u"i"_s, u"by the parties signed contract"_s);       // four
    EXPECT_EQ(search(u"contracts signed by the parties"_s), (std::vector<qint32>{7, 9, 8}));
}

// A rank of a few hundred matches, the newest of them in a folder the user may not view: the rows
// are still the newest viewable ones, in order, however the rank's matches are read.
TEST_P(ContentIndex, ARankOfManyMatchesGivesItsNewestViewableDocuments)
{
    const auto expected = ledgers(
        400, [](qint32 doc) { return doc > 250 || doc % 7 == 0; }, 120);
    EXPECT_EQ(search(u"ledger quarterly"_s, {}, 120), expected);
}

// A rank of thousands of matches, which the database reads newest first rather than all at once,
// its newest matches in a folder the user may not view.
TEST_P(ContentIndex, ARankOfThousandsOfMatchesGivesItsNewestViewableDocuments)
{
    constexpr qint32 kDocs = 6000;
    const auto expected = ledgers(
        kDocs, [](qint32 doc) { return doc > kDocs - 200 || doc % 7 == 0; }, 300);
    if (conn().backendKind() == DbBackendKind::PostgreSQL) {
        conn().query(u"ANALYZE Text_Index"_s);
        const DbResult plan = conn().query(u"EXPLAIN SELECT Doc_id FROM Text_Index WHERE Terms @@ "
                                           u"CAST('''ledger'' & ''quarterly''' AS tsquery)"_s);
        ASSERT_FALSE(plan.rows.empty());
        const QString top = plan.rows.front().value(0).toString();
        const qsizetype at = top.indexOf(u" rows="_s);
        ASSERT_GT(at, 0) << top.toStdString();
        EXPECT_GT(top.mid(at + 6).section(u' ', 0, 0).toInt(), 5000) << "expected as a rank of thousands";
    }
    EXPECT_EQ(search(u"ledger quarterly"_s, {}, 300), expected);
}

TEST_P(ContentIndex, NewerTextReplacesOlderAndDeletionRemovesIt)
{
    indexed(1, u"One"_s, u"old words"_s);
    ASSERT_TRUE(
        conn().Transaction([&] { StoreDocumentText(conn(), 1, 2, IndexTerms(u"new words"_s), u"new"_s); }));
    EXPECT_EQ(search(u"old"_s), std::vector<qint32>{});
    EXPECT_EQ(search(u"new"_s), std::vector<qint32>{1});
    // A slower worker's older version does not overwrite it.
    ASSERT_TRUE(
        conn().Transaction([&] { StoreDocumentText(conn(), 1, 1, IndexTerms(u"stale"_s), u"stale"_s); }));
    EXPECT_EQ(search(u"stale"_s), std::vector<qint32>{});
    EXPECT_EQ(search(u"new"_s), std::vector<qint32>{1});

    ASSERT_TRUE(conn().Transaction([&] { RemoveDocumentText(conn(), 1); }));
    EXPECT_EQ(search(u"words"_s), std::vector<qint32>{});
    EXPECT_EQ(conn().DCount(u"Text_Body"_s, BoundSql{}), 0);
}

TEST_P(ContentIndex, RefusedQueriesSayWhy)
{
    EXPECT_THROW(SearchContents(conn(), {kAdmin, u" ... "_s, {}, 10}), CallFailure);
    EXPECT_THROW(SearchContents(conn(), {kAdmin, u"word"_s, u" Where 1=1; DROP TABLE Doc_Store"_s, 10}),
                 SqlFilterError);
    EXPECT_THROW(SearchContents(conn(), {kAdmin, u"word"_s, u" Where Text_Body.Body like 'a%'"_s, 10}),
                 SqlFilterError);
}

TEST_P(ContentIndex, QueueStatesThroughRestartsAndRebuilds)
{
    stored(1, u"a.txt"_s, "first");
    stored(1, u"a.txt"_s, "second", 1);
    EXPECT_EQ(state(1, 0), int(TextState::Superseded)) << "an unread older version is not read any more";
    EXPECT_EQ(state(1, 1), int(TextState::Waiting));

    // A server stopped while reading: the row waits again, unless it stopped the server too often.
    stored(2, u"b.txt"_s, "third");
    ASSERT_TRUE(
        conn().Exec(u"UPDATE Text_Queue SET State = ?, Attempts = 1 WHERE Doc_id = 1 AND Doc_ver = 1"_s,
                    {int(TextState::Working)}));
    ASSERT_TRUE(conn().Exec(u"UPDATE Text_Queue SET State = ?, Attempts = ? WHERE Doc_id = 2"_s,
                            {int(TextState::Working), kMaxTextAttempts}));
    EXPECT_EQ(ResumeTextWork(conn()), 2);
    EXPECT_EQ(state(1, 1), int(TextState::Waiting));
    EXPECT_EQ(state(2, 0), int(TextState::Unreadable));

    // A version that was never queued (an archive filled by other means) is reported and requeued.
    ASSERT_TRUE(conn().Exec(u"DELETE FROM Text_Queue WHERE Doc_id = 1"_s));
    std::vector<MissingText> missing = FindMissingText(conn());
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0].state, u"not queued"_s);
    EXPECT_EQ(missing[0].version, 1);
    EXPECT_TRUE(missing[1].state.startsWith(u"unreadable: "_s));
    EXPECT_EQ(RequeueText(conn(), false), 2);
    EXPECT_EQ(state(1, 1), int(TextState::Waiting));
    EXPECT_EQ(state(2, 0), int(TextState::Waiting));
}

// A worker told to stop gives up the file in hand: its row waits again, the attempt not counted.
TEST_P(ContentIndex, StopLeavesTheFileInHandWaiting)
{
    stored(1, u"notes.txt"_s, "Quarterly figures for the board");
    std::atomic<bool> stop{false};
    const auto stopWhileReading = [&stop](const std::function<void()>& read) {
        stop = true;
        read();
    };
    EXPECT_EQ(ContentIndexer(conn(), stopWhileReading, &stop).indexNext(), ContentIndexer::Step::Skipped);
    EXPECT_EQ(state(1, 0), int(TextState::Waiting));
    EXPECT_EQ(conn().DLookup(u"Text_Queue"_s, u"Attempts"_s, Where(u"Doc_id = 1"_s)).toInt(), 0);
    EXPECT_EQ(search(u"board"_s), std::vector<qint32>{});

    stop = false;
    EXPECT_EQ(ContentIndexer(conn(), {}, &stop).indexNext(), ContentIndexer::Step::Indexed);
    EXPECT_EQ(state(1, 0), int(TextState::Done));
    EXPECT_EQ(search(u"board"_s), std::vector<qint32>{1});
}

TEST_P(ContentIndex, IndexerReadsStoredFilesAndNothingStopsTheQueue)
{
    stored(1, u"notes.txt"_s, "Quarterly figures for the board");
    stored(2, u"missing.txt"_s, "lost");
    stored(3, u"arabic.txt"_s, QStringEncoder("windows-1256")(u"تقرير الميزانية السنوية للمدرسة"_s));
    stored(4, u"gone.txt"_s, "deleted while waiting");
    stored(5, u"old.txt"_s, "first version text");
    stored(5, u"old.txt"_s, "second version text", 1);
    // Document 2's file is lost; document 4 goes before its turn.
    ASSERT_TRUE(QFile::remove(m_storage + u'/' +
                              conn().DLookup(u"Doc_Ver"_s, u"Doc_map"_s, Where(u"Doc_id = 2"_s)).toString()));
    ASSERT_TRUE(conn().Transaction([&] {
        conn().query(u"DELETE FROM Doc_Ver WHERE Doc_id = 4"_s);
        conn().query(u"DELETE FROM Doc_Store WHERE Doc_id = 4"_s);
    }));

    ContentIndexer indexer(conn());
    std::vector<ContentIndexer::Step> steps;
    for (ContentIndexer::Step s; (s = indexer.indexNext()) != ContentIndexer::Step::Idle;)
        steps.push_back(s);
    using S = ContentIndexer::Step;
    EXPECT_EQ(steps, (std::vector<S>{S::Indexed, S::Unreadable, S::Indexed, S::Skipped, S::Indexed}));

    EXPECT_EQ(state(1, 0), int(TextState::Done));
    EXPECT_EQ(state(2, 0), int(TextState::Unreadable));
    EXPECT_FALSE(conn().DLookup(u"Text_Queue"_s, u"Reason"_s, Where(u"Doc_id = 2"_s)).toString().isEmpty());
    EXPECT_EQ(conn().DCount(u"Text_Queue"_s, Where(u"Doc_id = 4"_s)), 0);
    EXPECT_EQ(state(5, 0), int(TextState::Superseded));
    EXPECT_EQ(state(5, 1), int(TextState::Done));
    EXPECT_EQ(search(u"board"_s), std::vector<qint32>{1});
    EXPECT_EQ(search(u"الميزانيه"_s), std::vector<qint32>{3});
    EXPECT_EQ(search(u"version"_s), std::vector<qint32>{5});
    EXPECT_EQ(search(u"first"_s), std::vector<qint32>{});
    ASSERT_EQ(FindMissingText(conn()).size(), 1u);
    EXPECT_EQ(FindMissingText(conn()).front().docId, 2);
}
