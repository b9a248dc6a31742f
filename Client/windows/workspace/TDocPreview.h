#pragma once

#include "DocumentTransfer.h"
#include "PreviewContent.h"
#include "TransferTask.h"

#include <QImage>
#include <QList>
#include <QWidget>

class ClientSession;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPlainTextEdit;
class QProcess;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class Tx11BitBtn;
class Tx11Form;

// Shows a document without checking it out: a copy is received into the "Temp" folder off the
// interface thread and shown by its kind — text read-only, PDF in a viewer at zoom 100 with its
// pages scrolling, pictures centred and scaled (every page of a multi-page TIFF), office files as
// PDF through a headless office converter when one is installed and otherwise in the desktop's own
// application, anything else by name with "Open with…". The copies go when the window closes (and
// at the next start, should the program die first).
class TDocPreview final : public QWidget
{
    Q_OBJECT

public:
    TDocPreview(ClientSession& session, qint32 folderId, qint32 docId, const QString& docName,
                QWidget* parent = nullptr);
    ~TDocPreview() override;

    // Receives the copy; the view follows when it has arrived.
    void start();

    // What the window shows now.
    enum class View
    {
        Loading,
        Text,
        Pdf,
        Images,
        NameOnly, // the name, a note and "Open with…"
        Failed,
    };
    View view() const { return m_view; }
    PreviewKind kind() const { return m_kind; }
    // The received copy ("Temp<n>.Temp", with the document's extension for pictures and office
    // files), empty before it has arrived.
    const QString& copyPath() const { return m_copyPath; }
    QPlainTextEdit* textView() const { return m_text; }
    QPdfView* pdfView() const { return m_pdfView; }
    QPdfDocument* pdfDocument() const { return m_pdf; }
    // The pictures shown, one per page.
    const QList<QImage>& pages() const { return m_pages; }
    QLabel* note() const { return m_note; }
    Tx11BitBtn* btnOpenWith() const { return m_btnOpenWith; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }

    // The office converter: a program taking "--headless --convert-to pdf" (LibreOffice's soffice),
    // found on the PATH unless set here (tests and installs without it: set an empty string).
    static void setOfficeConverter(const QString& program);
    static QString officeConverter();

Q_SIGNALS:
    // The view has been chosen (or the copy failed).
    void shown();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void received();
    void showKind();
    void showText();
    void showPdf(const QString& path);
    void showImages();
    void convertOffice();
    void showNameOnly(const QString& noteA, const QString& noteE);
    void setView(View view);
    void removeCopies();

    Tx11Form* m_fx;
    DocumentTransfer m_transfer;
    qint32 m_folderId;
    qint32 m_docId;
    QString m_docName;
    PreviewKind m_kind;
    View m_view = View::Loading;
    QString m_tempName;
    QString m_copyPath;
    QString m_error;
    QString m_convertDir;
    QList<QImage> m_pages;
    QProcess* m_converter = nullptr;
    QLabel* m_name;
    QStackedWidget* m_stack;
    QProgressBar* m_bar;
    QPlainTextEdit* m_text = nullptr;
    QPdfDocument* m_pdf = nullptr;
    QPdfView* m_pdfView = nullptr;
    QScrollArea* m_images = nullptr;
    QWidget* m_otherPage = nullptr;
    QLabel* m_note = nullptr;
    Tx11BitBtn* m_btnOpenWith = nullptr;
    Tx11BitBtn* m_btnOk;
    TransferTask m_task; // last: its end waits for a running job, which uses the members above
};

// Opens the preview window of a document (modeless; it frees itself when closed).
TDocPreview* PreviewDoc(ClientSession& session, QWidget* parent, qint32 folderId, qint32 docId,
                        const QString& docName);

// The pages of a picture file: every frame Qt reads, or every directory of a TIFF file.
QList<QImage> ReadPicturePages(const QString& path);
