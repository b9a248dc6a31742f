/*
 * Builds and runs the window that prints a document's barcode label. The constructor lays out the
 * date, serial, attachments and title editors beside a logo preview. It then fills the title and
 * logo path from the "BarcodeSetting" settings section and proposes the serial one above the last
 * one stored through the session's admin connection. Print checks the typed serial against that
 * stored value, prepares the label definition with the fields and logo path, shows it in the
 * report preview, then stores the serial and the title back. ChangeLogo only records a new picture
 * path and reloads the preview through loadLogo.
 */
#include "TDocBarcodePrint.h"
#include "WindowFrame.h"

#include "Abortable.h"
#include "BarcodeLabel.h"
#include "BiLang.h"
#include "ClientSession.h"
#include "FileChooser.h"
#include "Messages.h"
#include "ProgramPaths.h"
#include "ReportFiles.h"
#include "ReportPreview.h"
#include "Settings.h"
#include "Tx11BitBtn.h"
#include "Tx11Edit.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// Settings section shared by the "Title" key, written by Print, and the "Picture" key, written by
// loadLogo and ChangeLogo.
const QString kSection = u"BarcodeSetting"_s;

// The logo the window starts with until an organisation picks its own.
QImage builtInLogo()
{
    // A 240×160 transparent image with a rounded panel inset 8 pixels on each side (224×144) and
    // one large letter centred on it. loadLogo writes it to disk so the label has a picture file
    // to point at.
    QImage image(240, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(8, 8, 224, 144), 24, 24);
    p.setPen(Qt::white);
    QFont font(u"DejaVu Sans"_s);
    font.setPixelSize(96);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(8, 8, 224, 144), Qt::AlignCenter, u"V"_s);
    return image;
}

} // namespace

TDocBarcodePrint::TDocBarcodePrint(ClientSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_fx(new Tx11Form(this))
{
    setObjectName(u"DocBarcodePrint"_s);
    m_fx->setCaption_a(u"طابع الباركود"_s);
    m_fx->setCaption_e(u"BarCode printer"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSavePosition | Tx11Form::FoSaveSize |
                     Tx11Form::FoAutoFree);
    // Numbered bilingual messages that Print looks up by their Message id through GetBiMsg, in the
    // language in force.
    m_fx->BiStrings.Add(MsgSerialBelowSaved, u"رقم المسلل يجب ان يكون اكبر من الرقم السابق"_s,
                        u"Serial  No must be greater than the saved serial "_s);
    m_fx->BiStrings.Add(MsgInvalidSerial, u"رقم المسلسل غير صحيح"_s, u"Invalid serial No."_s);

    m_date = new QDateEdit(QDate::currentDate(), this);
    m_date->setObjectName(u"edDate"_s);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(u"yyyy/MM/dd"_s);
    m_serial = new Tx11Edit(this);
    m_serial->setObjectName(u"edSerial"_s);
    // Integer entry only, but the field can still be left empty, so Print validates the text
    // through CheckSerial anyway.
    m_serial->setDataEntry(TxDataEntry::DeInteger);
    m_attachments = new QLineEdit(this);
    m_attachments->setObjectName(u"edAttachments"_s);
    m_title = new QLineEdit(this);
    m_title->setObjectName(u"edTitle"_s);
    m_logo = new QLabel(this);
    m_logo->setObjectName(u"imgLogo"_s);
    m_logo->setFixedSize(120, 80);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setFrameShape(QFrame::StyledPanel);

    auto* fields = new QGridLayout;
    // Each row pairs an Arabic and an English caption with its editor. The loop puts the caption
    // in column 0 and the editor in column 1, and only column 1 stretches.
    const std::pair<std::pair<const char16_t*, const char16_t*>, QWidget*> rows[] = {
        {{u"التاريخ :", u"Date :"}, m_date},
        {{u"رقم الوثيقة :", u"Document Serial :"}, m_serial},
        {{u"المرفقات :", u"Attachment :"}, m_attachments},
        {{u"العنوان :", u"Title:"}, m_title},
    };
    int row = 0;
    for (const auto& [caption, editor] : rows) {
        fields->addWidget(
            new Tx11Label(QString::fromUtf16(caption.first), QString::fromUtf16(caption.second), this), row,
            0);
        fields->addWidget(editor, row++, 1);
    }
    fields->setColumnStretch(1, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addWidget(m_logo, 0, Qt::AlignTop);

    auto* print = new Tx11BitBtn(u"طباعة"_s, u"Print"_s, this);
    print->setObjectName(u"btnPrint"_s);
    auto* logo = new Tx11BitBtn(u"تغيير اللوجو"_s, u"Logo change"_s, this);
    logo->setObjectName(u"btnLogo"_s);
    auto* close = new Tx11BitBtn(u"إغلاق"_s, u"Close"_s, this);
    close->setObjectName(u"btnClose"_s);
    // Print and ChangeLogo run inside AbortableSlot, which is what lets them stop partway with
    // RaiseError. Close raises nothing and is connected directly.
    connect(print, &QPushButton::clicked, this, AbortableSlot([this] { Print(); }));
    connect(logo, &QPushButton::clicked, this, AbortableSlot([this] { ChangeLogo(); }));
    connect(close, &QPushButton::clicked, this, [this] { CloseWindowOrFrame(this); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(logo);
    buttons->addStretch();
    buttons->addWidget(print);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(460, 220);

    // Opening: the stored title, the stored logo (the built-in one saved beside the program when
    // none is stored or its file is gone), the next serial and today.
    m_title->setText(ReadSetting(kSection, u"Title"_s, QString()));
    loadLogo();
    // The proposed serial is the last stored one plus one, e.g. a stored 1040 gives 1041.
    m_serial->setText(QString::number(BarcodeLabel::ReadLastSerial(m_session.admin()) + 1));
    m_fx->Loaded();
}

void TDocBarcodePrint::loadLogo()
{
    // The path is always reread from settings, so ChangeLogo only has to save the new path before
    // calling this.
    m_logoPath = ReadSetting(kSection, u"Picture"_s, QString());
    // An empty or vanished path is replaced by the built-in logo, written as "Log.png" in the
    // program folder. Only a successful write updates m_logoPath and the stored setting; after a
    // failed write both keep their old value.
    if (m_logoPath.isEmpty() || !QFileInfo::exists(m_logoPath)) {
        const QString path = CurrentProgramPaths().ProgPath + u"Log.png"_s;
        if (builtInLogo().save(path, "PNG")) {
            m_logoPath = path;
            SaveSetting(kSection, u"Picture"_s, m_logoPath);
        }
    }
    const QImage image(m_logoPath);
    // A path that does not load as an image leaves the label's current pixmap in place. Otherwise
    // the image is scaled into the 120×80 label minus 4 pixels for its frame (116×76), keeping its
    // proportions.
    if (!image.isNull())
        m_logo->setPixmap(QPixmap::fromImage(image).scaled(m_logo->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));
}

void TDocBarcodePrint::ChangeLogo()
{
    // The dialog opens in the folder of the current logo.
    const QString path = FileChooser::openFile(this, BiStr(u"تغيير اللوجو"_s, u"Logo change"_s),
                                               QFileInfo(m_logoPath).absolutePath(),
                                               u"Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"_s);
    // An empty path means the dialog was cancelled, and nothing changes.
    if (path.isEmpty())
        return;
    // A file that does not decode as an image is refused before the setting is touched, so the
    // stored logo stays a loadable picture.
    if (QImage(path).isNull()) {
        ShowError(BiStr(u"الملف ليس صورة: "_s, u"The file is not a picture: "_s) + path);
        return;
    }
    SaveSetting(kSection, u"Picture"_s, path);
    loadLogo();
}

void TDocBarcodePrint::Print()
{
    // The last serial is read again here rather than taken from the opening, so a serial stored
    // since the window opened is checked as well.
    const qint64 last = BarcodeLabel::ReadLastSerial(m_session.admin());
    // A result of 1 shows MsgSerialBelowSaved and 2 shows MsgInvalidSerial. Either way RaiseError
    // ends Print before anything is printed or stored. Any other result lets printing go on.
    switch (BarcodeLabel::CheckSerial(m_serial->text(), last)) {
    case 1:
        RaiseError(m_fx->GetBiMsg(MsgSerialBelowSaved));
    case 2:
        RaiseError(m_fx->GetBiMsg(MsgInvalidSerial));
    default:
        break;
    }
    // Trimmed, so surrounding spaces neither reach the label nor spoil the toLongLong conversion
    // when the serial is stored.
    const QString serial = m_serial->text().trimmed();
    try {
        // Failures while loading or preparing the definition arrive as ReportError and are shown
        // by the handler below. In that case no preview opens.
        const ReportDefinition label = ReportDefinition::load(ReportFile(u"DocBarcodePrint.fr3"_s));
        PreparedReport prepared = BarcodeLabel::Prepare(
            label, {serial, m_date->date(), m_attachments->text(), m_title->text(), m_logoPath});
        // The preview's title always uses the English caption followed by the serial, e.g.
        // "BarCode printer 1041", whichever language is in force.
        ShowReportPreview(this, std::move(prepared), m_fx->Caption_e() + u' ' + serial);
    } catch (const ReportError& e) {
        ShowError(e.text());
    }
    // Stored whether or not the label was printed, also when the definition failed.
    BarcodeLabel::StoreSerial(m_session.admin(), serial.toLongLong());
    // Saved so that the next opening starts with the same title.
    SaveSetting(kSection, u"Title"_s, m_title->text());
}

TDocBarcodePrint* ShowDocBarcode(ClientSession& session, QMdiArea* area)
{
    // Created without a parent. Inside an area the sub-window frame holds it; without one it
    // becomes a top-level window.
    auto* window = new TDocBarcodePrint(session);
    if (area) {
        // The frame around the window carries its title, in the language in force.
        QMdiSubWindow* frame = area->addSubWindow(window);
        // The title is copied once now; the connection below keeps the frame's title in step
        // whenever the window's title changes.
        frame->setWindowTitle(window->windowTitle());
        QObject::connect(window, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
        frame->show();
    }
    // Shown in both cases; without an area, this is what puts the window on screen.
    window->show();
    return window;
}
