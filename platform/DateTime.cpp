#include "platform/DateTime.h"

#include "platform/Text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <langinfo.h>
#include <sys/time.h>

namespace {

int DaysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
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
    y = yy + (m <= 2);
}

// The first character of a format that is not part of a conversion.
char SeparatorOf(std::string format, char fallback)
{
    auto expand = [&](const std::string& from, const std::string& to) {
        for (size_t pos = format.find(from); pos != std::string::npos; pos = format.find(from, pos + to.size()))
            format.replace(pos, from.size(), to);
    };
    expand("%D", "%m/%d/%y");
    expand("%T", "%H:%M:%S");
    expand("%r", "%I:%M:%S %p");
    expand("%R", "%H:%M");
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
            while (i < format.size()
                   && (format[i] == 'E' || format[i] == 'O' || format[i] == '-' || format[i] == '_' || format[i] == '0'
                       || format[i] == '^' || format[i] == '#'))
                ++i;
            continue;
        }
        if (format[i] != ' ')
            return format[i];
    }
    return fallback;
}

} // namespace

TDateTime Now()
{
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    const time_t seconds = tv.tv_sec;
    struct tm local {};
    localtime_r(&seconds, &local);
    TDateParts parts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,         local.tm_hour,
                     local.tm_min,         local.tm_sec,     int(tv.tv_usec / 1000)};
    return EncodeDateTime(parts);
}

TDateTime EncodeDateTime(const TDateParts& p)
{
    const int days = DaysFromCivil(p.Year, unsigned(p.Month), unsigned(p.Day)) + 25569;
    return days + (p.Hour * 3600000.0 + p.Minute * 60000.0 + p.Second * 1000.0 + p.Millisecond) / 86400000.0;
}

TDateParts DecodeDateTime(TDateTime value)
{
    // Whole milliseconds, rounded, as the time of day.
    long long ms = std::llround(value * 86400000.0);
    long long days = ms / 86400000;
    long long rest = ms % 86400000;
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

char DateSeparator()
{
    return SeparatorOf(nl_langinfo(D_FMT), '/');
}

char TimeSeparator()
{
    return SeparatorOf(nl_langinfo(T_FMT), ':');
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
    for (size_t i = 0; i < pattern.size() && !twelveHour; ++i)
        twelveHour = isAmPm(i);
    std::string out;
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
            case 'h': v = twelveHour ? (p.Hour % 12 == 0 ? 12 : p.Hour % 12) : p.Hour; break;
            case 'n': v = p.Minute; break;
            default: v = p.Second; break;
            }
            num(v, n >= 2 ? 2 : 1);
            i += n;
        } else if (lc == 'y') {
            const size_t n = run(i);
            if (n <= 2)
                num(p.Year % 100, 2);
            else
                num(p.Year, 4);
            i += n;
        } else if (c == '/') {
            out += DateSeparator();
            ++i;
        } else if (c == ':') {
            out += TimeSeparator();
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
