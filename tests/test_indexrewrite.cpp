// The index rewrite with another writer at work, the batch's flushes, a full disk, and what is not
// a file in the index's place: on real files, with a second process where another writer is asked.

#include "platform/IniFile.h"
#include "platform/Types.h"

#include "tests/support/Child.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/Fixture.h"
#include "tests/support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The lines of a file, each with its line end cut off (CR LF, LF or CR).
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += text[i];
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// "<name><i>=<file><i>.utx", a line of the indexes here; built by appending, which GCC's Release
// build does not take for an overlapping copy as it takes a text literal plus a string.
std::string Entry(const char* name, const char* file, int i)
{
    const std::string number = std::to_string(i);
    std::string line(name);
    line.append(number).append("=").append(file).append(number).append(".utx");
    return line;
}

std::string Key(int i)
{
    std::string key("K");
    key.append(std::to_string(i));
    return key;
}

// "[Cache]" and `keys` lines K0=f0.utx ... with CR LF, then "Keep" lines that are never deleted.
std::string IndexText(int keys, int kept)
{
    std::string text = "[Cache]\r\n";
    for (int i = 0; i < keys; ++i)
        text += Entry("K", "f", i) + "\r\n";
    for (int i = 0; i < kept; ++i)
        text += Entry("Keep", "k", i) + "\r\n";
    return text;
}

// A second process that appends lines "A<n>=a<n>.utx" to the index as fast as it can, each through
// an open, a write and a close of its own, as a game that adds to its index does.
class Appender {
public:
    Appender(const std::string& path, int most)
    {
        EXPECT_EQ(::pipe(FStop), 0);
        EXPECT_EQ(::pipe(FReport), 0);
        FPid = ::fork();
        if (FPid == 0) {
            ::close(FStop[1]);
            ::close(FReport[0]);
            int count = 0;
            for (; count < most; ++count) {
                pollfd stop{FStop[0], POLLIN, 0};
                if (::poll(&stop, 1, 0) > 0)
                    break;
                const std::string line = Entry("A", "a", count) + "\r\n";
                const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
                if (fd < 0 || ::write(fd, line.data(), line.size()) != ssize_t(line.size()))
                    ::_exit(2);
                ::close(fd);
                if (count == 0 && ::write(FReport[1], "s", 1) != 1)
                    ::_exit(3);
            }
            const std::string told = std::to_string(count) + "\n";
            if (::write(FReport[1], told.data(), told.size()) != ssize_t(told.size()))
                ::_exit(4);
            // Waits to be stopped, so that the stop always finds its reader.
            char stopped = 0;
            ::_exit(::read(FStop[0], &stopped, 1) == 1 ? 0 : 5);
        }
        ::close(FStop[0]);
        ::close(FReport[1]);
        // Under way once its first line is in.
        char started = 0;
        EXPECT_EQ(::read(FReport[0], &started, 1), 1);
    }
    ~Appender()
    {
        if (FPid > 0)
            Stop();
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // Stops it; the number of lines it appended, or -1.
    int Stop()
    {
        EXPECT_EQ(::write(FStop[1], "x", 1), 1);
        std::string told;
        char c = 0;
        while (::read(FReport[0], &c, 1) == 1 && c != '\n')
            told += c;
        ::close(FStop[1]);
        ::close(FReport[0]);
        const std::optional<int> code = WaitForChild(FPid, 20000);
        FPid = -1;
        return code == 0 && !told.empty() ? std::stoi(told) : -1;
    }

private:
    pid_t FPid = -1;
    int FStop[2] = {-1, -1};
    int FReport[2] = {-1, -1};
};

// Every appended line is there once, every deleted key is gone, every other line is kept.
void ExpectNothingLost(const std::string& text, int keys, int kept, int appended)
{
    std::map<std::string, int> count;
    for (const std::string& line : LinesOf(text))
        ++count[line];
    EXPECT_EQ(count["[Cache]"], 1);
    for (int i = 0; i < keys; ++i)
        EXPECT_EQ(count.count(Entry("K", "f", i)), 0u) << Key(i);
    for (int i = 0; i < kept; ++i)
        EXPECT_EQ(count[Entry("Keep", "k", i)], 1) << i;
    int missing = 0;
    for (int i = 0; i < appended; ++i)
        if (count[Entry("A", "a", i)] != 1)
            ++missing;
    EXPECT_EQ(missing, 0) << "of " << appended << " appended lines";
    EXPECT_EQ(LinesOf(text).size(), size_t(1 + kept + appended));
}

// Where the writers race: a tmpfs, where a sync costs nothing, so that the 2,000 rewrites are
// quick and the writer runs beside most of them; the fixture's folder when none can be mounted.
std::string RaceFolder(GameFixture& fx, std::unique_ptr<SmallDisk>& mounted)
{
    const std::string folder = fx.MakeDir("race");
    mounted = std::make_unique<SmallDisk>(folder, "64m");
    return folder + "/";
}

constexpr int Deletions = 2000;
constexpr int Kept = 50;
constexpr int MostAppended = 10000;

// Deletes the keys K<Deletions-1> down to K0 of the index at the path through `deleteAll` (which
// gives the first error, or NoError) while another process appends; every line it appended is kept.
void ExpectNothingLostWhileAppending(const std::function<std::string(const std::string& path)>& deleteAll)
{
    GameFixture fx;
    std::unique_ptr<SmallDisk> mounted;
    const std::string folder = RaceFolder(fx, mounted);
    const std::string path = folder + "Cache.ini";
    std::ofstream(path, std::ios::binary) << IndexText(Deletions, Kept);
    Appender appender(path, MostAppended);
    const std::string failure = deleteAll(path);
    const int appended = appender.Stop();
    EXPECT_EQ(failure, NoError);
    ASSERT_GT(appended, 0);
    ExpectNothingLost(fx.Read(path.substr(fx.Root.size())), Deletions, Kept, appended);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Cache.ini"});
}

TEST(IndexRewrite, NoLineThatAnotherWriterAppendsIsLostByDeleteKey)
{
    ExpectNothingLostWhileAppending([](const std::string& path) {
        TIniFile ini(path);
        std::string failure = NoError;
        for (int i = Deletions - 1; i >= 0 && failure == NoError; --i)
            failure = ErrorOf([&] { ini.DeleteKey("Cache", Key(i)); });
        return failure;
    });
}

TEST(IndexRewrite, NoLineThatAnotherWriterAppendsIsLostByBatchFlushes)
{
    ExpectNothingLostWhileAppending([](const std::string& path) {
        TIniBatch batch(path, "Cache");
        std::string failure = NoError;
        for (int i = Deletions - 1; i >= 0 && failure == NoError; --i) {
            batch.DeleteKey(Key(i));
            // As the commands do, in batches; here small ones, for more switches.
            if (batch.Pending() == 16)
                failure = ErrorOf([&] { batch.Flush(); });
        }
        return failure == NoError ? ErrorOf([&] { batch.Flush(); }) : failure;
    });
}

// A second process that opens the index before the rewrite and, once the rewrite has put a new
// file under its name, does `act` through the descriptor it holds, then closes it.
class HoldingWriter {
public:
    HoldingWriter(const std::string& path, const std::function<void(int)>& act)
    {
        EXPECT_EQ(::pipe(FReady), 0);
        FPid = ::fork();
        if (FPid == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            struct stat held {};
            if (fd < 0 || ::fstat(fd, &held) != 0 || ::write(FReady[1], "r", 1) != 1)
                ::_exit(2);
            // Waits, within a bound, for another file under the name.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (;;) {
                struct stat now {};
                if (::lstat(path.c_str(), &now) == 0 && now.st_ino != held.st_ino)
                    break;
                if (std::chrono::steady_clock::now() > deadline)
                    ::_exit(3);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            act(fd);
            ::close(fd);
            ::_exit(0);
        }
        char ready = 0;
        EXPECT_EQ(::read(FReady[0], &ready, 1), 1);
    }
    // The writer's exit code.
    std::optional<int> Wait() { return WaitForChild(FPid, 20000); }

private:
    pid_t FPid = -1;
    int FReady[2] = {-1, -1};
};

// The index (by default "a=1", "b=2", "c=3") after the deletion of "b" while a writer that holds
// the old file does `act` through it once the new file has its name; the writer ended well, no file
// is left beside.
std::string IndexAfterADeletionWhileAWriterHoldsTheOldFile(
    const std::function<void(int, const std::string&)>& act,
    const std::string& content = "[Cache]\r\na=1\r\nb=2\r\nc=3\r\n")
{
    GameFixture fx;
    const std::string path = fx.Write("Game/Cache/Cache.ini", content);
    HoldingWriter writer(path, [&](int fd) { act(fd, path); });
    TIniFile(path).DeleteKey("Cache", "b");
    EXPECT_EQ(writer.Wait(), 0);
    EXPECT_EQ(FolderNames(fx.Game + "Cache"), std::vector<std::string>{"Cache.ini"});
    return fx.Read("Game/Cache/Cache.ini");
}

// Appends `bytes` through the descriptor, or ends the writer.
void AppendOrExit(int fd, const std::string& bytes)
{
    ::lseek(fd, 0, SEEK_END);
    if (::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        ::_exit(4);
}

TEST(IndexRewrite, BytesAppendedToTheOldFileAfterTheSwitchAreCarried)
{
    const std::string index = IndexAfterADeletionWhileAWriterHoldsTheOldFile(
        [](int fd, const std::string&) { AppendOrExit(fd, "late=4\r\n"); });
    EXPECT_EQ(index, "[Cache]\r\na=1\r\nc=3\r\nlate=4\r\n");
}

// The index was read while the game was writing its last line. The game then appends its next line
// to the new file before it ends the one cut short in the old: neither joins the other.
TEST(IndexRewrite, ALineCutShortByTheReadIsCarriedWholeAfterALineAppendedToTheNewFile)
{
    const std::string index = IndexAfterADeletionWhileAWriterHoldsTheOldFile(
        [](int fd, const std::string& path) {
            const int next = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (next < 0)
                ::_exit(4);
            AppendOrExit(next, "next=5\r\n");
            ::close(next);
            AppendOrExit(fd, "4\r\n");
        },
        "[Cache]\r\na=1\r\nb=2\r\nc=3\r\nlate=");
    EXPECT_EQ(index, "[Cache]\r\na=1\r\nc=3\r\nnext=5\r\nlate=4\r\n");
}

TEST(IndexRewrite, AnOldFileRewrittenInPlaceAfterTheSwitchIsMergedWithTheDeletions)
{
    const std::string index = IndexAfterADeletionWhileAWriterHoldsTheOldFile([](int fd, const std::string&) {
        // As a writer of the whole file would: a key added, a value changed, the same file rewritten.
        const std::string whole = "[Cache]\r\nz=0\r\na=1\r\nb=2\r\nc=30\r\n";
        if (::pwrite(fd, whole.data(), whole.size(), 0) != ssize_t(whole.size())
            || ::ftruncate(fd, off_t(whole.size())))
            ::_exit(4);
    });
    EXPECT_EQ(index, "[Cache]\r\nz=0\r\na=1\r\nc=30\r\n");
}

// ---- The batch

TEST(IndexBatch, TheBatchBoundaryLeavesTheIndexByteExact)
{
    GameFixture fx;
    // Every kind of line end, a comment, a blank line, another section after.
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::vector<std::string> lines = {"; the game's index\r\n", "[Cache]\r\n"};
    for (int i = 0; i < 300; ++i)
        lines.push_back(Entry("K", "f", i) + ends[i % 3]);
    for (const char* line : {"\r\n", "[Other]\r\n", "K299=elsewhere\r\n"})
        lines.push_back(line);
    std::string text;
    for (const std::string& line : lines)
        text += line;
    const std::string path = fx.Write("Game/Cache/Cache.ini", text);
    TIniBatch batch(path, "Cache");
    // 257 deletions from the last key on, skipping some, flushed after 256 as the commands do.
    std::set<size_t> deleted;
    for (int i = 299; deleted.size() < 257; --i) {
        if (i % 7 == 3)
            continue;
        batch.DeleteKey(Key(i));
        deleted.insert(size_t(i) + 2);
        if (batch.Pending() == 256)
            batch.Flush();
    }
    EXPECT_EQ(batch.Pending(), 1u);
    batch.Flush();
    std::string expected;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!deleted.count(i))
            expected += lines[i];
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), expected);
    EXPECT_EQ(FolderNames(fx.Game + "Cache"), std::vector<std::string>{"Cache.ini"});
}

TEST(IndexBatch, AWriterThatChangesTheFileBetweenTwoFlushesKeepsItsLines)
{
    GameFixture fx;
    const std::string path = fx.Write("Game/Cache/Cache.ini", IndexText(20, 2));
    TIniBatch batch(path, "Cache");
    for (int i = 0; i < 10; ++i)
        batch.DeleteKey(Key(i));
    batch.Flush();
    // An append, and a rewrite by another program that puts a new file in place.
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "Appended=x.utx\r\n", 16), 16);
        ::close(fd);
    }
    const std::string replaced = fx.Read("Game/Cache/Cache.ini") + "Renamed=y.utx\r\n";
    fx.Write("Game/Cache/Other.ini", replaced);
    ASSERT_EQ(::rename((fx.Game + "Cache/Other.ini").c_str(), path.c_str()), 0);
    for (int i = 10; i < 20; ++i)
        batch.DeleteKey(Key(i));
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"),
              "[Cache]\r\nKeep0=k0.utx\r\nKeep1=k1.utx\r\nAppended=x.utx\r\nRenamed=y.utx\r\n");
}

TEST(IndexBatch, DeletionsOfOneKeyTakeItsLinesInTurnAcrossFlushes)
{
    GameFixture fx;
    const std::string path = fx.Write("Game/Cache/Cache.ini", "[Cache]\na=1\nA=2\nb=3\na=4\n");
    TIniBatch batch(path, "Cache");
    batch.DeleteKey("a");
    EXPECT_EQ(batch.ReadString("a", ""), "2");
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\nA=2\nb=3\na=4\n");
    // Changed by someone else meanwhile: read again, the key's first remaining line goes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "c=5\n", 4), 4);
    ::close(fd);
    batch.DeleteKey("A");
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\nb=3\na=4\nc=5\n");
    batch.DeleteKey("a");
    batch.DeleteKey("a"); // nothing left of the name in the batch's view
    EXPECT_EQ(batch.Pending(), 1u);
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\nb=3\nc=5\n");
}

TEST(IndexBatch, DeletionsOfOneKeyTakeItsLinesInTurnOverManyFlushes)
{
    GameFixture fx;
    const std::string path = fx.Write("Game/Cache/Cache.ini", "[Cache]\r\na=1\r\nb=2\r\nA=3\r\nc=4\r\na=5\r\n");
    TIniBatch batch(path, "Cache");
    const std::pair<const char*, const char*> steps[] = {
        {"a", "[Cache]\r\nb=2\r\nA=3\r\nc=4\r\na=5\r\n"},
        {"c", "[Cache]\r\nb=2\r\nA=3\r\na=5\r\n"},
        {"A", "[Cache]\r\nb=2\r\na=5\r\n"},
        {"a", "[Cache]\r\nb=2\r\n"},
    };
    for (const auto& [key, after] : steps) {
        SCOPED_TRACE(key);
        batch.DeleteKey(key);
        batch.Flush();
        EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), after);
    }
    batch.DeleteKey("a");
    EXPECT_EQ(batch.Pending(), 0u);
}

TEST(IndexBatch, ACutThatJoinsTwoLineEndsIntoOneLeavesTheNextFlushesExact)
{
    GameFixture fx;
    // Once "a=2\n" is cut, the CR before it and the LF after it read as one line end.
    const std::string path = fx.Write("Game/Cache/Cache.ini", "[Cache]\r\nx=1\ra=2\n\nb=3\nc=4\nd=5\n");
    TIniBatch batch(path, "Cache");
    batch.DeleteKey("a");
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\r\nx=1\r\nb=3\nc=4\nd=5\n");
    batch.DeleteKey("c");
    batch.DeleteKeyAt(0);
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\r\nb=3\nd=5\n");
    batch.DeleteKey("d");
    batch.Flush();
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\r\nb=3\n");
}

TEST(IndexBatch, AFlushThatFailsKeepsItsDeletionsForTheNextOne)
{
    GameFixture fx;
    const std::string path = fx.Write("Game/Cache/Cache.ini", "[Cache]\r\na=1\r\nb=2\r\nc=3\r\n");
    TIniBatch batch(path, "Cache");
    batch.DeleteKey("a");
    batch.DeleteKey("c");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(ErrorOf([&] { batch.Flush(); }), "Could not update " + path);
    EXPECT_EQ(batch.Pending(), 2u);
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\r\na=1\r\nb=2\r\nc=3\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    batch.Flush();
    EXPECT_EQ(batch.Pending(), 0u);
    EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\r\nb=2\r\n");
}

// ---- A full disk

TEST(IndexRewrite, AFullDiskFailsAndLeavesTheOldIndexWholeWithoutATemporaryFile)
{
    GameFixture fx;
    const SmallDisk disk(fx.MakeDir("small"), "64k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    const std::string folder = fx.Root + "small/";
    // About 40 KiB: a second copy does not fit beside it.
    const std::string text = IndexText(2400, 0);
    ASSERT_GT(text.size(), 36000u);
    const std::string path = folder + "Cache.ini";
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    ASSERT_EQ(fx.Read("small/Cache.ini"), text);
    EXPECT_EQ(ErrorOf([&] { TIniFile(path).DeleteKey("Cache", Key(7)); }), "Could not update " + path);
    EXPECT_EQ(fx.Read("small/Cache.ini"), text);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Cache.ini"});
    TIniBatch batch(path, "Cache");
    batch.DeleteKey(Key(8));
    EXPECT_EQ(ErrorOf([&] { batch.Flush(); }), "Could not update " + path);
    EXPECT_EQ(batch.Pending(), 1u);
    EXPECT_EQ(fx.Read("small/Cache.ini"), text);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"Cache.ini"});
}

// ---- What is not a file in the index's place

struct NotAFileCase {
    const char* Name;
    std::function<void(GameFixture&, const std::string&)> Arrange; // puts it at the path
};

const NotAFileCase NotAFileCases[] = {
    {"Fifo", [](GameFixture&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
    {"LinkToDevZero",
     [](GameFixture&, const std::string& path) { ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0); }},
    {"Folder", [](GameFixture&, const std::string& path) { fs::create_directories(path); }},
    {"DanglingLink", [](GameFixture&, const std::string& path) { ASSERT_EQ(::symlink("gone.ini", path.c_str()), 0); }},
    {"LinkToAFolder",
     [](GameFixture& fx, const std::string& path) {
         ASSERT_EQ(::symlink(fx.MakeDir("Game/Cache/Sub").c_str(), path.c_str()), 0);
     }},
};

class IndexNotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(IndexNotAFile, CannotBeReadAndNothingBlocks)
{
    GameFixture fx;
    fx.MakeDir("Game/Cache");
    const std::string path = fx.Game + "Cache/Cache.ini";
    GetParam().Arrange(fx, path);
    // In a child, so that a read that blocked would be seen as such rather than hold the suite.
    const std::optional<int> failed = RunInChild([&] {
        const std::string expected = "Could not read " + path;
        int mask = 0;
        TIniFile ini(path);
        mask |= ErrorOf([&] { ini.ReadSection("Cache"); }) == expected ? 0 : 1;
        mask |= ErrorOf([&] { ini.ReadString("Cache", "a", ""); }) == expected ? 0 : 2;
        mask |= ErrorOf([&] { TIniBatch(path, "Cache"); }) == expected ? 0 : 4;
        return mask;
    });
    EXPECT_EQ(failed, 0) << "1 ReadSection, 2 ReadString, 4 batch";
}

INSTANTIATE_TEST_SUITE_P(InTheIndexPlace, IndexNotAFile, ::testing::ValuesIn(NotAFileCases), NamedByName());

TEST(IndexRead, AFileOverTheBoundIsRefusedNamingTheBound)
{
    GameFixture fx;
    const std::string path = fx.Write("Game/Cache/Cache.ini", "[Cache]\r\na=1\r\n");
    // Sparse: nothing of it is written.
    ASSERT_EQ(::truncate(path.c_str(), off_t(TIniFile::MaxFileSize) + 1), 0);
    const std::string expected = "Could not read " + path + ". The file is larger than 256 MiB.";
    TIniFile ini(path);
    EXPECT_EQ(ErrorOf([&] { ini.ReadSection("Cache"); }), expected);
    EXPECT_EQ(ErrorOf([&] { ini.ReadString("Cache", "a", ""); }), expected);
    EXPECT_EQ(ErrorOf([&] { TIniBatch(path, "Cache"); }), expected);
}

} // namespace
