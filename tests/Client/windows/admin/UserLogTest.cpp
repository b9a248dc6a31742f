// The activity-log viewer: ranges, operation names, clearing and the CSV export.
#include "AdminFixture.h"

#include "FileChooser.h"
#include "IntDates.h"
#include "ProgramPaths.h"
#include "ReportPreview.h"
#include "TAskForRangeF.h"
#include "TUserLog.h"
#include "Tx11BitBtn.h"
#include "Tx11EditButton.h"
#include "Tx11Label.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Seeds secLog with four rows for user 3 and one for user 2 once the admin fixture is up. column
// reads one field from every row the window lists and sorts the values, so comparisons do not
// depend on the window's row order.
class UserLog : public AdminWindows
{
protected:
    void SetUp() override
    {
        AdminWindows::SetUp();
        // A skipped or failed base setup leaves no database to write to, so seeding stops here.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Today's date in the same integer form as Log_date, so one seeded row always falls inside
        // the window's opening range.
        m_today = DateToInt(QDate::currentDate());
        // The clerk's rows on three days, and one of the administrator's.
        const struct
        {
            // Each row sets one operation code; by elimination across the tests, security 128
            // lists as " Log_in_user", folder 1 as " Add_edit_Folder", doc 2 as "
            // Extract_copy_out_Doc" and doc 64 as " Edit_properties_Doc".
            qint32 user, date, time, security, folder, doc;
            const char16_t* remark;
        } rows[] = {
            {3, 20200105, 90000000, 128, 0, 0, u"clerk"},      {3, 20210615, 100000000, 0, 1, 0, u"Invoices"},
            {3, 20210616, 110000000, 0, 0, 2, u"فاتورة مارس"}, {3, m_today, 120000000, 0, 0, 64, u"today"},
            {2, 20210615, 130000000, 1, 0, 0, u"admin row"},
        };
        for (const auto& r : rows) {
            exec(u"INSERT INTO secLog (User_id, Log_date, Log_time, Op_security, Op_folder, Op_doc, "
                 u"OP_Remarks) "
                 u"VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                 {r.user, r.date, r.time, r.security, r.folder, r.doc, QString::fromUtf16(r.remark)});
        }
    }
    static QStringList column(const TUserLog& window, const QString& field)
    {
        QStringList values;
        for (int r = 0; r < window.source()->recordCount(); ++r)
            values.append(window.source()->value(r, field).toString());
        values.sort();
        return values;
    }
    qint32 m_today = 0;
};

TEST_P(UserLog, RangesAndOperationNames)
{
    // Opened for user 3, the window lists only today's row and puts that user's name in the label.
    TUserLog window(*m_admin, 3);
    EXPECT_EQ(column(window, u"OP_Remarks"_s), QStringList{u"today"_s});
    // The operation names carry a leading space.
    EXPECT_EQ(column(window, u"Operation"_s), QStringList{u" Edit_properties_Doc"_s});
    EXPECT_EQ(window.lblUserName()->captionE(), u"User Name :clerk"_s);

    // Backspace empties a box and leaves its bound out.
    for (Tx11EditButton* box : {window.edFrom(), window.edTo()})
        QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_TRUE(window.edFrom()->text().isEmpty());
    // With both bounds left out, Search lists all four of the clerk's rows and none of user 2's.
    window.Search();
    EXPECT_EQ(column(window, u"Operation"_s), (QStringList{u" Add_edit_Folder"_s, u" Edit_properties_Doc"_s,
                                                           u" Extract_copy_out_Doc"_s, u" Log_in_user"_s}));

    // A 0 bound means no bound on that side: 20210616..0 keeps the 2021-06-16 row and today's, and
    // 0..20210615 keeps the 2020 row and the 2021-06-15 one.
    const struct
    {
        qint32 from, to;
        QStringList remarks;
    } ranges[] = {
        {20210615, 20210616, {u"Invoices"_s, u"فاتورة مارس"_s}}, // both ends included
        {20210616, 0, {u"today"_s, u"فاتورة مارس"_s}},
        {0, 20210615, {u"Invoices"_s, u"clerk"_s}},
        {20220101, 20220102, {}},
    };
    for (const auto& r : ranges) {
        window.setRange(r.from, r.to);
        window.Search();
        QStringList expected = r.remarks;
        expected.sort();
        // The range goes into the failure message so a failing case can be told apart.
        EXPECT_EQ(column(window, u"OP_Remarks"_s), expected) << r.from << ".." << r.to;
    }
}

TEST_P(UserLog, PrintsTheListedRowsThroughTheShippedReport)
{
    int previews = 0;
    int details = 0;
    // The hook replaces the shown preview, counting previews and recording how many detail rows
    // the report holds.
    TReportPreview::setTestHook([&](TReportPreview& preview) {
        ++previews;
        details = preview.report().detailRows();
    });
    TUserLog window(*m_admin, 3);
    // Both bounds lifted, so four rows are listed and the report should carry four detail rows.
    window.setRange(0, 0);
    window.Search();
    // Without the English definition (eUserLog.fr3) Print does nothing, silently.
    window.btnPrint()->click();
    EXPECT_EQ(previews, 0);
    const QDir source(QStringLiteral(VELLUMEX_REPORTS_DIR));
    // Copying the shipped English definition into the program's report path is what lets the
    // second click reach the preview.
    QDir().mkpath(CurrentProgramPaths().ReportPath);
    ASSERT_TRUE(QFile::copy(source.filePath(u"eUserLog.fr3"_s),
                            CurrentProgramPaths().ReportPath + u"eUserLog.fr3"_s));
    window.btnPrint()->click();
    // The hook captures locals of this test, so it is cleared before they go out of scope.
    TReportPreview::setTestHook({});
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(details, 4);
    // Printing leaves no message behind.
    EXPECT_EQ(shown(), QStringList());
}

TEST_P(UserLog, ClearingARangeKeepsOtherUsersRows)
{
    TUserLog window(*m_admin, 3);
    // The driver answers the range dialog that ClearLog opens; that dialog starts with today in
    // both boxes.
    ModalDriver driver;
    driver.then([](QDialog* d) {
        auto* range = qobject_cast<TAskForRangeF*>(d);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->edFrom()->text(), range->edTo()->text()); // today in both
        // Clearing 2021-01-01..2021-12-31 for user 3 removes the 2021-06-15 and 2021-06-16 rows,
        // leaving "clerk" and "today".
        range->setDates(20210101, 20211231);
        range->btnOk()->click();
    });
    window.ClearLog();
    EXPECT_EQ(shown(), QStringList());
    window.setRange(0, 0);
    window.Search();
    EXPECT_EQ(column(window, u"OP_Remarks"_s), (QStringList{u"clerk"_s, u"today"_s}));
    // User 2's row on a cleared date survives, so clearing is limited to the window's user.
    EXPECT_EQ(lookup(u"SELECT COUNT(*) FROM secLog WHERE User_id = 2 AND Log_date = 20210615"_s).toInt(), 1);

    // Cancel clears nothing.
    driver.then([](QDialog* d) { d->reject(); });
    window.ClearLog();
    window.Search();
    EXPECT_EQ(window.source()->recordCount(), 2);
}

TEST_P(UserLog, ExportsTheListedRows)
{
    TUserLog window(*m_admin, 3);
    // This range selects the two 2021 rows.
    window.setRange(20210101, 20211231);
    window.Search();
    const QString path = m_dir.filePath(u"log.csv"_s);
    FileChooser::setNextAnswer(path);
    window.ExportCsv();
    // Reset so no later chooser call picks up a leftover answer.
    FileChooser::reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with a UTF-8 byte order mark, which is skipped before the text is read.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_EQ(text.count(u"\r\n"_s), 3); // header and two rows
    // A row holds the date as yyyy-MM-dd, the time as 11:00:00:00 for 110000000, the operation
    // without its leading space, the remark, then the user name.
    EXPECT_TRUE(text.contains(u"2021-06-16,11:00:00:00,Extract_copy_out_Doc,فاتورة مارس,clerk"_s))
        << text.toStdString();
    EXPECT_FALSE(text.contains(u"admin row"_s));

    // A cancelled chooser writes nothing.
    FileChooser::setNextAnswer(QString());
    // Removing the file first makes the existence check prove that nothing was written.
    QFile::remove(path);
    window.ExportCsv();
    FileChooser::reset();
    EXPECT_FALSE(QFile::exists(path));
}

VELLUMEX_ON_BOTH_BACKENDS(UserLog);
