#pragma once

#include "vellumex.pb.h"

#include <QVariant>

// Provider values cross the wire as vellumex::Value: null, integer, floating point, text or
// Boolean. Both programs convert with these two functions, so a value reads back as it was sent.
void toWireValue(vellumex::Value& out, const QVariant& value);
QVariant fromWireValue(const vellumex::Value& value);
