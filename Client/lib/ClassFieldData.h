#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The kinds of custom field (CustomFields.Data_type); any other number is a text field.
enum class ClassFieldKind
{
    Text = 0,
    Integer = 1,
    Date = 2,
    Time = 3,
    CheckBox = 4,
    ValueList = 5,
    AutoNumber = 6,
};
ClassFieldKind ClassFieldKindOf(int dataType);

// The mask of a date field's box and the text it shows when nothing is typed.
inline constexpr char16_t kDateFieldMask[] = u"99/99/0000;_";
inline constexpr char16_t kEmptyDateText[] = u"  /  /    ";
// The text of a time box that counts as no time.
inline constexpr char16_t kEmptyTimeText[] = u"00:00";

// One value of a field of a class: the field id and the value as text.
struct ClassFieldValue
{
    qint32 fieldId = 0;
    QString value;
    bool operator==(const ClassFieldValue&) const = default;
};

// Class-field data text: pairs of a field id, ";" and the value, joined by "|". Values are taken
// as they stand, so a value holding ";" keeps it (only the first ";" of a pair separates).
QString BuildClassDataString(const QList<ClassFieldValue>& values);
// The value of a field in a data text; empty when the text holds no pair for it.
QString GetFieldData(qint32 fieldId, const QString& data);

// The value a control of a kind stands for, given its text (a check box gives its state as
// "True" or "False"): a date box holding only its mask, and a time box at "00:00", stand for none.
QString ClassFieldValueOf(ClassFieldKind kind, const QString& text, bool checked = false);

// The items of a value list as GetList returns them: split at "|", trimmed, empty ones left out.
QStringList ValueListItems(const QString& listText);

// The hidden data each control carries: Field_id, ";", Data_type, "+", Field_name.
QString ClassFieldTag(qint32 fieldId, int dataType, const QString& fieldName);
// The field id read back from the tag (the part before ";"); 0 when there is none.
qint32 ClassFieldIdOfTag(const QString& tag);

// Whether a field's control may be changed. On a document, a field its class lets the folder's
// value pass down to is read-only; on a folder every field is editable.
bool ClassFieldEditable(bool showsDocument, bool allowInherit);
