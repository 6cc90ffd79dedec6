/*
 * Checks how the entries of Cache.ini and the .uxx files beside it become the lines of the cache
 * list, which file a key leads to, and what validation removes. The tests lay out an index and
 * files in the fixture's game folder, refresh the form and read back the list box, status, dialogs
 * and index text. The list and FindCacheFile match names by different rules, so some tests put
 * both to the same files. The later ones set a folder, link, pipe or device in the index's place,
 * start the program with an unreadable index, and follow one letter-case rule through listing,
 * extraction and validation.
 */
#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/Http.h"
#include "platform/Text.h"
#include "results/FormResults.h"
#include "tests/support/CasePairs.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameSupport.h"
#include "tests/support/Wait.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

// Local time, since the list shows local time. The one-digit month and day make the padding
// visible: 7 March 2009 is listed as 03/07/09.
time_t At(int hour, int minute, int second = 0)
{
    return LocalTime(2009, 3, 7, hour, minute, second);
}

// The helpers only write files and read results; the list changes when a test refreshes it.
// CacheFolder() merely builds the path: the folder itself comes into being with the first Index()
// or CacheFile(), so a test that calls neither runs without one.
class CacheList : public QuietFormTest {
protected:
    std::string CacheFolder() const { return fx.Game + "Cache/"; }
    std::string IndexPath() const { return CacheFolder() + "Cache.ini"; }
    void Index(const std::string& content) { fx.Write("Game/Cache/Cache.ini", content); }
    std::string IndexText() const { return fx.Read("Game/Cache/Cache.ini"); }
    void CacheFile(const std::string& name, time_t when)
    {
        fx.Write("Game/Cache/" + name);
        fx.SetTime("Game/Cache/" + name, when);
    }

    // Reads the stored line with CacheLineText instead of the item's displayed text, because the
    // two differ for names that are not UTF-8: the stored line keeps the original bytes.
    Lines ListLines() const
    {
        Lines lines;
        for (int i = 0; i < form->ListBoxCache->count(); ++i)
            lines.push_back(CacheLineText(*form->ListBoxCache->item(i)));
        return lines;
    }
    // A "-" stands for a line that carries no key: a separator or an entry whose file is missing.
    // The positions match those of ListLines().
    Lines Keys() const
    {
        Lines keys;
        for (int i = 0; i < form->ListBoxCache->count(); ++i)
            keys.push_back(HasCacheKey(*form->ListBoxCache->item(i)) ? CacheKeyOf(*form->ListBoxCache->item(i)) : "-");
        return keys;
    }
    Lines Refresh(bool validate = false)
    {
        form->RefreshCacheList(validate);
        return ListLines();
    }
};

const std::string Sep = "------------";

// Each entry is compared with the one before it in the index, and nothing is sorted. From 10:00 to
// 10:03 is 3 minutes, so no separator; to 10:20 is 17, and back to 10:02 is 18, so both get one.
// k4 stays apart from k1 although their times are only 2 minutes from each other.
TEST_F(CacheList, GroupsByMoreThanFiveWholeMinutesInIndexOrder)
{
    Index("[Cache]\nk1=a.utx\nk2=b.utx\nk3=c.utx\nk4=d.utx\n");
    CacheFile("k1.uxx", At(10, 0));
    CacheFile("k2.uxx", At(10, 3));
    CacheFile("k3.uxx", At(10, 20));
    CacheFile("k4.uxx", At(10, 2));
    form->ButtonRefresh->click();
    EXPECT_EQ(ListLines(), (Lines{" 03/07/09 10:00:00 - a.utx", " 03/07/09 10:03:00 - b.utx", Sep,
                                  " 03/07/09 10:20:00 - c.utx", Sep, " 03/07/09 10:02:00 - d.utx"}));
    EXPECT_EQ(Keys(), (Lines{"k1", "k2", "-", "k3", "-", "k4"}));
}

// The missing entry does not take part in the comparison: k3 is measured against k1, 3 minutes
// earlier, so no separator appears on either side of k2's line.
TEST_F(CacheList, AMissingFileBetweenTwoEntriesKeepsTheirComparison)
{
    Index("[Cache]\nk1=a.utx\nk2=b.utx\nk3=c.utx\n");
    CacheFile("k1.uxx", At(10, 0));
    CacheFile("k3.uxx", At(10, 3));
    EXPECT_EQ(Refresh(),
              (Lines{" 03/07/09 10:00:00 - a.utx", "* <File Missing> * - b.utx", " 03/07/09 10:03:00 - c.utx"}));
    EXPECT_EQ(Keys(), (Lines{"k1", "-", "k3"}));
}

TEST_F(CacheList, SeparatesOnlyPastFiveWholeMinutes)
{
    struct Gap {
        int Seconds;
        bool Separated;
    };
    // The difference is cut to whole minutes and its sign ignored: 358 seconds are 5 minutes and
    // 300 are exactly 5, so neither separates, while 362 seconds are 6 and do. The negative gaps
    // have the second file older than the first.
    for (const Gap gap : {Gap{358, false}, Gap{362, true}, Gap{300, false}, Gap{-362, true}, Gap{-358, false}}) {
        Index("[Cache]\nk1=a.utx\nk2=b.utx\n");
        CacheFile("k1.uxx", At(12, 0));
        CacheFile("k2.uxx", At(12, 0) + gap.Seconds);
        EXPECT_EQ(Refresh().size(), gap.Separated ? 3u : 2u) << gap.Seconds;
    }
}

TEST_F(CacheList, NumberedFilesAndWhichOneTheCommandsFind)
{
    Index("[Cache]\na=seven.utx\nb=hundred.utx\nc=both.utx\nd=two.utx\n");
    CacheFile("a-7.uxx", At(9, 0));
    CacheFile("b-100.uxx", At(9, 1));
    CacheFile("c.uxx", At(9, 2));
    CacheFile("c-0.uxx", At(9, 4));
    CacheFile("d-3.uxx", At(9, 3));
    CacheFile("d-12.uxx", At(9, 5));
    // The list shows the date of the first match in the folder's order ("d-12" before "d-3").
    EXPECT_EQ(Refresh(), (Lines{" 03/07/09 09:00:00 - seven.utx", " 03/07/09 09:01:00 - hundred.utx",
                                " 03/07/09 09:04:00 - both.utx", " 03/07/09 09:05:00 - two.utx"}));
    const std::string c = CacheFolder();
    // The look-up prefers the plain name, then takes a numbered one: c gives c.uxx although
    // c-0.uxx exists, and d gives number 3 before 12, where the list took 12. For b the file with
    // 100 does not count, and the plain path comes back although nothing is there, so a result
    // that is not empty does not prove that the file exists.
    EXPECT_EQ(FindCacheFile(c, "a"), c + "a-7.uxx");
    EXPECT_EQ(FindCacheFile(c, "b"), c + "b.uxx");
    EXPECT_FALSE(FileExists(FindCacheFile(c, "b")));
    EXPECT_EQ(FindCacheFile(c, "c"), c + "c.uxx");
    EXPECT_EQ(FindCacheFile(c, "d"), c + "d-3.uxx");
}

TEST_F(CacheList, FirstMatchRulesOfTheFolderSearch)
{
    Index("[Cache]\nk=folder first.utx\nAbC=case.utx\n.hid=hidden.utx\nlong=continued.utx\nx.uxx=overlap.utx\n");
    // This folder matches the pattern for key k and comes before k.uxx in the search. The first
    // match decides even when it is not a file, so the entry is listed as missing although k.uxx
    // exists.
    fx.MakeDir("Game/Cache/k-a.uxx");
    CacheFile("k.uxx", At(8, 0));
    CacheFile("abc.UXX", At(8, 1));
    CacheFile(".hid.uxx", At(8, 2));
    CacheFile("longer name.uxx", At(8, 3));
    CacheFile("x.uxx", At(8, 4)); // the key itself: "x.uxx*.uxx" does not match it
    EXPECT_EQ(Refresh(), (Lines{"* <File Missing> * - folder first.utx", " 03/07/09 08:01:00 - case.utx",
                                " 03/07/09 08:02:00 - hidden.utx", " 03/07/09 08:03:00 - continued.utx",
                                "* <File Missing> * - overlap.utx"}));
}

TEST_F(CacheList, KeysThatAreNotPlainNamesHaveNoCacheFile)
{
    Index("[Cache]\n../Outside=up.utx\nsub/k=down.utx\na\\b=back.utx\nk*=star.utx\nk?=mark.utx\nok=fine.utx\n");
    // These files are what the odd keys would reach if they were used as paths or patterns: the
    // first two by their slashes, k1 and kx by the star and the question mark. Finding any of them
    // would give the entry a date instead of the missing mark.
    fx.Write("Game/Outside.uxx");
    fx.Write("Game/Cache/sub/k.uxx");
    CacheFile("a\\b.uxx", At(7, 0));
    CacheFile("k1.uxx", At(7, 0));
    CacheFile("kx.uxx", At(7, 0));
    CacheFile("ok.uxx", At(7, 0));
    EXPECT_EQ(Refresh(), (Lines{"* <File Missing> * - up.utx", "* <File Missing> * - down.utx",
                                "* <File Missing> * - back.utx", "* <File Missing> * - star.utx",
                                "* <File Missing> * - mark.utx", " 03/07/09 07:00:00 - fine.utx"}));
    // Such a key gives an empty path, unlike a plain key without a file, which gives the path
    // where the file would be.
    for (const std::string key : {"../Outside", "sub/k", "a\\b", "k*", "k?", ".."})
        EXPECT_EQ(FindCacheFile(CacheFolder(), key), "") << key;

    form->FResultsLog = std::make_unique<QStringList>();
    // Of the six entries the five odd ones are logged and dropped, and only the key ok stays in
    // the list and in the index.
    EXPECT_EQ(Refresh(true), (Lines{" 03/07/09 07:00:00 - fine.utx"}));
    EXPECT_EQ(form->FResultsLog->size(), 5);
    EXPECT_EQ(form->FResultsLog->at(0).toStdString(), "File for ini entry up.utx (../Outside) was missing.");
    EXPECT_EQ(IndexText(), "[Cache]\nok=fine.utx\n");
    // Nothing outside the cache folder was touched.
    EXPECT_TRUE(fx.Exists("Game/Outside.uxx"));
    EXPECT_TRUE(fx.Exists("Game/Cache/sub/k.uxx"));
}

TEST_F(CacheList, ValidateModeLogsAndDropsKeysWithoutFiles)
{
    // Holds what a rewrite of the index could damage: a comment before the first section, CRLF
    // line ends, a key written twice in different case, an empty value, and the key gone once more
    // in another section.
    const std::string index = "; game index\r\n[Cache]\r\nk1=a.utx\r\ngone=lost.rom\r\nk2=b.utx\r\n"
                              "dup=first.uax\r\nDUP=second.uax\r\nempty=\r\n[Other]\r\ngone=kept\r\n";
    Index(index);
    CacheFile("k1.uxx", At(10, 0));
    CacheFile("k2.uxx", At(10, 30));
    form->FResultsLog = std::make_unique<QStringList>();
    EXPECT_EQ(Refresh(true), (Lines{" 03/07/09 10:00:00 - a.utx", Sep, " 03/07/09 10:30:00 - b.utx"}));
    // One message for each dropped entry, in index order, with the value first and the key in
    // brackets. Both spellings of dup get their own, and the empty value leaves two blanks in a
    // row.
    EXPECT_EQ(*form->FResultsLog, (QStringList{"File for ini entry lost.rom (gone) was missing.",
                                               "File for ini entry first.uax (dup) was missing.",
                                               "File for ini entry second.uax (DUP) was missing.",
                                               "File for ini entry  (empty) was missing."}));
    // Entries are removed from the Cache section only, so gone under Other survives. The remaining
    // lines keep their order, the comment and the CRLF ends.
    EXPECT_EQ(IndexText(), "; game index\r\n[Cache]\r\nk1=a.utx\r\nk2=b.utx\r\n[Other]\r\ngone=kept\r\n");
    EXPECT_EQ(Refresh(), (Lines{" 03/07/09 10:00:00 - a.utx", Sep, " 03/07/09 10:30:00 - b.utx"}));
    EXPECT_TRUE(form->StatusText().starts_with("Cache List refreshed "));
}

TEST_F(CacheList, ValidateModeWithoutALogStillDrops)
{
    Index("[Cache]\ngone=lost.rom\n");
    // The log is optional: without one the messages are lost, but the entries are dropped all the
    // same.
    form->FResultsLog.reset();
    EXPECT_TRUE(Refresh(true).empty());
    EXPECT_EQ(IndexText(), "[Cache]\n");
}

TEST_F(CacheList, EmptyAndAbsentValues)
{
    Index("[Cache]\nhere=\nmissing=\n");
    CacheFile("here.uxx", At(11, 0));
    CacheFile("absent.uxx", At(11, 0));
    EXPECT_EQ(Refresh(), (Lines{" 03/07/09 11:00:00 - ", "* <File Missing> * - "}));
    // Asking to delete does not remove an entry whose value is empty: the call returns the same
    // empty text as for an absent key, and the index stays as it was. A validating refresh
    // differs, as it does drop an empty entry whose file is missing.
    EXPECT_EQ(form->ReadCacheEntry("here", true), "");
    EXPECT_EQ(form->ReadCacheEntry("absent", true), "");
    EXPECT_EQ(IndexText(), "[Cache]\nhere=\nmissing=\n");
}

TEST_F(CacheList, ReadCacheEntryReadsAndDeletesOneKey)
{
    // Without an index the answer is an empty text, and asking to delete must not create the file.
    EXPECT_EQ(form->ReadCacheEntry("k", true), "");
    EXPECT_FALSE(fx.Exists("Game/Cache/Cache.ini"));
    Index("[Cache]\nK=Map.rom\nother=x.utx\n");
    // The key is found whatever its case, and false leaves the entry in place. The call with true
    // below returns the value and takes out the whole line, leaving the other entry.
    EXPECT_EQ(form->ReadCacheEntry("k", false), "Map.rom");
    EXPECT_EQ(IndexText(), "[Cache]\nK=Map.rom\nother=x.utx\n");
    EXPECT_EQ(form->ReadCacheEntry("k", true), "Map.rom");
    EXPECT_EQ(IndexText(), "[Cache]\nother=x.utx\n");
}

TEST_F(CacheList, StatusTextsNameTheIndexWithTheTime)
{
    const std::string time = R"(\d\d/\d\d/\d{4} ([1-9]|1[0-2]):[0-5]\d:[0-5]\d (am|pm))";
    // The start is pasted into a regular expression, so it may hold no special characters. The
    // path could hold some, so the pattern accepts anything in the brackets and ends_with then
    // compares the path literally.
    const auto expectStatus = [&](const std::string& start) {
        const std::string status = form->StatusText();
        EXPECT_TRUE(std::regex_match(status, std::regex(start + time + R"( - \()" + "(.*)" + R"(\))"))) << status;
        EXPECT_TRUE(status.ends_with(" - (" + IndexPath() + ")")) << status;
    };
    // Gives the label a text that the refresh has to clear, even when there is no cache to list.
    form->lblExtractTo->setText("stale");
    Refresh(); // no cache folder
    expectStatus("Cache not found - ");
    EXPECT_EQ(form->lblExtractTo->text(), "");
    fx.MakeDir("Game/Cache");
    Refresh();
    expectStatus("Cache not found - ");
    // An index that exists counts as refreshed even when it is empty, lacks the Cache section or
    // has no entries in it. Only a missing folder or index gives the other status.
    for (const std::string content : {"", "[Other]\na=1\n", "[Cache]\n"}) {
        Index(content);
        EXPECT_TRUE(Refresh().empty());
        expectStatus("Cache List refreshed ");
    }
}

TEST_F(CacheList, AnIndexThatCannotBeReadShowsTheErrorAndAnEmptyList)
{
    Index("[Cache]\nk=a.utx\n");
    CacheFile("k.uxx", At(10, 0));
    EXPECT_EQ(Refresh().size(), 1u);
    fs::remove(IndexPath());
    // A plain open of a pipe for reading waits until someone writes to it, so a refresh that just
    // opened the index would hang here. The list held one line before, which shows that the failed
    // refresh clears it.
    ASSERT_EQ(::mkfifo(IndexPath().c_str(), 0644), 0);
    form->ButtonRefresh->click();
    EXPECT_EQ(form->ListBoxCache->count(), 0);
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::ErrorReport);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Could not read " + IndexPath() + ".");
}

TEST_F(CacheList, AReadOnlyIndexStopsValidationWithItsError)
{
    const std::string index = "[Cache]\ngone=lost.rom\n";
    Index(index);
    ::chmod(IndexPath().c_str(), 0444);
    form->FResultsLog = std::make_unique<QStringList>();
    try {
        // Called directly, so the exception reaches the test instead of being shown as a report,
        // as it is after a click on the button.
        form->RefreshCacheList(true);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Could not update " + IndexPath());
    }
    EXPECT_EQ(IndexText(), index);
}

TEST_F(CacheList, ShowingTheTabAndRefreshRebuildTheList)
{
    Index("[Cache]\nk1=a.utx\n");
    CacheFile("k1.uxx", At(10, 0));
    form->ButtonRefresh->click();
    EXPECT_EQ(ListLines().size(), 1u);
    Index("[Cache]\nk1=a.utx\nk2=b.utx\n");
    // Leaves the tab first, because selecting the page that is already current changes nothing and
    // would start no refresh.
    form->PageControl1->setCurrentIndex(1);
    form->PageControl1->setCurrentWidget(form->TabSheetCache);
    EXPECT_EQ(ListLines(), (Lines{" 03/07/09 10:00:00 - a.utx", "* <File Missing> * - b.utx"}));
    // Nothing of a former list is left: each refresh starts from scratch.
    for (int i = 0; i < 3; ++i)
        form->ButtonRefresh->click();
    EXPECT_EQ(Keys(), (Lines{"k1", "-"}));
}

TEST_F(CacheList, FindsTheCacheFolderAndIndexIgnoringCase)
{
    fx.Write("Game/cache/cache.ini", "[Cache]\nk=a.utx\n");
    fx.Write("Game/cache/K.uxx");
    fx.SetTime("Game/cache/K.uxx", At(10, 0));
    EXPECT_EQ(Refresh(), (Lines{" 03/07/09 10:00:00 - a.utx"}));
    // The result is spelled with the key as asked for, k.uxx, not as the file on disk, K.uxx.
    // FileExists ignores case as well, so the path still leads to the file.
    EXPECT_EQ(FindCacheFile(CacheFolder(), "k"), CacheFolder() + "k.uxx");
    EXPECT_TRUE(FileExists(FindCacheFile(CacheFolder(), "k")));
}

TEST_F(CacheList, NamesThatAreNotUtf8KeepTheirBytes)
{
    // A lone E9 byte is not valid UTF-8. Key and value must keep it, or the key would no longer
    // lead to its file; only the text shown in the list turns it into an accented letter.
    Index("[Cache]\n\xE9k=caf\xE9.utx\n");
    CacheFile("\xE9k.uxx", At(10, 0));
    EXPECT_EQ(Refresh(), (Lines{" 03/07/09 10:00:00 - caf\xE9.utx"}));
    EXPECT_EQ(Keys(), (Lines{"\xE9k"}));
    EXPECT_EQ(form->ListBoxCache->item(0)->text(), QString::fromUtf8(" 03/07/09 10:00:00 - café.utx"));
    EXPECT_EQ(FindCacheFile(CacheFolder(), "\xE9k"), CacheFolder() + "\xE9k.uxx");
}

TEST_F(CacheList, TwoThousandKeysAreListedWhole)
{
    std::string index = "[Cache]\r\n";
    for (int i = 0; i < 2000; ++i) {
        char key[40];
        // The product wraps at 32 bits, and since the factor is odd, different i give different
        // keys. All are padded to 32 digits, so no key is the beginning of another and the list's
        // pattern matches one file for each. The buffer of 40 holds the digits and the final zero.
        std::snprintf(key, sizeof key, "%032X", i * 2654435761u);
        index += std::string(key) + "=File" + std::to_string(i) + ".utx\r\n";
        // One time for all files, so no separators are added and the number of lines equals the
        // number of entries.
        CacheFile(std::string(key) + ".uxx", At(10, 0));
    }
    Index(index);
    const Lines lines = Refresh();
    ASSERT_EQ(lines.size(), 2000u);
    EXPECT_EQ(lines.back(), " 03/07/09 10:00:00 - File1999.utx");
}

TEST_F(CacheList, AModWithoutAnIndexListsTheGameCache)
{
    // A mod is a game sub-folder with a Maps folder; its cache has no index.
    fx.MakeDir("Game/MyMod/Maps");
    fx.MakeDir("Game/MyMod/Cache");
    // A new form, because the fixture's own was made before the mod's folders existed.
    form = fx.QuietForm();
    fx.Dialogs->Shown.clear();
    if (form->cmbMod->count() < 2)
        GTEST_SKIP() << "the mod list is not filled by this build";
    Index("[Cache]\nk=a.utx\n");
    CacheFile("k.uxx", At(10, 0));
    form->cmbMod->setCurrentIndex(1);
    form->RefreshCacheList(false);
    EXPECT_EQ(ListLines(), (Lines{" 03/07/09 10:00:00 - a.utx"}));
    // The status names the index that was read, the game's, although the mod is the one selected.
    EXPECT_TRUE(form->StatusText().ends_with(" - (" + form->FGameFolder + "Cache/Cache.ini)")) << form->StatusText();
}

// ---- Something other than a file in the index's place ----------------------------------------

struct IndexInPlace {
    const char* Name;
    // Puts the thing in the index's place; false when this system cannot make it.
    std::function<bool(GameFixture&, const std::string& index)> Make;
};

// Each entry is something that a careless check would take for an absent or empty index: a test
// that follows links finds nothing behind the dangling one, and reading /dev/null ends at once
// like an empty file. Making a device node usually needs privileges, so Make can give false for
// that one.
const IndexInPlace IndexInPlaceCases[] = {
    {"Folder", [](GameFixture& fx, const std::string&) { return !fx.MakeDir("Game/Cache/Cache.ini").empty(); }},
    {"DanglingLink",
     [](GameFixture& fx, const std::string& index) {
         return ::symlink((fx.Root + "nothing-here.ini").c_str(), index.c_str()) == 0;
     }},
    {"LinkToAFolder",
     [](GameFixture& fx, const std::string& index) {
         return ::symlink(fx.MakeDir("elsewhere").c_str(), index.c_str()) == 0;
     }},
    {"Pipe", [](GameFixture&, const std::string& index) { return ::mkfifo(index.c_str(), 0644) == 0; }},
    {"Device",
     [](GameFixture&, const std::string& index) { return ::mknod(index.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0; }},
    {"LinkToADevice",
     [](GameFixture&, const std::string& index) { return ::symlink("/dev/null", index.c_str()) == 0; }},
};

class IndexInPlaceCase : public QuietFormTest, public ::testing::WithParamInterface<IndexInPlace> {
protected:
    std::string IndexPath() const { return fx.Game + "Cache/Cache.ini"; }
    void MakeIt()
    {
        fx.Write("Game/Cache/k.uxx");
        fx.Write("Game/Cache/Orphan.uxx");
        if (!GetParam().Make(fx, IndexPath()))
            GTEST_SKIP() << "cannot make a " << GetParam().Name << " here: " << std::strerror(errno);
    }
};

// Only a name that nothing stands under is an absent index: anything else there is unreadable.
TEST_P(IndexInPlaceCase, RefreshShowsThatItCannotBeReadWithTheListEmpty)
{
    MakeIt();
    // A mark that has to survive: a refresh that fails does not touch the status text.
    form->SetStatusText("before");
    form->ButtonRefresh->click();
    EXPECT_EQ(form->ListBoxCache->count(), 0);
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::ErrorReport);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Could not read " + IndexPath() + ".");
    EXPECT_EQ(form->StatusText(), "before");
    // An absent index gives an empty text here; an unreadable one throws, so a caller can tell the
    // two apart.
    EXPECT_THROW(form->ReadCacheEntry("k", false), Exception);
}

TEST_P(IndexInPlaceCase, ValidateDeletesNothing)
{
    MakeIt();
    // Lined up for the dialog that comes before the error, which is why the report is the second
    // one shown. The click then stops at the unreadable index, and no further window opens.
    fx.Dialogs->Answer(TModalResult::mrOk);
    EXPECT_FALSE(ClickShowsAModalWindow(*form->ButtonValidate));
    EXPECT_TRUE(fx.Exists("Game/Cache/k.uxx"));
    EXPECT_TRUE(fx.Exists("Game/Cache/Orphan.uxx"));
    ASSERT_EQ(fx.Dialogs->Shown.size(), 2u);
    EXPECT_EQ(fx.Dialogs->Shown[1].Kind, DialogKind::ErrorReport);
    EXPECT_EQ(fx.Dialogs->Shown[1].Text, "Could not read " + IndexPath() + ".");
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexInPlaceCase, ::testing::ValuesIn(IndexInPlaceCases), NamedByName());

// ---- Start-up with an index that cannot be read -----------------------------------------------

// The error is shown once; the list stays empty; the mod list is filled and the update check runs.
TEST(CacheListAtStartUp, AnUnreadableIndexIsShownOnceAndStartUpGoesOn)
{
    GameFixture fx;
    fx.MarkGrimmerdeep();
    // The mod folder is what makes the second entry of the mod list, counted below to show that
    // start-up went on after the error.
    fx.MakeDir("Game/MyMod/Maps");
    fx.MakeDir("Game/Cache");
    const std::string index = fx.Game + "Cache/Cache.ini";
    ASSERT_EQ(::mkfifo(index.c_str(), 0644), 0);
    fx.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                     "\"AutoUpdateCheck\"=dword:00000001\n\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
    // Declared before the form, so the counter is still there while the form and the service
    // counting into it are being destroyed.
    int checks = 0;
    TPlatformServices services = fx.Services();
    services.Http = std::make_unique<CountingHttp>(checks);
    auto form = std::make_unique<TFormMain>(std::move(services));
    // All of this is checked before show(): the constructor alone reads the cache, reports the
    // error, fills the mod list and makes the one request for updates.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::ErrorReport);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Could not read " + index + ".");
    EXPECT_EQ(form->ListBoxCache->count(), 0);
    EXPECT_EQ(form->cmbMod->count(), 2);
    EXPECT_EQ(checks, 1);
    form->show();
    // Lets whatever showing the window has queued run first, so that a second report would be seen
    // by the check that follows.
    QApplication::processEvents();
    EXPECT_EQ(fx.Dialogs->Shown.size(), 1u) << "shown once, not again when the window is shown";
    EXPECT_EQ(form->ListBoxCache->count(), 0);
    // A later refresh still reports it.
    form->ButtonRefresh->click();
    EXPECT_EQ(fx.Dialogs->Shown.size(), 2u);
    form->hide();
}

// ---- One case rule for every comparison of keys and names -------------------------------------

// A key written one way and its cache file the other: the list, the file look-ups and both passes
// of Validate give one answer. (A name that only continues the key counts for the list, whose rule
// is the pattern K "*.uxx", and for nothing else.)
class OneCaseRule : public CacheList, public ::testing::WithParamInterface<CasePair> {};

TEST_P(OneCaseRule, TheListTheLookupAndBothPassesAgree)
{
    const CasePair& pair = GetParam();
    const bool continues = std::string(pair.Name) == "DifferentLength";
    const std::string file = pair.Lower + ".uxx";
    // The index has the key in one spelling and the folder has the file in the other, so a match
    // depends on the case rule alone, apart from the pair in which the name goes on after the key.
    Index("[Cache]\n" + pair.Upper + "=named.utx\n");
    fx.Write("Game/Cache/" + file, "data");
    // The list.
    const Lines listed = Refresh();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(!StartsWith(listed[0], MissingFileLinePrefix), pair.Same || continues) << listed[0];
    // The cache-file look-up, and the commands' own on their listing of the folder (a copy).
    EXPECT_EQ(FileExists(FindCacheFile(CacheFolder(), pair.Upper)), pair.Same);
    // Only a line whose file was found carries a key and can be extracted. For the continuing name
    // the line is there, but the command's stricter look-up finds no file, so nothing is copied.
    if (HasCacheKey(*form->ListBoxCache->item(0))) {
        form->ListBoxCache->setCurrentRow(0);
        fx.Dialogs->AnswerPath(fx.MakeDir("out"));
        form->miExtractTo->trigger();
        EXPECT_EQ(fx.Exists("out/named.utx"), pair.Same);
        fx.Dialogs->Shown.clear();
    }
    // The first pass keeps the key; the second keeps the file.
    form->FResultsLog = std::make_unique<QStringList>();
    // The order matters: this pass drops keys without files, and the next deletes files without
    // keys by what is left in the index. A pair that matches keeps both, a pair that does not
    // loses both, and the continuing name keeps its key but loses its file.
    Refresh(true);
    form->ValidateCacheFiles();
    EXPECT_EQ(IndexText().find(pair.Upper + "=named.utx") != std::string::npos, pair.Same || continues);
    EXPECT_EQ(fx.Exists("Game/Cache/" + file), pair.Same);
    form->FResultsLog.reset();
}

INSTANTIATE_TEST_SUITE_P(Pairs, OneCaseRule, ::testing::ValuesIn(CasePairs), NamedByName());

} // namespace
