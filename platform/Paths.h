#pragma once
// Paths: '/' is the delimiter; names are matched ignoring case as the game's file system did.

#include <string>

constexpr char PathDelim = '/';

std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
// Up to and including the last delimiter.
std::string ExtractFilePath(const std::string& path);
// After the last delimiter.
std::string ExtractFileName(const std::string& path);
// From the last '.' of the last component on, or empty.
std::string ExtractFileExt(const std::string& path);
std::string ChangeFileExt(const std::string& path, const std::string& ext);
bool HasWildcards(const std::string& path);
// Game paths are never relative: every file function treats a relative path as naming nothing,
// so that nothing works in the current folder while no game folder is known.
inline bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == PathDelim;
}

// Resolves every component of an absolute path: the exact name first; when it is missing, the
// first entry of its folder (in the folder search's order) that matches it ignoring case.
// Components that match nothing are kept as they stand.
std::string ResolvePath(const std::string& path);
