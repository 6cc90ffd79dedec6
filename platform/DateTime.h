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

// The user's separators (from the locale of the C library). The date and time separators are one
// whole character each, as UTF-8 text: "/" and ":" in the C locale, "年" and "時" in ja_JP.
std::string DateSeparator();
std::string TimeSeparator();
char DecimalSeparator();

// The separator of a date or time format of the C library (nl_langinfo's D_FMT or T_FMT, as UTF-8
// text): its first whole character that is not part of a conversion (%D, %T, %r and %R read as
// what they stand for), blanks passed over; `fallback` when there is none.
std::string FormatSeparator(const std::string& format, const std::string& fallback);

// Patterns: d dd m mm yy yyyy h hh n nn s ss, "am/pm" (12-hour clock, marker as written),
// '/' and ':' become the user's separators; every other character stands for itself.
std::string FormatDateTime(const std::string& pattern, TDateTime value);
