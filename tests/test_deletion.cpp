// The Delete command on real cache folders and list lines, and the platform's permanent delete.

#include "tests/support/Fixture.h"
#include "tests/support/SmallDisk.h"

#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The warning is compared character for character, including the two spaces between its sentences,
// so a change of wording in the program has to be made here too.
const std::string SeparatorWarning = "The dashed lines are separators to help identify which cache items were "
                                     "downloaded for a given file.  You can't delete them";

// It opens with two spaces because it is appended straight after "Could not update " and the index
// path, forming one message.
const std::string DeletedKeptLines =
    "  The deleted cache files are gone; their lines stay in the index and are listed as missing files.";

// The name is the right-hand side of an index line and not its key: "Gone=gone file.utx" is
// reported as "gone file.utx".
std::string NotFound(const std::string& name)
{
    return "Selected entry \"" + name + "\" is not found in the cache folder.  You may need to validate your cache.";
}

// A test writes the index and the cache files first, then calls Refresh so that the list is read
// from them, and then sets selection and current line separately before it triggers the command.
// Files changed after Refresh leave the list stale, which some tests do on purpose.
class Deletion : public ::testing::Test {
protected:
    GameFixture fx;
    // Declared after fx, so the form is destroyed while the game folder it works on still exists.
    std::unique_ptr<TFormMain> form;
    std::string Cache;
    // A fixed moment keeps the gaps between cache files exact. Files up to 2 minutes apart are
    // listed without a separator in these tests, while gaps of 20 minutes produce one.
    time_t Base = LocalTime(2009, 3, 7, 10, 0, 0);

    // The cache folder is made before the form that looks into it. Cache ends with a slash, so
    // file names can be appended to it directly.
    void SetUp() override
    {
        fx.MakeDir("Game/Cache");
        form = fx.QuietForm();
        Cache = fx.Game + "Cache/";
    }

    // The section header is added here and the whole file is replaced. Lines need their own
    // "\r\n", since the tests compare the index text byte for byte.
    void Index(const std::string& lines) { fx.Write("Game/Cache/Cache.ini", "[Cache]\r\n" + lines); }
    std::string IndexText() const { return fx.Read("Game/Cache/Cache.ini"); }
    // A cache file dated `minutes` after the base time.
    void CacheFile(const std::string& name, int minutes = 0)
    {
        // The write comes before SetTime, because writing would set the modification time to the
        // present again.
        fx.Write("Game/Cache/" + name, "data of " + name);
        fx.SetTime("Game/Cache/" + name, Base + minutes * 60);
    }
    bool InCache(const std::string& name) const { return fx.Exists("Game/Cache/" + name); }

    void Refresh()
    {
        // After the list is refilled, selection and current line are both emptied, so a test
        // starts from a state it sets itself and not from what the refresh left behind.
        form->ButtonRefresh->click();
        form->ListBoxCache->clearSelection();
        // Row -1 means no current line; NoUpdate keeps this call from touching the selection.
        form->ListBoxCache->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    }
    // Adds the rows to the selection without moving the current line. The rows must exist, as
    // item() gives null for a row outside the list.
    void Select(std::initializer_list<int> rows)
    {
        for (int row : rows)
            form->ListBoxCache->item(row)->setSelected(true);
    }
    // NoUpdate keeps the selection as it is. The command treats selection and current line
    // differently, so a test must be able to set one without the other.
    void SetCurrent(int row) { form->ListBoxCache->setCurrentRow(row, QItemSelectionModel::NoUpdate); }

    // Copies the texts in row order, so index i is row i at the time of the call and the result
    // stays valid after lines are deleted.
    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < form->ListBoxCache->count(); ++i)
            texts.push_back(CacheLineText(*form->ListBoxCache->item(i)));
        return texts;
    }
    // Texts of the lines as they leave the list, in that order, into Removed.
    void RecordRemovals()
    {
        // The vector is shared between the member and the connected function. Removed is destroyed
        // before form, so the function's own share keeps the vector alive as long as the
        // connection.
        auto removed = std::make_shared<std::vector<std::string>>();
        Removed = removed;
        // The signal comes before the rows leave, while item(i) can still be read; after the
        // removal the texts would be gone.
        QObject::connect(form->ListBoxCache->model(), &QAbstractItemModel::rowsAboutToBeRemoved, form.get(),
                         [this, removed](const QModelIndex&, int first, int last) {
                             for (int i = first; i <= last; ++i)
                                 removed->push_back(CacheLineText(*form->ListBoxCache->item(i)));
                         });
    }
    std::shared_ptr<std::vector<std::string>> Removed;
};

// With two lines selected the selection decides, so the current line, row 1, stays. Row 2 goes
// before row 0: removing from the bottom leaves the numbers of the rows above unchanged. The file
// of the remaining key B is named "B-0.uxx".
TEST_F(Deletion, TwoSelectedLinesGoFromTheLowerOneUp)
{
    Index("A=a.utx\r\nB=b.usx\r\nC=c.uax\r\n");
    CacheFile("A.uxx");
    CacheFile("B-0.uxx", 1);
    CacheFile("C.uxx", 2);
    Refresh();
    ASSERT_EQ(ListTexts().size(), 3u);
    // Both texts are taken before the click, because afterwards these rows no longer exist.
    const std::string lineA = ListTexts()[0];
    const std::string lineC = ListTexts()[2];
    Select({0, 2});
    SetCurrent(1);
    RecordRemovals();
    form->BitBtn1->click();
    EXPECT_EQ(*Removed, (std::vector<std::string>{lineC, lineA}));
    EXPECT_EQ(form->StatusText(), "Deleted 2 file(s).");
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_FALSE(InCache("A.uxx"));
    EXPECT_FALSE(InCache("C.uxx"));
    EXPECT_TRUE(InCache("B-0.uxx"));
    EXPECT_EQ(IndexText(), "[Cache]\r\nB=b.usx\r\n");
    ASSERT_EQ(ListTexts().size(), 1u);
    EXPECT_EQ(CacheKeyOf(*form->ListBoxCache->item(0)), "B");
}

// Three files 20 minutes apart give five lines, with separators at rows 1 and 3. Two selected rows
// make the selection count, so the current line at row 0 is left alone; the separators are passed
// over and the total is 0.
TEST_F(Deletion, SelectedSeparatorsAloneCountZeroWithoutAMessage)
{
    Index("A=a.utx\r\nB=b.utx\r\nC=c.utx\r\n");
    CacheFile("A.uxx", 0);
    CacheFile("B.uxx", 20);
    CacheFile("C.uxx", 40);
    Refresh();
    ASSERT_EQ(ListTexts().size(), 5u);
    ASSERT_EQ(ListTexts()[1], SeparatorLineText);
    ASSERT_EQ(ListTexts()[3], SeparatorLineText);
    Select({1, 3});
    SetCurrent(0);
    form->miDeleteCacheEntry->trigger();
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_EQ(form->StatusText(), "Deleted 0 file(s).");
    EXPECT_EQ(ListTexts().size(), 5u);
    EXPECT_TRUE(InCache("A.uxx"));
}

TEST_F(Deletion, ASeparatorAsTheCurrentLineIsRefused)
{
    Index("A=a.utx\r\nB=b.utx\r\n");
    CacheFile("A.uxx", 0);
    CacheFile("B.uxx", 20);
    Refresh();
    ASSERT_EQ(ListTexts().size(), 3u);
    SetCurrent(1);
    Select({1});
    // A marker text: finding it again afterwards shows that the refusal happens before the command
    // writes any status.
    form->SetStatusText("before");
    const std::string index = IndexText();
    form->miDeleteCacheFileEntry->trigger();
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, SeparatorWarning);
    EXPECT_EQ(fx.Dialogs->Shown[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(fx.Dialogs->Shown[0].Buttons, mbOK);
    EXPECT_EQ(form->StatusText(), "before");
    EXPECT_EQ(ListTexts().size(), 3u);
    EXPECT_EQ(IndexText(), index);
}

// The index names a file that the folder lacks. With nothing deleted and one failure the status is
// an error, unlike the separators above, which give a count of 0. The message leaves out the
// list's prefix for missing files.
TEST_F(Deletion, AMissingFileLineAloneFails)
{
    Index("Gone=gone file.utx\r\n");
    Refresh();
    ASSERT_EQ(ListTexts(), std::vector<std::string>{MissingFileLinePrefix + "gone file.utx"});
    SetCurrent(0);
    const std::string index = IndexText();
    form->BitBtn1->click();
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, NotFound("gone file.utx"));
    EXPECT_EQ(fx.Dialogs->Shown[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(fx.Dialogs->Shown[0].Buttons, mbOK);
    EXPECT_EQ(form->StatusText(), "Error deleting file.");
    EXPECT_EQ(IndexText(), index);
    EXPECT_EQ(ListTexts().size(), 1u);
}

// The key N has no "N.uxx", just "N-3.uxx", and the lookup must accept that numbered form. File,
// index line and list line then go together.
TEST_F(Deletion, AFileNumberedAfterItsKeyIsFoundAndDeleted)
{
    Index("N=numbered.utx\r\nKeep=keep.utx\r\n");
    CacheFile("N-3.uxx");
    CacheFile("Keep.uxx");
    Refresh();
    SetCurrent(0);
    form->BitBtn1->click();
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_EQ(form->StatusText(), "Deleted 1 file(s).");
    EXPECT_FALSE(InCache("N-3.uxx"));
    EXPECT_TRUE(InCache("Keep.uxx"));
    EXPECT_EQ(IndexText(), "[Cache]\r\nKeep=keep.utx\r\n");
    ASSERT_EQ(ListTexts().size(), 1u);
    EXPECT_EQ(CacheKeyOf(*form->ListBoxCache->item(0)), "Keep");
}

// Unlinking depends on the rights of the folder, not of the file, so mode 0444 would not stop it
// by itself. The refusal comes from the program's own check, and index and list must stay
// unchanged with the file.
TEST_F(Deletion, AReadOnlyCacheFileStaysWithItsLines)
{
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    ::chmod((Cache + "A.uxx").c_str(), 0444);
    Refresh();
    SetCurrent(0);
    const std::string index = IndexText();
    form->BitBtn1->click();
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Could not remove \"a.utx\". Delete operation failed.");
    EXPECT_EQ(form->StatusText(), "Error deleting file.");
    EXPECT_TRUE(InCache("A.uxx"));
    EXPECT_EQ(IndexText(), index);
    EXPECT_EQ(ListTexts().size(), 1u);
}

// An index line that could not be removed would outlive its file: such an entry is refused first.
TEST_F(Deletion, AnIndexThatCannotBeRewrittenKeepsTheEntry)
{
    // Both passes share one form and one folder. In the second the link's target is writable, so
    // what is refused there is the link itself; replacing it could cut the index off from its real
    // file.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked index" : "read-only index");
        // The index of the first pass is read-only and has to make way for the link. In the first
        // pass there is nothing to remove, which fs::remove accepts without an error.
        fs::remove(Cache + "Cache.ini");
        if (linked) {
            fx.Write("Game/Real.ini", "[Cache]\r\nA=a.utx\r\n");
            ASSERT_EQ(::symlink((fx.Game + "Real.ini").c_str(), (Cache + "Cache.ini").c_str()), 0);
        } else {
            Index("A=a.utx\r\n");
            ::chmod((Cache + "Cache.ini").c_str(), 0444);
        }
        CacheFile("A.uxx");
        Refresh();
        SetCurrent(0);
        // Boxes from the previous pass would otherwise be counted in the check for exactly one.
        fx.Dialogs->Shown.clear();
        form->BitBtn1->click();
        ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
        EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Could not update " + Cache + "Cache.ini");
        EXPECT_EQ(form->StatusText(), "Error deleting file.");
        EXPECT_TRUE(InCache("A.uxx"));
        // Read through the link in the second pass, so this also covers the content of Real.ini.
        EXPECT_EQ(fx.Read("Game/Cache/Cache.ini"), "[Cache]\r\nA=a.utx\r\n");
        EXPECT_EQ(ListTexts().size(), 1u);
    }
}

// The list is loaded with both keys, then the index is rewritten without Lost. Its row still holds
// the key, so the file can be found and deleted, but no name can be read for it.
TEST_F(Deletion, AKeyThatLostItsIndexLineStillGoes)
{
    Index("Gone=gone.utx\r\nLost=lost.utx\r\n");
    CacheFile("Lost.uxx");
    Refresh();
    ASSERT_EQ(ListTexts().size(), 2u);
    Index("Gone=gone.utx\r\n");
    Select({0, 1});
    std::vector<std::string> statusAtBox;
    // Records the status while the box is up. It still reads "Removing: " with an empty name, left
    // by the line deleted before, so the failing line has not set a status of its own.
    fx.Dialogs->OnShow = [&](const ShownDialog&) { statusAtBox.push_back(form->StatusText()); };
    form->BitBtn1->click();
    // The lower line first: deleted under an empty name; then the missing-file line fails.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, NotFound("gone.utx"));
    EXPECT_EQ(statusAtBox, std::vector<std::string>{"Removing: "});
    // One success is enough for the count to be reported, although the other line failed.
    EXPECT_EQ(form->StatusText(), "Deleted 1 file(s).");
    EXPECT_FALSE(InCache("Lost.uxx"));
    EXPECT_EQ(IndexText(), "[Cache]\r\nGone=gone.utx\r\n");
    EXPECT_EQ(ListTexts(), std::vector<std::string>{MissingFileLinePrefix + "gone.utx"});
}

TEST_F(Deletion, TheCurrentLineIsDeletedWithoutSelection)
{
    Index("A=a.utx\r\nB=b.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("B.uxx");
    Refresh();
    // Makes row 1 current without selecting it; the assertion below confirms that the selection is
    // really empty.
    SetCurrent(1);
    ASSERT_TRUE(form->ListBoxCache->selectedItems().isEmpty());
    form->miDeleteCacheFileEntry->trigger();
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_EQ(form->StatusText(), "Deleted 1 file(s).");
    EXPECT_TRUE(InCache("A.uxx"));
    EXPECT_FALSE(InCache("B.uxx"));
    EXPECT_EQ(IndexText(), "[Cache]\r\nA=a.utx\r\n");
}

// A single selected line counts no more than none: row 0 is selected, row 1 is current, and B is
// deleted. The selection takes over when several lines are selected.
TEST_F(Deletion, OneSelectedLineActsOnTheCurrentLine)
{
    Index("A=a.utx\r\nB=b.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("B.uxx");
    Refresh();
    Select({0});
    SetCurrent(1);
    form->BitBtn1->click();
    EXPECT_TRUE(InCache("A.uxx"));
    EXPECT_FALSE(InCache("B.uxx"));
}

// Refresh has left the current row at -1 and nothing is selected, so the command ends with a hint
// in the status line and no box.
TEST_F(Deletion, WithoutACurrentLineAsksForOne)
{
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    Refresh();
    form->BitBtn1->click();
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_EQ(form->StatusText(), "Please select a file to Delete.");
    EXPECT_TRUE(InCache("A.uxx"));
}

// Joined plainly to the cache folder, the key would give "Game/Cache/../Outside.uxx", which is the
// existing file Game/Outside.uxx. The entry must instead be treated as a missing file, both in the
// list and by the command.
TEST_F(Deletion, AHostileKeyReachesNothingOutsideTheCache)
{
    fx.Write("Game/Outside.uxx", "precious");
    Index("../Outside=outside.utx\r\n");
    Refresh();
    ASSERT_EQ(ListTexts(), std::vector<std::string>{MissingFileLinePrefix + "outside.utx"});
    SetCurrent(0);
    form->BitBtn1->click();
    EXPECT_EQ(fx.Dialogs->Texts(), std::vector<std::string>{NotFound("outside.utx")});
    EXPECT_EQ(fx.Read("Game/Outside.uxx"), "precious");
    EXPECT_EQ(IndexText(), "[Cache]\r\n../Outside=outside.utx\r\n");
}

TEST_F(Deletion, ALinkedCacheFileGoesButNotItsTarget)
{
    fx.Write("Game/Elsewhere.bin", "precious");
    Index("L=linked.utx\r\n");
    ASSERT_EQ(::symlink((fx.Game + "Elsewhere.bin").c_str(), (Cache + "L.uxx").c_str()), 0);
    Refresh();
    SetCurrent(0);
    form->BitBtn1->click();
    EXPECT_EQ(form->StatusText(), "Deleted 1 file(s).");
    // The target still exists, so a false result here means that the link itself has gone.
    EXPECT_FALSE(fx.Exists("Game/Cache/L.uxx"));
    EXPECT_EQ(fx.Read("Game/Elsewhere.bin"), "precious");
}

// A full disk: the files are deleted and reported so; the index keeps their lines, which the
// list shows as missing files; the end says once that the lines could not be removed.
TEST_F(Deletion, OnAFullDiskADeletedFileIsReportedDeleted)
{
    // The small disk is mounted over the cache folder, so index and cache files have to be written
    // after this point. Where mounting is not possible the test is skipped.
    const SmallDisk disk(Cache, "128k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several lines" : "one line");
        // Gives the second pass its free space back; without it the index could not be written
        // anew.
        fs::remove(Cache + ".filler");
        Index("A=a.utx\r\nB=b.utx\r\nC=c.utx\r\n");
        // Empty files: deleting them frees no room for the index.
        for (const char* name : {"A.uxx", "B.uxx", "C.uxx"})
            fx.Write("Game/Cache/" + std::string(name), "");
        Refresh();
        fx.Dialogs->Shown.clear();
        // Filled last, once the index and the cache files are in place and the list has been read.
        disk.Fill();
        // The first pass has no selection and deletes B through the current line. The second
        // deletes A and C and leaves B, though B is current.
        if (several)
            Select({0, 2});
        SetCurrent(1);
        form->BitBtn1->click();
        // One box even when two lines could not be removed from the index: the failure is gathered
        // and reported at the end.
        EXPECT_EQ(fx.Dialogs->Texts(),
                  std::vector<std::string>{"Could not update " + Cache + "Cache.ini" + DeletedKeptLines});
        EXPECT_EQ(form->StatusText(), several ? "Deleted 2 file(s)." : "Deleted 1 file(s).");
        // The failed write must leave the old index whole, not cut short.
        EXPECT_EQ(IndexText(), "[Cache]\r\nA=a.utx\r\nB=b.utx\r\nC=c.utx\r\n");
        if (several) {
            EXPECT_FALSE(InCache("A.uxx") || InCache("C.uxx"));
            EXPECT_TRUE(InCache("B.uxx"));
            EXPECT_EQ(ListTexts()[0], MissingFileLinePrefix + "a.utx");
            EXPECT_EQ(ListTexts()[2], MissingFileLinePrefix + "c.utx");
            // B was not deleted and keeps its key, whereas a line turned into a missing-file line
            // has none, as the other branch checks.
            EXPECT_TRUE(HasCacheKey(*form->ListBoxCache->item(1)));
        } else {
            EXPECT_FALSE(InCache("B.uxx"));
            EXPECT_EQ(ListTexts()[1], MissingFileLinePrefix + "b.utx");
            EXPECT_FALSE(HasCacheKey(*form->ListBoxCache->item(1)));
        }
    }
}

// Walking up, B in row 2 is deleted, then Gone in row 1 opens its box, during which A's file
// disappears. A in row 0 must then fail by itself with its own message, and the count stays 1.
// Both failed entries keep their index lines.
TEST_F(Deletion, ACacheFileRemovedMeanwhileIsThatEntrysFailureAndTheWalkGoesOn)
{
    Index("A=a.utx\r\nGone=gone.utx\r\nB=b.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("B.uxx");
    Refresh();
    Select({0, 1, 2});
    // The box of the missing-file line comes while the command runs; then another program
    // removes A's file.
    fx.Dialogs->OnShow = [&](const ShownDialog&) { ::unlink((Cache + "A.uxx").c_str()); };
    form->BitBtn1->click();
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{NotFound("gone.utx"), NotFound("a.utx")}));
    EXPECT_EQ(form->StatusText(), "Deleted 1 file(s).");
    EXPECT_FALSE(InCache("B.uxx"));
    EXPECT_EQ(IndexText(), "[Cache]\r\nA=a.utx\r\nGone=gone.utx\r\n");
    EXPECT_EQ(ListTexts().size(), 2u);
}

// With 300 lines and at most 256 rows per removal, the work needs at least two steps, for example
// 256 and then 44. The index is checked at each of them.
TEST_F(Deletion, ABatchBoundaryLeavesTheIndexByteExactButForTheRemovedLines)
{
    std::string lines;
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        keys.push_back("D");
        keys.back() += std::to_string(100 + i);
        lines += keys.back() + "=" + keys.back() + ".utx\r\n";
        CacheFile(keys.back() + ".uxx");
    }
    // The closing comment line belongs to no entry, so it shows whether text other than the
    // removed lines survives the rewriting.
    fx.Write("Game/Cache/Cache.ini", "[Cache]\r\n" + lines + "; the end\r\n");
    Refresh();
    // The files share one date, so no separators add to the 300 lines.
    ASSERT_EQ(ListTexts().size(), 300u);
    std::set<std::string> gone;
    int removals = 0;
    QObject::connect(form->ListBoxCache->model(), &QAbstractItemModel::rowsAboutToBeRemoved, form.get(),
                     [&](const QModelIndex&, int first, int last) {
                         ++removals;
                         EXPECT_LE(last - first + 1, 256);
                         // The keys are collected over the removals so far. When rows are about to
                         // leave the list, the index must already lack their lines and still hold
                         // the others; the reverse order would let the list run ahead of the
                         // index.
                         for (int row = first; row <= last; ++row)
                             gone.insert(CacheKeyOf(*form->ListBoxCache->item(row)));
                         std::string expected = "[Cache]\r\n";
                         for (const std::string& key : keys)
                             if (!gone.contains(key))
                                 expected += key + "=" + key + ".utx\r\n";
                         EXPECT_EQ(IndexText(), expected + "; the end\r\n");
                     });
    form->ListBoxCache->selectAll();
    form->BitBtn1->click();
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_GE(removals, 2);
    EXPECT_EQ(IndexText(), "[Cache]\r\n; the end\r\n");
    EXPECT_EQ(form->StatusText(), "Deleted 300 file(s).");
}

// Deleting a line makes the list pick another current line or none. Neither change may rewrite the
// label, which keeps naming b.utx even once the list is empty.
TEST_F(Deletion, ThePreviewLabelKeepsItsTextAfterTheLineHasGone)
{
    fx.MakeDir("Game/Textures");
    Index("A=a.utx\r\nB=b.utx\r\nC=c.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("B.uxx");
    CacheFile("C.uxx");
    Refresh();
    // Without NoUpdate this selects the row as well as making it current, as a click would.
    form->ListBoxCache->setCurrentRow(1); // a click on the line
    const QString label = form->lblExtractTo->text();
    ASSERT_EQ(label.toStdString(), "Selected item will extract to: " + fx.Game + "Textures/b.utx");
    form->BitBtn1->click();
    EXPECT_EQ(ListTexts().size(), 2u);
    EXPECT_EQ(form->lblExtractTo->text(), label);
    form->ListBoxCache->selectAll();
    form->BitBtn1->click();
    EXPECT_TRUE(ListTexts().empty());
    EXPECT_EQ(form->lblExtractTo->text(), label);
}

// ---- the platform's permanent delete -------------------------------------------------------------

struct DeleteCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* Name;
    // Run inside the test with that test's own fixture, so the files are made when the case runs
    // and not when the cases are registered.
    std::function<std::string(GameFixture&)> Make; // gives the path to delete
    bool Deleted;
    const char* Stays;     // below Root, or empty
    // The default lets cases in which nothing disappears leave this out.
    const char* Gone = ""; // below Root, or empty
};

class DeleteFilePermanentCase : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteFilePermanentCase, DeletesOnlyWhatItMay)
{
    GameFixture fx;
    const DeleteCase& c = GetParam();
    // Make has to run first, since it creates what the delete call is then given.
    const std::string path = c.Make(fx);
    EXPECT_EQ(DeleteFilePermanent(path), c.Deleted);
    // The first character is zero for an empty string, which skips the check; Exists would
    // otherwise be asked about Root itself.
    if (*c.Gone) {
        EXPECT_FALSE(fx.Exists(c.Gone));
    }
    if (*c.Stays) {
        EXPECT_TRUE(fx.Exists(c.Stays));
    }
}

// The target is stored as given and need not exist, which the dangling link relies on. The path of
// the link is returned, as that is what gets deleted.
std::string Link(GameFixture& fx, const std::string& target, const std::string& relative)
{
    ::symlink(target.c_str(), (fx.Root + relative).c_str());
    return fx.Root + relative;
}

// A link is judged as itself: it goes whether its target is a file, read-only, a folder or absent,
// and the target stays. Real folders are refused, with or without a trailing slash, as are
// read-only files, missing files and relative paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteFilePermanentCase,
    ::testing::Values(
        DeleteCase{"PlainFile", [](GameFixture& fx) { return fx.Write("a.uxx"); }, true, "", "a.uxx"},
        DeleteCase{"ReadOnlyFile",
                   [](GameFixture& fx) {
                       const std::string p = fx.Write("ro.uxx");
                       ::chmod(p.c_str(), 0444);
                       return p;
                   },
                   false, "ro.uxx"},
        DeleteCase{"EmptyFolder", [](GameFixture& fx) { return fx.MakeDir("dir.uxx"); }, false, "dir.uxx"},
        DeleteCase{"FolderWithTrailingDelimiter", [](GameFixture& fx) { return fx.MakeDir("dir.uxx") + "/"; }, false,
                   "dir.uxx"},
        DeleteCase{"LinkToAFileElsewhere", [](GameFixture& fx) { return Link(fx, fx.Write("target.bin"), "link.uxx"); },
                   true, "target.bin", "link.uxx"},
        DeleteCase{"LinkToAReadOnlyFile",
                   [](GameFixture& fx) {
                       const std::string target = fx.Write("rotarget.bin");
                       ::chmod(target.c_str(), 0444);
                       return Link(fx, target, "link.uxx");
                   },
                   true, "rotarget.bin", "link.uxx"},
        DeleteCase{"LinkToAFolder",
                   [](GameFixture& fx) {
                       // A file inside the folder shows that the deletion did not reach through
                       // the link into its contents.
                       fx.Write("folder/inside.txt");
                       return Link(fx, fx.Root + "folder", "link.uxx");
                   },
                   true, "folder/inside.txt", "link.uxx"},
        DeleteCase{"DanglingLink", [](GameFixture& fx) { return Link(fx, fx.Root + "none", "link.uxx"); }, true, "",
                   "link.uxx"},
        DeleteCase{"NameInOtherCase",
                   [](GameFixture& fx) {
                       // Created as "Mixed.UXX" but deleted as "mixed.uxx": the name is matched
                       // without regard to case, even where the file system itself distinguishes
                       // it.
                       fx.Write("Mixed.UXX");
                       return fx.Root + "mixed.uxx";
                   },
                   true, "", "Mixed.UXX"},
        DeleteCase{"Missing", [](GameFixture& fx) { return fx.Root + "none.uxx"; }, false, ""},
        DeleteCase{"RelativePath", [](GameFixture&) { return std::string("a.uxx"); }, false, ""}),
    [](const ::testing::TestParamInfo<DeleteCase>& param) { return std::string(param.param.Name); });

} // namespace
