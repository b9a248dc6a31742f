#pragma once

#include <QComboBox>
#include <QStringList>

// A drop-down choice among fixed items, each with a code: the items exist in Arabic and English
// and one list of codes serves both, so the chosen code survives a change of language. The code
// of the choice is read from the shown text, ignoring case.
class Tx11FixedDropList final : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList _Items_a READ itemsA WRITE setItemsA)
    Q_PROPERTY(QStringList _Items_e READ itemsE WRITE setItemsE)
    Q_PROPERTY(QStringList _Values READ values WRITE setValues)
    Q_PROPERTY(bool LimitToList READ limitToList WRITE setLimitToList)
    Q_PROPERTY(QString Code READ Code WRITE setCode)

public:
    explicit Tx11FixedDropList(QWidget* parent = nullptr);

    QStringList itemsA() const { return m_itemsA; }
    QStringList itemsE() const { return m_itemsE; }
    QStringList values() const { return m_values; }
    // Setting the items of the control's own direction shows them at once, keeping the code.
    void setItemsA(const QStringList& items);
    void setItemsE(const QStringList& items);
    void setValues(const QStringList& values) { m_values = values; }
    bool limitToList() const { return m_limitToList; }
    void setLimitToList(bool limit) { m_limitToList = limit; }

    // The code of the shown text's item; empty when the text is empty or matches no item.
    QString Code() const;
    // Shows the item of the code, or nothing when no item has it.
    void setCode(const QString& code);
    // The first item whose text equals the text ignoring case; -1 when none does.
    int indexOfText(const QString& text) const;

Q_SIGNALS:
    // The user cleared the choice.
    void Changed();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showItems(const QStringList& items);

    QStringList m_itemsA;
    QStringList m_itemsE;
    QStringList m_values;
    QString m_textOnEntry;
    bool m_limitToList = false;
};
