#pragma once

#include <QWidget>

#include <memory>

class ClientDataSet;
class ClientSession;
class QPlainTextEdit;
class QTabWidget;
class QTableWidget;
class TClassFieldPanel;
class Tx11BitBtn;
class Tx11Edit;
class Tx11Form;
class Tx11Label;
class Tx11TabSheet;

// The properties window of a document (remarks, keywords, class with its custom fields,
// relations) or, with the class page only, of a folder. Everything is read with GetFolderDocProp
// and written with one UpdateFolderDocProp; relations change at once with their own calls. It is
// modeless and frees itself when closed.
class TDocProp final : public QWidget
{
    Q_OBJECT

public:
    // docId 0 shows the folder.
    TDocProp(ClientSession& session, qint32 docId, qint32 folderId, const QString& docPath,
             const QString& name, QWidget* parent = nullptr);
    ~TDocProp() override;

    qint32 docId() const { return m_docId; }
    qint32 folderId() const { return m_folderId; }
    const QString& classIdText() const { return m_classId; }
    const QString& className() const { return m_className; }

    // Shows a class chosen with the class picker, with its controls empty.
    void chooseClass(qint32 classId, const QString& className);
    // "Ok": true when the server took everything (and the window closes).
    bool save();
    // Relations page actions.
    void addRelation();
    void addRelation(qint32 chosenDocId);
    void deleteRelation();
    void goToRelation();
    void relationProperties();
    void viewRelation();
    void reloadRelations();

    QTabWidget* pages() const { return m_pages; }
    Tx11TabSheet* pageBasic() const { return m_pageBasic; }
    Tx11TabSheet* pageClass() const { return m_pageClass; }
    Tx11TabSheet* pageRelations() const { return m_pageRelations; }
    Tx11Label* lblName() const { return m_lblName; }
    QPlainTextEdit* memRemarks() const { return m_memRemarks; }
    QPlainTextEdit* memKeywords() const { return m_memKeywords; }
    Tx11Edit* edClass() const { return m_edClass; }
    Tx11BitBtn* btnClass() const { return m_btnClass; }
    TClassFieldPanel* classFields() const { return m_classFields; }
    QTableWidget* relations() const { return m_relations; }
    Tx11BitBtn* btnAdd() const { return m_btnAdd; }
    Tx11BitBtn* btnDelete() const { return m_btnDelete; }
    Tx11BitBtn* btnGoTo() const { return m_btnGoTo; }
    Tx11BitBtn* btnProperties() const { return m_btnProperties; }
    Tx11BitBtn* btnView() const { return m_btnView; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }
    Tx11BitBtn* btnCancel() const { return m_btnCancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void pickClass();
    void showClass(qint32 classId, const QString& className, const QString& data);
    int currentRelation() const;
    QVariant relationValue(int row, const QString& column) const;
    QWidget* buildBasic();
    QWidget* buildClass();
    QWidget* buildRelations();

    ClientSession& m_session;
    Tx11Form* m_fx;
    qint32 m_docId;
    qint32 m_folderId;
    QString m_docPath;
    QString m_name;
    QString m_classId = QStringLiteral("0");
    QString m_className;
    std::unique_ptr<ClientDataSet> m_relationRows;

    QTabWidget* m_pages = nullptr;
    Tx11TabSheet* m_pageBasic = nullptr;
    Tx11TabSheet* m_pageClass = nullptr;
    Tx11TabSheet* m_pageRelations = nullptr;
    Tx11Label* m_lblName = nullptr;
    QPlainTextEdit* m_memRemarks = nullptr;
    QPlainTextEdit* m_memKeywords = nullptr;
    Tx11Edit* m_edClass = nullptr;
    Tx11BitBtn* m_btnClass = nullptr;
    TClassFieldPanel* m_classFields = nullptr;
    QTableWidget* m_relations = nullptr;
    Tx11BitBtn* m_btnAdd = nullptr;
    Tx11BitBtn* m_btnDelete = nullptr;
    Tx11BitBtn* m_btnGoTo = nullptr;
    Tx11BitBtn* m_btnProperties = nullptr;
    Tx11BitBtn* m_btnView = nullptr;
    Tx11BitBtn* m_btnOk = nullptr;
    Tx11BitBtn* m_btnCancel = nullptr;
};

// Opens the properties window of a document, or of a folder.
TDocProp* ShowDocProperities(ClientSession& session, qint32 docId, qint32 folderId, const QString& docPath,
                             const QString& docName, QWidget* parent = nullptr);
TDocProp* ShowFolderProperities(ClientSession& session, qint32 folderId, const QString& caption,
                                QWidget* parent = nullptr);
