/*
 * Splits a version text in one forward pass and reads single parts strictly as numbers. The
 * splitter does not judge what a part contains; an unreadable one shows up only when
 * ReadDecimalInt32 gives nothing, and the caller then picks the substitute.
 */
#include "about/VersionParts.h"

#include <charconv>

namespace {
bool IsBlank(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
}
} // namespace

std::vector<std::string> SplitVersionParts(const std::string& input)
{
    const std::string text = input.substr(0, input.find('\0'));
    std::vector<std::string> parts;
    size_t p = 0;
    const size_t n = text.size();
    while (p < n && IsBlank(text[p]))
        ++p;
    while (p < n) {
        std::string part;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        part += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                part += text[p++];
            }
        } else {
            // The part may be empty: ".5" gives an empty part and "5", and skipping the dot below
            // keeps the loop moving.
            const size_t start = p;
            while (p<n&& static_cast<unsigned char>(text[p])> 32 && text[p] != '.')
                ++p;
            part = text.substr(start, p - start);
        }
        parts.push_back(part);
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == '.') {
            // The outer loop stops at n, so the empty part after a final dot is added here: "1.2."
            // gives three parts.
            if (p + 1 == n)
                parts.emplace_back();
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return parts;
}

std::optional<int32_t> ReadDecimalInt32(const std::string& part)
{
    if (part.empty())
        return std::nullopt;
    const char* first = part.data();
    const char* last = part.data() + part.size();
    // from_chars accepts a minus but no plus, so the plus is skipped by hand; "+-5" must not pass
    // as -5.
    if (*first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, 10);
    // The whole part has to be used up: "12a" gives nothing, and neither does 2147483648, which is
    // out of range.
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}
