// Searching inside documents on an archive of 200,000 documents of about two pages of mixed Arabic
// and English text each, served by an in-process server on loopback; SQLite, and PostgreSQL when a
// server is given.
//
// 1. Fill: the documents' rows in bulk, then every text through the indexing code itself
//    (IndexTerms, StoreDocumentText), in transactions of 1,000 documents; figures: pages per second.
// 2. Query: two-word queries through SearchDocContents (ClientDataSet::openContents), from the
//    call to the last row received; "cold" is the first, "warm" the median of the next ten.
// 3. Interference: DocList on a folder of 500 documents and GetFolderDocProp, each 300 times,
//    with the text workers idle and then while one worker reads a queue of two-page texts and
//    scanned pages (OCR); p50 and mean of both.
//
//   content_search_bench [--pg "host=127.0.0.1 port=55433 user=postgres"] [--docs N] [--sqlite-off]
//                        [--shots DIR] [--arabic]   (saves the search window with Contents as a picture)

#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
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
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Qt::Literals::StringLiterals;

namespace {

int kDocuments = 200'000;
QString gShots; // --shots DIR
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

// Every text through the indexing code, as the workers store it.
bool fillIndex(Tx11AdoConnection& c, const TextMaker& maker)
{
    QElapsedTimer timer;
    timer.start();
    qint64 termsTime = 0;
    constexpr int kBatch = 1000;
    for (int from = 1; from <= kDocuments; from += kBatch) {
        std::vector<std::pair<QStringList, QString>> batch;
        QElapsedTimer t;
        t.start();
        for (int id = from; id < from + kBatch && id <= kDocuments; ++id) {
            QString text = maker.document(id);
            batch.emplace_back(IndexTerms(text), std::move(text));
        }
        termsTime += t.elapsed();
        const bool ok = c.Transaction([&] {
            for (size_t i = 0; i < batch.size(); ++i)
                StoreDocumentText(c, from + int(i), 0, batch[i].first, batch[i].second);
        });
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(c.ErrorMessage()));
            return false;
        }
        if ((from / kBatch) % 20 == 0)
            std::fprintf(stderr, "  %d documents indexed (%.0f s)\r", from + kBatch - 1,
                         timer.elapsed() / 1000.0);
    }
    const double seconds = timer.elapsed() / 1000.0;
    const double pages = double(kDocuments) * kPagesPerDoc;
    std::printf("indexed %d documents (%.0f pages) in %.1f s: %.0f pages/s (terms %.0f pages/s, storing %.0f "
                "pages/s)\n",
                kDocuments, pages, seconds, pages / seconds, pages / (termsTime / 1000.0),
                pages / (seconds - termsTime / 1000.0));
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
    const QStringList texts{u"الميزانية السنوية"_s, u"contract payment"_s, u"مناقصة tender"_s,
                            u"تقرير report"_s,      u"الشركة العقد"_s,     u"employees office"_s};
    std::printf("%-22s %8s %10s %10s\n", "two-word query", "rows", "cold ms", "warm ms");
    for (const QString& text : texts) {
        std::vector<double> times;
        int rows = 0;
        for (int i = 0; i < 11; ++i) {
            QElapsedTimer t;
            t.start();
            ClientDataSet found(session.connection(), u"Doc_Search"_s);
            if (!found.openContents(text, {}, session.currentUser().User_id, 200)) {
                std::fprintf(stderr, "query failed: %s\n", qPrintable(found.errorText()));
                return;
            }
            times.push_back(t.nsecsElapsed() / 1e6);
            rows = found.recordCount();
        }
        const double cold = times.front();
        times.erase(times.begin());
        std::printf("%-22s %8d %10.1f %10.1f\n", qPrintable(text), rows, cold, median(times));
    }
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

Interactive interactive(ClientSession& session)
{
    Interactive r;
    const qint32 user = session.currentUser().User_id;
    for (int i = 0; i < 300; ++i) {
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

int bench(const ConnectionParams& database, const QString& dir, const char* label)
{
    std::printf("\n== %s, %d documents ==\n", label, kDocuments);
    const NewArchiveRequest request{u"Contents"_s, dir + u"/storage"_s, u"Admins"_s, u"admin"_s, u"pw"_s,
                                    u"pw"_s,       dir + u"/BackUp/"_s};
    Tx11AdoConnection c;
    const QString made = CreateNewArchive(c, database, request);
    if (!made.isEmpty()) {
        std::fprintf(stderr, "cannot create the archive: %s\n", qPrintable(made));
        return 1;
    }
    const TextMaker maker;
    if (!fillRows(c) || !fillIndex(c, maker))
        return 1;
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
        queries(session);
        if (!gShots.isEmpty())
            shoot(session, database.backend);
        session.disconnect();
    }

    if (!queueWork(c, request.storagePath, maker))
        return 1;
    Interactive idle;
    {
        ClientSession session;
        login(session);
        interactive(session); // warm up
        idle = interactive(session);
        session.disconnect();
    }
    host->shutdown(std::chrono::milliseconds(0));
    host = std::make_unique<ServerHost>(database, ServerEnvironment{dir});
    host->setTextWorkers(1);
    if (!host->start(u"127.0.0.1"_s, 0, {}, {}, &error))
        return 1;
    QThread::msleep(1500); // the worker has its first files in hand
    Interactive busy;
    {
        ClientSession session;
        login(session);
        const qint64 before = c.DCount(u"Text_Queue"_s, Where(u"State = 0"_s));
        busy = interactive(session);
        const qint64 after = c.DCount(u"Text_Queue"_s, Where(u"State = 0"_s));
        std::printf("queue while measuring: %lld -> %lld waiting (%lld read)\n", before, after,
                    before - after);
        session.disconnect();
    }
    host->shutdown(std::chrono::milliseconds(0));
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
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--pg"_s && i + 1 < args.size())
            pg = args[++i];
        else if (args[i] == u"--docs"_s && i + 1 < args.size())
            kDocuments = std::max(1000, args[++i].toInt());
        else if (args[i] == u"--sqlite-off"_s)
            sqlite = false;
        else if (args[i] == u"--shots"_s && i + 1 < args.size())
            gShots = args[++i];
        else if (args[i] == u"--arabic"_s) {
            SetRightToLeft(true);
            QApplication::setLayoutDirection(Qt::RightToLeft);
        }
    }
    QTemporaryDir dir;
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"ContentBench"_s));
    int status = 0;
    if (sqlite) {
        ConnectionParams db;
        db.backend = DbBackendKind::SQLite;
        db.database = dir.filePath(u"contents.vxdb"_s);
        QDir().mkpath(dir.filePath(u"sqlite"_s));
        status |= bench(db, dir.filePath(u"sqlite"_s), "SQLite");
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
        db.database = u"vx_contents_bench_%1"_s.arg(QCoreApplication::applicationPid());
        QDir().mkpath(dir.filePath(u"pg"_s));
        status |= bench(db, dir.filePath(u"pg"_s), "PostgreSQL");
        Tx11AdoConnection drop;
        ConnectionParams server = db;
        server.database = u"postgres"_s;
        drop.setParams(server);
        if (drop.Open())
            drop.Exec(u"DROP DATABASE IF EXISTS "_s + db.database);
    }
    return status;
}
