// Move and copy that never replace a file, within one file system and across two; the folder
// listings that the cache commands read.

#include "platform/FileSys.h"
#include "platform/Text.h"
#include "tests/support/Child.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// googletest builds this struct anew for each test, so each test works on an fx of its own. Mode
// and MTime ask lstat, which describes a link itself and not what it points to. If lstat fails,
// the zeroed struct makes them answer 0, which matches none of the values expected here.
struct FileOpsTest : ::testing::Test {
    GameFixture fx;

    mode_t Mode(const std::string& relative) const
    {
        struct stat st {};
        ::lstat((fx.Root + relative).c_str(), &st);
        // The mask drops the file type, so a regular file whose st_mode is 0100604 gives 0604.
        return st.st_mode & 07777;
    }
    // Takes a full path, where Mode takes one below Root. Fractions of a second are dropped.
    time_t MTime(const std::string& path) const
    {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        return st.st_mtim.tv_sec;
    }
};

// A folder on another file system (tmpfs), removed at the end; empty when there is none.
struct OtherFileSystem {
    // Ends in a slash when set, so that a test can append a file name directly.
    std::string Folder;
    explicit OtherFileSystem(const std::string& besides)
    {
        // mkdtemp overwrites the six X's in place, so this must be a writable array; afterwards it
        // holds the name of the new folder.
        char pattern[] = "/dev/shm/gdq-fileops-XXXXXX";
        if (!::mkdtemp(pattern))
            return;
        struct stat a {
        }, b{};
        // Folders on one file system share a device number. If the numbers are equal, or either
        // stat fails, the new folder is removed at once and Folder stays empty, which tells the
        // test to skip.
        if (::stat(pattern, &a) == 0 && ::stat(besides.c_str(), &b) == 0 && a.st_dev != b.st_dev)
            Folder = std::string(pattern) + "/";
        else
            ::rmdir(pattern);
    }
    ~OtherFileSystem()
    {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!Folder.empty())
            fs::remove_all(Folder, ec);
    }
};

} // namespace

TEST_F(FileOpsTest, MoveWithinOneFileSystem)
{
    const std::string from = fx.Write("a/file.bin", "contents");
    // A time far in the past: a target created afresh would carry the current time, so the check
    // at the end shows that the time moved with the file.
    fx.SetTime("a/file.bin", 1000000000);
    fx.MakeDir("b");
    ASSERT_TRUE(MoveFileNoReplace(from, fx.Root + "b/moved.bin"));
    EXPECT_FALSE(fx.Exists("a/file.bin"));
    EXPECT_EQ(fx.Read("b/moved.bin"), "contents");
    EXPECT_EQ(MTime(fx.Root + "b/moved.bin"), 1000000000);
}

TEST_F(FileOpsTest, MoveNeverReplacesAndLeavesBothAsTheyWere)
{
    struct Case {
        std::string What;
        std::string Target; // below Root; prepared by Prepare
        std::function<void()> Prepare;
        int Errno;
    };
    // The preparations only run inside the loop below, one for each round, so a case finds nothing
    // that another case made in "b".
    const std::vector<Case> cases{
        {"an existing file", "b/taken.bin", [&] { fx.Write("b/taken.bin", "theirs"); }, EEXIST},
        {"the same name in other case", "b/TAKEN.BIN", [&] { fx.Write("b/taken.bin", "theirs"); }, EEXIST},
        {"a folder", "b/dir", [&] { fx.MakeDir("b/dir"); }, EEXIST},
        {"a dangling link", "b/link", [&] { ::symlink("/nowhere", (fx.Root + "b/link").c_str()); }, EEXIST},
        {"a missing folder", "none/x.bin", [] {}, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Written again in each round, so every case starts from a source that exists with known
        // contents.
        const std::string from = fx.Write("a/mine.bin", "mine");
        fx.MakeDir("b");
        c.Prepare();
        // Cleared so that an EEXIST left by the round before can't pass for this round's answer.
        errno = 0;
        EXPECT_FALSE(MoveFileNoReplace(from, fx.Root + c.Target));
        EXPECT_EQ(errno, c.Errno);
        EXPECT_EQ(fx.Read("a/mine.bin"), "mine");
        // Only the first two cases create b/taken.bin. The second asks for b/TAKEN.BIN but is
        // checked under the name that exists, because the refusal must come from a name that
        // differs in case alone.
        if (c.Errno == EEXIST && c.What != "a folder" && c.What != "a dangling link") {
            EXPECT_EQ(fx.Read("b/taken.bin"), "theirs");
        }
        std::error_code ec;
        // Takes away this round's obstacle; otherwise b/taken.bin and the others would still be
        // there in the next round.
        fs::remove_all(fx.Root + "b", ec);
    }
}

TEST_F(FileOpsTest, MoveResolvesTheSourceIgnoringCaseAndRefusesRelativePaths)
{
    fx.Write("Cache/Key.UXX", "k");
    fx.MakeDir("out");
    // First a relative source, then a relative target. Both must be refused without touching the
    // file, since the move after them still needs it.
    EXPECT_FALSE(MoveFileNoReplace("Cache/Key.UXX", fx.Root + "out/k"));
    EXPECT_FALSE(MoveFileNoReplace(fx.Root + "Cache/Key.UXX", "k"));
    // The folder and the file were both written with capitals, so each part of the source path has
    // to be matched ignoring case.
    EXPECT_TRUE(MoveFileNoReplace(fx.Root + "cache/key.uxx", fx.Root + "out/k"));
    EXPECT_EQ(fx.Read("out/k"), "k");
    // The source went away with the move before, so the same path now finds nothing.
    EXPECT_FALSE(MoveFileNoReplace(fx.Root + "cache/key.uxx", fx.Root + "out/again"));
}

TEST_F(FileOpsTest, MoveActsOnALinkItself)
{
    const std::string target = fx.Write("target.bin", "real");
    ::symlink(target.c_str(), (fx.Root + "link").c_str());
    fx.MakeDir("out");
    ASSERT_TRUE(MoveFileNoReplace(fx.Root + "link", fx.Root + "out/link"));
    // Both the kind and the stored target are checked: a move that followed the link would leave a
    // regular file here and take target.bin from its place.
    EXPECT_TRUE(fs::is_symlink(fx.Root + "out/link"));
    EXPECT_EQ(fs::read_symlink(fx.Root + "out/link").string(), target);
    EXPECT_EQ(fx.Read("target.bin"), "real");
}

TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesChecksThenDeletes)
{
    const OtherFileSystem other(fx.Root);
    if (other.Folder.empty())
        GTEST_SKIP() << "no second file system";
    // A rename can't cross file systems, so the contents, the mode 0640 and the old time reach the
    // target only if the move carries them over itself.
    const std::string from = fx.Write("a/big.bin", std::string(300000, 'z'));
    ::chmod(from.c_str(), 0640);
    fx.SetTime("a/big.bin", 1200000000);
    ASSERT_TRUE(MoveFileNoReplace(from, other.Folder + "big.bin"));
    EXPECT_FALSE(fx.Exists("a/big.bin"));
    struct stat st {};
    ASSERT_EQ(::stat((other.Folder + "big.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 300000);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1200000000);

    // Never over an existing file there either.
    const std::string again = fx.Write("a/big.bin", "second");
    // The first big.bin is still in the other folder. The new source has 6 bytes, so a target that
    // still has 300000 shows that nothing was written over it.
    EXPECT_FALSE(MoveFileNoReplace(again, other.Folder + "big.bin"));
    EXPECT_EQ(fx.Read("a/big.bin"), "second");
    EXPECT_EQ(fs::file_size(other.Folder + "big.bin"), 300000u);

    // A link stays a link.
    ::symlink("/some/where", (fx.Root + "a/link").c_str());
    // The link's target need not exist: the move has to recreate the link from its text, as
    // reading through it would find no file.
    ASSERT_TRUE(MoveFileNoReplace(fx.Root + "a/link", other.Folder + "link"));
    EXPECT_EQ(fs::read_symlink(other.Folder + "link").string(), "/some/where");
    EXPECT_FALSE(fx.Exists("a/link"));
}

TEST_F(FileOpsTest, AMoveAcrossFileSystemsThatCannotCopyKeepsTheSource)
{
    const OtherFileSystem other(fx.Root);
    if (other.Folder.empty())
        GTEST_SKIP() << "no second file system";
    const std::string from = fx.Write("a/big.bin", std::string(5000, 'z'));
    {
        // The source has 5000 bytes and the limit is 100, so the copy has to break off part of the
        // way. The block ends the limit's lifetime before the checks run.
        const FileSizeLimit limit(100);
        EXPECT_FALSE(MoveFileNoReplace(from, other.Folder + "big.bin"));
    }
    // The source may be deleted only after a complete copy. Here it must keep its full size, and
    // the piece already written on the other side must be gone.
    EXPECT_EQ(fs::file_size(from), 5000u);
    EXPECT_FALSE(fs::exists(other.Folder + "big.bin"));
}

TEST_F(FileOpsTest, CopyKeepsContentsTimeAndPermissionBits)
{
    // 70003 bytes with a different tail, so a copy that loses or repeats its last piece differs
    // from the source.
    const std::string from = fx.Write("a/file.bin", std::string(70000, 'q') + "end");
    ::chmod(from.c_str(), 0604);
    fx.SetTime("a/file.bin", 1100000000);
    fx.MakeDir("b");
    ASSERT_TRUE(CopyFileNoReplace(from, fx.Root + "b/copy.bin"));
    EXPECT_EQ(fx.Read("b/copy.bin"), fx.Read("a/file.bin"));
    // 0604 gives others more than the group, which a usual umask doesn't produce: 0666 under 022
    // would be 0644. The bits must therefore come from the source.
    EXPECT_EQ(Mode("b/copy.bin"), 0604u);
    EXPECT_EQ(MTime(fx.Root + "b/copy.bin"), 1100000000);
    EXPECT_TRUE(fx.Exists("a/file.bin"));
}

TEST_F(FileOpsTest, CopyFailsWhenTheTargetExistsOrCannotBeMade)
{
    const std::string from = fx.Write("a/file.bin", "new");
    fx.Write("b/taken.bin", "theirs");
    fx.MakeDir("b/dir");
    struct Case {
        std::string Target;
        int Errno;
    };
    // One setup serves all cases, because each call must fail and leave the folder as it was. The
    // second target differs from the existing file only in case.
    for (const Case& c : {Case{"b/taken.bin", EEXIST}, Case{"b/TAKEN.bin", EEXIST}, Case{"b/dir", EEXIST},
                          Case{"none/x.bin", ENOENT}}) {
        SCOPED_TRACE(c.Target);
        errno = 0;
        EXPECT_FALSE(CopyFileNoReplace(from, fx.Root + c.Target));
        EXPECT_EQ(errno, c.Errno);
    }
    EXPECT_EQ(fx.Read("b/taken.bin"), "theirs");
    EXPECT_FALSE(CopyFileNoReplace(fx.Root + "a", fx.Root + "b/folder-copy")); // a folder is not a file
    // Checked after each refusal, because a copy that made its target before looking at the source
    // would leave an empty file behind.
    EXPECT_FALSE(fx.Exists("b/folder-copy"));
    EXPECT_FALSE(CopyFileNoReplace(fx.Root + "a/missing", fx.Root + "b/missing"));
    EXPECT_FALSE(fx.Exists("b/missing"));
}

TEST_F(FileOpsTest, AFailedCopyRemovesItsPartialTarget)
{
    const std::string from = fx.Write("a/file.bin", std::string(5000, 'x'));
    fx.MakeDir("b");
    {
        // As in the move across file systems, 5000 bytes meet a limit of 100, so the target has
        // been started when the write fails.
        const FileSizeLimit limit(100);
        EXPECT_FALSE(CopyFileNoReplace(from, fx.Root + "b/part.bin"));
    }
    EXPECT_FALSE(fx.Exists("b/part.bin"));
    EXPECT_EQ(fs::file_size(from), 5000u);
}

namespace {

// One source that CopyFileNoReplace must refuse. Name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct NotAFileSource {
    const char* Name;
    std::function<std::string(GameFixture&)> Arrange; // gives the source's path
};

// Each source would hold up or never end a plain copy: opening a pipe to read waits for a writer,
// and /dev/zero has no end. The two links show that the refusal looks at what a link leads to.
const NotAFileSource NotAFileSources[] = {
    {"Fifo",
     [](GameFixture& fx) {
         const std::string fifo = fx.MakeDir("Cache") + "/AB12.uxx";
         // EXPECT and not ASSERT, as a failing ASSERT returns without a value and this lambda has
         // to return a string.
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
         return fifo;
     }},
    {"LinkToAFifo",
     [](GameFixture& fx) {
         const std::string fifo = fx.MakeDir("Elsewhere") + "/pipe";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
         const std::string link = fx.MakeDir("Cache") + "/AB12.uxx";
         EXPECT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
         return link;
     }},
    {"LinkToDevZero",
     [](GameFixture& fx) {
         const std::string link = fx.MakeDir("Cache") + "/AB12.uxx";
         EXPECT_EQ(::symlink("/dev/zero", link.c_str()), 0);
         return link;
     }},
};

class CopyOfNoFile : public ::testing::TestWithParam<NotAFileSource> {};

TEST_P(CopyOfNoFile, IsRefusedBeforeAnythingIsOpenedAndNothingBlocks)
{
    GameFixture fx;
    const std::string source = GetParam().Arrange(fx);
    const std::string target = fx.MakeDir("Maps") + "/Map.rom";
    // In a child, so that a copy that blocked on the pipe would be seen as such.
    const std::optional<int> result = RunInChild([&] {
        // Reset before each call, so that the EINVAL of the first can't answer for the second.
        errno = 0;
        // Fails both when the copy claims success and when it is refused for another reason. The
        // left side runs first, so errno is read after the call.
        if (CopyFileNoReplace(source, target) || errno != EINVAL)
            return 1;
        errno = 0;
        if (CopyFileNoReplaceResolved(source, target) || errno != EINVAL)
            return 2;
        return 0;
    });
    // An empty optional is not equal to 0, so a child that gives no result fails here as well.
    EXPECT_EQ(result, 0) << "1: the copy, 2: the copy of resolved paths";
    EXPECT_FALSE(fx.Exists("Maps/Map.rom"));
}

INSTANTIATE_TEST_SUITE_P(Sources, CopyOfNoFile, ::testing::ValuesIn(NotAFileSources),
                         [](const auto& p) { return std::string(p.param.Name); });

} // namespace

TEST_F(FileOpsTest, ACopyOntoAFifoIsRefusedWithoutOpeningIt)
{
    const std::string from = fx.Write("a/file.bin", "data");
    const std::string fifo = fx.MakeDir("b") + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::optional<int> result = RunInChild([&] {
        errno = 0;
        // The && binds before the ?:, so 0 means refused and for the right reason; everything else
        // gives 1.
        return !CopyFileNoReplace(from, fifo) && errno == EEXIST ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    struct stat st {};
    // lstat looks at the name itself, so a pipe replaced by a regular file or by a link would be
    // noticed.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// ---- The folder listings

namespace {

// Keeps the order of the entries, so comparing two results checks the order as well as the names.
std::vector<std::string> NamesIn(const std::vector<TSearchRec>& entries)
{
    std::vector<std::string> names;
    for (const TSearchRec& rec : entries)
        names.push_back(rec.Name);
    return names;
}

} // namespace

TEST_F(FileOpsTest, EveryListingOrdersByTheCaseRuleThenByBytesAlsoPastEightCharacters)
{
    // Names alike in their first eight characters, prefixes of each other, letters of either case,
    // characters after "Z", and names that are not ASCII early on (one that folds to an ASCII letter,
    // one that is no UTF-8).
    std::vector<std::string> names = {"ABCDEFGH1",
                                      "abcdefgh0",
                                      "abcdefgh",
                                      "abcdefgH2",
                                      "abc",
                                      "ABC",
                                      "ab\xC3\xA9",
                                      "abc\xC3\xA9",
                                      "\xE2\x84\xAA",
                                      "k",
                                      "K1",
                                      "_",
                                      "Z",
                                      "z_",
                                      "\xC3\xA9",
                                      "\xC3\x89",
                                      "a\xFF",
                                      "a~",
                                      "a[",
                                      "ab",
                                      "aB",
                                      "Ab",
                                      "0",
                                      "~",
                                      "KEYKEYKEY-10.uxx",
                                      "keykeykey-9.uxx",
                                      "keykeykey.uxx"};
    const std::string folder = fx.MakeDir("Dir");
    // Names such as "abc" and "ABC" must become two files, so this needs a file system that tells
    // case apart.
    for (const std::string& name : names)
        fx.Write("Dir/" + name);
    // Names that CompareNames finds equal are ordered by their bytes. As no two names are
    // identical, exactly one order is right, and all three listings can be held to it. std::string
    // compares bytes as unsigned, so "\xC3" comes after every ASCII character.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int order = CompareNames(a, b);
        return order != 0 ? order < 0 : a < b;
    });
    EXPECT_EQ(NamesIn(ReadDirectory(folder)), names);
    EXPECT_EQ(NamesIn(ReadDirectoryKinds(folder)), names);
    EXPECT_EQ(FindNames(folder + "/*"), names);
}

TEST_F(FileOpsTest, TheListingOfKindsTellsFilesFromFoldersAndGivesLinksWhole)
{
    const std::string folder = fx.MakeDir("Dir");
    fx.Write("Dir/file.uxx");
    fx.Write("Dir/.hidden");
    fx.MakeDir("Dir/folder.uxx");
    ASSERT_EQ(::symlink((folder + "/file.uxx").c_str(), (folder + "/tofile").c_str()), 0);
    ASSERT_EQ(::symlink((folder + "/folder.uxx").c_str(), (folder + "/tofolder").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere", (folder + "/dangling").c_str()), 0);
    const std::vector<TSearchRec> whole = ReadDirectory(folder);
    const std::vector<TSearchRec> kinds = ReadDirectoryKinds(folder);
    // ASSERT, because the loop below pairs the two lists by index and would compare unrelated
    // entries, or run past the end, if they differed.
    ASSERT_EQ(NamesIn(kinds), NamesIn(whole));
    for (size_t i = 0; i < kinds.size(); ++i) {
        SCOPED_TRACE(kinds[i].Name);
        // A link must come with the same attributes and time in both listings. For everything else
        // the listing of kinds keeps just the folder and hidden bits, so any other bit set in the
        // whole listing has to be missing from it.
        if ((whole[i].Attr & faSymLink) != 0) {
            EXPECT_EQ(kinds[i].Attr, whole[i].Attr);
            EXPECT_EQ(kinds[i].Time, whole[i].Time);
        } else {
            EXPECT_EQ(kinds[i].Attr, whole[i].Attr & (faDirectory | faHidden));
        }
    }
    // A folder that can't be listed gives an empty list and not an error.
    EXPECT_TRUE(ReadDirectoryKinds(fx.Root + "NoSuchDir").empty());
    EXPECT_TRUE(ReadDirectoryKinds("Dir").empty()); // a relative path names nothing
}
