#pragma once
// Byte strings (paths, names, index values) and their display as Qt text.

#include <QString>
#include <string>

// Shown as UTF-8, or byte for byte as Latin-1 where the bytes are not valid UTF-8.
QString ToDisplay(const std::string& bytes);
// Our own text from a Qt string (UTF-8).
std::string FromQt(const QString& text);
// Lower-cases the letters A to Z only.
std::string AsciiLower(std::string text);
// Compares ignoring the case of A to Z (letters ordered as upper case); <0, 0, >0.
int CompareTextAscii(const std::string& a, const std::string& b);
bool SameTextAscii(const std::string& a, const std::string& b);
bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
