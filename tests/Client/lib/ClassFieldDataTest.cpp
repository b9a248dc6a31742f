/*
 * Tests the class field helpers. They pack field id and value pairs into 'id;value' text joined by
 * '|' and read one back, and turn a control's text or tick into a stored value. They also split
 * value lists, build and read field tags, and decide whether an inherited field can be edited.
 */
#include "ClassFieldData.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(ClassFieldData, DataTextBothWays)
{
    EXPECT_EQ(BuildClassDataString({{3, u"12"_s}, {7, u"north"_s}}), u"3;12|7;north"_s);
    // A value may itself hold ';', since only the first ';' separates the id from the value.
    EXPECT_EQ(BuildClassDataString({{3, QString()}, {0, u"x"_s}, {7, u"a;b"_s}}), u"7;a;b"_s)
        << "empty values and fields without an id add no pair";
    EXPECT_EQ(BuildClassDataString({}), QString());

    // Ids 1 and 0 have no pair, and 30 has an empty value, so all three give an empty string; the
    // pair with an empty id is not read as field 0.
    const QString data = u"3;12|17;ignored|7;a;b|x;y|;z|30;"_s;
    struct Case
    {
        qint32 field;
        QString value;
    };
    for (const Case& c : {Case{3, u"12"_s}, Case{7, u"a;b"_s}, Case{17, u"ignored"_s}, Case{1, QString()},
                          Case{30, QString()}, Case{0, QString()}}) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(GetFieldData(c.field, data), c.value);
    }
}

TEST(ClassFieldData, ValuesOfControls)
{
    struct Case
    {
        const char* what;
        ClassFieldKind kind;
        QString text;
        bool checked;
        QString value;
    };
    const Case cases[] = {
        {"text as typed", ClassFieldKind::Text, u" a "_s, false, u" a "_s},
        {"date typed", ClassFieldKind::Date, u"15/03/2024"_s, false, u"15/03/2024"_s},
        {"date: empty mask", ClassFieldKind::Date, u"  /  /    "_s, false, QString()},
        {"date: separators only", ClassFieldKind::Date, u"//"_s, false, QString()},
        {"date: blanks shown as underscores", ClassFieldKind::Date, u"__/__/____"_s, false, QString()},
        {"time set", ClassFieldKind::Time, u"10:30"_s, false, u"10:30"_s},
        {"time at midnight is none", ClassFieldKind::Time, u"00:00"_s, false, QString()},
        {"check box on", ClassFieldKind::CheckBox, QString(), true, u"True"_s},
        {"check box off is still a value", ClassFieldKind::CheckBox, QString(), false, u"False"_s},
        {"empty list", ClassFieldKind::ValueList, QString(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClassFieldValueOf(c.kind, c.text, c.checked), c.value);
    }
    // Codes outside the known kinds, such as 9 and -1, fall back to Text.
    EXPECT_EQ(ClassFieldKindOf(9), ClassFieldKind::Text);
    EXPECT_EQ(ClassFieldKindOf(-1), ClassFieldKind::Text);
    EXPECT_EQ(ClassFieldKindOf(6), ClassFieldKind::AutoNumber);
}

TEST(ClassFieldData, ListsTagsAndInheritance)
{
    // Items are trimmed, and empty or blank ones are dropped.
    EXPECT_EQ(ValueListItems(u" Red |Blue||  |أحمر "_s), (QStringList{u"Red"_s, u"Blue"_s, u"أحمر"_s}));
    EXPECT_EQ(ValueListItems(QString()), QStringList());
    // The tag is the id, ';', the second number, '+' and the name; reading it back gives the id,
    // or 0 for text without one.
    const QString tag = ClassFieldTag(12, 5, u"Colour;x"_s);
    EXPECT_EQ(tag, u"12;5+Colour;x"_s);
    EXPECT_EQ(ClassFieldIdOfTag(tag), 12);
    EXPECT_EQ(ClassFieldIdOfTag(u"nothing"_s), 0);
    // Both flags true locks the field; either flag alone leaves it editable.
    EXPECT_FALSE(ClassFieldEditable(true, true)) << "inherited on a document";
    EXPECT_TRUE(ClassFieldEditable(false, true)) << "inherited on its folder";
    EXPECT_TRUE(ClassFieldEditable(true, false));
}
