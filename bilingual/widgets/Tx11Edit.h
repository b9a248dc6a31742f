#pragma once

#include <QLineEdit>

// What a Tx11Edit lets the user type.
enum class TxDataEntry
{
    DeAnything,
    DeInteger, // digits, and "-" into an empty box
    DeFloat,   // as DeInteger, and one "."
};

// An edit box for data entry: Enter and the arrow keys move between controls as on a paper form,
// number kinds refuse other characters as they are typed, and a box holding no valid number does
// not let the focus go.
class Tx11Edit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(int DataEntry READ dataEntryValue WRITE setDataEntryValue)

public:
    explicit Tx11Edit(QWidget* parent = nullptr);

    TxDataEntry dataEntry() const { return m_dataEntry; }
    void setDataEntry(TxDataEntry entry) { m_dataEntry = entry; }

    // Typed read-outs: 0 for an empty box or a text that does not convert.
    qint64 AsInteger() const;
    double AsFloat() const;
    int AsDate() const;

    // True when the text suits the data-entry kind: empty, or a number of the kind.
    bool holdsValidEntry() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int dataEntryValue() const { return static_cast<int>(m_dataEntry); }
    void setDataEntryValue(int entry) { m_dataEntry = static_cast<TxDataEntry>(entry); }
    bool acceptsCharacter(QChar c) const;

    TxDataEntry m_dataEntry = TxDataEntry::DeAnything;
};
