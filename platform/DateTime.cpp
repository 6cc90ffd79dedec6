/*
 * Converts between clock time, date-time values and text. A value counts days from 30 December
 * 1899, with the time of day as a fraction; the two civil-date helpers do the calendar part in
 * days from 1 January 1970, and EncodeDateTime and DecodeDateTime shift between the two starts.
 * FormatDateTime decodes a value and then walks the pattern, asking the C library's locale for a
 * separator when the pattern needs one.
 */
#include "platform/DateTime.h"

#include "platform/Text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <langinfo.h>
#include <sys/time.h>

namespace {

int DaysFromCivil(int y, unsigned m, unsigned d)
{
    // Years start in March here, so a leap day is the last day of its year and shifts no month
    // after it.
    y -= m <= 2;
    // Rounds down for years below zero too: -1 gives era -1 and year 399 of it.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March is month 0 and February 11. The first term gives the days before the month: 31 for
    // April, (153 + 2) / 5.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days; the last term makes 1 January 1970 day 0.
    return era * 146097 + int(doe) - 719468;
}

void CivilFromDays(int z, int& y, int& m, int& d)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int yy = int(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March year before, so they get one more.
    y = yy + (m <= 2);
}

// The length of the UTF-8 character that starts at `i`; 1 for a byte that opens none.
size_t CharacterLength(const std::string& text, size_t i)
{
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    const size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (length == 1 || i + length > text.size())
        return 1;
    for (size_t k = 1; k < length; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 1;
    return length;
}

// A text of the C library's locale as UTF-8: as it stands in a UTF-8 locale, else decoded by the
// locale's own rules (a byte that opens no character read as Latin-1).
std::string LocaleTextAsUtf8(const char* text)
{
    const std::string bytes = text ? text : "";
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return bytes;
    std::string out;
    std::mbstate_t state{};
    for (size_t i = 0; i < bytes.size();) {
        wchar_t c = 0;
        const size_t used = std::mbrtowc(&c, bytes.data() + i, bytes.size() - i, &state);
        if (used == size_t(-1) || used == size_t(-2) || used == 0) {
            AppendUtf8(out, static_cast<unsigned char>(bytes[i]));
            // After a failed conversion the state is undefined, so it starts afresh; moving one
            // byte on keeps the loop going to the end.
            state = {};
            ++i;
        } else {
            AppendUtf8(out, char32_t(c));
            i += used;
        }
    }
    return out;
}

} // namespace

TDateTime Now()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    struct tm local {};
    localtime_r(&seconds, &local);
    // tm counts years from 1900 and months from 0.
    TDateParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,         local.tm_hour,
                     local.tm_min,         local.tm_sec,     int(tv.tv_usec / 1000)};
    return EncodeDateTime(parts);
}

TDateTime EncodeDateTime(const TDateParts& p)
{
    // 25569 days lie between 30 December 1899, the default TDateParts with value 0, and 1 January
    // 1970.
    const int days = DaysFromCivil(p.Year, unsigned(p.Month), unsigned(p.Day)) + 25569;
    return days + (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.Millisecond) / 86400000.0;
}

TDateParts DecodeDateTime(TDateTime value)
{
    // Whole milliseconds, rounded, as the time of day.
    long long ms = std::llround(value * 86400000.0);
    // Rounding came before the split, so 23:59:59.9996 turns into midnight of the next day, not a
    // 1000th millisecond.
    long long days = ms / 86400000;
    long long rest = ms % 86400000;
    // The division cuts towards zero: -0.75 gives day 0 and minus 18 hours, corrected to day -1 at
    // 06:00.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    TDateParts p;
    CivilFromDays(int(days) - 25569, p.Year, p.Month, p.Day);
    p.Hour = int(rest / 3600000);
    p.Minute = int(rest / 60000 % 60);
    p.Second = int(rest / 1000 % 60);
    p.Millisecond = int(rest % 1000);
    return p;
}

std::string FormatSeparator(const std::string& format, const std::string& fallback)
{
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
            while (i < format.size()
                   && (format[i] == 'E' || format[i] == 'O' || format[i] == '-' || format[i] == '_' || format[i] == '0'
                       || format[i] == '^' || format[i] == '#'))
                ++i;
            // The short forms: %D is %m/%d/%y; %T, %r and %R begin with %H: or %I:.
            if (i < format.size() && format[i] == 'D')
                return "/";
            if (i < format.size() && (format[i] == 'T' || format[i] == 'r' || format[i] == 'R'))
                return ":";
            // The loop steps over the conversion letter: in "%-d.%m" the flag and the d are passed
            // and "." is returned.
            continue;
        }
        if (format[i] != ' ')
            return format.substr(i, CharacterLength(format, i));
    }
    return fallback;
}

std::string DateSeparator()
{
    return FormatSeparator(LocaleTextAsUtf8(nl_langinfo(D_FMT)), "/");
}

std::string TimeSeparator()
{
    return FormatSeparator(LocaleTextAsUtf8(nl_langinfo(T_FMT)), ":");
}

char DecimalSeparator()
{
    const lconv* conv = localeconv();
    return (conv && conv->decimal_point && conv->decimal_point[0]) ? conv->decimal_point[0] : '.';
}

std::string FormatDateTime(const std::string& pattern, TDateTime value)
{
    const TDateParts p = DecodeDateTime(value);
    auto isAmPm = [&](size_t i) { return SameTextAscii(pattern.substr(i, 5), "am/pm"); };
    bool twelveHour = false;
    // The hour may stand before the marker, so the pattern is searched for one before any text is
    // written.
    for (size_t i = 0; i < pattern.size() && !twelveHour; ++i)
        twelveHour = isAmPm(i);
    std::string out;
    std::string dateSeparator, timeSeparator; // taken from the locale once, when first needed
    auto num = [&](int n, int width) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", width, n);
        out += buf;
    };
    auto run = [&](size_t i) {
        size_t j = i;
        while (j < pattern.size() && (pattern[j] | 0x20) == (pattern[i] | 0x20))
            ++j;
        return j - i;
    };
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const char lc = char(c | 0x20);
        // Tested before the letters, or each m of the marker would be read as a month.
        if (isAmPm(i)) {
            // The marker as the pattern writes it: "am/pm", "AM/PM", "Am/Pm".
            out += p.Hour < 12 ? pattern.substr(i, 2) : pattern.substr(i + 3, 2);
            i += 5;
        } else if (lc == 'd' || lc == 'm' || lc == 'h' || lc == 'n' || lc == 's') {
            const size_t n = run(i);
            int v = 0;
            switch (lc) {
            case 'd': v = p.Day; break;
            case 'm': v = p.Month; break;
            // On the 12-hour clock hours 0 and 12 both give 12, and 13 gives 1.
            case 'h': v = twelveHour ? (p.Hour % 12 == 0 ? 12 : p.Hour % 12) : p.Hour; break;
            case 'n': v = p.Minute; break;
            default: v = p.Second; break;
            }
            // The width is a minimum: "d" writes 7 or 17, "dd" writes 07.
            num(v, n >= 2 ? 2 : 1);
            i += n;
        } else if (lc == 'y') {
            const size_t n = run(i);
            // For 2024, one or two letters give 24, three or more give 2024.
            if (n <= 2)
                num(p.Year % 100, 2);
            else
                num(p.Year, 4);
            i += n;
        } else if (c == '/') {
            if (dateSeparator.empty())
                dateSeparator = DateSeparator();
            out += dateSeparator;
            ++i;
        } else if (c == ':') {
            if (timeSeparator.empty())
                timeSeparator = TimeSeparator();
            out += timeSeparator;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
