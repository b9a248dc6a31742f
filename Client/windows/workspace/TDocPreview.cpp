/*
 * Previews a document in its own window. start copies the document into the temp folder as the
 * TransferTask's job. received then picks a view by the kind derived from the name: a text pane, a
 * PDF view, a column of picture pages, or a note page with an "Open with…" button. Office files
 * are first converted to PDF by an external program under a time limit, falling back to the
 * desktop application. Each view change goes through setView, which emits shown, and the
 * destructor removes the temp copy and the conversion folder.
 */
#include "TDocPreview.h"

#include "BiLang.h"
#include "ClientSession.h"
#include "DialogParts.h"
#include "ProgramPaths.h"
#include "TempFiles.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <tiffio.h>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// How long a conversion of an office file may take before the file goes to the desktop instead.
constexpr int kConvertLimitMs = 120'000;

// A function-local static, so setOfficeConverter replaces the PATH search for every later preview.
std::optional<QString>& converterOverride()
{
    static std::optional<QString> program;
    return program;
}

// One page of a picture, as large as it is or as the window allows, centred, keeping its shape.
class PicturePage final : public QWidget
{
public:
    PicturePage(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Tall pictures ask for at most 400 pixels, so several pages fit in the scroll area.
        setMinimumHeight(std::min(m_image.height(), 400));
    }
    QSize sizeHint() const override { return m_image.size(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (m_image.width() <= 0)
            return 0;
        // The height is scaled to the width but never exceeds the picture's own height, and qint64
        // keeps the product from overflowing int. A 1000x2000 picture gets 1000 at width 500 and
        // 2000 at width 1500.
        return std::min(m_image.height(), int(qint64(width) * m_image.height() / m_image.width()));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is fitted inside the widget with its aspect kept and bounded so it is never
        // enlarged, then centred by splitting the spare space.
        const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio).boundedTo(m_image.size());
        const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

QList<QImage> readTiffPages(const QString& path)
{
    QList<QImage> pages;
    // A null handler silences libtiff warnings for the whole process.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff)
        return pages;
    do {
        uint32_t width = 0;
        uint32_t height = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        // continue in a do-while jumps to TIFFReadDirectory, so a skipped page still moves on to
        // the next directory. 1 << 28 is 268,435,456 pixels, 1 GiB as RGBA.
        if (width == 0 || height == 0 || qint64(width) * height > (qint64(1) << 28))
            continue; // an empty or implausibly large page is skipped, not allocated
        // RGBA bytes in memory order, which is how libtiff packs its raster on this platform.
        QImage page(int(width), int(height), QImage::Format_RGBA8888);
        // Pages that fail to decode are left out, so the list can be shorter than the number of
        // directories.
        if (TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t*>(page.bits()),
                                      ORIENTATION_TOPLEFT, 0))
            pages << page;
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

} // namespace

QList<QImage> ReadPicturePages(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QList<QImage> pages;
    if (reader.canRead()) {
        // Frames are read in turn until read returns a null image, or until no next image can be
        // jumped to and imageCount is no more than the pages read.
        for (QImage page = reader.read(); !page.isNull(); page = reader.read()) {
            pages << page;
            if (!reader.jumpToNextImage() && reader.imageCount() <= pages.size())
                break;
        }
        // An empty result from Qt's readers, including formats Qt cannot read, falls back to
        // libtiff.
        if (!pages.isEmpty())
            return pages;
    }
    return readTiffPages(path);
}

void TDocPreview::setOfficeConverter(const QString& program)
{
    converterOverride() = program;
}

QString TDocPreview::officeConverter()
{
    // A set override wins, even an empty one. Otherwise the first of soffice and libreoffice found
    // on PATH is used, or empty when neither is found, which sends office files to the desktop.
    if (converterOverride())
        return *converterOverride();
    for (const QString& name : {u"soffice"_s, u"libreoffice"_s}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

TDocPreview::TDocPreview(ClientSession& session, qint32 folderId, qint32 docId, const QString& docName,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_fx(new Tx11Form(this)), m_transfer(session), m_folderId(folderId),
      m_docId(docId), m_docName(docName), m_kind(PreviewKindOf(docName)), m_name(new QLabel(this)),
      m_stack(new QStackedWidget(this)), m_bar(new QProgressBar(this)),
      m_btnOk(new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this))
{
    setObjectName(u"DocPreview"_s);
    m_fx->setCaption_a(u"عرض وثيقة"_s);
    m_fx->setCaption_e(u"Document Preview"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize | Tx11Form::FoAutoFree);
    // The task's cancel flag reaches copyOut, and the reported size becomes the bar's total, at
    // least 1.
    m_transfer.setCancelFlag(m_task.cancelFlag());
    m_transfer.setCopySizeCallback([this](qint64 size) { m_task.setTotal(std::max<qint64>(1, size)); });
    m_task.bindBar(m_bar);
    connect(&m_task, &TransferTask::finished, this, &TDocPreview::received);

    m_name->setObjectName(u"lblName"_s);
    m_name->setText(docName);
    m_name->setTextFormat(Qt::PlainText);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_bar->setObjectName(u"pbar"_s);
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    auto* loading = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(m_bar);
    loadingLayout->addStretch();
    // The loading page is the stack's first page and stays current until received picks a view.
    m_stack->addWidget(loading);

    m_btnOk->setObjectName(u"btnOk"_s);
    connect(m_btnOk, &QPushButton::clicked, this, &QWidget::close);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_name);
    layout->addWidget(m_stack, 1);
    layout->addLayout(bottom);
    setMinimumSize(640, 480);
    resize(820, 640);
    m_fx->Loaded();
}

TDocPreview::~TDocPreview()
{
    // The process is disconnected first so its signals no longer reach this window during
    // destruction. It is then killed and given up to two seconds to end.
    if (m_converter) {
        m_converter->disconnect(this);
        m_converter->kill();
        m_converter->waitForFinished(2000);
    }
    // A copy still running is told to stop before the copies are deleted.
    m_task.cancel();
    removeCopies();
}

void TDocPreview::start()
{
    // Pictures and office files keep their extension: readers and desktop applications go by it.
    m_tempName = QFileInfo(GetTempFileName()).fileName();
    if (m_kind == PreviewKind::Image || m_kind == PreviewKind::Office || m_kind == PreviewKind::Other) {
        const QString suffix = QFileInfo(m_docName).suffix();
        if (!suffix.isEmpty())
            m_tempName += u'.' + suffix;
    }
    const QString destination = CurrentProgramPaths().TempPath;
    m_task.start([this, destination] {
        // The job writes m_copyPath and m_error, which received reads after finished.
        m_copyPath = m_transfer.copyOut(m_folderId, m_docId, m_tempName, destination, true, &m_error,
                                        [this](qint64 bytes) { m_task.addProgress(bytes); });
    });
}

void TDocPreview::received()
{
    // An empty path means there is no copy. The task's own failure text replaces copyOut's, and
    // the same text fills both language slots of the note.
    if (m_copyPath.isEmpty()) {
        if (!m_task.failure().isEmpty())
            m_error = m_task.failure();
        showNameOnly(m_error, m_error);
        // There is no file to hand to the desktop, so "Open with…" is hidden; showNameOnly has
        // just made sure it exists.
        m_btnOpenWith->hide();
        setView(View::Failed);
        return;
    }
    showKind();
}

void TDocPreview::showKind()
{
    switch (m_kind) {
    case PreviewKind::Text:
        showText();
        break;
    case PreviewKind::Pdf:
        showPdf(m_copyPath);
        break;
    case PreviewKind::Image:
        showImages();
        break;
    case PreviewKind::Office:
        convertOffice();
        break;
    case PreviewKind::Other:
        showNameOnly(u"لا يمكن عرض هذا النوع من الملفات هنا."_s,
                     u"This kind of file cannot be shown here."_s);
        break;
    }
}

void TDocPreview::showText()
{
    QFile file(m_copyPath);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"memText"_s);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // If the file cannot be opened the pane stays empty; otherwise the bytes go through
    // DecodePreviewText.
    if (file.open(QIODevice::ReadOnly))
        m_text->setPlainText(DecodePreviewText(file.readAll()));
    m_stack->addWidget(m_text);
    m_stack->setCurrentWidget(m_text);
    setView(View::Text);
}

void TDocPreview::showPdf(const QString& path)
{
    m_pdf = new QPdfDocument(this);
    // Used both for PDF documents and for converted office files; a load failure switches to the
    // note page.
    if (m_pdf->load(path) != QPdfDocument::Error::None) {
        showNameOnly(u"تعذر فتح ملف PDF."_s, u"The PDF file cannot be opened."_s);
        return;
    }
    m_pdfView = new QPdfView(this);
    m_pdfView->setObjectName(u"pdfView"_s);
    m_pdfView->setDocument(m_pdf);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::Custom);
    m_pdfView->setZoomFactor(1.0);
    m_stack->addWidget(m_pdfView);
    m_stack->setCurrentWidget(m_pdfView);
    setView(View::Pdf);
}

void TDocPreview::showImages()
{
    m_pages = ReadPicturePages(m_copyPath);
    // When no page is readable, the note page is shown instead of an empty scroll area.
    if (m_pages.isEmpty()) {
        showNameOnly(u"تعذر قراءة الصورة."_s, u"The picture cannot be read."_s);
        return;
    }
    m_images = new QScrollArea(this);
    m_images->setObjectName(u"images"_s);
    m_images->setWidgetResizable(true);
    m_images->setAlignment(Qt::AlignCenter);
    auto* pages = new QWidget(m_images);
    auto* column = new QVBoxLayout(pages);
    for (const QImage& page : std::as_const(m_pages))
        column->addWidget(new PicturePage(page, pages));
    m_images->setWidget(pages);
    m_stack->addWidget(m_images);
    m_stack->setCurrentWidget(m_images);
    setView(View::Images);
}

void TDocPreview::convertOffice()
{
    const QString program = officeConverter();
    if (program.isEmpty()) {
        // No converter here: the desktop's own application shows it.
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_copyPath));
        showNameOnly(u"تم فتح المستند في البرنامج الخاص به."_s,
                     u"The document was opened in its own application."_s);
        return;
    }
    // The output gets its own folder named after the copy, such as "t1.docx.pdfout", so
    // removeCopies can delete it whole.
    m_convertDir = CurrentProgramPaths().TempPath + m_tempName + u".pdfout"_s;
    QDir().mkpath(m_convertDir);
    m_converter = new QProcess(this);
    // -env:UserInstallation gives the converter a separate user profile inside that folder, so the
    // profile is removed with it.
    const QString profile = QUrl::fromLocalFile(m_convertDir + u"/profile"_s).toString();
    m_converter->setProgram(program);
    m_converter->setArguments({u"--headless"_s, u"-env:UserInstallation="_s + profile, u"--convert-to"_s,
                               u"pdf"_s, u"--outdir"_s, m_convertDir, m_copyPath});
    // The timer is a child of the process and goes with it. On timeout kill ends the process,
    // finished then runs done, and with no PDF the file goes to the desktop.
    auto* limit = new QTimer(m_converter);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, m_converter, &QProcess::kill);
    const auto done = [this] {
        // The output is named after the input's base name: "t1.docx" gives "t1.pdf" in the output
        // folder.
        const QString pdf = m_convertDir + u'/' + QFileInfo(m_copyPath).completeBaseName() + u".pdf"_s;
        // deleteLater is used because done runs from the process's own signal.
        m_converter->deleteLater();
        m_converter = nullptr;
        // A missing or empty PDF counts as a failed conversion.
        if (QFileInfo(pdf).size() > 0) {
            showPdf(pdf);
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_copyPath));
        showNameOnly(u"تم فتح المستند في البرنامج الخاص به."_s,
                     u"The document was opened in its own application."_s);
    };
    connect(m_converter, &QProcess::finished, this, done);
    connect(m_converter, &QProcess::errorOccurred, this, [this, done](QProcess::ProcessError error) {
        // A process that fails to start emits no finished signal, so done is called here; for
        // other errors finished follows and runs done.
        if (error == QProcess::FailedToStart)
            done();
    });
    m_converter->start();
    limit->start(kConvertLimitMs);
}

void TDocPreview::showNameOnly(const QString& noteA, const QString& noteE)
{
    // The note page is built on first use and reused for every later note.
    if (!m_otherPage) {
        m_otherPage = new QWidget(this);
        m_note = new QLabel(m_otherPage);
        m_note->setObjectName(u"lblNote"_s);
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setWordWrap(true);
        m_btnOpenWith = new Tx11BitBtn(u"فتح باستخدام…"_s, u"Open with…"_s, m_otherPage);
        m_btnOpenWith->setObjectName(u"btnOpenWith"_s);
        connect(m_btnOpenWith, &QPushButton::clicked, this,
                [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_copyPath)); });
        auto* layout = new QVBoxLayout(m_otherPage);
        layout->addStretch();
        layout->addWidget(m_note);
        layout->addWidget(m_btnOpenWith, 0, Qt::AlignHCenter);
        layout->addStretch();
        m_stack->addWidget(m_otherPage);
    }
    m_note->setText(BiStr(noteA, noteE));
    m_stack->setCurrentWidget(m_otherPage);
    setView(View::NameOnly);
}

void TDocPreview::setView(View view)
{
    m_view = view;
    // shown is emitted after every view change, failures included.
    Q_EMIT shown();
}

void TDocPreview::removeCopies()
{
    // The document is closed before the file under it is removed.
    if (m_pdf)
        m_pdf->close();
    if (!m_copyPath.isEmpty())
        QFile::remove(m_copyPath);
    // This also removes the converted PDF and the converter's profile.
    if (!m_convertDir.isEmpty())
        QDir(m_convertDir).removeRecursively();
}

void TDocPreview::closeEvent(QCloseEvent* event)
{
    // Closing stops a copy still under way; the close itself always goes ahead.
    m_task.cancel();
    event->accept();
}

void TDocPreview::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TDocPreview* PreviewDoc(ClientSession& session, QWidget* parent, qint32 folderId, qint32 docId,
                        const QString& docName)
{
    auto* preview = new TDocPreview(session, folderId, docId, docName, parent);
    // The window is shown before start so the progress page is visible during the copy.
    preview->show();
    preview->start();
    return preview;
}
