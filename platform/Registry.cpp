#include "platform/Registry.h"

#include "platform/Paths.h"
#include "platform/Posix.h"
#include "platform/RegistryFile.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// The largest registry file that is read.
constexpr size_t MaxRegistryFileSize = size_t(64) << 20;
// Links followed at most to find the file that a linked registry file stands for.
constexpr int MaxLinks = 40;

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

std::string ParentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : (slash == std::string::npos ? std::string() : path.substr(0, slash));
}

// The file that the registry path stands for: the path itself, or where its links lead (which
// need not exist yet). Empty when the links do not end (a loop).
std::string WriteTarget(const std::string& path)
{
    std::string target = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        if (links >= MaxLinks)
            return {};
        std::string next(size_t(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t got = ::readlink(target.c_str(), next.data(), next.size());
        if (got < 0 || size_t(got) >= next.size())
            return {};
        next.resize(size_t(got));
        target = IsAbsolutePath(next) ? next : ParentFolder(target) + "/" + next;
    }
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A file that can be written: the file itself (a regular file whose owner may write it, also for
// root, in a folder we may write), or, when it does not exist, the nearest folder that exists.
bool CanWrite(const std::string& target)
{
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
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
        return folder.empty() || S_ISDIR(st.st_mode);
    if (!MakeFolders(ParentFolder(folder)))
        return false;
    return ::mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The registry file as read once for an open key.
struct TLoaded {
    enum class TState { Read, Absent, Unreadable } State = TState::Unreadable;
    TRegFile File;
    struct stat Stat {}; // of the file read (a link's target)
};

// Reads the registry file without blocking, a regular file alone, at most the bound; a larger
// one raises an error that names the file and the bound.
TLoaded Load(const std::string& path)
{
    TLoaded loaded;
    TFileContents file = ReadFileContents(path, MaxRegistryFileSize);
    switch (file.Result) {
    case TReadResult::Read:
        loaded.State = TLoaded::TState::Read;
        loaded.File = TRegFile(std::move(file.Bytes));
        loaded.Stat = file.Stat;
        break;
    case TReadResult::Absent: loaded.State = TLoaded::TState::Absent; break;
    case TReadResult::TooLarge: throw Exception(FileTooLargeText(path, MaxRegistryFileSize));
    case TReadResult::NotRegular:
    case TReadResult::Failed: break;
    }
    return loaded;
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
    // A full-access open of a linked file whose target cannot be read (a folder, a loop): every
    // write fails with its error, rather than the settings going without a word.
    bool Broken = false;
    bool Created = false; // the key is still to be made by the first write
    std::string Path;     // the registry file of this open
    TLoaded Loaded;
    // The open key's values, the last line of each name.
    std::unordered_map<std::string, TRegFile::TPlace, TNameHash, TNameEqual> Values;

    std::string FullKey(const std::string& key) const
    {
        const std::string path = std::string(TrimKeyPath(key));
        return path.empty() ? RootName(Root) : std::string(RootName(Root)) + "\\" + path;
    }

    static std::string_view TrimKeyPath(std::string_view key)
    {
        const size_t first = key.find_first_not_of('\\');
        if (first == std::string_view::npos)
            return {};
        return key.substr(first, key.find_last_not_of('\\') - first + 1);
    }

    void IndexValues()
    {
        Values.clear();
        for (TRegFile::TPlace& place : Loaded.File.ValuesOf(Key))
            Values.insert_or_assign(place.Name, std::move(place));
    }

    const TRegFile::TPlace* Find(const std::string& name) const
    {
        if (Key.empty())
            return nullptr;
        const auto found = Values.find(std::string_view(name));
        return found == Values.end() ? nullptr : &found->second;
    }

    // Writes the whole file with the change, atomically; the target of a linked file is written.
    bool Save(TRegFile& file)
    {
        const std::string target = WriteTarget(Path);
        if (target.empty())
            return false;
        struct stat old {};
        const bool exists = ::stat(target.c_str(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode))
            return false;
        if (!exists && !IsLink(Path) && !MakeFolders(ParentFolder(target)))
            return false;
        const std::string_view pieces[] = {file.Text()};
        TReplaceOptions options;
        options.Mode = exists ? old.st_mode & 07777 : 0644;
        if (AtomicReplace(target, pieces, options) != TReplaceResult::Replaced)
            return false;
        struct stat now {};
        if (::stat(target.c_str(), &now) == 0)
            Loaded.Stat = now;
        Loaded.State = TLoaded::TState::Read;
        return true;
    }

    void Write(const std::string& name, const std::string& data)
    {
        if (Key.empty() || !Writable || Broken)
            throw Exception(SetDataFailedText(name));
        // Someone changed the file since this key was opened: the change goes into the file as it is.
        struct stat now {};
        const std::string target = WriteTarget(Path);
        const bool exists = !target.empty() && ::stat(target.c_str(), &now) == 0;
        if (exists != (Loaded.State == TLoaded::TState::Read) || (exists && !SameFile(now, Loaded.Stat))) {
            TLoaded again = Load(Path);
            if (again.State == TLoaded::TState::Unreadable)
                throw Exception(SetDataFailedText(name));
            Loaded = std::move(again);
        }
        TRegFile file = Loaded.File;
        if (Created && !file.KeyExists(Key))
            file.AddKey(Key);
        file.SetValue(Key, name, data);
        if (!Save(file))
            throw Exception(SetDataFailedText(name));
        Loaded.File = std::move(file);
        Created = false;
        IndexValues();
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
    P->Path = RegistryFilePath();
    P->Loaded = Load(P->Path);
    const std::string full = P->FullKey(key);
    if (P->Loaded.State != TLoaded::TState::Read || !P->Loaded.File.KeyExists(full))
        return false;
    P->Key = full;
    P->Writable = false;
    P->IndexValues();
    return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    CloseKey();
    P->Path = RegistryFilePath();
    P->Loaded = Load(P->Path);
    const std::string full = P->FullKey(key);
    const std::string target = WriteTarget(P->Path);
    bool broken = false;
    if (P->Loaded.State == TLoaded::TState::Unreadable) {
        // A folder, a pipe or a device in the file's place cannot be written. A link that leads
        // nowhere yet is written through (its target is made); one that leads to something that
        // is no file, or into a loop, opens, and its writes fail with their error.
        if (!IsLink(P->Path))
            return false;
        struct stat st {};
        const bool there = !target.empty() && ::lstat(target.c_str(), &st) == 0;
        if (!target.empty() && !there && errno == ENOENT)
            P->Loaded.State = TLoaded::TState::Absent;
        else if (there && S_ISREG(st.st_mode))
            return false;
        else
            broken = true;
        P->Loaded.File = TRegFile();
    }
    if (!broken && (target.empty() || !CanWrite(target)))
        return false;
    const bool exists = P->Loaded.File.KeyExists(full);
    if (!exists && !canCreate)
        return false;
    P->Key = full;
    P->Writable = true;
    P->Broken = broken;
    if (!exists && !broken) {
        // The key is made at once, as the registry makes it.
        TRegFile file = P->Loaded.File;
        file.AddKey(full);
        if (!P->Save(file)) {
            CloseKey();
            return false;
        }
        P->Loaded.File = std::move(file);
    }
    P->Created = !exists && broken;
    P->IndexValues();
    return true;
}

void TRegistry::CloseKey()
{
    P->Key.clear();
    P->Writable = false;
    P->Broken = false;
    P->Created = false;
    P->Values.clear();
}

bool TRegistry::ValueExists(const std::string& name) const
{
    return P->Find(name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const std::string& name) const
{
    const TRegFile::TPlace* place = P->Find(name);
    return place ? P->Loaded.File.ValueAt(*place).Type : TRegDataType::rdUnknown;
}

bool TRegistry::ReadBool(const std::string& name) const
{
    return ReadInteger(name) != 0;
}

int32_t TRegistry::ReadInteger(const std::string& name) const
{
    const TRegFile::TPlace* place = P->Find(name);
    if (!place)
        throw Exception(GetDataFailedText(name));
    const TRegValue value = P->Loaded.File.ValueAt(*place);
    if (value.Type != TRegDataType::rdInteger)
        throw Exception(InvalidDataTypeText(name));
    return int32_t(value.Number);
}

std::string TRegistry::ReadString(const std::string& name) const
{
    const TRegFile::TPlace* place = P->Find(name);
    if (!place)
        return {};
    TRegValue value = P->Loaded.File.ValueAt(*place);
    if (value.Type != TRegDataType::rdString && value.Type != TRegDataType::rdExpandString)
        throw Exception(InvalidDataTypeText(name));
    return std::move(value.Text);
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
        P->Write(name, TRegFile::HexData("hex(1):", value + '\0'));
    else
        P->Write(name, TRegFile::QuotedData(value));
}
