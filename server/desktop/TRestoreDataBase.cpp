/*
 * Lets the administrator put the archive database back to a backup set chosen from a month file.
 * The constructor reads the backup folder from the archive's setup data once, and keeps the
 * failure text instead when the archive cannot be opened. FetchSets turns the chosen month and
 * year into a month file, reads its sets into m_sets and the grid row for row, and remembers the
 * file it read. RestoreSelected uses the two together: the grid's selected row indexes m_sets, and
 * that set's position is restored from m_listedFile after the closeConnections callback has
 * released the archive.
 */
#include "TRestoreDataBase.h"

#include "Abortable.h"
#include "BackUpRestoreSQLServer.h"
#include "BiLang.h"
#include "DesktopText.h"
#include "Messages.h"
#include "RestoreChoice.h"
#include "SetupData.h"
#include "TBackupProgress.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11Panel.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TRestoreDataBase::TRestoreDataBase(ConnectionParams archive, QString programFolder,
                                   std::function<void()> closeConnections, QWidget* parent)
    : QDialog(parent), m_archive(std::move(archive)), m_programFolder(std::move(programFolder)),
      m_closeConnections(std::move(closeConnections))
{
    setObjectName(u"TRestoreDataBase"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"إسترجاع قاعدة بيانات"_s);
    m_form->setCaption_e(u"Restore Database"_s);
    m_form->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize | Tx11Form::FoSavePosition);
    auto* heading = new Tx11Panel(u"استعادة البيانات"_s, u"Restore Data"_s, this);
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setMinimumHeight(36);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);

    const QDate today = QDate::currentDate();
    m_cmbMonth = new QComboBox(this);
    m_cmbMonth->setObjectName(u"cmbMonth"_s);
    for (int m = 1; m <= 12; ++m)
        m_cmbMonth->addItem(QString::number(m));
    // The items hold 1 to 12 in order, so the index is the month less one; the year starts as the
    // current one.
    m_cmbMonth->setCurrentIndex(today.month() - 1);
    m_edtYear = new QLineEdit(QString::number(today.year()), this);
    m_edtYear->setObjectName(u"edtYear"_s);
    m_edtYear->setMaxLength(4);
    // Only digits, up to four, are accepted, but an empty or short year still gets through;
    // judging it is left to checkDate when the sets are fetched.
    m_edtYear->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,4}"_s), this));
    m_edtYear->setMaximumWidth(80);
    m_btnFetch = new Tx11BitBtn(this);
    m_btnFetch->setObjectName(u"btnFetch"_s);
    m_btnFetch->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(m_btnFetch, &QPushButton::clicked, this, AbortableSlot([this] { FetchSets(); }));

    auto* chooser = new QHBoxLayout;
    chooser->addWidget(m_cmbMonth);
    chooser->addWidget(m_edtYear);
    chooser->addWidget(m_btnFetch);
    chooser->addStretch();

    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(u"grdSets"_s);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    showHeaders();
    // BiStr picks the text for the language in force when it is called, so the headers are set
    // again on each language change.
    connect(m_form, &Tx11Form::OnLangChange, this, [this] { showHeaders(); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, AbortableSlot([this] { RestoreSelected(); }));

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    m_btnCancel = okCancel.cancel;
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { RestoreSelected(); }));
    QHBoxLayout* buttons = okCancel.row;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(chooser);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // Also the size it first opens with: the window keeps the size it was last given.
    setMinimumSize(420, 340);

    // A connection of its own that goes out of scope when the constructor ends; only the backup
    // folder or the error text is kept.
    Tx11AdoConnection connection(m_archive);
    if (connection.Open())
        m_backupFolder = LoadSetupData(connection, m_programFolder).BackupPath;
    else
        m_loadError = connection.ErrorMessage();
    m_form->Loaded();
}

void TRestoreDataBase::showHeaders()
{
    m_grid->setHorizontalHeaderLabels(
        {BiStr(u"رقم النسخة"_s, u"Backup #"_s), BiStr(u"تاريخ النسخة"_s, u"Backup Date"_s)});
}

QString TRestoreDataBase::monthFile() const
{
    return RestoreChoice::monthFile(m_backupFolder, m_edtYear->text(), m_cmbMonth->currentText());
}

bool TRestoreDataBase::FetchSets()
{
    // Cleared first so that a refused date, a missing file or a read error leaves an empty list,
    // and RestoreSelected then has nothing to act on.
    m_grid->setRowCount(0);
    m_sets.clear();
    m_listedFile.clear();
    if (const int message = RestoreChoice::checkDate(m_edtYear->text(), m_cmbMonth->currentText())) {
        ShowMsg(RestoreChoice::Message(message));
        (message == 3 ? static_cast<QWidget*>(m_cmbMonth) : m_edtYear)->setFocus();
        return false;
    }
    const QString file = monthFile();
    if (!BackUpRestoreSQLServer::IsSQlFileExist(file)) {
        ShowMsg(RestoreChoice::Message(5));
        return false;
    }
    try {
        m_sets = MonthFile::read(file).sets;
    } catch (const BackupError& e) {
        ShowError(e.message());
        return false;
    }
    // Set only after a successful read, so the file a restore reads is the one whose sets are
    // listed.
    m_listedFile = file;
    m_grid->setRowCount(int(m_sets.size()));
    for (int row = 0; row < int(m_sets.size()); ++row) {
        const BackupSetInfo& set = m_sets[size_t(row)];
        auto* number = new QTableWidgetItem(DesktopText::isolated(QString::number(set.position)));
        auto* date = new QTableWidgetItem(
            DesktopText::isolated(set.finishTime.toLocalTime().toString(u"yyyy-MM-dd hh:mm:ss"_s)));
        m_grid->setItem(row, 0, number);
        m_grid->setItem(row, 1, date);
    }
    m_grid->resizeColumnToContents(0);
    if (!m_sets.empty()) {
        // The last set of the file is preselected, so OK (the default button) restores it without
        // first clicking a row.
        m_grid->selectRow(int(m_sets.size()) - 1);
        m_grid->setFocus();
    }
    return true;
}

bool TRestoreDataBase::RestoreSelected()
{
    const int row = m_grid->currentRow();
    // The current row must also be selected, because the current cell can stay on a row whose
    // selection was cleared; the size check keeps the row inside m_sets.
    if (row < 0 || row >= int(m_sets.size()) || !m_grid->item(row, 0)->isSelected())
        return false;
    if (!Sure(RestoreChoice::Message(2)))
        return false;
    const int position = m_sets[size_t(row)].position;
    // Runs only after the yes, so a refusal leaves the sessions and the daily backup untouched.
    if (m_closeConnections)
        m_closeConnections();

    TBackupProgress progress(this);
    // No Cancel button. The bar goes to 1 before the restore and to 3 only on success, and Finish
    // closes the window either way.
    progress.Start(TBackupProgress::restoreCaption(), false);
    progress.Step(1);
    BackUpRestoreSQLServer restorer(m_archive);
    bool restored = false;
    // The restore runs beside the event loop so the progress window keeps painting; `restored` is
    // set inside the lambda and read after RunBesideEvents returns.
    RunBesideEvents([&] { restored = restorer.RestoreSQLDataBase(m_listedFile, position); });
    if (restored)
        progress.Step(3);
    progress.Finish();
    if (!restored) {
        ShowError(RestoreChoice::Message(6) + u"\n"_s + restorer.errorMessage());
        return false;
    }
    ShowMsg(RestoreChoice::Message(1));
    // Accepted is what the tray takes as the sign to end the program.
    accept();
    return true;
}
