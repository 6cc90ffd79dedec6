#pragma once
// Pairs of names and whether the one case rule takes them for the same name. Every comparison of
// names and keys (path resolution, the folder search, the INI layer, the cache list, the cache-file
// lookup, both validation passes) must give the same answer for each pair.

#include <string>
#include <vector>

struct CasePair {
    const char* Name;  // a short name for the case
    std::string Upper; // as a key or pattern gives it
    std::string Lower; // as the name stands on disk
    bool Same;         // the rule takes them for one name
};

inline const std::vector<CasePair> CasePairs = {
    {"AsciiLetters", "ABC0F", "abc0f", true},
    {"AsciiDigitsAndMarks", "K_1-2", "k_1-2", true},
    {"AccentedUtf8", "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},            // ÉTÉ / été
    {"GreekUtf8", "\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86", true}, // ΣΟΦ / σοφ
    {"CyrillicUtf8", "\xD0\x96\xD0\x98", "\xD0\xB6\xD0\xB8", true},              // ЖИ / жи
    {"KelvinSign", "\xE2\x84\xAA", "k", true},                                   // K (U+212A) / k
    {"Latin1Bytes", "\xC9T\xC9", "\xE9t\xE9", true},                             // ÉTÉ / été in Latin-1
    {"SharpSNotDoubled", "STRASSE", "stra\xC3\x9F\x65", false},                  // simple folding: ß (U+00DF) stays
    {"DifferentLetters", "ABD", "abc", false},
    {"DifferentLength", "ABC", "abcd", false},
};
