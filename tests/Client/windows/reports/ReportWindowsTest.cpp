/*
 * Drives the barcode-label window, the folder-details report window and the report preview against
 * an archive served on loopback. The fixture's hook takes the place of the modal preview: it
 * counts previews, records page and detail counts and the page image, and can read the server's
 * last stored serial while the preview is open. Tests that need report definitions call
 * installReports first, which copies the shipped .fr3 files into the program's report path; the
 * others check what happens when a definition is missing or broken. Messages go to a ScopedSink,
 * and RunAbortable's result tells whether Print ran through.
 */
#include "Abortable.h"
#include "BarcodeLabel.h"
#include "FileChooser.h"
#include "RecordingSink.h"
#include "RemoteFixture.h"
#include "ReportPreview.h"
#include "Settings.h"
#include "TDocBarcodePrint.h"
#include "TRepFolderDocDetails.h"
#include "TestLanguage.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The printing windows against an archive served on loopback; the preview is handed to the test
// instead of being shown modally.
class ReportWindows : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The hook is installed before the login, but it only touches m_observer when a test has
        // set the serial pointer.
        TReportPreview::setTestHook([this](TReportPreview& preview) {
            ++m_previews;
            m_pages = preview.report().pageCount();
            m_details = preview.report().detailRows();
            m_pageImage = preview.pageImage();
            // Only when a test points m_serverSerialDuringPreview at a variable does the hook
            // query the server, so the test can see what was stored while the preview was open.
            if (m_serverSerialDuringPreview)
                *m_serverSerialDuringPreview = BarcodeLabel::ReadLastSerial(m_observer->admin());
        });
        // The observer is a separate admin session, used to store and read serials apart from the
        // window's own session.
        m_observer = loginAs(u"admin"_s, u"s3cret!"_s);
    }
    void TearDown() override
    {
        // The hook captures this, so it is cleared before the fixture goes away.
        TReportPreview::setTestHook({});
        FileChooser::reset();
        RemoteArchive::TearDown();
    }
    // The shipped definitions in the program's reports folder.
    void installReports()
    {
        const QDir source(QStringLiteral(VELLUMEX_REPORTS_DIR));
        QDir().mkpath(CurrentProgramPaths().ReportPath);
        for (const QString& f : source.entryList({u"*.fr3"_s}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath(f), CurrentProgramPaths().ReportPath + f));
    }

    std::unique_ptr<ClientSession> m_observer;
    int m_previews = 0;
    int m_pages = 0;
    int m_details = 0;
    QImage m_pageImage;
    // Non-owning and null unless a test points it at a local for the length of one Print.
    qint64* m_serverSerialDuringPreview = nullptr;
};

TEST_P(ReportWindows, BarcodeWindowFollowsTheSerialRules)
{
    installReports();
    ScopedSink sink;
    // With 41 stored, the window proposes 42.
    BarcodeLabel::StoreSerial(m_observer->admin(), 41);
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    {
        TDocBarcodePrint window(*clerk);
        EXPECT_EQ(window.edSerial()->text(), u"42"_s);
        EXPECT_EQ(window.edDate()->date(), QDate::currentDate());
        // the built-in logo was saved beside the program and remembered
        EXPECT_EQ(window.logoPath(), CurrentProgramPaths().ProgPath + u"Log.png"_s);
        EXPECT_TRUE(QFile::exists(window.logoPath()));
        EXPECT_EQ(ReadSetting(u"BarcodeSetting"_s, u"Picture"_s, QString()), window.logoPath());

        struct
        {
            const char* typed;
            const char* message; // nullptr: printed
        } cases[] = {{"40", "Serial  No must be greater than the saved serial "},
                     {"", "Serial  No must be greater"}};
        for (const auto& c : cases) {
            window.edSerial()->setText(QString::fromUtf8(c.typed));
            // Cleared so that each case is checked against its own single message.
            sink.sink->shown.clear();
            EXPECT_FALSE(RunAbortable([&] { window.Print(); }));
            ASSERT_EQ(sink.sink->shown.size(), 1u);
            EXPECT_TRUE(sink.sink->shown[0].text.startsWith(QString::fromUtf8(c.message)))
                << sink.sink->shown[0].text.toStdString();
        }
        EXPECT_EQ(m_previews, 0);
        // The refused prints showed no preview and left the stored serial at 41.
        EXPECT_EQ(BarcodeLabel::ReadLastSerial(m_observer->admin()), 41);

        // An equal serial is a re-print; the serial and the title are stored after the preview.
        window.edSerial()->setText(u"41"_s);
        window.edTitle()->setText(u"أرشيف الشركة"_s);
        qint64 during = -1;
        // The pointer is set for this one Print only and nulled right after, so later previews
        // leave the local alone.
        m_serverSerialDuringPreview = &during;
        EXPECT_TRUE(RunAbortable([&] { window.Print(); }));
        m_serverSerialDuringPreview = nullptr;
        EXPECT_EQ(m_previews, 1);
        EXPECT_EQ(m_pages, 1);
        EXPECT_FALSE(m_pageImage.isNull());
        window.edSerial()->setText(u"45"_s);
        EXPECT_TRUE(RunAbortable([&] { window.Print(); }));
        // Printing with 45 stores 45, and the title is stored with it.
        EXPECT_EQ(BarcodeLabel::ReadLastSerial(m_observer->admin()), 45);
        EXPECT_EQ(ReadSetting(u"BarcodeSetting"_s, u"Title"_s, QString()), u"أرشيف الشركة"_s);
    }
    // The next opening proposes the stored serial + 1 and shows the stored title.
    TDocBarcodePrint again(*clerk);
    // 46 is the stored 45 plus 1.
    EXPECT_EQ(again.edSerial()->text(), u"46"_s);
    EXPECT_EQ(again.edTitle()->text(), u"أرشيف الشركة"_s);
}

TEST_P(ReportWindows, EmptySerialIsInvalidAndLogoChanges)
{
    installReports();
    ScopedSink sink;
    TDocBarcodePrint window(*m_observer);
    // No serial is stored in this test, so the window proposes 1.
    EXPECT_EQ(window.edSerial()->text(), u"1"_s);
    window.edSerial()->clear();
    EXPECT_FALSE(RunAbortable([&] { window.Print(); }));
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_EQ(sink.sink->shown[0].text, u"Invalid serial No."_s);

    // A chosen picture becomes the logo; a file that is no picture is refused.
    const QString picture = CurrentProgramPaths().ProgPath + u"org.png"_s;
    // A real 20x10 image, so the chooser hands back a readable picture.
    QImage(20, 10, QImage::Format_RGB32).save(picture);
    FileChooser::setNextAnswer(picture);
    window.ChangeLogo();
    EXPECT_EQ(window.logoPath(), picture);
    EXPECT_EQ(ReadSetting(u"BarcodeSetting"_s, u"Picture"_s, QString()), picture);
    const QString text = CurrentProgramPaths().ProgPath + u"notes.png"_s;
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    FileChooser::setNextAnswer(text);
    window.ChangeLogo();
    // The text file is refused and the previous picture stays the logo.
    EXPECT_EQ(window.logoPath(), picture);
}

TEST_P(ReportWindows, BrokenLabelDefinitionIsReportedAndTheSerialStillStored)
{
    QDir().mkpath(CurrentProgramPaths().ReportPath);
    QFile broken(CurrentProgramPaths().ReportPath + u"DocBarcodePrint.fr3"_s);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<?xml version=\"1.0\"?>\n<report>\n<band kind=\"detail\" height=\"5\">\n</report>\n");
    broken.close();
    ScopedSink sink;
    TDocBarcodePrint window(*m_observer);
    window.edSerial()->setText(u"7"_s);
    // Print still counts as run through: one message, no preview, and the serial 7 stored anyway.
    EXPECT_TRUE(RunAbortable([&] { window.Print(); }));
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_TRUE(sink.sink->shown[0].text.contains(u"DocBarcodePrint.fr3, line 4"_s))
        << sink.sink->shown[0].text.toStdString();
    EXPECT_EQ(m_previews, 0);
    EXPECT_EQ(BarcodeLabel::ReadLastSerial(m_observer->admin()), 7);
}

TEST_P(ReportWindows, FolderReportWindowPrintsTheChosenFolder)
{
    ScopedSink sink;
    auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    TRepFolderDocDetails window(*clerk);
    // The "..." button goes through the installed picker.
    TRepFolderDocDetails::setFolderPicker([](QWidget*, ClientSession&, qint32& id, QString& name) {
        id = 5;
        name = u"Invoices"_s;
        return true;
    });
    window.ChooseFolder();
    TRepFolderDocDetails::setFolderPicker({});
    EXPECT_EQ(window.folderId(), 5);
    EXPECT_EQ(window.edFolder()->text(), u"Invoices"_s);

    // Without its definition: a clear error naming the file, no preview.
    window.Print();
    ASSERT_EQ(sink.sink->shown.size(), 1u);
    EXPECT_TRUE(sink.sink->shown[0].text.contains(u"eFolderDetails.fr3"_s))
        << sink.sink->shown[0].text.toStdString();
    EXPECT_EQ(m_previews, 0);

    installReports();
    // With subfolders included, the clerk's folder gives two detail rows on one page.
    window.chkSubFolders()->setChecked(true);
    window.Print();
    EXPECT_EQ(m_previews, 1);
    EXPECT_EQ(m_details, 2); // the clerk's folder holds two documents
    EXPECT_EQ(m_pages, 1);

    // Folder 6 carries no permission row for the clerk: nothing of it is printed.
    window.setFolder(6, u"Secret"_s);
    window.Print();
    EXPECT_EQ(m_previews, 2);
    EXPECT_EQ(m_details, 0);
}

TEST_P(ReportWindows, PreviewSavesPdfAndPages)
{
    installReports();
    // In Arabic, the name UserLog.fr3 is used as given; in English, the e-prefixed file is looked
    // up, as the end of the test shows.
    ScopedLanguage arabic(true);
    ReportData rows({u"Log_date"_s, u"Log_time"_s, u"User_name"_s, u"Operation"_s, u"OP_Remarks"_s}, {});
    // 120 rows are enough to run past two pages.
    for (int i = 0; i < 120; ++i)
        rows.appendRow({20261213, 10300000 + i, u"clerk"_s, u" Log_in_user"_s, u"ملاحظة %1"_s.arg(i)});
    const QString pdf = CurrentProgramPaths().ProgPath + u"log.pdf"_s;
    TReportPreview::setTestHook([&](TReportPreview& preview) {
        ++m_previews;
        EXPECT_GT(preview.report().pageCount(), 2);
        // Page 99 is past the end and lands on the last page.
        preview.showPage(99);
        EXPECT_EQ(preview.currentPage(), preview.report().pageCount() - 1);
        const int small = preview.pageImage().width();
        preview.setZoom(preview.zoom() * 2);
        // Doubling the zoom must widen the page image by more than half.
        EXPECT_GT(preview.pageImage().width(), small * 3 / 2);
        FileChooser::setNextAnswer(pdf);
        EXPECT_TRUE(preview.saveAsPdf());
        // An empty answer is a cancelled chooser, so saveAsPdf gives false.
        FileChooser::setNextAnswer(QString());
        EXPECT_FALSE(preview.saveAsPdf());
    });
    QString error;
    ASSERT_TRUE(PrintReport(nullptr, u"UserLog.fr3"_s, rows, {}, &error)) << error.toStdString();
    EXPECT_EQ(m_previews, 1);
    EXPECT_TRUE(QFile(pdf).size() > 0);
    // English without its definition: false with the file named, nothing shown.
    ScopedLanguage english(false);
    // This removes the English definition that installReports copied, leaving only the Arabic one.
    QFile::remove(CurrentProgramPaths().ReportPath + u"eUserLog.fr3"_s);
    EXPECT_FALSE(PrintReport(nullptr, u"UserLog.fr3"_s, rows, {}, &error));
    EXPECT_TRUE(error.contains(u"eUserLog.fr3"_s));
    // The count stays at 1, so no preview was shown.
    EXPECT_EQ(m_previews, 1);
}

VELLUMEX_ON_BOTH_BACKENDS(ReportWindows);

} // namespace
