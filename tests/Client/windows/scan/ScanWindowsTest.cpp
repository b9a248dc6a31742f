/*
 * Exercises the scan window, the setup options window and the ImageScan entry point against the
 * SANE test backend, whose pages carry a colour pattern. Each test scripts the user's part in
 * advance: file-chooser answers through FileChooser::setNextAnswer, message answers through
 * WidgetMessageSink, and whole modal dialogs through ModalDriver steps. scanBatch drives a form
 * the way a user would: it picks source, mode, resolution and page size, presses Scan and waits
 * for scanFinished. The tests then read the page list, the work folder, the written output files
 * and the shown messages.
 */
#include "Abortable.h"
#include "AppLanguage.h"
#include "ClientTestSupport.h"
#include "FileChooser.h"
#include "ImageScan.h"
#include "SaneTestBackend.h"
#include "ScanTestSupport.h"
#include "ScannerSettings.h"
#include "Settings.h"
#include "TScanForm.h"
#include "TSetupOptions.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11SpeedButton.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pages with a colour pattern, so that a turned or flipped page differs from the original.
const QByteArray kPatternPages = "test-picture \"Color pattern\"\n";

// A client with its own settings file whose chosen scanner is the test backend's first device.
class ScanWindowsTest : public ::testing::Test
{
protected:
    // Runs before every test body, so each TScanForm built later opens on device test:0 with an
    // empty chooser queue. Tests that want another scanner overwrite the settings before
    // constructing the form.
    ScanWindowsTest()
    {
        UseSaneTestBackend(kPatternPages);
        FileChooser::reset();
        ScannerSettings::choose(u"test:0"_s, 0);
    }
    ~ScanWindowsTest() override
    {
        // An answer still pending here means the file dialog the test expected never opened. The
        // reset afterwards keeps it from answering a dialog in the next test.
        EXPECT_EQ(FileChooser::pendingAnswers(), 0) << "a file chooser the test answered was not opened";
        FileChooser::reset();
    }

    // Small colour pages (A6 at 75 dpi) from the source of that kind; waits for the batch to end.
    static ScanOutcome scanBatch(TScanForm& form, const QString& kind)
    {
        // Any kind other than "feeder" means the flatbed. The texts must equal the device's source
        // names, since setCurrentText on a non-editable combo box only selects an existing item.
        form.cbSource()->setCurrentText(kind == u"feeder"_s ? u"Automatic Document Feeder"_s : u"Flatbed"_s);
        // The colour mode is looked up by its item data, the integer value of ScanColour::Color,
        // not by its shown text.
        form.cbMode()->setCurrentIndex(form.cbMode()->findData(int(ScanColour::Color)));
        form.cbResolution()->setCurrentText(u"75"_s);
        form.cbPageSize()->setCurrentText(u"A6"_s);
        // The spy is attached before the click, so an emission during the click itself is not
        // missed.
        QSignalSpy finished(&form, &TScanForm::scanFinished);
        form.btnScan()->click();
        // Right after the click the scan is either still running or has already reported its end.
        EXPECT_TRUE(form.isScanning() || finished.count() == 1);
        // wait is called only when no emission was seen yet, with a limit of 60 s.
        EXPECT_TRUE(finished.count() == 1 || finished.wait(60000)) << "the scan did not end";
        // On a timeout the default ScanOutcome comes back, so the caller's status check fails
        // instead of reading from an empty spy.
        return finished.isEmpty() ? ScanOutcome{} : finished.first().first().value<ScanOutcome>();
    }

    static QStringList pageFilesIn(const TScanForm& form)
    {
        // Returns names only, without paths, of the files directly in the work folder, sorted by
        // name.
        return QDir(form.workFolder()).entryList(QDir::Files, QDir::Name);
    }

    ClientTestEnvironment m_env;
    // Destination for written outputs; the file-chooser answers in the tests are built from its
    // paths.
    QTemporaryDir m_out;
};

} // namespace

// The second batch is appended after the first rather than replacing it, and page files are
// numbered across batches from one counter.
TEST_F(ScanWindowsTest, ScanningTwiceAppendsTheSecondBatch)
{
    TScanForm form;
    EXPECT_EQ(form.device(), u"test:0"_s);
    EXPECT_EQ(form.Fx()->Caption_e(), u"Scan Picture"_s);
    // The options come from the device.
    EXPECT_EQ(form.cbSource()->count(), 2);
    EXPECT_EQ(form.cbPageSize()->itemText(form.cbPageSize()->count() - 1), u"Maximum"_s);

    EXPECT_EQ(scanBatch(form, u"flatbed"_s).status, ScanOutcome::Done);
    EXPECT_EQ(form.pages().size(), 1);
    EXPECT_EQ(form.currentIndex(), 0); // the first page is shown
    EXPECT_FALSE(form.Picture()->pixmap().isNull());

    // The test device's feeder gives ten pages and then reports FeederEmpty, so this batch takes
    // the list from 1 to 11 pages while the shown page stays the first one.
    const ScanOutcome feeder = scanBatch(form, u"feeder"_s);
    EXPECT_EQ(feeder.status, ScanOutcome::FeederEmpty);
    ASSERT_EQ(form.pages().size(), 11);
    EXPECT_TRUE(form.pages()[0].endsWith(u"picture0.bmp"_s));
    EXPECT_TRUE(form.pages()[10].endsWith(u"picture10.bmp"_s));
    EXPECT_EQ(form.currentIndex(), 0);
    // A6 is 105 × 148 mm; at 75 dpi that is 105 / 25.4 × 75 ≈ 310 by 148 / 25.4 × 75 ≈ 437 pixels.
    EXPECT_EQ(QImage(form.pages()[10]).size(), QSize(310, 437)); // A6 at 75 dpi

    // The options used are remembered for the device.
    EXPECT_EQ(ScannerSettings::lastUsed(u"test:0"_s).pageSize, u"A6"_s);
    EXPECT_EQ(ScannerSettings::lastUsed(u"test:0"_s).resolution, 75);

    // Clear empties the list (and frees the device for the next Scan).
    form.Clear();
    EXPECT_TRUE(form.pages().isEmpty());
    // Clear also deletes the page files from the work folder and sets the current index to -1.
    EXPECT_EQ(form.currentIndex(), -1);
    EXPECT_TRUE(pageFilesIn(form).isEmpty());
    EXPECT_EQ(scanBatch(form, u"flatbed"_s).status, ScanOutcome::Done);
    // Eleven file names were used before Clear, so the next page is picture11 rather than
    // picture0.
    EXPECT_TRUE(form.pages()[0].endsWith(u"picture11.bmp"_s)); // a page file name is never reused
}

TEST_F(ScanWindowsTest, OkWritesTheChosenOutput)
{
    struct Case
    {
        const char* what;
        TScanForm::OutputKind kind;
        ScanOutput::ImageType type;
        bool feeder;
        bool landscape;
        QString answer;
    } cases[] = {
        {"one page as PDF, landscape", TScanForm::OutputKind::Pdf, {}, false, true, u"one"_s},
        {"a batch as PDF", TScanForm::OutputKind::Pdf, {}, true, false, u"batch.pdf"_s},
        {"a batch as TIFF", TScanForm::OutputKind::Tiff, {}, true, false, u"batch"_s},
        {"a batch as JPEG images", TScanForm::OutputKind::Image, ScanOutput::ImageType::Jpeg, true, false,
         u"scan.JPEG"_s},
        {"one page as a GIF image", TScanForm::OutputKind::Image, ScanOutput::ImageType::Gif, false, false,
         u"page.GIF"_s},
    };
    // Each case builds a fresh form, scans, sets the output options and answers Ok's save dialog
    // with a path in m_out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScanForm form;
        ASSERT_TRUE(scanBatch(form, c.feeder ? u"feeder"_s : u"flatbed"_s).ok());
        const int pages = int(form.pages().size());
        // A flatbed batch is one page and a feeder batch ten.
        ASSERT_EQ(pages, c.feeder ? 10 : 1);
        form.setOutputKind(c.kind);
        // The non-image cases pass a value-initialised type.
        form.setImageType(c.type);
        form.chkLandScape()->setChecked(c.landscape);
        // Queued before Ok, since Ok asks for the destination through the file chooser.
        FileChooser::setNextAnswer(m_out.filePath(c.answer));
        form.Ok();
        ASSERT_EQ(form.result(), QDialog::Accepted);
        const QStringList files = form.outputFiles();
        switch (c.kind) {
        case TScanForm::OutputKind::Pdf: {
            // An answer without ".pdf" gets ".PDF" appended, so "one" becomes one.PDF, while
            // "batch.pdf" is kept as typed.
            const QString pdf =
                m_out.filePath(c.answer.endsWith(u".pdf"_s) ? c.answer : c.answer + u".PDF"_s);
            ASSERT_EQ(files, QStringList{pdf});
            EXPECT_EQ(ScanTest::pdfPages(pdf), pages);
            // Widths are in points: 595.28 is an A4 page upright and 841.89 the same page in
            // landscape, with one point of tolerance.
            EXPECT_NEAR(ScanTest::pdfPageSize(pdf).width(), c.landscape ? 841.89 : 595.28, 1);
            break;
        }
        case TScanForm::OutputKind::Tiff:
            // The TIFF answer "batch" likewise gains an upper-case ".TIFF" suffix, with one frame
            // per page.
            ASSERT_EQ(files, QStringList{m_out.filePath(u"batch.TIFF"_s)});
            EXPECT_EQ(ScanTest::tiffFrames(files[0]), pages);
            break;
        case TScanForm::OutputKind::Image: {
            ASSERT_EQ(files.size(), pages);
            // Each page becomes its own file named base, page index, then the answer's suffix:
            // "scan.JPEG" gives scan0.JPEG up to scan9.JPEG.
            const QString base = QFileInfo(c.answer).completeBaseName();
            const QString ext = QFileInfo(c.answer).suffix();
            for (int i = 0; i < pages; ++i) {
                EXPECT_EQ(files[i], m_out.filePath(u"%1%2.%3"_s.arg(base).arg(i).arg(ext)));
                QImageReader reader(files[i]);
                // QImageReader reports formats in lower case, hence toLower on the suffix. The
                // pixel size is the scanned page's 310 × 437, so the image output does not resize.
                EXPECT_EQ(reader.format(), ext.toLower().toLatin1());
                EXPECT_EQ(reader.size(), QSize(310, 437));
            }
            break;
        }
        }
        // The intermediate files are gone.
        EXPECT_TRUE(pageFilesIn(form).isEmpty()) << pageFilesIn(form).join(u' ').toStdString();
        // Removed so that later cases start with an empty m_out.
        for (const QString& f : files)
            QFile::remove(f);
    }
}

TEST_F(ScanWindowsTest, ACancelledSaveDialogKeepsTheWindowAndItsPages)
{
    TScanForm form;
    ASSERT_TRUE(scanBatch(form, u"flatbed"_s).ok());
    // An empty answer is what a cancelled chooser returns.
    FileChooser::setNextAnswer(QString());
    form.Ok();
    // The result stays 0, so Ok neither accepted nor closed the window, and the scanned page and
    // its file remain.
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(form.pages().size(), 1);
    EXPECT_EQ(pageFilesIn(form).size(), 1);
    EXPECT_TRUE(form.outputFiles().isEmpty());
    const std::vector<FileChooser::Asked> asked = FileChooser::takeAsked();
    ASSERT_EQ(asked.size(), 1u);
    // The chooser was asked once, with the PDF filter of the default output kind.
    EXPECT_EQ(asked[0].filter, u"PDF files (*.PDF)"_s);
}

TEST_F(ScanWindowsTest, PageToolsChangeTheFilesOnDisk)
{
    TScanForm form;
    // Two flatbed batches give the two pages that the move and delete steps below need.
    ASSERT_TRUE(scanBatch(form, u"flatbed"_s).ok());
    ASSERT_TRUE(scanBatch(form, u"flatbed"_s).ok());
    const QStringList scanned = form.pages();
    // Kept in memory to compare the page file against after the round trips that should restore
    // it.
    const QImage original(scanned[0]);

    for (int i = 0; i < 4; ++i) {
        form.RotateRight();
        // Each turn swaps width and height, so turns i = 0 and 2 leave the transposed size; after
        // four turns the pixels match the original exactly.
        EXPECT_EQ(QImage(scanned[0]).size(), i % 2 == 0 ? original.size().transposed() : original.size());
    }
    EXPECT_EQ(QImage(scanned[0]), original);
    form.FlipHorizontally();
    form.FlipHorizontally();
    EXPECT_EQ(QImage(scanned[0]), original);
    form.edWidth()->setText(u"200"_s);
    form.edHeight()->setText(u"300"_s);
    // ResizePage takes the new size from edWidth and edHeight and rewrites the current page's
    // file.
    form.ResizePage();
    EXPECT_EQ(QImage(scanned[0]).size(), QSize(200, 300));

    // Moving and deleting work on the list and the current page.
    form.Forward();
    EXPECT_EQ(form.currentIndex(), 1);
    // MoveEarlier swaps the current page with the one before it, and the current index follows the
    // page to 0.
    form.MoveEarlier();
    EXPECT_EQ(form.pages(), (QStringList{scanned[1], scanned[0]}));
    EXPECT_EQ(form.currentIndex(), 0);
    form.MoveLater();
    EXPECT_EQ(form.pages(), scanned);
    // After MoveLater the current page, scanned[1], is back at index 1 with the index following
    // it, so DeletePage removes that page and its file.
    form.DeletePage();
    EXPECT_EQ(form.pages(), QStringList{scanned[0]});
    EXPECT_FALSE(QFile::exists(scanned[1]));

    // A size out of range is refused with the window's message and changes nothing.
    form.edWidth()->setText(u"0"_s);
    // The queued answer dismisses the refusal message, and ShownTexts returns the texts that were
    // shown.
    WidgetMessageSink::setNextAnswer(true);
    RunAbortable([&] { form.ResizePage(); });
    EXPECT_EQ(ShownTexts(), QStringList{u"Width and height must be from 1 to 9999."_s});
    // The page keeps the 200 × 300 size from the earlier resize.
    EXPECT_EQ(QImage(scanned[0]).size(), QSize(200, 300));
}

TEST_F(ScanWindowsTest, InterleavesTwoFeederBatchesForManualDuplex)
{
    TScanForm form;
    ASSERT_TRUE(scanBatch(form, u"feeder"_s).ok()); // fronts
    ASSERT_TRUE(scanBatch(form, u"feeder"_s).ok()); // backs, the stack turned over
    const QStringList scanned = form.pages();
    ASSERT_EQ(scanned.size(), 20);
    // The fronts come in order and the turned-over backs in reverse, so front i pairs with
    // scanned[19 - i]: page 0 with 19, and page 9 with 10.
    form.InterleaveDuplex();
    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << scanned[i] << scanned[19 - i];
    EXPECT_EQ(form.pages(), expected);

    // With one batch left there is nothing to interleave.
    WidgetMessageSink::setNextAnswer(true);
    // After interleaving, the list counts as a single batch, so a second call is refused with a
    // message.
    RunAbortable([&] { form.InterleaveDuplex(); });
    EXPECT_EQ(ShownTexts(), QStringList{u"Scan the fronts and then the backs as two batches first."_s});
}

TEST_F(ScanWindowsTest, FindsTheScannerByItsName)
{
    struct Case
    {
        const char* what;
        QString name;
        int index;
        QString device;
        QString message;
    } cases[] = {
        {"a device whose place changed", u"test:1"_s, 0, u"test:1"_s, {}},
        {"a device that is gone", u"epson:usb:9"_s, 1, {}, u"The scanner is not available: epson:usb:9"_s},
        {"no device chosen", {}, -1, {}, u"No scanner has been chosen; choose one in Setup options."_s},
    };
    // The stored name wins over the stored index. "test:1" with index 0 opens test:1, and a name
    // that is gone gives no device even though index 1 exists, so the index is not used as a
    // fallback.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SaveSetting writes to the fixture's settings file, overriding the device chosen in the
        // constructor.
        SaveSetting(u"GenSetting"_s, u"Scanner"_s, c.name);
        SaveSetting(u"GenSetting"_s, u"ScannerIndex"_s, qint64(c.index));
        TScanForm form;
        EXPECT_EQ(form.device(), c.device);
        if (c.message.isEmpty())
            continue;
        // Told at Scan, with nothing started.
        WidgetMessageSink::setNextAnswer(true);
        RunAbortable([&] { form.Scan(); });
        EXPECT_EQ(ShownTexts(), QStringList{c.message});
        // The problem is reported when Scan is pressed, not when the form is built.
        EXPECT_FALSE(form.isScanning());
    }
}

TEST_F(ScanWindowsTest, CancelStopsABatchAndReleasesTheDevice)
{
    TScanForm form;
    // Slow reads, so that the batch is still running when Cancel is pressed.
    form.setDeviceOptions({{u"read-delay"_s, u"yes"_s}, {u"read-delay-duration"_s, u"100000"_s}});
    form.cbSource()->setCurrentText(u"Automatic Document Feeder"_s);
    form.cbResolution()->setCurrentText(u"75"_s);
    form.cbPageSize()->setCurrentText(u"A6"_s);
    QSignalSpy finished(&form, &TScanForm::scanFinished);
    form.btnScan()->click();
    QElapsedTimer timer;
    timer.start();
    // Events must be pumped for the batch's pages to arrive; the loop stops at two pages or after
    // 60 s, pumping for up to 20 ms per pass.
    while (form.pages().size() < 2 && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(form.pages().size(), 2);
    // Ok is disabled while a batch runs.
    EXPECT_FALSE(form.btnOk()->isEnabled());
    form.btnCancel()->click();
    ASSERT_TRUE(finished.count() == 1 || finished.wait(60000));
    EXPECT_EQ(finished.first().first().value<ScanOutcome>().status, ScanOutcome::Cancelled);
    // Cancel during a batch only stops the batch. The pages already received and their files
    // remain, and Ok is enabled again.
    EXPECT_EQ(form.result(), 0); // the window stays, with the pages that came
    EXPECT_EQ(form.pages().size(), 2);
    EXPECT_EQ(pageFilesIn(form).size(), 2);
    EXPECT_TRUE(form.btnOk()->isEnabled());

    // The device is free again: a second press scans.
    form.setDeviceOptions({});
    EXPECT_TRUE(scanBatch(form, u"flatbed"_s).ok());
    EXPECT_EQ(form.pages().size(), 3);

    // Cancel with nothing running ends the window.
    form.btnCancel()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(ScanWindowsTest, OpeningEmptiesOnlyItsOwnWorkFolder)
{
    const QString temp = CurrentProgramPaths().TempPath;
    // TempPath is joined without a separator, so it ends with one; the work folder is its Scan
    // subfolder.
    QDir().mkpath(temp + u"Scan"_s);
    QFile left(temp + u"Scan/picture3.bmp"_s);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.close();
    QFile other(temp + u"Temp0.Temp"_s); // another operation's temporary file
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    TScanForm form;
    // Building the form removes leftovers inside Scan but not files beside Scan in TempPath.
    EXPECT_FALSE(left.exists());
    EXPECT_TRUE(other.exists());
}

TEST_F(ScanWindowsTest, TheOptionsWindowKeepsTheScannerByName)
{
    SaveSetting(u"GenSetting"_s, u"Scanner"_s, u"test:1"_s);
    SaveSetting(u"GenSetting"_s, u"ScannerIndex"_s, qint64(0)); // the list changed order since
    TSetupOptions options;
    EXPECT_EQ(options.Fx()->Caption_e(), u"Setup options"_s);
    ASSERT_EQ(options.cbScanner()->count(), 2);
    // The combo box selects index 1, found by the name "test:1", despite the stored index 0.
    EXPECT_EQ(options.cbScanner()->currentIndex(), 1);

    options.cbScanner()->setCurrentIndex(0);
    // Ok writes the chosen scanner's name and index, which read back as strings, and saves the
    // printer index as well.
    options.btnOkClick();
    EXPECT_EQ(options.result(), QDialog::Accepted);
    EXPECT_EQ(m_env.setting(u"GenSetting"_s, u"Scanner"_s), u"test:0"_s);
    EXPECT_EQ(m_env.setting(u"GenSetting"_s, u"ScannerIndex"_s), u"0"_s);
    EXPECT_EQ(m_env.setting(u"GenSetting"_s, u"DPrinterIndex"_s),
              QString::number(options.cbPrinter()->currentIndex()));
}

TEST_F(ScanWindowsTest, ImageScanAsksForAScannerFirstAndReturnsTheWrittenFiles)
{
    SaveSetting(u"GenSetting"_s, u"Scanner"_s, QString());
    SaveSetting(u"GenSetting"_s, u"ScannerIndex"_s, qint64(-1));
    // ModalDriver answers modal dialogs in the order its then() steps were queued. With no scanner
    // chosen, the setup options window opens first and the scan window after it.
    ModalDriver driver;
    driver.then([](QDialog* dialog) {
        auto* options = qobject_cast<TSetupOptions*>(dialog);
        ASSERT_TRUE(options);
        options->cbScanner()->setCurrentIndex(1);
        options->btnOk()->click();
    });
    driver.then([this](QDialog* dialog) {
        auto* form = qobject_cast<TScanForm*>(dialog);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->device(), u"test:1"_s);
        ASSERT_TRUE(scanBatch(*form, u"flatbed"_s).ok());
        FileChooser::setNextAnswer(m_out.filePath(u"paper.pdf"_s));
        form->btnOk()->click();
    });
    QStringList files;
    QString label = u"untouched"_s;
    // label starts non-empty to show that ImageScan overwrites it.
    EXPECT_TRUE(ImageScan(files, nullptr, &label));
    EXPECT_EQ(files, QStringList{m_out.filePath(u"paper.pdf"_s)});
    EXPECT_EQ(ScanTest::pdfPages(files[0]), 1);
    EXPECT_EQ(label, QString()); // the test pages carry no label

    // Cancelled: false and no files.
    driver.then([](QDialog* dialog) { dialog->reject(); });
    EXPECT_FALSE(ImageScan(files));
    // files is emptied even though it held the earlier PDF path.
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(ScanWindowsTest, TheScanWindowShowsItsPairsInEachLanguage)
{
    struct Case
    {
        bool arabic;
        QString title, scan, ok, cancel, image, type, compression;
    } cases[] = {
        {false, u"Scan Picture"_s, u"Scan"_s, u"Ok"_s, u"Cancel"_s, u"Image"_s, u"Type"_s, u"Compression"_s},
        {true, u"مسح ضوئى"_s, u"مسح ضوئى"_s, u"موافق"_s, u"الغاء"_s, u"IMage"_s, u"نوع "_s, u"الضغط"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        // The language is global state, so each case switches it before building its own form.
        SetAppLanguage(c.arabic);
        TScanForm form;
        EXPECT_EQ(form.windowTitle(), c.title);
        EXPECT_EQ(form.isRightToLeft(), c.arabic);
        EXPECT_EQ(form.btnScan()->text(), c.scan);
        EXPECT_EQ(form.btnOk()->text(), c.ok);
        EXPECT_EQ(form.btnCancel()->text(), c.cancel);
        EXPECT_EQ(form.findChild<QAbstractButton*>(u"rbImage"_s)->text(), c.image);
        // "Clear" stays untranslated in both languages.
        EXPECT_EQ(form.findChild<QAbstractButton*>(u"btnClear"_s)->text(), u"Clear"_s);
        QStringList labels;
        for (const QLabel* label : form.findChildren<QLabel*>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(c.type));
        EXPECT_TRUE(labels.contains(c.compression));
        // The defaults: PDF, GIF, 460 × 640, compression 80.
        EXPECT_TRUE(form.findChild<QAbstractButton*>(u"rbPDF"_s)->isChecked());
        EXPECT_EQ(form.findChild<QComboBox*>(u"cbType"_s)->currentText(), u"GIF"_s);
        EXPECT_EQ(form.edWidth()->text(), u"460"_s);
        EXPECT_EQ(form.edHeight()->text(), u"640"_s);
        EXPECT_EQ(form.edCompression()->text(), u"80"_s);
    }
    // Restores English so that later tests start in it.
    SetAppLanguage(false);
}
