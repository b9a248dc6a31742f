#pragma once

#include "ScanDevice.h"
#include "ScanOutput.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class ScanJob;
class Tx11BitBtn;
class Tx11CheckBox;
class Tx11Edit;
class Tx11Form;
class Tx11Label;
class Tx11RadioButton;
class Tx11SpeedButton;

// The scan window: scans pages from the chosen SANE device into its work folder, pages through
// them, turns, flips, resizes, deletes, reorders and interleaves them, and on Ok writes them out as
// one PDF, one multi-page TIFF or one image per page. Scanning runs off the interface thread: each
// page shows up as it arrives and Cancel stops the device. The pages live as files in the work
// folder ("Scan" in the client's "Temp" folder), which is emptied when the window opens and closes.
class TScanForm final : public QDialog
{
    Q_OBJECT

public:
    enum class OutputKind
    {
        Pdf,
        Image,
        Tiff,
    };

    // The device is the remembered one ("GenSetting"/"Scanner", found by its name).
    explicit TScanForm(QWidget* parent = nullptr);
    ~TScanForm() override;

    Tx11Form* Fx() const { return m_fx; }

    // The files Ok wrote, in page order (or the single combined file).
    QStringList outputFiles() const { return m_output; }
    // The text of a Code 39 label found on the first page of a batch; empty when none was found.
    QString labelText() const { return m_label; }

    // State, for the tests and the workspace.
    QString workFolder() const { return m_workFolder; }
    QString device() const { return m_device; }
    QStringList pages() const { return m_pages; }
    int currentIndex() const { return m_current; }
    bool isScanning() const;

    // The actions behind the buttons.
    void Scan();
    void Ok();
    void Clear();
    void Back();
    void Forward();
    void FlipHorizontally();
    void FlipVertically();
    void RotateLeft();
    void RotateRight();
    void ResizePage();
    void DeletePage();
    void MoveEarlier();
    void MoveLater();
    void InterleaveDuplex();
    // Stops a running scan (the pages so far stay); with none running, ends the window.
    void CancelClick();

    void setOutputKind(OutputKind kind);
    // Further device options by name, set after the window's own at each Scan (a device's
    // special settings; the tests slow a device down with them).
    void setDeviceOptions(const QList<QPair<QString, QString>>& options) { m_extraOptions = options; }
    void setImageType(ScanOutput::ImageType type);

    // The controls, by the names the window gives them.
    Tx11SpeedButton* btnScan() const { return m_btnScan; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    Tx11CheckBox* chkLandScape() const { return m_chkLandScape; }
    Tx11CheckBox* chkStretch() const { return m_chkStretch; }
    Tx11Edit* edWidth() const { return m_edWidth; }
    Tx11Edit* edHeight() const { return m_edHeight; }
    Tx11Edit* edCompression() const { return m_edCompression; }
    QComboBox* cbSource() const { return m_cbSource; }
    QComboBox* cbMode() const { return m_cbMode; }
    QComboBox* cbResolution() const { return m_cbResolution; }
    QComboBox* cbPageSize() const { return m_cbPageSize; }
    QLabel* Picture() const { return m_picture; }
    QProgressBar* Progress() const { return m_progress; }

Q_SIGNALS:
    // A batch ended (after its last page or its failure).
    void scanFinished(const ScanOutcome& outcome);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void findDevice();
    void showDeviceOptions();
    ScanSettings chosenSettings() const;
    void pageArrived(const QString& path);
    void batchEnded(const ScanOutcome& outcome);
    void showPage(int index);
    void showCurrent();
    void enableControls();
    // Runs one of the page tools on the current page; a failure is shown and changes nothing.
    template <typename Tool> void onCurrentPage(Tool tool);
    void releaseScanner();
    void emptyWorkFolder();
    bool writeOutput();
    QString askTarget(const QString& extension);

    Tx11Form* m_fx = nullptr;
    QString m_workFolder;
    QString m_device;        // the SANE device name in use; empty when none was found
    QString m_deviceProblem; // why there is no device, shown at Scan
    DeviceOptions m_options;
    QList<QPair<QString, QString>> m_extraOptions;
    QStringList m_pages;
    QList<int> m_batchStarts; // where each batch began in the page list
    int m_current = -1;
    int m_nextNumber = 0; // the number of the next page file, never reused within a window
    QStringList m_output;
    QString m_label;
    QPointer<ScanJob> m_job;
    bool m_writing = false;

    Tx11SpeedButton* m_btnScan = nullptr;
    Tx11SpeedButton* m_btnBack = nullptr;
    Tx11SpeedButton* m_btnForward = nullptr;
    Tx11SpeedButton* m_btnFlipH = nullptr;
    Tx11SpeedButton* m_btnFlipV = nullptr;
    Tx11SpeedButton* m_btnRotateLeft = nullptr;
    Tx11SpeedButton* m_btnRotateRight = nullptr;
    Tx11SpeedButton* m_btnResize = nullptr;
    Tx11SpeedButton* m_btnDelete = nullptr;
    Tx11SpeedButton* m_btnEarlier = nullptr;
    Tx11SpeedButton* m_btnLater = nullptr;
    Tx11SpeedButton* m_btnDuplex = nullptr;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
    Tx11BitBtn* m_btnClear = nullptr;
    Tx11RadioButton* m_rbPDF = nullptr;
    Tx11RadioButton* m_rbImage = nullptr;
    Tx11RadioButton* m_rbTIFF = nullptr;
    QComboBox* m_cbType = nullptr;
    Tx11CheckBox* m_chkLandScape = nullptr;
    Tx11CheckBox* m_chkStretch = nullptr;
    Tx11Edit* m_edWidth = nullptr;
    Tx11Edit* m_edHeight = nullptr;
    Tx11Edit* m_edCompression = nullptr;
    Tx11Edit* m_edPage = nullptr;
    QComboBox* m_cbSource = nullptr;
    QComboBox* m_cbMode = nullptr;
    QComboBox* m_cbResolution = nullptr;
    QComboBox* m_cbPageSize = nullptr;
    Tx11Label* m_lblDevice = nullptr;
    QLabel* m_status = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_picture = nullptr;
    QProgressBar* m_progress = nullptr;
};
