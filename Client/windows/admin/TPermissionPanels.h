#pragma once

#include "PermissionRights.h"

#include <QWidget>

#include <functional>
#include <map>

class Tx11CheckBox;
class Tx11GroupBox;

// The permission panels of the account dialogs: "Document permissions", "Folder permissions" and,
// in the group dialog, "Administration", one check box per right. They hold the dialog's one
// permission row, which never goes to the server: InsertIntoDbPermissions fills it from a row's
// masks, a click changes it (after the edit check, which may refuse through RaiseError) and
// masks() gives it back as the three masks.
class TPermissionPanels final : public QWidget
{
    Q_OBJECT

public:
    TPermissionPanels(bool withAdministration, QWidget* parent = nullptr);

    // Runs before a box may change; throws (RaiseError) to keep the box as it was.
    void setEditCheck(std::function<void()> check) { m_editCheck = std::move(check); }

    void InsertIntoDbPermissions(qint32 userId, const TzSecMasks& masks);
    // The boxes as masks (defined bits only).
    TzSecMasks masks() const;
    qint32 userId() const { return m_userId; }
    // True once a box changed since the row was filled.
    bool isEditing() const { return m_editing; }
    void cancelEdit();

    Tx11CheckBox* box(const QString& field) const;
    Tx11GroupBox* panel(RightArea area) const;

Q_SIGNALS:
    void editingChanged(bool editing);

private:
    void boxClicked(Tx11CheckBox* box, bool checked);

    std::function<void()> m_editCheck;
    std::map<QString, Tx11CheckBox*> m_boxes;
    std::map<RightArea, Tx11GroupBox*> m_panels;
    TzSecMasks m_filled;
    qint32 m_userId = 0;
    bool m_editing = false;
};
