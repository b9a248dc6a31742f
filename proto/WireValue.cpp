#include "WireValue.h"

#include "WireText.h"

void toWireValue(vellumex::Value& out, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        out.set_null_value(true);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.set_bool_value(value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        out.set_int_value(value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        out.set_float_value(value.toDouble());
        break;
    default:
        out.set_text_value(toWire(value.toString()));
        break;
    }
}

QVariant fromWireValue(const vellumex::Value& value)
{
    switch (value.kind_case()) {
    case vellumex::Value::kIntValue:
        return qint64(value.int_value());
    case vellumex::Value::kFloatValue:
        return value.float_value();
    case vellumex::Value::kTextValue:
        return fromWire(value.text_value());
    case vellumex::Value::kBoolValue:
        return value.bool_value();
    default:
        return {};
    }
}
