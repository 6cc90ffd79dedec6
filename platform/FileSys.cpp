#include "platform/FileSys.h"

#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

uint32_t AttrOf(const std::string& name, const struct stat& st, bool isLink)
{
    uint32_t attr = 0;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    if ((st.st_mode & S_IWUSR) == 0)
        attr |= faReadOnly;
    if (!name.empty() && name[0] == '.')
        attr |= faHidden;
    if (isLink)
        attr |= faSymLink;
    return attr;
}

// One entry's attributes, size and time: `at` names it relative to the open folder `folder`, or is
// an absolute path when `folder` is AT_FDCWD.
bool StatEntryAt(int folder, const char* at, const std::string& name, TSearchRec& rec)
{
    struct stat own {};
    if (::fstatat(folder, at, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool isLink = S_ISLNK(own.st_mode);
    struct stat target {};
    const struct stat& st = (isLink && ::fstatat(folder, at, &target, 0) == 0) ? target : own;
    rec.Name = name;
    rec.Attr = AttrOf(name, st, isLink);
    rec.Size = S_ISDIR(st.st_mode) ? 0 : int64_t(st.st_size);
    rec.Time = UnixTimeToDateTime(st.st_mtim.tv_sec);
    return true;
}

bool StatEntry(const std::string& path, const std::string& name, TSearchRec& rec)
{
    return IsAbsolutePath(path) && StatEntryAt(AT_FDCWD, path.c_str(), name, rec);
}

bool Less(const TSearchRec& a, const TSearchRec& b)
{
    const int c = CompareTextAscii(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
}

bool MatchFrom(const char* n, const char* m)
{
    // Iterative wildcard match with one backtrack point.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (*m == '*') {
            star = m++;
            resume = n;
        } else if (*m == '?' || (*m && lower(*m) == lower(*n))) {
            ++m;
            ++n;
        } else if (star) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (*m == '*')
        ++m;
    return *m == 0;
}

} // namespace

TDateTime UnixTimeToDateTime(time_t seconds)
{
    struct tm local {};
    localtime_r(&seconds, &local);
    const TDateParts parts{local.tm_year + 1900,
                           local.tm_mon + 1,
                           local.tm_mday,
                           local.tm_hour,
                           local.tm_min,
                           local.tm_sec - local.tm_sec % 2,
                           0};
    return EncodeDateTime(parts);
}

std::string FirstNameMatching(const std::string& folder, const std::string& name)
{
    std::string first;
    if (!IsAbsolutePath(folder) || name.empty())
        return first;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* ent = ::readdir(dir)) {
            // Most names differ in length or first letter: no copy is made for them.
            const char* entry = ent->d_name;
            if (std::strlen(entry) != name.size() || (entry[0] | 0x20) != (name[0] | 0x20))
                continue;
            const std::string candidate = entry;
            if (candidate != "." && candidate != ".." && SameTextAscii(candidate, name)
                && (first.empty() || Less(TSearchRec{candidate}, TSearchRec{first})))
                first = candidate;
        }
        ::closedir(dir);
    }
    return first;
}

std::vector<std::string> FindNames(const std::string& pattern)
{
    std::vector<TSearchRec> names;
    const std::string folder = ResolvePath(ExtractFilePath(pattern));
    const std::string mask = ExtractFileName(pattern);
    if (mask.empty() || !IsAbsolutePath(folder))
        return {};
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* ent = ::readdir(dir)) {
            std::string name = ent->d_name;
            if (name != "." && name != ".." && MatchesMask(name, mask))
                names.push_back(TSearchRec{std::move(name)});
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), Less);
    std::vector<std::string> result;
    result.reserve(names.size());
    for (TSearchRec& rec : names)
        result.push_back(std::move(rec.Name));
    return result;
}

std::vector<TSearchRec> ReadDirectory(const std::string& folder)
{
    std::vector<TSearchRec> entries;
    if (!IsAbsolutePath(folder))
        return entries;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return entries;
    // Each entry is looked up relative to the open folder, not by its whole path.
    const int fd = ::dirfd(dir);
    while (const dirent* ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        TSearchRec rec;
        if (StatEntryAt(fd, ent->d_name, name, rec))
            entries.push_back(std::move(rec));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), Less);
    return entries;
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*" || mask == "*")
        return true;
    return MatchFrom(name.c_str(), mask.c_str());
}

std::vector<TSearchRec> FindFiles(const std::string& pattern, uint32_t attrMask)
{
    std::vector<TSearchRec> found;
    const std::string folder = ExtractFilePath(pattern);
    const std::string mask = ExtractFileName(pattern);
    if (mask.empty())
        return found;
    const uint32_t exclude = ~attrMask & (faHidden | faSysFile | faVolumeID | faDirectory);
    const std::string resolved = folder.empty() ? std::string() : ResolvePath(folder);
    if (!HasWildcards(mask)) {
        // A plain name: one look-up instead of a folder read.
        TSearchRec rec;
        const std::string path = ResolvePath(folder + mask);
        if (StatEntry(path, ExtractFileName(path), rec) && (rec.Attr & exclude) == 0 && SameTextAscii(rec.Name, mask))
            found.push_back(std::move(rec));
        return found;
    }
    for (TSearchRec& rec : ReadDirectory(ExcludeTrailingPathDelimiter(resolved)))
        if ((rec.Attr & exclude) == 0 && MatchesMask(rec.Name, mask))
            found.push_back(std::move(rec));
    return found;
}

bool FileExists(const std::string& path)
{
    if (HasWildcards(ExtractFileName(path))) {
        for (const TSearchRec& rec : FindFiles(path, faAnyFile))
            if ((rec.Attr & faDirectory) == 0)
                return true;
        return false;
    }
    struct stat st {};
    return IsAbsolutePath(path) && ::stat(ResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st {};
    return IsAbsolutePath(path) && ::stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileGetAttr(const std::string& path)
{
    TSearchRec rec;
    const std::string resolved = ResolvePath(ExcludeTrailingPathDelimiter(path));
    if (!StatEntry(resolved, ExtractFileName(resolved), rec))
        return -1;
    return rec.Attr;
}

TDateTime FileAge(const std::string& path)
{
    TSearchRec rec;
    const std::string resolved = ResolvePath(path);
    if (!StatEntry(resolved, ExtractFileName(resolved), rec))
        throw Exception("Could not read the time of " + path);
    return rec.Time;
}

namespace {

bool CopyContents(const std::string& source, const std::string& target)
{
    if (!IsAbsolutePath(source) || !IsAbsolutePath(target)) {
        errno = ENOENT;
        return false;
    }
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int saved = S_ISREG(st.st_mode) ? errno : EISDIR;
        ::close(in);
        errno = saved;
        return false;
    }
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        const int saved = errno;
        ::close(in);
        errno = saved;
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        ::fchmod(out, st.st_mode & 07777);
    }
    const int saved = errno;
    if (::close(out) != 0)
        ok = false;
    ::close(in);
    if (!ok) {
        ::unlink(target.c_str());
        errno = saved ? saved : EIO;
    }
    return ok;
}

} // namespace

namespace {

} // namespace

bool CopyFileNoReplace(const std::string& source, const std::string& target)
{
    return CopyFileNoReplaceResolved(ResolvePath(source), ResolvePath(target));
}

bool CopyFileNoReplaceResolved(const std::string& source, const std::string& target)
{
    return CopyContents(source, target);
}

namespace {

// The copy step of a move to another file system: a link is made again as a link, a file is
// copied and flushed to its disk before the source may go.
bool CopyForMove(const std::string& from, const std::string& to, const struct stat& st)
{
    if (S_ISLNK(st.st_mode)) {
        std::string link(size_t(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
        const ssize_t got = ::readlink(from.c_str(), link.data(), link.size());
        if (got < 0 || size_t(got) >= link.size()) {
            errno = got < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.resize(size_t(got));
        return ::symlink(link.c_str(), to.c_str()) == 0;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EXDEV; // a folder is not carried across file systems
        return false;
    }
    if (!CopyContents(from, to))
        return false;
    struct stat copied {};
    const int fd = ::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const bool ok = fd >= 0 && ::fsync(fd) == 0 && ::fstat(fd, &copied) == 0 && copied.st_size == st.st_size;
    if (fd >= 0)
        ::close(fd);
    if (!ok) {
        ::unlink(to.c_str());
        errno = EIO;
    }
    return ok;
}

} // namespace

bool MoveFileNoReplace(const std::string& source, const std::string& target)
{
    return MoveFileNoReplaceResolved(ResolvePath(source), ResolvePath(target));
}

bool MoveFileNoReplaceResolved(const std::string& from, const std::string& to)
{
    if (!IsAbsolutePath(from) || !IsAbsolutePath(to)) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    // A hard link never replaces an existing name; then the old name goes.
    if (!S_ISDIR(st.st_mode) && ::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0)
            return true;
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    if (errno == EEXIST)
        return false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Another file system, or one that knows neither way: copy, check, then delete the source.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return false;
    if (!CopyForMove(from, to, st))
        return false;
    if (::unlink(from.c_str()) != 0) {
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool DeleteFilePermanent(const std::string& path)
{
    return DeleteFilePermanentResolved(ResolvePath(path));
}

bool DeleteFilePermanentResolved(const std::string& resolved)
{
    struct stat st {};
    if (!IsAbsolutePath(resolved) || ::lstat(resolved.c_str(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0) {
        errno = EACCES;
        return false;
    }
    return ::unlink(resolved.c_str()) == 0;
}

bool CreateDirectories(const std::string& path)
{
    std::string current;
    size_t pos = 0;
    const std::string full = ExcludeTrailingPathDelimiter(path);
    if (!IsAbsolutePath(full))
        return false;
    while (pos != std::string::npos) {
        pos = full.find(PathDelim, pos + 1);
        current = full.substr(0, pos);
        if (current.empty())
            continue;
        if (::mkdir(current.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return DirectoryExists(full);
}
