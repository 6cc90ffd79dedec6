// The rules of the cache tab that need no window, in tables: the lines and their grouping by time,
// the key and name checks, the cache-file naming rule, the destination rules, the flush policy.

#include "cache/CacheCommand.h"
#include "cache/CacheLines.h"
#include "cache/Destinations.h"
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace {

// Every date made here falls on the same day with zero milliseconds, so two of them differ just by
// time of day and the minutes between them can be read off the arguments. The expected "03/07/09"
// is this day written month first with a two-digit year.
TDateTime At(int hour, int minute, int second)
{
    return EncodeDateTime(TDateParts{2009, 3, 7, hour, minute, second, 0});
}

TEST(CacheLineTexts, EntryAndMissingFileLines)
{
    // An entry line starts with a blank, uses a 24-hour clock and pads to two digits. An empty
    // name still yields the full date and the dash, as the next check shows.
    EXPECT_EQ(EntryLineText(At(21, 4, 36), "Rock.utx"), " 03/07/09 21:04:36 - Rock.utx");
    EXPECT_EQ(EntryLineText(At(9, 0, 0), ""), " 03/07/09 09:00:00 - ");
    EXPECT_EQ(MissingFileLineText("Gone.utx"), "* <File Missing> * - Gone.utx");
    EXPECT_EQ(MissingFileLineText(""), "* <File Missing> * - ");
}

// A sequence of entry dates and where the separators go.
struct GroupingCase {
    const char* Name;
    std::vector<TDateTime> Dates;
    // This must hold one answer for each date, since the test compares the whole vectors and a
    // different length fails too.
    std::vector<bool> Separated; // before each entry
};

class CacheLineGroupingCase : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(CacheLineGroupingCase, SeparatesPastFiveWholeMinutes)
{
    // One grouping object serves the whole sequence because it carries the last entry from call to
    // call. A new one is made for each case, so that the first date has nothing to be compared
    // with.
    TCacheLineGrouping grouping;
    std::vector<bool> separated;
    // The dates are fed in listed order, one call each. Sorting them or asking twice for one date
    // would change the later answers.
    for (const TDateTime date : GetParam().Dates)
        separated.push_back(grouping.SeparatorBefore(date));
    EXPECT_EQ(separated, GetParam().Separated);
}

// The gap is cut to whole minutes and must exceed five: 12:00:00 to 12:05:58 counts as 5 and stays
// together, while 12:06:02 counts as 6 and separates. Direction does not matter, so going back
// from 10:20 to 10:02 separates as well. In the last case 12:08 lies eight minutes after the first
// entry but four after its neighbour, so no separator appears.
INSTANTIATE_TEST_SUITE_P(
    Cases, CacheLineGroupingCase,
    ::testing::Values(GroupingCase{"FirstEntryNeverSeparated", {At(10, 0, 0)}, {false}},
                      GroupingCase{"IndexOrderNotDateOrder",
                                   {At(10, 0, 0), At(10, 3, 0), At(10, 20, 0), At(10, 2, 0)},
                                   {false, false, true, true}},
                      GroupingCase{"FiveMinutesFiftyEight", {At(12, 0, 0), At(12, 5, 58)}, {false, false}},
                      GroupingCase{"SixMinutesTwo", {At(12, 0, 0), At(12, 6, 2)}, {false, true}},
                      GroupingCase{"ExactlyFiveMinutes", {At(12, 0, 0), At(12, 5, 0)}, {false, false}},
                      GroupingCase{"BackwardsSixMinutesTwo", {At(12, 6, 2), At(12, 0, 0)}, {false, true}},
                      GroupingCase{"ComparedWithTheLastEntryOnly",
                                   {At(12, 0, 0), At(12, 4, 0), At(12, 8, 0)},
                                   {false, false, false}}),
    [](const ::testing::TestParamInfo<GroupingCase>& param) { return std::string(param.param.Name); });

// The same text is judged twice because the two checks differ: a cache key and a file name do not
// accept the same set.
struct NameCase {
    const char* Name;
    std::string Text;
    bool PlainKey;
    bool PlainFileName;
};

class NameChecks : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameChecks, RefuseWhatCouldLeadOutOfTheFolder)
{
    EXPECT_EQ(IsPlainCacheKey(GetParam().Text), GetParam().PlainKey);
    EXPECT_EQ(IsPlainFileName(GetParam().Text), GetParam().PlainFileName);
}

// The checks part ways on dots. A key may be "." but may not hold ".." anywhere, so "a..b" is
// refused; a file name may hold ".." inside but may not be "." or ".." as a whole. Slashes of both
// kinds and wildcards fail both. Empty text and bytes that are not UTF-8 pass both, so a caller
// that needs a non-empty name has to test for that separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameChecks,
    ::testing::Values(NameCase{"Plain", "ABC123", true, true}, NameCase{"WithExtension", "Rock.utx", true, true},
                      NameCase{"Empty", "", true, true}, NameCase{"Slash", "sub/k", false, false},
                      NameCase{"Backslash", "a\\b", false, false}, NameCase{"Star", "k*", false, false},
                      NameCase{"Question", "k?", false, false}, NameCase{"DotDot", "..", false, false},
                      NameCase{"Dot", ".", true, false}, NameCase{"DotDotInside", "a..b", false, true},
                      NameCase{"LeadingDot", ".hid", true, true}, NameCase{"NotUtf8", "\xE9k", true, true}),
    [](const ::testing::TestParamInfo<NameCase>& param) { return std::string(param.param.Name); });

struct CacheFileCase {
    const char* Name;
    // These are the names that the look-up reports as existing; no file is made on disk.
    std::set<std::string> Files;
    std::string Expected;
};

class CacheFileNaming : public ::testing::TestWithParam<CacheFileCase> {};

TEST_P(CacheFileNaming, PlainNameThenTheFirstNumberUpTo99)
{
    const auto& files = GetParam().Files;
    // The rule asks about one candidate name at a time through the callback, so the set alone
    // decides what is found. Names are matched here by exact bytes.
    EXPECT_EQ(CacheFileNameOf("K", [&](const std::string& name) { return files.contains(name); }), GetParam().Expected);
}

// The plain name wins over any number, then the lowest number wins: with K-12 and K-0 present the
// answer is K-0. Numbers run from 0 to 99 without padding, so K-07 and K-100 are not candidates.
// When nothing fits, the result is an empty string.
INSTANTIATE_TEST_SUITE_P(Cases, CacheFileNaming,
                         ::testing::Values(CacheFileCase{"Plain", {"K.uxx", "K-0.uxx"}, "K.uxx"},
                                           CacheFileCase{"NumberedSeven", {"K-7.uxx", "K-8.uxx"}, "K-7.uxx"},
                                           CacheFileCase{"ZeroBeforeTwelve", {"K-12.uxx", "K-0.uxx"}, "K-0.uxx"},
                                           CacheFileCase{"NinetyNine", {"K-99.uxx"}, "K-99.uxx"},
                                           CacheFileCase{"HundredIsNotLooked", {"K-100.uxx"}, ""},
                                           CacheFileCase{"LeadingZeroIsNoNumber", {"K-07.uxx"}, ""},
                                           CacheFileCase{"Continued", {"Kx.uxx"}, ""}, CacheFileCase{"None", {}, ""}),
                         [](const ::testing::TestParamInfo<CacheFileCase>& param) {
                             return std::string(param.param.Name);
                         });

struct DestinationCase {
    const char* Name;
    std::string FileName;
    int Kind;
    // Folders are matched as exact text, so an entry must be spelled as the rule asks for it:
    // "/g/Mod/Maps" without a final slash, but the mod folder itself as "/g/Mod/".
    std::set<std::string> Folders; // that exist
    std::string Expected;
};

class ExtractFolderRule : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(ExtractFolderRule, TheModsFolderWhenItIsOneElseTheGamesUntested)
{
    const DestinationCase& c = GetParam();
    const auto isFolder = [&](const std::string& path) { return c.Folders.contains(path); };
    EXPECT_EQ(ExtractFolderOf("/g/Mod/", "/g/", TGameKind(c.Kind), c.FileName, isFolder), c.Expected);
}

// The extension picks a subfolder, which is tried under the mod first. For Sky.utx the mod has no
// Textures folder, so the result is "/g/Textures", even when the set is empty; a returned game
// folder therefore need not exist. The text after the last dot of the file part counts, so
// "dir.rom/name" has no extension. Without a matching row the mod folder itself is tried, then the
// game folder. The kind matters too: for kind 1, .umx has a row and .ogg has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractFolderRule,
    ::testing::Values(DestinationCase{"ModHasTheFolder", "Maze.rom", 2, {"/g/Mod/Maps"}, "/g/Mod/Maps"},
                      DestinationCase{"ModLacksIt", "Sky.utx", 2, {"/g/Mod/Maps"}, "/g/Textures"},
                      DestinationCase{"GameLacksItToo", "Sky.utx", 2, {}, "/g/Textures"},
                      DestinationCase{"SeveralDots", "Maze.Final.rom", 2, {"/g/Mod/Maps"}, "/g/Mod/Maps"},
                      DestinationCase{"NoRowModFolderItself", "notes.txt", 2, {"/g/Mod/"}, "/g/Mod/"},
                      DestinationCase{"NoRowNoModFolder", "notes.txt", 2, {}, "/g/"},
                      DestinationCase{"NoExtension", "readme", 2, {"/g/Mod/"}, "/g/Mod/"},
                      DestinationCase{"DotInAFolderPart", "dir.rom/name", 2, {"/g/Mod/"}, "/g/Mod/"},
                      DestinationCase{"KindDecidesMusic", "Song.umx", 1, {}, "/g/Music"},
                      DestinationCase{"KindWithoutRow", "Song.ogg", 1, {"/g/Mod/"}, "/g/Mod/"}),
    [](const ::testing::TestParamInfo<DestinationCase>& param) { return std::string(param.param.Name); });

TEST(DestinationRules, DefaultFolderAndOneDelimiter)
{
    EXPECT_EQ(DefaultExtractFolder("/g/", gkGrimmerdeep, "Wind.uax"), "/g/Sounds");
    EXPECT_EQ(DefaultExtractFolder("/g/", gkGrimmerdeep, "notes.txt"), "/g/");
    // A code package has no subfolder of its own under this kind, so it falls back to the game
    // folder just as an unknown extension does.
    EXPECT_EQ(DefaultExtractFolder("/g/", gkFraymoor, "Mut.u"), "/g/");
    // A slash is added when the folder lacks one and is not doubled when it has one. An empty file
    // name still gets the slash, giving "/out/".
    EXPECT_EQ(DestinationPath("/g/Maps", "Maze.rom"), "/g/Maps/Maze.rom");
    EXPECT_EQ(DestinationPath("/g/", "notes.txt"), "/g/notes.txt");
    EXPECT_EQ(DestinationPath("/out", ""), "/out/");
}

TEST(DestinationRules, CodePackagesAndSkips)
{
    // Just the last extension counts and its case is ignored. In the refused list, "u" has no dot
    // and ".u/x" has its dot in the folder part.
    for (const char* name : {"Mut.u", "Mut.U", "a.b.u"})
        EXPECT_TRUE(IsCodePackage(name)) << name;
    for (const char* name : {"Mut.uc", "Mut.ux", "u", ".u/x", "Mut.int"})
        EXPECT_FALSE(IsCodePackage(name)) << name;
    // The words "Skipping file" are enough by themselves in either case, while one letter less is
    // not.
    EXPECT_TRUE(IsSkipText("Skipping file \"a.u\""));
    EXPECT_TRUE(IsSkipText("SKIPPING FILE"));
    EXPECT_FALSE(IsSkipText("Skipping fil"));
    EXPECT_FALSE(IsSkipText("Could not extract"));
}

TEST(FlushPolicy, DueAfterABatchOf256EntriesOrASixteenthOfTheIndexOr250Milliseconds)
{
    using namespace std::chrono_literals;
    // Times are passed in as values counted from this point, so the test needs no sleep and gives
    // the same answer on a slow machine.
    const TFlushPolicy::TClock::time_point start{};
    TFlushPolicy policy;
    policy.Started(start);
    EXPECT_FALSE(policy.Due(0, 300, start));
    // The batch size is the larger of 256 and a sixteenth of the index. For 300 entries the
    // sixteenth is 18, so 256 applies and 255 pending entries are not due while less than 250 ms
    // have passed.
    EXPECT_FALSE(policy.Due(255, 300, start + 249ms));
    EXPECT_TRUE(policy.Due(256, 300, start));
    EXPECT_TRUE(policy.Due(1, 300, start + 250ms));
    EXPECT_FALSE(policy.Due(0, 300, start + 1000ms)) << "nothing pending is never due";
    // Here 20000 / 16 = 1250 exceeds 256, so 1249 entries still wait and 1250 are due at once. The
    // time limit does not grow with the index: a single entry is due at 250 ms.
    EXPECT_FALSE(policy.Due(1249, 20000, start + 249ms));
    EXPECT_TRUE(policy.Due(1250, 20000, start));
    EXPECT_TRUE(policy.Due(1, 20000, start + 250ms));
}

} // namespace
