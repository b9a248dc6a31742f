// The document dialogs against a real archive server on loopback (SQLite): what the user sees,
// what the server keeps, and what lands on disk.
#include "AppLanguage.h"
#include "ClientTestSupport.h"
#include "RemoteFixture.h"

#include "DocumentTransfer.h"
#include "FileChooser.h"
#include "ReportPreview.h"
#include "TAddManyDocs.h"
#include "TDocAddOne.h"
#include "TDocCopy.h"
#include "TDocHistory.h"
#include "TDocPreview.h"
#include "TDocumentCheckIn.h"
#include "TFolderEdit.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>

#include <tiffio.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// A PDF of the given number of pages.
QByteArray pdfOf(int pages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"p.pdf"_s);
    {
        // The writer and painter live in an inner scope so that the painter ends and the PDF is
        // complete before the file is read back.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(100, 100, u"page %1"_s.arg(page + 1));
        }
    }
    QFile file(path);
    // Returns an empty array if the file cannot be opened. The temporary folder is removed on
    // return, after the read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A TIFF of several pages, each a plain colour of its own size.
QByteArray tiffOf(int pages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"t.tif"_s);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    for (int page = 0; page < pages; ++page) {
        // Page widths run 40, 50, 60, … so that each page can be told apart; page 2 is 60 wide,
        // which the preview test checks.
        const uint32_t width = 40 + 10 * uint32_t(page);
        const uint32_t height = 30;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        // TIFFTAG_PAGENUMBER takes the page index and the total page count.
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
        // One row is reused for every line, with all bytes set to 60 × page: 0, 60 and 120 for
        // three pages.
        std::vector<uint8_t> row(width * 3, uint8_t(60 * page));
        for (uint32_t y = 0; y < height; ++y)
            TIFFWriteScanline(tiff, row.data(), y, 0);
        // Ends the current page, so the next loop turn starts a new directory.
        TIFFWriteDirectory(tiff);
    }
    // TIFFClose flushes the file before it is read back.
    TIFFClose(tiff);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray jpegOf(QSize size)
{
    // A single colour, encoded in memory without touching the disk.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Stands in for the desktop: records the files it was asked to open.
class DesktopRecorder final : public QObject
{
    Q_OBJECT

public:
    // Routes QDesktopServices::openUrl for file URLs to the slot named "open". The slot is found
    // by name, which needs Q_OBJECT and the moc include at the end of the file.
    DesktopRecorder() { QDesktopServices::setUrlHandler(u"file"_s, this, "open"); }
    // Removes the route so that no later openUrl call reaches a destroyed recorder.
    ~DesktopRecorder() override { QDesktopServices::unsetUrlHandler(u"file"_s); }
    QStringList opened;

public Q_SLOTS:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};

class DocDialogs : public RemoteArchive
{
protected:
    void SetUp() override
    {
        RemoteArchive::SetUp();
        // A skipped or failed base setup leaves no server to log in to, so the rest of the setup
        // is skipped.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every test runs through this administrator session unless it logs in as someone else.
        m_session = loginAs(u"admin"_s, u"s3cret!"_s);
        ASSERT_TRUE(m_files.isValid());
    }
    void TearDown() override
    {
        // The session is released before the base class tears the archive down.
        m_session.reset();
        RemoteArchive::TearDown();
    }

    // A file of the test's own, with the given content.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        // The name may contain subfolders, which are created first. The path is returned even when
        // opening failed, with the failure recorded.
        const QString path = m_files.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The fixed seed 7 gives the same bytes on every call; size / 4 words fill all size bytes
        // for the multiples of four passed here.
        QRandomGenerator generator(7);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        return bytes;
    }
    // The files of the archive's storage folder, temporary ones included.
    QStringList storedFiles() const
    {
        QStringList files;
        // Walks every subfolder; QDir::Hidden brings in files whose names start with a dot.
        QDirIterator it(m_dir.path() + u"/storage"_s, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }
    // A document of folder 5 added straight through the client library.
    qint32 addDocument(const QString& name, const QByteArray& content)
    {
        DocumentTransfer transfer(*m_session);
        // The source file stays at src/name inside m_files, which the check-in test uses as the
        // recorded path. Folder 5 is the one the messages below name Invoices.
        const DocumentTransfer::Added added = transfer.addFile(5, writeFile(u"src/"_s + name, content));
        // A docId of 0 means the add failed, and error then holds the reason.
        EXPECT_NE(added.docId, 0) << added.error.toStdString();
        return added.docId;
    }
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        // "<missing>" makes a missing file compare unequal to any expected content and shows in
        // the failure output.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // documents, docName and lastDocId read the database directly through m_direct, not through
    // the client session.
    qint64 documents() { return m_direct->DCount(u"Doc_Store"_s); }
    QString docName(qint32 docId)
    {
        return m_direct->DLookup(u"Doc_Store"_s, u"Doc_name"_s, Where(u"Doc_id = ?"_s, {docId})).toString();
    }
    // The newest document is taken to be the one with the highest Doc_id.
    qint32 lastDocId() { return m_direct->DMax(u"Doc_Store"_s, u"Doc_id"_s).toInt(); }

    ClientTestEnvironment m_env;
    QTemporaryDir m_files;
    // Created in SetUp and released in TearDown.
    std::unique_ptr<ClientSession> m_session;
};

} // namespace

TEST_P(DocDialogs, AddOneSendsTheFileUnderItsStoredNameAndRefusesItsContentAgain)
{
    const QString path = writeFile(u"in/report.txt"_s, QByteArray(200000, 'r'));
    const qint64 before = documents();
    ModalDriver user;
    int barMaximum = 0;
    user.then([&](QDialog* dialog) {
        auto* add = qobject_cast<TDocAddOne*>(dialog);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(add->windowTitle(), u"Add new document"_s);
        // The dialog proposes the file's own name, and in edPath its folder with native separators
        // and a trailing separator.
        EXPECT_EQ(add->edName()->text(), u"report.txt"_s);
        EXPECT_EQ(add->edPath()->text(),
                  QDir::toNativeSeparators(m_files.filePath(u"in"_s)) + QDir::separator());
        // The bar's value is read when the dialog finishes, showing that the send went through the
        // progress bar.
        QObject::connect(add, &QDialog::finished,
                         [&barMaximum, add] { barMaximum = add->progressBar()->value(); });
        add->btnOk()->click();
    });
    // No file chooser is involved, since the path is given.
    ASSERT_TRUE(DocAddOne(*m_session, nullptr, 5, path));
    EXPECT_EQ(documents(), before + 1);
    EXPECT_EQ(docName(lastDocId()), u"report.txt"_s);
    EXPECT_GT(barMaximum, 0);
    // Kept to show below that a refused add leaves storage untouched.
    const QStringList stored = storedFiles();

    // The same content under another name is refused before any dialog, naming the folder.
    const QString copy = writeFile(u"elsewhere/copy of report.txt"_s, QByteArray(200000, 'r'));
    WidgetMessageSink::setNextAnswer(true);
    // No ModalDriver step is queued for this call: the content is checked before any dialog, and
    // the message names the folder holding the first copy, Invoices.
    EXPECT_FALSE(DocAddOne(*m_session, nullptr, 5, copy));
    const QStringList shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(
        shown[0].startsWith(u"The file already stored in the archive database under the following folder:"_s))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(u"Invoices"_s)) << shown[0].toStdString();
    EXPECT_EQ(documents(), before + 1);
    EXPECT_EQ(storedFiles(), stored);
}

TEST_P(DocDialogs, AddOneAsksForTheFileWhenNoneIsGiven)
{
    FileChooser::setNextAnswer(QString()); // the user cancels the chooser
    // With no path given the chooser opens; cancelling it ends the call with false, before any
    // dialog.
    EXPECT_FALSE(DocAddOne(*m_session, nullptr, 5));
    const QString path = writeFile(u"chosen.pdf"_s, "%PDF-1.4 nothing else");
    FileChooser::setNextAnswer(path);
    ModalDriver user;
    user.then([](QDialog* dialog) { qobject_cast<TDocAddOne*>(dialog)->btnOk()->click(); });
    EXPECT_TRUE(DocAddOne(*m_session, nullptr, 5));
    EXPECT_EQ(docName(lastDocId()), u"chosen.pdf"_s);
    // Clears the chooser queue, since this fixture does not reset it.
    FileChooser::reset();
}

TEST_P(DocDialogs, CancelDuringAnAddKeepsNothingAndSaysSo)
{
    // 24 MiB of random bytes keeps the send running long enough for Cancel to arrive while
    // sending() is true.
    const QString path = writeFile(u"big.bin"_s, randomBytes(24 << 20));
    const qint64 before = documents();
    const QStringList stored = storedFiles();
    WidgetMessageSink::setNextAnswer(true);
    ModalDriver user;
    user.then([](QDialog* dialog) {
        auto* add = qobject_cast<TDocAddOne*>(dialog);
        add->btnOk()->click();
        EXPECT_TRUE(add->sending());
        add->btnCancel()->click();
    });
    EXPECT_FALSE(DocAddOne(*m_session, nullptr, 5, path));
    // The only message is the transfer's cancelled text, and no document row is added.
    EXPECT_EQ(ShownTexts(), QStringList{DocumentTransfer::CancelledText()});
    EXPECT_EQ(documents(), before);
    // The server drops its partial file once it sees the call cancelled, which may be a moment
    // after the client has gone on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedFiles() == stored; }, 10000))
        << storedFiles().join(u' ').toStdString();
}

TEST_P(DocDialogs, CopyOutOfThreeDocumentsMakesTheMissingFolderOnceAskedAndWritesEachWhole)
{
    // 3 MiB of random bytes checks that a larger file arrives whole.
    const QByteArray big = randomBytes(3 << 20);
    const qint32 a = addDocument(u"a.txt"_s, "first");
    const qint32 b = addDocument(u"b.bin"_s, big);
    const qint32 c = addDocument(u"c.txt"_s, "third");
    // A stored name that would lead out of the destination stays inside it.
    ASSERT_TRUE(m_direct->Exec(u"UPDATE Doc_Store SET Doc_name = ? WHERE Doc_id = ?"_s, {u"../c.txt"_s, c}));
    const QString destination = m_files.filePath(u"out/new/deeper"_s);
    WidgetMessageSink::setNextAnswer(true);
    ModalDriver user;
    user.then([&](QDialog* dialog) {
        auto* copy = qobject_cast<TDocCopy*>(dialog);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->windowTitle(), u"Check-out document’"_s);
        // edNames joins the names with " | ". The destination starts empty because no recorded
        // path is passed.
        EXPECT_EQ(copy->edNames()->text(), u"a.txt | b.bin | ../c.txt"_s);
        EXPECT_EQ(copy->edDestination()->text(), QString());
        copy->edDestination()->setText(destination);
        copy->btnOk()->click();
    });
    // Each pair is "id:name", and the pairs are joined by '|'.
    const QString pairs = u"%1:a.txt|%2:b.bin|%3:../c.txt"_s.arg(a).arg(b).arg(c);
    ASSERT_TRUE(DocCopyOutForMultiDocs(*m_session, nullptr, 5, {}, pairs, {}, u"a.txt | b.bin | ../c.txt"_s));
    // Two missing levels, new and deeper, still bring a single question, answered yes by the
    // queued answer.
    EXPECT_EQ(ShownTexts(),
              QStringList{u"The destination path doesn't exist and it will be created. Are you sure?"_s});
    // The '/' in "../c.txt" becomes '_', so the file stays in the destination as ".._c.txt". Its
    // leading dot makes it hidden, hence QDir::Hidden.
    EXPECT_EQ(QDir(destination).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{u".._c.txt"_s, u"a.txt"_s, u"b.bin"_s}));
    EXPECT_EQ(contentOf(destination + u"/a.txt"_s), "first");
    EXPECT_EQ(contentOf(destination + u"/b.bin"_s), big);
    EXPECT_EQ(contentOf(destination + u"/.._c.txt"_s), "third");
    EXPECT_FALSE(QFileInfo::exists(m_files.filePath(u"out/new/c.txt"_s)));
    // Copied out means checked out.
    EXPECT_EQ(m_direct->DLookup(u"Doc_Store"_s, u"Status_id"_s, Where(u"Doc_id = ?"_s, {a})).toInt(), 1);
}

TEST_P(DocDialogs, CopyOutRefusesAMissingOrImpossibleDestinationAndKeepsTheDialog)
{
    const qint32 a = addDocument(u"a.txt"_s, "first");
    const QString blocker = writeFile(u"plain file"_s, "x");
    // One queued answer for each message, in the order the messages appear below.
    WidgetMessageSink::setNextAnswer(true); // message 1
    WidgetMessageSink::setNextAnswer(true); // the question
    WidgetMessageSink::setNextAnswer(true); // message 3
    ModalDriver user;
    user.then([&](QDialog* dialog) {
        auto* copy = qobject_cast<TDocCopy*>(dialog);
        EXPECT_EQ(copy->edNames()->text(), u"a.txt"_s);
        EXPECT_EQ(copy->edDestination()->text(), u"/recorded/path/"_s);
        // A destination of whitespace only counts as none.
        copy->edDestination()->setText(u"  "_s);
        copy->btnOk()->click();
        // A folder below a plain file cannot be created: the question is asked and answered yes,
        // the failure is reported, and the dialog stays open.
        copy->edDestination()->setText(blocker + u"/below"_s);
        copy->btnOk()->click();
        EXPECT_TRUE(copy->isVisible());
        copy->btnCancel()->click();
    });
    // The last argument fills the destination field in advance, as the step above checks.
    EXPECT_FALSE(DocCopyOut(*m_session, nullptr, 5, a, u"a.txt"_s, u"/recorded/path/"_s));
    EXPECT_EQ(ShownTexts(),
              (QStringList{u"You must specify the destination path."_s,
                           u"The destination path doesn't exist and it will be created. Are you sure?"_s,
                           u"Can't create the specified directories."_s}));
}

TEST_P(DocDialogs, CancelDuringACopyOutLeavesNothingInTheDestination)
{
    // The file is large enough that Cancel arrives while copying() is true.
    const qint32 big = addDocument(u"big.bin"_s, randomBytes(24 << 20));
    const QString destination = m_files.filePath(u"cancelled/here"_s);
    WidgetMessageSink::setNextAnswer(true); // the question
    WidgetMessageSink::setNextAnswer(true); // cancelled
    ModalDriver user;
    user.then([&](QDialog* dialog) {
        auto* copy = qobject_cast<TDocCopy*>(dialog);
        copy->edDestination()->setText(destination);
        copy->btnOk()->click();
        EXPECT_TRUE(copy->copying());
        copy->btnCancel()->click();
    });
    EXPECT_FALSE(DocCopyOut(*m_session, nullptr, 5, big, u"big.bin"_s, {}));
    const QStringList shown = ShownTexts();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[1], DocumentTransfer::CancelledText());
    // Cancelling removes the partial file and the folders created for it, up to the missing parent
    // "cancelled".
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_FALSE(QFileInfo::exists(m_files.filePath(u"cancelled"_s)));
}

TEST_P(DocDialogs, CheckInOfAMovedFileGoesThroughTheChooserAndKeepsTheRemarks)
{
    const qint32 doc = addDocument(u"draft.txt"_s, "first draft");
    const QString recorded = m_files.filePath(u"src/draft.txt"_s);
    const QString moved = writeFile(u"moved/draft v2.txt"_s, "second draft");
    // With the recorded file deleted, check-in asks for it with an OpenFile chooser, which is
    // answered with the moved copy.
    ASSERT_TRUE(QFile::remove(recorded));
    const int version =
        m_direct->DLookup(u"Doc_Store"_s, u"Doc_ver"_s, Where(u"Doc_id = ?"_s, {doc})).toInt();
    FileChooser::setNextAnswer(moved);
    ModalDriver user;
    user.then([&](QDialog* dialog) {
        auto* checkIn = qobject_cast<TDocumentCheckIn*>(dialog);
        ASSERT_NE(checkIn, nullptr);
        EXPECT_EQ(checkIn->windowTitle(), u"Check in document"_s);
        // The name shown is the chosen file's, not the stored one.
        EXPECT_EQ(checkIn->edName()->text(), u"draft v2.txt"_s);
        checkIn->remarks()->setPlainText(u"reviewed; ready"_s);
        checkIn->btnOk()->click();
    });
    EXPECT_TRUE(DocumentCheckIn(*m_session, nullptr, doc, 5, recorded));
    const std::vector<FileChooser::Asked> asked = FileChooser::takeAsked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, FileChooser::Kind::OpenFile);
    EXPECT_EQ(m_direct->DLookup(u"Doc_Store"_s, u"Doc_ver"_s, Where(u"Doc_id = ?"_s, {doc})).toInt(),
              version + 1);
    // The remarks are stored on the new Doc_Ver row, version + 1.
    EXPECT_EQ(
        m_direct
            ->DLookup(u"Doc_Ver"_s, u"Remarks"_s, Where(u"Doc_id = ? AND Doc_ver = ?"_s, {doc, version + 1}))
            .toString(),
        u"reviewed; ready"_s);

    // The same content again: the server's refusal is shown and the dialog still ends with OK.
    const qint64 versions = m_direct->DCount(u"Doc_Ver"_s);
    WidgetMessageSink::setNextAnswer(true);
    user.then([](QDialog* dialog) { qobject_cast<TDocumentCheckIn*>(dialog)->btnOk()->click(); });
    // The content is the same as the version just stored: the server refuses it and one message is
    // shown. The call still returns true, and no Doc_Ver row is added.
    EXPECT_TRUE(DocumentCheckIn(*m_session, nullptr, doc, 5, moved));
    EXPECT_EQ(ShownTexts().size(), 1);
    EXPECT_EQ(m_direct->DCount(u"Doc_Ver"_s), versions);
    FileChooser::reset();
}

TEST_P(DocDialogs, AddSeveralUnchecksWhatTheArchiveHoldsAndAddsTheRest)
{
    // Its content equals again.txt's below, so that entry is found already archived.
    addDocument(u"known.txt"_s, "already archived");
    const QStringList paths{writeFile(u"many/one.txt"_s, "one"),
                            writeFile(u"many/again.txt"_s, "already archived"),
                            writeFile(u"many/two.pdf"_s, "two"), writeFile(u"many/gone.txt"_s, "gone")};
    const qint64 before = documents();
    WidgetMessageSink::setNextAnswer(true);
    ModalDriver user;
    user.then([&](QDialog* dialog) {
        auto* many = qobject_cast<TAddManyDocs*>(dialog);
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(many->windowTitle(), u"Add multiple documents"_s);
        ASSERT_EQ(many->list()->count(), 4);
        EXPECT_EQ(many->list()->item(1)->text(), u"again.txt"_s);
        // The file is removed after the list was filled, so it is skipped at send time rather than
        // left out of the list.
        QFile::remove(paths[3]); // gone after it was chosen: skipped when sending
        many->btnOk()->click();
    });
    // The paths are joined by '|', and their count, 4, is passed beside them.
    EXPECT_TRUE(DocAddMultiple(*m_session, nullptr, 5, paths.join(u'|'), 4));
    const QStringList shown = ShownTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(u"again.txt"_s) && shown[0].contains(u"Invoices"_s))
        << shown[0].toStdString();
    // Only one.txt and two.pdf are added, the latter last, following list order.
    EXPECT_EQ(documents(), before + 2);
    EXPECT_EQ(docName(lastDocId()), u"two.pdf"_s);
}

TEST_P(DocDialogs, AddSeveralWithEverythingUncheckedAddsNothing)
{
    const QStringList paths{writeFile(u"a.txt"_s, "a"), writeFile(u"b.txt"_s, "b")};
    const qint64 before = documents();
    WidgetMessageSink::setNextAnswer(true);
    ModalDriver user;
    user.then([](QDialog* dialog) {
        auto* many = qobject_cast<TAddManyDocs*>(dialog);
        for (int i = 0; i < many->list()->count(); ++i)
            many->list()->item(i)->setCheckState(Qt::Unchecked);
        // With nothing checked, Ok keeps the dialog open; Cancel then ends the call with false.
        many->btnOk()->click();
        EXPECT_TRUE(many->isVisible());
        many->btnCancel()->click();
    });
    EXPECT_FALSE(DocAddMultiple(*m_session, nullptr, 5, paths.join(u'|'), 2));
    // The message is the bare heading, with no file names after it.
    EXPECT_EQ(ShownTexts(),
              QStringList{u"The file already stored in the archive database under the following folder:"_s});
    EXPECT_EQ(documents(), before);
}

TEST_P(DocDialogs, HistoryShowsEveryVersionWithMasksAndComputedFields)
{
    const qint32 doc = addDocument(u"contract.txt"_s, QByteArray(3000, 'c'));
    ASSERT_TRUE(m_direct->Exec(u"UPDATE Doc_Store SET Remarks = 'signed copy' WHERE Doc_id = ?"_s, {doc}));
    DocumentTransfer transfer(*m_session);
    QString error;
    // (5 << 20) + 1000 bytes is 5 243 880 bytes, which the grid shows as "5 MB".
    ASSERT_TRUE(transfer.checkIn(5, doc, writeFile(u"v2.txt"_s, QByteArray((5 << 20) + 1000, 'v')),
                                 u"second"_s, &error))
        << error.toStdString();
    // Sets the date and time on every version row of the document; the time 930 shows through the
    // ##:## mask as 9:30.
    ASSERT_TRUE(
        m_direct->Exec(u"UPDATE Doc_Ver SET Date_in = 20261213, Time_In = 930 WHERE Doc_id = ?"_s, {doc}));
    // Status_id 1 makes the computed status read "Checked out".
    ASSERT_TRUE(m_direct->Exec(u"UPDATE Doc_Store SET Status_id = 1 WHERE Doc_id = ?"_s, {doc}));

    // Held in a QPointer because the window may delete itself when closed.
    QPointer<TDocHistory> history = ShowDocHistory(*m_session, nullptr, doc);
    ASSERT_FALSE(history.isNull());
    EXPECT_EQ(history->windowTitle(), u"Document History"_s);
    QTableWidget* grid = history->grid();
    ASSERT_EQ(grid->rowCount(), 2);
    const auto cell = [grid](int row, int column) {
        QString text = grid->item(row, column)->text();
        // U+2068 and U+2069 are the Unicode isolate marks placed around cell values; removing them
        // lets the texts compare plainly.
        text.remove(QChar(0x2068)).remove(QChar(0x2069));
        return text;
    };
    EXPECT_EQ(cell(0, TDocHistory::ColDate), u"2026-12-13"_s);
    EXPECT_EQ(cell(0, TDocHistory::ColTime), u"9:30"_s);
    // The text passed to checkIn shows in the Operation column of the second version's row.
    EXPECT_EQ(cell(1, TDocHistory::ColOperation), u"second"_s);
    EXPECT_EQ(cell(1, TDocHistory::ColSize), u"5 MB"_s);
    EXPECT_EQ(cell(1, TDocHistory::ColUser), u"admin"_s);
    EXPECT_EQ(cell(1, TDocHistory::ColVersionFolder), u"Invoices"_s);
    EXPECT_EQ(history->statusText(), u"Checked out"_s);
    // headerValue indexes 0, 1 and 5 hold name, folder and remarks; index 3 holds the status,
    // checked in Arabic below.
    EXPECT_EQ(history->headerValue(0)->text(), u"contract.txt"_s);
    EXPECT_EQ(history->headerValue(1)->text(), u"Invoices"_s);
    EXPECT_EQ(history->headerValue(5)->text(), u"signed copy"_s);

    // Print: the shipped English definition over these rows, in the preview.
    const QDir reports(QStringLiteral(VELLUMEX_REPORTS_DIR));
    // The shipped definition is copied into ReportPath before Print is pressed.
    QDir().mkpath(CurrentProgramPaths().ReportPath);
    ASSERT_TRUE(QFile::copy(reports.filePath(u"eDocHist.fr3"_s),
                            CurrentProgramPaths().ReportPath + u"eDocHist.fr3"_s));
    int previewPages = 0;
    // The hook receives the preview window and records its page count. It is cleared afterwards so
    // that later previews are not hooked.
    TReportPreview::setTestHook(
        [&](TReportPreview& preview) { previewPages = preview.report().pageCount(); });
    history->btnPrint()->click();
    TReportPreview::setTestHook({});
    EXPECT_GE(previewPages, 1);
    history->close();

    // In Arabic the window is built mirrored; the computed status follows the language.
    SetAppLanguage(true);
    history = ShowDocHistory(*m_session, nullptr, doc);
    ASSERT_FALSE(history.isNull());
    EXPECT_EQ(history->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(history->statusText(), u"خارج الارشيف"_s);
    EXPECT_EQ(history->headerValue(3)->text(), u"خارج الارشيف"_s);
    history->close();
    // The language is global, so it is set back to English for later tests.
    SetAppLanguage(false);
}

// FormatDigitMask fills the mask's '#' positions with digits from the right and drops what stays
// unfilled on the left. For example, 930 in "##:##" fills 0 and 3, then ':', then 9, giving
// "9:30"; 5 stops before the ':' and gives "5", and 0 still shows as "0".
TEST(DigitMask, FillsFromTheRight)
{
    const struct
    {
        qint64 value;
        const char16_t* mask;
        const char16_t* shown;
    } cases[] = {
        {20261213, u"####-##-##", u"2026-12-13"},
        {14470521, u"####-##-##", u"1447-05-21"},
        {930, u"##:##", u"9:30"},
        {1205, u"##:##", u"12:05"},
        {5, u"##:##", u"5"},
        {0, u"##:##", u"0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDigitMask(c.value, QString::fromUtf16(c.mask)), QString::fromUtf16(c.shown))
            << c.value;
}

namespace {

// The names are sorted so that comparisons ignore list order; with checkedOnly, only checked
// entries count.
QStringList listed(const QListWidget* list, bool checkedOnly = false)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        if (!checkedOnly || list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->text();
    }
    names.sort();
    return names;
}

} // namespace

TEST_P(DocDialogs, FolderEditListsWhoMaySeeTheFolderAndReturnsTheirIds)
{
    ModalDriver user;
    // Folder 5, Invoices, is assigned the group Admins and the user clerk, and both are shown
    // checked.
    user.then([](QDialog* dialog) {
        auto* edit = qobject_cast<TFolderEdit*>(dialog);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->windowTitle(), u"Invoices"_s);
        ASSERT_TRUE(edit->usersShown());
        // The folder's assignments, each checked.
        EXPECT_EQ(listed(edit->users(), true), (QStringList{u"Admins"_s, u"clerk"_s}));
        edit->users()->findItems(u"clerk"_s, Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
        // With clerk unchecked, Delete leaves only Admins.
        edit->btnDelete()->click();
        EXPECT_EQ(listed(edit->users()), QStringList{u"Admins"_s});
        // The picker runs inside this step, so it is answered from a timer of its own.
        QTimer::singleShot(50, [] {
            auto* picker = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            auto* list = picker->findChild<QListWidget*>(u"lstUsers"_s);
            list->setCurrentItem(list->findItems(u"clerk"_s, Qt::MatchExactly).first());
            picker->accept();
        });
        edit->btnAdd()->click();
        EXPECT_EQ(listed(edit->users(), true), (QStringList{u"Admins"_s, u"clerk"_s}));
        edit->edName()->setText(u"Invoices 2026"_s);
        edit->btnOk()->click();
    });
    QString name = u"Invoices"_s;
    QString users;
    // On OK the new name comes back in name, and the assigned ids come back in users, joined by
    // '|'.
    ASSERT_TRUE(FolderEdit(*m_session, nullptr, 5, name, users, 1, u"Invoices"_s));
    EXPECT_EQ(name, u"Invoices 2026"_s);
    QStringList ids = users.split(u'|');
    ids.sort();
    // The ids come back unordered, hence the sort; here they are 1 and 3.
    EXPECT_EQ(ids, (QStringList{u"1"_s, u"3"_s}));

    // "Add All" takes the groups; "Delet All" empties the list.
    user.then([](QDialog* dialog) {
        auto* edit = qobject_cast<TFolderEdit*>(dialog);
        edit->btnDeleteAll()->click();
        EXPECT_EQ(edit->users()->count(), 0);
        // Add All brings in the groups Admins and Clerks, which are returned as ids 1 and 4.
        edit->btnAddAll()->click();
        EXPECT_EQ(listed(edit->users(), true), (QStringList{u"Admins"_s, u"Clerks"_s}));
        edit->btnOk()->click();
    });
    ASSERT_TRUE(FolderEdit(*m_session, nullptr, 0, name, users, 5, {}));
    ids = users.split(u'|');
    ids.sort();
    EXPECT_EQ(ids, (QStringList{u"1"_s, u"4"_s}));
}

TEST_P(DocDialogs, FolderEditOfAUserWhoMayNotAssignShowsOnlyTheName)
{
    // Folder_perm 0 takes away clerk's right to assign users; clerk is User_id 3.
    ASSERT_TRUE(m_direct->Exec(u"UPDATE secUsers SET Folder_perm = 0 WHERE User_id = 3"_s));
    const auto clerk = loginAs(u"clerk"_s, u"clerk-pw"_s);
    ModalDriver user;
    // The root: its name stays, and there is nothing else to change.
    user.then([](QDialog* dialog) {
        auto* edit = qobject_cast<TFolderEdit*>(dialog);
        EXPECT_FALSE(edit->usersShown());
        // users() is null when the list is not shown.
        EXPECT_EQ(edit->users(), nullptr);
        EXPECT_EQ(edit->windowTitle(), u"Edit folder"_s);
        EXPECT_FALSE(edit->edName()->isEnabled());
        EXPECT_FALSE(edit->btnOk()->isEnabled());
        edit->reject();
    });
    QString name = u"Root"_s;
    QString users = u"stale"_s;
    // With the name locked and Ok disabled, only reject ends the dialog, and the call returns
    // false.
    EXPECT_FALSE(FolderEdit(*clerk, nullptr, 1, name, users, 0, {}));
    // A new folder: the name is required.
    WidgetMessageSink::setNextAnswer(true);
    user.then([](QDialog* dialog) {
        auto* edit = qobject_cast<TFolderEdit*>(dialog);
        // An empty name is refused with a message, and the dialog stays open.
        edit->btnOk()->click();
        EXPECT_TRUE(edit->isVisible());
        edit->edName()->setText(u"  Receipts "_s);
        edit->btnOk()->click();
    });
    name.clear();
    ASSERT_TRUE(FolderEdit(*clerk, nullptr, 0, name, users, 5, {}));
    EXPECT_EQ(ShownTexts(), QStringList{u"Please enter folder name."_s});
    // The name is trimmed on OK, and users is cleared from "stale" because no list was shown.
    EXPECT_EQ(name, u"Receipts"_s);
    EXPECT_EQ(users, QString());
}

namespace {

struct PreviewCase
{
    const char* label;
    QString name;
    QByteArray content;
    TDocPreview::View view;
    QString text; // the text shown, for text views
};

const QString kArabic = u"الوثيقة الأولى في الأرشيف"_s;

std::vector<PreviewCase> previewCases()
{
    // A UTF-16 little-endian byte order mark, followed by the string's UTF-16 code units.
    QByteArray utf16 = "\xff\xfe";
    utf16 += QByteArray(reinterpret_cast<const char*>(kArabic.utf16()), kArabic.size() * 2);
    // Windows-1256 bytes for the same text, with no mark, which the text view must still show as
    // kArabic.
    QStringEncoder cp1256("windows-1256");
    // The upper-case suffixes .LOG and .JPG check that the view is chosen without regard to case.
    return {
        {"Utf8Text", u"notes.txt"_s, kArabic.toUtf8(), TDocPreview::View::Text, kArabic},
        {"Utf16WithMark", u"events.LOG"_s, utf16, TDocPreview::View::Text, kArabic},
        {"Windows1256", u"legacy.sql"_s, cp1256(kArabic), TDocPreview::View::Text, kArabic},
        {"Pdf", u"scan.pdf"_s, pdfOf(3), TDocPreview::View::Pdf, {}},
        {"UpperCaseJpg", u"photo.JPG"_s, jpegOf({64, 48}), TDocPreview::View::Images, {}},
        {"MultiPageTiff", u"fax.tiff"_s, tiffOf(3), TDocPreview::View::Images, {}},
        {"Unknown", u"data.xyz"_s, "whatever", TDocPreview::View::NameOnly, {}},
    };
}

} // namespace

// Each kind of document gets its own view; the copy goes when the window closes.
TEST_P(DocDialogs, PreviewChoosesTheViewByKindAndRemovesItsCopy)
{
    // Catches openUrl calls so that nothing is really opened on the desktop.
    DesktopRecorder desktop;
    // An empty converter path means no office conversion.
    TDocPreview::setOfficeConverter(QString());
    for (const PreviewCase& c : previewCases()) {
        SCOPED_TRACE(c.label);
        const qint32 doc = addDocument(c.name, c.content);
        QPointer<TDocPreview> preview = PreviewDoc(*m_session, nullptr, 5, doc, c.name);
        // Loading ends asynchronously with the shown signal, and the spy is attached right after
        // PreviewDoc returns.
        QSignalSpy shown(preview.data(), &TDocPreview::shown);
        ASSERT_TRUE(shown.wait(20000));
        ASSERT_EQ(preview->view(), c.view);
        const QString copy = preview->copyPath();
        // The preview shows a copy placed under TempPath.
        EXPECT_TRUE(copy.startsWith(CurrentProgramPaths().TempPath)) << copy.toStdString();
        EXPECT_TRUE(QFileInfo::exists(copy));
        switch (c.view) {
        case TDocPreview::View::Text:
            EXPECT_EQ(preview->textView()->toPlainText(), c.text);
            EXPECT_TRUE(preview->textView()->isReadOnly());
            break;
        case TDocPreview::View::Pdf:
            EXPECT_EQ(preview->pdfDocument()->pageCount(), 3);
            EXPECT_EQ(preview->pdfView()->zoomFactor(), 1.0);
            EXPECT_EQ(preview->pdfView()->pageMode(), QPdfView::PageMode::MultiPage);
            break;
        case TDocPreview::View::Images:
            // Image copies keep the document's suffix, upper case included.
            EXPECT_TRUE(copy.endsWith(u'.' + QFileInfo(c.name).suffix())) << copy.toStdString();
            EXPECT_EQ(preview->pages().size(), c.name.endsWith(u"tiff"_s) ? 3 : 1);
            if (c.name.endsWith(u"tiff"_s)) {
                // The third TIFF page is 60 pixels wide, matching page 2 in tiffOf.
                EXPECT_EQ(preview->pages()[2].width(), 60);
            }
            break;
        default:
            // NameOnly offers Open with, which hands the copy's path to the desktop handler.
            preview->btnOpenWith()->click();
            EXPECT_EQ(desktop.opened, QStringList{copy});
            break;
        }
        preview->btnOk()->click();
        // The test waits until the QPointer is null, meaning the window has deleted itself, before
        // checking the copy.
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.isNull(); }, 5000));
        EXPECT_FALSE(QFileInfo::exists(copy));
    }
}

// Office files: through the converter into the PDF view when there is one, otherwise to the desktop.
TEST_P(DocDialogs, PreviewOfAnOfficeFileConvertsItOrHandsItToTheDesktop)
{
    DesktopRecorder desktop;
    // The content does not match the name, which shows that the view is chosen by the .docx
    // suffix.
    const qint32 doc = addDocument(u"letter.docx"_s, "not really a word file");
    TDocPreview::setOfficeConverter(QString());
    QPointer<TDocPreview> preview = PreviewDoc(*m_session, nullptr, 5, doc, u"letter.docx"_s);
    QSignalSpy shown(preview.data(), &TDocPreview::shown);
    ASSERT_TRUE(shown.wait(20000));
    // Without a converter, an office file is shown by name only and handed to the desktop at once,
    // with no button pressed.
    EXPECT_EQ(preview->view(), TDocPreview::View::NameOnly);
    EXPECT_EQ(desktop.opened, QStringList{preview->copyPath()});
    preview->close();

    // A stand-in converter with LibreOffice's command line: it writes a two-page PDF.
    const QString pdf = writeFile(u"converted.pdf"_s, pdfOf(2));
    // The script skips arguments up to --outdir, takes the next one as the output folder, and
    // copies the prepared two-page PDF there under the input's base name with .pdf.
    const QString script = writeFile(u"convert.sh"_s, "#!/bin/sh\n"
                                                      "while [ \"$1\" != \"--outdir\" ]; do shift; done\n"
                                                      "out=$2; shift 2\n"
                                                      "base=$(basename \"$1\"); cp \"" +
                                                          pdf.toUtf8() + "\" \"$out/${base%.*}.pdf\"\n");
    // The script needs owner execute permission to run.
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TDocPreview::setOfficeConverter(script);
    desktop.opened.clear();
    preview = PreviewDoc(*m_session, nullptr, 5, doc, u"letter.docx"_s);
    QSignalSpy converted(preview.data(), &TDocPreview::shown);
    ASSERT_TRUE(converted.wait(20000));
    EXPECT_EQ(preview->view(), TDocPreview::View::Pdf);
    EXPECT_EQ(preview->pdfDocument()->pageCount(), 2);
    EXPECT_TRUE(desktop.opened.isEmpty());
    preview->close();
    // Reset so that later tests see no converter.
    TDocPreview::setOfficeConverter(QString());
}

// Only the SQLite backend is instantiated, and BackendName names the instance.
INSTANTIATE_TEST_SUITE_P(SQLite, DocDialogs, ::testing::Values(DbBackendKind::SQLite), BackendName);

#include "DocDialogsTest.moc"
