#pragma once

// True when the integer date names a real day: a valid Gregorian date, or a Hijri date whose day
// lies within its month's length.
bool IsValidIntDate(int date);
