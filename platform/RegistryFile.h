#pragma once
// The registry file's text in the REGEDIT4 format, read once and kept byte for byte: its lines,
// the sections of each key and the values in them. Every edit changes only the lines it must.
//
// The rules: lines end at LF (a CR before it stays part of the line); "[" and a key path with its
// root, "]" is a section of that key ("[-" deletes a key and is none); in a key's sections
// `"name"=data` or `@=data` (the default value) is a value, the last line of a name counting;
// data is a quoted text (escapes \\ and \"), dword:XXXXXXXX, hex:, hex(1): (text) or hex(2):
// (expandable text) bytes, whose lines may continue after a "\" at their end (never into a line
// that begins with "[", a quote or "@": a value after a cut-short one stays a value). A string,
// quoted or hex, reads up to its first zero byte. Names of keys and values ignore case by the one
// rule of Text.h. A line the reader cannot read stays as it is.

#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TRegValue {
    TRegDataType Type = TRegDataType::rdUnknown; // rdUnknown: data of no type that can be read
    std::string Text;                            // the string types and binary bytes
    uint32_t Number = 0;
};

class TRegFile {
public:
    TRegFile() = default;
    explicit TRegFile(std::string text);

    const std::string& Text() const { return FText; }
    size_t LineCount() const { return FLines.size(); }

    // The key ("HKEY_LOCAL_MACHINE\SOFTWARE\...") exists when a section names it or a sub-key.
    bool KeyExists(std::string_view key) const;

    // One value line of a key: its first line, how many lines it spans, its name as spelt.
    struct TPlace {
        size_t Line = 0;
        size_t Count = 1;
        std::string Name;
    };
    // Every value line of the key, in file order (of two with one name the later counts).
    std::vector<TPlace> ValuesOf(std::string_view key) const;
    // The value that a place holds.
    TRegValue ValueAt(const TPlace& place) const;

    // Adds a section for the key at the end of the file (with the header line when it is empty).
    void AddKey(std::string_view key);
    // Sets a value to the data text after "=": the value's last line is replaced (its name as
    // spelt), or a line is added after the last line of the key's last section, or a new section.
    void SetValue(std::string_view key, std::string_view name, std::string_view data);

    // The data text of a quoted string and of text as hex(1) bytes (for CR, LF, NUL).
    static std::string QuotedData(std::string_view text);
    static std::string HexData(std::string_view prefix, std::string_view bytes);

private:
    struct TLine {
        size_t Begin = 0;
        size_t End = 0; // before the LF
    };
    void Split();
    std::string_view Line(size_t i) const
    {
        return std::string_view(FText).substr(FLines[i].Begin, FLines[i].End - FLines[i].Begin);
    }
    std::string NewLine(std::string_view line) const;
    // The data text of a value line, its continuation lines joined; `count` receives the lines.
    std::string JoinedData(size_t line, std::string_view first, size_t& count) const;
    size_t ContinuationCount(size_t line, std::string_view first) const;
    void InsertAfter(size_t line, const std::string& text);
    void AppendLines(const std::vector<std::string>& lines);

    std::string FText;
    std::vector<TLine> FLines;
    bool FCrlf = false;
};
