#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "platform/Posix.h"
#include "platform/Text.h"
#include "platform/Types.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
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
    return TrimRightIf(text, IsBlank);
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

// Whether a name whose first byte is `a` can be a name whose first byte is `b`: two ASCII
// characters must be the same letter; anything else may fold alike.
bool CanBeSameStart(char a, char b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (static_cast<unsigned char>(a) >= 0x80 || static_cast<unsigned char>(b) >= 0x80)
        return true;
    return lower(a) == lower(b);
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
                || (only && !only->empty() && rest[0] != '[' && !CanBeSameStart(rest[0], only->front())))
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

// ---- Reading -------------------------------------------------------------------------------

// Why the file could not be read, as the user's message.
[[noreturn]] void ThrowUnreadable(const TFileContents& file, const std::string& shownPath, bool rewriting)
{
    if (file.Result == TReadResult::TooLarge)
        throw Exception(FileTooLargeText(shownPath, TIniFile::MaxFileSize));
    throw Exception((rewriting ? CouldNotUpdateText : CouldNotReadText) + shownPath);
}

// The file's bytes, with the descriptor they were read through; Absent when there is no file.
// Anything else in its place that is no regular file raises "Could not read "; so does a file over
// the bound, with the bound.
TFileContents ReadIndex(const std::string& shownPath)
{
    TFileContents file;
    file.Result = TReadResult::Absent;
    if (!IsAbsolutePath(shownPath))
        return file;
    file = ReadFileContents(ResolvePath(shownPath), TIniFile::MaxFileSize);
    if (file.Result != TReadResult::Read && file.Result != TReadResult::Absent)
        ThrowUnreadable(file, shownPath, false);
    return file;
}

// ---- The file as last read or written, for a rewrite ----------------------------------------

// Where a key line stands in the file's bytes, its line end included.
struct TKeySpan {
    size_t Begin = 0;
    size_t Next = 0;
};

} // namespace

struct TIniBatch::TImage {
    std::string Bytes;
    struct stat Stat {};
    TFd Fd;              // read only: what the bytes came through
    bool LeaseOk = true; // Fd can take a lease
    std::string Section; // the section whose key lines are below
    bool Parsed = false; // Lines and Names hold the section's key lines
    // Lines hold the key lines numbered as the batch's own reading numbers them (the lines cut
    // since stay as empty spans), so that a deletion is known by its line; Names are not needed.
    bool Original = false;
    std::vector<TKeySpan> Lines;
    TIniNames Names;
    std::vector<size_t> PendingLines; // while Original: the line of each pending deletion

    void Take(TFileContents&& file)
    {
        Bytes = std::move(file.Bytes);
        Stat = file.Stat;
        Fd = std::move(file.Fd);
        LeaseOk = true;
        Parsed = false;
        Original = false;
    }

    void Forget()
    {
        Bytes.clear();
        Fd.Reset();
        Stat = {};
        Parsed = false;
        Original = false;
    }

    void Parse(const std::string& section)
    {
        if (Parsed && Section == section)
            return;
        Section = section;
        Original = false;
        Lines.clear();
        Names = TIniNames();
        TLineScanner scanner(Bytes);
        if (scanner.EnterSection(section))
            for (TIniLine line; scanner.NextKey(line);) {
                Lines.push_back({line.Begin, line.Next});
                Names.Add(line.Name);
            }
        Parsed = true;
    }

    // The key lines alone, numbered as TIniSection::Build numbers them from the same bytes.
    void ScanOriginal(const std::string& section)
    {
        Section = section;
        Parsed = false;
        Lines.clear();
        TLineScanner scanner(Bytes);
        if (scanner.EnterSection(section))
            for (TIniLine line; scanner.NextKey(line);)
                Lines.push_back({line.Begin, line.Next});
        Original = true;
    }
};

namespace {

using TImage = TIniBatch::TImage;

constexpr int MaxRereads = 8; // reads again of a file changed before the switch
constexpr int MaxMerges = 3;  // files rewritten in place merged after the switch
constexpr auto CarryBound = std::chrono::seconds(2);
constexpr auto FirstBackOff = std::chrono::milliseconds(1);
constexpr auto LastBackOff = std::chrono::milliseconds(20);
constexpr int StableChecks = 3; // without leases: this many checks in a row see no change

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool SameContentStatus(const struct stat& a, const struct stat& b)
{
    return SameFile(a, b) && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The index as it stands for a rewrite, read through no link. False when there is no file.
bool ReadForRewrite(const std::string& path, const std::string& shownPath, TImage& image)
{
    TFileContents file = ReadFileContents(path, TIniFile::MaxFileSize, O_NOFOLLOW);
    if (file.Result == TReadResult::Absent) {
        image.Forget();
        return false;
    }
    if (file.Result != TReadResult::Read)
        ThrowUnreadable(file, shownPath, true);
    image.Take(std::move(file));
    return true;
}

// A plain file of its own (no link of either kind) that its owner may write, in a folder we may write.
void CheckRewritable(const std::string& path, const std::string& shownPath, const struct stat& st)
{
    const std::string folder = ExtractFilePath(path);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || (st.st_mode & S_IWUSR) == 0 || ::access(path.c_str(), W_OK) != 0
        || ::access(folder.c_str(), W_OK | X_OK) != 0)
        throw Exception(CouldNotUpdateText + shownPath);
}

// The lines of `image` that the deletions take, each the first remaining line of its key, in file
// order. With the image's table of names they are taken from it until Restore gives them back; a
// few keys in a file read for them alone are found by one pass over the section instead.
class TCutPlan {
public:
    static constexpr size_t FewKeys = 8;

    TCutPlan(TImage& image, const std::vector<std::string>& keys) : FImage(image)
    {
        if (image.Original && image.PendingLines.size() == keys.size()) {
            // Each deletion's line is known: no name is looked up.
            FLines = image.PendingLines;
            std::sort(FLines.begin(), FLines.end());
            for (size_t line : FLines)
                FCuts.push_back(image.Lines[line]);
            return;
        }
        if (!image.Parsed && keys.size() <= FewKeys) {
            FindByScan(keys);
            return;
        }
        image.Parse(image.Section);
        for (const std::string& key : keys) {
            const size_t name = image.Names.Find(key);
            if (name == TIniNames::None)
                continue;
            const size_t line = image.Names.TakeFirst(name);
            if (line != TIniNames::None)
                FTaken.emplace_back(name, line);
        }
        for (const auto& taken : FTaken)
            FLines.push_back(taken.second);
        std::sort(FLines.begin(), FLines.end());
        for (size_t line : FLines)
            FCuts.push_back(image.Lines[line]);
    }
    TCutPlan(const TCutPlan&) = delete;
    TCutPlan& operator=(const TCutPlan&) = delete;

    bool Empty() const { return FCuts.empty(); }
    // The spans to cut, in file order.
    const std::vector<TKeySpan>& Cuts() const { return FCuts; }
    // Their line numbers in the image's table (empty when found by a pass of their own).
    const std::vector<size_t>& Lines() const { return FLines; }
    void Restore()
    {
        for (auto it = FTaken.rbegin(); it != FTaken.rend(); ++it)
            FImage.Names.GiveBack(it->first, it->second);
        FTaken.clear();
    }

private:
    void FindByScan(const std::vector<std::string>& keys)
    {
        std::vector<bool> found(keys.size(), false);
        size_t left = keys.size();
        TLineScanner scanner(FImage.Bytes);
        if (!scanner.EnterSection(FImage.Section))
            return;
        if (keys.size() == 1) {
            // One key: lines that cannot be its line are passed over unread.
            TIniLine line;
            if (scanner.FindKey(keys.front(), line))
                FCuts.push_back({line.Begin, line.Next});
            return;
        }
        for (TIniLine line; left > 0 && scanner.NextKey(line);)
            for (size_t i = 0; i < keys.size(); ++i)
                if (!found[i] && SameName(line.Name, keys[i])) {
                    found[i] = true;
                    --left;
                    FCuts.push_back({line.Begin, line.Next});
                    break;
                }
    }

    TImage& FImage;
    std::vector<std::pair<size_t, size_t>> FTaken; // name, line
    std::vector<size_t> FLines;
    std::vector<TKeySpan> FCuts;
};

// The bytes without the spans of the lines cut (in file order). `joins` receives where, in the
// result, the bytes before and after each cut now meet.
std::string Without(const std::string& bytes, const std::vector<TKeySpan>& cuts, std::vector<size_t>* joins = nullptr)
{
    std::string result;
    size_t removed = 0;
    for (const TKeySpan& cut : cuts)
        removed += cut.Next - cut.Begin;
    result.reserve(bytes.size() - removed);
    size_t from = 0;
    for (const TKeySpan& cut : cuts) {
        result.append(bytes, from, cut.Begin - from);
        from = cut.Next;
        if (joins)
            joins->push_back(result.size());
    }
    result.append(bytes, from, std::string::npos);
    return result;
}

// The bytes after the last line end, when no cut reaches into them: a line that another writer may
// not have finished writing.
size_t UnterminatedTail(const std::string& bytes, const std::vector<TKeySpan>& cuts)
{
    const size_t lineEnd = bytes.rfind('\n');
    const size_t tail = lineEnd == std::string::npos ? bytes.size() : bytes.size() - lineEnd - 1;
    if (!cuts.empty() && cuts.back().Next > bytes.size() - tail)
        return 0;
    return tail;
}

// Another writer may still be at the last line of the file as read: it holds the file open for
// writing, or the file is no longer what was read.
bool MayBeUnfinished(const TImage& image)
{
    struct stat st {};
    if (::fstat(image.Fd.Get(), &st) != 0 || uint64_t(st.st_size) != image.Bytes.size())
        return true;
    return OtherWriters(image.Fd.Get()) != TWriters::None;
}

// The bytes with, for each key, the first remaining line of that key taken out.
std::string WithoutKeys(const std::string& bytes, const std::string& section, const std::vector<std::string>& keys)
{
    TImage image;
    image.Bytes = bytes;
    image.Section = section;
    const TCutPlan plan(image, keys);
    return Without(image.Bytes, plan.Cuts());
}

// Keeps the key lines of `image` current once its bytes are `bytes`, the old ones without the cut
// lines: later lines move up. False when the bytes where a cut was now read differently (a CR that
// now meets an LF makes one line end of two), so that the new bytes must be parsed anew.
bool ShiftAfterCut(TImage& image, const std::vector<size_t>& cut, const std::string& bytes,
                   const std::vector<size_t>& joins)
{
    for (size_t join : joins)
        if (join > 0 && join < bytes.size() && bytes[join - 1] == '\r' && bytes[join] == '\n')
            return false;
    size_t removed = 0;
    size_t next = 0;
    for (size_t line = 0; line < image.Lines.size(); ++line) {
        TKeySpan& span = image.Lines[line];
        if (next < cut.size() && cut[next] == line) {
            // Gone: its name's first line has moved past it for good.
            removed += span.Next - span.Begin;
            span = {};
            ++next;
            continue;
        }
        span.Begin -= std::min(span.Begin, removed);
        span.Next -= std::min(span.Next, removed);
    }
    return true;
}

// ---- The switch and the carry ---------------------------------------------------------------

enum class TSwitchResult {
    Changed,   // the name no longer stood for the old file: nothing was switched
    Failed,    // nothing was switched
    Settled,   // the new file stands, with every byte others added to the old one
    Rewritten, // the new file stands, but the old one was rewritten in place meanwhile
    Lost       // the new file stands, but bytes added to the old one could not be carried
};

struct TSwitch {
    TSwitchResult Result = TSwitchResult::Failed;
    TImage Now;          // Settled, Rewritten: the new file as it stands, with its descriptor
    std::string OldNow;  // Rewritten: the old file's bytes as the other writer left them
    std::string Foreign; // Rewritten: what others appended to the new file, in order
    bool Exact = false;  // Settled: the new file holds exactly the content written
};

// The whole file through `fd`, at most the index bound.
bool ReadWhole(int fd, std::string& bytes)
{
    bytes.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    if (uint64_t(st.st_size) > TIniFile::MaxFileSize) {
        errno = EFBIG;
        return false;
    }
    bytes.resize(size_t(st.st_size));
    if (!PreadAll(fd, bytes.data(), bytes.size(), 0))
        return false;
    return true;
}

// Switches `content` in under the index's name in place of `old`, then carries into the new file
// whatever others add to the old one, until no other descriptor holds it open for writing.
// `strict`: the old file must still be what was read (it may have grown); else only the same file.
// `held`: the last bytes of the old file as read, which `content` leaves out and which are carried
// with what follows them. While a writer may still be at work only whole lines are carried, so that
// a line it appends to the new file meanwhile never joins a line cut short.
// Once the new file stands, `content` may have been moved into the result.
TSwitch SwitchIn(const std::string& path, TImage& old, std::string& content, bool strict, size_t held = 0)
{
    TSwitch result;
    TFd written;
    TReplaceOptions options;
    options.Mode = old.Stat.st_mode & 07777;
    options.Sync = true;
    options.Written = &written;
    options.StillCurrent = [&] {
        struct stat now {};
        if (::lstat(path.c_str(), &now) != 0 || now.st_dev != old.Stat.st_dev || now.st_ino != old.Stat.st_ino)
            return false;
        if (!strict)
            return true;
        if (now.st_size > old.Stat.st_size)
            return true; // only grown: the carry below takes the new bytes
        return SameFile(now, old.Stat);
    };
    const std::string_view pieces[] = {content};
    const TReplaceResult replaced = AtomicReplace(path, pieces, options);
    if (replaced != TReplaceResult::Replaced) {
        result.Result = replaced == TReplaceResult::Changed ? TSwitchResult::Changed : TSwitchResult::Failed;
        return result;
    }

    // The new file's parts that are ours; anything else in it another writer appended.
    std::vector<std::pair<off_t, off_t>> ours = {{0, off_t(content.size())}};
    // Of the old file: what was read from it past old.Bytes, and what is not in the new file yet.
    std::string fromOld;
    std::string pending = old.Bytes.substr(old.Bytes.size() - held);
    std::string carried;  // written after content
    bool inPlace = false; // the old file shrank: not an append
    bool lost = false;
    // Writes what is pending: all of it, or up to its last line end (npos + 1 is none).
    auto writeOut = [&](bool all) {
        const size_t n = all ? pending.size() : pending.rfind('\n') + 1;
        if (lost || n == 0)
            return;
        if (!WriteAll(written.Get(), std::string_view(pending).substr(0, n))) {
            lost = true;
            return;
        }
        const off_t end = ::lseek(written.Get(), 0, SEEK_CUR);
        ours.emplace_back(end - off_t(n), end);
        carried.append(pending, 0, n);
        pending.erase(0, n);
    };
    struct stat seen = old.Stat;
    // The switch itself changed the old file's status (it lost its name), not its bytes: while its
    // size and time are still those read, that status is the one later changes are told from, so
    // that an old file nobody wrote to is not read again.
    struct stat switched {};
    if (::fstat(old.Fd.Get(), &switched) == 0 && SameFile(switched, old.Stat))
        seen = switched;
    bool changed = false; // the old file changed after it was read
    auto carry = [&] {
        struct stat st {};
        if (lost || ::fstat(old.Fd.Get(), &st) != 0 || SameContentStatus(st, seen))
            return;
        seen = st;
        changed = true;
        const size_t known = old.Bytes.size() + fromOld.size();
        if (inPlace || uint64_t(st.st_size) <= known) {
            inPlace = inPlace || uint64_t(st.st_size) < known;
            return;
        }
        if (uint64_t(st.st_size) > TIniFile::MaxFileSize) {
            lost = true;
            return;
        }
        std::string piece(size_t(st.st_size) - known, '\0');
        if (!PreadAll(old.Fd.Get(), piece.data(), piece.size(), off_t(known))) {
            inPlace = errno == 0; // it ended early: cut meanwhile
            lost = errno != 0;
            return;
        }
        fromOld += piece;
        pending += piece;
        writeOut(false);
    };

    // Until no other descriptor holds the old file open for writing: with the lease, at once when
    // none does; without, when nothing changed over a few checks. Either within the bound.
    const auto deadline = std::chrono::steady_clock::now() + CarryBound;
    auto backOff = FirstBackOff;
    int stable = 0;
    bool leases = old.LeaseOk;
    for (;;) {
        bool quiet = false;
        if (leases) {
            const TWriters writers = OtherWriters(old.Fd.Get());
            quiet = writers == TWriters::None;
            leases = writers != TWriters::Unknown;
        }
        const struct stat before = seen;
        carry();
        if (!leases)
            quiet = SameContentStatus(before, seen) && ++stable >= StableChecks;
        if (!SameContentStatus(before, seen))
            stable = 0;
        if (quiet || lost || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(leases ? backOff : FirstBackOff * 2);
        backOff = std::min<std::chrono::milliseconds>(backOff * 2, LastBackOff);
    }
    if (lost) {
        result.Result = TSwitchResult::Lost;
        return result;
    }

    // Appended to, or rewritten in place? Only a file that changed is read again to tell.
    std::string oldNow;
    if (changed) {
        if (!ReadWhole(old.Fd.Get(), oldNow)) {
            result.Result = TSwitchResult::Lost;
            return result;
        }
        inPlace = inPlace || oldNow.size() < old.Bytes.size() + fromOld.size()
                  || oldNow.compare(0, old.Bytes.size(), old.Bytes) != 0
                  || oldNow.compare(old.Bytes.size(), fromOld.size(), fromOld) != 0;
        if (!inPlace && oldNow.size() > old.Bytes.size() + fromOld.size()) {
            // Bytes that came after the last look (the writer had closed): carry them too.
            const std::string_view rest = std::string_view(oldNow).substr(old.Bytes.size() + fromOld.size());
            fromOld += rest;
            pending += rest;
        }
    }
    // The writer is done (or the bound is reached): the rest goes in as it stands.
    if (!inPlace)
        writeOut(true);
    if (lost) {
        result.Result = TSwitchResult::Lost;
        return result;
    }
    if (!carried.empty() && ::fdatasync(written.Get()) != 0) {
        result.Result = TSwitchResult::Lost;
        return result;
    }

    // The new file as it stands now, and a read-only descriptor of it for the next rewrite.
    TImage& now = result.Now;
    struct stat st {};
    if (::fstat(written.Get(), &st) != 0) {
        result.Result = TSwitchResult::Lost;
        return result;
    }
    result.Exact = !inPlace && uint64_t(st.st_size) == content.size() + carried.size();
    if (result.Exact) {
        now.Bytes = std::move(content);
        now.Bytes += carried;
        result.Exact = carried.empty();
    } else if (!ReadWhole(written.Get(), now.Bytes)) {
        result.Result = TSwitchResult::Lost;
        return result;
    }
    now.Stat = st;
    now.Fd = ReopenReadOnly(written.Get());
    if (!now.Fd) {
        now.Fd = std::move(written);
        now.LeaseOk = false; // our own writing descriptor would always stand in the lease's way
    }
    if (inPlace) {
        result.Result = TSwitchResult::Rewritten;
        result.OldNow = std::move(oldNow);
        // What others appended to the new file: everything that is not ours, in order.
        off_t from = 0;
        for (const auto& [begin, end] : ours) {
            if (begin > from && size_t(begin) <= now.Bytes.size())
                result.Foreign.append(now.Bytes, size_t(from), size_t(begin - from));
            from = end;
        }
        if (size_t(from) < now.Bytes.size())
            result.Foreign.append(now.Bytes, size_t(from), std::string::npos);
        return result;
    }
    result.Result = TSwitchResult::Settled;
    return result;
}

// Takes out of the index, for each key in order, the first remaining line of that key, in one
// rewrite; `image` is the file as last read or written (empty: read it first) and holds the new
// file afterwards. No line to take writes nothing. `switched` turns true once the new file stands.
void RewriteIndex(const std::string& shownPath, const std::string& section, TImage& image,
                  const std::vector<std::string>& keys, bool& switched)
{
    switched = false;
    if (keys.empty() || !IsAbsolutePath(shownPath))
        return;
    const std::string path = ResolvePath(shownPath);
    int reads = 0;
    const auto readAgain = [&] {
        if (reads++ >= MaxRereads)
            throw Exception(CouldNotUpdateText + shownPath);
        return ReadForRewrite(path, shownPath, image);
    };
    // A file read earlier is read again unless the name still stands for it, unchanged.
    if (image.Fd) {
        struct stat now {};
        if (::lstat(path.c_str(), &now) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                throw Exception(CouldNotUpdateText + shownPath);
            image.Forget(); // no file: nothing left to take out
            return;
        }
        if (!SameFile(now, image.Stat) && !readAgain())
            return;
    } else if (!readAgain()) {
        return;
    }
    for (;;) {
        if (image.Section != section) {
            image.Section = section;
            image.Parsed = false;
            image.Original = false;
        }
        TCutPlan plan(image, keys);
        if (plan.Empty())
            return;
        // The rules are checked on the name as it stands now (a change of mode keeps the times).
        struct stat now {};
        const bool there = ::lstat(path.c_str(), &now) == 0;
        try {
            CheckRewritable(path, shownPath, there ? now : image.Stat);
        } catch (...) {
            plan.Restore();
            throw;
        }
        std::vector<size_t> joins;
        std::string content = Without(image.Bytes, plan.Cuts(), &joins);
        size_t held = UnterminatedTail(image.Bytes, plan.Cuts());
        if (held > 0 && !MayBeUnfinished(image))
            held = 0;
        content.resize(content.size() - held);
        TSwitch sw = SwitchIn(path, image, content, true, held);
        if (sw.Result == TSwitchResult::Failed) {
            plan.Restore();
            throw Exception(CouldNotUpdateText + shownPath);
        }
        if (sw.Result == TSwitchResult::Changed) {
            plan.Restore();
            if (!readAgain())
                return;
            continue;
        }
        switched = true;
        // An old file rewritten in place: its present bytes with the same deletions, then what others
        // appended to ours. Later rounds merge a rewrite of our own file, which has no such lines.
        for (int merges = 0; sw.Result == TSwitchResult::Rewritten && merges < MaxMerges; ++merges) {
            std::string merged = (merges == 0 ? WithoutKeys(sw.OldNow, section, keys) : sw.OldNow) + sw.Foreign;
            TImage ours = std::move(sw.Now);
            sw = SwitchIn(path, ours, merged, false);
            sw.Exact = false;
        }
        if (sw.Result != TSwitchResult::Settled) {
            image.Forget();
            throw Exception(CouldNotUpdateText + shownPath);
        }
        // The new file: its key lines are the old ones but the cut, unless others added bytes.
        const bool keepLines = sw.Exact && (image.Parsed || image.Original)
                               && ShiftAfterCut(image, plan.Lines(), sw.Now.Bytes, joins);
        image.Bytes = std::move(sw.Now.Bytes);
        image.Stat = sw.Now.Stat;
        image.Fd = std::move(sw.Now.Fd);
        image.LeaseOk = sw.Now.LeaseOk;
        image.Parsed = keepLines && image.Parsed;
        image.Original = keepLines && image.Original;
        return;
    }
}

} // namespace

// ---- Names and sections -------------------------------------------------------------------------

void TIniNames::Reserve(size_t lines)
{
    FNameOf.reserve(lines);
    FNextSame.reserve(lines);
    FByName.reserve(lines);
}

size_t TIniNames::Add(std::string_view name)
{
    const size_t line = FNameOf.size();
    const auto [entry, added] = FByName.emplace(std::string(name), FFirst.size());
    const size_t number = entry->second;
    if (added) {
        FFirst.push_back(line);
        FLast.push_back(line);
    } else {
        FNextSame[FLast[number]] = line;
        if (FFirst[number] == None)
            FFirst[number] = line;
        FLast[number] = line;
    }
    FNameOf.push_back(number);
    FNextSame.push_back(None);
    return number;
}

size_t TIniNames::Find(std::string_view name) const
{
    const auto found = FByName.find(name);
    return found == FByName.end() ? None : found->second;
}

size_t TIniNames::TakeFirst(size_t name)
{
    const size_t line = FFirst[name];
    if (line != None)
        FFirst[name] = FNextSame[line];
    return line;
}

std::string TIniSection::Read(size_t name, const std::string& defaultValue) const
{
    const size_t line = name == TIniNames::None ? TIniNames::None : FNames.FirstLeft(name);
    return line == TIniNames::None ? defaultValue : ValueReadAlone(FValues[line]);
}

std::string TIniSection::ReadString(const std::string& key, const std::string& defaultValue) const
{
    return Read(FNames.Find(key), defaultValue);
}

std::string TIniSection::ReadStringAt(size_t index, const std::string& defaultValue) const
{
    return Read(FNames.NameOf(index), defaultValue);
}

TIniSection TIniSection::Build(std::string_view bytes, const std::string& section)
{
    TIniSection result;
    TLineScanner scanner(bytes);
    if (!scanner.EnterSection(section))
        return result;
    std::vector<TIniLine> lines;
    for (TIniLine line; scanner.NextKey(line);)
        lines.push_back(line);
    result.FKeys.reserve(lines.size());
    result.FValues.reserve(lines.size());
    result.FNames.Reserve(lines.size());
    for (const TIniLine& line : lines) {
        result.FKeys.emplace_back(line.Name);
        result.FValues.emplace_back(line.Value);
        result.FNames.Add(line.Name);
    }
    return result;
}

// ---- The INI file ---------------------------------------------------------------------------

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> keys;
    const TFileContents file = ReadIndex(FFileName);
    if (file.Result != TReadResult::Read)
        return keys;
    TLineScanner scanner(file.Bytes);
    if (!scanner.EnterSection(section))
        return keys;
    for (TIniLine line; scanner.NextKey(line);)
        keys.emplace_back(line.Name);
    return keys;
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const
{
    const TFileContents file = ReadIndex(FFileName);
    if (file.Result != TReadResult::Read)
        return defaultValue;
    TLineScanner scanner(file.Bytes);
    if (!scanner.EnterSection(section))
        return defaultValue;
    TIniLine line;
    return scanner.FindKey(key, line) ? ValueReadAlone(line.Value) : defaultValue;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    TImage image;
    bool switched = false;
    RewriteIndex(FFileName, section, image, {key}, switched);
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

// ---- The batch ------------------------------------------------------------------------------

TIniBatch::TIniBatch(std::string fileName, std::string section)
    : FFile(std::move(fileName)), FSectionName(std::move(section)), FImage(std::make_unique<TImage>())
{
    TFileContents file = ReadIndex(FFile.FileName());
    FFound = file.Result == TReadResult::Read;
    if (!FFound)
        return;
    FSection = TIniSection::Build(file.Bytes, FSectionName);
    FImage->Take(std::move(file));
    FImage->ScanOriginal(FSectionName);
}

TIniBatch::~TIniBatch() = default;
TIniBatch::TIniBatch(TIniBatch&&) noexcept = default;
TIniBatch& TIniBatch::operator=(TIniBatch&&) noexcept = default;

std::string TIniBatch::ReadString(const std::string& key, const std::string& defaultValue) const
{
    return FSection.ReadString(key, defaultValue);
}

void TIniBatch::DeleteKey(const std::string& key)
{
    const size_t name = FSection.FNames.Find(key);
    if (name == TIniNames::None || FSection.FNames.FirstLeft(name) == TIniNames::None)
        return;
    FImage->PendingLines.push_back(FSection.FNames.TakeFirst(name));
    FPending.push_back(key);
}

void TIniBatch::DeleteKeyAt(size_t index)
{
    const size_t name = FSection.FNames.NameOf(index);
    if (FSection.FNames.FirstLeft(name) == TIniNames::None)
        return;
    FImage->PendingLines.push_back(FSection.FNames.TakeFirst(name));
    FPending.push_back(FSection.Keys()[index]);
}

void TIniBatch::Flush()
{
    if (FPending.empty())
        return;
    bool switched = false;
    try {
        RewriteIndex(FFile.FileName(), FSectionName, *FImage, FPending, switched);
    } catch (...) {
        // Written all the same once the new file stands: they must not be taken a second time.
        if (switched) {
            FPending.clear();
            FImage->PendingLines.clear();
        }
        throw;
    }
    FPending.clear();
    FImage->PendingLines.clear();
}
