/*
 * Splits and rebuilds paths as plain text, and finds the names on disk that match a path not there
 * as written. Only ResolvePath, through Exists and FirstNameMatching, looks at the file system;
 * the others work on the string alone.
 */
#include "platform/Paths.h"

#include "platform/FileSys.h"
#include "platform/Text.h"

#include <sys/stat.h>

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == PathDelim)
        return path;
    return path + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    // A lone delimiter stays, since the root would otherwise become an empty path.
    if (path.size() > 1 && path.back() == PathDelim)
        return path.substr(0, path.size() - 1);
    return path;
}

std::string ExtractFilePath(const std::string& path)
{
    const auto pos = path.rfind(PathDelim);
    return pos == std::string::npos ? std::string() : path.substr(0, pos + 1);
}

std::string ExtractFileName(const std::string& path)
{
    const auto pos = path.rfind(PathDelim);
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtractFileExt(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto delim = path.rfind(PathDelim);
    // A dot before the last delimiter belongs to a folder: in "/a.b/c" the dot is at 2 and the
    // delimiter at 4, so there is no extension.
    if (dot == std::string::npos || (delim != std::string::npos && dot < delim))
        return {};
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const std::string old = ExtractFileExt(path);
    // The new extension brings its own dot: "a.tar.gz" with ".x" gives "a.tar.x".
    return path.substr(0, path.size() - old.size()) + ext;
}

bool HasWildcards(const std::string& path)
{
    return path.find_first_of("*?") != std::string::npos;
}

namespace {
bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat does not follow a final link, so a dangling link counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}
} // namespace

std::string ResolvePath(const std::string& path)
{
    if (path.empty() || Exists(path))
        return path;
    std::string result;
    size_t pos = 0;
    if (path[0] == PathDelim) {
        result = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos <= path.size()) {
        size_t next = path.find(PathDelim, pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string part = path.substr(pos, next - pos);
        if (!part.empty()) {
            // Here result is empty or ends with a delimiter, so the part can be joined directly.
            std::string candidate = result + part;
            if (resolving && !Exists(candidate)) {
                const std::string match = (part == "." || part == "..") ? std::string()
                                                                        : FirstNameMatching(result, part);
                // Below a part without a match nothing can be looked up, so the rest is copied as
                // written; a file yet to be created keeps its given name under the resolved
                // folder.
                if (match.empty())
                    resolving = false;
                else
                    candidate = result + match;
            }
            result = candidate;
        }
        if (next < path.size())
            result += PathDelim;
        pos = next + 1;
    }
    return result;
}
