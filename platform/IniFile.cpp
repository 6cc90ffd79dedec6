#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(char c)
{
    return (c >= 9 && c <= 13) || c == 26 || c == ' ';
}

std::string_view TrimLeft(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

std::string_view TrimRight(std::string_view text)
{
    size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1]))
        --n;
    return text.substr(0, n);
}

std::string_view Trim(std::string_view text)
{
    return TrimLeft(TrimRight(text));
}

// A name or value ends at a NUL byte, as the strings the Windows functions give.
std::string UpToNul(std::string_view text)
{
    return std::string(text.substr(0, text.find('\0')));
}

enum class TLineKind { Header, Key };

// A line that matters: a section header or a key. Begin and Next delimit its bytes in the file,
// its line end included.
struct TIniLine {
    TLineKind Kind;
    std::string Name;
    std::string Value; // raw: trimmed, quotes still on
    size_t Begin;
    size_t Next;
};

std::vector<TIniLine> ParseLines(const std::string& bytes)
{
    std::vector<TIniLine> lines;
    size_t pos = StartsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        size_t next;
        if (end == std::string::npos) {
            end = bytes.size();
            next = end;
        } else {
            next = end + 1;
            if (bytes[end] == '\r' && next < bytes.size() && bytes[next] == '\n')
                ++next;
        }
        const std::string_view text = Trim(std::string_view(bytes).substr(pos, end - pos));
        if (!text.empty() && text[0] == '[' && text.find(']') != std::string_view::npos) {
            const size_t close = text.rfind(']');
            lines.push_back({TLineKind::Header, UpToNul(Trim(text.substr(1, close - 1))), {}, pos, next});
        } else if (!text.empty() && text[0] != ';') {
            const size_t equals = text.find('=');
            if (equals != std::string_view::npos)
                lines.push_back({TLineKind::Key, UpToNul(TrimRight(text.substr(0, equals))),
                                 UpToNul(TrimLeft(text.substr(equals + 1))), pos, next});
        }
        pos = next;
    }
    return lines;
}

// The key lines of the first section of that name.
std::vector<const TIniLine*> SectionKeys(const std::vector<TIniLine>& lines, const std::string& section)
{
    std::vector<const TIniLine*> keys;
    bool inside = false;
    bool seen = false;
    for (const TIniLine& line : lines) {
        if (line.Kind == TLineKind::Header) {
            if (inside)
                break;
            inside = !seen && SameTextAscii(line.Name, section);
            seen = seen || inside;
        } else if (inside) {
            keys.push_back(&line);
        }
    }
    return keys;
}

std::string ValueReadAlone(std::string value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    if (value.size() > TIniFile::MaxValueLength)
        value.resize(TIniFile::MaxValueLength);
    return value;
}

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    int Release()
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    int FFd;
};

bool ReadAll(int fd, std::string& bytes)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.append(buffer, size_t(got));
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

// The file's bytes, or false when there is no file. Only a plain file is read: a folder, a pipe
// or a device raises "Could not read ".
bool ReadIndexBytes(const std::string& shownPath, std::string& bytes)
{
    if (!IsAbsolutePath(shownPath))
        return false;
    const std::string path = ResolvePath(shownPath);
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throw Exception(CouldNotReadText + shownPath);
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadAll(fd.Get(), bytes))
        throw Exception(CouldNotReadText + shownPath);
    return true;
}

// The index as it stands for a rewrite: a plain file of its own (no link of either kind) that its
// owner may write. False when there is no file.
bool OpenForRewrite(const std::string& path, const std::string& shownPath, std::string& bytes, struct stat& st)
{
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throw Exception(CouldNotUpdateText + shownPath);
    }
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadAll(fd.Get(), bytes))
        throw Exception(CouldNotUpdateText + shownPath);
    return true;
}

void CheckRewritable(const std::string& path, const std::string& shownPath, const struct stat& st)
{
    const std::string folder = ExtractFilePath(path);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0
        || ::access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception(CouldNotUpdateText + shownPath);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

enum class TReplaced { Done, Changed };

// Writes the new contents beside the file and renames them over it, when the file is still the one
// that was read. The old file stays whole on every failure.
TReplaced ReplaceFile(const std::string& path, const std::string& shownPath, const struct stat& old,
                      const std::string& contents)
{
    std::string temp = ExtractFilePath(path) + "." + ExtractFileName(path) + ".XXXXXX";
    TFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        throw Exception(CouldNotUpdateText + shownPath);
    bool ok = WriteAll(fd.Get(), contents) && ::fchmod(fd.Get(), old.st_mode & 07777) == 0 && ::fsync(fd.Get()) == 0;
    ok = ::close(fd.Release()) == 0 && ok;
    struct stat now {};
    if (ok && (::lstat(path.c_str(), &now) != 0 || !SameFile(old, now))) {
        ::unlink(temp.c_str());
        return TReplaced::Changed;
    }
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        throw Exception(CouldNotUpdateText + shownPath);
    }
    TFd folder(::open(ExtractFilePath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() >= 0)
        ::fsync(folder.Get());
    return TReplaced::Done;
}

} // namespace

std::string TIniSection::Read(size_t name, const std::string& defaultValue) const
{
    const size_t line = FFirst[name];
    return line == std::string::npos ? defaultValue : ValueReadAlone(FValues[line]);
}

void TIniSection::Forget(size_t name)
{
    if (FFirst[name] != std::string::npos)
        FFirst[name] = FNextSame[FFirst[name]];
}

std::string TIniSection::ReadString(const std::string& key, const std::string& defaultValue) const
{
    const auto found = FByName.find(AsciiLower(key));
    return found == FByName.end() ? defaultValue : Read(found->second, defaultValue);
}

void TIniSection::ForgetKey(const std::string& key)
{
    const auto found = FByName.find(AsciiLower(key));
    if (found != FByName.end())
        Forget(found->second);
}

std::string TIniSection::ReadStringAt(size_t index, const std::string& defaultValue) const
{
    return Read(FNameOf.at(index), defaultValue);
}

void TIniSection::ForgetKeyAt(size_t index)
{
    Forget(FNameOf.at(index));
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    return ReadSectionSnapshot(section).Keys();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    std::string bytes;
    if (!ReadIndexBytes(FFileName, bytes))
        return defaultValue;
    const std::vector<TIniLine> lines = ParseLines(bytes);
    for (const TIniLine* line : SectionKeys(lines, section))
        if (SameTextAscii(line->Name, key))
            return ValueReadAlone(line->Value);
    return defaultValue;
}

TIniSection TIniFile::ReadSectionSnapshot(const std::string& section) const
{
    TIniSection result;
    std::string bytes;
    if (!ReadIndexBytes(FFileName, bytes))
        return result;
    std::vector<TIniLine> lines = ParseLines(bytes);
    const std::vector<const TIniLine*> keys = SectionKeys(lines, section);
    const size_t count = keys.size();
    result.FKeys.reserve(count);
    result.FValues.reserve(count);
    result.FNextSame.assign(count, std::string::npos);
    result.FNameOf.reserve(count);
    result.FByName.reserve(count);
    std::vector<size_t> lastOfName;
    for (size_t i = 0; i < count; ++i) {
        TIniLine& line = lines[size_t(keys[i] - lines.data())];
        const auto [entry, added] = result.FByName.try_emplace(AsciiLower(line.Name), result.FFirst.size());
        if (added) {
            result.FFirst.push_back(i);
            lastOfName.push_back(i);
        } else {
            result.FNextSame[lastOfName[entry->second]] = i;
            lastOfName[entry->second] = i;
        }
        result.FNameOf.push_back(entry->second);
        result.FKeys.push_back(std::move(line.Name));
        result.FValues.push_back(std::move(line.Value));
    }
    return result;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    DeleteKeys(section, {key});
}

void TIniFile::DeleteKeys(const std::string& section, const std::vector<std::string>& keys)
{
    if (keys.empty() || !IsAbsolutePath(FFileName))
        return;
    const std::string path = ResolvePath(FFileName);
    // A second try when the file changed between reading it and replacing it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string bytes;
        struct stat st {};
        if (!OpenForRewrite(path, FFileName, bytes, st))
            return;
        const std::vector<TIniLine> lines = ParseLines(bytes);
        // The lines of each name in file order, and how many of them are already taken.
        std::unordered_map<std::string, std::pair<std::vector<size_t>, size_t>> byName;
        for (const TIniLine* line : SectionKeys(lines, section))
            byName[AsciiLower(line->Name)].first.push_back(size_t(line - lines.data()));
        std::vector<bool> removed(lines.size(), false);
        bool any = false;
        for (const std::string& key : keys) {
            const auto found = byName.find(AsciiLower(key));
            if (found == byName.end() || found->second.second >= found->second.first.size())
                continue;
            removed[found->second.first[found->second.second++]] = true;
            any = true;
        }
        if (!any)
            return;
        CheckRewritable(path, FFileName, st);
        std::string contents;
        contents.reserve(bytes.size());
        size_t from = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!removed[i])
                continue;
            contents.append(bytes, from, lines[i].Begin - from);
            from = lines[i].Next;
        }
        contents.append(bytes, from, std::string::npos);
        if (ReplaceFile(path, FFileName, st, contents) == TReplaced::Done)
            return;
    }
    throw Exception(CouldNotUpdateText + FFileName);
}

void TIniFile::CheckUpdatable() const
{
    if (!IsAbsolutePath(FFileName))
        return;
    const std::string path = ResolvePath(FFileName);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return;
        throw Exception(CouldNotUpdateText + FFileName);
    }
    CheckRewritable(path, FFileName, st);
}
