/*
 * Holds the fixed table of custom-field data types and the checks run before a custom field or a
 * class field is stored; the custom-field check uses the type table to decide whether a data type
 * is known.
 */
#include "CatalogueRules.h"

using namespace Qt::Literals::StringLiterals;

const std::vector<CustomFieldType>& CustomFieldTypes()
{
    static const std::vector<CustomFieldType> types{
        {0, u"نص"_s, u"Text"_s},
        {1, u"رقم"_s, u"Number"_s},
        {2, u"تاريخ"_s, u"Date"_s},
        {3, u"وقت"_s, u"Time"_s},
        {4, u"مربع اختيار"_s, u"Check box"_s},
        {5, u"قائمة اختيار"_s, u"Value list"_s},
        {6, u"رقم تلقائي "_s, u"Autoinc"_s},
    };
    return types;
}

QString CustomFieldTypeName(const QVariant& code, bool arabic)
{
    // A null or invalid code has no name; so has a code that does not convert to a number, or a
    // number missing from the table.
    if (code.isNull() || !code.isValid())
        return {};
    bool ok = false;
    const int value = code.toInt(&ok);
    for (const CustomFieldType& t : CustomFieldTypes()) {
        if (ok && t.code == value)
            return arabic ? t.nameA : t.nameE;
    }
    return {};
}

int CheckCustomField(CustomFieldRow& row)
{
    if (row.name.isNull() || row.name.toString().trimmed().isEmpty())
        return 10;
    bool ok = false;
    // A null type becomes -1 with ok left false, so it is refused with 8, as is text that is not a
    // number; type 9 converts but has no name, so it also gives 8.
    const int type = row.dataType.isNull() ? -1 : row.dataType.toInt(&ok);
    if (!ok || CustomFieldTypeName(type, false).isEmpty())
        return 8;
    // Example: type 2 with List_id 3 is stored with List_id 0; type 5 with List_id 0 or null is
    // refused with 9.
    if (type != kValueListType)
        row.listId = 0;
    else if (row.listId.isNull() || row.listId.toInt() == 0)
        return 9;
    return 0;
}

bool ClassFieldStorable(bool fieldChanged, qint32 existing)
{
    // An unchanged field counts its own row, so 1 is allowed; a changed field with 1 existing row
    // is refused, and so is an unchanged one with 2.
    return fieldChanged ? existing == 0 : existing <= 1;
}

QString ClassFieldExistCriteria(qint32 classId, qint32 fieldId)
{
    // Class 4 and field 7 give "([Class_id]=4 )and( [Field_id]=7)".
    return u"([Class_id]="_s + QString::number(classId) + u" )and( [Field_id]="_s + QString::number(fieldId) +
           u')';
}
