/*
 * Shows a document's version history in a modeless window. The constructor builds the header
 * labels and the grid, reads the Doc_His rows filtered by the document id, fills the grid through
 * fill, and sets captions and header values through showCaptions. changeEvent repeats showCaptions
 * when the layout direction changes. kColumns and kHeader tie each grid column and header slot to
 * its field name and its two captions. ShowDocHistory creates the window and deletes it again when
 * the rows could not be read.
 */
#include "TDocHistory.h"

#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "FileSize.h"
#include "Messages.h"
#include "ReportPreview.h"
#include "ReportRows.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Label.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ColumnDef
{
    const char16_t* field;
    const char16_t* captionA;
    const char16_t* captionE;
};

// Indexed by the Column enum, so the entries must stay in the same order as its values.
const ColumnDef kColumns[TDocHistory::ColumnCount] = {
    {u"Doc_id", u"رقم المستند", u"Doc. No."}, {u"Doc_name", u"اسم المستند", u"Name"},
    {u"Date_in", u"التاريخ", u"Date"},        {u"Time_In", u"الوقت", u"Time"},
    {u"Doc_ver", u"الإصدار", u"Version"},     {u"Class_name", u"التصنيف", u"Class"},
    {u"Remarks", u"العملية", u"Operation"},   {u"User_name", u"المستخدم", u"User"},
    {u"SizeDB", u"الحجم", u"Size"},           {u"VerCaption", u"مجلد الإصدار", u"Version folder"},
};

// Six slots shown two per row; m_values and headerValue use the same indices.
const ColumnDef kHeader[6] = {
    {u"Doc_name", u"اسم المستند:", u"Name:"},
    {u"Caption", u"المجلد:", u"Folder:"},
    {u"Class_name", u"التصنيف:", u"Class:"},
    {u"Status", u"الحالة:", u"Status:"},
    {u"CurrentVer", u"الإصدار الحالي:", u"Current version:"},
    {u"GenRemark", u"ملاحظات:", u"Remarks:"},
};

// Mixed digits and letters read in their own order in a right-to-left cell.
QString isolated(const QString& text)
{
    // U+2068 and U+2069 are the Unicode first-strong isolate and pop-directional-isolate marks, so
    // "12:30" keeps its order inside Arabic text.
    return QChar(0x2068) + text + QChar(0x2069);
}

} // namespace

QString FormatDigitMask(qint64 value, const QString& mask)
{
    // The sign is taken off here and put back at the end, so -930 with "##:##" gives "-9:30".
    QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    qsizetype next = digits.size();
    // The mask is read from its right end, each "#" taking the next digit from the right. 12345
    // with "##:##" builds "23:45", and the leftover "1" is prepended after the loop, giving
    // "123:45".
    for (qsizetype i = mask.size() - 1; i >= 0; --i) {
        if (mask[i] == u'#') {
            // Once the digits run out the rest of the mask is dropped: 5 with "##:##" gives "5".
            if (next == 0)
                break;
            out.prepend(digits[--next]);
        } else {
            // A literal only stands between digits.
            bool digitBefore = next > 0;
            // A literal with no digit left to its left is dropped as well, so 45 gives "45", not
            // ":45".
            if (!digitBefore)
                break;
            out.prepend(mask[i]);
        }
    }
    out.prepend(digits.left(next));
    if (value < 0)
        out.prepend(u'-');
    return out;
}

TDocHistory::TDocHistory(ClientSession& session, qint32 docId, QWidget* parent)
    : QWidget(parent, Qt::Window), m_fx(new Tx11Form(this)),
      m_rows(std::make_unique<ClientDataSet>(session.connection(), u"Doc_His"_s)),
      m_grid(new QTableWidget(0, ColumnCount, this)),
      m_btnPrint(new Tx11BitBtn(u"طباعة"_s, u"Print"_s, this)),
      m_btnOk(new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this))
{
    setObjectName(u"DocHistory"_s);
    m_fx->setCaption_a(u"تاريخ الوثيقة"_s);
    m_fx->setCaption_e(u"Document History"_s);
    m_fx->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize | Tx11Form::FoAutoFree);
    // Messages 1 and 2 are the two status texts that statusText chooses between.
    m_fx->BiStrings.Add(1, u"فى الارشيف"_s, u"In Archive"_s);
    m_fx->BiStrings.Add(2, u"خارج الارشيف"_s, u"Checked out"_s);

    auto* header = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        auto* label = new Tx11Label(QString::fromUtf16(kHeader[i].captionA),
                                    QString::fromUtf16(kHeader[i].captionE), this);
        m_values[i] = new QLabel(this);
        m_values[i]->setObjectName(u"lbl"_s + QString::fromUtf16(kHeader[i].field));
        m_values[i]->setTextFormat(Qt::PlainText);
        m_values[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Slot i goes to row i/2, with its label in column (i%2)*2 and its value to the right.
        // Slot 3 lands in row 1, label column 2, value column 3, which is why columns 1 and 3
        // stretch.
        header->addWidget(label, i / 2, (i % 2) * 2);
        header->addWidget(m_values[i], i / 2, (i % 2) * 2 + 1);
    }
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);

    m_grid->setObjectName(u"grdHistory"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    m_btnPrint->setObjectName(u"btnPrint"_s);
    connect(m_btnPrint, &QPushButton::clicked, this, [this] {
        // A missing or broken report file is said, rather than the button doing nothing.
        QString error;
        // The report is fed from the same rows as the grid; the error text is shown when
        // PrintReport returns false.
        if (!PrintReport(this, u"DocHist.fr3"_s, ReportRows::DocHistory(*m_rows), {}, &error))
            ShowError(error);
    });
    m_btnOk->setObjectName(u"btnOk"_s);
    connect(m_btnOk, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnPrint);
    buttons->addStretch();
    buttons->addWidget(m_btnOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    setMinimumSize(760, 360);
    resize(900, 480);

    // The parameter filters the version table on the document id; the rows are read once, here.
    m_rows->setParams(u" [Doc_Ver].[Doc_id] ="_s + QString::number(docId));
    // When open fails the grid stays empty and isOpen reports false, which ShowDocHistory checks.
    if (m_rows->open())
        fill();
    // Set only after the widgets exist, so a layout-direction change during construction does not
    // reach showCaptions early.
    m_built = true;
    showCaptions();
    m_fx->Loaded();
}

TDocHistory::~TDocHistory() = default;

bool TDocHistory::isOpen() const
{
    return m_rows->isOpen();
}

QString TDocHistory::errorText() const
{
    return m_rows->errorText();
}

QLabel* TDocHistory::headerValue(int index) const
{
    return index >= 0 && index < 6 ? m_values[index] : nullptr;
}

QString TDocHistory::statusText() const
{
    if (!m_rows->isOpen() || m_rows->recordCount() == 0)
        return {};
    // Status comes from the first row: 0 and 1 pick messages 1 and 2, and any other value shows
    // empty.
    const int status = m_rows->value(0, u"Status_id"_s).toInt();
    return status == 0 ? m_fx->GetBiMsg(1) : status == 1 ? m_fx->GetBiMsg(2) : QString();
}

void TDocHistory::fill()
{
    const ClientDataSet& rows = *m_rows;
    // Grid rows follow the dataset's rows one to one and in the same order.
    m_grid->setRowCount(rows.recordCount());
    for (int row = 0; row < rows.recordCount(); ++row) {
        for (int column = 0; column < ColumnCount; ++column) {
            const QString field = QString::fromUtf16(kColumns[column].field);
            QString text;
            switch (column) {
            case ColDate:
                // toLongLong turns an empty or non-numeric value into 0, which the mask shows as
                // "0".
                text = isolated(FormatDigitMask(rows.value(row, field).toLongLong(), u"####-##-##"_s));
                break;
            case ColTime:
                text = isolated(FormatDigitMask(rows.value(row, field).toLongLong(), u"##:##"_s));
                break;
            case ColSize:
                // The size column reads Doc_size as a number, not the SizeDB field named in
                // kColumns.
                text = isolated(FileSizeToString(rows.value(row, u"Doc_size"_s).toDouble()));
                break;
            default:
                text = rows.value(row, field).toString();
                break;
            }
            auto* item = new QTableWidgetItem(text);
            // The numeric columns align to the trailing edge, which flips with the layout
            // direction.
            if (column == ColDocId || column == ColVersion || column == ColSize)
                item->setTextAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
            m_grid->setItem(row, column, item);
        }
    }
    m_grid->resizeColumnsToContents();
}

void TDocHistory::showCaptions()
{
    for (int column = 0; column < ColumnCount; ++column)
        m_grid->setHorizontalHeaderItem(
            column, new QTableWidgetItem(BiStr(QString::fromUtf16(kColumns[column].captionA),
                                               QString::fromUtf16(kColumns[column].captionE))));
    // With no rows the header values keep their previous text, which is empty after construction.
    if (!m_rows->isOpen() || m_rows->recordCount() == 0)
        return;
    for (int i = 0; i < 6; ++i) {
        const QString field = QString::fromUtf16(kHeader[i].field);
        // Status is computed from Status_id; every other slot shows the first row's field.
        m_values[i]->setText(field == u"Status"_s ? statusText() : m_rows->value(0, field).toString());
    }
}

void TDocHistory::changeEvent(QEvent* event)
{
    // m_built keeps this from running before the grid and labels exist.
    if (event->type() == QEvent::LayoutDirectionChange && m_built)
        showCaptions();
    QWidget::changeEvent(event);
}

void TDocHistory::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

TDocHistory* ShowDocHistory(ClientSession& session, QWidget* parent, qint32 docId)
{
    auto* history = new TDocHistory(session, docId, parent);
    // On a read failure the window is deleted at once; the caller gets nullptr and the message.
    if (!history->isOpen()) {
        ShowError(history->errorText());
        delete history;
        return nullptr;
    }
    history->show();
    return history;
}
