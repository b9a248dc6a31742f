/*
 * Builds and runs the backup options dialog. When the dialog is built, load reads the archive's
 * setup record through its own connection and copies it into the controls. The four lists keep
 * each choice's stored value as item data, so the shown text can differ from what is saved. On Ok
 * the controls become "Name=value" assignments, applied in turn to a BackupOptions made from the
 * loaded record. The first refused assignment stops everything and returns focus to its control;
 * only when all pass is the record saved and kept.
 */
#include "TBackupOptions.h"

#include "Abortable.h"
#include "BackupOptions.h"
#include "BiLang.h"
#include "Messages.h"
#include "SetupData.h"
#include "Tx11AdoConnection.h"
#include "Tx11BitBtn.h"
#include "Tx11CheckBox.h"
#include "Tx11Edit.h"
#include "Tx11EditButton.h"
#include "Tx11Form.h"
#include "Tx11Label.h"
#include "Tx11TabSheet.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// A tick as the text the assignments carry.
QString flag(bool on)
{
    return on ? u"True"_s : u"False"_s;
}

QComboBox* choiceList(const QStringList& choices, QWidget* parent)
{
    // Each item's data keeps the choice itself while its text may show something else, so
    // okClicked reads currentData and never the shown text.
    auto* box = new QComboBox(parent);
    for (const QString& choice : choices)
        // A blank separator would show as nothing at all.
        box->addItem(choice == u" "_s ? QString(QChar(0x2423)) : choice, choice);
    return box;
}

// Shows the stored value. One that is none of the choices (archives keep the older formats
// "dd/mm/yyyy" and "hh:mm:ss" until someone chooses) is shown as it is, without a value of its own,
// and is kept as it is unless another choice is made.
void choose(QComboBox* box, const QString& value)
{
    // A non-empty value that is none of the choices gets an item with text but null data, which
    // okClicked skips. An empty value matches nothing and leaves the list at index -1, which
    // okClicked also skips. Either way the stored value survives.
    int index = box->findData(value);
    if (index < 0 && !value.isEmpty()) {
        box->addItem(value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// The refused characters as a pattern that matches any text without them.
QRegularExpression withoutRefused()
{
    // Escaping keeps each refused character literal inside the bracket set. The validator wants
    // the whole text to match, so typing or pasting any refused character is rejected.
    return QRegularExpression(u"[^"_s + QRegularExpression::escape(BackupOptions::refusedNameCharacters()) +
                              u"]*"_s);
}

} // namespace

TBackupOptions::TBackupOptions(ConnectionParams archive, QString programFolder, QWidget* parent)
    : QDialog(parent), m_archive(std::move(archive)), m_programFolder(std::move(programFolder))
{
    setObjectName(u"TBackupOptions"_s);
    m_form = new Tx11Form(this);
    m_form->setCaption_a(u"خيارات النسخ الاحتياطية"_s);
    m_form->setCaption_e(u"Backup options"_s);
    m_form->setOptions(Tx11Form::FoAutoCenter | Tx11Form::FoSaveSize);

    m_pages = new QTabWidget(this);
    auto* backupPage = new Tx11TabSheet(u"خيارات النسخ الاحتياطية"_s, u"Backup Option"_s, m_pages);
    auto* namePage = new Tx11TabSheet(u"File Name Format"_s, u"File Name Format"_s, m_pages);

    m_chkDoBackup = new Tx11CheckBox(u"عمل نسخة احتياطية"_s, u"Do Backup"_s, backupPage);
    m_chkDoBackup->setObjectName(u"chkDoBackup"_s);
    m_edtBackupPath = new Tx11EditButton(backupPage);
    m_edtBackupPath->setObjectName(u"edtBackupPath"_s);
    m_edtBackupPath->setMinimumWidth(320);
    connect(m_edtBackupPath, &Tx11EditButton::ButtonClick, this, AbortableSlot([this] { pickFolder(); }));
    m_edtBackupCount = new Tx11Edit(backupPage);
    m_edtBackupCount->setObjectName(u"edtBackupCount"_s);
    m_edtBackupCount->setDataEntry(TxDataEntry::DeInteger);
    m_edtBackupCount->setMaximumWidth(80);
    auto* backupFields = new QFormLayout;
    backupFields->addRow(m_chkDoBackup);
    backupFields->addRow(new Tx11Label(u"مسار النسخة الاحتياطية"_s, u"Backup path"_s, backupPage),
                         m_edtBackupPath);
    backupFields->addRow(new Tx11Label(u"عدد النسخ الاحتياطية"_s, u"Backup count"_s, backupPage),
                         m_edtBackupCount);
    auto* backupLayout = new QVBoxLayout(backupPage);
    backupLayout->addLayout(backupFields);
    backupLayout->addStretch();

    m_chkEnableFormat =
        new Tx11CheckBox(u"اتاحة عمل صيغة لاسم الملف"_s, u"Enable File Name Format "_s, namePage);
    m_chkEnableFormat->setObjectName(u"chkEnableFormat"_s);
    // A single validator, owned by the dialog, serves both the prefix and the postfix.
    const auto nameValidator = new QRegularExpressionValidator(withoutRefused(), this);
    m_edtPrefix = new QLineEdit(namePage);
    m_edtPrefix->setObjectName(u"edtPrefix"_s);
    m_edtPrefix->setValidator(nameValidator);
    m_edtPostfix = new QLineEdit(namePage);
    m_edtPostfix->setObjectName(u"edtPostfix"_s);
    m_edtPostfix->setValidator(nameValidator);
    m_cmbDateFormat = choiceList(BackupOptions::dateFormats(), namePage);
    m_cmbDateSeparator = choiceList(BackupOptions::dateSeparators(), namePage);
    m_cmbTimeFormat = choiceList(BackupOptions::timeFormats(), namePage);
    m_cmbNameSeparator = choiceList(BackupOptions::nameSeparators(), namePage);
    m_lstNameParts = new QListWidget(namePage);
    m_lstNameParts->setObjectName(u"lstNameParts"_s);
    // The four rows are, in fixed order, the original name, date, time and user id; load,
    // showNameParts and okClicked all index them by that order.
    for (int i = 0; i < 4; ++i)
        m_lstNameParts->addItem(QString());
    // The original name is always part of the name: shown ticked, and nobody can untick it.
    m_lstNameParts->item(0)->setFlags(Qt::ItemIsSelectable);
    for (int i = 1; i < 4; ++i)
        m_lstNameParts->item(i)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // Tall enough for four rows, the frame on both sides and a few spare pixels, so the list does
    // not grow with the page.
    m_lstNameParts->setMaximumHeight(m_lstNameParts->sizeHintForRow(0) * 4 +
                                     2 * m_lstNameParts->frameWidth() + 8);
    showNameParts();
    // The captions are plain item text, so they are set again whenever the form's language
    // changes.
    connect(m_form, &Tx11Form::OnLangChange, this, [this] { showNameParts(); });

    auto* nameFields = new QFormLayout;
    nameFields->addRow(m_chkEnableFormat);
    nameFields->addRow(new Tx11Label(u"Name Prefix"_s, u"Name Prefix"_s, namePage), m_edtPrefix);
    nameFields->addRow(new Tx11Label(u"Name Postfix"_s, u"Name Postfix"_s, namePage), m_edtPostfix);
    nameFields->addRow(new Tx11Label(u"هيئة التاريخ"_s, u"Date format"_s, namePage), m_cmbDateFormat);
    nameFields->addRow(new Tx11Label(u"فاصل التاريخ"_s, u"Date  separator"_s, namePage), m_cmbDateSeparator);
    nameFields->addRow(new Tx11Label(u"Time Format"_s, u"Time Format"_s, namePage), m_cmbTimeFormat);
    nameFields->addRow(new Tx11Label(u"فاصل الاسم"_s, u"Name  separator"_s, namePage), m_cmbNameSeparator);
    nameFields->addRow(m_lstNameParts);
    auto* nameLayout = new QVBoxLayout(namePage);
    nameLayout->addLayout(nameFields);
    nameLayout->addStretch();

    const TxOkCancel okCancel = MakeOkCancel(this);
    m_btnOk = okCancel.ok;
    m_btnOk->setDefault(true);
    m_btnCancel = okCancel.cancel;
    connect(m_btnOk, &QPushButton::clicked, this, AbortableSlot([this] { okClicked(); }));
    QHBoxLayout* buttons = okCancel.row;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // load fills the controls, so it runs after every control exists and before Loaded.
    load();
    m_form->Loaded();
}

void TBackupOptions::showNameParts()
{
    const QString captions[] = {
        BiStr(u"اسم الملف الاصلى"_s, u"Orignal File Name"_s),
        BiStr(u"تاريخ الاضافة"_s, u"Add Date"_s),
        BiStr(u"وقت الاضافة"_s, u"Add Time"_s),
        BiStr(u"رقم المستخدم"_s, u"User ID"_s),
    };
    // Captions are given in the same row order the list was built with.
    for (int i = 0; i < 4; ++i)
        m_lstNameParts->item(i)->setText(captions[i]);
}

void TBackupOptions::load()
{
    Tx11AdoConnection connection(m_archive);
    // When the archive cannot be opened, the reason is kept for loadError, and both the controls
    // and m_setup keep their blank defaults.
    if (!connection.Open()) {
        m_loadError = connection.ErrorMessage();
        return;
    }
    m_setup = LoadSetupData(connection, m_programFolder);
    m_chkDoBackup->setChecked(m_setup.DoBackup);
    m_edtBackupPath->setText(m_setup.BackupPath);
    m_edtBackupCount->setText(QString::number(m_setup.BackupCount));
    m_chkEnableFormat->setChecked(m_setup.Enable_File_Name_Format);
    m_edtPrefix->setText(m_setup.NamePrefix);
    m_edtPostfix->setText(m_setup.NamePostfix);
    choose(m_cmbDateFormat, m_setup.DateFormat);
    choose(m_cmbDateSeparator, m_setup.DateSeparator);
    choose(m_cmbTimeFormat, m_setup.TimeFormat);
    choose(m_cmbNameSeparator, m_setup.NameSeparator);
    // Row 0 is ticked whatever is stored; the other three follow the record.
    const bool parts[] = {true, m_setup.Add_Date, m_setup.Add_Time, m_setup.User_id};
    for (int i = 0; i < 4; ++i)
        m_lstNameParts->item(i)->setCheckState(parts[i] ? Qt::Checked : Qt::Unchecked);
}

void TBackupOptions::pickFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), m_edtBackupPath->text());
    // Cancelling leaves the path alone; a chosen folder is stored in the form
    // withTrailingSeparator gives it.
    if (!folder.isEmpty())
        m_edtBackupPath->setText(BackupOptions::withTrailingSeparator(folder));
}

void TBackupOptions::okClicked()
{
    // Starts from the loaded record, so settings without a control in this dialog keep their
    // stored values.
    BackupOptions options(m_setup);
    const auto checked = [this](int row) {
        // Only rows 1 to 3 are sent; row 0 has no setting of its own.
        return flag(m_lstNameParts->item(row)->checkState() == Qt::Checked);
    };
    // Each field with the control to return to when its value is refused. A list that shows no
    // choice of its own leaves the stored value alone.
    std::vector<std::pair<QString, QWidget*>> fields = {
        {u"DoBackup="_s + flag(m_chkDoBackup->isChecked()), m_chkDoBackup},
        {u"BackupPath="_s + m_edtBackupPath->text(), m_edtBackupPath},
        {u"BackupCount="_s + m_edtBackupCount->text(), m_edtBackupCount},
        {u"Enable_File_Name_Format="_s + flag(m_chkEnableFormat->isChecked()), m_chkEnableFormat},
        {u"NamePrefix="_s + m_edtPrefix->text(), m_edtPrefix},
        {u"NamePostfix="_s + m_edtPostfix->text(), m_edtPostfix},
        {u"Add_Date="_s + checked(1), m_lstNameParts},
        {u"Add_Time="_s + checked(2), m_lstNameParts},
        {u"User_id="_s + checked(3), m_lstNameParts},
    };
    // The lists are appended after every other field, so they are checked last. A list with no
    // selection, or with a kept value that has no data, sends nothing.
    const std::pair<const char16_t*, QComboBox*> lists[] = {{u"DateFormat=", m_cmbDateFormat},
                                                            {u"DateSeparator=", m_cmbDateSeparator},
                                                            {u"TimeFormat=", m_cmbTimeFormat},
                                                            {u"NameSeparator=", m_cmbNameSeparator}};
    for (const auto& [name, box] : lists)
        if (box->currentIndex() >= 0 && !box->currentData().isNull())
            fields.emplace_back(QString::fromUtf16(name) + box->currentData().toString(), box);

    // Assignments are applied in the order listed. The first refusal shows its reason, brings
    // forward the page holding the control, focuses the control and returns before anything is
    // written.
    for (const auto& [assignment, control] : fields) {
        if (const QString refused = options.apply(assignment); !refused.isEmpty()) {
            ShowError(refused);
            if (control->parentWidget())
                m_pages->setCurrentWidget(control->parentWidget());
            control->setFocus();
            return;
        }
    }
    Tx11AdoConnection connection(m_archive);
    // Opening and saving share one error path, and both show the connection's own error text.
    if (!connection.Open() || !SaveSetupData(connection, options.setup())) {
        ShowError(connection.ErrorMessage());
        return;
    }
    // m_setup takes the new record only once the save has succeeded.
    m_setup = options.setup();
    accept();
}
