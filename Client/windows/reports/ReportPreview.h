#pragma once

#include "Report.h"

#include <QDialog>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class Tx11Form;

// The print preview: the prepared pages one at a time, zoom, print on a printer the user picks,
// and save as PDF (the destination through FileChooser).
class TReportPreview final : public QDialog
{
    Q_OBJECT

public:
    TReportPreview(PreparedReport report, const QString& title, QWidget* parent = nullptr);

    const PreparedReport& report() const { return m_report; }
    int currentPage() const { return m_page; }
    double zoom() const { return m_zoom; }
    void showPage(int page);
    void setZoom(double zoom);
    // Asks for a PDF file and writes the pages there; false when cancelled or failed (shown).
    bool saveAsPdf();
    void print();
    // The image of the page on screen.
    QImage pageImage() const { return m_image; }

    // Tests see the preview instead of a modal run: while a hook is set, ShowReportPreview and
    // PrintReport hand it the window in place of exec().
    static void setTestHook(std::function<void(TReportPreview&)> hook);

private:
    void render();

    Tx11Form* m_fx = nullptr;
    PreparedReport m_report;
    QString m_title;
    int m_page = 0;
    double m_zoom = 1.0;
    QImage m_image;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_canvas = nullptr;
    QScrollArea* m_scroll = nullptr;
};

// Shows prepared pages in the preview, modally.
void ShowReportPreview(QWidget* parent, PreparedReport report, const QString& title);

// Prints a definition of the reports folder through the preview: the language rule applied to
// arabicName ("DocHist.fr3" -> "eDocHist.fr3" in English), the rows bound as "frxDBDataset1"
// (when the definition reads a dataset), the variables set as plain texts. False, with the
// error's text naming the file and line, when the definition is missing or broken; nothing is
// shown then.
bool PrintReport(QWidget* parent, const QString& arabicName, ReportData rows,
                 const std::vector<std::pair<QString, QString>>& variables = {}, QString* error = nullptr);
