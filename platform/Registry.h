#pragma once
// The registry, kept in one REGEDIT4 text file: $XDG_CONFIG_HOME/GDQuarnel/registry.reg
// (~/.config when unset). Key and value names ignore case. Read-only opens never write; a
// full-access open fails when the file cannot be written; every change is written at once,
// atomically (the sync policy of Posix.h), keeping all other lines. The file is read once per open
// of a key, without blocking and at most 64 MiB (a larger one raises "Could not read ", its path
// and the bound); anything but a regular file cannot be read, and its keys cannot be opened. A
// linked file stays a link: its target is written. A full-access open of a link to something
// that is not a file (a folder, a device) or of a link loop succeeds, and its writes fail with
// "Failed to set data for '" name "'", so that the settings are never lost without a word. A
// write finds the file changed since the open (another writer) and reads it again first.

#include <cstdint>
#include <memory>
#include <string>

enum class TRootKey { HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT };
enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Where the registry file lies.
std::string RegistryFilePath();

class TRegistry {
public:
    explicit TRegistry(TRootKey root = TRootKey::HKEY_LOCAL_MACHINE);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Key paths use backslashes, as "SOFTWARE\Orvandel\GDQuarnel".
    bool OpenKeyReadOnly(const std::string& key);
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const std::string& name) const;
    TRegDataType GetDataType(const std::string& name) const;
    // Reads raise "Invalid data type for '" name "'" for a value of another type.
    bool ReadBool(const std::string& name) const;
    int32_t ReadInteger(const std::string& name) const;
    std::string ReadString(const std::string& name) const; // "" names the default value
    // Writes raise an error when the file cannot be written.
    void WriteBool(const std::string& name, bool value);
    void WriteInteger(const std::string& name, int32_t value);
    void WriteString(const std::string& name, const std::string& value);

private:
    struct Impl;
    std::unique_ptr<Impl> P;
};
