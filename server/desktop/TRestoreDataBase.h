#pragma once

#include "DbTypes.h"
#include "MonthFile.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QTableWidget;
class Tx11BitBtn;
class Tx11Form;

// The restore dialog of the notification-area menu: choose a month file of the backup folder by
// month and year, list its backup sets, and put the archive database back to one of them. Ends
// with Accepted once a set has been restored; the server program then ends, and the next start
// opens the restored database.
class TRestoreDataBase final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRestoreDataBase)

public:
    // `closeConnections` runs just before the restore, once the administrator has said yes: it
    // ends whatever still uses the archive database (the sessions, the daily backup).
    TRestoreDataBase(ConnectionParams archive, QString programFolder, std::function<void()> closeConnections,
                     QWidget* parent = nullptr);

    // The backup folder the month files are looked for in (the archive's BackupPath).
    const QString& backupFolder() const { return m_backupFolder; }
    // Why the archive's backup folder could not be read; the dialog is not to be shown then.
    const QString& loadError() const { return m_loadError; }
    // The month file of the chosen month and year.
    QString monthFile() const;

    // Lists the backup sets of the chosen month file in the grid; false (after its message)
    // when the month or year is refused or there is no such file.
    bool FetchSets();
    // Restores the selected set after asking; true when the archive was restored.
    bool RestoreSelected();

    QComboBox* cmbMonth() const { return m_cmbMonth; }
    QLineEdit* edtYear() const { return m_edtYear; }
    Tx11BitBtn* btnFetch() const { return m_btnFetch; }
    QTableWidget* grid() const { return m_grid; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11Form* form() const { return m_form; }

private:
    void showHeaders();

    ConnectionParams m_archive;
    QString m_programFolder;
    std::function<void()> m_closeConnections;
    QString m_backupFolder;
    QString m_loadError;
    QString m_listedFile;
    std::vector<BackupSetInfo> m_sets;

    Tx11Form* m_form;
    QComboBox* m_cmbMonth;
    QLineEdit* m_edtYear;
    Tx11BitBtn* m_btnFetch;
    QTableWidget* m_grid;
    Tx11BitBtn* m_btnOk;
    Tx11BitBtn* m_btnCancel;
};
