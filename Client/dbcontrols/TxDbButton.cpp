#include "TxDbButton.h"

#include "Abortable.h"
#include "TxDataLink.h"
#include "TxDataSource.h"

#include <QAbstractButton>

namespace {

// Whether an action is followed by sending the waiting changes when the button asks for it.
bool sendsChangesAfter(TxActionType action)
{
    switch (action) {
    case TxActionType::atUserOnClick:
    case TxActionType::atSave:
    case TxActionType::atDelete:
    case TxActionType::atFirst:
    case TxActionType::atPrior:
    case TxActionType::atNext:
    case TxActionType::atLast:
        return true;
    default:
        return false;
    }
}

// The window the data source belongs to: that of its nearest widget owner.
QWidget* ownerWindow(const TxDataSource* source)
{
    for (QObject* o = source ? source->parent() : nullptr; o; o = o->parent()) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window();
    }
    return nullptr;
}

} // namespace

TxDbButton::TxDbButton(QAbstractButton* self)
    : m_button(self),
      m_link(new TxDataLink(self, [this](TxDataEvent event, const QString&) { dataEvent(event); }))
{
    QObject::connect(self, &QAbstractButton::clicked, m_link, [this] { clicked(); });
}

TxDbButton::~TxDbButton()
{
    // The link is a child of the button, which outlives this part of it for a moment.
    delete m_link;
}

TxDataSource* TxDbButton::dataSource() const
{
    return m_link->dataSource();
}

void TxDbButton::setDataSource(TxDataSource* source)
{
    m_link->setDataSource(source);
}

void TxDbButton::setEnabledWhen(TxEnabledWhenType when)
{
    m_enabledWhen = when;
    updateEnabled();
}

bool TxDbButton::enabledByDataSet() const
{
    const TxDataSource* source = dataSource();
    if (!source || !source->isActive())
        return false;
    switch (m_enabledWhen) {
    case TxEnabledWhenType::txAllways:
        return true;
    case TxEnabledWhenType::txEditing:
        return source->canModify() && source->isEditing();
    case TxEnabledWhenType::txBrowsing:
        return !source->isEditing();
    case TxEnabledWhenType::txBrowsingNotEmpty:
        return !source->isEditing() && !source->isEmpty();
    }
    return false;
}

void TxDbButton::dataEvent(TxDataEvent event)
{
    // A changed value alters nothing the rules look at: editing has started by then.
    if (event != TxDataEvent::FieldChanged)
        updateEnabled();
}

void TxDbButton::updateEnabled()
{
    if (dataSource())
        m_button->setEnabled(enabledByDataSet());
}

void TxDbButton::clicked()
{
    if (RunAbortable([this] { performAction(); }) && m_applyUpdates && sendsChangesAfter(m_action))
        sendPendingChanges();
}

void TxDbButton::performAction()
{
    if (m_action == TxActionType::atUserOnClick) {
        if (m_onClick)
            m_onClick();
        return;
    }
    TxDataSource* source = dataSource();
    if (!source)
        return;
    switch (m_action) {
    case TxActionType::atUserOnClick:
        break;
    case TxActionType::atSave:
        source->post();
        break;
    case TxActionType::atCancel:
        source->cancel();
        break;
    case TxActionType::atAdd:
        source->append();
        break;
    case TxActionType::atEdit:
        source->edit();
        break;
    case TxActionType::atDelete:
        source->deleteRecord();
        break;
    case TxActionType::atCloseForm:
        if (QWidget* window = ownerWindow(source))
            window->close();
        else
            m_button->window()->close();
        break;
    case TxActionType::atFirst:
        source->first();
        break;
    case TxActionType::atPrior:
        source->prior();
        break;
    case TxActionType::atNext:
        source->next();
        break;
    case TxActionType::atLast:
        source->last();
        break;
    case TxActionType::atRefresh:
        source->refresh();
        break;
    case TxActionType::atApplyUpdates:
        sendPendingChanges();
        break;
    }
}

void TxDbButton::sendPendingChanges()
{
    TxDataSource* source = dataSource();
    if (!source || !source->isActive())
        return;
    // A refusal leaves the changes waiting in the dataset with its error text; the window decides
    // what to make of it. A lost connection is reported by the next call that needs it.
    try {
        source->applyUpdates();
    } catch (...) {
    }
}
