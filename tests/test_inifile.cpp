/*
 * Pins down how TIniFile and TIniBatch read an ini file, remove lines from it and refuse to touch
 * it, on real files that a GameFixture writes. Two tables of contents and expected results drive
 * the parametrised tests; plain tests follow for what a table does not hold, such as file modes,
 * links, pipes and a full disk. The read tests compare a listing, single reads and a batch over
 * the same bytes. The deletion tests compare the text left afterwards, and several also look at
 * the folder, because an update puts a new file in the old one's place.
 */
#include "platform/IniFile.h"

#include "tests/support/Child.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Keys = std::vector<std::string>;

// One file content with two expectations: the full list of keys and one lookup. The optional value
// keeps a key that is present but empty, which reads as "", apart from a key that is not found.
struct ReadCase {
    const char* Rule;
    std::string Content;
    Keys Listed;                      // ReadSection("Cache")
    std::string Key;                  // read alone from "Cache"
    std::optional<std::string> Value; // nullopt: the default is given
};

// Builds values around the length limit, such as 3,000 characters of which 2,047 are expected
// back.
std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

// The contents are raw bytes, so line ends, quotes and odd bytes reach the reader as written. In
// "[ Cache ] trailing ] text" the name runs to the second closing bracket and trims to "Cache ]
// trailing", so there is no section Cache and the list is empty. The quoted value of 2,047 y's
// takes 2,049 characters in the file and still comes back whole, as its quotes are not counted.
// The NUL case passes its length of 20, because a std::string made from a plain literal would end
// at the first NUL byte.
const std::vector<ReadCase> ReadCases = {
    {"trims codes 9 to 13, 26 and 32 at both ends",
     "[Cache]\r\n\t\v\f \x1a key1 \t= \x1a\tvalue one \v\f\x1a\r\n",
     {"key1"},
     "key1",
     "value one"},
    {"splits at the first equals sign", "[Cache]\na=b=c\n", {"a"}, "a", "b=c"},
    {"a header's name runs to the last bracket, trimmed", "[ Cache ] trailing ] text\nk=v\n", {}, "k", std::nullopt},
    {"text after the last bracket is ignored", "[ Cache ]; not a key=1\nk=v\n", {"k"}, "k", "v"},
    {"a bracket line without a closing bracket is an ordinary line",
     "[Cache]\n[Other\n[x=1\nk=v\n",
     {"[x", "k"},
     "[x",
     "1"},
    {"section names ignore case", "[cACHE]\nk=v\n", {"k"}, "k", "v"},
    {"key names ignore case", "[Cache]\nKeY=v\n", {"KeY"}, "kEy", "v"},
    {"the first of two sections is used", "[Cache]\na=1\n[Other]\nb=2\n[CACHE]\nc=3\na=9\n", {"a"}, "c", std::nullopt},
    {"of two equal keys the first is read, both are listed", "[Cache]\na=1\nA=2\n", {"a", "A"}, "a", "1"},
    {"a line without an equals sign is no key", "[Cache]\nnokey\nk=v\n", {"k"}, "nokey", std::nullopt},
    {"a semicolon starts a comment, a hash does not", "[Cache]\n;c=1\n  ;d=2\n#e=3\n", {"#e"}, ";c", std::nullopt},
    {"a hash line is a key", "[Cache]\n#e=3\n", {"#e"}, "#e", "3"},
    {"an equals sign first makes a key with an empty name", "[Cache]\n=v\n", {""}, "", "v"},
    {"an empty value", "[Cache]\nk=\n", {"k"}, "k", ""},
    {"double quotes are removed", "[Cache]\nk=\"a b\"\n", {"k"}, "k", "a b"},
    {"single quotes are removed", "[Cache]\nk='a b'\n", {"k"}, "k", "a b"},
    {"only one pair of quotes is removed", "[Cache]\nk=\"\"a\"\"\n", {"k"}, "k", "\"a\""},
    {"unlike quotes stay", "[Cache]\nk=\"a'\n", {"k"}, "k", "\"a'"},
    {"a lone quote stays", "[Cache]\nk=\"\n", {"k"}, "k", "\""},
    {"two quotes give the empty text", "[Cache]\nk=''\n", {"k"}, "k", ""},
    {"quotes inside stay", "[Cache]\nk=a\"b\"\n", {"k"}, "k", "a\"b\""},
    {"at most 2,047 characters are read", "[Cache]\nk=" + Repeat('x', 3000) + "\n", {"k"}, "k", Repeat('x', 2047)},
    {"the limit counts after the quotes", "[Cache]\nk=\"" + Repeat('y', 2047) + "\"\n", {"k"}, "k", Repeat('y', 2047)},
    {"CR alone ends a line", "[Cache]\ra=1\rb=2\r", {"a", "b"}, "b", "2"},
    {"LF alone ends a line", "[Cache]\na=1\nb=2\n", {"a", "b"}, "b", "2"},
    {"CR LF ends a line", "[Cache]\r\na=1\r\nb=2\r\n", {"a", "b"}, "a", "1"},
    {"CR CR LF is two line ends", "[Cache]\r\r\na=1\r\r\nb=2", {"a", "b"}, "a", "1"},
    {"a last line without a line end counts", "[Cache]\na=1\nb=2", {"a", "b"}, "b", "2"},
    {"a UTF-8 byte order mark is skipped", "\xEF\xBB\xBF[Cache]\na=1\n", {"a"}, "a", "1"},
    {"names and values end at a NUL byte", std::string("[Cache]\na\0b=1\nc=x\0y\n", 20), {"a", "c"}, "c", "x"},
    {"bytes that are not UTF-8 are kept and fold as Latin-1",
     "[Cache]\n\xE9t\xE9=caf\xE9.utx\n",
     {"\xE9t\xE9"},
     "\xC9T\xC9",
     "caf\xE9.utx"},
    {"letters beyond A to Z fold", "[Cache]\n\xC3\x89T\xC3\x89=v\n", {"\xC3\x89T\xC3\x89"}, "\xC3\xA9t\xC3\xA9", "v"},
    {"lines before the first header belong to no section", "a=1\n[Cache]\nb=2\n", {"b"}, "a", std::nullopt},
    {"no section Cache", "[Other]\na=1\n", {}, "a", std::nullopt},
    {"a later header ends the section", "[Cache]\na=1\n[Other]\nb=2\n", {"a"}, "b", std::nullopt},
    {"an empty file", "", {}, "a", std::nullopt},
};

// Instantiated under the prefix Rules, the table cases run as the suite Rules/IniRead, so the
// plain TEST(IniRead, ...) cases below, which do not use this fixture, do not clash with it.
class IniRead : public ::testing::TestWithParam<ReadCase> {};

// Reads the same file in two ways: through TIniFile, and through the section that a TIniBatch
// holds. Both must agree on the order, spelling and repeats of the listed names as well as on the
// value.
TEST_P(IniRead, ListsAndReadsAsTheWindowsFunctions)
{
    const ReadCase& c = GetParam();
    GameFixture fx;
    TIniFile ini(fx.Write("Cache.ini", c.Content));
    EXPECT_EQ(ini.ReadSection("Cache"), c.Listed);
    // No case has "<default>" as its value, so getting it back proves that the key was not found,
    // while an empty value must come back as "".
    EXPECT_EQ(ini.ReadString("Cache", c.Key, "<default>"), c.Value.value_or("<default>"));
    // One reading of the section agrees with the single reads.
    const TIniBatch batch(ini.FileName(), "Cache");
    const TIniSection& section = batch.Section();
    EXPECT_EQ(section.Keys(), c.Listed);
    EXPECT_EQ(section.ReadString(c.Key, "<default>"), c.Value.value_or("<default>"));
}

INSTANTIATE_TEST_SUITE_P(Rules, IniRead, ::testing::ValuesIn(ReadCases), NamedByRule());

// Here the key is asked for in the very bytes of the file, whereas the table asks for it in the
// other letter case. A lone E9 byte is not valid UTF-8, so the lookup must not depend on decoding
// the name.
TEST(IniRead, NonUtf8KeysMatchByTheirBytes)
{
    GameFixture fx;
    TIniFile ini(fx.Write("Cache.ini", "[Cache]\n\xE9t\xE9=caf\xE9.utx\n"));
    EXPECT_EQ(ini.ReadString("Cache", "\xE9t\xE9", ""), "caf\xE9.utx");
}

// The names alone come to 2000 * 32 = 64,000 characters, so a listing cut off short of that shows
// up in the count.
TEST(IniRead, ListsTwoThousandKeysWhole)
{
    GameFixture fx;
    std::string content = "[Cache]\r\n";
    Keys expected;
    for (int i = 0; i < 2000; ++i) {
        char key[40];
        // The product is unsigned and wraps at 2^32. As the factor is odd, no two of the 2,000
        // results are equal, so the lookup of the last name cannot hit an earlier line. The format
        // pads with zeros to 32 digits, which with the closing NUL take 33 of the 40 bytes.
        std::snprintf(key, sizeof key, "%032X", i * 2654435761u);
        expected.push_back(key);
        content += std::string(key) + "=File" + std::to_string(i) + ".utx\r\n";
    }
    TIniFile ini(fx.Write("Cache.ini", content));
    const Keys listed = ini.ReadSection("Cache");
    ASSERT_EQ(listed.size(), 2000u);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(ini.ReadString("Cache", expected.back(), ""), "File1999.utx");
}

// An absent file or folder is no error for a reader: the list is empty and the default comes back.
// The relative name and the empty one give the same, so a caller has to pass an absolute path to
// read anything.
TEST(IniRead, AMissingFileOrARelativePathGivesNothing)
{
    GameFixture fx;
    fx.Write("Cache.ini", "[Cache]\na=1\n");
    for (const std::string& path :
         {fx.Root + "None.ini", fx.Root + "nothing/Cache.ini", std::string("Cache.ini"), std::string()}) {
        TIniFile ini(path);
        EXPECT_TRUE(ini.ReadSection("Cache").empty()) << path;
        EXPECT_EQ(ini.ReadString("Cache", "a", "d"), "d") << path;
    }
}

// The file is written in lower case and asked for with capitals in both the folder and the file
// name. On a file system that tells case apart, opening the path as given would find nothing.
TEST(IniRead, FindsTheFileIgnoringCase)
{
    GameFixture fx;
    fx.Write("cache/cache.ini", "[Cache]\na=1\n");
    EXPECT_EQ(TIniFile(fx.Root + "Cache/Cache.ini").ReadString("Cache", "a", ""), "1");
}

TEST(IniRead, AFileThatCannotBeReadIsReported)
{
    GameFixture fx;
    // A pipe, a folder: they exist but are no file that can be read.
    const std::string pipe = fx.Root + "Pipe.ini";
    // A plain blocking open of a pipe for reading waits until a writer comes, so a reader that did
    // that would hang here instead of reporting an error.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string folder = fx.MakeDir("Folder.ini");
    std::vector<std::string> paths = {pipe, folder};
    // Mode 0 does not keep root from reading, so as root this path would give no error and the
    // test would fail.
    if (::geteuid() != 0) {
        const std::string locked = fx.Write("Locked.ini", "[Cache]\na=1\n");
        ::chmod(locked.c_str(), 0);
        paths.push_back(locked);
    }
    for (const std::string& path : paths) {
        TIniFile ini(path);
        // Listing and single read need a try block each, since the first call throws and would
        // skip the second. ADD_FAILURE is reached just when no exception came.
        try {
            ini.ReadSection("Cache");
            ADD_FAILURE() << "no error for " << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Could not read " + path);
        }
        try {
            ini.ReadString("Cache", "a", "");
            ADD_FAILURE() << "no error for " << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Could not read " + path);
        }
    }
}

// ---- Deletion ---------------------------------------------------------------------------------

struct DeleteCase {
    const char* Rule;
    std::string Before;
    std::string Key;
    // Equal to Before where nothing is to be deleted; the test takes from this whether the file
    // may be replaced.
    std::string After;
};

// Holds all three kinds of line end, bytes that are not UTF-8, the name b twice in the first
// section Cache and once in another, and a second section Cache. It must stay above DeleteCases:
// objects in one source file are initialised in the order of their definitions, and the table
// copies this text.
const std::string Mixed = "\xEF\xBB\xBF; written by the game\r\n"
                          "[Cache]\r\n"
                          "A=one.utx\r\n"
                          "  b \t=  \"two.rom\"  \n"
                          "caf\xE9=\xE9t\xE9.uax\r"
                          "no key here\r\n"
                          "B=three.u\r\n"
                          "[Other]\r\n"
                          "b=elsewhere\r\n"
                          "[CACHE]\r\n"
                          "c=second section\r\n"
                          "last=no line end";

// After spells out the whole remaining file, so a change to a byte outside the deleted line fails
// the case. Deleting "B" from Mixed takes the indented b line, the first match once trimmed and
// folded, and its LF goes with it, while "B=three.u" stays. Where the last line has no line end,
// the CR LF of the line before it is kept.
const std::vector<DeleteCase> DeleteCases = {
    {"the first of two equal keys, its line end with it", Mixed, "B",
     "\xEF\xBB\xBF; written by the game\r\n[Cache]\r\nA=one.utx\r\ncaf\xE9=\xE9t\xE9.uax\rno key here\r\nB=three.u\r\n"
     "[Other]\r\nb=elsewhere\r\n[CACHE]\r\nc=second section\r\nlast=no line end"},
    {"a line ended by CR alone, with bytes that are not UTF-8", Mixed, "CAF\xE9",
     "\xEF\xBB\xBF; written by the game\r\n[Cache]\r\nA=one.utx\r\n  b \t=  \"two.rom\"  \nno key here\r\nB=three.u\r\n"
     "[Other]\r\nb=elsewhere\r\n[CACHE]\r\nc=second section\r\nlast=no line end"},
    {"a key of the second section of the name is not there", Mixed, "c", Mixed},
    {"a key of another section is not there", "[Cache]\na=1\n[Other]\nz=2\n", "z", "[Cache]\na=1\n[Other]\nz=2\n"},
    {"a line without an equals sign is no key", Mixed, "no key here", Mixed},
    {"the first line after the byte order mark", "\xEF\xBB\xBF[Cache]\na=1\n", "a", "\xEF\xBB\xBF[Cache]\n"},
    {"the last key leaves its header", "[Cache]\r\nonly=1\r\n", "only", "[Cache]\r\n"},
    {"a last line without a line end", "[Cache]\r\na=1\r\nb=2", "b", "[Cache]\r\na=1\r\n"},
    {"a key with an empty value", "[Cache]\nk=\nm=1\n", "k", "[Cache]\nm=1\n"},
    {"the key with an empty name", "[Cache]\n=v\nm=1\n", "", "[Cache]\nm=1\n"},
    {"no section at all", "a=1\n", "a", "a=1\n"},
};

class IniDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(IniDelete, RemovesOneLineAndLeavesEveryOtherByte)
{
    const DeleteCase& c = GetParam();
    GameFixture fx;
    // The file gets a folder of its own, so that counting the folder's entries at the end shows
    // whether a helper file was left.
    TIniFile ini(fx.Write("Cache/Cache.ini", c.Before));
    // The inode tells a replaced file from an untouched one: a deletion puts a new file with
    // another inode in place, while the same inode shows that no replacement took place, which
    // equal contents alone could not show.
    struct stat before {};
    ASSERT_EQ(::stat(ini.FileName().c_str(), &before), 0);
    // For a name that is not there this must return without an error, as such cases expect the
    // same text and the same inode.
    ini.DeleteKey("Cache", c.Key);
    EXPECT_EQ(fx.Read("Cache/Cache.ini"), c.After);
    struct stat after {};
    ASSERT_EQ(::stat(ini.FileName().c_str(), &after), 0);
    // Nothing to delete writes nothing; nothing is left beside the index either way.
    EXPECT_EQ(before.st_ino == after.st_ino, c.Before == c.After);
    // A default-made directory_iterator is the end, so the distance is the number of entries: 1 is
    // the index alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(fx.Root + "Cache"), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniDelete, ::testing::ValuesIn(DeleteCases), NamedByRule());

// Each call takes the first line of the name that is still left, in either case. In the first file
// "a" removes a=1, "A" removes A=3, "b" removes b=2 and "zzz" finds nothing, which leaves a=4.
TEST(IniDelete, EachDeletionTakesTheNextLineOfTheName)
{
    GameFixture fx;
    TIniBatch batch(fx.Write("Cache.ini", "[Cache]\na=1\nb=2\nA=3\na=4\n"), "Cache");
    for (const char* key : {"a", "A", "b", "zzz"})
        batch.DeleteKey(key);
    // The four deletions are gathered in the batch, and the file is compared after this call has
    // written them.
    batch.Flush();
    EXPECT_EQ(fx.Read("Cache.ini"), "[Cache]\na=4\n");
    TIniBatch other(fx.Write("Other.ini", "[Cache]\na=1\nb=2\nA=3\n"), "Cache");
    other.DeleteKey("A");
    // No Flush has been called on this batch, yet its section must already answer without the
    // deleted line: with a=1 gone, the name leads to A=3.
    EXPECT_EQ(other.Section().ReadString("a", ""), "3");
    other.DeleteKey("a");
    EXPECT_EQ(other.Section().ReadString("a", "none"), "none");
    // Keys still gives the names as first read, deleted lines included, so a name in this list is
    // no proof that its line can still be read.
    EXPECT_EQ(other.Section().Keys(), (Keys{"a", "b", "A"}));
}

// Neither the file nor its folder exists. Both calls must take that as nothing to do: an exception
// would fail the test, and a created folder would show in the last check.
TEST(IniDelete, AMissingFileIsNotCreated)
{
    GameFixture fx;
    TIniFile ini(fx.Root + "Cache/Cache.ini");
    ini.DeleteKey("Cache", "a");
    ini.CheckUpdatable();
    EXPECT_FALSE(fx.Exists("Cache"));
}

// The update replaces the file, so the new one has to be given the old mode; otherwise it would
// keep the mode it was created with.
TEST(IniDelete, KeepsThePermissionBits)
{
    GameFixture fx;
    const std::string path = fx.Write("Cache.ini", "[Cache]\na=1\nb=2\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    TIniFile(path).DeleteKey("Cache", "a");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds as well, and keeps the permission bits
    // together with set-user-ID, set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(fx.Read("Cache.ini"), "[Cache]\nb=2\n");
}

// Shared check for an index that can be read but must not be updated. `path` and `relative` name
// the same file, the second counted from the fixture's root. The file must lie in the folder Cache
// and have a=1 in its section Cache. CheckUpdatable has to refuse with the same message as
// DeleteKey, so a caller can find out beforehand.
void ExpectRefusedUpdate(GameFixture& fx, const std::string& path, const std::string& relative)
{
    const std::string before = fx.Read(relative);
    TIniFile ini(path);
    try {
        ini.CheckUpdatable();
        ADD_FAILURE() << "updatable: " << path;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not update " + path);
    }
    try {
        ini.DeleteKey("Cache", "a");
        ADD_FAILURE() << "deleted: " << path;
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not update " + path);
    }
    EXPECT_EQ(fx.Read(relative), before);
    // The key is still there to read, and nothing was left beside the index.
    EXPECT_EQ(ini.ReadString("Cache", "a", ""), "1");
    // A name with a leading dot would be a leftover of the refused update. Other entries are
    // allowed.
    for (const auto& entry : fs::directory_iterator(fx.Root + "Cache"))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

// Replacing a file takes write permission on its folder, not on the file, so the system alone
// would let a read-only index be replaced. The refusal has to come from a look at the file's own
// mode.
TEST(IniDelete, AReadOnlyIndexIsNotRewritten)
{
    GameFixture fx;
    const std::string path = fx.Write("Cache/Cache.ini", "[Cache]\na=1\nb=2\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ExpectRefusedUpdate(fx, path, "Cache/Cache.ini");
}

// A new file moved to `path` would replace the link itself and leave the real file with the old
// text. So the update is refused, the link must still be a link afterwards, and its target must
// keep both keys.
TEST(IniDelete, ALinkedIndexIsNotFollowed)
{
    GameFixture fx;
    fx.Write("Elsewhere/Real.ini", "[Cache]\na=1\nb=2\n");
    const std::string path = fx.Root + "Cache/Cache.ini";
    fx.MakeDir("Cache");
    ASSERT_EQ(::symlink((fx.Root + "Elsewhere/Real.ini").c_str(), path.c_str()), 0);
    ExpectRefusedUpdate(fx, path, "Cache/Cache.ini");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fx.Read("Elsewhere/Real.ini"), "[Cache]\na=1\nb=2\n");
}

// Two names share one inode here. Replacing the file under one name would leave the other name on
// the old inode with the old text, and from then on the two would differ.
TEST(IniDelete, AHardLinkedIndexIsNotSplitFromItsTwin)
{
    GameFixture fx;
    const std::string path = fx.Write("Cache/Cache.ini", "[Cache]\na=1\nb=2\n");
    fx.MakeDir("Elsewhere");
    ASSERT_EQ(::link(path.c_str(), (fx.Root + "Elsewhere/Twin.ini").c_str()), 0);
    ExpectRefusedUpdate(fx, path, "Cache/Cache.ini");
}

// Permissions do not bind root: as root, the check runs in a child as user 65534.
TEST(IniDelete, AFolderThatCannotBeWrittenIsReported)
{
    RunUnprivileged([] {
        // The fixture is made inside the lambda, hence by the user the check runs as, who must own
        // the folder to change its mode.
        GameFixture fx;
        const std::string path = fx.Write("Cache/Cache.ini", "[Cache]\na=1\nb=2\n");
        // The index itself stays writable. With 0555 on the folder no new file can be made beside
        // it, and that alone must be enough for the refusal.
        ASSERT_EQ(::chmod((fx.Root + "Cache").c_str(), 0555), 0);
        ExpectRefusedUpdate(fx, path, "Cache/Cache.ini");
    });
}

TEST(IniDelete, AFullDiskLeavesTheOldFileWhole)
{
    GameFixture fx;
    // The content comes to 3,588 bytes, and to 3,573 without the line of key7, far above the limit
    // of 512, so the new text cannot be written in full. An update that cut or overwrote the old
    // file in place would lose lines here.
    std::string content = "[Cache]\n";
    for (int i = 0; i < 200; ++i)
        content += "key" + std::to_string(i) + "=file" + std::to_string(i) + ".utx\n";
    const std::string path = fx.Write("Cache/Cache.ini", content);
    // Declared outside the block, so that the message outlives the limit and the checks run after
    // the limit's scope has ended.
    std::string message;
    {
        // The file size limit stands in for a full disk: writes past it fail.
        const FileSizeLimit limit(512);
        message = ErrorOf([&] { TIniFile(path).DeleteKey("Cache", "key7"); });
    }
    EXPECT_EQ(message, "Could not update " + path);
    EXPECT_EQ(fx.Read("Cache/Cache.ini"), content);
    EXPECT_EQ(std::distance(fs::directory_iterator(fx.Root + "Cache"), fs::directory_iterator()), 1);
}

// The counterpart to the refusals above: a CheckUpdatable that refused every file would pass those
// tests but not this one.
TEST(IniDelete, AnUpdatableIndexPassesTheCheck)
{
    GameFixture fx;
    EXPECT_NO_THROW(TIniFile(fx.Write("Cache/Cache.ini", "[Cache]\na=1\n")).CheckUpdatable());
}

} // namespace
