#pragma once
// Test names of table cases: short, stable and readable, the same from build to build.

#include <gtest/gtest.h>

#include <string>

// A case's description as a test name: each word begun with a capital, an apostrophe and every
// other character that is not a letter or a digit left out, and "_" between two numbers that would
// run together ("CR LF ends a line" gives "CRLFEndsALine", "codes 9 to 13, 26" "Codes9To13_26").
inline std::string CaseName(const std::string& description)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::string name;
    bool wordStart = true;
    for (const char c : description) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c);
        if (!letterOrDigit) {
            wordStart = wordStart || c != '\'';
            continue;
        }
        if (wordStart && isDigit(c) && !name.empty() && isDigit(name.back()))
            name += '_';
        name += wordStart && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        wordStart = false;
    }
    return name;
}

// A name generator for INSTANTIATE_TEST_SUITE_P that names each case by its `Rule` text.
struct NamedByRule {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return CaseName(info.param.Rule);
    }
};

// A name generator for INSTANTIATE_TEST_SUITE_P that takes each case's `Name` as it stands.
struct NamedByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return info.param.Name;
    }
};
