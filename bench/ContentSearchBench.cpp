// Searching inside documents on an archive of 200,000 documents of about two pages of mixed Arabic
// and English text each, served by an in-process server on loopback; SQLite, and PostgreSQL when a
// server is given.
//
// 1. Fill (once; the archive is kept under --archive and reused while it holds --docs documents):
//    the documents' rows in bulk; the first 2,000 texts through the indexing code itself
//    (IndexTerms, StoreDocumentText) for the indexing rate, the rest as bulk rows holding the same
//    terms (each distinct word's terms made once by IndexTerms; checked against IndexTerms of whole
//    texts on a sample).
// 2. Query: two-word queries (common and rare words, Arabic and English, as written and through
//    their stems) through SearchDocContents (ClientDataSet::openContents), from the call to the last
//    row received; the first ("cold"), then the median and the worst of the next --repeat.
// 3. Interference: DocList on a folder of 500 documents and GetFolderDocProp, in --rounds (5)
//    blocks of 100 calls each with the text worker off and then while it reads a queue of two-page
//    texts and scanned pages (OCR), on the same server; p50 and mean of both.
//
//   content_search_bench [--pg "host=127.0.0.1 port=55433 user=postgres"] [--docs N] [--sqlite-off]
//                        [--archive DIR] [--fresh] [--repeat N] [--skip-interference] [--skip-queries]
//                        [--shots DIR] [--arabic]   (saves the search window with Contents as a picture)

#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "ContentIndexer.h"
#include "ContentTerms.h"
#include "DocumentStorage.h"
#include "ProgramPaths.h"
#include "ServerHost.h"
#include "SetupData.h"
#include "TDGCompressor.h"
#include "TDocSearch.h"
#include "TDocSearchFrame.h"
#include "TdocAdminClient.h"
#include "TextExtractor.h"
#include "TextIndexStore.h"
#include "Tx11AdoConnection.h"
#include "Tx11Edit.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>

#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

int kDocuments = 200'000;
QString gShots; // --shots DIR
int gRepeat = 15;
bool gInterference = true;
bool gQueries = true;
int gRounds = 5;
constexpr int kIndexedOneByOne = 2000; // texts stored through StoreDocumentText for the indexing rate
constexpr int kWordsPerPage = 300;
constexpr int kPagesPerDoc = 2;
constexpr int kFolders = 20;
constexpr int kBusyFolder = kFolders + 2; // the interference folder
constexpr int kBusyDocs = 500;

// A vocabulary with a long tail, as real text has: a few hundred frequent words, tens of thousands
// of rare ones; 70% of the words Arabic.
class TextMaker
{
public:
    TextMaker()
    {
        const QString arabicLetters = u"ابتثجحخدذرزسشصضطظعغفقكلمنهوي"_s;
        const QStringList arabicCommon{u"في"_s,      u"من"_s,      u"على"_s,      u"إلى"_s,     u"التي"_s,
                                       u"الذي"_s,    u"هذا"_s,     u"تقرير"_s,    u"الشركة"_s,  u"العقد"_s,
                                       u"المدرسة"_s, u"الوزارة"_s, u"الموظفين"_s, u"الإدارة"_s, u"السنة"_s};
        const QStringList englishCommon{u"the"_s,    u"of"_s,      u"and"_s,    u"to"_s,        u"in"_s,
                                        u"report"_s, u"company"_s, u"office"_s, u"employees"_s, u"year"_s};
        std::mt19937 rng(7);
        for (const QString& w : arabicCommon)
            m_arabic.append(w);
        for (const QString& w : englishCommon)
            m_english.append(w);
        for (int i = 0; i < 40'000; ++i) {
            QString w;
            const int length = 3 + int(rng() % 5);
            if (rng() % 3 == 0)
                w = u"ال"_s;
            for (int k = 0; k < length; ++k)
                w.append(arabicLetters.at(int(rng() % arabicLetters.size())));
            m_arabic.append(w);
        }
        const QStringList syllables{u"con"_s, u"tra"_s,  u"ment"_s, u"pro"_s, u"ver"_s, u"sal"_s, u"ing"_s,
                                    u"ed"_s,  u"port"_s, u"ex"_s,   u"ter"_s, u"ly"_s,  u"ion"_s, u"re"_s};
        for (int i = 0; i < 20'000; ++i) {
            QString w;
            const int parts = 2 + int(rng() % 3);
            for (int k = 0; k < parts; ++k)
                w.append(syllables.at(int(rng() % syllables.size())));
            m_english.append(w);
        }
    }

    // Two pages; the query words are planted at known rates.
    QString document(int id) const
    {
        std::mt19937 rng(quint32(id) * 2654435761u);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        QString text;
        text.reserve(kWordsPerPage * kPagesPerDoc * 8);
        for (int i = 0; i < kWordsPerPage * kPagesPerDoc; ++i) {
            const bool arabic = u(rng) < 0.7;
            const QStringList& words = arabic ? m_arabic : m_english;
            // Zipf-like: the square of a uniform number favours the start of the list.
            const double x = u(rng);
            const int index = int(x * x * x * double(words.size() - 1));
            text.append(words.at(index));
            text.append(i % 15 == 14 ? u".\n"_s : u" "_s);
            if (i == kWordsPerPage)
                text.append(u'\f');
        }
        // Planted words: 1% and 2% of the documents, and a rare pair.
        if (id % 100 == 3)
            text.append(u" الميزانية السنوية"_s);
        if (id % 50 == 7)
            text.append(u" contract payment"_s);
        if (id % 5000 == 11)
            text.append(u" مناقصة tender"_s);
        return text;
    }

private:
    QStringList m_arabic;
    QStringList m_english;
};

bool run(Tx11AdoConnection& c, const QString& sql)
{
    if (c.Exec(sql))
        return true;
    std::fprintf(stderr, "%s\n%s\n", qPrintable(c.ErrorMessage()), qPrintable(sql));
    return false;
}

bool fillRows(Tx11AdoConnection& c)
{
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    return c.Transaction([&] {
        for (const QString& sql : {
                 u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Map) "_s + series.arg(kFolders + 1) +
                     u"SELECT i + 1, 1, 'Folder ' || i, '' FROM n"_s,
                 u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "_s +
                     series.arg(kFolders + 1) + u"SELECT 2, i + 1, 0, 255, 255 FROM n"_s,
                 u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Status_id, Locked, "
                 u"User_id) "_s +
                     series.arg(kDocuments) +
                     u"SELECT i, i % 20 + 2, 'document ' || i || '.pdf', 8, 0, 0, 0, 0 FROM n"_s,
                 u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "_s +
                     series.arg(kDocuments) + u"SELECT i % 20 + 2, i, 0, 1000, 2, 20240301 FROM n"_s,
             })
            if (!c.Exec(sql))
                throw DbError(c.ErrorMessage());
    });
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The terms of a text as IndexTerms makes them, with each blank-separated piece's terms made once:
// the bench's texts are built from a fixed vocabulary, so this is the indexer's work done once per
// distinct piece instead of once per occurrence.
class TermCache
{
public:
    QStringList terms(const QString& text)
    {
        ++m_stamp;
        QStringList out;
        for (const QStringView piece : QStringView(text).tokenize(u' ', Qt::SkipEmptyParts)) {
            for (const QStringView part : piece.tokenize(u'\n', Qt::SkipEmptyParts)) {
                for (const QStringView token : part.tokenize(u'\f', Qt::SkipEmptyParts)) {
                    auto found = m_pieces.find(token.toString());
                    if (found == m_pieces.end()) {
                        std::vector<int> ids;
                        for (const QString& term : IndexTerms(token)) {
                            auto known = m_ids.find(term);
                            if (known == m_ids.end()) {
                                known = m_ids.insert(term, int(m_terms.size()));
                                m_terms.append(term);
                                m_seen.push_back(0);
                            }
                            ids.push_back(*known);
                        }
                        found = m_pieces.insert(token.toString(), ids);
                    }
                    for (const int id : *found) {
                        if (m_seen[size_t(id)] != m_stamp) {
                            m_seen[size_t(id)] = m_stamp;
                            out.append(m_terms[id]);
                        }
                    }
                }
            }
        }
        return out;
    }

private:
    QHash<QString, std::vector<int>> m_pieces;
    QHash<QString, int> m_ids;
    QStringList m_terms;
    std::vector<int> m_seen;
    int m_stamp = 0;
};

QString pgTextArray(const QStringList& terms)
{
    // Terms hold letters, digits and the stem marker only: no quoting is needed inside the array.
    return u"{\""_s + terms.join(u"\",\""_s) + u"\"}"_s;
}

// Every text indexed: the first kIndexedOneByOne through the indexing code as a worker stores them
// (the indexing rate), the rest in bulk with the same terms.
bool fillIndex(Tx11AdoConnection& c, const TextMaker& maker)
{
    const bool pg = c.backendKind() == DbBackendKind::PostgreSQL;
    TermCache cache;
    // The bulk terms must be the indexer's own.
    for (int id = 1; id <= 200; ++id) {
        const QString text = maker.document(id);
        QStringList a = IndexTerms(text);
        QStringList b = cache.terms(text);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b) {
            std::fprintf(stderr, "bulk terms differ from IndexTerms for document %d\n", id);
            return false;
        }
    }

    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds();
    const int oneByOne = std::min(kDocuments, kIndexedOneByOne);
    constexpr int kBatch = 1000;
    for (int from = 1; from <= oneByOne; from += kBatch) {
        const bool ok = c.Transaction([&] {
            for (int id = from; id < from + kBatch && id <= oneByOne; ++id) {
                const QString text = maker.document(id);
                StoreDocumentText(c, id, 0, IndexTerms(text), text);
            }
        });
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(c.ErrorMessage()));
            return false;
        }
    }
    double seconds = timer.nsecsElapsed() / 1e9;
    cpu = cpuSeconds() - cpu;
    std::printf("indexer: %d documents (%d pages) in %.1f s wall, %.1f s processor: %.0f pages/s wall, %.0f "
                "pages per processor-second\n",
                oneByOne, oneByOne * kPagesPerDoc, seconds, cpu, oneByOne * kPagesPerDoc / seconds,
                oneByOne * kPagesPerDoc / cpu);

    // The rest in bulk; PostgreSQL builds its word index once at the end.
    timer.restart();
    if (pg && !run(c, u"DROP INDEX Text_Index_K1"_s))
        return false;
    constexpr int kRowsPerInsert = 50;
    for (int from = oneByOne + 1; from <= kDocuments; from += kBatch) {
        const bool ok = c.Transaction([&] {
            for (int first = from; first < from + kBatch && first <= kDocuments; first += kRowsPerInsert) {
                const int last = std::min({first + kRowsPerInsert - 1, from + kBatch - 1, kDocuments});
                QString bodies = u"INSERT INTO Text_Body (Doc_id, Doc_ver, Body) VALUES "_s;
                QString index = pg ? u"INSERT INTO Text_Index (Doc_id, Terms) VALUES "_s
                                   : u"INSERT INTO Text_Index (rowid, Terms) VALUES "_s;
                QVariantList bodyParams, indexParams;
                for (int id = first; id <= last; ++id) {
                    const QString text = maker.document(id);
                    const QStringList terms = cache.terms(text);
                    const QString sep = id == first ? QString() : u", "_s;
                    bodies += sep + u"(?, 0, ?)"_s;
                    bodyParams << id << text;
                    index += sep + (pg ? u"(?, array_to_tsvector(CAST(? AS text[])))"_s : u"(?, ?)"_s);
                    indexParams << id << (pg ? pgTextArray(terms) : terms.join(u' '));
                }
                c.query(bodies, bodyParams);
                c.query(index, indexParams);
            }
        });
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(c.ErrorMessage()));
            return false;
        }
        if ((from / kBatch) % 10 == 0)
            std::fprintf(stderr, "  %d documents indexed (%.0f s)\r", from + kBatch - 1,
                         timer.elapsed() / 1000.0);
    }
    if (pg) {
        run(c, u"SET maintenance_work_mem = '1GB'"_s);
        if (!run(c, u"CREATE INDEX Text_Index_K1 ON Text_Index USING GIN (Terms)"_s))
            return false;
        run(c, u"ANALYZE"_s);
    }
    std::printf("bulk rows for the other %d documents in %.0f s\n", kDocuments - oneByOne,
                timer.elapsed() / 1000.0);
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum / double(v.size());
}

void queries(ClientSession& session)
{
    // Planted pairs (1%, 2%, 0.02% of the documents), frequent words of the long tail, a frequent
    // word with a rare one, and pairs that meet the texts only through their stems.
    const QStringList texts{u"الميزانية السنوية"_s, u"contract payment"_s,  u"مناقصة tender"_s,
                            u"تقرير report"_s,      u"الشركة العقد"_s,      u"employees office"_s,
                            u"report tender"_s,     u"الشركة مناقصة"_s,     u"contracts payments"_s,
                            u"ميزانية سنوية"_s,     u"الميزانيات tenders"_s};
    std::printf("%-22s %6s %8s %8s %8s %10s\n", "two-word query", "rows", "cold ms", "p50 ms", "worst ms",
                "cpu ms p50");
    std::vector<double> allMedians;
    double worstOfAll = 0;
    for (const QString& text : texts) {
        std::vector<double> times;
        std::vector<double> cpu;
        int rows = 0;
        for (int i = 0; i <= gRepeat; ++i) {
            QElapsedTimer t;
            t.start();
            const double cpuStart = cpuSeconds();
            ClientDataSet found(session.connection(), u"Doc_Search"_s);
            if (!found.openContents(text, {}, session.currentUser().User_id, 200)) {
                std::fprintf(stderr, "query failed: %s\n", qPrintable(found.errorText()));
                return;
            }
            times.push_back(t.nsecsElapsed() / 1e6);
            cpu.push_back((cpuSeconds() - cpuStart) * 1e3);
            rows = found.recordCount();
        }
        const double cold = times.front();
        times.erase(times.begin());
        cpu.erase(cpu.begin());
        const double worst = *std::max_element(times.begin(), times.end());
        worstOfAll = std::max(worstOfAll, worst);
        allMedians.push_back(median(times));
        std::printf("%-22s %6d %8.1f %8.1f %8.1f %10.1f\n", qPrintable(text), rows, cold, median(times),
                    worst, median(cpu));
    }
    std::printf("all queries: median of medians %.1f ms, worst %.1f ms (target < 100 ms)\n",
                median(allMedians), worstOfAll);
}

// Queued versions with real stored files: two-page texts and scanned pages.
bool queueWork(Tx11AdoConnection& c, const QString& storage, const TextMaker& maker)
{
    QTemporaryDir work;
    QImage page(2480, 800, QImage::Format_Grayscale8);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        QFont font(u"DejaVu Sans"_s);
        font.setPixelSize(56);
        painter.setFont(font);
        painter.drawText(150, 200, u"Quarterly report of the finance office"_s);
        painter.drawText(150, 400, u"تقرير الميزانية السنوية للإدارة"_s);
        painter.drawText(150, 600, u"Payment terms and contract review"_s);
    }
    const QString pagePath = work.filePath(u"page.png"_s);
    page.save(pagePath);
    return c.Transaction([&] {
        for (int i = 0; i < kBusyDocs; ++i) {
            const qint32 doc = kDocuments + 1 + i;
            const bool scan = i % 10 == 0;
            const QString plain = scan ? pagePath : work.filePath(u"text.txt"_s);
            if (!scan) {
                QFile f(plain);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                f.write(maker.document(doc).toUtf8());
            }
            const QString name = DocumentStorage::newFileName();
            if (!FCompress(plain, storage + u'/' + name))
                throw DbError(u"cannot store a file"_s);
            c.query(
                u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver) VALUES (?, ?, ?, 0, 0)"_s,
                {doc, kBusyFolder, scan ? u"scan %1.png"_s.arg(doc) : u"text %1.txt"_s.arg(doc)});
            c.query(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_map, Doc_size, User_id) "
                    u"VALUES (?, ?, 0, ?, 1000, 2)"_s,
                    {kBusyFolder, doc, name});
            EnqueueTextVersion(c, doc, 0);
        }
    });
}

// The search window after a search of the contents, as the user sees it.
void shoot(ClientSession& session, DbBackendKind backend)
{
    if (backend != DbBackendKind::SQLite)
        return;
    TDocSearch* window = SearchDoc(session);
    TDocSearchFrame& frame = *window->frame();
    frame.edContents()->setText(IsRightToLeft() ? u"الميزانية السنوية"_s : u"contract payment"_s);
    frame.Search();
    window->resize(1200, 720);
    frame.grid()->resizeColumnsToContents();
    QApplication::processEvents();
    const QString path = gShots + u"/contents-"_s + (IsRightToLeft() ? u"ar"_s : u"en"_s) + u".png"_s;
    window->grab().save(path);
    std::printf("saved %s\n", qPrintable(path));
    window->close();
    QApplication::processEvents();
}

struct Interactive
{
    std::vector<double> docList;
    std::vector<double> docProp;
};

Interactive interactive(ClientSession& session, int calls)
{
    Interactive r;
    const qint32 user = session.currentUser().User_id;
    for (int i = 0; i < calls; ++i) {
        QElapsedTimer t;
        t.start();
        ClientDataSet list(session.connection(), u"DocList"_s);
        list.setParams(u"(Doc_Store.Folder_id =%1)"_s.arg(kBusyFolder));
        list.open();
        r.docList.push_back(t.nsecsElapsed() / 1e3);
        t.restart();
        qint32 folder = 0, docClass = 0, folderClass = 0;
        QString remark, className, folderClassName, keywords, classData, folderClassData;
        session.admin().GetFolderDocProp(kBusyFolder, kDocuments + 1 + i, user, folder, remark, docClass,
                                         className, folderClass, folderClassName, keywords, classData,
                                         folderClassData);
        r.docProp.push_back(t.nsecsElapsed() / 1e3);
    }
    return r;
}

// Whether `database` holds the archive of an earlier run with kDocuments documents; when it does the
// connection is left open on it and what the interference step added is removed.
bool reuseArchive(Tx11AdoConnection& c, const ConnectionParams& database)
{
    if (database.backend == DbBackendKind::SQLite && !QFileInfo::exists(database.database))
        return false;
    c.setParams(database);
    if (!c.Open())
        return false;
    // The interference step's documents come after the filled ones: only the fill is looked at.
    const DbResult last = c.query(u"SELECT MAX(Doc_id) FROM Text_Body WHERE Doc_id <= ?"_s, {kDocuments});
    if (last.rows.empty() || last.rows.front().value(0).toInt() != kDocuments) {
        c.Close();
        return false;
    }
    return c.Transaction([&] {
        for (const char* table : {"Doc_Store", "Doc_Ver", "Text_Queue", "Text_Body"})
            c.query(u"DELETE FROM "_s + QLatin1StringView(table) + u" WHERE Doc_id > ?"_s, {kDocuments});
        c.query(c.backendKind() == DbBackendKind::PostgreSQL ? u"DELETE FROM Text_Index WHERE Doc_id > ?"_s
                                                             : u"DELETE FROM Text_Index WHERE rowid > ?"_s,
                {kDocuments});
    });
}

// Removes what a run that stopped half-way left.
void dropArchive(const ConnectionParams& database, const QString& dir)
{
    if (database.backend == DbBackendKind::SQLite) {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            QFile::remove(database.database + QLatin1StringView(suffix));
    } else {
        Tx11AdoConnection server;
        ConnectionParams postgres = database;
        postgres.database = u"postgres"_s;
        server.setParams(postgres);
        if (server.Open())
            server.Exec(u"DROP DATABASE IF EXISTS "_s + database.database);
    }
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
}

int bench(const ConnectionParams& database, const QString& dir, const char* label, bool fresh)
{
    std::printf("\n== %s, %d documents ==\n", label, kDocuments);
    const NewArchiveRequest request{u"Contents"_s, dir + u"/storage"_s, u"Admins"_s, u"admin"_s, u"pw"_s,
                                    u"pw"_s,       dir + u"/BackUp/"_s};
    Tx11AdoConnection c;
    const TextMaker maker;
    if (!fresh && reuseArchive(c, database)) {
        std::printf("the archive of an earlier run is reused (--fresh builds it again)\n");
    } else {
        dropArchive(database, dir);
        const QString made = CreateNewArchive(c, database, request);
        if (!made.isEmpty()) {
            std::fprintf(stderr, "cannot create the archive: %s\n", qPrintable(made));
            return 1;
        }
        if (!fillRows(c) || !fillIndex(c, maker))
            return 1;
    }
    if (database.backend == DbBackendKind::PostgreSQL)
        run(c, u"ANALYZE"_s);

    auto host = std::make_unique<ServerHost>(database, ServerEnvironment{dir});
    host->setTextWorkers(0);
    QString error;
    if (!host->start(u"127.0.0.1"_s, 0, {}, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    auto login = [&](ClientSession& session) {
        ClientConnectionSettings settings;
        settings.type = TConnectionType::coNetwork;
        settings.host = u"127.0.0.1"_s;
        settings.tcpPort = host->port();
        return session.connectTo(settings, &error) && session.login(u"admin"_s, u"pw"_s);
    };
    {
        ClientSession session;
        if (!login(session)) {
            std::fprintf(stderr, "cannot log in: %s\n", qPrintable(error));
            return 1;
        }
        if (gQueries)
            queries(session);
        if (!gShots.isEmpty())
            shoot(session, database.backend);
        session.disconnect();
    }
    if (!gInterference) {
        host->shutdown(std::chrono::milliseconds(0));
        return 0;
    }

    if (!queueWork(c, request.storagePath, maker))
        return 1;
    // Blocks of calls with the worker off and on in turn, on the same server and session, so that
    // the other load of a shared machine weighs on both alike; the worker is the server's own
    // (ContentWorkers), started and stopped around each busy block.
    Interactive idle, busy;
    qint64 read = 0;
    {
        ClientSession session;
        login(session);
        interactive(session, 100); // warm up
        auto append = [](Interactive& to, const Interactive& from) {
            to.docList.insert(to.docList.end(), from.docList.begin(), from.docList.end());
            to.docProp.insert(to.docProp.end(), from.docProp.begin(), from.docProp.end());
        };
        for (int round = 0; round < gRounds; ++round) {
            append(idle, interactive(session, 100));
            ContentWorkers workers(database, 1);
            workers.start();
            QThread::msleep(1000); // the worker has its first files in hand
            const qint64 before = c.DCount(u"Text_Queue"_s, Where(u"State = 0"_s));
            append(busy, interactive(session, 100));
            read += before - c.DCount(u"Text_Queue"_s, Where(u"State = 0"_s));
            workers.stop();
        }
        session.disconnect();
    }
    host->shutdown(std::chrono::milliseconds(0));
    std::printf("%d rounds of 100 calls each way; files read by the worker while measured: %lld\n", gRounds,
                read);
    std::printf("%-18s %12s %12s %12s %12s %8s\n", "interactive call", "idle p50 us", "busy p50 us",
                "idle mean", "busy mean", "slower");
    auto line = [](const char* name, const std::vector<double>& a, const std::vector<double>& b) {
        std::printf("%-18s %12.0f %12.0f %12.0f %12.0f %7.1f%%\n", name, median(a), median(b), mean(a),
                    mean(b), (median(b) / median(a) - 1.0) * 100.0);
    };
    line("DocList (500 rows)", idle.docList, busy.docList);
    line("GetFolderDocProp", idle.docProp, busy.docProp);
    c.Close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    RestartWithOcrThreadLimit(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString pg;
    bool sqlite = true;
    bool fresh = false;
    QString archive;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--pg"_s && i + 1 < args.size())
            pg = args[++i];
        else if (args[i] == u"--docs"_s && i + 1 < args.size())
            kDocuments = std::max(kIndexedOneByOne, args[++i].toInt());
        else if (args[i] == u"--sqlite-off"_s)
            sqlite = false;
        else if (args[i] == u"--archive"_s && i + 1 < args.size())
            archive = args[++i];
        else if (args[i] == u"--fresh"_s)
            fresh = true;
        else if (args[i] == u"--repeat"_s && i + 1 < args.size())
            gRepeat = std::max(1, args[++i].toInt());
        else if (args[i] == u"--skip-interference"_s)
            gInterference = false;
        else if (args[i] == u"--skip-queries"_s)
            gQueries = false;
        else if (args[i] == u"--rounds"_s && i + 1 < args.size())
            gRounds = std::max(1, args[++i].toInt());
        else if (args[i] == u"--shots"_s && i + 1 < args.size())
            gShots = args[++i];
        else if (args[i] == u"--arabic"_s) {
            SetRightToLeft(true);
            QApplication::setLayoutDirection(Qt::RightToLeft);
        }
    }
    // The archives are kept between runs: building 200,000 documents takes minutes, a query
    // milliseconds.
    if (archive.isEmpty())
        archive = u"/tmp/vellumex-contents-%1"_s.arg(kDocuments);
    QDir().mkpath(archive);
    QTemporaryDir programDir;
    SetProgramPaths(ProgramPaths::inFolder(programDir.path(), u"ContentBench"_s));
    std::printf("archives kept in %s\n", qPrintable(archive));
    int status = 0;
    if (sqlite) {
        ConnectionParams db;
        db.backend = DbBackendKind::SQLite;
        db.database = archive + u"/contents.vxdb"_s;
        QDir().mkpath(archive + u"/sqlite"_s);
        status |= bench(db, archive + u"/sqlite"_s, "SQLite", fresh);
    }
    if (!pg.isEmpty()) {
        ConnectionParams db;
        db.backend = DbBackendKind::PostgreSQL;
        for (const QString& part : pg.split(u' ', Qt::SkipEmptyParts)) {
            const QString key = part.section(u'=', 0, 0);
            const QString value = part.section(u'=', 1);
            if (key == u"host"_s)
                db.host = value;
            else if (key == u"port"_s)
                db.port = value.toInt();
            else if (key == u"user"_s)
                db.user = value;
        }
        // Kept on the server between runs, like the SQLite file.
        db.database = u"vx_contents_bench_%1"_s.arg(kDocuments);
        QDir().mkpath(archive + u"/pg"_s);
        status |= bench(db, archive + u"/pg"_s, "PostgreSQL", fresh);
    }
    return status;
}
