#pragma once
// A short, stable test name for a parameterised case from the words of its `Rule`:
// "a last line" gives "ALastLine".

#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <class TCase>
std::string RuleName(const ::testing::TestParamInfo<TCase>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.Rule; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (std::isalnum(byte)) {
            name += upper ? char(std::toupper(byte)) : char(byte);
            upper = false;
        } else {
            upper = true;
        }
    }
    return name;
}
