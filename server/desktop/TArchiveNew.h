#pragma once

#include "DbTypes.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTabWidget;
class Tx11BitBtn;
class Tx11CheckBox;
class Tx11EditButton;
class Tx11Form;

// The new-archive dialog: creates a new archive (database, storage folder, first administrators
// group and user) or points the server at an existing archive database, and writes the chosen
// database to the settings file. It ends with Accepted once an archive is created or chosen.
//
// The database server: "(local)" (or nothing) means an SQLite archive file on this machine, kept
// beside the storage folder; any other name is a PostgreSQL server ("host" or "host:port") reached
// with the login given, or the server process's own account when the login is empty.
class TArchiveNew final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TArchiveNew)

public:
    explicit TArchiveNew(QString programFolder, QWidget* parent = nullptr);

    // The archive created or chosen, once the dialog was accepted.
    const ConnectionParams& database() const { return m_database; }
    // The connection the chosen server name and login describe, on database `name`.
    ConnectionParams connectionFor(const QString& name) const;

    // Fills "Database Name" with the databases the chosen server offers.
    void FillDatabaseList();

    QTabWidget* pages() const { return m_pages; }
    QLineEdit* edtArchiveName() const { return m_edtArchiveName; }
    Tx11EditButton* edtStoragePath() const { return m_edtStoragePath; }
    QLineEdit* edtGroup() const { return m_edtGroup; }
    QLineEdit* edtUserName() const { return m_edtUserName; }
    QLineEdit* edtPassword() const { return m_edtPassword; }
    QLineEdit* edtConfirm() const { return m_edtConfirm; }
    Tx11CheckBox* chkExisting() const { return m_chkExisting; }
    QComboBox* cmbDatabase() const { return m_cmbDatabase; }
    QComboBox* cmbServer() const { return m_cmbServer; }
    QLineEdit* edtServerUser() const { return m_edtServerUser; }
    QLineEdit* edtServerPassword() const { return m_edtServerPassword; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11Form* form() const { return m_form; }

private:
    bool localServer() const;
    void pickFolder();
    void okClicked();
    bool createArchive();
    bool chooseExisting();

    QString m_programFolder;
    ConnectionParams m_database;

    Tx11Form* m_form;
    QTabWidget* m_pages;
    QLineEdit* m_edtArchiveName;
    Tx11EditButton* m_edtStoragePath;
    QLineEdit* m_edtGroup;
    QLineEdit* m_edtUserName;
    QLineEdit* m_edtPassword;
    QLineEdit* m_edtConfirm;
    Tx11CheckBox* m_chkExisting;
    QComboBox* m_cmbDatabase;
    QComboBox* m_cmbServer;
    QLineEdit* m_edtServerUser;
    QLineEdit* m_edtServerPassword;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
};
