#pragma once

#include <QWidget>

#include <memory>

class ClientDataSet;
class ClientSession;
class QLabel;
class QTableWidget;
class Tx11BitBtn;
class Tx11Form;

// A document's stored versions, newest last, under a header with the document's name, folder,
// class, status, current version and general remark. Modeless; frees itself when closed.
class TDocHistory final : public QWidget
{
    Q_OBJECT

public:
    // Reads the versions; throws RemoteError when the connection fails.
    TDocHistory(ClientSession& session, qint32 docId, QWidget* parent = nullptr);
    ~TDocHistory() override;

    // False, with the server's text, when the rows could not be read.
    bool isOpen() const;
    QString errorText() const;

    // The grid's columns, in order.
    enum Column
    {
        ColDocId,
        ColName,
        ColDate,
        ColTime,
        ColVersion,
        ColClass,
        ColOperation,
        ColUser,
        ColSize,
        ColVersionFolder,
        ColumnCount,
    };
    QTableWidget* grid() const { return m_grid; }
    // The header's values: name, folder, class, status, current version, remark.
    QLabel* headerValue(int index) const;
    // The computed status of the document: "In Archive" or "Checked out".
    QString statusText() const;
    Tx11BitBtn* btnPrint() const { return m_btnPrint; }
    Tx11BitBtn* btnOk() const { return m_btnOk; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fill();
    void showCaptions();

    bool m_built = false; // first: the language may change while the members below are made
    Tx11Form* m_fx;
    std::unique_ptr<ClientDataSet> m_rows;
    QTableWidget* m_grid;
    QLabel* m_values[6] = {};
    Tx11BitBtn* m_btnPrint;
    Tx11BitBtn* m_btnOk;
};

// Shows the history window of a document; the reason is shown when its rows cannot be read.
TDocHistory* ShowDocHistory(ClientSession& session, QWidget* parent, qint32 docId);

// An integer shown through a mask of "#" digit places and literal characters, filled from the right
// ("####-##-##" shows 20261213 as "2026-12-13", "##:##" shows 930 as "9:30"). Digits beyond the mask
// go in front.
QString FormatDigitMask(qint64 value, const QString& mask);
