// The registry file through the public TRegistry interface. The input is the file's bytes; which
// keys and values are read and written follows from them. No file crashes the reader; read-only
// opens write nothing; a value written reads back as written; a write keeps every other line of
// the file byte for byte and every other value as it read.

#include "fuzz/FuzzSupport.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using fuzz::Shown;

namespace {

const std::string ProgramKey = "SOFTWARE\\Orvandel\\GDQuarnel";

struct TKeyName {
    TRootKey Root = TRootKey::HKEY_LOCAL_MACHINE;
    std::string Path;
};

std::string ConfigFolder()
{
    return fuzz::PrivateFolder() + "config";
}

std::string RegistryFile()
{
    return ConfigFolder() + "/GDQuarnel/registry.reg";
}

std::string WithoutCr(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// The lines of the file (without their line feeds) and whether the last one has one.
struct TLines {
    std::vector<std::string> Lines;
    bool FinalNewline = true;
};

TLines LinesOf(const std::string& bytes)
{
    TLines result;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            result.Lines.push_back(bytes.substr(start));
            result.FinalNewline = false;
            break;
        }
        result.Lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// The keys that the file's headers name, as a reader of the format would take them.
std::vector<TKeyName> KeysNamed(const std::string& bytes)
{
    std::vector<TKeyName> keys;
    for (std::string line : LinesOf(bytes).Lines) {
        line = WithoutCr(line);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.size() < 3 || line.front() != '[' || line.back() != ']')
            continue;
        const std::string inner = line.substr(1, line.size() - 2);
        for (const auto& [prefix, root] : {std::pair{std::string("HKEY_LOCAL_MACHINE"), TRootKey::HKEY_LOCAL_MACHINE},
                                           std::pair{std::string("HKEY_CLASSES_ROOT"), TRootKey::HKEY_CLASSES_ROOT}})
            if (inner.compare(0, prefix.size(), prefix) == 0)
                keys.push_back({root, inner.substr(prefix.size())});
    }
    return keys;
}

// The value names that the file's lines begin with, unescaped as the format writes them.
std::vector<std::string> NamesNamed(const std::string& bytes)
{
    std::vector<std::string> names;
    for (const std::string& line : LinesOf(bytes).Lines) {
        if (!line.empty() && line[0] == '@') {
            names.emplace_back();
            continue;
        }
        if (line.empty() || line[0] != '"')
            continue;
        std::string name;
        for (size_t i = 1; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '\\' || line[i + 1] == '"'))
                ++i;
            name += line[i];
        }
        names.push_back(name);
    }
    return names;
}

// What one value reads as; an error is part of the answer.
struct TRead {
    bool Exists = false;
    TRegDataType Type = TRegDataType::rdUnknown;
    std::optional<std::string> Text;
    std::optional<int32_t> Number;
    bool operator==(const TRead&) const = default;
};

// The text of an error ends at a zero byte, as every error text does.
bool IsReaderError(const std::string& text, const std::string& name)
{
    auto cut = [](const std::string& message) { return message.substr(0, message.find('\0')); };
    return text == cut("Invalid data type for '" + name + "'") || text == cut("Failed to get data for '" + name + "'");
}

TRead ReadValue(const TRegistry& reg, const std::string& name)
{
    TRead read;
    read.Exists = reg.ValueExists(name);
    read.Type = reg.GetDataType(name);
    try {
        read.Text = reg.ReadString(name);
    } catch (const Exception& failure) {
        FUZZ_CHECK(IsReaderError(failure.Message(), name), "a failed read names the value", failure.Message());
    }
    try {
        read.Number = reg.ReadInteger(name);
        FUZZ_CHECK(reg.ReadBool(name) == (*read.Number != 0), "a Boolean is an integer that is not 0");
    } catch (const Exception& failure) {
        FUZZ_CHECK(IsReaderError(failure.Message(), name), "a failed read names the value", failure.Message());
    }
    const bool text = read.Type == TRegDataType::rdString || read.Type == TRegDataType::rdExpandString;
    FUZZ_CHECK(read.Exists || read.Type == TRegDataType::rdUnknown, "a missing value has no type");
    // A string reads up to its first zero byte, quoted or hex, as the class library reads one.
    FUZZ_CHECK(!read.Text || read.Text->find('\0') == std::string::npos, "a string holds no zero byte", Shown(name));
    FUZZ_CHECK(read.Text.has_value() == (!read.Exists || text), "a string reads as a string, and nothing else does",
               Shown(name));
    FUZZ_CHECK(read.Number.has_value() == (read.Exists && read.Type == TRegDataType::rdInteger),
               "only an integer reads as an integer", Shown(name));
    return read;
}

// A line that a new key brings: the file's first line, a blank line before the key, its header.
bool IsKeyLine(const std::string& line)
{
    const std::string text = WithoutCr(line);
    return text.empty() || text == "REGEDIT4" || (text.front() == '[' && text.back() == ']');
}

// A change that kept every line of the file but the written value's, which became one line (none
// for an open); `newKey`: the lines of a new key may come with it.
void CheckKeptLines(const std::string& before, const std::string& after, bool replaced, bool newKey, size_t valueLines,
                    const std::string& what)
{
    const TLines old = LinesOf(before);
    const TLines now = LinesOf(after);
    size_t prefix = 0;
    while (prefix < old.Lines.size() && prefix < now.Lines.size() && old.Lines[prefix] == now.Lines[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix + prefix < old.Lines.size() && suffix + prefix < now.Lines.size()
           && old.Lines[old.Lines.size() - 1 - suffix] == now.Lines[now.Lines.size() - 1 - suffix])
        ++suffix;
    const size_t removed = old.Lines.size() - prefix - suffix;
    size_t values = 0;
    size_t keyLines = 0;
    for (size_t i = prefix; i < now.Lines.size() - suffix; ++i)
        ++(newKey && keyLines < 3 && IsKeyLine(now.Lines[i]) ? keyLines : values);
    const std::string detail = what + "\nbefore: " + Shown(before) + "\nafter:  " + Shown(after);
    FUZZ_CHECK(values <= valueLines, "a write adds or rewrites one line (and those of a new key)", detail);
    FUZZ_CHECK(replaced || removed == 0, "a new value takes no line away", detail);
    FUZZ_CHECK(now.FinalNewline || !old.FinalNewline || (values == 0 && keyLines == 0 && removed == 0),
               "a write takes no line end away", detail);
}

void CheckReadOnly(const TKeyName& key, const std::vector<std::string>& names, const std::string& input)
{
    TRegistry reg(key.Root);
    if (!reg.OpenKeyReadOnly(key.Path))
        return;
    for (const std::string& name : names)
        ReadValue(reg, name);
    reg.CloseKey();
    FUZZ_CHECK(fuzz::ReadFile(RegistryFile()) == input, "read-only opens write nothing");
}

void CheckWrites(const TKeyName& key, const std::vector<std::string>& names, fuzz::TChooser& choose,
                 const std::string& input)
{
    TRegistry reg(key.Root);
    if (!reg.OpenKey(key.Path, true))
        FUZZ_CHECK(false, "a writable file opens for writing", Shown(key.Path));
    const std::string opened = fuzz::ReadFile(RegistryFile());
    CheckKeptLines(input, opened, false, true, 0, "OpenKey " + Shown(key.Path));

    std::vector<TRead> reads;
    for (const std::string& name : names)
        reads.push_back(ReadValue(reg, name));

    const size_t chosen = choose.Below(names.size());
    const std::string& name = names[chosen];
    const TRead& read = reads[chosen];
    std::string what;
    bool writtenBack = false;
    // The value written back as it read, or a new one.
    if (read.Exists && read.Text && choose.Coin()) {
        writtenBack = true;
        what = "WriteString " + Shown(name) + " as it was";
        reg.WriteString(name, *read.Text);
    } else if (read.Exists && read.Number && choose.Coin()) {
        writtenBack = true;
        what = "WriteInteger " + Shown(name) + " as it was";
        reg.WriteInteger(name, *read.Number);
    } else if (choose.Coin()) {
        const size_t from = choose.Below(input.size() + 1);
        const std::string text = input.substr(from, choose.Below(40));
        what = "WriteString " + Shown(name) + " = " + Shown(text);
        reg.WriteString(name, text);
        FUZZ_CHECK(reg.ReadString(name) == text.substr(0, text.find('\0')), "a string reads back as written", what);
        FUZZ_CHECK(reg.GetDataType(name) == TRegDataType::rdString, "a string written is a string", what);
    } else {
        const int32_t number = int32_t(uint32_t(choose.Next()));
        what = "WriteInteger " + Shown(name) + " = " + std::to_string(number);
        reg.WriteInteger(name, number);
        FUZZ_CHECK(reg.GetDataType(name) == TRegDataType::rdInteger && reg.ReadInteger(name) == number,
                   "an integer reads back as written", what);
    }
    if (writtenBack) {
        const TRead again = ReadValue(reg, name);
        FUZZ_CHECK(again.Text == read.Text && again.Number == read.Number, "a value written back reads as before",
                   what);
    }

    const std::string written = fuzz::ReadFile(RegistryFile());
    CheckKeptLines(opened, written, read.Exists, !read.Exists, 1, what);
    for (size_t i = 0; i < names.size(); ++i)
        // Names that differ in case alone name one value.
        if (!SameName(names[i], name))
            FUZZ_CHECK(ReadValue(reg, names[i]) == reads[i], "a write changes no other value",
                       what + "; changed " + Shown(names[i]));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("XDG_CONFIG_HOME", ConfigFolder().c_str(), 1);
    ::mkdir(ConfigFolder().c_str(), 0755);
    ::mkdir((ConfigFolder() + "/GDQuarnel").c_str(), 0755);
    FUZZ_CHECK(RegistryFilePath() == RegistryFile(), "the registry file follows XDG_CONFIG_HOME", RegistryFilePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    fuzz::TChooser choose(input);
    fuzz::WriteFile(RegistryFile(), input);

    std::vector<TKeyName> keys = {{TRootKey::HKEY_LOCAL_MACHINE, ProgramKey},
                                  {TRootKey::HKEY_LOCAL_MACHINE, ProgramKey + "\\GD"}};
    const std::vector<TKeyName> named = KeysNamed(input);
    if (!named.empty())
        keys.push_back(named[choose.Below(named.size())]);
    // The names the file holds (some of them when it holds many), and some it may not hold.
    std::vector<std::string> names = {"FirstRun", "LastRunVersion", "", "absent"};
    const std::vector<std::string> held = NamesNamed(input);
    for (size_t i = 0; i < held.size() && names.size() < 12; ++i)
        names.push_back(held[held.size() <= 8 ? i : choose.Below(held.size())]);

    try {
        CheckReadOnly(keys[choose.Below(keys.size())], names, input);
        CheckWrites(keys[choose.Below(keys.size())], names, choose, input);
    } catch (const std::exception& failure) {
        fuzz::Fail("the registry raised an error where it should not", failure.what());
    }
    return 0;
}
