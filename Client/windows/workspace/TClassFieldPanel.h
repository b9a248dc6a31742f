#pragma once

#include "ClassFieldData.h"

#include <QWidget>

class ClientSession;
class QGridLayout;

// The labelled controls of a class's custom fields, one row each 30 pixels apart in the order
// the server lists the fields, each control chosen by the field's kind and carrying its tag
// (ClassFieldTag) as the property "Tag". The search frame and the properties window both use it;
// the properties window also gives initial values and applies the read-only rules.
class TClassFieldPanel final : public QWidget
{
    Q_OBJECT

public:
    enum class Use
    {
        Search,   // no initial values, everything editable
        Document, // values of a document; inherited fields read-only
        Folder,   // values of a folder
    };

    TClassFieldPanel(ClientSession& session, Use use, QWidget* parent = nullptr);

    // Builds the controls of a class, with the values of a data text. False when the fields could
    // not be read (the reason has been shown); throws RemoteError when the connection fails.
    bool CreateClassControls(const QString& data, qint32 classId);
    void ClearClassControl();

    // The controls in creation order, and the one of a field (nullptr when there is none).
    const QList<QWidget*>& controls() const { return m_controls; }
    QWidget* controlOf(qint32 fieldId) const;
    // Every control's field and the value it stands for (ClassFieldValueOf), in creation order.
    QList<ClassFieldValue> values() const;
    QString UpdateClassDataString() const { return BuildClassDataString(values()); }

    static constexpr int kRowHeight = 30;

private:
    QWidget* makeControl(qint32 classId, qint32 fieldId, ClassFieldKind kind, qint32 listId,
                         const QString& value, bool editable);
    void FillValueList(class QComboBox* box, qint32 listId);

    ClientSession& m_session;
    Use m_use;
    QGridLayout* m_grid;
    QList<QWidget*> m_controls;
    QList<QWidget*> m_labels;
};
