// A keyword and name search in the search window, from pressing "Search" to the last result row
// drawn, on an archive of 200,000 documents and 1,000,000 keyword rows served by an in-process
// server on loopback; SQLite, and PostgreSQL when a server is given. "Cold" is the first search of
// the session; "warm" the median of the next ten.
//
//   search_window_bench [--pg "host=127.0.0.1 port=55433 user=postgres"] [--arabic]
//                       [--shots DIR]   (also saves the search and properties windows as pictures)
//                       [--docs N]      (a smaller archive, at least 20,000 documents, for the pictures)

#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "ClientSession.h"
#include "DocSearchResultModel.h"
#include "ProgramPaths.h"
#include "ServerHost.h"
#include "TClassFieldPanel.h"
#include "TDocProp.h"
#include "TDocSearch.h"
#include "TDocSearchFrame.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set from --docs in main, which raises any smaller or unparsable value to 20,000. That floor
// still covers document 12345, the one the property pictures open.
int kDocuments = 200'000; // --docs N for a quick look
// The Keywords insert makes kDocuments * 5 rows, and (i - 1) / 5 + 1 gives each run of five rows
// to one document: i = 1..5 go to document 1 and i = 6..10 to document 2. So 200,000 documents get
// 1,000,000 keyword rows.
constexpr int kKeywordsPerDoc = 5;

// Builds the whole archive content in one transaction: 20 folders, class 9 with one custom field
// per data type 0..6, the documents with their versions and keywords, and field values and
// relationships for document 12345. A failing statement throws with the database message and the
// statement text, and runBackend catches std::exception around this call.
bool fill(Tx11AdoConnection& c)
{
    // A recursive series yielding i = 1..%1. Each statement below puts it in front of an INSERT
    // ... SELECT so the database generates the rows itself. For example, series.arg(20) gives i =
    // 1..20, which become folders 2..21 under folder 1.
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    // Document i goes to folder i % 20 + 2, and every seventh document is locked. Document 12345
    // lands in folder 7 (12345 % 20 = 5, plus 2), which is why its field values and relationships,
    // and the properties window, use folder 7.
    const QStringList rows{
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption) "_s + series.arg(20) +
            u"SELECT i + 1, 1, 'Folder ' || i FROM n"_s,
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "_s + series.arg(20) +
            u"SELECT 2, i + 1, 0, 255, 255 FROM n"_s,
        u"INSERT INTO Classes (Class_id, Class_name) VALUES (9, 'عقود / Contracts')"_s,
        u"INSERT INTO ValueLists (List_id, List_name) VALUES (3, 'Colours')"_s,
        u"INSERT INTO ValueListsD (List_id, Row_id, Row_data) VALUES (3, 1, 'أحمر Red'), (3, 2, 'أزرق Blue')"_s,
        u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id) VALUES "
        u"(91, 'المدينة City', 0, 0), (92, 'العدد Count', 1, 0), (93, 'التوقيع Signed', 2, 0), "
        u"(94, 'الوقت At', 3, 0), (95, 'مدفوع Paid', 4, 0), (96, 'اللون Colour', 5, 3), "
        u"(97, 'المسلسل Serial', 6, 0)"_s,
        u"INSERT INTO ClassFields (Class_id, Field_id, Allow_Inhirit) VALUES "
        u"(9, 91, 1), (9, 92, 0), (9, 93, 0), (9, 94, 0), (9, 95, 0), (9, 96, 0), (9, 97, 0)"_s,
        u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, Status_id, "
        u"Locked, "
        u"Status_date, User_id, Remarks) "_s +
            series.arg(kDocuments) +
            u"SELECT i, i % 20 + 2, 'report ' || i, 8, 0, 9, 0, CASE WHEN i % 7 = 0 THEN 1 ELSE 0 END, "
            u"20240315, 0, 'تقرير ' || i FROM n"_s,
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "_s +
            series.arg(kDocuments) + u"SELECT i % 20 + 2, i, 0, 1000 + i, 2, 20240301 FROM n"_s,
        u"INSERT INTO Keywords (Keyword, Doc_id, Folder_ID) "_s + series.arg(kDocuments * kKeywordsPerDoc) +
            u"SELECT 'kw' || ((i * 7) % 100003), (i - 1) / 5 + 1, 0 FROM n"_s,
        u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) VALUES "
        u"(12345, 7, 91, 'القاهرة Cairo'), (12345, 7, 92, '12'), (12345, 7, 93, '15/03/2024'), "
        u"(12345, 7, 94, '10:30'), (12345, 7, 95, 'True'), (12345, 7, 96, '1.أحمر Red'), (12345, 7, 97, '1001')"_s,
        u"INSERT INTO Doc_RelationShips (Doc_id, Rel_Doc_ID) VALUES (12345, 54321), (12345, 99999)"_s,
    };
    return c.Transaction([&] {
        for (const QString& sql : rows) {
            // The first statement that fails stops the loop, so later statements, which refer to
            // the folders and class made earlier, never run against missing rows.
            if (!c.Exec(sql))
                throw std::runtime_error(c.ErrorMessage().toStdString() + "\n" + sql.toStdString());
        }
    });
}

// QWidget::grab renders the widget off screen into a pixmap, and the file format follows the
// path's suffix, here PNG.
void shoot(QWidget* w, const QString& path)
{
    w->grab().save(path);
    std::printf("saved %s\n", qPrintable(path));
}

// One whole run against one database. It creates and fills the archive, starts a server on
// loopback, logs a network client in, and times eleven searches. It can also save pictures. It
// returns false, with a message on stderr, on the first setup failure.
bool runBackend(const char* label, const ConnectionParams& database, const QString& folder,
                const QString& shots)
{
    Tx11AdoConnection c;
    // CreateNewArchive reports failure as a non-empty message; an empty string means the archive
    // was made.
    const QString made = CreateNewArchive(c, database,
                                          {u"Bench"_s, folder + u"/storage"_s, u"Admins"_s, u"admin"_s,
                                           u"bench-pw"_s, u"bench-pw"_s, folder + u"/BackUp/"_s});
    if (!made.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(made));
        return false;
    }
    // The printed build time covers filling and ANALYZE, not the archive creation above.
    QElapsedTimer setup;
    setup.start();
    try {
        if (!fill(c))
            throw std::runtime_error(c.ErrorMessage().toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup failed: %s\n", e.what());
        return false;
    }
    // ANALYZE refreshes the planner's statistics after the bulk insert, so the first search is
    // planned for the real table sizes. Its result is not checked.
    c.Exec(u"ANALYZE"_s);
    std::printf("%s archive of %d documents built in %.1f s\n", label, kDocuments, setup.elapsed() / 1000.0);

    ServerHost host(database, ServerEnvironment{folder});
    QString error;
    // Port 0 asks the system for a free port; the client reads the chosen one back through
    // host.port().
    if (!host.start(u"127.0.0.1"_s, 0, {}, {}, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    {
        ClientSession session;
        ClientConnectionSettings settings;
        settings.type = TConnectionType::coNetwork;
        settings.host = u"127.0.0.1"_s;
        settings.tcpPort = host.port();
        if (!session.connectTo(settings, &error) || !session.login(u"admin"_s, u"bench-pw"_s)) {
            std::fprintf(stderr, "login failed: %s\n", qPrintable(error));
            return false;
        }
        auto* window = SearchDoc(session);
        TDocSearchFrame& frame = *window->frame();
        frame.edDocName()->setText(u"report 1"_s);
        frame.memKeywords()->setPlainText(u"kw12345 kw54321"_s);
        // Lets the window lay itself out before the first timed click, so layout work is not
        // counted in the cold figure.
        QApplication::processEvents();
        std::vector<double> runs;
        int rows = 0;
        // Eleven runs: the first is the cold search, and the other ten give the warm median.
        for (int i = 0; i < 11; ++i) {
            QElapsedTimer timer;
            timer.start();
            frame.btnSearch()->click();
            // repaint() paints at once rather than scheduling a paint as update() would, so the
            // timer stops only after the visible rows are drawn.
            frame.grid()->viewport()->repaint(); // draws every visible row now
            runs.push_back(timer.nsecsElapsed() / 1e6);
            rows = frame.resultCount();
        }
        const double cold = runs.front();
        std::vector<double> warm(runs.begin() + 1, runs.end());
        // With ten warm runs sorted, warm[5] is the upper of the two middle values.
        std::sort(warm.begin(), warm.end());
        std::printf("%-10s keyword + name search, Search to last row drawn: cold %6.1f ms  warm %6.1f ms  "
                    "rows %d   target < 300 ms\n",
                    label, cold, warm[warm.size() / 2], rows);

        // main passes pictures only for the SQLite run; the PostgreSQL run gets an empty folder
        // and skips this.
        if (!shots.isEmpty()) {
            // The suffix follows the right-to-left setting that --arabic turns on, so both
            // languages can be captured in separate runs.
            const QString lang = IsRightToLeft() ? u"ar"_s : u"en"_s;
            window->resize(1100, 700);
            QApplication::processEvents();
            shoot(window, shots + u"/search-"_s + lang + u".png"_s);
            // By class fields: a city typed with a star and the check box ticked.
            frame.ClearSearch();
            frame.chooseClass(9, u"عقود / Contracts"_s);
            QApplication::processEvents();
            // Field 91 has data type 0 and field 95 data type 4 in fill. The casts expect a line
            // edit and a check box for them; any other control would give a null pointer here.
            qobject_cast<QLineEdit*>(frame.classFields()->controlOf(91))->setText(u"القاهرة*"_s);
            qobject_cast<QCheckBox*>(frame.classFields()->controlOf(95))->setChecked(true);
            frame.btnSearch()->click();
            QApplication::processEvents();
            shoot(window, shots + u"/search-class-"_s + lang + u".png"_s);
            // Opens document 12345 in folder 7, the one fill gave values for every class field and
            // two relationships.
            TDocProp* prop = ShowDocProperities(session, 12345, 7, QString(), u"report 12345"_s);
            prop->memRemarks()->setPlainText(BiStr(u"تقرير سنوي للعقود"_s, u"Yearly contracts report"_s));
            prop->memKeywords()->setPlainText(u"kw12345 عقود"_s);
            prop->resize(620, 480);
            // One picture per tab page, numbered from 1 in the file name.
            for (int page = 0; page < prop->pages()->count(); ++page) {
                prop->pages()->setCurrentIndex(page);
                QApplication::processEvents();
                shoot(prop,
                      shots + u"/properties-"_s + lang + u"-"_s + QString::number(page + 1) + u".png"_s);
            }
            prop->close();
        }
        window->close();
        QApplication::processEvents();
    }
    // Zero wait, since the only client has already left.
    host.shutdown(std::chrono::milliseconds(0));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(u"--arabic"_s)) {
        SetRightToLeft(true);
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }
    QString pg = qEnvironmentVariable("VELLUMEX_TEST_PG");
    // An index above 0 keeps the program name from matching, and i + 1 < size requires a value
    // after the flag; otherwise the flag is ignored.
    if (const qsizetype i = args.indexOf(u"--pg"_s); i > 0 && i + 1 < args.size())
        pg = args.at(i + 1);
    if (const qsizetype i = args.indexOf(u"--docs"_s); i > 0 && i + 1 < args.size())
        kDocuments = std::max(20'000, args.at(i + 1).toInt());
    QString shots;
    if (const qsizetype i = args.indexOf(u"--shots"_s); i > 0 && i + 1 < args.size())
        shots = args.at(i + 1);

    // The archives, program folders and pictures' sources live here and are removed when main
    // returns.
    QTemporaryDir dir;
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"SearchWindowBench"_s));
    const ConnectionParams sqlite{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
    if (!runBackend("SQLite", sqlite, dir.filePath(u"sqlite"_s), shots))
        return 1;
    if (pg.isEmpty()) {
        std::printf("PostgreSQL skipped: give --pg or set VELLUMEX_TEST_PG\n");
        return 0;
    }
    ConnectionParams postgres = ConnectionParams::fromKeywords(pg);
    // The process id makes the database name unique to this run; it is dropped again below whether
    // or not the run succeeded.
    postgres.database = u"vx_search_bench_%1"_s.arg(QCoreApplication::applicationPid());
    const bool ok = runBackend("PostgreSQL", postgres, dir.filePath(u"pg"_s), QString());
    // PostgreSQL cannot drop the database a session is connected to, so the drop goes through the
    // postgres maintenance database.
    ConnectionParams maintenance = postgres;
    maintenance.database = u"postgres"_s;
    Tx11AdoConnection admin(maintenance);
    if (admin.Open())
        admin.Exec(u"DROP DATABASE IF EXISTS "_s + postgres.database);
    return ok ? 0 : 1;
}
