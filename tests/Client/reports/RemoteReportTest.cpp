/*
 * Runs the report and label code against a live server fixture: folder reports fetched as rows and
 * rendered to PDF in English and Arabic, the shared last barcode serial under sequential and
 * concurrent writers, and the command-line client printing both. PDF output is checked only by
 * reading it back through PdfTools, as text with pdftotext or as barcodes decoded with zbarimg.
 * Each test logs in as the fixture's admin or clerk, and the folder tests depend on the tree and
 * documents SetUp adds to the base archive.
 */
#include "BarcodeLabel.h"
#include "FolderDetails.h"
#include "PdfTools.h"
#include "RemoteFixture.h"
#include "Report.h"
#include "ReportPainter.h"
#include "TestLanguage.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <thread>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixture's archive with a small tree under "Invoices" (5), which the clerk holds:
//   5 Invoices: March invoice, O'Brien invoice
//     8 Empty (code 1.1.1) — no documents
//     7 Contracts (code 1.1.2): Lease (locked by admin)
//       10 Old: Draft (checked out, stored by the clerk)
//     9 Payroll — no permission row for the clerk or the clerks' group
class RemoteReport : public RemoteArchive
{
protected:
    // Adds the folders, permission rows and three documents the folder tests expect, using the
    // direct connection rather than a logged-in user.
    void SetUp() override
    {
        RemoteArchive::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Tx11AdoConnection& c = *m_direct;
        // The Folder_Code values set the tree order the report keeps: Empty (1.1.1) comes before
        // Contracts (1.1.2) although Contracts has the lower id. Folder 9 gets a row only for user
        // 1, which keeps Payroll out of the clerk's report.
        const QStringList rows{
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (7, 5, 'Contracts', '0 . 1 . 1 . 2')"_s,
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (8, 5, 'Empty', '0 . 1 . 1 . 1')"_s,
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (9, 5, 'Payroll', '0 . 1 . 1 . 3')"_s,
            u"INSERT INTO Folders (Folder_id, Parent_id, Caption, Folder_Code) VALUES (10, 7, 'Old', '0 . 1 . 1 . 2 . 1')"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (3, 7, 0)"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (4, 8, 0)"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (3, 10, 0)"_s,
            u"INSERT INTO SecFolderDoc (User_id, Folder_ID, Doc_ID) VALUES (1, 9, 0)"_s,
        };
        for (const QString& row : rows)
            ASSERT_TRUE(c.Exec(row)) << c.ErrorMessage().toStdString();
        // Each tuple is document id, folder, name, Locked flag, Status_id, the user written to
        // Doc_Store and the user written to Doc_Ver; the expected rows below show Lease as Locked
        // with admin and Draft as Checked-out with clerk.
        for (const auto& [doc, folder, name, locked, status, lockUser, storer] :
             {std::tuple{13, 7, u"Lease"_s, 1, 0, 2, 3}, std::tuple{14, 10, u"Draft"_s, 0, 1, 0, 3},
              std::tuple{15, 9, u"Salaries"_s, 0, 0, 0, 2}}) {
            ASSERT_TRUE(
                c.Exec(u"INSERT INTO Doc_Store (Doc_id, Folder_id, Doc_name, Doc_type, Doc_ver, Locked, "
                       u"Status_id, User_id) VALUES (?, ?, ?, 8, 0, ?, ?, ?)"_s,
                       {doc, folder, name, locked, status, lockUser}))
                << c.ErrorMessage().toStdString();
            // Each document also gets a version-0 row of 5000 bytes recorded under the storing
            // user.
            ASSERT_TRUE(c.Exec(u"INSERT INTO Doc_Ver (Folder_ID, Doc_id, Doc_ver, Doc_size, User_id) "
                               u"VALUES (?, ?, 0, 5000, ?)"_s,
                               {folder, doc, storer}));
        }
    }
};

TEST_P(RemoteReport, FolderReportInTreeOrderWithStatusesAndUsers)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    ReportData rows;
    QString error;
    // Each seen entry is folder:document:status:user; a folder with no documents still yields one
    // row with empty document fields, as Empty shows.
    ASSERT_TRUE(FolderDetails::Fetch(*clerk, 5, true, &rows, &error)) << error.toStdString();
    QStringList seen;
    for (int r = 0; r < rows.rowCount(); ++r)
        seen << rows.value(r, u"Caption"_s).toString() + u':' + rows.value(r, u"Doc_name"_s).toString() +
                    u':' + rows.value(r, u"DocStatus"_s).toString() + u':' +
                    rows.value(r, u"CurrentUser"_s).toString();
    EXPECT_EQ(seen, (QStringList{u"Invoices:March invoice:Archived:admin"_s,
                                 u"Invoices:O'Brien invoice:Archived:admin"_s, u"Empty:::"_s,
                                 u"Contracts:Lease:Locked:admin"_s, u"Old:Draft:Checked-out:clerk"_s}));

    // Without subfolders: the folder alone.
    ASSERT_TRUE(FolderDetails::Fetch(*clerk, 5, false, &rows, &error)) << error.toStdString();
    EXPECT_EQ(rows.rowCount(), 2);
    // No folder chosen: nothing.
    ASSERT_TRUE(FolderDetails::Fetch(*clerk, 0, false, &rows, &error)) << error.toStdString();
    EXPECT_EQ(rows.rowCount(), 0);
}

// The rendered report read back with pdftotext, in both languages.
TEST_P(RemoteReport, FolderReportPdfText)
{
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    QTemporaryDir dir;
    // Each pass sets the language for its scope, fetches the same rows and renders a different
    // layout: FolderDetails.fr3 for Arabic and eFolderDetails.fr3 for English.
    for (bool arabic : {false, true}) {
        ScopedLanguage language(arabic);
        ReportData rows;
        QString error;
        ASSERT_TRUE(FolderDetails::Fetch(*clerk, 5, true, &rows, &error)) << error.toStdString();
        Report report = Report::load(QStringLiteral(VELLUMEX_REPORTS_DIR) +
                                     (arabic ? u"/FolderDetails.fr3"_s : u"/eFolderDetails.fr3"_s));
        report.bindDataset(u"frxDBDataset1"_s, rows);
        const QString pdf = dir.filePath(arabic ? u"ar.pdf"_s : u"en.pdf"_s);
        ASSERT_TRUE(ReportPainter::writePdf(report.prepare(), pdf, &error)) << error.toStdString();
        const QString text = PdfTools::text(pdf);
        // at only moves forward, so each name must appear after the previous one; a missing name
        // gives -1, and std::max leaves at where it was so the remaining names are still checked.
        qsizetype at = 0;
        for (const QString& expected : {u"Invoices"_s, u"March invoice"_s, u"Empty"_s, u"Contracts"_s,
                                        u"Lease"_s, u"Old"_s, u"Draft"_s}) {
            const qsizetype found = text.indexOf(expected, at);
            EXPECT_GE(found, 0) << expected.toStdString() << " in order, " << (arabic ? "Arabic" : "English")
                                << ":\n"
                                << text.toStdString();
            at = std::max(at, found);
        }
        // Payroll and its document Salaries must not appear, because the clerk has no permission
        // row for that folder.
        EXPECT_FALSE(text.contains(u"Payroll"_s)) << text.toStdString();
        EXPECT_FALSE(text.contains(u"Salaries"_s));
        // The Arabic output is checked by its own status words and title plus the full folder code
        // of Old; the English one also by its folder header line and page footer.
        for (const QString& expected :
             arabic ? QStringList{u"مغلق"_s, u"خارج"_s, u"معلومات عن مجلد"_s, u"0 . 1 . 1 . 2 . 1"_s}
                    : QStringList{u"Locked"_s, u"Checked-out"_s, u"Folder Details"_s,
                                  u"Folder :(0 . 1 . 1 . 2 )   Contracts"_s, u"Page 1 of 1"_s})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << ":\n" << text.toStdString();
    }
}

TEST_P(RemoteReport, SerialIsProposedPlusOneAndNeverLowered)
{
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    // A fresh archive has no stored serial and reads 0.
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(admin->admin()), 0);
    BarcodeLabel::StoreSerial(admin->admin(), 41);
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    // The clerk reads the 41 the admin stored, so the serial is shared between users; the proposed
    // next serial is last + 1 = 42, and CheckSerial returns 1 for 40 against 41.
    const qint64 last = BarcodeLabel::ReadLastSerial(clerk->admin());
    EXPECT_EQ(last + 1, 42);
    EXPECT_EQ(BarcodeLabel::CheckSerial(u"40"_s, last), 1);
    // Storing 30, and then 41 again, must leave 41: a lower or equal value does not replace the
    // stored one.
    BarcodeLabel::StoreSerial(clerk->admin(), 30); // a stale workstation
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(admin->admin()), 41);
    BarcodeLabel::StoreSerial(clerk->admin(), 41); // a re-print
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(admin->admin()), 41);

    // Two workstations storing at once, in any order: the larger serial stays.
    std::vector<qint64> a, b;
    // a gets the odd serials 51 to 109 and b the even ones 50 to 108, so the largest, 109, is
    // stored by the first thread.
    for (qint64 s = 50; s < 110; ++s)
        (s % 2 ? a : b).push_back(s);
    // A fixed seed keeps both shuffled orders the same on every run.
    std::mt19937 random(7);
    std::shuffle(a.begin(), a.end(), random);
    std::shuffle(b.begin(), b.end(), random);
    std::thread first([&] {
        for (qint64 s : a)
            BarcodeLabel::StoreSerial(admin->admin(), s);
    });
    std::thread second([&] {
        for (qint64 s : b)
            BarcodeLabel::StoreSerial(clerk->admin(), s);
    });
    // While both threads store, a separate session reads 40 times, and each read must be at least
    // the one before, starting from 41.
    auto observer = loginAs(u"admin"_s, u"s3cret!"_s);
    qint64 previous = 41;
    for (int i = 0; i < 40; ++i) { // a third observer never sees it go back
        const qint64 observed = BarcodeLabel::ReadLastSerial(observer->admin());
        EXPECT_GE(observed, previous);
        previous = observed;
    }
    first.join();
    second.join();
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(admin->admin()), 109);

    // Not a number: refused, nothing changes.
    admin->admin().SaveGeneralSetting(BarcodeLabel::kSerialSettingId, u"LastBarcodeDocSerial"_s, u"12a"_s);
    EXPECT_FALSE(admin->admin().ErrorMessage().isEmpty());
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(admin->admin()), 109);
}

// The same printing from the command line, for scripts: vellumex-cli against this server.
TEST_P(RemoteReport, CommandLinePrintsLabelsAndReports)
{
    QTemporaryDir dir;
    // Runs the client with a config file path in the temporary directory, the password in
    // VELLUMEX_PASSWORD and the offscreen Qt platform so no display is needed, and returns its
    // exit code with stdout and stderr joined.
    auto cli = [&](const QStringList& args, const QString& user = u"admin"_s,
                   const QString& password = u"s3cret!"_s) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"VELLUMEX_PASSWORD"_s, password);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VELLUMEX_CLI_BIN),
                QStringList{u"--config"_s, dir.filePath(u"cli.ini"_s), u"--host"_s, u"127.0.0.1"_s,
                            u"--port"_s, QString::number(m_host->port()), u"--user"_s, user} +
                    args);
        p.waitForFinished(120'000);
        return std::pair{p.exitCode(),
                         QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    auto admin = loginAs(u"admin"_s, u"s3cret!"_s);
    BarcodeLabel::StoreSerial(admin->admin(), 40);

    const QString labels = dir.filePath(u"labels.pdf"_s);
    // Three labels from serial 41 yield barcodes 41, 42 and 43, one per page, and the stored
    // serial rises to 43, the last one printed.
    auto [code, output] = cli({u"label"_s, u"--serial"_s, u"41"_s, u"--count"_s, u"3"_s, u"--title"_s,
                               u"Archive"_s, u"--date"_s, u"2026-12-13"_s, u"--pdf"_s, labels});
    ASSERT_EQ(code, 0) << output.toStdString();
    QDir(dir.path()).mkdir(u"pages"_s);
    EXPECT_EQ(PdfTools::barcodes(labels, dir.filePath(u"pages"_s)), (QStringList{u"41"_s, u"42"_s, u"43"_s}));
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(admin->admin()), 43);
    // 42 is not above the stored 43, so the client exits with 1, prints the refusal and writes no
    // PDF.
    std::tie(code, output) =
        cli({u"label"_s, u"--serial"_s, u"42"_s, u"--pdf"_s, dir.filePath(u"low.pdf"_s)});
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(output.contains(u"must be greater than the saved serial"_s)) << output.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"low.pdf"_s)));

    const QString folder = dir.filePath(u"folder.pdf"_s);
    // The folder report run as the clerk keeps the same tree order and permission filter as the
    // fetch test above.
    std::tie(code, output) =
        cli({u"report"_s, u"folder"_s, u"5"_s, u"--subfolders"_s, u"--lang"_s, u"en"_s, u"--pdf"_s, folder},
            u"clerk"_s, u"clerk-pw"_s);
    ASSERT_EQ(code, 0) << output.toStdString();
    QString text = PdfTools::text(folder);
    EXPECT_LT(text.indexOf(u"Empty"_s), text.indexOf(u"Contracts"_s)) << text.toStdString();
    EXPECT_LT(text.indexOf(u"Contracts"_s), text.indexOf(u"Old"_s));
    EXPECT_FALSE(text.contains(u"Payroll"_s));

    const QString history = dir.filePath(u"history.pdf"_s);
    std::tie(code, output) = cli({u"report"_s, u"history"_s, u"10"_s, u"--pdf"_s, history});
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(PdfTools::text(history).contains(u"March invoice"_s));

    const QString log = dir.filePath(u"log.pdf"_s);
    // The Arabic log report still contains Log_in_user as text, next to the Arabic heading.
    std::tie(code, output) = cli(
        {u"report"_s, u"log"_s, u"2"_s, u"--from"_s, u"2000-01-01"_s, u"--lang"_s, u"ar"_s, u"--pdf"_s, log});
    ASSERT_EQ(code, 0) << output.toStdString();
    text = PdfTools::text(log);
    EXPECT_TRUE(text.contains(u"Log_in_user"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"سجل مستخدم"_s)) << text.toStdString();

    // An unknown report kind gives exit code 2, distinct from the 1 of a refused serial.
    std::tie(code, output) = cli({u"report"_s, u"shelf"_s, u"1"_s, u"--pdf"_s, log});
    EXPECT_EQ(code, 2) << output.toStdString();
}

VELLUMEX_ON_BOTH_BACKENDS(RemoteReport);

} // namespace
