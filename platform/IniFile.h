#pragma once
// Our reader and writer of private-profile INI files ("Cache.ini"), behaving as the Windows
// private-profile functions do on the files the game writes. Every use reads the file anew.
//
// The rules: a line ends at CR LF, LF or CR; a UTF-8 byte order mark at the start is skipped (and
// kept on rewrite); a line is trimmed of codes 9 to 13, 26 and 32 at both ends; "[" starts a section
// header whose name runs to the last "]"; ";" starts a comment; any other line with "=" is a key,
// split at the first "=". Names match ignoring case; of two sections with one name the first is
// used; of two equal keys the first is read and deleted. Names and values end at a NUL byte, as the
// strings the Windows functions give. A path is bytes; a relative path names nothing. Only a truly
// absent name is an absent index; anything else in its place that is not a regular file (a folder,
// a pipe, a device, a dangling link) cannot be read. Reads never block and are bounded.
//
// A deletion rewrites the index: a temporary file beside it with the old file's permission bits,
// byte for byte the old bytes but for the deleted lines (each with its line end), its data synced,
// then renamed over the index. A read-only, symbolic-linked or hard-linked index is not rewritten.
// On every failure before the switch the old file stays whole and no temporary file is left.
//
// Another writer (the game, which appends to the index while it downloads) loses nothing:
// - The descriptor that the index was read through stays open. Just before the switch the name
//   must still be that file, not shrunk and not changed in place (dev, inode, size, time); else it
//   is read again and the deletions applied anew. A file that only grew is switched and its new
//   bytes carried, below.
// - After the switch the old file lives on only through our descriptor and those that other
//   writers opened before. Whatever they add to it is appended to the new file, until no other
//   descriptor holds the old file open for writing (a read lease is granted; where leases are not
//   supported, until its size stays the same over a few short checks), then the new file is synced
//   again. The wait is bounded (2 s).
// - A last line without its line end, while a writer holds the old file or it has grown, may be a
//   line still being written: the new file leaves it out, and it is carried with its rest. While
//   a writer may be at work only whole lines are carried, so that a line it appends to the new
//   file meanwhile never joins one cut short.
// - An old file rewritten in place rather than appended to (its first bytes no longer what was
//   read) is merged: its present bytes with the same deletions, plus whatever others appended to
//   the new file, replace the new file in the same way; after a few rounds that do not settle the
//   rewrite raises "Could not update ".
// Not covered: a writer that keeps the old file open for writing beyond the bound (its later bytes
// go to a file that no name reaches), a writer that replaces the index by a rename of its own in
// the instant between the check and the switch, a change in place that keeps both size and time,
// and a disk that fills up while bytes are carried (the rewrite then raises "Could not update "
// with the deletions made). A "Could not update " raised after the switch means the deletions
// were written.

#include "platform/Text.h"
#include "platform/Types.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The lines of one section by name, names matched by the one case rule of Text.h: for each name its
// lines in file order, and the first of them not yet taken.
class TIniNames {
public:
    static constexpr size_t None = size_t(-1);
    void Reserve(size_t lines);
    // Adds the next line, of that name; gives the name's number.
    size_t Add(std::string_view name);
    // The number of the name, or None when no line has it.
    size_t Find(std::string_view name) const;
    size_t NameOf(size_t line) const { return FNameOf.at(line); }
    // The first line of the name not taken yet, or None.
    size_t FirstLeft(size_t name) const { return FFirst[name]; }
    // Takes that line: the name's next line becomes its first. Gives the line taken, or None.
    size_t TakeFirst(size_t name);
    // Gives back the line that the last TakeFirst of that name took.
    void GiveBack(size_t name, size_t line) { FFirst[name] = line; }

private:
    std::vector<size_t> FNameOf;   // for each line, its name
    std::vector<size_t> FNextSame; // for each line, the next line of the same name, or None
    std::vector<size_t> FFirst;    // for each name, its first line not taken, or None
    std::vector<size_t> FLast;     // for each name, its last line
    std::unordered_map<std::string, size_t, TNameHash, TNameEqual> FByName;
};

// One reading of a section: its key names in file order and what each reads as, for a caller that
// looks at many keys at once without reading the file for each.
class TIniSection {
public:
    // Every key name in file order, duplicates included.
    const std::vector<std::string>& Keys() const { return FKeys; }
    // As TIniFile::ReadString would read the key from the file this was read from.
    std::string ReadString(const std::string& key, const std::string& defaultValue) const;
    // The same for the name Keys()[index], without looking the name up.
    std::string ReadStringAt(size_t index, const std::string& defaultValue) const;

private:
    friend class TIniFile;
    friend class TIniBatch;
    static TIniSection Build(std::string_view bytes, const std::string& section);
    std::string Read(size_t name, const std::string& defaultValue) const;

    std::vector<std::string> FKeys;
    std::vector<std::string> FValues; // raw value of each of FKeys
    TIniNames FNames;
};

class TIniFile {
public:
    // The longest value that is read, in characters (bytes).
    static constexpr size_t MaxValueLength = 2047;
    // The largest index that is read: a larger one raises "Could not read ", its path and
    // ". The file is larger than 256 MiB."
    static constexpr size_t MaxFileSize = size_t(256) << 20;

    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    const std::string& FileName() const { return FFileName; }

    // Every key name of the section, in file order. A missing file gives nothing; a file that
    // exists but cannot be read raises "Could not read " and its path.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // One value (at most 2,047 characters, one pair of enclosing quotes removed), or the default.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Deletes the first line of the key, written at once; raises "Could not update " and the path
    // when the file cannot be rewritten. A key that is not there changes and writes nothing.
    void DeleteKey(const std::string& section, const std::string& key);
    // Raises "Could not update " and the path when a deletion could not be written now.
    void CheckUpdatable() const;

private:
    std::string FFileName;
};

// One command's view of an index: the file is read once; reads see the deletions made so far; the
// deletions are kept in memory until Flush writes them, all in one rewrite of the file (byte for
// byte the same but for the deleted lines, as DeleteKey writes each). A file that someone changed
// since it was read is read again before the write, so that nothing added meanwhile is lost. Keep
// one batch of a file at a time: its descriptor stays open while it lives.
class TIniBatch {
public:
    // Reads the section; raises "Could not read " and the path as ReadSection does.
    TIniBatch(std::string fileName, std::string section);
    ~TIniBatch();
    TIniBatch(TIniBatch&&) noexcept;
    TIniBatch& operator=(TIniBatch&&) noexcept;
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
    // Writes the pending deletions, each the first remaining line of its key, in one rewrite.
    // The file is not read again when it is still the one last read or written (same dev, inode,
    // size and time); when someone changed it, it is read again and the pending deletions applied
    // to it by key. Raises "Could not update " and the path when they cannot be written, and then
    // keeps them pending for the next Flush (unless the switch was made: see the rewrite above).
    void Flush();

    struct TImage; // the file as last read or written

private:
    TIniFile FFile;
    std::string FSectionName;
    TIniSection FSection;
    std::vector<std::string> FPending;
    bool FFound = false;
    std::unique_ptr<TImage> FImage;
};
