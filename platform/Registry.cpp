#include "platform/Registry.h"

#include "platform/Text.h"
#include "platform/Types.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string FileHeader = "REGEDIT4";

std::string InvalidDataTypeText(const std::string& name)
{
    return "Invalid data type for '" + name + "'";
}
std::string GetDataFailedText(const std::string& name)
{
    return "Failed to get data for '" + name + "'";
}
std::string SetDataFailedText(const std::string& name)
{
    return "Failed to set data for '" + name + "'";
}

const char* RootName(TRootKey root)
{
    return root == TRootKey::HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

// "\SOFTWARE\Orvandel\" -> "SOFTWARE\Orvandel"
std::string TrimKey(const std::string& key)
{
    size_t first = key.find_first_not_of('\\');
    if (first == std::string::npos)
        return {};
    size_t last = key.find_last_not_of('\\');
    return key.substr(first, last - first + 1);
}

std::string StripCr(const std::string& line)
{
    return (!line.empty() && line.back() == '\r') ? line.substr(0, line.size() - 1) : line;
}

std::string TrimRight(const std::string& text)
{
    const size_t end = text.find_last_not_of(" \t\r");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A section header "[ROOT\key]": gives the full key path including the root.
std::optional<std::string> ParseHeader(const std::string& raw)
{
    const std::string line = TrimRight(raw);
    if (line.size() < 3 || line.front() != '[' || line.back() != ']' || line[1] == '-')
        return std::nullopt;
    return TrimKey(line.substr(1, line.size() - 2));
}

// A quoted text from position pos (at the opening quote); REGEDIT4 escapes \\ and \" only.
std::optional<std::string> ParseQuoted(const std::string& line, size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string text;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line[pos];
        if (c == '"') {
            ++pos;
            return text;
        }
        if (c == '\\' && pos + 1 < line.size() && (line[pos + 1] == '\\' || line[pos + 1] == '"'))
            ++pos;
        text += line[pos];
    }
    return std::nullopt;
}

std::string Quote(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

struct TValue {
    TRegDataType Type = TRegDataType::rdUnknown;
    std::string Text; // string types
    uint32_t Number = 0;
};

std::optional<std::vector<unsigned char>> ParseHexBytes(const std::string& data)
{
    std::vector<unsigned char> bytes;
    std::string digits;
    auto flush = [&]() -> bool {
        if (digits.empty())
            return true;
        if (digits.size() > 2)
            return false;
        bytes.push_back(static_cast<unsigned char>(std::strtoul(digits.c_str(), nullptr, 16)));
        digits.clear();
        return true;
    };
    for (char c : data) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits += c;
        else if (c == ',') {
            if (digits.empty() || !flush())
                return std::nullopt;
        } else if (c != ' ' && c != '\t' && c != '\\' && c != '\r' && c != '\n')
            return std::nullopt;
        else if (!flush())
            return std::nullopt;
    }
    if (!flush())
        return std::nullopt;
    return bytes;
}

// The data after '=': a value of a known type, or of unknown type when it cannot be read.
TValue ParseData(const std::string& raw)
{
    TValue value;
    const std::string data = TrimRight(raw);
    if (!data.empty() && data.front() == '"') {
        size_t pos = 0;
        if (auto text = ParseQuoted(data, pos); text && pos == data.size()) {
            value.Type = TRegDataType::rdString;
            value.Text = *text;
        }
        return value;
    }
    const std::string lower = AsciiLower(data);
    if (StartsWith(lower, "dword:")) {
        const std::string digits = data.substr(6);
        if (!digits.empty() && digits.size() <= 8
            && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            value.Type = TRegDataType::rdInteger;
            value.Number = uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
        }
        return value;
    }
    struct {
        const char* Prefix;
        TRegDataType Type;
    } const hexKinds[] = {{"hex:", TRegDataType::rdBinary},
                          {"hex(1):", TRegDataType::rdString},
                          {"hex(2):", TRegDataType::rdExpandString}};
    for (const auto& kind : hexKinds) {
        if (!StartsWith(lower, kind.Prefix))
            continue;
        const auto bytes = ParseHexBytes(data.substr(std::string(kind.Prefix).size()));
        if (!bytes)
            return value;
        value.Type = kind.Type;
        value.Text.assign(bytes->begin(), bytes->end());
        if (kind.Type != TRegDataType::rdBinary) {
            const size_t nul = value.Text.find('\0');
            if (nul != std::string::npos)
                value.Text.resize(nul);
        }
        return value;
    }
    return value;
}

// One value line: its name ("" for the default value) and the data text after '='.
std::optional<std::pair<std::string, std::string>> ParseValueLine(const std::string& line)
{
    size_t pos = 0;
    std::string name;
    if (StartsWith(line, "@")) {
        pos = 1;
    } else {
        auto quoted = ParseQuoted(line, pos);
        if (!quoted || quoted->empty())
            return std::nullopt;
        name = *quoted;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    return std::make_pair(name, line.substr(pos + 1));
}

std::string HexLine(const std::string& prefix, const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = prefix;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (i)
            text += ',';
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// The file as lines, byte for byte; lines the store cannot read stay as they are.
struct TRegFile {
    std::vector<std::string> Lines;
    bool FinalNewline = true;
    bool Crlf = false;

    // A value found in a key: its first line and how many lines it spans (hex continuations).
    struct TPlace {
        size_t Line = 0;
        size_t Count = 1;
        TValue Value;
        std::string Name; // as it stands in the file
    };

    // A missing file reads as empty; one that cannot be read gives nothing.
    static std::optional<TRegFile> Load(const std::string& path)
    {
        TRegFile file;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? std::optional<TRegFile>(file) : std::nullopt;
        std::string content;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            if (n == 0)
                break;
            content.append(buffer, size_t(n));
        }
        ::close(fd);
        size_t start = 0;
        while (start < content.size()) {
            const size_t end = content.find('\n', start);
            if (end == std::string::npos) {
                file.Lines.push_back(content.substr(start));
                file.FinalNewline = false;
                break;
            }
            file.Lines.push_back(content.substr(start, end - start));
            start = end + 1;
        }
        file.Crlf = !file.Lines.empty() && !file.Lines.front().empty() && file.Lines.front().back() == '\r';
        return file;
    }

    std::string Text() const
    {
        std::string text;
        for (size_t i = 0; i < Lines.size(); ++i) {
            text += Lines[i];
            if (i + 1 < Lines.size() || FinalNewline)
                text += '\n';
        }
        return text;
    }

    std::string NewLine(const std::string& line) const { return Crlf ? line + '\r' : line; }

    // Calls fn(index, inKey) for every line, inKey telling whether it lies in the section of `key`.
    template <class Fn>
    void ForLines(const std::string& key, Fn fn) const
    {
        bool inKey = false;
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (StartsWith(Lines[i], "[")) {
                const auto header = ParseHeader(StripCr(Lines[i]));
                inKey = header && SameTextAscii(*header, key);
                continue;
            }
            fn(i, inKey);
        }
    }

    // The key exists when a section names it or one of its sub-keys.
    bool KeyExists(const std::string& key) const
    {
        for (const std::string& line : Lines)
            if (auto header = ParseHeader(StripCr(line)))
                if (SameTextAscii(*header, key)
                    || (header->size() > key.size() && (*header)[key.size()] == '\\'
                        && SameTextAscii(header->substr(0, key.size()), key)))
                    return true;
        return false;
    }

    // The last line of the value in the key wins, as when the file is imported.
    std::optional<TPlace> Find(const std::string& key, const std::string& name) const
    {
        std::optional<TPlace> found;
        size_t skip = 0;
        ForLines(key, [&](size_t i, bool inKey) {
            if (skip) {
                --skip;
                return;
            }
            if (!inKey)
                return;
            const auto value = ParseValueLine(StripCr(Lines[i]));
            if (!value)
                return;
            std::string data = value->second;
            size_t count = 1;
            const bool hex = StartsWith(AsciiLower(data), "hex");
            while (hex && EndsWith(TrimRight(data), "\\") && i + count < Lines.size()) {
                data = TrimRight(data);
                data.pop_back();
                data += StripCr(Lines[i + count]);
                ++count;
            }
            skip = count - 1;
            if (SameTextAscii(value->first, name))
                found = TPlace{i, count, ParseData(data), value->first};
        });
        return found;
    }

    void AddKey(const std::string& key)
    {
        if (Lines.empty())
            Lines.push_back(NewLine(FileHeader));
        if (!StripCr(Lines.back()).empty() || Lines.size() == 1)
            Lines.push_back(NewLine(""));
        Lines.push_back(NewLine("[" + key + "]"));
        FinalNewline = true;
    }

    // Sets a value to the data text after '='; a value that exists keeps its name as spelt.
    void SetValue(const std::string& key, const std::string& name, const std::string& data)
    {
        auto lineOf = [&data](const std::string& spelt) { return (spelt.empty() ? "@" : Quote(spelt)) + "=" + data; };
        if (auto place = Find(key, name)) {
            const std::string line = lineOf(place->Name);
            Lines.erase(Lines.begin() + long(place->Line) + 1, Lines.begin() + long(place->Line + place->Count));
            Lines[place->Line] = NewLine(line);
            return;
        }
        // After the last non-blank line of the key's last section.
        std::optional<size_t> after;
        for (size_t i = 0; i < Lines.size(); ++i) {
            if (auto header = ParseHeader(StripCr(Lines[i])))
                if (SameTextAscii(*header, key))
                    after = i;
        }
        if (!after) {
            AddKey(key);
            after = Lines.size() - 1;
        }
        for (size_t i = *after + 1; i < Lines.size() && !StartsWith(Lines[i], "["); ++i)
            if (!TrimRight(Lines[i]).empty())
                after = i;
        Lines.insert(Lines.begin() + long(*after) + 1, NewLine(lineOf(name)));
        if (*after + 2 == Lines.size())
            FinalNewline = true;
    }
};

std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : (slash == std::string::npos ? std::string() : path.substr(0, slash));
}

// The path to write: the target of a linked registry file, so the link stays.
std::string WritePath(const std::string& path)
{
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

// Whether the file could be written: the file itself, or the nearest folder that exists.
bool CanWrite(const std::string& path)
{
    const std::string target = WritePath(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        // A file whose owner may not write it is read-only, for root too.
        return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) != 0 && ::access(target.c_str(), W_OK) == 0
               && ::access(ParentFolder(target).c_str(), W_OK) == 0;
    for (std::string folder = ParentFolder(target); !folder.empty(); folder = ParentFolder(folder)) {
        if (::stat(folder.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
        if (folder == "/")
            break;
    }
    return false;
}

bool MakeFolders(const std::string& folder)
{
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) || folder.empty();
    if (!MakeFolders(ParentFolder(folder)))
        return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

// The whole file through a temporary file and a rename: the old file or the new one, never half.
bool SaveAtomically(const std::string& path, const std::string& text)
{
    const std::string target = WritePath(path);
    const std::string folder = ParentFolder(target);
    if (!MakeFolders(folder))
        return false;
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    struct stat old {};
    const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += size_t(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace

std::string RegistryFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config && config[0] == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home && home[0])
        folder = std::string(home) + "/.config";
    else
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder + "GDQuarnel/registry.reg";
}

struct TRegistry::Impl {
    TRootKey Root;
    std::string Key; // full path with the root, "" while no key is open
    bool Writable = false;

    std::string FullKey(const std::string& key) const
    {
        const std::string path = TrimKey(key);
        return path.empty() ? RootName(Root) : std::string(RootName(Root)) + "\\" + path;
    }

    std::optional<TRegFile::TPlace> Find(const std::string& name) const
    {
        if (Key.empty())
            return std::nullopt;
        auto file = TRegFile::Load(RegistryFilePath());
        return file ? file->Find(Key, name) : std::nullopt;
    }

    void Write(const std::string& name, const std::string& data)
    {
        const std::string path = RegistryFilePath();
        auto file = Key.empty() || !Writable ? std::nullopt : TRegFile::Load(path);
        if (!file)
            throw Exception(SetDataFailedText(name));
        file->SetValue(Key, name, data);
        if (!SaveAtomically(path, file->Text()))
            throw Exception(SetDataFailedText(name));
    }
};

TRegistry::TRegistry(TRootKey root) : P(std::make_unique<Impl>())
{
    P->Root = root;
}

TRegistry::~TRegistry() = default;

bool TRegistry::OpenKeyReadOnly(const std::string& key)
{
    CloseKey();
    const auto file = TRegFile::Load(RegistryFilePath());
    const std::string full = P->FullKey(key);
    if (!file || !file->KeyExists(full))
        return false;
    P->Key = full;
    P->Writable = false;
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    const std::string path = RegistryFilePath();
    auto file = TRegFile::Load(path);
    const std::string full = P->FullKey(key);
    if (!file || !CanWrite(path))
        return false;
    if (!file->KeyExists(full)) {
        if (!canCreate)
            return false;
        file->AddKey(full);
        if (!SaveAtomically(path, file->Text()))
            return false;
    }
    P->Key = full;
    P->Writable = true;
    return true;
}

void TRegistry::CloseKey()
{
    P->Key.clear();
    P->Writable = false;
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return P->Find(name).has_value();
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    const auto place = P->Find(name);
    return place ? place->Value.Type : TRegDataType::rdUnknown;
}

bool TRegistry::ReadBool(const std::string& name) const
{
    return ReadInteger(name) != 0;
}

int32_t TRegistry::ReadInteger(const std::string& name) const
{
    const auto place = P->Find(name);
    if (!place)
        throw Exception(GetDataFailedText(name));
    if (place->Value.Type != TRegDataType::rdInteger)
        throw Exception(InvalidDataTypeText(name));
    return int32_t(place->Value.Number);
}

std::string TRegistry::ReadString(const std::string& name) const
{
    const auto place = P->Find(name);
    if (!place)
        return {};
    if (place->Value.Type != TRegDataType::rdString && place->Value.Type != TRegDataType::rdExpandString)
        throw Exception(InvalidDataTypeText(name));
    return place->Value.Text;
}

void TRegistry::WriteBool(const std::string& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex(8, '0');
    uint32_t number = uint32_t(value);
    for (int i = 7; i >= 0; --i, number >>= 4)
        hex[size_t(i)] = digits[number & 15];
    P->Write(name, "dword:" + hex);
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    // A line break or NUL cannot stand in a quoted string of this format: such text goes as bytes.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        P->Write(name, HexLine("hex(1):", value + '\0'));
    else
        P->Write(name, Quote(value));
}
