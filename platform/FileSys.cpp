#include "platform/FileSys.h"

#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/Posix.h"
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
    const int c = CompareNames(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
}

// A name's first eight characters as the folder search ranks them (letters as upper case), packed
// into one number with the first character highest, as far as they are ASCII.
struct TNamePrefix {
    uint64_t Ranked = 0;
    uint32_t Length = 0; // how many leading bytes Ranked holds
    uint32_t Index = 0;  // the entry's place before the sort
};

TNamePrefix PrefixOf(const std::string& name, uint32_t index)
{
    TNamePrefix prefix;
    prefix.Index = index;
    const size_t n = std::min<size_t>(name.size(), 8);
    for (; prefix.Length < n; ++prefix.Length) {
        const auto c = static_cast<unsigned char>(name[prefix.Length]);
        if (c >= 0x80)
            break;
        const uint64_t ranked = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        prefix.Ranked |= ranked << (56 - 8 * prefix.Length);
    }
    return prefix;
}

// Sorts in the order of Less. Names mostly differ in their first characters: where the ranked
// ASCII bytes that both prefixes hold differ, they decide as CompareNames would, without reading
// the names again; only names alike that far are compared whole.
void SortByName(std::vector<TSearchRec>& entries)
{
    std::vector<TNamePrefix> order;
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        order.push_back(PrefixOf(entries[i].Name, uint32_t(i)));
    std::sort(order.begin(), order.end(), [&entries](const TNamePrefix& a, const TNamePrefix& b) {
        const uint32_t common = std::min(a.Length, b.Length);
        if (common > 0) {
            const uint64_t mask = ~uint64_t(0) << (64 - 8 * common);
            const uint64_t x = a.Ranked & mask;
            const uint64_t y = b.Ranked & mask;
            if (x != y)
                return x < y;
        }
        return Less(entries[a.Index], entries[b.Index]);
    });
    std::vector<TSearchRec> sorted;
    sorted.reserve(entries.size());
    for (const TNamePrefix& prefix : order)
        sorted.push_back(std::move(entries[prefix.Index]));
    entries = std::move(sorted);
}

// Wildcard match with one backtrack point, over bytes or over folded code points.
template <class TChar, class TSame>
bool MatchFrom(const TChar* n, const TChar* nEnd, const TChar* m, const TChar* mEnd, TSame same)
{
    const TChar* star = nullptr;
    const TChar* resume = nullptr;
    while (n != nEnd) {
        if (m != mEnd && *m == TChar('*')) {
            star = m++;
            resume = n;
        } else if (m != mEnd && (*m == TChar('?') || same(*m, *n))) {
            ++m;
            ++n;
        } else if (star) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m != mEnd && *m == TChar('*'))
        ++m;
    return m == mEnd;
}

bool IsAsciiText(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Why a folder could not be listed whole.
[[noreturn]] void CouldNotList(const std::string& folder)
{
    throw Exception(CouldNotReadText + ExcludeTrailingPathDelimiter(folder));
}

// An open folder, closed once.
class TFolder {
public:
    // Opens `folder`; false when nothing of that name is a folder (an absent folder lists as
    // empty); raises "Could not read " when it exists but cannot be listed.
    bool Open(const std::string& folder)
    {
        FName = folder;
        FDir = ::opendir(folder.c_str());
        if (FDir)
            return true;
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        CouldNotList(FName);
    }
    ~TFolder()
    {
        if (FDir)
            ::closedir(FDir);
    }
    TFolder() = default;
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;

    int Fd() const { return ::dirfd(FDir); }
    // The next entry but "." and ".."; nullptr at the end. A read error raises "Could not read ".
    const dirent* Next()
    {
        for (;;) {
            errno = 0;
            const dirent* ent = ::readdir(FDir);
            if (!ent) {
                if (errno != 0)
                    CouldNotList(FName);
                return nullptr;
            }
            const char* name = ent->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            return ent;
        }
    }
    const std::string& Name() const { return FName; }

private:
    std::string FName;
    DIR* FDir = nullptr;
};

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
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return first;
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : int(c); };
    const unsigned char lead = static_cast<unsigned char>(name[0]);
    while (const dirent* ent = ::readdir(dir)) {
        // Most names differ in their first letter: no copy is made for them.
        const char* entry = ent->d_name;
        const unsigned char own = static_cast<unsigned char>(entry[0]);
        if (own < 0x80 && lead < 0x80 && fold(own) != fold(lead))
            continue;
        const std::string_view candidate = entry;
        if (candidate != "." && candidate != ".." && SameName(candidate, name)
            && (first.empty() || Less(TSearchRec{std::string(candidate)}, TSearchRec{first})))
            first = candidate;
    }
    ::closedir(dir);
    return first;
}

std::vector<std::string> FindNames(const std::string& pattern)
{
    std::vector<TSearchRec> names;
    const std::string folder = ResolvePath(ExtractFilePath(pattern));
    const std::string mask = ExtractFileName(pattern);
    if (mask.empty() || !IsAbsolutePath(folder))
        return {};
    TFolder dir;
    if (!dir.Open(folder))
        return {};
    while (const dirent* ent = dir.Next()) {
        std::string name = ent->d_name;
        if (MatchesMask(name, mask))
            names.push_back(TSearchRec{std::move(name)});
    }
    SortByName(names);
    std::vector<std::string> result;
    result.reserve(names.size());
    for (TSearchRec& rec : names)
        result.push_back(std::move(rec.Name));
    return result;
}

namespace {

// Every entry of the folder, each looked up relative to the open folder; with `kindsOnly`, a file or
// a folder is known from the folder's own records, with only its directory and hidden bits.
std::vector<TSearchRec> ReadEntries(const std::string& folder, bool kindsOnly)
{
    std::vector<TSearchRec> entries;
    if (!IsAbsolutePath(folder))
        return entries;
    TFolder dir;
    if (!dir.Open(folder))
        return entries;
    while (const dirent* ent = dir.Next()) {
        TSearchRec rec;
        if (kindsOnly && (ent->d_type == DT_DIR || ent->d_type == DT_REG)) {
            rec.Name = ent->d_name;
            rec.Attr = (ent->d_type == DT_DIR ? faDirectory : 0) | (ent->d_name[0] == '.' ? faHidden : 0);
            entries.push_back(std::move(rec));
        } else if (StatEntryAt(dir.Fd(), ent->d_name, ent->d_name, rec)) {
            entries.push_back(std::move(rec));
        } else if (errno != ENOENT) {
            // Only an entry that went away meanwhile may be left out.
            CouldNotList(folder);
        }
    }
    SortByName(entries);
    return entries;
}

} // namespace

std::vector<TSearchRec> ReadDirectory(const std::string& folder)
{
    return ReadEntries(folder, false);
}

std::vector<TSearchRec> ReadDirectoryKinds(const std::string& folder)
{
    return ReadEntries(folder, true);
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*" || mask == "*")
        return true;
    if (IsAsciiText(name) && IsAsciiText(mask)) {
        const auto same = [](char a, char b) {
            return a == b || (a >= 'A' && a <= 'Z' ? char(a + 32) : a) == (b >= 'A' && b <= 'Z' ? char(b + 32) : b);
        };
        return MatchFrom(name.data(), name.data() + name.size(), mask.data(), mask.data() + mask.size(), same);
    }
    const std::u32string n = FoldedCodePoints(name);
    const std::u32string m = FoldedCodePoints(mask);
    return MatchFrom(n.data(), n.data() + n.size(), m.data(), m.data() + m.size(),
                     [](char32_t a, char32_t b) { return a == b; });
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
        if (StatEntry(path, ExtractFileName(path), rec) && (rec.Attr & exclude) == 0 && SameName(rec.Name, mask))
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

// Copies a regular file to a new name. What stands at either name is looked at before anything is
// opened, and the source is opened without blocking, so that a pipe or a device is refused and
// never read from (a FIFO would hold the program until something wrote to it).
bool CopyContents(const std::string& source, const std::string& target)
{
    if (!IsAbsolutePath(source) || !IsAbsolutePath(target)) {
        errno = ENOENT;
        return false;
    }
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0)
        return false;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    TFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in)
        return false;
    // The file opened is the one looked at: a pipe put in its place meanwhile is not read.
    struct stat opened {};
    if (::fstat(in.Get(), &opened) != 0)
        return false;
    if (!S_ISREG(opened.st_mode) || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        errno = EINVAL;
        return false;
    }
    TFd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, opened.st_mode & 07777));
    if (!out)
        return false;
    bool ok = true;
    std::string buffer;
    for (off_t offset = 0; ok;) {
        buffer.resize(size_t(1) << 16);
        const ssize_t got = ::pread(in.Get(), buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        buffer.resize(size_t(got));
        ok = WriteAll(out.Get(), buffer);
        offset += got;
    }
    if (ok) {
        const struct timespec times[2] = {opened.st_atim, opened.st_mtim};
        ::futimens(out.Get(), times);
        ::fchmod(out.Get(), opened.st_mode & 07777);
    }
    int saved = errno;
    // A close can report a write that failed late.
    if (!out.Close() && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(target.c_str());
        errno = saved ? saved : EIO;
    }
    return ok;
}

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
    const TFd fd(::open(to.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    const bool ok = fd && ::fsync(fd.Get()) == 0 && ::fstat(fd.Get(), &copied) == 0 && copied.st_size == st.st_size;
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
    // One call that never replaces an existing name (a file, a folder, a link) and moves a link
    // itself; it fails with EEXIST when the name is taken.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0)
        return false;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    // A file system without that kind of rename: a hard link never replaces an existing name;
    // then the old name goes.
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0)
                return true;
            const int saved = errno;
            ::unlink(to.c_str());
            errno = saved;
            return false;
        }
        if (errno != EXDEV && errno != EPERM && errno != ENOSYS && errno != EINVAL)
            return false;
    }
    // Another file system, or one that knows neither way: copy, check, then delete the source.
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
