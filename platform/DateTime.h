#pragma once
// Date-time values and their text by the format patterns of the program.

#include "platform/Types.h"

#include <string>

struct TDateParts {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

TDateTime Now();
TDateTime EncodeDateTime(const TDateParts& parts);
TDateParts DecodeDateTime(TDateTime value);

// The user's separators (from the locale of the C library).
char DateSeparator();
char TimeSeparator();
char DecimalSeparator();

// Patterns: d dd m mm yy yyyy h hh n nn s ss, "am/pm" (12-hour clock, marker as written),
// '/' and ':' become the user's separators; every other character stands for itself.
std::string FormatDateTime(const std::string& pattern, TDateTime value);
