/*
 * Builds the check-box panels of the account dialogs from the PermissionRights table and keeps the
 * permission row they show. InsertIntoDbPermissions ticks the boxes with their signals blocked and
 * clears the editing flag; a user click first runs the edit check and either puts the box back or
 * sets the flag; masks() merges the boxes with the last filled masks for rights that have no box.
 */
#include "TPermissionPanels.h"

#include "Abortable.h"
#include "Tx11CheckBox.h"
#include "Tx11GroupBox.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TPermissionPanels::TPermissionPanels(bool withAdministration, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"pnlPermissions"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    struct Panel
    {
        RightArea area;
        QString name;
        QString captionA;
        QString captionE;
    };
    // The panels appear left to right in this order; Administration has no Arabic caption.
    const Panel panels[] = {
        {RightArea::Document, u"gbDocument"_s, u"صلاحيات مستند"_s, u"Document permissions"_s},
        {RightArea::Folder, u"gbFolder"_s, u"صلاحيات مجلد"_s, u"Folder permissions"_s},
        {RightArea::Administration, u"gbAdministration"_s, QString(), u"Administration"_s},
    };
    for (const Panel& p : panels) {
        if (p.area == RightArea::Administration && !withAdministration)
            continue;
        auto* group = new Tx11GroupBox(p.captionA, p.captionE, this);
        group->setObjectName(p.name);
        auto* column = new QVBoxLayout(group);
        for (const PermissionRight& r : PermissionRights()) {
            // Without administration only rights marked inUserDialog get a box, so masks() takes
            // the others from the filled row.
            if (r.area != p.area || (!withAdministration && !r.inUserDialog))
                continue;
            // The user dialog has always spelt this one without the blank after the slash.
            const QString captionA =
                !withAdministration && r.field == u"DLock"_s ? u"قفل/ الغاء القفل"_s : r.captionA;
            auto* box = new Tx11CheckBox(captionA, r.captionE, group);
            box->setObjectName(u"cb"_s + r.field);
            connect(box, &QCheckBox::clicked, this, [this, box](bool checked) { boxClicked(box, checked); });
            column->addWidget(box);
            m_boxes.emplace(r.field, box);
        }
        column->addStretch();
        row->addWidget(group);
        m_panels.emplace(p.area, group);
    }
}

void TPermissionPanels::InsertIntoDbPermissions(qint32 userId, const TzSecMasks& masks)
{
    m_userId = userId;
    m_filled = masks;
    // Fields without a box in this dialog are skipped here; their bits stay in m_filled.
    for (const auto& [field, ticked] : MasksToBoxes(masks)) {
        if (Tx11CheckBox* b = box(field)) {
            // With signals blocked, filling the row is not taken as an edit.
            const QSignalBlocker block(b);
            b->setChecked(ticked);
        }
    }
    if (m_editing) {
        m_editing = false;
        Q_EMIT editingChanged(false);
    }
}

TzSecMasks TPermissionPanels::masks() const
{
    std::vector<std::pair<QString, bool>> boxes;
    for (const auto& [field, b] : m_boxes)
        boxes.emplace_back(field, b->isChecked());
    // Rights without a box in this dialog keep the row's value.
    for (const auto& [field, ticked] : MasksToBoxes(m_filled)) {
        if (!m_boxes.count(field))
            boxes.emplace_back(field, ticked);
    }
    return BoxesToMasks(boxes);
}

void TPermissionPanels::cancelEdit()
{
    // Cancelling refills the boxes from the masks last filled, which also clears the editing flag.
    InsertIntoDbPermissions(m_userId, m_filled);
}

Tx11CheckBox* TPermissionPanels::box(const QString& field) const
{
    const auto it = m_boxes.find(field);
    return it == m_boxes.end() ? nullptr : it->second;
}

Tx11GroupBox* TPermissionPanels::panel(RightArea area) const
{
    const auto it = m_panels.find(area);
    return it == m_panels.end() ? nullptr : it->second;
}

void TPermissionPanels::boxClicked(Tx11CheckBox* box, bool checked)
{
    // RunAbortable returns false when the check raised; the click is then undone, e.g. a box just
    // ticked is unticked with its signals blocked.
    const bool allowed = RunAbortable([this] {
        if (m_editCheck)
            m_editCheck();
    });
    if (!allowed) {
        const QSignalBlocker block(box);
        box->setChecked(!checked);
        return;
    }
    // editingChanged fires only for the first change after a fill.
    if (!m_editing) {
        m_editing = true;
        Q_EMIT editingChanged(true);
    }
}
