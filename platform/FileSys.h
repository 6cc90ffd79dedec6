#pragma once
// File functions: the folder search with attribute bits, file and folder tests, times,
// copy and move that never replace a file, permanent delete.

#include "platform/Types.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr uint32_t faReadOnly = 0x01;
constexpr uint32_t faHidden = 0x02;
constexpr uint32_t faSysFile = 0x04;
constexpr uint32_t faVolumeID = 0x08;
constexpr uint32_t faDirectory = 0x10;
constexpr uint32_t faArchive = 0x20;
constexpr uint32_t faSymLink = 0x400;
constexpr uint32_t faAnyFile = 0x1FF;

struct TSearchRec {
    std::string Name; // bytes as on disk
    uint32_t Attr = 0;
    int64_t Size = 0;   // of the target for a link (its own when the target is missing)
    TDateTime Time = 0; // last write, local time, seconds cut to even
};

// All entries of a folder except "." and "..", sorted by name ignoring case (CompareNames), then by
// bytes. No folder of that name gives an empty list; a folder that cannot be listed whole (refused,
// a read error midway, an entry whose status cannot be read for another reason than that it went
// away) raises "Could not read " and the folder's path (without a trailing delimiter).
std::vector<TSearchRec> ReadDirectory(const std::string& folder);

// The same entries in the same order, from the folder's own records where the file system keeps
// each entry's kind: a file or a folder carries only its directory and hidden bits, with no size
// and no time; a link or an entry of unknown kind is looked up and given whole, as ReadDirectory
// gives it. For a caller that needs names and kinds alone. Raises as ReadDirectory does.
std::vector<TSearchRec> ReadDirectoryKinds(const std::string& folder);

// The first entry of a folder (in ReadDirectory's order) whose name matches `name` ignoring case,
// from one read of the folder's names; empty when there is none or the folder cannot be read.
std::string FirstNameMatching(const std::string& folder, const std::string& name);

// Wildcard match of one name: '*' and '?' (one character), ignoring case by the one case rule of
// Text.h; "*.*" matches every name.
bool MatchesMask(const std::string& name, const std::string& mask);

// The folder search: entries of the pattern's folder whose name matches its last component.
// An entry is returned when it has none of the bits hidden, system, volume, directory that
// AttrMask lacks (so 0 gives plain files only, faDirectory adds folders, faAnyFile gives all).
// Raises as ReadDirectory does.
std::vector<TSearchRec> FindFiles(const std::string& pattern, uint32_t attrMask);

// The names of every entry of the pattern's folder that matches its last component, whatever its
// attributes, in ReadDirectory's order; one read of the folder's names. Raises as ReadDirectory.
std::vector<std::string> FindNames(const std::string& pattern);

// A path names an existing file (not a folder); with wildcards, any file matches (and a folder
// that cannot be listed raises as ReadDirectory does).
bool FileExists(const std::string& path);
// A path names an existing folder.
bool DirectoryExists(const std::string& path);
// Attributes of one path, or -1 when they cannot be read.
int64_t FileGetAttr(const std::string& path);

TDateTime UnixTimeToDateTime(time_t seconds);
// Last-write time of a file as the folder search reports it; throws when it cannot be read.
TDateTime FileAge(const std::string& path);

// Copies to a target that must not exist; keeps the source's time and permission bits; a failed
// copy removes its partial target. A source that is not a regular file (a folder, pipe, device) is
// refused before it is opened (EISDIR, EINVAL), so nothing can block. False on failure (errno set).
bool CopyFileNoReplace(const std::string& source, const std::string& target);
// Moves without ever replacing a file; across file systems copies, checks, then deletes the
// source. Acts on a link itself. False on failure.
bool MoveFileNoReplace(const std::string& source, const std::string& target);
// Deletes one file for good; refuses a read-only file and a folder. Acts on a link itself.
bool DeleteFilePermanent(const std::string& path);
// The same three on paths that the caller has already resolved (names exactly as they stand on
// disk, or a name that is to be made): no component is looked up ignoring case, so no folder is
// read. A caller that keeps its own listing of a folder uses these.
bool CopyFileNoReplaceResolved(const std::string& source, const std::string& target);
bool MoveFileNoReplaceResolved(const std::string& source, const std::string& target);
bool DeleteFilePermanentResolved(const std::string& path);
bool CreateDirectories(const std::string& path);
