#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
std::string_view UpToNul(std::string_view text)
{
    const size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Names match ignoring the case of A to Z.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

enum class TLineKind { Header, Key };

// A line that matters: a section header or a key, viewing the file's bytes. Begin and Next delimit
// its bytes in the file, its line end included.
struct TIniLine {
    TLineKind Kind = TLineKind::Key;
    std::string_view Name;
    std::string_view Value; // raw: trimmed, quotes still on
    size_t Begin = 0;
    size_t Next = 0;
};

// Walks the lines of a file's bytes that matter, in file order, without copying them.
class TLineScanner {
public:
    explicit TLineScanner(std::string_view bytes) : FBytes(bytes), FPos(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0) {}

    // The next header or key line; false at the end of the file. With `only`, key lines whose name
    // cannot be `only` may be passed over.
    bool Next(TIniLine& line, const std::string_view* only = nullptr)
    {
        while (FPos < FBytes.size()) {
            const size_t begin = FPos;
            const size_t end = LineEnd(begin);
            size_t next = end;
            if (end < FBytes.size()) {
                next = end + 1;
                if (FBytes[end] == '\r' && next < FBytes.size() && FBytes[next] == '\n')
                    ++next;
            }
            FPos = next;
            const std::string_view rest = TrimLeft(FBytes.substr(begin, end - begin));
            // A key's name begins with the line's first character.
            if (rest.empty() || rest[0] == ';'
                || (only && !only->empty() && rest[0] != '[' && LowerAscii(rest[0]) != LowerAscii(only->front())))
                continue;
            const std::string_view text = TrimRight(rest);
            if (text[0] == '[') {
                const size_t close = text.rfind(']');
                if (close != std::string_view::npos) {
                    line = {TLineKind::Header, UpToNul(Trim(text.substr(1, close - 1))), {}, begin, next};
                    return true;
                }
            }
            const size_t equals = text.find('=');
            if (equals != std::string_view::npos) {
                line = {TLineKind::Key, UpToNul(TrimRight(text.substr(0, equals))),
                        UpToNul(TrimLeft(text.substr(equals + 1))), begin, next};
                return true;
            }
        }
        return false;
    }

    // Moves to the keys of the first section of that name; false when there is none.
    bool EnterSection(std::string_view section)
    {
        TIniLine line;
        while (Next(line))
            if (line.Kind == TLineKind::Header && SameName(line.Name, section))
                return true;
        return false;
    }

    // The next key of the section entered; false at the next header or the end of the file.
    bool NextKey(TIniLine& line) { return Next(line) && line.Kind == TLineKind::Key; }

    // The first line of the key in the section entered, if any.
    bool FindKey(std::string_view key, TIniLine& line)
    {
        while (Next(line, &key) && line.Kind == TLineKind::Key)
            if (SameName(line.Name, key))
                return true;
        return false;
    }

private:
    // Where the line from `from` ends: the first CR or LF, or the end of the file.
    size_t LineEnd(size_t from) const
    {
        const char* bytes = FBytes.data();
        size_t i = from;
#if defined(__SSE2__)
        // Sixteen bytes at a time.
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        for (; i + 16 <= FBytes.size(); i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, cr), _mm_cmpeq_epi8(chunk, lf)));
            if (ends != 0)
                return i + size_t(__builtin_ctz(unsigned(ends)));
        }
#endif
        for (; i < FBytes.size(); ++i)
            if (bytes[i] == '\r' || bytes[i] == '\n')
                return i;
        return FBytes.size();
    }

    std::string_view FBytes;
    size_t FPos;
};

std::string ValueReadAlone(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value.substr(0, TIniFile::MaxValueLength));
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

// A file's bytes, read without first clearing the buffer.
class TBytes {
public:
    operator std::string_view() const { return {FData.get(), FSize}; }

    // Reads to the end of the file; `expected` is the size the file had when it was opened.
    bool ReadAll(int fd, off_t expected)
    {
        // One byte more than expected, so that the end of a file that did not grow is seen at once.
        Reserve(size_t(expected > 0 ? expected : 0) + 1);
        for (;;) {
            if (FSize == FCapacity)
                Reserve(FCapacity * 2);
            const ssize_t got = ::read(fd, FData.get() + FSize, FCapacity - FSize);
            if (got == 0)
                return true;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            FSize += size_t(got);
        }
    }

private:
    void Reserve(size_t capacity)
    {
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (FSize > 0)
            std::memcpy(data.get(), FData.get(), FSize);
        FData = std::move(data);
        FCapacity = capacity;
    }

    std::unique_ptr<char[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

bool WriteAll(int fd, std::string_view bytes)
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
bool ReadIndexBytes(const std::string& shownPath, TBytes& bytes)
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
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !bytes.ReadAll(fd.Get(), st.st_size))
        throw Exception(CouldNotReadText + shownPath);
    return true;
}

// The index as it stands for a rewrite: a plain file of its own (no link of either kind) that its
// owner may write. False when there is no file.
bool OpenForRewrite(const std::string& path, const std::string& shownPath, TBytes& bytes, struct stat& st)
{
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (fd.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        throw Exception(CouldNotUpdateText + shownPath);
    }
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !bytes.ReadAll(fd.Get(), st.st_size))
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

// Puts the new file in the old one's place in one step, and removes the old one. An exchange of
// the two names, where the file system knows it, spares ext4 the write-out that it starts on a
// rename over an existing file; elsewhere a plain rename.
bool SwapIn(const std::string& temp, const std::string& path)
{
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    return ::rename(temp.c_str(), path.c_str()) == 0;
}

// The byte ranges [first, second) of the lines to take out, in file order.
using TCuts = std::vector<std::pair<size_t, size_t>>;

enum class TReplaced { Done, Changed };

// Writes the file's bytes but the cuts beside the file and renames them over it, when the file is
// still the one that was read. The old file stays whole on every failure. The rename is atomic;
// nothing is synced to the disk.
TReplaced ReplaceFile(const std::string& path, const std::string& shownPath, const struct stat& old,
                      std::string_view bytes, const TCuts& cuts)
{
    std::string temp = ExtractFilePath(path) + "." + ExtractFileName(path) + ".XXXXXX";
    TFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        throw Exception(CouldNotUpdateText + shownPath);
    bool ok = true;
    size_t from = 0;
    for (const auto& [begin, next] : cuts) {
        ok = ok && WriteAll(fd.Get(), bytes.substr(from, begin - from));
        from = next;
    }
    ok = ok && WriteAll(fd.Get(), bytes.substr(from)) && ::fchmod(fd.Get(), old.st_mode & 07777) == 0;
    ok = ::close(fd.Release()) == 0 && ok;
    struct stat now {};
    if (ok && (::lstat(path.c_str(), &now) != 0 || !SameFile(old, now))) {
        ::unlink(temp.c_str());
        return TReplaced::Changed;
    }
    if (!ok || !SwapIn(temp, path)) {
        ::unlink(temp.c_str());
        throw Exception(CouldNotUpdateText + shownPath);
    }
    return TReplaced::Done;
}

// Takes out of the file the lines that `choose` gives for its bytes, through a temporary file and
// a rename. No cut writes nothing; a file that changed meanwhile is read again.
template <class TChoose>
void RewriteWithout(const std::string& shownPath, TChoose choose)
{
    if (!IsAbsolutePath(shownPath))
        return;
    const std::string path = ResolvePath(shownPath);
    for (int attempt = 0; attempt < 3; ++attempt) {
        TBytes bytes;
        struct stat st {};
        if (!OpenForRewrite(path, shownPath, bytes, st))
            return;
        const TCuts cuts = choose(std::string_view(bytes));
        if (cuts.empty())
            return;
        CheckRewritable(path, shownPath, st);
        if (ReplaceFile(path, shownPath, st, bytes, cuts) == TReplaced::Done)
            return;
    }
    throw Exception(CouldNotUpdateText + shownPath);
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
    std::vector<std::string> keys;
    TBytes bytes;
    if (!ReadIndexBytes(FFileName, bytes))
        return keys;
    TLineScanner scanner(bytes);
    if (!scanner.EnterSection(section))
        return keys;
    for (TIniLine line; scanner.NextKey(line);)
        keys.emplace_back(line.Name);
    return keys;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    TBytes bytes;
    if (!ReadIndexBytes(FFileName, bytes))
        return defaultValue;
    TLineScanner scanner(bytes);
    if (!scanner.EnterSection(section))
        return defaultValue;
    TIniLine line;
    return scanner.FindKey(key, line) ? ValueReadAlone(line.Value) : defaultValue;
}

TIniSection TIniFile::ReadSectionSnapshot(const std::string& section) const
{
    TIniSection result;
    TBytes bytes;
    if (!ReadIndexBytes(FFileName, bytes))
        return result;
    TLineScanner scanner(bytes);
    if (!scanner.EnterSection(section))
        return result;
    std::vector<TIniLine> lines;
    for (TIniLine line; scanner.NextKey(line);)
        lines.push_back(line);
    const size_t count = lines.size();
    result.FKeys.reserve(count);
    result.FValues.reserve(count);
    result.FNextSame.assign(count, std::string::npos);
    result.FNameOf.reserve(count);
    result.FByName.reserve(count);
    std::vector<size_t> lastOfName;
    std::string lower;
    for (size_t i = 0; i < count; ++i) {
        lower.assign(lines[i].Name);
        for (char& c : lower)
            c = LowerAscii(c);
        const auto [entry, added] = result.FByName.try_emplace(lower, result.FFirst.size());
        if (added) {
            result.FFirst.push_back(i);
            lastOfName.push_back(i);
        } else {
            result.FNextSame[lastOfName[entry->second]] = i;
            lastOfName[entry->second] = i;
        }
        result.FNameOf.push_back(entry->second);
        result.FKeys.emplace_back(lines[i].Name);
        result.FValues.emplace_back(lines[i].Value);
    }
    return result;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    DeleteKeys(section, {key});
}

void TIniFile::DeleteKeys(const std::string& section, const std::vector<std::string>& keys)
{
    if (keys.empty())
        return;
    if (keys.size() == 1) {
        // One key: the scan stops at its first line.
        RewriteWithout(FFileName, [&](std::string_view bytes) {
            TCuts cuts;
            TLineScanner scanner(bytes);
            TIniLine line;
            if (scanner.EnterSection(section) && scanner.FindKey(keys.front(), line))
                cuts.emplace_back(line.Begin, line.Next);
            return cuts;
        });
        return;
    }
    RewriteWithout(FFileName, [&](std::string_view bytes) {
        // The lines of each name in file order, and how many of them are already taken.
        std::vector<std::pair<size_t, size_t>> lines;
        std::unordered_map<std::string, std::pair<std::vector<size_t>, size_t>> byName;
        TLineScanner scanner(bytes);
        if (scanner.EnterSection(section))
            for (TIniLine line; scanner.NextKey(line);) {
                byName[AsciiLower(std::string(line.Name))].first.push_back(lines.size());
                lines.emplace_back(line.Begin, line.Next);
            }
        std::vector<bool> removed(lines.size(), false);
        for (const std::string& key : keys) {
            const auto found = byName.find(AsciiLower(key));
            if (found == byName.end() || found->second.second >= found->second.first.size())
                continue;
            removed[found->second.first[found->second.second++]] = true;
        }
        TCuts cuts;
        for (size_t i = 0; i < lines.size(); ++i)
            if (removed[i])
                cuts.push_back(lines[i]);
        return cuts;
    });
}

std::string TIniFile::TakeString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    if (!IsAbsolutePath(FFileName))
        return defaultValue;
    const std::string path = ResolvePath(FFileName);
    TBytes bytes;
    struct stat st {};
    bool opened = false;
    try {
        opened = OpenForRewrite(path, FFileName, bytes, st);
    } catch (const Exception&) {
    }
    if (!opened) {
        // No file, a linked one or one that cannot be read: the two steps give what they give.
        std::string value = ReadString(section, key, defaultValue);
        if (value != defaultValue)
            DeleteKey(section, key);
        return value;
    }
    TLineScanner scanner(bytes);
    TIniLine line;
    if (!scanner.EnterSection(section) || !scanner.FindKey(key, line))
        return defaultValue;
    std::string value = ValueReadAlone(line.Value);
    if (value == defaultValue)
        return value;
    CheckRewritable(path, FFileName, st);
    // A file that changed since it was read loses the key's first line as it stands now.
    if (ReplaceFile(path, FFileName, st, bytes, {{line.Begin, line.Next}}) == TReplaced::Changed)
        DeleteKey(section, key);
    return value;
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

TIniBatch::TIniBatch(std::string fileName, std::string section)
    : FFile(std::move(fileName)), FSectionName(std::move(section))
{
    TBytes bytes;
    FFound = ReadIndexBytes(FFile.FileName(), bytes);
    if (FFound)
        FSection = FFile.ReadSectionSnapshot(FSectionName);
}

std::string TIniBatch::ReadString(const std::string& key, const std::string& defaultValue) const
{
    return FSection.ReadString(key, defaultValue);
}

void TIniBatch::DeleteKey(const std::string& key)
{
    if (FSection.ReadString(key, std::string()).empty() && FSection.ReadString(key, "\x01") == "\x01")
        return;
    FSection.ForgetKey(key);
    FPending.push_back(key);
}

void TIniBatch::DeleteKeyAt(size_t index)
{
    const std::string& key = FSection.Keys().at(index);
    if (FSection.ReadStringAt(index, "\x01") == "\x01" && FSection.ReadStringAt(index, std::string()).empty())
        return;
    FSection.ForgetKeyAt(index);
    FPending.push_back(key);
}

void TIniBatch::Flush()
{
    if (FPending.empty())
        return;
    FFile.DeleteKeys(FSectionName, FPending);
    FPending.clear();
}
