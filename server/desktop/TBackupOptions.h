#pragma once

#include "DbTypes.h"
#include "SetupDataRec.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QTabWidget;
class Tx11BitBtn;
class Tx11CheckBox;
class Tx11Edit;
class Tx11EditButton;
class Tx11Form;

// The options dialog of the notification-area menu: the archive's backup settings on one page and
// the naming of added documents' files on the other. It reads them from the archive when built and,
// on Ok, checks them with BackupOptions' rules and saves them to the archive's Settings table.
class TBackupOptions final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBackupOptions)

public:
    TBackupOptions(ConnectionParams archive, QString programFolder, QWidget* parent = nullptr);

    // Why the settings could not be read; empty when they were. The dialog is not to be shown then.
    const QString& loadError() const { return m_loadError; }

    Tx11CheckBox* chkDoBackup() const { return m_chkDoBackup; }
    Tx11EditButton* edtBackupPath() const { return m_edtBackupPath; }
    Tx11Edit* edtBackupCount() const { return m_edtBackupCount; }
    Tx11CheckBox* chkEnableFormat() const { return m_chkEnableFormat; }
    QLineEdit* edtPrefix() const { return m_edtPrefix; }
    QLineEdit* edtPostfix() const { return m_edtPostfix; }
    QComboBox* cmbDateFormat() const { return m_cmbDateFormat; }
    QComboBox* cmbDateSeparator() const { return m_cmbDateSeparator; }
    QComboBox* cmbTimeFormat() const { return m_cmbTimeFormat; }
    QComboBox* cmbNameSeparator() const { return m_cmbNameSeparator; }
    // Orignal File Name, Add Date, Add Time, User ID, in that order.
    QListWidget* lstNameParts() const { return m_lstNameParts; }
    QTabWidget* pages() const { return m_pages; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11Form* form() const { return m_form; }

private:
    void load();
    void showNameParts();
    void pickFolder();
    void okClicked();

    ConnectionParams m_archive;
    QString m_programFolder;
    TSetupDataRec m_setup;
    QString m_loadError;

    Tx11Form* m_form;
    QTabWidget* m_pages;
    Tx11CheckBox* m_chkDoBackup;
    Tx11EditButton* m_edtBackupPath;
    Tx11Edit* m_edtBackupCount;
    Tx11CheckBox* m_chkEnableFormat;
    QLineEdit* m_edtPrefix;
    QLineEdit* m_edtPostfix;
    QComboBox* m_cmbDateFormat;
    QComboBox* m_cmbDateSeparator;
    QComboBox* m_cmbTimeFormat;
    QComboBox* m_cmbNameSeparator;
    QListWidget* m_lstNameParts;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
};
