// The POSIX toolkit: bounded whole-file reads that never block, and the atomic replace.

#include "platform/FileSys.h"
#include "platform/Posix.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace {

// One row of the table below. Arrange runs inside the test body against that test's own fixture,
// so each path is made fresh and a failed EXPECT in it counts against the case being run.
struct ReadCase {
    const char* Name;
    std::function<std::string(GameFixture&)> Arrange; // gives the path to read
    size_t Limit;
    TReadResult Expected;
};

// Missing names and broken names are told apart: a path with nothing at it is Absent, while
// something that exists but cannot be read as a plain file is NotRegular. The last two rows pin
// the limit as inclusive: with a limit of 100, 100 bytes are read and 101 are TooLarge.
const ReadCase ReadCases[] = {
    {"RegularFile", [](GameFixture& fx) { return fx.Write("f.txt", "abc"); }, 100, TReadResult::Read},
    {"NoSuchFile", [](GameFixture& fx) { return fx.Root + "none.txt"; }, 100, TReadResult::Absent},
    {"NoSuchFolder", [](GameFixture& fx) { return fx.Root + "none/f.txt"; }, 100, TReadResult::Absent},
    {"AFileAsFolder", [](GameFixture& fx) { return fx.Write("f.txt") + "/g"; }, 100, TReadResult::Absent},
    {"Folder", [](GameFixture& fx) { return fx.MakeDir("dir"); }, 100, TReadResult::NotRegular},
    {"DanglingLink",
     [](GameFixture& fx) {
         // The relative target resolves against the link's own folder, where nothing named "gone"
         // exists. The link itself exists, so the result is NotRegular and not Absent.
         const std::string link = fx.Root + "dangling";
         EXPECT_EQ(::symlink("gone", link.c_str()), 0);
         return link;
     },
     100, TReadResult::NotRegular},
    {"LinkLoop",
     [](GameFixture& fx) {
         // The link names itself, so following it can never reach a file and the open fails.
         const std::string link = fx.Root + "loop";
         EXPECT_EQ(::symlink("loop", link.c_str()), 0);
         return link;
     },
     100, TReadResult::NotRegular},
    {"Fifo",
     [](GameFixture& fx) {
         // Nobody opens the other end, so a plain blocking open for reading would wait here for
         // ever.
         const std::string fifo = fx.Root + "fifo";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
         return fifo;
     },
     100, TReadResult::NotRegular},
    {"LinkToDevZero",
     [](GameFixture& fx) {
         // The device never reaches an end of file, so a read that went on until the end would not
         // return.
         const std::string link = fx.Root + "zero";
         EXPECT_EQ(::symlink("/dev/zero", link.c_str()), 0);
         return link;
     },
     100, TReadResult::NotRegular},
    {"OverTheLimit", [](GameFixture& fx) { return fx.Write("big.txt", std::string(101, 'x')); }, 100,
     TReadResult::TooLarge},
    {"AtTheLimit", [](GameFixture& fx) { return fx.Write("full.txt", std::string(100, 'x')); }, 100, TReadResult::Read},
};

class ReadFile : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFile, GivesItsResultWithoutBlocking)
{
    GameFixture fx;
    const std::string path = GetParam().Arrange(fx);
    const TFileContents file = ReadFileContents(path, GetParam().Limit);
    EXPECT_EQ(file.Result, GetParam().Expected);
    // The bytes count only when the result is Read; with the other results they must be empty.
    // fx.Read takes a path relative to Root, so the root prefix is cut off: Root + "f.txt" becomes
    // "f.txt".
    if (file.Result == TReadResult::Read)
        EXPECT_EQ(file.Bytes, fx.Read(path.substr(fx.Root.size())));
    else
        EXPECT_TRUE(file.Bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Posix, ReadFile, ::testing::ValuesIn(ReadCases),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(ReadFileNoFollow, ALinkIsNoFileToRewrite)
{
    GameFixture fx;
    const std::string target = fx.Write("target.txt", "abc");
    const std::string link = fx.Root + "link.txt";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(ReadFileContents(link, 100).Result, TReadResult::Read);
    // The same link reads well without the flag. With O_NOFOLLOW the open refuses a link as the
    // last path component, which is reported like other things that are no plain file.
    EXPECT_EQ(ReadFileContents(link, 100, O_NOFOLLOW).Result, TReadResult::NotRegular);
}

// The names come in the order ReadDirectory gives them. The callers compare with a single name, so
// order does not matter to them, but a leftover temporary file would add a second name.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const TSearchRec& rec : ReadDirectory(folder))
        names.push_back(rec.Name);
    return names;
}

TEST(AtomicReplace, WritesThePiecesWithTheModeAndLeavesNoTemporaryFile)
{
    GameFixture fx;
    const std::string target = fx.Write("dir/index.ini", "old");
    // The empty piece in the middle must add nothing and must not end the writing early.
    const std::array<std::string_view, 3> pieces = {"one ", "", "two"};
    TReplaceOptions options;
    options.Mode = 0600;
    ASSERT_EQ(AtomicReplace(target, pieces, options), TReplaceResult::Replaced);
    EXPECT_EQ(fx.Read("dir/index.ini"), "one two");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask 07777 also covers the set-user, set-group and sticky bits, so a stray one of those
    // fails the test too.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(fx.Root + "dir"), std::vector<std::string>{"index.ini"});
}

TEST(AtomicReplace, ANoFromStillCurrentLeavesTheTargetAsItWas)
{
    GameFixture fx;
    const std::string target = fx.Write("dir/index.ini", "old");
    const std::array<std::string_view, 1> pieces = {"new"};
    TReplaceOptions options;
    // Answering false makes the replace give up: the old text must stay and the new text must not
    // remain under another name.
    options.StillCurrent = [] { return false; };
    EXPECT_EQ(AtomicReplace(target, pieces, options), TReplaceResult::Changed);
    EXPECT_EQ(fx.Read("dir/index.ini"), "old");
    EXPECT_EQ(Entries(fx.Root + "dir"), std::vector<std::string>{"index.ini"});
}

TEST(AtomicReplace, TheWrittenDescriptorAddsToTheNewFile)
{
    GameFixture fx;
    const std::string target = fx.Write("index.ini", "old");
    const std::array<std::string_view, 1> pieces = {"new"};
    TFd written;
    TReplaceOptions options;
    options.Written = &written;
    ASSERT_EQ(AtomicReplace(target, pieces, options), TReplaceResult::Replaced);
    ASSERT_TRUE(written);
    // The descriptor must belong to the file now under the target name and stand after "new";
    // writing at the start would overwrite that text, and writing to the old file would not show
    // in the read below.
    EXPECT_TRUE(WriteAll(written.Get(), " and more"));
    EXPECT_TRUE(written.Close());
    EXPECT_EQ(fx.Read("index.ini"), "new and more");
}

TEST(AtomicReplace, AFolderThatIsMissingFailsWithoutAFile)
{
    GameFixture fx;
    const std::array<std::string_view, 1> pieces = {"new"};
    EXPECT_EQ(AtomicReplace(fx.Root + "none/index.ini", pieces, {}), TReplaceResult::Failed);
    EXPECT_FALSE(fx.Exists("none"));
}

TEST(PosixRead, ReadAllStopsPastItsLimit)
{
    GameFixture fx;
    const std::string path = fx.Write("f.txt", std::string(5000, 'x'));
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::string bytes;
    // Cleared first, so that the EFBIG checked below can only have been set by ReadAll.
    errno = 0;
    EXPECT_FALSE(ReadAll(fd.Get(), bytes, 4999));
    EXPECT_EQ(errno, EFBIG);
    // One byte past the limit is enough to know that the file is too long: 4999 + 1 = 5000.
    EXPECT_LE(bytes.size(), 5000u);
}

TEST(PosixRead, SizeTextNamesTheBound)
{
    EXPECT_EQ(SizeText(64u << 20), "64 MiB");
    EXPECT_EQ(SizeText(256u << 20), "256 MiB");
    EXPECT_EQ(SizeText(64u << 10), "64 KiB");
    // 1000 is no whole multiple of 1024, so the size stays in bytes and is not rounded.
    EXPECT_EQ(SizeText(1000), "1000 bytes");
}

} // namespace
