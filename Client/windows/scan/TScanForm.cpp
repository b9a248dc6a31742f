/*
 * Runs the scan dialog. It scans batches of pages into its own work folder, lets the user edit,
 * drop, reorder and interleave the page files, and on Ok writes them as one PDF, one TIFF or
 * separate images. m_pages holds the page paths in document order, and m_batchStarts holds the
 * index where each batch begins; every page tool keeps the two in step. Scan starts a ScanJob
 * whose signals feed pageArrived, the status line and batchEnded. writeOutput runs the chosen
 * writer on a worker thread inside a local event loop.
 */
#include "TScanForm.h"

#include "Abortable.h"
#include "BiLang.h"
#include "FileChooser.h"
#include "Messages.h"
#include "PageFiles.h"
#include "ProgramPaths.h"
#include "SaneLibrary.h"
#include "ScanJob.h"
#include "ScannerSettings.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11RadioButton.h"
#include "Tx11SpeedButton.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::Literals::StringLiterals;

namespace {

// The scan window's numbered messages.
enum ScanMsg
{
    // Ids under which the constructor registers the bilingual texts for GetBiMsg. MsgPages and
    // MsgLabel contain a %1 that is filled with arg.
    MsgNoScanner = 1,
    MsgScannerGone = 2,
    MsgScanFailed = 3,
    MsgFeederEmpty = 4,
    MsgNoPages = 5,
    MsgWriteFailed = 6,
    MsgDuplexCounts = 7,
    MsgPageFailed = 8,
    MsgPages = 9,
    MsgLabel = 10,
    MsgScanning = 11,
    MsgDuplexNeedsTwo = 12,
    MsgBadSize = 13,
    MsgOptionsFailed = 14,
};

// Device names and labels are Latin text with punctuation; kept in their own direction they read
// the same in a right-to-left window.
QString Isolate(const QString& text)
{
    // Wraps the text in U+2068 FIRST STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, so the
    // bidi algorithm lays it out apart from the surrounding text.
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace

TScanForm::TScanForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"ScanForm"_s);
    m_fx = new Tx11Form(this);
    m_fx->setCaption_a(u"مسح ضوئى"_s);
    m_fx->setCaption_e(u"Scan Picture"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);
    TxBiStrings& msg = m_fx->BiStrings;
    msg.Add(MsgNoScanner, u"لم يتم اختيار الماسح الضوئى، اختره من الاعدادات العامة."_s,
            u"No scanner has been chosen; choose one in Setup options."_s);
    msg.Add(MsgScannerGone, u"الماسح الضوئى غير متاح:"_s, u"The scanner is not available:"_s);
    msg.Add(MsgScanFailed, u"فشل المسح الضوئى:"_s, u"Scanning failed:"_s);
    msg.Add(MsgFeederEmpty, u"لا توجد أوراق فى وحدة التغذية."_s, u"The document feeder is empty."_s);
    msg.Add(MsgNoPages, u"لا توجد صفحات ممسوحة."_s, u"There are no scanned pages."_s);
    msg.Add(MsgWriteFailed, u"تعذر حفظ الملف:"_s, u"The file could not be written:"_s);
    msg.Add(MsgDuplexCounts, u"عدد صفحات الوجه الخلفى لا يساوى عدد صفحات الوجه الأمامى."_s,
            u"The backs are not as many as the fronts."_s);
    msg.Add(MsgPageFailed, u"تعذر تعديل الصفحة:"_s, u"The page could not be changed:"_s);
    msg.Add(MsgPages, u"عدد الصفحات: %1"_s, u"Pages: %1"_s);
    msg.Add(MsgLabel, u"ملصق الوثيقة: %1"_s, u"Document label: %1"_s);
    msg.Add(MsgScanning, u"جارى المسح الضوئى..."_s, u"Scanning..."_s);
    msg.Add(MsgDuplexNeedsTwo, u"امسح الوجه الأمامى ثم الوجه الخلفى كدفعتين أولاً."_s,
            u"Scan the fronts and then the backs as two batches first."_s);
    msg.Add(MsgBadSize, u"العرض والارتفاع من 1 إلى 9999."_s, u"Width and height must be from 1 to 9999."_s);
    msg.Add(MsgOptionsFailed, u"تعذر قراءة خيارات الماسح الضوئى:"_s,
            u"The scanner's options could not be read:"_s);

    // The controls must exist before findDevice and showDeviceOptions fill the device label and
    // the combo boxes.
    buildControls();

    // The work folder is the scan window's own, so emptying it touches no other temporary file.
    m_workFolder = QDir(CurrentProgramPaths().TempPath).filePath(u"Scan"_s);
    // Emptying the folder at start removes page files left by an earlier run, so new batches begin
    // in an empty folder.
    QDir().mkpath(m_workFolder);
    emptyWorkFolder();

    // Order matters. findDevice sets m_device, which showDeviceOptions needs to open the device.
    // enableControls then depends on the combo boxes being filled.
    findDevice();
    showDeviceOptions();
    enableControls();
    m_fx->Loaded();
}

TScanForm::~TScanForm()
{
    // A running job is stopped and deleted before the folder is emptied, so nothing writes into it
    // afterwards. Pages never written out are deleted with the folder's contents.
    releaseScanner();
    emptyWorkFolder();
}

void TScanForm::buildControls()
{
    // Each speed button shows the same symbol in both languages and calls the given member through
    // AbortableSlot.
    auto tool = [this](const QString& name, const QString& caption, const QString& hintA,
                       const QString& hintE, void (TScanForm::*action)()) {
        auto* button = new Tx11SpeedButton(caption, caption, this);
        button->setObjectName(name);
        button->setHintA(hintA);
        button->setHintE(hintE);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(34);
        connect(button, &QToolButton::clicked, this, AbortableSlot([this, action] { (this->*action)(); }));
        return button;
    };
    // The width fits the digit count plus two more zero widths and 8 pixels; e.g. 4 digits take
    // the advance of six zeros plus 8.
    auto number = [this](const QString& name, int digits, const QString& value) {
        auto* edit = new Tx11Edit(this);
        edit->setObjectName(name);
        edit->setDataEntry(TxDataEntry::DeInteger);
        edit->setMaxLength(digits);
        edit->setText(value);
        edit->setFixedWidth(fontMetrics().horizontalAdvance(u'0') * (digits + 2) + 8);
        return edit;
    };
    auto combo = [this](const QString& name) {
        auto* box = new QComboBox(this);
        box->setObjectName(name);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return box;
    };

    // The device and its options.
    m_btnScan = new Tx11SpeedButton(u"مسح ضوئى"_s, u"Scan"_s, this);
    m_btnScan->setObjectName(u"btnScan"_s);
    m_btnScan->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_btnScan->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(m_btnScan, &QToolButton::clicked, this, AbortableSlot([this] { Scan(); }));
    m_lblDevice = new Tx11Label(this);
    m_lblDevice->setObjectName(u"lblDevice"_s);
    m_cbSource = combo(u"cbSource"_s);
    m_cbMode = combo(u"cbMode"_s);
    m_cbResolution = combo(u"cbResolution"_s);
    m_cbPageSize = combo(u"cbPageSize"_s);
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(m_btnScan);
    deviceRow->addSpacing(12);
    deviceRow->addWidget(new Tx11Label(u"الماسح الضوئى :"_s, u"Scanner :"_s, this));
    deviceRow->addWidget(m_lblDevice, 1);
    auto* optionsRow = new QHBoxLayout;
    auto addOption = [&](const QString& captionA, const QString& captionE, QComboBox* box) {
        auto* label = new Tx11Label(captionA, captionE, this);
        label->setBuddy(box);
        optionsRow->addWidget(label);
        optionsRow->addWidget(box);
        optionsRow->addSpacing(8);
    };
    addOption(u"المصدر"_s, u"Source"_s, m_cbSource);
    addOption(u"النمط"_s, u"Mode"_s, m_cbMode);
    addOption(u"الدقة"_s, u"Resolution"_s, m_cbResolution);
    addOption(u"حجم الصفحة"_s, u"Page size"_s, m_cbPageSize);
    optionsRow->addStretch(1);

    // The page tools.
    m_btnBack = tool(u"btnBack"_s, u"◀"_s, u"الصفحة السابقة"_s, u"Previous page"_s, &TScanForm::Back);
    m_edPage = number(u"edPage"_s, 4, u"1"_s);
    m_edPage->setReadOnly(true);
    m_btnForward = tool(u"btnForward"_s, u"▶"_s, u"الصفحة التالية"_s, u"Next page"_s, &TScanForm::Forward);
    // In a right-to-left window the Arabic captions swap the two arrows, so each arrow still
    // points the way its page moves on screen.
    if (IsRightToLeft()) {
        m_btnBack->setCaptionA(u"▶"_s);
        m_btnForward->setCaptionA(u"◀"_s);
    }
    m_btnFlipH =
        tool(u"btnFlipH"_s, u"⇆"_s, u"قلب أفقى"_s, u"Flip horizontally"_s, &TScanForm::FlipHorizontally);
    m_btnFlipV = tool(u"btnFlipV"_s, u"⇅"_s, u"قلب رأسى"_s, u"Flip vertically"_s, &TScanForm::FlipVertically);
    m_btnRotateLeft =
        tool(u"btnRotateLeft"_s, u"⟲"_s, u"تدوير لليسار"_s, u"Rotate left"_s, &TScanForm::RotateLeft);
    m_btnRotateRight =
        tool(u"btnRotateRight"_s, u"⟳"_s, u"تدوير لليمين"_s, u"Rotate right"_s, &TScanForm::RotateRight);
    // Default target size for ResizePage, which accepts 1 to 9999 in each direction.
    m_edWidth = number(u"edWidth"_s, 4, u"460"_s);
    m_edHeight = number(u"edHeight"_s, 4, u"640"_s);
    m_btnResize = tool(u"btnResize"_s, u"⤡"_s, u"تغيير الحجم"_s, u"Resize"_s, &TScanForm::ResizePage);
    m_btnDelete = tool(u"btnDelete"_s, u"✕"_s, u"حذف الصفحة"_s, u"Delete the page"_s, &TScanForm::DeletePage);
    m_btnEarlier = tool(u"btnEarlier"_s, u"▲"_s, u"نقل الصفحة للأمام"_s, u"Move the page earlier"_s,
                        &TScanForm::MoveEarlier);
    m_btnLater =
        tool(u"btnLater"_s, u"▼"_s, u"نقل الصفحة للخلف"_s, u"Move the page later"_s, &TScanForm::MoveLater);
    m_btnDuplex =
        tool(u"btnDuplex"_s, u"⇄"_s, u"دمج الوجه الأمامى والخلفى لآخر دفعتين"_s,
             u"Interleave the last two batches (fronts, then backs)"_s, &TScanForm::InterleaveDuplex);
    auto* toolRow = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnBack, m_edPage, m_btnForward, m_btnFlipH,
                                                      m_btnFlipV, m_btnRotateLeft, m_btnRotateRight})
        toolRow->addWidget(w);
    toolRow->addSpacing(12);
    toolRow->addWidget(m_edWidth);
    toolRow->addWidget(new QLabel(u"×"_s, this));
    toolRow->addWidget(m_edHeight);
    toolRow->addWidget(m_btnResize);
    toolRow->addSpacing(12);
    for (QWidget* w : std::initializer_list<QWidget*>{m_btnDelete, m_btnEarlier, m_btnLater, m_btnDuplex})
        toolRow->addWidget(w);
    toolRow->addStretch(1);
    m_status = new QLabel(this);
    m_status->setObjectName(u"lblStatus"_s);
    toolRow->addWidget(m_status);

    // The page.
    m_picture = new QLabel(this);
    m_picture->setObjectName(u"Picture"_s);
    m_picture->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_picture);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMinimumSize(420, 380);
    m_scroll->setBackgroundRole(QPalette::Dark);

    // What Ok writes.
    m_rbPDF = new Tx11RadioButton(u"PDF"_s, u"PDF"_s, this);
    m_rbPDF->setObjectName(u"rbPDF"_s);
    m_rbImage = new Tx11RadioButton(u"IMage"_s, u"Image"_s, this);
    m_rbImage->setObjectName(u"rbImage"_s);
    m_rbTIFF = new Tx11RadioButton(u"TIFF"_s, u"TIFF"_s, this);
    m_rbTIFF->setObjectName(u"rbTIFF"_s);
    auto* kinds = new QButtonGroup(this);
    for (auto* rb : {m_rbPDF, m_rbImage, m_rbTIFF})
        kinds->addButton(rb);
    // PDF is the default output kind. The button group keeps the three choices exclusive.
    m_rbPDF->setChecked(true);
    m_cbType = combo(u"cbType"_s);
    for (auto type : {ScanOutput::ImageType::Bmp, ScanOutput::ImageType::Jpeg, ScanOutput::ImageType::Gif,
                      ScanOutput::ImageType::Tiff})
        m_cbType->addItem(ScanOutput::typeName(type), int(type));
    m_cbType->setCurrentIndex(2); // GIF
    m_chkLandScape = new Tx11CheckBox(u"LandScape"_s, u"LandScape"_s, this);
    m_chkLandScape->setObjectName(u"chkLandScape"_s);
    m_chkStretch = new Tx11CheckBox(u"Stretch"_s, u"Stretch"_s, this);
    m_chkStretch->setObjectName(u"chkStretch"_s);
    // Starts at 80. writeOutput clamps the value to 1–99 and uses it as the quality.
    m_edCompression = number(u"edCompression"_s, 2, u"80"_s);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"ProgressBar1"_s);
    m_progress->setTextVisible(false);
    m_progress->setValue(0);

    auto* outputRow = new QHBoxLayout;
    outputRow->addWidget(m_rbPDF);
    outputRow->addWidget(m_rbImage);
    outputRow->addWidget(m_rbTIFF);
    outputRow->addSpacing(12);
    auto* typeLabel = new Tx11Label(u"نوع "_s, u"Type"_s, this);
    typeLabel->setBuddy(m_cbType);
    outputRow->addWidget(typeLabel);
    outputRow->addWidget(m_cbType);
    outputRow->addSpacing(12);
    outputRow->addWidget(m_chkLandScape);
    outputRow->addWidget(m_chkStretch);
    outputRow->addSpacing(12);
    auto* compressionLabel = new Tx11Label(u"الضغط"_s, u"Compression"_s, this);
    compressionLabel->setBuddy(m_edCompression);
    outputRow->addWidget(compressionLabel);
    outputRow->addWidget(m_edCompression);
    outputRow->addStretch(1);

    m_btnOk = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this);
    m_btnOk->setObjectName(u"btnOk"_s);
    m_btnCancel = new Tx11BitBtn(u"الغاء"_s, u"Cancel"_s, this);
    m_btnCancel->setObjectName(u"btnCancel"_s);
    m_btnClear = new Tx11BitBtn(u"Clear"_s, u"Clear"_s, this);
    m_btnClear->setObjectName(u"btnClear"_s);
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { Ok(); }));
    connect(m_btnCancel, &QPushButton::clicked, this, AbortableSlot([this] { CancelClick(); }));
    connect(m_btnClear, &QPushButton::clicked, this, AbortableSlot([this] { Clear(); }));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_progress, 1);
    buttonRow->addWidget(m_btnClear);
    buttonRow->addWidget(m_btnOk);
    buttonRow->addWidget(m_btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(deviceRow);
    layout->addLayout(optionsRow);
    layout->addLayout(toolRow);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(outputRow);
    layout->addLayout(buttonRow);
    setMinimumSize(760, 560);
    setSizeGripEnabled(true);
}

void TScanForm::findDevice()
{
    // The device and any problem are cleared on every call, so a lookup after a failure starts
    // fresh. A problem is kept in m_deviceProblem rather than raised, so the window still opens;
    // Scan raises it.
    const ScannerSettings::Choice choice = ScannerSettings::chosen();
    m_device.clear();
    m_deviceProblem.clear();
    // An empty name together with a negative index means nothing was chosen in the settings.
    if (choice.name.isEmpty() && choice.index < 0) {
        m_deviceProblem = m_fx->GetBiMsg(MsgNoScanner);
        m_lblDevice->setText(QString());
        return;
    }
    QString error;
    // Finds the chosen scanner among those present, by name or by index. ListScanners' error text
    // is used only in the message.
    const QList<ScannerInfo> scanners = ListScanners(&error);
    const int at = FindScanner(scanners, choice.name, choice.index);
    if (at < 0) {
        // E.g. an empty name with index 2 gives "The scanner is not available: 2", followed by the
        // listing error on a new line when there is one.
        const QString what = choice.name.isEmpty() ? QString::number(choice.index) : choice.name;
        m_deviceProblem =
            m_fx->GetBiMsg(MsgScannerGone) + u' ' + what + (error.isEmpty() ? QString() : u"\n"_s + error);
        m_lblDevice->setText(Isolate(what));
        return;
    }
    // The device name is what ScanDevice::open and ScanJob receive; the label shows the scanner's
    // label text, isolated.
    m_device = scanners[at].name;
    m_lblDevice->setText(Isolate(scanners[at].label()));
}

// The device's own options, with the ones last used with it selected.
void TScanForm::showDeviceOptions()
{
    // Options and all four boxes are reset first, so without a device they stay empty and
    // enableControls disables them.
    m_options = {};
    for (QComboBox* box : {m_cbSource, m_cbMode, m_cbResolution, m_cbPageSize})
        box->clear();
    if (m_device.isEmpty())
        return;
    QString error;
    // Reading the options is quick for a device that is present; a device that cannot be opened
    // now (busy, unplugged) is told at Scan.
    if (auto device = ScanDevice::open(m_device, &error))
        m_options = device->options();
    // The settings remembered for this device, which Scan saves before each batch.
    const ScanSettings last = ScannerSettings::lastUsed(m_device);

    m_cbSource->addItems(m_options.sources);
    // Selects the last used source, or the device's current source when none was saved. An indexOf
    // result of -1 falls back to the first entry.
    m_cbSource->setCurrentIndex(std::max<int>(
        0, int(m_options.sources.indexOf(last.source.isEmpty() ? m_options.source : last.source))));

    // Line art is offered when the options say it is chosen by depth, or when any mode name
    // matches line art, binary, black or halftone (case-insensitive).
    const bool lineart =
        m_options.lineartByDepth ||
        m_options.modes.indexOf(QRegularExpression(u"line ?art|binary|black|halftone"_s,
                                                   QRegularExpression::CaseInsensitiveOption)) >= 0;
    // The mode items carry ScanColour values, not the device's own mode names. Default in the
    // saved settings is shown as Color.
    if (!m_options.modes.isEmpty()) {
        m_cbMode->addItem(BiStr(u"ألوان"_s, u"Color"_s), int(ScanColour::Color));
        m_cbMode->addItem(BiStr(u"رمادى"_s, u"Gray"_s), int(ScanColour::Gray));
        if (lineart)
            m_cbMode->addItem(BiStr(u"أبيض وأسود"_s, u"Line art"_s), int(ScanColour::Lineart));
        const int mode =
            m_cbMode->findData(int(last.colour == ScanColour::Default ? ScanColour::Color : last.colour));
        m_cbMode->setCurrentIndex(std::max(0, mode));
    }

    for (int dpi : m_options.resolutions)
        m_cbResolution->addItem(QString::number(dpi), dpi);
    // Picks the resolution nearest the last used one, or nearest 300 dpi when none was saved. Ties
    // keep the earlier item: with 200 and 400 offered, 300 selects 200. With no resolutions, best
    // stays -1 and nothing is selected.
    const int wanted = last.resolution > 0 ? last.resolution : 300;
    int best = -1;
    for (int i = 0; i < m_cbResolution->count(); ++i)
        if (best < 0 || std::abs(m_cbResolution->itemData(i).toInt() - wanted) <
                            std::abs(m_cbResolution->itemData(best).toInt() - wanted))
            best = i;
    m_cbResolution->setCurrentIndex(best);

    m_cbPageSize->addItems(m_options.pageSizes);
    // Uses the last used page size, or "A4". When that size is not offered, the last entry is
    // selected; with an empty list the index is -1 and nothing is selected.
    const qsizetype page = m_options.pageSizes.indexOf(last.pageSize.isEmpty() ? u"A4"_s : last.pageSize);
    m_cbPageSize->setCurrentIndex(int(page >= 0 ? page : m_options.pageSizes.size() - 1));
}

ScanSettings TScanForm::chosenSettings() const
{
    // A mode or resolution box with no selection leaves that member at ScanSettings' default.
    ScanSettings s;
    s.source = m_cbSource->currentText();
    if (m_cbMode->currentIndex() >= 0)
        s.colour = static_cast<ScanColour>(m_cbMode->currentData().toInt());
    if (m_cbResolution->currentIndex() >= 0)
        s.resolution = m_cbResolution->currentData().toInt();
    s.pageSize = m_cbPageSize->currentText();
    s.extra = m_extraOptions;
    return s;
}

bool TScanForm::isScanning() const
{
    // True only while a job is held and it reports itself running.
    return m_job && m_job->isRunning();
}

void TScanForm::Scan()
{
    // Ignored while a batch is arriving or the output is being written.
    if (isScanning() || m_writing)
        return;
    // Any earlier job is stopped and deleted. The device is then looked up again, so a scanner
    // chosen or connected since opening is found.
    releaseScanner();
    findDevice();
    if (m_device.isEmpty())
        RaiseError(m_deviceProblem);
    // Options are reread only when both sources and modes are empty, i.e. the device could not be
    // opened before. Otherwise the user's choices in the boxes stay.
    if (m_options.sources.isEmpty() && m_options.modes.isEmpty())
        showDeviceOptions();
    const ScanSettings settings = chosenSettings();
    // Remembered before scanning, so the choices come back next time even if this batch fails.
    ScannerSettings::remember(m_device, settings);

    // The new batch begins at the current page count, e.g. 5 pages so far gives a start of 5.
    // batchEnded drops the start again if no page arrives.
    m_batchStarts.append(int(m_pages.size()));
    // File numbering continues from m_nextNumber, so new pages do not take the names of pages
    // already held.
    auto* job = new ScanJob(m_device, settings, m_workFolder, m_nextNumber, 0, this);
    job->setReadLabel(true);
    connect(job, &ScanJob::pageScanned, this, [this](const QString& path) { pageArrived(path); });
    connect(job, &ScanJob::labelFound, this, [this](const QString& text) {
        m_label = text;
        m_status->setText(m_fx->GetBiMsg(MsgLabel).arg(text));
    });
    // Only the job still held in m_job ends the batch.
    connect(job, &ScanJob::finished, this, [this, job](const ScanOutcome& outcome) {
        if (m_job == job) {
            job->deleteLater();
            batchEnded(outcome);
        }
    });
    m_job = job;
    m_status->setText(m_fx->GetBiMsg(MsgScanning));
    job->start();
    enableControls();
}

void TScanForm::pageArrived(const QString& path)
{
    m_pages.append(path);
    // E.g. "picture12.png" gives "12", which raises m_nextNumber to at least 13.
    const QString number = QFileInfo(path).completeBaseName().mid(7); // "picture<n>"
    m_nextNumber = std::max(m_nextNumber, number.toInt() + 1);
    // The first page to arrive is shown. Later arrivals only refresh the count, so the user stays
    // on the page being viewed.
    if (m_current < 0)
        showPage(int(m_pages.size()) - 1);
    else
        showCurrent(); // the page count
    enableControls();
}

void TScanForm::batchEnded(const ScanOutcome& outcome)
{
    // Cleared first, so isScanning is false for enableControls and for the slots on scanFinished.
    m_job = nullptr;
    if (!m_batchStarts.isEmpty() && m_batchStarts.last() >= m_pages.size())
        m_batchStarts.removeLast(); // a batch without pages is no batch
    // A found label keeps its text on the status line; otherwise the page count replaces
    // "Scanning...".
    if (m_label.isEmpty())
        m_status->setText(m_fx->GetBiMsg(MsgPages).arg(m_pages.size()));
    enableControls();
    Q_EMIT scanFinished(outcome);
    // Only NoDocuments and Failed show a message, and only after scanFinished has been emitted.
    switch (outcome.status) {
    case ScanOutcome::Done:
    case ScanOutcome::FeederEmpty:
    case ScanOutcome::Cancelled:
        break;
    case ScanOutcome::NoDocuments:
        ShowError(m_fx->GetBiMsg(MsgFeederEmpty));
        break;
    case ScanOutcome::Failed:
        ShowError(m_fx->GetBiMsg(MsgScanFailed) + u' ' + outcome.message);
        break;
    }
}

void TScanForm::showPage(int index)
{
    // Any out-of-range index, -1 included, means no page: the picture is cleared and the page box
    // is reset to 1.
    if (index < 0 || index >= m_pages.size()) {
        m_current = -1;
        m_picture->clear();
        m_edPage->setText(u"1"_s);
        enableControls();
        return;
    }
    m_current = index;
    showCurrent();
    enableControls();
}

void TScanForm::showCurrent()
{
    // The page file is read again each time, so flips, turns and resizes written to disk appear at
    // once.
    if (m_current < 0)
        return;
    m_edPage->setText(QString::number(m_current + 1));
    QImageReader reader(m_pages[m_current]);
    const QImage image = reader.read();
    // Leaves an 8-pixel margin inside the viewport. An empty room, e.g. before the window is laid
    // out, shows nothing; resizeEvent calls this again.
    const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
    if (image.isNull() || room.isEmpty()) {
        m_picture->clear();
        return;
    }
    m_picture->setPixmap(QPixmap::fromImage(
        image.scaled(room, Qt::KeepAspectRatio,
                     image.width() > 4 * room.width() ? Qt::FastTransformation : Qt::SmoothTransformation)));
    // During a scan, or once a label was found, the status text is left as it is.
    if (m_label.isEmpty() && !isScanning())
        m_status->setText(m_fx->GetBiMsg(MsgPages).arg(m_pages.size()));
}

void TScanForm::enableControls()
{
    // Page browsing stays open during a scan but not during a write, and editing is closed in
    // both. Ok and Clear wait for both to end. Cancel waits only for a write, since during a scan
    // it cancels the job.
    const bool scanning = isScanning();
    const bool busy = scanning || m_writing;
    const bool page = m_current >= 0 && !m_writing;
    m_btnScan->setEnabled(!busy);
    for (QComboBox* box : {m_cbSource, m_cbMode, m_cbResolution, m_cbPageSize})
        box->setEnabled(!busy && box->count() > 0);
    m_btnBack->setEnabled(page && m_current > 0);
    m_btnForward->setEnabled(page && m_current + 1 < m_pages.size());
    // Pages are changed, dropped or reordered only while no batch is arriving.
    for (Tx11SpeedButton* b :
         {m_btnFlipH, m_btnFlipV, m_btnRotateLeft, m_btnRotateRight, m_btnResize, m_btnDelete})
        b->setEnabled(page && !scanning);
    m_btnEarlier->setEnabled(page && !scanning && m_current > 0);
    m_btnLater->setEnabled(page && !scanning && m_current + 1 < m_pages.size());
    // Interleaving needs at least two batches on record.
    m_btnDuplex->setEnabled(!busy && m_batchStarts.size() >= 2);
    m_btnOk->setEnabled(!busy);
    m_btnClear->setEnabled(!busy);
    m_btnCancel->setEnabled(!m_writing);
}

void TScanForm::Back()
{
    if (m_current > 0)
        showPage(m_current - 1);
}

void TScanForm::Forward()
{
    if (m_current >= 0 && m_current + 1 < m_pages.size())
        showPage(m_current + 1);
}

// Each page tool rewrites the current page file in place and then redraws it. A failing tool
// raises MsgPageFailed with the tool's own error text, and the redraw is skipped.
template <typename Tool> void TScanForm::onCurrentPage(Tool tool)
{
    if (m_current < 0 || isScanning())
        return;
    QString error;
    if (!tool(m_pages[m_current], &error))
        RaiseError(m_fx->GetBiMsg(MsgPageFailed) + u' ' + error);
    showCurrent();
}

void TScanForm::FlipHorizontally()
{
    onCurrentPage([](const QString& p, QString* e) { return PageFiles::flip(p, true, e); });
}

void TScanForm::FlipVertically()
{
    onCurrentPage([](const QString& p, QString* e) { return PageFiles::flip(p, false, e); });
}

void TScanForm::RotateLeft()
{
    onCurrentPage(
        [](const QString& p, QString* e) { return PageFiles::rotate(p, PageFiles::Turn::Left, e); });
}

void TScanForm::RotateRight()
{
    onCurrentPage(
        [](const QString& p, QString* e) { return PageFiles::rotate(p, PageFiles::Turn::Right, e); });
}

void TScanForm::ResizePage()
{
    // Out-of-range sizes, e.g. 0 or 10000, raise MsgBadSize before the page is touched.
    const qint64 width = m_edWidth->AsInteger();
    const qint64 height = m_edHeight->AsInteger();
    if (width < 1 || width > 9999 || height < 1 || height > 9999)
        RaiseError(m_fx->GetBiMsg(MsgBadSize));
    onCurrentPage(
        [&](const QString& p, QString* e) { return PageFiles::resize(p, int(width), int(height), e); });
}

void TScanForm::DeletePage()
{
    if (m_current < 0 || isScanning())
        return;
    // The file is removed from the work folder as well as from the list.
    QFile::remove(m_pages[m_current]);
    m_pages.removeAt(m_current);
    // Batches after the page begin one earlier; a batch left empty goes.
    for (int& start : m_batchStarts)
        if (start > m_current)
            --start;
    // Walks backwards, so a removal does not shift entries still to be checked. E.g. starts
    // [0,1,2] minus page 1 become [0,1,1], and the duplicate goes, leaving [0,1]. With 3 pages and
    // starts [0,2], deleting page 2 leaves a start of 2 in a 2-page list, and that start goes.
    for (qsizetype i = m_batchStarts.size() - 1; i >= 0; --i)
        if (m_batchStarts[i] >= m_pages.size() || (i > 0 && m_batchStarts[i] == m_batchStarts[i - 1]))
            m_batchStarts.removeAt(i);
    // Stays on the same index, which now holds the next page, or moves to the new last page; -1
    // when no page is left.
    showPage(std::min(m_current, int(m_pages.size()) - 1));
}

void TScanForm::MoveEarlier()
{
    if (m_current <= 0 || isScanning())
        return;
    // Only the paths are swapped and batch starts stay put, so a page moved across a batch border
    // then counts with the other batch.
    m_pages.swapItemsAt(m_current, m_current - 1);
    showPage(m_current - 1);
}

void TScanForm::MoveLater()
{
    if (m_current < 0 || m_current + 1 >= m_pages.size() || isScanning())
        return;
    m_pages.swapItemsAt(m_current, m_current + 1);
    showPage(m_current + 1);
}

void TScanForm::InterleaveDuplex()
{
    if (isScanning())
        return;
    if (m_batchStarts.size() < 2)
        RaiseError(m_fx->GetBiMsg(MsgDuplexNeedsTwo));
    // The fronts are the second-to-last batch and the backs the last one; e.g. starts [0,4,7] with
    // 10 pages give fronts 4–6 and backs 7–9.
    const int fronts = m_batchStarts[m_batchStarts.size() - 2];
    const int backs = m_batchStarts.last();
    const QStringList merged =
        PageFiles::interleaveDuplex(m_pages.mid(fronts, backs - fronts), m_pages.mid(backs));
    // An empty result means the counts did not fit; the pages are left untouched then.
    if (merged.isEmpty())
        RaiseError(m_fx->GetBiMsg(MsgDuplexCounts));
    // Pages before the fronts stay in place, and the merged pages replace both batches.
    m_pages = m_pages.mid(0, fronts) + merged;
    m_batchStarts.removeLast(); // the two batches are one document now
    showPage(fronts);
}

void TScanForm::Clear()
{
    // The job is stopped first, so no page arrives after the list is emptied. m_nextNumber is
    // kept, so new batches continue the numbering.
    releaseScanner();
    for (const QString& page : std::as_const(m_pages))
        QFile::remove(page);
    m_pages.clear();
    m_batchStarts.clear();
    m_label.clear();
    m_status->clear();
    showPage(-1);
}

void TScanForm::CancelClick()
{
    // During a scan Cancel only asks the job to stop. The window stays open, and batchEnded runs
    // when the job finishes. During a write Cancel does nothing.
    if (isScanning()) {
        m_job->cancel();
        return;
    }
    if (m_writing)
        return;
    releaseScanner();
    reject();
}

void TScanForm::releaseScanner()
{
    // m_job is cleared before stop and delete, so this job no longer passes the m_job check in
    // Scan's finished handler.
    if (m_job) {
        ScanJob* job = m_job;
        m_job = nullptr;
        job->stop();
        delete job;
    }
    enableControls();
}

void TScanForm::emptyWorkFolder()
{
    if (m_workFolder.isEmpty())
        return;
    QDir folder(m_workFolder);
    // Removes files, hidden and system ones included; subfolders are left alone.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

void TScanForm::setOutputKind(OutputKind kind)
{
    (kind == OutputKind::Pdf ? m_rbPDF : kind == OutputKind::Image ? m_rbImage : m_rbTIFF)->setChecked(true);
}

void TScanForm::setImageType(ScanOutput::ImageType type)
{
    // A type that is not in the box gives -1 and clears the selection.
    m_cbType->setCurrentIndex(m_cbType->findData(int(type)));
}

// The target chosen in a save dialog, with the extension added when the name has none; empty when
// the dialog was cancelled.
QString TScanForm::askTarget(const QString& extension)
{
    // E.g. the extension "PDF" gives the filter "PDF files (*.PDF)" and turns a chosen "scan" into
    // "scan.PDF". A name that already has a suffix is kept as typed.
    const QString filter = extension + u" files (*."_s + extension + u')';
    QString target = FileChooser::saveFile(this, windowTitle(), QString(), filter);
    if (!target.isEmpty() && QFileInfo(target).suffix().isEmpty())
        target += u'.' + extension;
    return target;
}

void TScanForm::Ok()
{
    if (isScanning() || m_writing)
        return;
    // The job is released before writing, which frees the device.
    releaseScanner();
    if (m_pages.isEmpty())
        RaiseError(m_fx->GetBiMsg(MsgNoPages));
    // The dialog is accepted only on a true result. A cancelled save dialog returns false, and the
    // window stays open with its pages.
    if (writeOutput())
        accept();
}

bool TScanForm::writeOutput()
{
    // E.g. 0 becomes 1.
    const int quality = std::clamp(int(m_edCompression->AsInteger()), 1, 99);
    // A copy, so the worker thread reads only its own list and never m_pages.
    const QStringList pages = m_pages;
    std::function<bool(const ScanOutput::Progress&, QString*, QStringList*)> write;
    // Each branch asks for the target first, and a cancelled dialog returns before anything is
    // written. The writer is kept as one function, so the threaded run below serves all three
    // kinds.
    if (m_rbPDF->isChecked()) {
        const QString target = askTarget(u"PDF"_s);
        if (target.isEmpty())
            return false;
        ScanOutput::PdfOptions options;
        options.landscape = m_chkLandScape->isChecked();
        options.stretch = m_chkStretch->isChecked();
        options.quality = quality;
        write = [=](const ScanOutput::Progress& progress, QString* error, QStringList* written) {
            if (!ScanOutput::writePdf(pages, target, options, error, progress))
                return false;
            *written = {target};
            return true;
        };
    } else if (m_rbTIFF->isChecked()) {
        const QString target = askTarget(u"TIFF"_s);
        if (target.isEmpty())
            return false;
        write = [=](const ScanOutput::Progress& progress, QString* error, QStringList* written) {
            if (!ScanOutput::writeTiff(pages, target, error, progress))
                return false;
            *written = {target};
            return true;
        };
    } else {
        const auto type = static_cast<ScanOutput::ImageType>(m_cbType->currentData().toInt());
        const QString target = askTarget(ScanOutput::typeName(type));
        if (target.isEmpty())
            return false;
        // Images are named from the chosen name's folder and base name; e.g. "/data/out.gif" gives
        // "/data/out" for writeImages. An empty list of written files counts as failure.
        const QFileInfo info(target);
        const QString base = info.dir().filePath(info.completeBaseName());
        write = [=](const ScanOutput::Progress& progress, QString* error, QStringList* written) {
            *written = ScanOutput::writeImages(pages, base, type, quality, error, progress);
            return !written->isEmpty();
        };
    }

    // The files are written off the interface thread; the window shows the progress meanwhile.
    m_writing = true;
    enableControls();
    // The range is one step longer than the page count and starts at 1, so the bar moves at once.
    // progress(done) sets done + 1; e.g. 3 pages give a range of 0–4 and reach 4 when all are
    // written.
    m_progress->setRange(0, int(pages.size()) + 1);
    m_progress->setValue(1);
    // The worker reaches the bar only through queued calls to the interface thread. The QPointer
    // skips an update once the bar is gone.
    QPointer<QProgressBar> bar = m_progress;
    QString error;
    QStringList written;
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    // The worker uses write, error and written by reference. These locals live until the wait
    // below ends.
    watcher.setFuture(QtConcurrent::run([&, bar] {
        return write(
            [bar](int done) {
                QMetaObject::invokeMethod(
                    bar,
                    [bar, done] {
                        if (bar)
                            bar->setValue(done + 1);
                    },
                    Qt::QueuedConnection);
            },
            &error, &written);
    }));
    // The loop keeps painting and delivering the queued progress updates while ignoring user
    // input. It is skipped when the work has already finished.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool ok = watcher.result();
    m_writing = false;
    m_progress->setValue(0);
    enableControls();
    // On failure the pages stay, so the user can try again.
    if (!ok)
        RaiseError(m_fx->GetBiMsg(MsgWriteFailed) + u' ' + error);
    // m_output lists the written files for outputFiles. The page files are then removed, since the
    // target now holds their content.
    m_output = written;
    for (const QString& page : pages)
        QFile::remove(page);
    m_pages.clear();
    return true;
}

void TScanForm::closeEvent(QCloseEvent* event)
{
    // A close is refused while writeOutput is still waiting for the worker.
    if (m_writing) {
        event->ignore();
        return;
    }
    releaseScanner();
    QDialog::closeEvent(event);
}

void TScanForm::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through CancelClick, so during a scan it cancels the job instead of closing the
    // dialog. It runs under RunAbortable like the button slots.
    if (event->key() == Qt::Key_Escape) {
        RunAbortable([this] { CancelClick(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TScanForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Rescales the page to the new viewport size.
    showCurrent();
}
