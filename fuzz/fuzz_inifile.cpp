// The INI layer against a second reading of the index, written here from the rules alone, line by
// line and without any of the layer's speed tricks. The input is the file's bytes; which sections,
// keys and deletions are tried follows from them.
//
// The rules: a line ends at CR LF, LF or CR; a UTF-8 byte order mark at the start is skipped; a
// line is trimmed of codes 9 to 13, 26 and 32; "[" starts a section header whose name runs to the
// last "]"; ";" starts a comment; another line with "=" is a key, split at the first "="; names
// are compared by SameName; of two sections or keys of one name the first counts; names and values
// end at a NUL byte; a value read alone loses one pair of enclosing quotes and is cut to 2,047
// characters. A deletion takes out the key's first line, its line end included, and nothing else.

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using fuzz::Shown;

namespace model {

bool IsBlank(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 9 && u <= 13) || u == 26 || u == 32;
}

std::string_view TrimLeft(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

std::string_view TrimRight(std::string_view text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view Trim(std::string_view text)
{
    return TrimRight(TrimLeft(text));
}

std::string CutAtNul(std::string_view text)
{
    return std::string(text.substr(0, text.find('\0')));
}

enum class TKind { Other, Header, Key };

struct TLine {
    TKind Kind = TKind::Other;
    std::string Name;
    std::string Raw; // a key's value as it stands: trimmed, cut at NUL, quotes still on
    size_t Begin = 0;
    size_t Next = 0; // after the line's end
};

struct TFile {
    std::string Bytes;
    size_t Start = 0; // after the byte order mark
    std::vector<TLine> Lines;
};

TFile Read(const std::string& bytes)
{
    TFile file;
    file.Bytes = bytes;
    file.Start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t pos = file.Start;
    while (pos < bytes.size()) {
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        size_t next = end;
        if (end < bytes.size()) {
            ++next;
            if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
                ++next;
        }
        TLine line;
        line.Begin = pos;
        line.Next = next;
        const std::string_view text = Trim(std::string_view(bytes).substr(pos, end - pos));
        if (!text.empty() && text[0] != ';') {
            const size_t close = text.rfind(']');
            const size_t equals = text.find('=');
            if (text[0] == '[' && close != std::string_view::npos) {
                line.Kind = TKind::Header;
                line.Name = CutAtNul(Trim(text.substr(1, close - 1)));
            } else if (equals != std::string_view::npos) {
                line.Kind = TKind::Key;
                line.Name = CutAtNul(TrimRight(text.substr(0, equals)));
                line.Raw = CutAtNul(TrimLeft(text.substr(equals + 1)));
            }
        }
        file.Lines.push_back(line);
        pos = next;
    }
    return file;
}

// The key lines of the first section called `section`, in file order.
std::vector<size_t> SectionKeys(const TFile& file, const std::string& section)
{
    std::vector<size_t> keys;
    size_t i = 0;
    while (i < file.Lines.size() && !(file.Lines[i].Kind == TKind::Header && SameName(file.Lines[i].Name, section)))
        ++i;
    for (++i; i < file.Lines.size() && file.Lines[i].Kind != TKind::Header; ++i)
        if (file.Lines[i].Kind == TKind::Key)
            keys.push_back(i);
    return keys;
}

std::string ValueReadAlone(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value.substr(0, 2047);
}

// One section with the lines deleted so far.
class TSection {
public:
    TSection(const TFile& file, const std::string& name) : FFile(file), FKeys(SectionKeys(file, name)) {}

    std::vector<std::string> KeyNames() const
    {
        std::vector<std::string> names;
        for (size_t line : FKeys)
            names.push_back(FFile.Lines[line].Name);
        return names;
    }
    // The first line of the name not yet deleted.
    std::optional<size_t> First(const std::string& name) const
    {
        for (size_t line : FKeys)
            if (!FDeleted.count(line) && SameName(FFile.Lines[line].Name, name))
                return line;
        return std::nullopt;
    }
    std::string ReadString(const std::string& name, const std::string& defaultValue) const
    {
        const auto line = First(name);
        return line ? ValueReadAlone(FFile.Lines[*line].Raw) : defaultValue;
    }
    // Deletes the first line of the name; false when there is none.
    bool Delete(const std::string& name)
    {
        const auto line = First(name);
        if (line)
            FDeleted.insert(*line);
        return line.has_value();
    }
    // The file's bytes without the deleted lines.
    std::string Bytes() const
    {
        std::string bytes = FFile.Bytes.substr(0, FFile.Start);
        for (size_t i = 0; i < FFile.Lines.size(); ++i)
            if (!FDeleted.count(i))
                bytes += FFile.Bytes.substr(FFile.Lines[i].Begin, FFile.Lines[i].Next - FFile.Lines[i].Begin);
        return bytes;
    }

private:
    const TFile& FFile;
    std::vector<size_t> FKeys;
    std::set<size_t> FDeleted;
};

} // namespace model

namespace {

// A default that stands out from the values read.
const std::string Default = std::string("\x01") + "default";

std::string IndexPath()
{
    return fuzz::PrivateFolder() + "Cache.ini";
}

std::string SwapAsciiCase(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += "[" + Shown(name) + "] ";
    return text;
}

struct TFileId {
    ino_t Inode = 0;
    timespec Time{};
};

TFileId IdOf(const std::string& path)
{
    struct stat st {};
    FUZZ_CHECK(::stat(path.c_str(), &st) == 0, "the index is gone", path);
    return {st.st_ino, st.st_mtim};
}

bool SameId(const TFileId& a, const TFileId& b)
{
    return a.Inode == b.Inode && a.Time.tv_sec == b.Time.tv_sec && a.Time.tv_nsec == b.Time.tv_nsec;
}

// The file after a change, against what the model says it holds.
void CheckFile(const std::string& expected, const char* what, const std::string& input)
{
    const std::string now = fuzz::ReadFile(IndexPath());
    FUZZ_CHECK(now == expected, what,
               "input:    " + Shown(input) + "\nexpected: " + Shown(expected) + "\nwritten:  " + Shown(now));
}

// Names to try in a section: its keys, the same in other letter cases, and names it may not hold.
std::vector<std::string> ProbeNames(const std::vector<std::string>& keys, fuzz::TChooser& choose,
                                    std::string_view input)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < keys.size() && names.size() < 24; ++i)
        names.push_back(keys[keys.size() <= 24 ? i : choose.Below(keys.size())]);
    if (!keys.empty()) {
        const std::string& key = keys[choose.Below(keys.size())];
        names.push_back(SwapAsciiCase(key));
        names.push_back(FoldName(key));
    }
    names.push_back("absent key");
    names.push_back("");
    if (!input.empty()) {
        const size_t from = choose.Below(input.size());
        names.emplace_back(input.substr(from, choose.Below(12)));
    }
    return names;
}

void CheckReads(const model::TFile& file, const std::string& section, fuzz::TChooser& choose, const std::string& input)
{
    TIniFile ini(IndexPath());
    const model::TSection expected(file, section);
    const std::vector<std::string> keys = expected.KeyNames();

    const std::vector<std::string> listed = ini.ReadSection(section);
    FUZZ_CHECK(listed == keys, "ReadSection lists the keys of the section's first header in file order",
               "section " + Shown(section) + "\nexpected " + Listed(keys) + "\nlisted   " + Listed(listed));
    const TIniBatch reading(IndexPath(), section);
    const TIniSection& snapshot = reading.Section();
    FUZZ_CHECK(snapshot.Keys() == keys, "a batch's section lists what ReadSection lists");

    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string value = expected.ReadString(keys[i], "");
        FUZZ_CHECK(value.size() <= TIniFile::MaxValueLength, "a value is at most 2,047 characters");
        FUZZ_CHECK(snapshot.ReadStringAt(i, "\x01") == value, "ReadStringAt reads the first line of the name",
                   "key " + Shown(keys[i]) + "\nexpected " + Shown(value) + "\nread     "
                       + Shown(snapshot.ReadStringAt(i, "\x01")));
    }
    // Every name through the snapshot; some of them through a reading of the file each.
    const std::vector<std::string> names = ProbeNames(keys, choose, input);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const std::string value = expected.ReadString(name, Default);
        FUZZ_CHECK(snapshot.ReadString(name, Default) == value, "the snapshot reads as ReadString",
                   "key " + Shown(name));
        if (i >= 6 && choose.Below(names.size()) >= 6)
            continue;
        const std::string read = ini.ReadString(section, name, Default);
        FUZZ_CHECK(read == value, "ReadString reads the first line of the name",
                   "section " + Shown(section) + " key " + Shown(name) + "\nexpected " + Shown(value) + "\nread     "
                       + Shown(read));
    }
}

void CheckDeleteKey(const model::TFile& file, const std::string& section, const std::string& name,
                    const std::string& input)
{
    fuzz::WriteFile(IndexPath(), input);
    const TFileId before = IdOf(IndexPath());
    model::TSection expected(file, section);
    const bool there = expected.Delete(name);
    TIniFile(IndexPath()).DeleteKey(section, name);
    CheckFile(expected.Bytes(), "DeleteKey takes out the key's first line and nothing else",
              input + "\nsection " + Shown(section) + " key " + Shown(name));
    if (!there)
        FUZZ_CHECK(SameId(before, IdOf(IndexPath())), "deleting a key that is not there writes nothing");
}

void CheckBatch(const model::TFile& file, const std::string& section, fuzz::TChooser& choose, const std::string& input)
{
    fuzz::WriteFile(IndexPath(), input);
    model::TSection expected(file, section);
    const std::vector<std::string> keys = expected.KeyNames();
    TIniBatch batch(IndexPath(), section);
    FUZZ_CHECK(batch.FileFound(), "the batch finds the index");
    FUZZ_CHECK(batch.Section().Keys() == keys, "the batch lists what ReadSection lists");

    const std::vector<std::string> names = ProbeNames(keys, choose, input);
    size_t pending = 0;
    const size_t steps = 1 + choose.Below(8);
    std::string done;
    for (size_t step = 0; step < steps; ++step) {
        std::string name;
        if (!keys.empty() && choose.Coin()) {
            const size_t index = choose.Below(keys.size());
            name = keys[index];
            done += "at " + std::to_string(index) + "; ";
            pending += expected.Delete(name) ? 1 : 0;
            batch.DeleteKeyAt(index);
        } else {
            name = names[choose.Below(names.size())];
            done += Shown(name) + "; ";
            pending += expected.Delete(name) ? 1 : 0;
            batch.DeleteKey(name);
        }
        FUZZ_CHECK(batch.Pending() == pending,
                   "a deletion of a key that is there is pending; any other changes nothing", done);
        FUZZ_CHECK(batch.ReadString(name, "\x01") == expected.ReadString(name, "\x01"),
                   "the batch reads what is left of the name", done);
        FUZZ_CHECK(batch.Section().Keys() == keys, "the batch's keys stay as read");
    }
    batch.Flush();
    FUZZ_CHECK(batch.Pending() == 0, "a flush writes every pending deletion");
    CheckFile(expected.Bytes(), "a flush takes out exactly the deleted lines", input + "\ndeleted " + done);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::TChooser choose(input);
    const model::TFile file = model::Read(input);
    fuzz::WriteFile(IndexPath(), input);

    // The section the program reads, and another that the file names, in another case too.
    std::vector<std::string> sections = {"Cache"};
    std::vector<std::string> headers;
    for (const model::TLine& line : file.Lines)
        if (line.Kind == model::TKind::Header)
            headers.push_back(line.Name);
    if (!headers.empty()) {
        const std::string& header = headers[choose.Below(headers.size())];
        sections.push_back(choose.Coin() ? SwapAsciiCase(header) : header);
    }

    try {
        for (const std::string& section : sections)
            CheckReads(file, section, choose, input);

        const std::string& section = sections[choose.Below(sections.size())];
        const std::vector<std::string> keys = model::TSection(file, section).KeyNames();
        const std::vector<std::string> names = ProbeNames(keys, choose, input);
        CheckDeleteKey(file, section, names[choose.Below(names.size())], input);
        if (!keys.empty())
            CheckDeleteKey(file, section, SwapAsciiCase(keys[choose.Below(keys.size())]), input);

        CheckBatch(file, section, choose, input);
    } catch (const std::exception& failure) {
        fuzz::Fail("the INI layer raised an error on a plain writable file", failure.what());
    }
    return 0;
}
