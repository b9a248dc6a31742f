// The document workspace against an in-process server on loopback: an archive of 10,000 folders
// (100 under the root, 99 under each of those) whose first folder holds 10,000 documents with 20
// class fields each. It times, offscreen:
//   - opening the window: the folders read, the tree of 10,000 nodes built, the window shown and
//     painted;
//   - a click on the big folder (after one on a small folder) until its list is read, the view
//     scrolled to the last row and that row painted, first with the system columns only, then with
//     the 20 class-field columns chosen for the folder (the customisation dialog's keys, read
//     through DocList1).
// Each is repeated; the median and the worst run are printed. SQLite, and PostgreSQL when a server
// is given.
//
//   workspace_bench [--pg "host=127.0.0.1 port=55433 user=postgres"] [--repeat N]
//                   [--shots DIR [--arabic]]   (pictures of a populated window instead of timings)
//                   [--keep]   (leave both archives in place, to look at their plans)
//                   [--no-analyze]   (measure before the database has gathered statistics)

#include "ArchiveBuilder.h"
#include "BiLang.h"
#include "ClientSession.h"
#include "DocListModel.h"
#include "DocWorkspaceRules.h"
#include "ProgramPaths.h"
#include "ServerHost.h"
#include "TDocAdminForm.h"
#include "TDocFind.h"
#include "TDocProp.h"
#include "TDocSearch.h"
#include "TDocSearchFrame.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11dbTreeView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qint32 kBigFolder = 2;
constexpr qint32 kSmallFolder = 3;
constexpr int kFields = 20;

struct Shape
{
    int topFolders = 100; // under the root
    int subFolders = 99;  // under each of those
    int documents = 10'000;
    bool analyze = true; // statistics as a working archive has them, not a freshly filled one's
};

bool fill(Tx11AdoConnection& c, const Shape& s)
{
    const QString series = u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "_s;
    const int top = s.topFolders;
    const int all = top + top * s.subFolders;
    QString fields;
    QString classFields;
    for (int f = 1; f <= kFields; ++f) {
        fields += u"%1(%2, 'حقل %3 Field %3', 0, 0)"_s.arg(f == 1 ? u""_s : u", "_s).arg(100 + f).arg(f);
        classFields += u"%1(9, %2, 0)"_s.arg(f == 1 ? u""_s : u", "_s).arg(100 + f);
    }
    const QStringList rows{
        // Folders 2 .. top+1 under the root; the rest under them, in groups of subFolders.
        u"INSERT INTO Folders (Folder_id, Parent_id, Caption) "_s + series.arg(all) +
            u"SELECT i + 1, CASE WHEN i <= %1 THEN 1 ELSE (i - %1 - 1) / %2 + 2 END, "
            u"CASE WHEN i <= %1 THEN 'مجلد Folder ' || i ELSE 'Folder ' || i END FROM n"_s.arg(top)
                .arg(s.subFolders),
        u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID, Folder_perm, Doc_perm) "_s + series.arg(all) +
            u"SELECT 2, i + 1, 0, 255, 255 FROM n"_s,
        u"INSERT INTO Classes (Class_id, Class_name) VALUES (9, 'عقود / Contracts')"_s,
        u"INSERT INTO CustomFields (Field_id, Field_name, Data_type, List_id) VALUES "_s + fields,
        u"INSERT INTO ClassFields (Class_id, Field_id, Allow_Inhirit) VALUES "_s + classFields,
        u"UPDATE Folders SET Class_ID = 9 WHERE Folder_id = %1"_s.arg(kBigFolder),
        // Every file type, a few checked out and a few locked, sizes from bytes to megabytes.
        u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Class_id, Status_id, "
        u"Locked, "
        u"Status_date, User_id) "_s +
            series.arg(s.documents) +
            u"SELECT i, %1, CASE WHEN i % 2 = 0 THEN 'تقرير ' || i ELSE 'Report ' || i END, i % 21, i % 4, "
            u"9, "
            u"CASE WHEN i % 11 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 13 = 0 THEN 1 ELSE 0 END, 20240315, "
            u"CASE WHEN i % 11 = 0 OR i % 13 = 0 THEN 2 ELSE 0 END FROM n"_s.arg(kBigFolder),
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) "_s +
            series.arg(s.documents) +
            u"SELECT %1, i, i % 4, (i * 7919) % 5000000 + 100, 2, 20240301 FROM n"_s.arg(kBigFolder),
        u"INSERT INTO VellumexInfo (Doc_id, Folder_ID, Field_id, Field_data) "_s +
            series.arg(s.documents * kFields) +
            u"SELECT (i - 1) / %1 + 1, %2, (i - 1) % %1 + 101, 'v' || ((i - 1) % %1 + 1) || '-' || ((i - 1) "
            u"/ %1 + 1) "
            u"FROM n"_s.arg(kFields)
                .arg(kBigFolder),
        u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Status_id, Locked, "
        u"Status_date, "
        u"User_id) VALUES (%1, %2, 'Small folder note', 1, 0, 0, 0, 20240315, 0)"_s.arg(s.documents + 1)
            .arg(kSmallFolder),
        u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id, Date_in) VALUES "
        u"(%2, %1, 0, 1000, 2, 20240301)"_s.arg(s.documents + 1)
            .arg(kSmallFolder),
        u"INSERT INTO Doc_RelationShips (Doc_id, Rel_Doc_ID) VALUES (2, 3), (2, 4), (2, 13)"_s,
    };
    return c.Transaction([&] {
        for (const QString& sql : rows) {
            if (!c.Exec(sql))
                throw std::runtime_error(c.ErrorMessage().toStdString() + "\n" + sql.toStdString());
        }
    });
}

// The process's processor time (client and in-process server together), in milliseconds: on a
// machine shared with other work it says what the wall clock would on an idle one.
double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall clock and processor time of one run.
class Stopwatch
{
public:
    Stopwatch() : m_cpu(processorMs()) { m_wall.start(); }
    double wallMs() const { return double(m_wall.nsecsElapsed()) / 1e6; }
    double cpuMs() const { return processorMs() - m_cpu; }

private:
    QElapsedTimer m_wall;
    double m_cpu;
};

struct Figures
{
    std::vector<double> runs;
    std::vector<double> cpu;
    void add(const Stopwatch& w)
    {
        runs.push_back(w.wallMs());
        cpu.push_back(w.cpuMs());
    }
    double median() const
    {
        std::vector<double> v = runs;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double worst() const { return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end()); }
    double cpuMedian() const
    {
        std::vector<double> v = cpu;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
};

void print(const char* backend, const char* what, const Figures& f, double target, const QString& extra = {})
{
    std::printf("%-10s %-48s median %7.1f ms  worst %7.1f ms  processor %7.1f ms  target < %.0f ms: %s %s\n",
                backend, what, f.median(), f.worst(), f.cpuMedian(), target,
                f.worst() < target ? "met" : (f.median() < target ? "median met" : "missed"),
                qPrintable(extra));
}

// A click on a folder of the tree, as the user makes it.
void clickFolder(TDocAdminForm& form, qint32 folderId)
{
    Tx11dbTreeView* tree = form.tree();
    QTreeWidgetItem* item = tree->nodeOf(folderId);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// From the click on the big folder to its last row painted, after a click on the small one.
Figures timeList(TDocAdminForm& form, int repeat, int expectedRows, int expectedColumns)
{
    Figures f;
    for (int i = 0; i < repeat; ++i) {
        clickFolder(form, kSmallFolder);
        form.list()->scrollToTop();
        QApplication::processEvents();
        const Stopwatch watch;
        clickFolder(form, kBigFolder);
        form.list()->scrollToBottom();
        form.list()->viewport()->repaint();
        f.add(watch);
        if (form.listModel()->rowCount() != expectedRows ||
            form.listModel()->columnCount() != expectedColumns) {
            std::fprintf(stderr, "the list shows %d rows and %d columns, not %d and %d\n",
                         form.listModel()->rowCount(), form.listModel()->columnCount(), expectedRows,
                         expectedColumns);
            std::exit(1);
        }
    }
    return f;
}

void shoot(QWidget* w, const QString& path)
{
    QApplication::processEvents();
    if (w->grab().save(path))
        std::printf("saved %s\n", qPrintable(path));
    else
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
}

// A context menu as the user sees it: popped up over the window, then its picture.
void shootMenu(QMenu* menu, QWidget* over, const QString& path)
{
    menu->popup(over->mapToGlobal(QPoint(over->width() / 3, over->height() / 4)));
    QApplication::processEvents();
    QTest::qWait(100);
    shoot(menu, path);
    menu->hide();
}

void takePictures(ClientSession& session, const QString& dir)
{
    const QString lang = IsRightToLeft() ? u"ar"_s : u"en"_s;
    QDir().mkpath(dir);
    const auto file = [&](const QString& name) {
        return dir + u'/' + name + u'-' + lang + u".png"_s;
    };
    TDocAdminForm form(session);
    if (!form.open())
        return;
    form.resize(1200, 720);
    form.show();
    form.selectFolder(kBigFolder);
    QApplication::processEvents();
    form.selectDocuments({2, 4});
    shoot(&form, file(u"workspace-report"_s));
    for (int i = 0; i < 3; ++i)
        form.cycleViewStyle();
    shoot(&form, file(u"workspace-large-icons"_s));
    form.cycleViewStyle();
    shootMenu(form.prepareDocumentMenu(), form.list(), file(u"menu-documents"_s));
    shootMenu(form.prepareFolderMenu(), form.tree(), file(u"menu-folders"_s));
    form.selectDocuments({});
    shootMenu(form.prepareDocumentMenu(), form.list(), file(u"menu-no-document"_s));

    // The search window with results, and the finder.
    TDocSearch* search = SearchDoc(session, &form);
    search->frame()->edDocName()->setText(u"Report 1*"_s);
    search->frame()->btnSearch()->click();
    search->resize(1100, 700);
    shoot(search, file(u"search"_s));
    search->close();

    // The finder, as the relations page opens it, with what a search for a name prefix found.
    QTimer::singleShot(300, [&] {
        if (auto* finder = qobject_cast<TDocFind*>(QApplication::activeModalWidget())) {
            finder->frame()->edDocName()->setText(BiStr(u"تقرير 1*"_s, u"Report 2*"_s));
            finder->frame()->btnSearch()->click();
            finder->resize(900, 600);
            shoot(finder, file(u"finder"_s));
            finder->reject();
        }
    });
    GetDocId(session, &form);

    // The properties of a document with three related documents, every page.
    TDocProp* prop = ShowDocProperities(session, 2, kBigFolder, QString(), u"تقرير 2"_s, &form);
    prop->memRemarks()->setPlainText(BiStr(u"تقرير سنوي للعقود"_s, u"Yearly contracts report"_s));
    prop->memKeywords()->setPlainText(u"kw12345 عقود"_s);
    prop->resize(640, 480);
    for (int page = 0; page < prop->pages()->count(); ++page) {
        prop->pages()->setCurrentIndex(page);
        shoot(prop, file(u"properties-"_s + QString::number(page + 1)));
    }
    std::printf("relations shown: %d\n", prop->relations()->rowCount());
    prop->close();
    QApplication::processEvents();
}

bool runBackend(const char* label, const ConnectionParams& database, const QString& folder,
                const Shape& shape, int repeat, const QString& shots)
{
    Tx11AdoConnection c;
    const QString made = CreateNewArchive(c, database,
                                          {u"Bench"_s, folder + u"/storage"_s, u"Admins"_s, u"admin"_s,
                                           u"bench-pw"_s, u"bench-pw"_s, folder + u"/BackUp/"_s});
    if (!made.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(made));
        return false;
    }
    QElapsedTimer setup;
    setup.start();
    try {
        if (!fill(c, shape))
            throw std::runtime_error(c.ErrorMessage().toStdString());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "setup failed: %s\n", e.what());
        return false;
    }
    if (shape.analyze)
        c.Exec(u"ANALYZE"_s);
    const int folders = 1 + shape.topFolders * (1 + shape.subFolders);
    std::printf("%s archive of %d folders and %d documents built in %.1f s\n", label, folders,
                shape.documents + 1, setup.elapsed() / 1000.0);

    ServerHost host(database, ServerEnvironment{folder});
    QString error;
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
        QStringList fieldIds;
        for (int f = 1; f <= kFields; ++f)
            fieldIds.append(QString::number(100 + f));
        if (!shots.isEmpty()) {
            SaveShownColumns(kBigFolder, SystemColumnKeys(), fieldIds.mid(0, 3));
            takePictures(session, shots);
            host.shutdown(std::chrono::milliseconds(0));
            return true;
        }

        // Opening the window: folders read, tree built, window shown and painted.
        SaveShownColumns(0, SystemColumnKeys(), {});
        SaveShownColumns(kBigFolder, SystemColumnKeys(), {});
        Figures open;
        int nodes = 0;
        for (int i = 0; i < repeat; ++i) {
            const Stopwatch watch;
            auto form = std::make_unique<TDocAdminForm>(session);
            form->resize(1100, 700);
            if (!form->open())
                return false;
            form->show();
            form->repaint();
            open.add(watch);
            nodes = 0;
            for (QTreeWidgetItemIterator it(form->tree()); *it; ++it)
                ++nodes;
            form.reset();
            QApplication::processEvents();
        }
        print(label, "open: 10,000 folders read, tree built, painted", open, 500, u"(%1 nodes)"_s.arg(nodes));

        TDocAdminForm form(session);
        form.resize(1100, 700);
        if (!form.open())
            return false;
        form.show();
        QApplication::processEvents();
        const Figures plain = timeList(form, repeat, shape.documents, DocListModel::FixedColumns);
        print(label, "click to last row painted, 10,000 documents", plain, 250);

        SaveShownColumns(kBigFolder, SystemColumnKeys(), fieldIds);
        const Figures wide = timeList(form, repeat, shape.documents, DocListModel::FixedColumns + kFields);
        print(label, "the same with 20 class-field columns (DocList1)", wide, 250);
        form.close();
        QApplication::processEvents();
    }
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
    if (const qsizetype i = args.indexOf(u"--pg"_s); i > 0 && i + 1 < args.size())
        pg = args.at(i + 1);
    int repeat = 7;
    if (const qsizetype i = args.indexOf(u"--repeat"_s); i > 0 && i + 1 < args.size())
        repeat = std::max(1, args.at(i + 1).toInt());
    QString shots;
    Shape shape;
    if (const qsizetype i = args.indexOf(u"--shots"_s); i > 0 && i + 1 < args.size()) {
        shots = args.at(i + 1);
        shape = Shape{6, 4, 60}; // a window's worth
        pg.clear();
    }
    shape.analyze = !args.contains(u"--no-analyze"_s);

    QTemporaryDir dir;
    if (args.contains(u"--keep"_s)) {
        dir.setAutoRemove(false);
        std::printf("SQLite archive kept: %s\n", qPrintable(dir.filePath(u"bench.vxdb"_s)));
    }
    SetProgramPaths(ProgramPaths::inFolder(dir.path(), u"WorkspaceBench"_s));
    const ConnectionParams sqlite{DbBackendKind::SQLite, dir.filePath(u"bench.vxdb"_s), {}, 0, {}, {}};
    if (!runBackend("SQLite", sqlite, dir.filePath(u"sqlite"_s), shape, repeat, shots))
        return 1;
    if (pg.isEmpty()) {
        if (shots.isEmpty())
            std::printf("PostgreSQL skipped: give --pg or set VELLUMEX_TEST_PG\n");
        return 0;
    }
    ConnectionParams postgres = ConnectionParams::fromKeywords(pg);
    postgres.database = u"vx_workspace_bench_%1"_s.arg(QCoreApplication::applicationPid());
    const bool ok = runBackend("PostgreSQL", postgres, dir.filePath(u"pg"_s), shape, repeat, QString());
    if (args.contains(u"--keep"_s)) {
        std::printf("PostgreSQL archive kept: %s\n", qPrintable(postgres.database));
        return ok ? 0 : 1;
    }
    ConnectionParams maintenance = postgres;
    maintenance.database = u"postgres"_s;
    Tx11AdoConnection admin(maintenance);
    if (admin.Open())
        admin.Exec(u"DROP DATABASE IF EXISTS "_s + postgres.database);
    return ok ? 0 : 1;
}
