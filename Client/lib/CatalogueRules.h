#pragma once

#include <QString>
#include <QVariant>

#include <vector>

// The catalogue windows' rules that need no window: custom-field data types and the checks made
// before a custom field or a class field is stored.

// A custom field's data type: its code and names.
struct CustomFieldType
{
    qint32 code;
    QString nameA;
    QString nameE;
};
const std::vector<CustomFieldType>& CustomFieldTypes();
inline constexpr qint32 kValueListType = 5;
// The name of a type code in the given language; empty for an unknown code.
QString CustomFieldTypeName(const QVariant& code, bool arabic);

// A custom field about to be stored. The check may change List_id (0 for every type but a value
// list) and returns the number of the refusal message, or 0 when the field may be stored:
// 10 no name, 8 no data type, 9 a value-list field without a list.
struct CustomFieldRow
{
    QVariant name;
    QVariant dataType;
    QVariant listId;
};
int CheckCustomField(CustomFieldRow& row);

// Whether a class field may be stored, given how many rows of the class already hold the field
// (NameExistCount): a new or changed field must not be there yet, an unchanged one only once.
bool ClassFieldStorable(bool fieldChanged, qint32 existing);
// The criteria NameExistCount takes for that count.
QString ClassFieldExistCriteria(qint32 classId, qint32 fieldId);
