#pragma once

#include <functional>

class QAbstractButton;
class TxDataLink;
class TxDataSource;
enum class TxDataEvent;

// What a data-aware button does when clicked.
enum class TxActionType
{
    atUserOnClick, // the button's own handler (setOnClick)
    atSave,
    atCancel,
    atAdd,
    atEdit,
    atDelete,
    atCloseForm, // closes the window that owns the data source
    atFirst,
    atPrior,
    atNext,
    atLast,
    atRefresh,
    atApplyUpdates,
};

// When a data-aware button is enabled; each rule also needs the dataset to be open.
enum class TxEnabledWhenType
{
    txAllways,
    txEditing,          // and modifiable, with an edit or insert in progress
    txBrowsing,         // and no edit in progress
    txBrowsingNotEmpty, // and no edit in progress, and rows to act on
};

// The data link that the data-aware buttons share: the button acts on its data source's dataset
// when clicked and enables itself by the dataset's state. A failed action is shown once (a refusal
// raised with RaiseError has shown itself already); with applyUpdates() set, the actions that change
// or leave rows then send the dataset's waiting changes, and a failure to send is ignored (the
// changes stay waiting). A button bound to no data source keeps whatever enabled state it was given.
class TxDbButton
{
public:
    TxDbButton(const TxDbButton&) = delete;
    TxDbButton& operator=(const TxDbButton&) = delete;

    TxDataSource* dataSource() const;
    void setDataSource(TxDataSource* source);
    TxActionType dataAction() const { return m_action; }
    void setDataAction(TxActionType action) { m_action = action; }
    TxEnabledWhenType enabledWhen() const { return m_enabledWhen; }
    void setEnabledWhen(TxEnabledWhenType when);
    bool applyUpdates() const { return m_applyUpdates; }
    void setApplyUpdates(bool apply) { m_applyUpdates = apply; }
    // The handler of atUserOnClick; it may RaiseError to abandon the click.
    void setOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }

    // True when the enabled rule holds for the data source as it is now.
    bool enabledByDataSet() const;

    // For the properties of the button classes.
    int dataActionValue() const { return static_cast<int>(m_action); }
    void setDataActionValue(int action) { m_action = static_cast<TxActionType>(action); }
    int enabledWhenValue() const { return static_cast<int>(m_enabledWhen); }
    void setEnabledWhenValue(int when) { setEnabledWhen(static_cast<TxEnabledWhenType>(when)); }

protected:
    explicit TxDbButton(QAbstractButton* self);
    virtual ~TxDbButton();

private:
    void dataEvent(TxDataEvent event);
    void updateEnabled();
    void clicked();
    void performAction();
    void sendPendingChanges();

    QAbstractButton* m_button;
    TxDataLink* m_link;
    TxActionType m_action = TxActionType::atUserOnClick;
    TxEnabledWhenType m_enabledWhen = TxEnabledWhenType::txAllways;
    bool m_applyUpdates = false;
    std::function<void()> m_onClick;
};
