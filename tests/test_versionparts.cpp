/*
 * Table-driven checks of the two steps that read version text: SplitVersionParts cuts it into
 * string parts, and ReadDecimalInt32 turns one part into a signed 32-bit value or nullopt.
 * Splitting does not judge content, so "x" and empty parts pass through it and are refused only by
 * the number reader.
 */
#include "about/VersionParts.h"

#include <gtest/gtest.h>

#include <climits>

using Parts = std::vector<std::string>;

TEST(VersionParts, SplitRule)
{
    // Blank text gives no parts, but "2..1" keeps an empty middle one. A quote is special only
    // where a part starts; in a"b.c it is plain text. The NUL row passes length 4 so the bytes
    // after the NUL reach the splitter, which ends there.
    const std::pair<std::string, Parts> cases[] = {
        {"2.1.0.67", {"2", "1", "0", "67"}},
        {"", {}},
        {"   \t\r\n", {}},
        {"  2.1", {"2", "1"}},
        {"2..1", {"2", "", "1"}},
        {"2.1.", {"2", "1", ""}},
        {".", {"", ""}},
        {".1", {"", "1"}},
        {"2.1. ", {"2", "1"}}, // the dot is not the last character
        {"2 1", {"2", "1"}},   // blanks separate parts too
        {"2 . 1", {"2", "1"}},
        {"\t2\n.\r1\x01", {"2", "1"}},
        {"\"2.1\".3", {"2.1", "3"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"open", {"open"}},
        {"\"q\"x", {"q", "x"}},
        {"\"\"", {""}},
        {std::string("2\0.5", 4), {"2"}},
        {"x.1.0.0", {"x", "1", "0", "0"}},
        {"1.2.3.4.5", {"1", "2", "3", "4", "5"}},
        {"\xc3\xa9.1", {"\xc3\xa9", "1"}},
        {"a\"b.c", {"a\"b", "c"}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("text \"" + text + "\"");
        EXPECT_EQ(SplitVersionParts(text), expected);
    }
}

TEST(VersionParts, DecimalNumbers)
{
    using N = std::optional<int32_t>;
    // nullopt keeps a failed read apart from a real 0. One past either limit is refused, not
    // wrapped.
    const std::pair<std::string, N> cases[] = {
        {"0", N(0)},
        {"67", N(67)},
        {"-5", N(-5)},
        {"+5", N(5)},
        {"007", N(7)},
        {"-0", N(0)},
        {"2147483647", N(INT32_MAX)},
        {"-2147483648", N(INT32_MIN)},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"1x", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"$10", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("part \"" + text + "\"");
        EXPECT_EQ(ReadDecimalInt32(text), expected);
    }
}
