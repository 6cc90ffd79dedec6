#pragma once
// Byte strings (paths, names, index values) and their display as Qt text.

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// Shown as UTF-8, or byte for byte as Latin-1 where the bytes are not valid UTF-8.
QString ToDisplay(const std::string& bytes);
// Our own text from a Qt string (UTF-8).
std::string FromQt(const QString& text);
// Lower-cases the letters A to Z only: for fixed ASCII words of a format (extensions, registry
// data types), never for names, which follow the one case rule below.
std::string AsciiLower(std::string text);
// Compares ignoring the case of A to Z (letters ordered as upper case); <0, 0, >0. The same
// restriction as AsciiLower.
int CompareTextAscii(const std::string& a, const std::string& b);
bool SameTextAscii(const std::string& a, const std::string& b);
bool StartsWith(const std::string& text, const std::string& prefix);
// The text without the characters at its end for which `blank` holds.
template <class TBlank>
std::string_view TrimRightIf(std::string_view text, TBlank blank)
{
    size_t n = text.size();
    while (n > 0 && blank(text[n - 1]))
        --n;
    return text.substr(0, n);
}
bool EndsWith(const std::string& text, const std::string& suffix);
// Appends the code point in UTF-8.
void AppendUtf8(std::string& text, char32_t code);

// ---- The one case rule for every comparison of names and keys ----------------------------------
// Path resolution, the folder search and its order, INI section and key names, the cache list,
// the cache-file lookup and validation all compare names through these.

// The name with its letter case folded: simple Unicode case folding of a name that is valid UTF-8,
// of its Latin-1 reading otherwise (the result is UTF-8). Plain ASCII needs no decoder.
std::string FoldName(std::string_view name);
// The two names fold to the same text.
bool SameName(std::string_view a, std::string_view b);
// The folder search's order: by the folded names, letters ranked as upper case (as NTFS orders
// names, so "_" comes after "Z"); <0, 0, >0, 0 exactly when SameName.
int CompareNames(std::string_view a, std::string_view b);
// `text` begins (ends) with `part`, ignoring case by the same rule.
bool StartsWithName(std::string_view text, std::string_view part);
bool EndsWithName(std::string_view text, std::string_view part);
// Hash and equality of names by the same rule, for hashed look-ups (also by std::string_view).
struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const;
};
struct TNameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return SameName(a, b); }
};
// The folded code points of a name, one after the other, for a caller that walks them itself
// (the wildcard match).
std::u32string FoldedCodePoints(std::string_view name);
