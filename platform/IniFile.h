#pragma once
// Our reader and writer of private-profile INI files ("Cache.ini"), behaving as the Windows
// private-profile functions do on the files the game writes. Every use reads the file anew.
//
// The rules: a line ends at CR LF, LF or CR; a UTF-8 byte order mark at the start is skipped (and
// kept on rewrite); a line is trimmed of codes 9 to 13, 26 and 32 at both ends; "[" starts a section
// header whose name runs to the last "]"; ";" starts a comment; any other line with "=" is a key,
// split at the first "=". Names match ignoring case; of two sections with one name the first is
// used; of two equal keys the first is read and deleted. Names and values end at a NUL byte, as the
// strings the Windows functions give. A path is bytes; a relative path names nothing.

#include <string>
#include <unordered_map>
#include <vector>

// One reading of a section: its key names in file order and what each reads as, for a caller that
// looks at many keys at once without reading the file for each.
class TIniSection {
public:
    // Every key name in file order, duplicates included.
    const std::vector<std::string>& Keys() const { return FKeys; }
    // As TIniFile::ReadString would read the key from the file this was read from.
    std::string ReadString(const std::string& key, const std::string& defaultValue) const;
    // Drops the first remaining line of the key, as TIniFile::DeleteKey does in the file.
    void ForgetKey(const std::string& key);
    // The same for the name Keys()[index], without looking the name up.
    std::string ReadStringAt(size_t index, const std::string& defaultValue) const;
    void ForgetKeyAt(size_t index);

private:
    friend class TIniFile;
    std::string Read(size_t name, const std::string& defaultValue) const;
    void Forget(size_t name);

    std::vector<std::string> FKeys;
    std::vector<std::string> FValues;                // raw value of each of FKeys
    std::vector<size_t> FNextSame;                   // the next line of the same name, or npos
    std::vector<size_t> FNameOf;                     // for each of FKeys, its name number
    std::vector<size_t> FFirst;                      // for each name, its first line left, or npos
    std::unordered_map<std::string, size_t> FByName; // lower-case name to its number
};

class TIniFile {
public:
    // The longest value that is read, in characters (bytes).
    static constexpr size_t MaxValueLength = 2047;

    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }

    // Every key name of the section, in file order. A missing file gives nothing; a file that
    // exists but cannot be read raises "Could not read " and its path.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // One value (at most 2,047 characters, one pair of enclosing quotes removed), or the default.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // The whole section in one reading (same failures as ReadSection).
    TIniSection ReadSectionSnapshot(const std::string& section) const;
    // Deletes the first line of the key, written at once; raises "Could not update " and the path
    // when the file cannot be rewritten. A key that is not there changes and writes nothing.
    void DeleteKey(const std::string& section, const std::string& key);
    // Deletes the keys one after the other, as that many DeleteKey calls would, in one rewrite.
    void DeleteKeys(const std::string& section, const std::vector<std::string>& keys);
    // As ReadString, then, when the value is not the default, DeleteKey: in one reading of the file.
    std::string TakeString(const std::string& section, const std::string& key, const std::string& defaultValue);
    // Raises "Could not update " and the path when a deletion could not be written now.
    void CheckUpdatable() const;

private:
    std::string FFileName;
};

// One command's view of an index: the file is read once; reads see the deletions made so far; the
// deletions are kept in memory until Flush writes them, all in one rewrite of the file (byte for
// byte the same but for the deleted lines, as DeleteKeys writes it). A file that someone changed
// since it was read is read again before the write, so that nothing added meanwhile is lost.
class TIniBatch {
public:
    // Reads the section; raises "Could not read " and the path as ReadSection does.
    TIniBatch(std::string fileName, std::string section);
    const std::string& FileName() const { return FFile.FileName(); }
    // False when no file of that name was there when it was read.
    bool FileFound() const { return FFound; }
    // The section as read, with the deletions made so far forgotten.
    const TIniSection& Section() const { return FSection; }
    std::string ReadString(const std::string& key, const std::string& defaultValue) const;
    // Deletes the key's first remaining line in memory; a key that is not there changes nothing.
    void DeleteKey(const std::string& key);
    // The same for the name Section().Keys()[index].
    void DeleteKeyAt(size_t index);
    // Deletions not written yet.
    size_t Pending() const { return FPending.size(); }
    // Raises "Could not update " and the path when a deletion could not be written now.
    void CheckUpdatable() const { FFile.CheckUpdatable(); }
    // Writes the pending deletions; raises "Could not update " and the path when they cannot be
    // written, and then keeps them pending for the next Flush.
    void Flush();

private:
    TIniFile FFile;
    std::string FSectionName;
    TIniSection FSection;
    std::vector<std::string> FPending;
    bool FFound = false;
};

// Texts of the failures (followed by the file's path).
inline const std::string CouldNotReadText = "Could not read ";
inline const std::string CouldNotUpdateText = "Could not update ";
