#pragma once

#include "Tx11EditButton.h"
#include "TxDataSource.h"

#include <QKeySequence>

class QShortcut;
class TxFieldEditLink;

// An edit box with an inner button, bound to a field of the current row (TxFieldEditLink). The
// button raises OnButtonClick (the control's _OnButtonClick event), as does _HotKey pressed anywhere
// in the window while the box is enabled. Enter and the arrow keys move between controls.
class Tx11dbEditButton final : public Tx11EditButton
{
    Q_OBJECT
    Q_PROPERTY(TxDataSource* _DataSource READ dataSource WRITE setDataSource)
    Q_PROPERTY(QString DataField READ dataField WRITE setDataField)
    Q_PROPERTY(QKeySequence _HotKey READ hotKey WRITE setHotKey)

public:
    explicit Tx11dbEditButton(QWidget* parent = nullptr);

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    QString dataField() const;
    void setDataField(const QString& field);
    QKeySequence hotKey() const { return m_hotKey; }
    void setHotKey(const QKeySequence& key);

Q_SIGNALS:
    void OnButtonClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TxFieldEditLink* m_link;
    QKeySequence m_hotKey;
    QShortcut* m_shortcut = nullptr;
};
