#pragma once
// The registry, kept in one REGEDIT4 text file: $XDG_CONFIG_HOME/GDQuarnel/registry.reg
// (~/.config when unset). Key and value names ignore case. Read-only opens never write; a
// full-access open fails when the file cannot be written; every change is written at once,
// atomically, keeping all other lines.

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
