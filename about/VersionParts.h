#pragma once
// Splitting a dotted version text into parts, and reading one part as a number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Blanks and control characters (codes 1 to 32) before the first part are skipped; a part runs to
// the next dot, the next character of code 32 or less, or the end; after a part such characters
// are skipped, and a dot is skipped with those behind it; a dot that ends the text gives an empty
// last part; a part that begins with a double quote runs to the matching closing one ("" inside
// stands for one) and is taken without the quotes. The text ends at a NUL character.
std::vector<std::string> SplitVersionParts(const std::string& text);

// A signed 32-bit whole number in decimal, or nothing.
std::optional<int32_t> ReadDecimalInt32(const std::string& part);
