/*
 * Converts between class-field values and the data text that stores them, and between controls and
 * the values and tags they carry. Field values are joined into one data text and read back by
 * field id. Each control's tag carries the field id that ClassFieldIdOfTag recovers.
 */
#include "ClassFieldData.h"

using namespace Qt::Literals::StringLiterals;

ClassFieldKind ClassFieldKindOf(int dataType)
{
    // Codes 0 to 6 map directly; 9 or -1 fall back to Text.
    if (dataType >= 0 && dataType <= int(ClassFieldKind::AutoNumber))
        return static_cast<ClassFieldKind>(dataType);
    return ClassFieldKind::Text;
}

QString BuildClassDataString(const QList<ClassFieldValue>& values)
{
    QStringList pairs;
    for (const ClassFieldValue& v : values) {
        // Pairs with field id 0 or an empty value are dropped: {3,"abc"}, {0,"x"}, {5,""} give
        // "3;abc".
        if (v.fieldId != 0 && !v.value.isEmpty())
            pairs << QString::number(v.fieldId) + u';' + v.value;
    }
    return pairs.join(u'|');
}

QString GetFieldData(qint32 fieldId, const QString& data)
{
    // The first pair whose id matches wins. Field 5 in "3;a| 5;b;c" gives "b;c", because the id is
    // trimmed and only the first ";" splits. Pairs without ";" are skipped.
    for (const QString& pair : data.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype semicolon = pair.indexOf(u';');
        if (semicolon < 0)
            continue;
        bool ok = false;
        const qint32 id = pair.left(semicolon).trimmed().toInt(&ok);
        if (ok && id == fieldId)
            return pair.mid(semicolon + 1);
    }
    return {};
}

QString ClassFieldValueOf(ClassFieldKind kind, const QString& text, bool checked)
{
    switch (kind) {
    case ClassFieldKind::CheckBox:
        return checked ? u"True"_s : u"False"_s;
    case ClassFieldKind::Time:
        return text == QStringView(kEmptyTimeText) ? QString() : text;
    case ClassFieldKind::Date: {
        // The box's text with its separators and blanks taken out is what was typed.
        QString typed = text;
        // An untouched box "  /  /    " strips to nothing and gives no value; a partly typed date
        // keeps its full text, blanks included.
        typed.remove(u'/').remove(u' ').remove(u'_');
        return typed.isEmpty() ? QString() : text;
    }
    default:
        return text;
    }
}

QStringList ValueListItems(const QString& listText)
{
    QStringList items;
    // " a | |b " gives "a" and "b".
    for (const QString& item : listText.split(u'|')) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items << trimmed;
    }
    return items;
}

QString ClassFieldTag(qint32 fieldId, int dataType, const QString& fieldName)
{
    // Field 12 of type 5 named Colour gives "12;5+Colour".
    return QString::number(fieldId) + u';' + QString::number(dataType) + u'+' + fieldName;
}

qint32 ClassFieldIdOfTag(const QString& tag)
{
    const qsizetype semicolon = tag.indexOf(u';');
    // A prefix that is not a number also gives 0, since a failed toInt returns 0.
    return semicolon < 0 ? 0 : tag.left(semicolon).toInt();
}

bool ClassFieldEditable(bool showsDocument, bool allowInherit)
{
    return !(showsDocument && allowInherit);
}
