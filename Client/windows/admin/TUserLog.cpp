/*
 * Shows one user's log for a date range in a read-only grid. The dialog owns a ClientDataSet of
 * User_log rows with calculated operation, date and time text, and a read-only TxDataSource sits
 * between it and the grid. m_from and m_to hold the range as integer dates and are shown in two
 * read-only boxes; a box's calendar button sets one, and Backspace sets one to 0. Search closes
 * the source, sets the criteria from the user id and the range, and opens it again. The range
 * starts as today and is searched once when the dialog opens.
 */
#include "TUserLog.h"

#include "Abortable.h"
#include "BiLang.h"
#include "ClientDataSet.h"
#include "ClientSession.h"
#include "FileChooser.h"
#include "IntDates.h"
#include "Messages.h"
#include "OpenFailure.h"
#include "ReportPreview.h"
#include "ReportRows.h"
#include "TAskForRangeF.h"
#include "TT11FormCalendar.h"
#include "Tx11BitBtn.h"
#include "Tx11EditButton.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11SpeedButton.h"
#include "Tx11dbGrid.h"
#include "TxDataSource.h"
#include "UserLogRules.h"

#include <QDate>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSaveFile>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TUserLog::TUserLog(ClientSession& session, qint32 userId, QWidget* parent)
    : QDialog(parent), m_session(session), m_userId(userId), m_fx(new Tx11Form(this))
{
    setObjectName(u"UserLog"_s);
    m_fx->setCaption_a(u"سجل مستخدم"_s);
    m_fx->setCaption_e(u"User Log"_s);
    // m_rows has no Qt parent; the destructor deletes it.
    m_rows = new ClientDataSet(session.connection(), u"User_log"_s);
    m_source = new TxDataSource(this);
    m_source->setReadOnly(true);
    using Row = ClientDataSet::RowValues;
    // The operation's name is derived from the security, folder and document operation codes
    // together.
    m_rows->addCalculatedField(u"Operation"_s, ClientColumn::Kind::Text, [](const Row& row) -> QVariant {
        return LogOperationName(row(u"Op_security"_s).toInt(), row(u"Op_folder"_s).toInt(),
                                row(u"Op_doc"_s).toInt());
    });
    m_rows->addCalculatedField(u"LogDateText"_s, ClientColumn::Kind::Text, [](const Row& row) -> QVariant {
        return LogDateText(row(u"Log_date"_s).toInt());
    });
    m_rows->addCalculatedField(u"LogTimeText"_s, ClientColumn::Kind::Text, [](const Row& row) -> QVariant {
        return LogTimeText(row(u"Log_time"_s).toInt());
    });

    m_grid = new Tx11dbGrid(this);
    m_grid->setObjectName(u"dbgLog"_s);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const struct
    {
        const char16_t* field;
        const char16_t* a;
        const char16_t* e;
        int width;
    } columns[] = {{u"User_id", u"#", u"#", 40},
                   {u"LogDateText", u"التاريخ", u"Date", 90},
                   {u"LogTimeText", u"الوقت", u"Time", 90},
                   {u"Operation", u"الاجراء", u"Operation", 170},
                   {u"OP_Remarks", u"ملحوظة", u"Remark", 260}};
    for (const auto& c : columns) {
        Tx11dbGridColumn* column = m_grid->addColumn(QString::fromUtf16(c.field));
        column->title()->setCaptionA(QString::fromUtf16(c.a));
        column->title()->setCaptionE(QString::fromUtf16(c.e));
        column->setWidth(c.width);
        // The grid has no edit triggers and every column is read-only, so the log cannot be
        // changed here.
        column->setReadOnly(true);
    }

    m_edFrom = new Tx11EditButton(this);
    m_edFrom->setObjectName(u"edFrom"_s);
    m_edTo = new Tx11EditButton(this);
    m_edTo->setObjectName(u"edTo"_s);
    for (Tx11EditButton* box : {m_edFrom, m_edTo}) {
        box->setReadOnly(true);
        // The filter lets Backspace clear a date box.
        box->installEventFilter(this);
    }
    m_btnSearch = new Tx11SpeedButton(this);
    m_btnSearch->setObjectName(u"btnSearch"_s);
    m_btnSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_btnSearch->setHintA(u"بحث فى فترة زمنية محددة"_s);
    m_btnSearch->setHintE(u"Search in specific period "_s);
    m_lblUserName = new Tx11Label(this);
    m_lblUserName->setObjectName(u"lblUserName"_s);

    m_btnClear = new Tx11BitBtn(u"حذف سجل مستخدم"_s, u"Clear Log"_s, this);
    m_btnClear->setObjectName(u"btnClearLog"_s);
    m_btnPrint = new Tx11BitBtn(u"طباعة"_s, u"Print"_s, this);
    m_btnPrint->setObjectName(u"btnPrint"_s);
    m_btnExport = new Tx11BitBtn(u"تصدير CSV"_s, u"Export CSV"_s, this);
    m_btnExport->setObjectName(u"btnExport"_s);
    auto* btnOk = new Tx11BitBtn(u"موافق"_s, u"Ok"_s, this);
    btnOk->setObjectName(u"btnOk"_s);
    // Escape acts as OK.
    btnOk->setHotKey(QKeySequence(Qt::Key_Escape));

    connect(m_btnSearch, &QToolButton::clicked, this, AbortableSlot([this] { Search(); }));
    connect(m_edFrom, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pick(m_from); }));
    connect(m_edTo, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pick(m_to); }));
    connect(m_btnClear, &QPushButton::clicked, this, AbortableSlot([this] { ClearLog(); }));
    connect(m_btnExport, &QPushButton::clicked, this, AbortableSlot([this] { ExportCsv(); }));
    connect(m_btnPrint, &QPushButton::clicked, this, AbortableSlot([this] { Print(); }));
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // The source is closed before the dialog is accepted.
        m_source->close();
        accept();
    });
    connect(m_source, &TxDataSource::currentRowChanged, this, [this] {
        // The label shows the current row's User_name, or only the caption when the source is
        // closed or has no current row.
        const QString name = m_source->isActive() && m_source->recNo() >= 0
                                 ? m_source->fieldValue(u"User_name"_s).toString()
                                 : QString();
        m_lblUserName->setCaptionA(u"اسم المستخدم : "_s + name);
        m_lblUserName->setCaptionE(u"User Name :"_s + name);
    });

    auto* range = new QHBoxLayout;
    range->addWidget(new Tx11Label(u"من :"_s, u"From"_s, this));
    range->addWidget(m_edFrom);
    range->addWidget(new Tx11Label(u"إلى"_s, u"To"_s, this));
    range->addWidget(m_edTo);
    range->addWidget(m_btnSearch);
    range->addStretch();
    range->addWidget(m_lblUserName);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnClear);
    buttons->addWidget(m_btnPrint);
    buttons->addWidget(m_btnExport);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(760, 460);

    m_grid->setDataSource(m_source);
    // The grid reads the source, and the source reads m_rows.
    m_source->setDataSet(m_rows);
    m_fx->Loaded();
    const qint32 today = DateToInt(QDate::currentDate());
    setRange(today, today);
    // The first search runs through OpenOrShowFailure, so an open failure is reported rather than
    // thrown out of the constructor.
    OpenOrShowFailure([this] { Search(); });
}

TUserLog::~TUserLog()
{
    // The grid and the source are detached from m_rows before it is deleted, since both still
    // refer to it.
    m_grid->setDataSource(nullptr);
    m_source->setDataSet(nullptr);
    delete m_rows;
}

void TUserLog::setRange(qint32 from, qint32 to)
{
    m_from = from;
    m_to = to;
    showDates();
}

void TUserLog::showDates()
{
    // Each box is drawn by LogDateBoxText for the current layout direction, including a date of 0.
    m_edFrom->setText(LogDateBoxText(m_from, IsRightToLeft()));
    m_edTo->setText(LogDateBoxText(m_to, IsRightToLeft()));
}

void TUserLog::Search()
{
    // The source is closed while the criteria change and opened again with the new rows.
    m_source->close();
    m_rows->setParams(UserLogCriteria(m_userId, m_from, m_to));
    m_source->open();
}

void TUserLog::pick(qint32& date)
{
    // The date is set to today before the calendar opens, so cancelling leaves today in place. For
    // example, a box cleared to 0 and then cancelled holds today's date.
    date = DateToInt(QDate::currentDate());
    showDates();
    int chosen = date;
    if (SelectDate(chosen, false)) {
        date = chosen;
        showDates();
    }
}

bool TUserLog::eventFilter(QObject* watched, QEvent* event)
{
    // Backspace in either box sets that end of the range to 0 and consumes the key. It does not
    // search again.
    if ((watched == m_edFrom || watched == m_edTo) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        (watched == m_edFrom ? m_from : m_to) = 0;
        showDates();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TUserLog::ClearLog()
{
    qint32 from = 0;
    qint32 to = 0;
    // The range to clear is asked for separately from the shown range. The grid is not searched
    // again, so it keeps its current rows until the next Search.
    if (GetDateRange(from, to, this))
        m_session.security().CLearUserLog(m_userId, from, to);
}

void TUserLog::Print()
{
    // A missing or broken report definition is no error here: the list just stays as it is.
    m_grid->setUpdatesEnabled(false);
    if (m_source->isActive())
        PrintReport(this, u"UserLog.fr3"_s, ReportRows::UserLog(*m_rows));
    m_grid->setUpdatesEnabled(true);
}

void TUserLog::ExportCsv()
{
    const QString path = FileChooser::saveFile(this, BiStr(u"تصدير السجل"_s, u"Export the log"_s),
                                               u"UserLog.csv"_s, u"CSV (*.csv)"_s);
    // An empty path means the save dialog was cancelled.
    if (path.isEmpty())
        return;
    const std::vector<UserLogRow> rows =
        m_source->isActive() ? UserLogExportRows(*m_rows) : std::vector<UserLogRow>();
    QSaveFile file(path);
    // QSaveFile writes to a temporary file, and only commit replaces the target. A failure to
    // open, write or commit shows the path with the file's error text, and the target is left as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(UserLogCsv(UserLogCsvHeader(), rows)) < 0 ||
        !file.commit())
        ShowError(BiStr(u"تعذرت كتابة الملف "_s, u"Could not write the file "_s) + path + u": "_s +
                  file.errorString());
}

void ShowUserLog(ClientSession& session, qint32 User_id, QWidget* parent)
{
    TUserLog window(session, User_id, parent);
    // The dialog lives on the stack and runs modally; its result is not used.
    window.exec();
}
