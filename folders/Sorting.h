#pragma once
// The row texts as the sort of the content list reads them back.

#include "platform/Types.h"

#include <QString>
#include <QStringView>

#include <cstdint>

// A Modified text read by the pattern that wrote it, with the locale's separators; 0 when it does
// not read back so.
TDateTime ModifiedTextValue(const QString& Text);
TDateTime ModifiedTextValue(QStringView Text, QStringView DateSep, QStringView TimeSep);
// A Size text without its first " KB", read as a decimal number with the locale's separator and
// scaled by 1000 to the nearest integer; 0 when it is not a number.
int64_t SizeTextThousandths(const QString& Text);
int64_t SizeTextThousandths(QStringView Text, char DecimalSep);
