#pragma once

#include "DocSearchText.h"

#include <QWidget>

#include <memory>

class ClientDataSet;
class ClientSession;
class DocSearchResultModel;
class QCheckBox;
class QDateEdit;
class QPlainTextEdit;
class QTableView;
class TClassFieldPanel;
class Tx11BitBtn;
class Tx11Edit;
class Tx11FixedDropList;
class Tx11Form;
class Tx11Label;

// The search criteria, the result grid and the actions on a found document, shared by the search
// window and the finder. The criteria become the WHERE text of provider "Doc_Search"
// (BuildDocSearchText); the server adds the joins and hides what the user may not see. Words in
// "Contents" search inside the documents as well (SearchDocContents): the results then come best
// first, with a snippet of each document's text.
class TDocSearchFrame final : public QWidget
{
    Q_OBJECT

public:
    // fx is the component of the window that embeds the frame; the frame's messages join it.
    TDocSearchFrame(ClientSession& session, Tx11Form* fx, QWidget* parent = nullptr);
    ~TDocSearchFrame() override;

    // Prepares the frame: empty results, the document name focused, both dates today. In find mode
    // "Cancel" is shown, the OK button reads "OK" and the actions on a found document are hidden;
    // in search mode "Cancel" is hidden and the OK button reads "Close".
    void IntializeFrame(bool findMode);
    bool findMode() const { return m_findMode; }

    // What the controls ask for, and the text sent for it.
    DocSearchCriteria criteria() const;
    // Runs the search; with no criterion nothing is sent and the result stays empty.
    void Search();
    // "Search Clear": every criterion and the results emptied.
    void ClearSearch();
    // Shows a class chosen with the class picker and builds its field controls.
    void chooseClass(qint32 classId, const QString& className);
    void chooseFolder(qint32 folderId, const QString& caption);

    // The Doc_id of the current result row; 0 when there is none.
    qint32 currentDocId() const;
    int resultCount() const;
    // The value of a column of the current result row.
    QVariant currentValue(const QString& column) const;

    // The actions on the current row (search mode).
    void historyClick();
    void propertiesClick();
    void previewClick();

    Tx11Edit* edDocName() const { return m_edDocName; }
    QPlainTextEdit* memKeywords() const { return m_memKeywords; }
    Tx11Edit* edContents() const { return m_edContents; }
    Tx11Edit* edClass() const { return m_edClass; }
    Tx11Edit* edFolder() const { return m_edFolder; }
    Tx11BitBtn* btnClass() const { return m_btnClass; }
    Tx11BitBtn* btnFolder() const { return m_btnFolder; }
    Tx11FixedDropList* cbStatus() const { return m_cbStatus; }
    Tx11FixedDropList* cbLocked() const { return m_cbLocked; }
    QCheckBox* chkLastModified() const { return m_chkLastModified; }
    QDateEdit* dtLastModified() const { return m_dtLastModified; }
    QCheckBox* chkCheckIn() const { return m_chkCheckIn; }
    QDateEdit* dtCheckIn() const { return m_dtCheckIn; }
    TClassFieldPanel* classFields() const { return m_classFields; }
    QWidget* classFieldArea() const { return m_classArea; }
    Tx11BitBtn* btnSearch() const { return m_btnSearch; }
    Tx11BitBtn* btnClear() const { return m_btnClear; }
    QTableView* grid() const { return m_grid; }
    Tx11Label* lblCount() const { return m_lblCount; }
    QWidget* actionPanel() const { return m_actions; }
    Tx11BitBtn* btnHistory() const { return m_btnHistory; }
    Tx11BitBtn* btnProperties() const { return m_btnProperties; }
    Tx11BitBtn* btnPreview() const { return m_btnPreview; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }
    const QString& classIdText() const { return m_classId; }
    const QString& folderIdText() const { return m_folderId; }

Q_SIGNALS:
    // "OK" / "Close" and "Cancel" were pressed.
    void okPressed();
    void cancelPressed();

private:
    void pickClass();
    void pickFolder();
    void closeResults();
    QWidget* buildCriteria();
    QWidget* buildResults();

    ClientSession& m_session;
    Tx11Form* m_fx;
    bool m_findMode = false;
    QString m_classId = QStringLiteral("0");
    QString m_className;
    QString m_folderId = QStringLiteral("0");
    std::unique_ptr<ClientDataSet> m_rows;
    DocSearchResultModel* m_model;

    Tx11Edit* m_edDocName = nullptr;
    QPlainTextEdit* m_memKeywords = nullptr;
    Tx11Edit* m_edContents = nullptr;
    Tx11Edit* m_edClass = nullptr;
    Tx11Edit* m_edFolder = nullptr;
    Tx11BitBtn* m_btnClass = nullptr;
    Tx11BitBtn* m_btnFolder = nullptr;
    Tx11FixedDropList* m_cbStatus = nullptr;
    Tx11FixedDropList* m_cbLocked = nullptr;
    QCheckBox* m_chkLastModified = nullptr;
    QDateEdit* m_dtLastModified = nullptr;
    QCheckBox* m_chkCheckIn = nullptr;
    QDateEdit* m_dtCheckIn = nullptr;
    QWidget* m_classArea = nullptr;
    TClassFieldPanel* m_classFields = nullptr;
    Tx11BitBtn* m_btnSearch = nullptr;
    Tx11BitBtn* m_btnClear = nullptr;
    QTableView* m_grid = nullptr;
    Tx11Label* m_lblCount = nullptr;
    QWidget* m_actions = nullptr;
    Tx11BitBtn* m_btnHistory = nullptr;
    Tx11BitBtn* m_btnProperties = nullptr;
    Tx11BitBtn* m_btnPreview = nullptr;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
};
