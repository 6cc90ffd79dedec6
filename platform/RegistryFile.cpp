/*
 * Reads and edits registry text in place: the whole text stays in one string, and a table of line
 * offsets into it is what the methods walk. ValuesOf turns a key's value lines into places,
 * ValueAt turns a place into a typed value, and SetValue uses the same places to find what to
 * replace. Each edit changes the string and then calls Split, because the old offsets no longer
 * fit. A place holds line numbers, so it is good only until the next edit.
 */
#include "platform/RegistryFile.h"

#include "platform/Text.h"

#include <cstring>
#include <optional>

namespace {

const std::string FileHeader = "REGEDIT4";

bool IsTrimmed(char c)
{
    // CR counts as a blank, so TrimRight gives the same result on a line with or without its
    // line-end CR.
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimRight(std::string_view text)
{
    return TrimRightIf(text, IsTrimmed);
}

std::string_view StripCr(std::string_view line)
{
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Only the text is folded to lower case, so the prefix must be given in lower case: "DWORD:1"
// matches "dword:".
bool StartsWithAscii(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// "\SOFTWARE\Orvandel\" -> "SOFTWARE\Orvandel"
std::string_view TrimKey(std::string_view key)
{
    const size_t first = key.find_first_not_of('\\');
    if (first == std::string_view::npos)
        return {};
    // A character other than a backslash was found above, so this search succeeds too and the
    // length cannot wrap.
    const size_t last = key.find_last_not_of('\\');
    return key.substr(first, last - first + 1);
}

// A section header "[ROOT\key]": the full key path, root included.
std::optional<std::string_view> ParseHeader(std::string_view raw)
{
    const std::string_view line = TrimRight(raw);
    // Three characters are the least that leave something between the brackets, so "[]" is no
    // header.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']' || line[1] == '-')
        return std::nullopt;
    return TrimKey(line.substr(1, line.size() - 2));
}

// A quoted text from `pos` (at the opening quote); the format escapes \\ and \" only.
std::optional<std::string> ParseQuoted(std::string_view line, size_t& pos)
{
    // On success `pos` ends just past the closing quote, which lets the caller check what follows
    // it.
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string text;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return text;
        }
        // A backslash before any other character is kept as text: C:\new reads unchanged, while
        // C:\\new gives the same result through the escape.
        if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"'))
            ++pos;
        text += line[pos];
    }
    // The line ended before a closing quote, so there is no text, not even a partial one.
    return std::nullopt;
}

struct TValueLine {
    std::string Name; // "" for the default value
    std::string_view Data;
};

// One value line: its name and the data text after "=".
std::optional<TValueLine> ParseValueLine(std::string_view line)
{
    size_t pos = 0;
    TValueLine value;
    if (!line.empty() && line[0] == '@') {
        pos = 1;
    } else {
        auto quoted = ParseQuoted(line, pos);
        // An empty quoted name is refused because an empty Name already stands for the default
        // value, which is spelt "@".
        if (!quoted || quoted->empty())
            return std::nullopt;
        value.Name = std::move(*quoted);
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    // Data is a view into the caller's line, so it must be used before the text behind that line
    // changes.
    value.Data = line.substr(pos + 1);
    return value;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes of one or two hex digits, separated by commas; blanks, tabs, backslashes and line ends
// also end a byte.
std::optional<std::string> ParseHexBytes(std::string_view data)
{
    std::string bytes;
    // A byte usually takes three characters, two digits and a comma.
    bytes.reserve(data.size() / 3 + 1);
    int digits = 0;
    unsigned value = 0;
    for (const char c : data) {
        const int digit = HexDigit(c);
        if (digit >= 0) {
            if (++digits > 2)
                return std::nullopt;
            value = (value << 4) | unsigned(digit);
            continue;
        }
        // A comma needs digits directly before it: "41,,42" and "41 ,42" are refused, while "41,
        // 42" and a trailing comma pass.
        if (c == ',' && digits == 0)
            return std::nullopt;
        if (c != ',' && c != ' ' && c != '\t' && c != '\\' && c != '\r' && c != '\n')
            return std::nullopt;
        if (digits > 0)
            bytes += char(value);
        digits = 0;
        value = 0;
    }
    // The last byte usually has no separator after it to store it in the loop.
    if (digits > 0)
        bytes += char(value);
    return bytes;
}

// A string reads up to its first zero byte, whichever form holds it.
void CutAtNul(std::string& text)
{
    // hex(1):41,42,00 therefore reads as "AB".
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
}

// The data after "=": a value of a known type, or of unknown type when it cannot be read.
TRegValue ParseData(std::string_view raw)
{
    TRegValue value;
    const std::string_view data = TrimRight(raw);
    if (!data.empty() && data.front() == '"') {
        size_t pos = 0;
        // Only blanks may follow the closing quote, and TrimRight has already taken those; "a"b
        // stays of unknown type.
        if (auto text = ParseQuoted(data, pos); text && pos == data.size()) {
            value.Type = TRegDataType::rdString;
            value.Text = std::move(*text);
            CutAtNul(value.Text);
        }
        return value;
    }
    if (StartsWithAscii(data, "dword:")) {
        const std::string_view digits = data.substr(6);
        // Eight hex digits fill 32 bits exactly, so the shift below loses nothing. Fewer are
        // accepted: dword:1f gives 31.
        if (digits.empty() || digits.size() > 8)
            return value;
        uint32_t number = 0;
        for (const char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return value;
            number = (number << 4) | uint32_t(digit);
        }
        value.Type = TRegDataType::rdInteger;
        value.Number = number;
        return value;
    }
    struct {
        std::string_view Prefix;
        TRegDataType Type;
    } const hexKinds[] = {{"hex:", TRegDataType::rdBinary},
                          {"hex(1):", TRegDataType::rdString},
                          {"hex(2):", TRegDataType::rdExpandString}};
    // No prefix here begins another, so their order does not matter. A kind that is not listed,
    // such as hex(7):, falls through to unknown.
    for (const auto& kind : hexKinds) {
        if (!StartsWithAscii(data, kind.Prefix))
            continue;
        auto bytes = ParseHexBytes(data.substr(kind.Prefix.size()));
        // The type is set only after the bytes parse, so damaged data comes back as rdUnknown with
        // no text.
        if (!bytes)
            return value;
        value.Type = kind.Type;
        value.Text = std::move(*bytes);
        // Binary data keeps its zero bytes; only the two string kinds are cut.
        if (kind.Type != TRegDataType::rdBinary)
            CutAtNul(value.Text);
        return value;
    }
    return value;
}

// A line that no continuation takes in: a section header, or a line that begins a value of its own
// (hex data never begins with a quote or "@"), so that a value after a cut-short one stays apart.
bool BeginsEntry(std::string_view line)
{
    return !line.empty() && (line[0] == '[' || line[0] == '"' || line[0] == '@');
}

// The key's own section or one of its sub-keys'.
bool NamesKeyOrSubKey(std::string_view header, std::string_view key)
{
    if (SameName(header, key))
        return true;
    // The backslash is added before comparing so that "A\Bc" does not pass for a sub-key of "A\B".
    std::string prefix(key);
    prefix += '\\';
    return StartsWithName(header, prefix) && !SameName(header, prefix);
}

} // namespace

TRegFile::TRegFile(std::string text) : FText(std::move(text))
{
    Split();
}

// Must run after every change to FText, since Line and all lookups go by these offsets. A final LF
// opens no further line: "a\nb\n" gives two lines.
void TRegFile::Split()
{
    FLines.clear();
    const char* data = FText.data();
    size_t start = 0;
    while (start < FText.size()) {
        const void* found = std::memchr(data + start, '\n', FText.size() - start);
        const size_t end = found ? size_t(static_cast<const char*>(found) - data) : FText.size();
        FLines.push_back({start, end});
        start = end + 1;
    }
    // The first line alone decides the line ending for lines written later. The length test keeps
    // the look-back from reading outside an empty first line.
    FCrlf = !FLines.empty() && FLines.front().End > FLines.front().Begin && FText[FLines.front().End - 1] == '\r';
}

// Adds the CR where the file uses one but never the LF, which the inserting methods supply.
std::string TRegFile::NewLine(std::string_view line) const
{
    std::string text(line);
    if (FCrlf)
        text += '\r';
    return text;
}

bool TRegFile::KeyExists(std::string_view key) const
{
    for (size_t i = 0; i < FLines.size(); ++i) {
        const std::string_view line = Line(i);
        // A header must start in the first column; checking that one character also spares the
        // parsing of other lines.
        if (line.empty() || line[0] != '[')
            continue;
        if (const auto header = ParseHeader(StripCr(line)); header && NamesKeyOrSubKey(*header, key))
            return true;
    }
    return false;
}

// Counts the lines of a value, its first included, as JoinedData would but normally without
// copying them, so listing a key with long hex data stays cheap.
size_t TRegFile::ContinuationCount(size_t line, std::string_view first) const
{
    if (!StartsWithAscii(first, "hex"))
        return 1;
    // Mostly each line's own end tells whether the next continues it; a line of blanks alone
    // leaves it to what came before, so then the lines are joined as they are read.
    std::string_view end = TrimRight(first);
    size_t count = 1;
    while (!end.empty() && end.back() == '\\' && line + count < FLines.size()) {
        const std::string_view next = Line(line + count);
        if (BeginsEntry(next))
            break;
        end = TrimRight(StripCr(next));
        if (end.empty()) {
            // Removing the backslash may uncover another one before it, which then continues the
            // value past this blank line. Only the joined text shows that, so JoinedData counts
            // again from the first line.
            JoinedData(line, first, count);
            return count;
        }
        ++count;
    }
    return count;
}

std::string TRegFile::JoinedData(size_t line, std::string_view first, size_t& count) const
{
    std::string data(first);
    count = 1;
    if (!StartsWithAscii(first, "hex"))
        return data;
    while (line + count < FLines.size()) {
        const std::string_view next = Line(line + count);
        if (BeginsEntry(next))
            break;
        // Blanks after the backslash are dropped first, so they do not hide the continuation mark.
        data.resize(TrimRight(data).size());
        if (data.empty() || data.back() != '\\')
            break;
        // The mark itself goes and the next line follows directly: "hex:41,\" and "  42" become
        // "hex:41,  42", which parses to the two bytes of "AB".
        data.pop_back();
        data += StripCr(next);
        ++count;
    }
    return data;
}

std::vector<TRegFile::TPlace> TRegFile::ValuesOf(std::string_view key) const
{
    std::vector<TPlace> places;
    bool inKey = false;
    for (size_t i = 0; i < FLines.size();) {
        const std::string_view line = Line(i);
        if (!line.empty() && line[0] == '[') {
            const auto header = ParseHeader(StripCr(line));
            // Every line starting with "[" settles this anew, so an unreadable header or a "[-"
            // line also ends the key's section.
            inKey = header && SameName(*header, key);
            ++i;
            continue;
        }
        std::optional<TValueLine> value;
        if (inKey && !line.empty() && (line[0] == '"' || line[0] == '@'))
            value = ParseValueLine(StripCr(line));
        if (!value) {
            ++i;
            continue;
        }
        const size_t count = ContinuationCount(i, value->Data);
        places.push_back({i, count, std::move(value->Name)});
        i += count;
    }
    return places;
}

TRegValue TRegFile::ValueAt(const TPlace& place) const
{
    // The place must come from ValuesOf on the present text, as its line number is used without a
    // range check.
    const auto value = ParseValueLine(StripCr(Line(place.Line)));
    if (!value)
        return {};
    if (place.Count == 1)
        return ParseData(value->Data);
    size_t count = 0;
    return ParseData(JoinedData(place.Line, value->Data, count));
}

void TRegFile::AppendLines(const std::vector<std::string>& lines)
{
    // Ends an unfinished last line first; otherwise the first new line would be glued onto it.
    if (!FText.empty() && FText.back() != '\n')
        FText += '\n';
    for (const std::string& line : lines) {
        FText += line;
        FText += '\n';
    }
    Split();
}

// Does not look for an existing section of the key. The header becomes the last line of the file,
// which SetValue relies on.
void TRegFile::AddKey(std::string_view key)
{
    std::vector<std::string> lines;
    // A new file begins with the format's header line; a blank line goes before the section.
    const bool empty = FLines.empty();
    if (empty)
        lines.push_back(NewLine(FileHeader));
    // Testing `empty` first keeps the index FLines.size() - 1 from wrapping. A last line that is
    // already blank serves as the separator, except when it is the only line.
    if (empty || FLines.size() == 1 || !StripCr(Line(FLines.size() - 1)).empty())
        lines.push_back(NewLine(""));
    std::string header;
    header.reserve(key.size() + 2);
    header += '[';
    header += key;
    header += ']';
    lines.push_back(NewLine(header));
    AppendLines(lines);
}

void TRegFile::InsertAfter(size_t line, const std::string& text)
{
    // Inserting at the start of the next line leaves the anchor line and its LF untouched; the
    // last line has no next one and may need its LF first.
    if (line + 1 < FLines.size()) {
        FText.insert(FLines[line + 1].Begin, text + '\n');
    } else {
        if (!FText.empty() && FText.back() != '\n')
            FText += '\n';
        FText += text;
        FText += '\n';
    }
    Split();
}

// The data goes in as given, so it must already be in the file's format and hold no line end.
void TRegFile::SetValue(std::string_view key, std::string_view name, std::string_view data)
{
    auto lineOf = [&data](std::string_view spelt) {
        return (spelt.empty() ? std::string("@") : QuotedData(spelt)) + "=" + std::string(data);
    };
    const std::vector<TPlace> places = ValuesOf(key);
    // Searched from the end because the last line of a name counts; changing an earlier duplicate
    // would leave the value read as before.
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        if (!SameName(place->Name, name))
            continue;
        const size_t begin = FLines[place->Line].Begin;
        // The range covers continuation lines too but stops before the final LF, so a value of
        // three lines becomes one and its LF stays. NewLine puts back the CR that the range
        // includes.
        const size_t end = FLines[place->Line + place->Count - 1].End;
        FText.replace(begin, end - begin, NewLine(lineOf(place->Name)));
        Split();
        return;
    }
    // After the last line that is not blank of the key's last section.
    std::optional<size_t> after;
    for (size_t i = 0; i < FLines.size(); ++i) {
        const std::string_view line = Line(i);
        if (!line.empty() && line[0] == '[')
            if (const auto header = ParseHeader(StripCr(line)); header && SameName(*header, key))
                after = i;
    }
    if (!after) {
        AddKey(key);
        // AddKey has just split the text again, and its header is the last line.
        after = FLines.size() - 1;
    }
    for (size_t i = *after + 1; i < FLines.size(); ++i) {
        const std::string_view line = Line(i);
        if (!line.empty() && line[0] == '[')
            break;
        if (!TrimRight(line).empty())
            after = i;
    }
    InsertAfter(*after, NewLine(lineOf(name)));
}

// The reverse of ParseQuoted: a"b\c is written as "a\"b\\c".
std::string TRegFile::QuotedData(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

// Writes everything on one line without continuations and adds no closing zero byte: "hex(1):"
// with "AB" gives hex(1):41,42.
std::string TRegFile::HexData(std::string_view prefix, std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(prefix);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed, and a byte above 127 would then give a negative index into the
        // digits.
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i)
            text += ',';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}
