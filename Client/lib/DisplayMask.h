#pragma once

#include <QString>
#include <QVariant>

// Display masks of dataset columns. A mask of "#" places the value's decimal digits, padded on the
// left with zeros to the number of "#", into the "#" positions and keeps every other character:
// 20110314 through "####-##-##" shows "2011-03-14", 930 through "##:##" shows "09:30". A value that
// is no whole number, or has more digits than the mask has "#", shows as it stands. The mask
// BooleanMask() shows a true value (a Boolean, or a number other than 0) as "√" and anything else
// as "X". An empty value shows as empty text whatever the mask.
inline QString BooleanMask()
{
    return QStringLiteral("√;X");
}

QString ApplyDisplayMask(const QVariant& value, const QString& mask);

// Orders two values of one column for sorting: empty values first, numbers (and texts that are
// numbers when both are) by value, other texts without regard to case. Negative, zero or positive.
int CompareValues(const QVariant& a, const QVariant& b);
