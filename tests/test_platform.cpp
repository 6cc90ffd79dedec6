// The shared platform core: paths, the folder search, file tests, times, date-time text, command
// lines, the default error report and the display of byte strings.

#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/DateTime.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "tests/support/Fixture.h"
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

// Keeps the order of the records, so comparing the result also checks the sorting.
std::vector<std::string> NamesOf(const std::vector<TSearchRec>& recs)
{
    std::vector<std::string> names;
    for (const TSearchRec& rec : recs)
        names.push_back(rec.Name);
    return names;
}

// Runs the test body with the current folder moved, and moves it back.
class CurrentFolder {
public:
    // The current folder belongs to the whole process, so it is saved before the move; otherwise
    // later tests would start in the wrong place.
    explicit CurrentFolder(const std::string& folder)
    {
        // When the folder cannot be read, Saved stays an empty string, which tells the destructor
        // that there is nothing to go back to.
        if (::getcwd(Saved, sizeof Saved) == nullptr)
            Saved[0] = 0;
        EXPECT_EQ(::chdir(folder.c_str()), 0);
    }
    // Runs also when a fatal assertion leaves the test early.
    ~CurrentFolder()
    {
        if (Saved[0]) {
            EXPECT_EQ(::chdir(Saved), 0);
        }
    }
    // A copy would move the process back a second time, at a moment of its own.
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    char Saved[PATH_MAX] = {};
};

// Milliseconds are zero, so the value can be compared exactly with file times, which carry whole
// seconds.
TDateTime At(int year, int month, int day, int hour, int minute, int second)
{
    return EncodeDateTime(TDateParts{year, month, day, hour, minute, second, 0});
}

} // namespace

// ---- Paths

TEST(Paths, ResolvePathMatchesComponentsIgnoringCaseExactNameFirst)
{
    GameFixture fx;
    fx.Write("Game/System/ZREngine.u");
    fx.Write("Game/cache/cache.ini");
    // DATA and data can only stand side by side where the file system tells case apart. Asked for
    // "Data", which has no exact match, the search takes DATA, because 'D' (0x44) sorts before 'd'
    // (0x64) when the names are otherwise equal.
    fx.Write("Game/Mix/DATA");
    fx.Write("Game/Mix/data");
    fx.Write("Game/Mix/Data.bin");
    fx.MakeDir("Game/Maps");
    // Both paths are relative to the fixture's root. After the first component that is not found,
    // the rest is copied as asked, but the components before it keep their corrected case:
    // "system/nothing.u" becomes "System/nothing.u".
    struct Case {
        const char* Asked;
        const char* Resolved;
    } cases[] = {
        {"Game/system/zrengine.u", "Game/System/ZREngine.u"},
        {"Game/SYSTEM/ZRENGINE.U", "Game/System/ZREngine.u"},
        {"Game/Cache/Cache.ini", "Game/cache/cache.ini"},
        {"Game/Mix/data", "Game/Mix/data"}, // the exact name first
        {"Game/Mix/DATA", "Game/Mix/DATA"},
        {"Game/Mix/Data", "Game/Mix/DATA"}, // else the first in the folder search's order
        {"Game/mix/DATA.BIN", "Game/Mix/Data.bin"},
        {"Game/maps/", "Game/Maps/"},                       // a trailing delimiter stays
        {"Game/nothing/system/x", "Game/nothing/system/x"}, // components after a miss stay as asked
        {"Game/system/nothing.u", "Game/System/nothing.u"},
        {"game/System", "Game/System"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolvePath(fx.Root + c.Asked), fx.Root + c.Resolved) << c.Asked;
}

// The files exist below the current folder, so the system itself would find them by these names.
// Every refusal below therefore comes from the rule that a path must be absolute.
TEST(Paths, RelativePathsNameNothingEvenInsideTheGameFolder)
{
    GameFixture fx;
    fx.Write("Game/System/ZREngine.u");
    fx.Write("Game/Maps/DM-Test.rom");
    // Declared after the fixture and so destroyed before it: the process has left the folder when
    // the fixture goes.
    CurrentFolder here(fx.Game);
    EXPECT_FALSE(IsAbsolutePath("System/ZREngine.u"));
    EXPECT_FALSE(IsAbsolutePath(""));
    // A relative path comes back untouched, without its case being corrected.
    EXPECT_EQ(ResolvePath("system/zrengine.u"), "system/zrengine.u");
    EXPECT_FALSE(FileExists("System/ZREngine.u"));
    EXPECT_FALSE(FileExists("Maps/*.rom"));
    EXPECT_FALSE(DirectoryExists("System"));
    EXPECT_FALSE(DirectoryExists("."));
    EXPECT_TRUE(ReadDirectory(".").empty());
    EXPECT_TRUE(ReadDirectory("Maps").empty());
    EXPECT_TRUE(FindFiles("Maps/*", faAnyFile).empty());
    EXPECT_TRUE(FindFiles("DM-Test.rom", faAnyFile).empty());
    // The failure value is -1, because 0 is a valid answer: a plain file without special bits has
    // it.
    EXPECT_EQ(FileGetAttr("Maps"), -1);
    EXPECT_THROW(FileAge("Maps/DM-Test.rom"), Exception);
    EXPECT_FALSE(CreateDirectories("NewFolder"));
    // Looks under the absolute path, to show that the refused call made nothing.
    EXPECT_FALSE(DirectoryExists(fx.Game + "NewFolder"));
}

// The folder part keeps its trailing delimiter, so folder part and file name joined give the path
// again. The extension starts at the last dot of the file name: "Maze.Final.rom" has ".rom", while
// the dot in "Sys.old" does not count for README.
TEST(Paths, NamePartsOfAPath)
{
    struct Case {
        const char* Path;
        const char* FilePath;
        const char* FileName;
        const char* Ext;
    } cases[] = {
        {"/g/Maps/DM-Test.rom", "/g/Maps/", "DM-Test.rom", ".rom"},
        {"/g/Maps/Maze.Final.rom", "/g/Maps/", "Maze.Final.rom", ".rom"},
        {"/g/Sys.old/README", "/g/Sys.old/", "README", ""},
        {"/g/Maps/", "/g/Maps/", "", ""},
        {"name.u", "", "name.u", ".u"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.Path), c.FilePath) << c.Path;
        EXPECT_EQ(ExtractFileName(c.Path), c.FileName) << c.Path;
        EXPECT_EQ(ExtractFileExt(c.Path), c.Ext) << c.Path;
    }
    EXPECT_EQ(ChangeFileExt("/g/System/Pack.u", ".int"), "/g/System/Pack.int");
    // With no extension to replace, the new one is appended, and the dot in the folder name is
    // left alone.
    EXPECT_EQ(ChangeFileExt("/g/Sys.old/README", ".txt"), "/g/Sys.old/README.txt");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/g"), "/g/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/g/"), "/g/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/g/"), "/g");
    // The root keeps its delimiter, since cutting it would leave an empty path, which is not
    // absolute.
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/"), "/");
}

// ---- The folder search

TEST(FolderSearch, ReadDirectorySortsByNameIgnoringCaseThenByBytes)
{
    GameFixture fx;
    // Written in a mixed order, with pairs that differ only in case, so the expected order must
    // come from the sorting.
    for (const char* name : {"b", "A", "a", "B", "_x", "Zed", "10", "9", "[m]", ".cfg", "aB", "Ab"})
        fx.Write(std::string("Game/Dir/") + name);
    // A folder is sorted among the files by its name, not put in front of them.
    fx.MakeDir("Game/Dir/Middle");
    // Letters compare as capitals: '[' (0x5B) and '_' (0x5F) come after 'Z' (0x5A), where folding
    // to small letters would put them before 'a'. Names equal but for case are ordered by their
    // bytes, so "Ab" (0x41 first) precedes "aB" (0x61 first).
    const std::vector<std::string> expected = {".cfg", "10", "9",      "A",   "a",   "Ab", "aB",
                                               "B",    "b",  "Middle", "Zed", "[m]", "_x"};
    EXPECT_EQ(NamesOf(ReadDirectory(fx.Game + "Dir")), expected);
    EXPECT_EQ(NamesOf(ReadDirectory(fx.Game + "Dir/")), expected);
    EXPECT_TRUE(ReadDirectory(fx.Game + "NoSuchDir").empty());
    EXPECT_TRUE(ReadDirectory(fx.Game + "Dir/A").empty()); // a file is no folder
}

TEST(Text, AsciiComparisonFoldsAToZOnly)
{
    // Bytes from 0x80 up compare as unsigned and are not folded. So 0xC3 is above 'z', and the two
    // UTF-8 letters differ in their second byte, 0xA9 against 0x89. Folding goes to capitals,
    // which puts "z" below "[".
    struct Case {
        const char* A;
        const char* B;
        int Sign;
    } cases[] = {
        {"abc", "ABC", 0}, {"a", "B", -1}, {"B", "a", 1},        {"ab", "abc", -1},           {"Z", "_", -1},
        {"z", "[", -1},    {"", "", 0},    {"\xC3\xA9", "z", 1}, {"\xC3\xA9", "\xC3\x89", 1},
    };
    for (const Case& c : cases) {
        const int got = CompareTextAscii(c.A, c.B);
        // Reduces the result to -1, 0 or 1, because only its sign matters, not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.Sign) << c.A << " / " << c.B;
        EXPECT_EQ(SameTextAscii(c.A, c.B), c.Sign == 0) << c.A << " / " << c.B;
    }
}

TEST(FolderSearch, MatchesMaskWithStarAndQuestionMarkIgnoringCase)
{
    // The mask must cover the whole name, so "*.b" does not match "a.b.c". A star has to try again
    // after a false start: for "*sip*" in "mississippi" the "si" at index 3 is followed by 's',
    // and the match is found at index 6. "*.*" also takes names without a dot.
    struct Case {
        const char* Name;
        const char* Mask;
        bool Matches;
    } cases[] = {
        {"Map.ROM", "*.rom", true},
        {"map.rom", "*.*", true},
        {"README", "*.*", true},
        {"README", "*", true},
        {"", "*", true},
        {"abc", "a?c", true},
        {"aXc", "A?C", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"0A1B2C3D4E5F60718293A4B5C6D7E8F9.uxx", "0a1b2c3d4e5f60718293a4b5c6d7e8f9*.UXX", true},
        {"0A1B2C3D4E5F60718293A4B5C6D7E8F9-12.uxx", "0A1B2C3D4E5F60718293A4B5C6D7E8F9*.uxx", true},
        {"0A1B2C3D4E5F60718293A4B5C6D7E8F9.uxx.bak", "0A1B2C3D4E5F60718293A4B5C6D7E8F9*.uxx", false},
        {"OTHER.uxx", "0A1B2C3D4E5F60718293A4B5C6D7E8F9*.uxx", false},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*x*", false},
        {"abc", "abc*", true},
        {"ab", "abc", false},
        {"abc", "ab", false},
        {"abc", "", false},
        {"a.b.c", "*.c", true},
        {"a.b.c", "*.b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << c.Name << " ~ " << c.Mask;
}

namespace {

// A folder with every kind of entry that the attribute bits tell apart.
struct AttributeFolder {
    GameFixture Fx;
    std::string Dir;
    // Both times have even seconds, so the cut to two seconds loses nothing.
    time_t Old = LocalTime(2008, 6, 1, 12, 0, 10);
    // Differs from Old, so a link's own time can be told from the time of plain.txt.
    time_t Older = LocalTime(2007, 1, 2, 3, 4, 6);

    AttributeFolder()
    {
        // Ends in a slash, so the tests can append a name directly.
        Dir = Fx.MakeDir("Game/Attr") + "/";
        // The five bytes are the size that the tests expect for the file and for the link to it.
        Fx.Write("Game/Attr/plain.txt", "12345");
        Fx.SetTime("Game/Attr/plain.txt", Old);
        // Written before the mode becomes 0444, which would keep an ordinary user from opening it
        // for writing.
        Fx.Write("Game/Attr/ro.txt", "1");
        ::chmod((Dir + "ro.txt").c_str(), 0444);
        Fx.Write("Game/Attr/.hidden.txt");
        Fx.MakeDir("Game/Attr/Sub");
        Fx.MakeDir("Game/Attr/.hsub");
        EXPECT_EQ(::symlink((Dir + "plain.txt").c_str(), (Dir + "filelink").c_str()), 0);
        EXPECT_EQ(::symlink((Dir + "ro.txt").c_str(), (Dir + "rolink").c_str()), 0);
        EXPECT_EQ(::symlink((Dir + "Sub").c_str(), (Dir + "dirlink").c_str()), 0);
        // The target does not exist. Its text has 12 characters, which is the size that the link
        // itself reports.
        EXPECT_EQ(::symlink("gone/nowhere", (Dir + "dangling").c_str()), 0);
        // Must set the time of the link itself, as there is no target to carry one.
        Fx.SetTime("Game/Attr/dangling", Older);
    }
};

} // namespace

TEST(FolderSearch, AttributeBitsOfEachKindOfEntry)
{
    AttributeFolder f;
    // The hidden bit comes from a leading dot in the name. A link has its own bit and adds the
    // read-only and folder bits of its target; a link without a target has nothing to add.
    struct Case {
        const char* Name;
        uint32_t Attr;
    } cases[] = {
        {"plain.txt", 0},
        {"ro.txt", faReadOnly},
        {".hidden.txt", faHidden},
        {"Sub", faDirectory},
        {".hsub", faDirectory | faHidden},
        {"filelink", faSymLink},
        {"rolink", faSymLink | faReadOnly},
        {"dirlink", faSymLink | faDirectory},
        {"dangling", faSymLink},
    };
    const std::vector<TSearchRec> all = ReadDirectory(f.Dir);
    // With the sizes equal and each listed name seen, the search can have returned nothing else,
    // such as "." or "..".
    ASSERT_EQ(all.size(), std::size(cases));
    for (const Case& c : cases) {
        bool seen = false;
        for (const TSearchRec& rec : all) {
            if (rec.Name != c.Name)
                continue;
            seen = true;
            EXPECT_EQ(rec.Attr, c.Attr) << c.Name;
            // The look-up of a single path must agree with the folder search. The wider signed
            // type leaves room for -1 beside the unsigned bits.
            EXPECT_EQ(FileGetAttr(f.Dir + c.Name), int64_t(c.Attr)) << c.Name;
        }
        EXPECT_TRUE(seen) << c.Name;
    }
}

TEST(FolderSearch, ALinkCarriesItsTargetsSizeAndTimeOrItsOwnWhenTheTargetIsMissing)
{
    AttributeFolder f;
    // An entry that is not found gives an empty record, so the expectations fail instead of
    // reading the front of an empty list.
    const auto find = [&](const std::string& name) {
        const std::vector<TSearchRec> found = FindFiles(f.Dir + name, faAnyFile);
        return found.empty() ? TSearchRec{} : found.front();
    };
    const TSearchRec plain = find("plain.txt");
    const TSearchRec link = find("filelink");
    const TSearchRec dangling = find("dangling");
    EXPECT_EQ(plain.Size, 5);
    EXPECT_EQ(link.Size, 5);
    EXPECT_EQ(link.Time, UnixTimeToDateTime(f.Old));
    EXPECT_EQ(plain.Time, link.Time);
    // Without a target the size is the length of the link's text, here 12.
    EXPECT_EQ(dangling.Size, int64_t(std::string("gone/nowhere").size()));
    EXPECT_EQ(dangling.Time, UnixTimeToDateTime(f.Older));
    EXPECT_EQ(find("Sub").Size, 0);
    // The look-up ignores case and follows the link, so the age is that of plain.txt.
    EXPECT_EQ(FileAge(f.Dir + "FILELINK"), UnixTimeToDateTime(f.Old));
}

TEST(FolderSearch, FindFilesKeepsEntriesWhoseBitsTheMaskAllows)
{
    AttributeFolder f;
    // The mask widens the result and does not narrow it: faDirectory adds folders to the files.
    // Hidden entries and folders need their bit in the mask, while read-only files and links pass
    // with mask 0. Bits add up: ".hsub" is both hidden and a folder, so it shows with faAnyFile
    // but with neither bit alone.
    struct Case {
        const char* Pattern;
        uint32_t Mask;
        std::vector<std::string> Names;
    } cases[] = {
        {"*", 0, {"dangling", "filelink", "plain.txt", "ro.txt", "rolink"}},
        {"*.*", 0, {"dangling", "filelink", "plain.txt", "ro.txt", "rolink"}},
        {"*", faReadOnly, {"dangling", "filelink", "plain.txt", "ro.txt", "rolink"}},
        {"*", faDirectory, {"dangling", "dirlink", "filelink", "plain.txt", "ro.txt", "rolink", "Sub"}},
        {"*", faHidden, {".hidden.txt", "dangling", "filelink", "plain.txt", "ro.txt", "rolink"}},
        {"*",
         faAnyFile,
         {".hidden.txt", ".hsub", "dangling", "dirlink", "filelink", "plain.txt", "ro.txt", "rolink", "Sub"}},
        {"*.TXT", 0, {"plain.txt", "ro.txt"}},
        {"?o*", 0, {"ro.txt", "rolink"}},
        {"s*", 0, {}},
        {"s*", faDirectory, {"Sub"}},
        // A plain name: one look-up, ignoring case, with the same attribute rule.
        {"PLAIN.TXT", 0, {"plain.txt"}},
        {".hidden.txt", 0, {}},
        {".HIDDEN.txt", faHidden, {".hidden.txt"}},
        {"sub", 0, {}},
        {"sub", faDirectory, {"Sub"}},
        {"missing.txt", faAnyFile, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesOf(FindFiles(f.Dir + c.Pattern, c.Mask)), c.Names) << c.Pattern << " mask " << c.Mask;
    // The folder part is resolved too.
    EXPECT_EQ(NamesOf(FindFiles(f.Fx.Game + "ATTR/p*", 0)), std::vector<std::string>{"plain.txt"});
    // A path that ends in a delimiter has an empty name to search for, which matches no entry.
    EXPECT_TRUE(FindFiles(f.Dir, faAnyFile).empty());
}

TEST(FileTests, FileExistsAndDirectoryExists)
{
    AttributeFolder f;
    // Holds just a folder, so a wildcard there matches something and still finds no file.
    f.Fx.MakeDir("Game/OnlyFolders/Maps");
    // FileExists takes wildcards and asks whether some file matches. DirectoryExists does not, so
    // "S?b" is no folder although Sub is there. A link counts as what it leads to, and the
    // dangling one is neither.
    struct Case {
        std::string Path;
        bool File;
        bool Folder;
    } cases[] = {
        {f.Dir + "plain.txt", true, false},
        {f.Dir + "PLAIN.txt", true, false},
        {f.Dir + "ro.txt", true, false},
        {f.Dir + ".hidden.txt", true, false},
        {f.Dir + "Sub", false, true},
        {f.Dir + "sub/", false, true},
        {f.Dir + "missing", false, false},
        {f.Dir + "filelink", true, false},
        {f.Dir + "dirlink", false, true},
        {f.Dir + "dangling", false, false},
        {f.Dir + "*.txt", true, false},
        {f.Dir + "*.none", false, false},
        {f.Dir + ".hid*", true, false}, // any file counts, hidden ones too
        {f.Dir + "S?b", false, false},  // only a folder matches
        {f.Fx.Game + "OnlyFolders/*", false, false},
        {f.Fx.Game + "OnlyFolders/*.*", false, false},
        {f.Fx.Game + "attr", false, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileExists(c.Path), c.File) << c.Path;
        EXPECT_EQ(DirectoryExists(c.Path), c.Folder) << c.Path;
    }
}

TEST(FileTests, CreateDirectoriesMakesEveryMissingFolder)
{
    GameFixture fx;
    // Three levels are missing here, and the trailing delimiter does no harm.
    EXPECT_TRUE(CreateDirectories(fx.Game + "One/Two/Three/"));
    EXPECT_TRUE(DirectoryExists(fx.Game + "One/Two/Three"));
    EXPECT_TRUE(CreateDirectories(fx.Game + "One/Two")); // already there
    // A file stands where a folder is needed, so nothing can be made below it.
    fx.Write("Game/AFile");
    EXPECT_FALSE(CreateDirectories(fx.Game + "AFile/Below"));
}

// ---- Times

TEST(Times, UnixTimeToDateTimeCutsOddSecondsToEven)
{
    // Times have steps of two seconds and are cut, not rounded: 37 gives 36, and 59 gives 58.
    struct Case {
        int Second;
        int Shown;
    } cases[] = {{0, 0}, {1, 0}, {36, 36}, {37, 36}, {58, 58}, {59, 58}};
    for (const Case& c : cases) {
        // The time is made from local clock parts and must decode to the same parts, so both
        // directions have to use the local time zone.
        const TDateParts parts = DecodeDateTime(UnixTimeToDateTime(LocalTime(2009, 3, 7, 21, 4, c.Second)));
        EXPECT_EQ(parts.Year, 2009);
        EXPECT_EQ(parts.Month, 3);
        EXPECT_EQ(parts.Day, 7);
        EXPECT_EQ(parts.Hour, 21);
        EXPECT_EQ(parts.Minute, 4);
        EXPECT_EQ(parts.Second, c.Shown) << c.Second;
        EXPECT_EQ(parts.Millisecond, 0);
    }
    // 23:59:59 stays on its own day.
    const TDateParts last = DecodeDateTime(UnixTimeToDateTime(LocalTime(2024, 12, 31, 23, 59, 59)));
    // Rounding up would have moved this time to the first of January 2025.
    EXPECT_EQ(last.Day, 31);
    EXPECT_EQ(last.Second, 58);
}

TEST(Times, FileAgeIsTheLastWriteTimeAtTwoSeconds)
{
    GameFixture fx;
    fx.Write("Game/Cache/A.uxx");
    fx.SetTime("Game/Cache/A.uxx", LocalTime(2009, 3, 7, 21, 4, 37));
    // Second 37 is cut to 36, and the path is found although its case differs from the file's.
    EXPECT_EQ(FileAge(fx.Game + "cache/a.uxx"), At(2009, 3, 7, 21, 4, 36));
    // A missing file throws, where FileGetAttr returns -1, so the caller cannot take the failure
    // for a time.
    EXPECT_THROW(FileAge(fx.Game + "Cache/B.uxx"), Exception);
}

TEST(Times, EncodeAndDecodeCountDaysFromThe30thOfDecember1899)
{
    EXPECT_EQ(At(1899, 12, 30, 0, 0, 0), 0.0);
    EXPECT_EQ(At(1900, 1, 1, 0, 0, 0), 2.0);
    EXPECT_EQ(At(2000, 1, 1, 0, 0, 0), 36526.0);
    // The whole part counts days and the fraction is the time of day, so noon adds 0.5.
    EXPECT_EQ(At(2000, 1, 1, 12, 0, 0), 36526.5);
    struct Case {
        int Y, M, D, H, N, S;
    } cases[] = {{2009, 3, 7, 21, 4, 36}, {2000, 2, 29, 23, 59, 58}, {2024, 12, 31, 0, 0, 2}, {1999, 1, 1, 12, 30, 0}};
    for (const Case& c : cases) {
        // 21:04:36 is 75876 of 86400 seconds, which has no exact binary fraction. A decoder that
        // cut instead of rounding could show second 35.
        const TDateParts p = DecodeDateTime(At(c.Y, c.M, c.D, c.H, c.N, c.S));
        EXPECT_EQ(std::vector<int>({p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second}),
                  std::vector<int>({c.Y, c.M, c.D, c.H, c.N, c.S}));
    }
}

// ---- Date-time text

TEST(DateTimeText, SeparatorsOfTheCLocale)
{
    // The expected texts in the tests below hold these separators, so they depend on this locale.
    EXPECT_EQ(DateSeparator(), "/");
    EXPECT_EQ(TimeSeparator(), ":");
    EXPECT_EQ(DecimalSeparator(), '.');
}

TEST(DateTimeText, FormatDateTimePatterns)
{
    // "n" stands for minutes, because "m" is the month. A single letter gives no leading zero and
    // a double one does: 9 March is "3/9" or "03/09". "yy" keeps the last two digits of the year,
    // so 2009 becomes "09". Other characters, such as the leading blank, are copied.
    struct Case {
        const char* Pattern;
        TDateTime Value;
        const char* Text;
    } cases[] = {
        {" mm/dd/yy hh:nn:ss", At(2009, 3, 7, 21, 4, 36), " 03/07/09 21:04:36"},
        {" mm/dd/yy hh:nn:ss", At(2000, 11, 23, 0, 0, 0), " 11/23/00 00:00:00"},
        {" mm/dd/yy hh:nn:ss", At(1999, 1, 2, 9, 8, 6), " 01/02/99 09:08:06"},
        {"mm/dd/yyyy h:nn:ss am/pm", At(2009, 3, 9, 15, 20, 7), "03/09/2009 3:20:07 pm"},
        {"mm/dd/yyyy hh:nn:ss am/pm", At(2009, 3, 9, 15, 20, 7), "03/09/2009 03:20:07 pm"},
        {"m/d/yyyy", At(2009, 3, 9, 15, 20, 7), "3/9/2009"},
        {"m/d/yyyy", At(2009, 11, 23, 0, 0, 0), "11/23/2009"},
        {"d.m.yy", At(2009, 3, 9, 0, 0, 0), "9.3.09"},
        {"yyyy-mm-dd", At(2024, 1, 5, 0, 0, 0), "2024-01-05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(c.Pattern, c.Value), c.Text) << c.Pattern;
}

TEST(DateTimeText, TwelveHourClockAroundMidnightAndNoon)
{
    // The hour is taken modulo 12 and a zero is shown as 12: hour 0 gives 12 am, 12 gives 12 pm
    // and 13 gives 1 pm.
    struct Case {
        int Hour, Minute, Second;
        const char* Short; // "h:nn:ss am/pm"
        const char* Long;  // "hh:nn:ss am/pm"
    } cases[] = {
        {0, 0, 0, "12:00:00 am", "12:00:00 am"},  {0, 30, 2, "12:30:02 am", "12:30:02 am"},
        {1, 5, 0, "1:05:00 am", "01:05:00 am"},   {11, 59, 58, "11:59:58 am", "11:59:58 am"},
        {12, 0, 0, "12:00:00 pm", "12:00:00 pm"}, {12, 59, 58, "12:59:58 pm", "12:59:58 pm"},
        {13, 0, 0, "1:00:00 pm", "01:00:00 pm"},  {23, 59, 58, "11:59:58 pm", "11:59:58 pm"},
    };
    for (const Case& c : cases) {
        const TDateTime value = At(2009, 3, 9, c.Hour, c.Minute, c.Second);
        // The marker stands behind the hour in the pattern and still changes it, so the hour
        // cannot be written before the whole pattern is known.
        EXPECT_EQ(FormatDateTime("h:nn:ss am/pm", value), c.Short) << c.Hour;
        EXPECT_EQ(FormatDateTime("hh:nn:ss am/pm", value), c.Long) << c.Hour;
    }
    // Without the marker the clock runs to 24 hours; the marker keeps the case it is written in.
    EXPECT_EQ(FormatDateTime("hh:nn", At(2009, 3, 9, 0, 5, 0)), "00:05");
    EXPECT_EQ(FormatDateTime("h:nn AM/PM", At(2009, 3, 9, 15, 5, 0)), "3:05 PM");
    EXPECT_EQ(FormatDateTime("h:nn Am/Pm", At(2009, 3, 9, 3, 5, 0)), "3:05 Am");
}

// ---- Command lines

TEST(CommandLine, SplitCommandLineByTheWindowsRules)
{
    using Args = std::vector<std::string>;
    // The first piece has rules of its own: a closing quote ends it, so "/g/ucc"x gives two
    // pieces. In later pieces backslashes count in pairs before a quote. An even number is halved
    // and the quote opens or closes; an odd one leaves half, rounded down, and a literal quote. A
    // doubled quote inside quotes closes and opens again, adding no character. An empty line still
    // gives one empty piece.
    struct Case {
        const char* Line;
        Args Expected;
    } cases[] = {
        {R"(/g/System/ucc compress /g/Maps/a.rom)", {"/g/System/ucc", "compress", "/g/Maps/a.rom"}},
        {R"("/g/System/ucc" compress "/g/Maps/a b.rom")", {"/g/System/ucc", "compress", "/g/Maps/a b.rom"}},
        {R"("/my games/System/ucc" dumpint x)", {"/my games/System/ucc", "dumpint", "x"}},
        {R"("/g/ucc"x y)", {"/g/ucc", "x", "y"}},
        {"ucc  \t dumpint \t  x  ", {"ucc", "dumpint", "x"}},
        {R"(a\"b c)", {R"(a\"b)", "c"}},             // the program's name knows no escapes
        {R"(p a\"b)", {"p", R"(a"b)"}},              // 1 backslash: a literal quote
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},        // 2: one backslash, the quote opens
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},           // 3: one backslash and a literal quote
        {R"(p a\\\\"b c")", {"p", R"(a\\b c)"}},     // 4: two backslashes, the quote opens
        {R"(p a\\b c\)", {"p", R"(a\\b)", R"(c\)"}}, // backslashes elsewhere stand for themselves
        {R"(p a"b c"d e)", {"p", "ab cd", "e"}},     // quotes join their neighbours
        {R"(p "" x)", {"p", "", "x"}},
        {R"(p "a b)", {"p", "a b"}}, // an open quote runs to the end
        {R"(p "a"" b")", {"p", "a b"}},
        {"", {""}},
        {"p", {"p"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << c.Line;
}

// The function puts quotes around a piece but escapes nothing, so it must refuse two kinds. A
// quote inside would end the quoting early, and a backslash at the end would turn the closing
// quote into a literal one, joining the next argument to this one.
TEST(CommandLine, QuoteCommandLinePieceRefusesWhatWouldSplitTheLine)
{
    EXPECT_THROW(QuoteCommandLinePiece(R"(/g/Maps/a"b.rom)", "file name"), Exception);
    EXPECT_THROW(QuoteCommandLinePiece(R"(/g/Maps/dir\)", "file name"), Exception);
    EXPECT_THROW(QuoteCommandLinePiece("\"", "mod name"), Exception);
    try {
        QuoteCommandLinePiece("x\"y", "mod name");
    } catch (const Exception& e) {
        // The message must repeat the refused text, so that the user can see which name is meant.
        EXPECT_NE(e.Message().find("x\"y"), std::string::npos) << e.Message();
    }
    // What it lets through comes back unchanged from the split.
    const std::string pieces[] = {
        "/g/Maps/a b.rom", "", "/g/My Maps/\tTab.rom", R"(/g/a\b/c.rom)", R"(\\server\share\x)", "-mod=Demo Mod"};
    for (const std::string& piece : pieces) {
        const std::string quoted = QuoteCommandLinePiece(piece, "file name");
        EXPECT_EQ(quoted, "\"" + piece + "\"");
        // The piece is tested as a later argument, since the first piece of a line is split by
        // other rules.
        EXPECT_EQ(SplitCommandLine("ucc compress " + quoted), (std::vector<std::string>{"ucc", "compress", piece}))
            << piece;
    }
}

// ---- The application object

TEST(Application, ReportTextAppendsAFullStopUnlessTheTextEndsInOneOrALowerCode)
{
    // The rule looks at the last byte alone: above '.' (0x2E) a full stop is added, otherwise not.
    // So "5" (0x35) gets one, while a closing apostrophe (0x27) and a blank (0x20) do not. The
    // byte counts as unsigned: the accented letter ends in 0xA9 and gets a full stop too.
    struct Case {
        const char* Message;
        const char* Report;
    } cases[] = {
        {"Could not read /g/Cache/Cache.ini", "Could not read /g/Cache/Cache.ini."},
        {"Done.", "Done."},
        {"Oops!", "Oops!"},                 // '!' is below '.'
        {"(see the log)", "(see the log)"}, // ')' too
        {"Invalid data type for 'FirstRun'", "Invalid data type for 'FirstRun'"},
        {"Ends in a blank ", "Ends in a blank "},
        {"Ends in a hyphen -", "Ends in a hyphen -"}, // '-' is below '.'
        {"Folder /g/Maps/", "Folder /g/Maps/."},      // '/' is above '.'
        {"Value 5", "Value 5."},
        {"Gr\xC3\xB6\xC3\x9F\xC3\xA9", "Gr\xC3\xB6\xC3\x9F\xC3\xA9."},
        {"", ""}, // nothing to end
    };
    for (const Case& c : cases)
        EXPECT_EQ(TApplication::ReportText(c.Message), c.Report) << c.Message;
}

TEST(Application, GuardShowsEveryEscapingErrorAsTheDefaultReport)
{
    // Records the dialogs instead of showing them, and is declared first so that it outlives the
    // application object that uses it.
    ScriptedDialogs dialogs;
    TApplication app(dialogs);
    app.SetTitle("Grimmerdeep Retail Quarnel");
    EXPECT_EQ(dialogs.Title, "Grimmerdeep Retail Quarnel");
    bool ran = false;
    app.Guard([&] { ran = true; });
    // Guard returns after reporting, so the calls that follow still run.
    app.Guard([] { throw Exception("Could not read x"); });
    app.Guard([] { throw std::runtime_error("Done."); });
    // A thrown value that is no exception object has no message, so a fixed text stands in for it.
    app.Guard([] { throw 42; });
    EXPECT_TRUE(ran);
    // Four calls give three dialogs, as the one that succeeds shows nothing. The size is asserted
    // before the entries are read by index.
    ASSERT_EQ(dialogs.Shown.size(), 3u);
    for (const ShownDialog& shown : dialogs.Shown)
        EXPECT_EQ(shown.Kind, DialogKind::ErrorReport);
    EXPECT_EQ(dialogs.Shown[0].Text, "Could not read x.");
    EXPECT_EQ(dialogs.Shown[1].Text, "Done.");
    EXPECT_EQ(dialogs.Shown[2].Text, "Unknown error.");
}

// ---- Display of byte strings

TEST(Text, ToDisplayShowsUtf8OrElseLatin1ByteForByte)
{
    const QString grosse = QString::fromUtf16(u"Gr\u00F6\u00DFe");
    // One invalid byte makes the whole string Latin-1, not just the part around it, as "abc" with
    // a lone 0xC3 shows. The literals are split before "e" because it is a hex digit and would be
    // read as part of the escape.
    struct Case {
        std::string Bytes;
        QString Shown;
    } cases[] = {
        {"Cache.ini", "Cache.ini"},
        {"", ""},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         grosse}, // UTF-8
        {"Gr\xF6\xDF"
         "e",
         grosse},                                                    // not UTF-8: Latin-1
        {"abc\xC3", QString::fromUtf16(u"abc\u00C3")},               // a cut multi-byte character
        {"\xC0\xAF", QString::fromUtf16(u"\u00C0\u00AF")},           // an overlong form
        {"\xED\xA0\x80", QString::fromUtf16(u"\u00ED\u00A0\u0080")}, // an encoded surrogate
        {"\xEF\xBB\xBFx", QString(QChar(0xFEFF)) + "x"},             // a leading byte-order mark stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToDisplay(c.Bytes), c.Shown) << c.Bytes;
    // UTF-8 bytes survive the way to the display and back. Latin-1 bytes give the same shown text,
    // so the original bytes cannot be told from it.
    EXPECT_EQ(FromQt(ToDisplay("Gr\xC3\xB6\xC3\x9F"
                               "e")),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
}

TEST(Text, AsciiHelpers)
{
    // The two bytes of the accented capital stay as they are; lowering them one by one could break
    // the character.
    EXPECT_EQ(AsciiLower("DM-Test.ROM \xC3\x89"), "dm-test.rom \xC3\x89");
    EXPECT_TRUE(StartsWith("Skipping file x", "Skipping file"));
    // A text shorter than the prefix or suffix does not match, and the comparison must not run
    // past its ends.
    EXPECT_FALSE(StartsWith("Skip", "Skipping file"));
    EXPECT_TRUE(EndsWith("Pack.int", ".int"));
    EXPECT_FALSE(EndsWith("t", ".int"));
}
