#pragma once
// Our reader and writer of private-profile INI files ("Cache.ini"), behaving as the Windows
// private-profile functions do on the files the game writes. Every use reads the file anew.

#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }

    // Every key name of the section, in file order. A missing file gives nothing; a file that
    // exists but cannot be read raises "Could not read " and its path.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // One value (at most 2,047 characters), or the default.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Deletes the first line of the key, written at once; raises "Could not update " and the path
    // when the file cannot be rewritten. A key that is not there changes and writes nothing.
    void DeleteKey(const std::string& section, const std::string& key);
    // Raises "Could not update " and the path when a deletion could not be written now.
    void CheckUpdatable() const;

private:
    std::string FFileName;
};
