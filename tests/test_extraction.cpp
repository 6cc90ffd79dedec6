// Extraction: Extract, Extract To..., the one-line path and the walk, the questions, the texts,
// and that nothing is ever lost.

#include "cache/CacheLines.h"
#include "platform/SelectDirectory.h"
#include "platform/Text.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The default date of entries. Equal dates bring no separator; tests that want one add an hour.
const time_t T0 = LocalTime(2009, 3, 7, 21, 4, 36);

const std::string SeparatorWarning = "The dashed lines are separators to help identify which cache items were "
                                     "downloaded for a given file.  You can't extract them";

std::string Warning(const std::string& name)
{
    return "Extracting .u files can result in \"Version Mismatch\" error on some servers.  Are you sure you want to "
           "extract "
           + name + "\"?";
}
const std::string ExtractedKeptLines =
    "  The extracted files are in their folders; their lines stay in the index and are listed as missing files.";
const std::string ImportQuestion = "Do you wish to import any items from the .u file (such as Mutators) into GD?";

// Entry and MissingEntry collect index lines in memory, and Open writes them and builds the form,
// so entries come before Open. A test that opens twice must reset index itself or the old lines
// come along. dialogs is borrowed from fx and is null until Open. fx is declared before form, so
// the form is destroyed first.
struct ExtractionTest : ::testing::Test {
    GameFixture fx;
    std::unique_ptr<TFormMain> form;
    ScriptedDialogs* dialogs = nullptr;
    std::string index = "[Cache]\n";

    // A cache entry: its file (dated `when`) and its index line.
    void Entry(const std::string& key, const std::string& name, time_t when = T0)
    {
        fx.Write("Game/Cache/" + key + ".uxx", "data of " + key);
        fx.SetTime("Game/Cache/" + key + ".uxx", when);
        index += key + "=" + name + "\n";
    }
    // An index line without a file.
    void MissingEntry(const std::string& key, const std::string& name) { index += key + "=" + name + "\n"; }

    // Turns off the optional boxes and the import question, so a test that wants them must set
    // them after this call. The status text "before" shows whether a command left the status line
    // alone. dialogs is fetched again because the boxes recorded for one form do not carry over to
    // the next.
    void Open()
    {
        fx.Write("Game/Cache/Cache.ini", index);
        form = fx.QuietForm();
        dialogs = fx.Dialogs;
        form->miShowAllMessages->setChecked(false);
        form->miDoUCCExportCache->setChecked(false);
        form->FAskDoUCCExportCache = false;
        form->SetStatusText("before");
    }

    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < form->ListBoxCache->count(); ++i)
            lines.push_back(CacheLineText(*form->ListBoxCache->item(i)));
        return lines;
    }
    // Matches the end of the line and gives the first hit. Without one it gives -1, which Current
    // turns into no current line, but which Select must not be given, as the list has no item
    // there.
    int LineOf(const std::string& name) const
    {
        const std::vector<std::string> lines = Lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (EndsWith(lines[i], "- " + name))
                return int(i);
        return -1;
    }
    void Select(const std::vector<int>& lines)
    {
        form->ListBoxCache->clearSelection();
        for (int line : lines)
            form->ListBoxCache->item(line)->setSelected(true);
    }
    void Current(int line) { form->ListBoxCache->setCurrentRow(line); }
    std::string Status() const { return form->StatusText(); }
    // Reads the disk, unlike the index member, which holds what the test set up.
    std::string Index() const { return fx.Read("Game/Cache/Cache.ini"); }
    bool InCache(const std::string& key) const { return fx.Exists("Game/Cache/" + key + ".uxx"); }
    std::string Game() const { return fx.Game; }
};

} // namespace

// The path for one line: file, index line and list line go together. Textures has to be made
// first, because a missing type folder makes the extraction fail.
TEST_F(ExtractionTest, OneEntryIsMovedWithItsIndexLineAndListLine)
{
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.uax");
    Open();
    Current(LineOf("Rock.utx"));
    form->ButtonExtract->click();
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_EQ(fx.Read("Game/Textures/Rock.utx"), "data of K1");
    EXPECT_FALSE(InCache("K1"));
    EXPECT_EQ(Index(), "[Cache]\nK2=Wind.uax\n");
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Status(), "Extracted 1 file(s).");
}

TEST_F(ExtractionTest, TwoLinesAreMovedAndCounted)
{
    fx.MakeDir("Game/Textures");
    fx.MakeDir("Game/Sounds");
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.uax");
    Entry("K3", "Keep.utx");
    Open();
    Select({LineOf("Rock.utx"), LineOf("Wind.uax")});
    form->miGo->trigger();
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_TRUE(fx.Exists("Game/Textures/Rock.utx"));
    EXPECT_TRUE(fx.Exists("Game/Sounds/Wind.uax"));
    EXPECT_EQ(Index(), "[Cache]\nK3=Keep.utx\n");
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(EndsWith(Lines()[0], "- Keep.utx"));
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
}

// A .u file asks its own question, so the order of the questions shows the order of the walk.
// Going from the bottom keeps the row numbers of the lines still to come valid when lines below
// them are removed. The separator is passed over without a box.
TEST_F(ExtractionTest, TheWalkGoesFromTheLastLineToTheFirst)
{
    Entry("A", "a.u");
    Entry("B", "b.u", T0 + 3600); // a separator between A and B
    Entry("C", "c.u", T0 + 3600);
    Open();
    ASSERT_EQ(Lines().size(), 4u);
    form->ListBoxCache->selectAll();
    for (int i = 0; i < 3; ++i)
        dialogs->Answer(TModalResult::mrYes);
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{Warning("c.u"), Warning("b.u"), Warning("a.u")}));
    EXPECT_EQ(Lines(), (std::vector<std::string>{SeparatorLineText})); // separators stay
    EXPECT_EQ(Status(), "Extracted 3 file(s).");
}

// In a selection of several lines a separator is passed over silently and a count is reported;
// alone, it brings a warning. Three files an hour apart give five lines, with separators at rows 1
// and 3.
TEST_F(ExtractionTest, SeparatorLines)
{
    Entry("A", "a.utx");
    Entry("B", "b.utx", T0 + 3600);
    Entry("C", "c.utx", T0 + 7200);
    Open();
    ASSERT_EQ(Lines()[1], SeparatorLineText);
    // All selected lines separators: nothing said, nothing counted.
    Select({1, 3});
    form->ButtonExtract->click();
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_EQ(Status(), "Extracted 0 file(s).");
    // One separator: the warning, and the status line keeps its text.
    form->SetStatusText("before");
    Current(1);
    form->ButtonExtract->click();
    ASSERT_EQ(dialogs->Shown.size(), 1u);
    EXPECT_EQ(dialogs->Shown[0].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(dialogs->Shown[0].Buttons, mbOK);
    EXPECT_EQ(dialogs->Shown[0].Text, SeparatorWarning);
    EXPECT_EQ(Status(), "before");
    EXPECT_EQ(Lines().size(), 5u);
}

TEST_F(ExtractionTest, NoCurrentLine)
{
    Entry("A", "a.utx");
    Open();
    form->ListBoxCache->setCurrentRow(-1);
    form->ButtonExtract->click();
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_EQ(Status(), "Please select a file to extract.");
}

TEST_F(ExtractionTest, TheCurrentLineIsActedOnEvenWhenNotSelected)
{
    fx.MakeDir("Game/Textures");
    Entry("A", "a.utx");
    Entry("B", "b.utx");
    Open();
    // The Clear flag moves the current line and empties the selection, where setCurrentRow would
    // select the row as well.
    form->ListBoxCache->selectionModel()->setCurrentIndex(form->ListBoxCache->model()->index(1, 0),
                                                          QItemSelectionModel::Clear);
    ASSERT_TRUE(form->ListBoxCache->selectedItems().empty());
    form->ButtonExtract->click();
    EXPECT_TRUE(fx.Exists("Game/Textures/b.utx"));
    EXPECT_EQ(Status(), "Extracted 1 file(s).");
}

// Two ways to the same message: a line listed as missing from the start, and one whose file
// vanishes after the list was filled, so the file has to be checked again when the command runs.
// In both cases the index keeps its line.
TEST_F(ExtractionTest, MissingFileLineAndVanishedCacheFile)
{
    MissingEntry("GONE", "Gone.utx");
    Entry("K1", "Rock.utx");
    Open();
    ASSERT_EQ(Lines()[0], MissingFileLinePrefix + "Gone.utx");
    const std::string before = Index();
    Current(0);
    form->ButtonExtract->click();
    ASSERT_EQ(dialogs->Shown.size(), 1u);
    EXPECT_EQ(dialogs->Shown[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs->Shown[0].Text, "Selected entry \"Gone.utx\" is not found in the cache folder.  You may need to "
                                      "validate your cache.");
    EXPECT_EQ(Status(), "Error extracting file.");
    EXPECT_EQ(Index(), before);

    // The cache file went away since the list was filled.
    ::unlink((fx.Game + "Cache/K1.uxx").c_str());
    Current(LineOf("Rock.utx"));
    form->ButtonExtract->click();
    ASSERT_EQ(dialogs->Shown.size(), 2u);
    EXPECT_EQ(dialogs->Shown[1].Text, "Selected entry \"Rock.utx\" is not found in the cache folder.  You may need to "
                                      "validate your cache.");
    EXPECT_EQ(Index(), before);
    EXPECT_EQ(Lines().size(), 2u);
}

// Answering No leaves file and line alone. For one line the status reads "File Skipped.", where
// the walk reports a count. The extra box comes when all messages are wanted.
TEST_F(ExtractionTest, ACodePackageAnsweredNoIsSkipped)
{
    for (const bool showAll : {false, true}) {
        SCOPED_TRACE(showAll);
        Entry("U", "Mut.u");
        Open();
        form->miShowAllMessages->setChecked(showAll);
        dialogs->Answer(TModalResult::mrNo);
        Current(0);
        form->ButtonExtract->click();
        std::vector<std::string> expected{Warning("Mut.u")};
        if (showAll)
            expected.push_back("Skipping file \"Mut.u\"");
        EXPECT_EQ(dialogs->Texts(), expected);
        EXPECT_EQ(dialogs->Shown[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(dialogs->Shown[0].Buttons, mbYesNoAll);
        if (showAll) {
            EXPECT_EQ(dialogs->Shown[1].Type, TMsgDlgType::mtInformation);
        }
        EXPECT_EQ(Status(), "File Skipped.");
        EXPECT_TRUE(InCache("U"));
        EXPECT_EQ(Lines().size(), 1u);
        // Entry appends, so without this the second round would write the U line twice.
        index = "[Cache]\n";
    }
}

// One queued answer has to serve three files. No to All skips them one by one, each with its own
// box as all messages are on; Yes to All moves the three without a further question.
TEST_F(ExtractionTest, ThreeCodePackagesWithNoToAllAndYesToAll)
{
    for (const TModalResult answer : {TModalResult::mrNoToAll, TModalResult::mrYesToAll}) {
        SCOPED_TRACE(int(answer));
        index = "[Cache]\n";
        Entry("U1", "one.u");
        Entry("U2", "two.u");
        Entry("U3", "three.u");
        Open();
        form->miShowAllMessages->setChecked(true);
        form->ListBoxCache->selectAll();
        dialogs->Answer(answer);
        form->ButtonExtract->click();
        if (answer == TModalResult::mrNoToAll) {
            EXPECT_EQ(dialogs->Texts(),
                      (std::vector<std::string>{Warning("three.u"), "Skipping file \"three.u\"",
                                                "Skipping file \"two.u\"", "Skipping file \"one.u\""}));
            EXPECT_EQ(Lines().size(), 3u);
            EXPECT_TRUE(InCache("U1") && InCache("U2") && InCache("U3"));
            EXPECT_EQ(Status(), "Extracted 0 file(s).");
        } else {
            EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{Warning("three.u")}));
            EXPECT_TRUE(Lines().empty());
            EXPECT_TRUE(fx.Exists("Game/System/one.u") && fx.Exists("Game/System/two.u")
                        && fx.Exists("Game/System/three.u"));
            EXPECT_EQ(Status(), "Extracted 3 file(s).");
        }
    }
}

// FAskDoUCCExportCache says that the import question is still to be asked. The answer clears it,
// so the next command on the same form brings the warning alone. With gkKestrun the question does
// not come up and the flag stays set.
TEST_F(ExtractionTest, TheImportQuestionIsAskedOnceAcrossCommandsAndOnlyForTheServedGame)
{
    Entry("U1", "one.u");
    Entry("U2", "two.u");
    Open();
    form->FAskDoUCCExportCache = true;
    form->miDoUCCExportCache->setChecked(true);
    dialogs->Answer(TModalResult::mrYes); // the warning
    dialogs->Answer(TModalResult::mrNo);  // the import question
    Current(LineOf("two.u"));
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{Warning("two.u"), ImportQuestion}));
    EXPECT_EQ(dialogs->Shown[1].Buttons, mbYesNo);
    EXPECT_FALSE(form->FAskDoUCCExportCache);
    EXPECT_FALSE(form->miDoUCCExportCache->isChecked());
    // A later command asks the warning alone.
    dialogs->Answer(TModalResult::mrYes);
    Current(LineOf("one.u"));
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Shown.size(), 3u);
    EXPECT_EQ(Status(), "Extracted 1 file(s).");

    // Another game kind is never asked.
    index = "[Cache]\n";
    Entry("U3", "three.u");
    Open();
    form->FGameKind = gkKestrun;
    form->FAskDoUCCExportCache = true;
    dialogs->Answer(TModalResult::mrYes);
    Current(0);
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{Warning("three.u")}));
    EXPECT_TRUE(form->FAskDoUCCExportCache);
}

// Extract To copies: cache file, index line and list line stay, so the same line can be extracted
// again. The second run into the same folder meets the first copy and is refused.
TEST_F(ExtractionTest, ExtractToCopiesAndThenFindsTheFileThere)
{
    Entry("K1", "Rock.utx");
    Open();
    const std::string out = fx.MakeDir("out");
    const std::string before = Index();
    Current(0);
    dialogs->AnswerPath(out + "/"); // the trailing delimiter is dropped
    form->miExtractTo->trigger();
    EXPECT_EQ(dialogs->Shown.size(), 1u);
    EXPECT_EQ(dialogs->Shown[0].Kind, DialogKind::SelectDirectory);
    EXPECT_EQ(fx.Read("out/Rock.utx"), "data of K1");
    EXPECT_TRUE(InCache("K1"));
    EXPECT_EQ(Index(), before);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Status(), "Extracted 1 file(s).");
    // Still held after the command; it reads empty after the plain Extract at the end.
    EXPECT_TRUE(form->ExtractToFolder == out);

    dialogs->AnswerPath(out);
    form->miExtractTo->trigger();
    ASSERT_EQ(dialogs->Shown.size(), 3u);
    EXPECT_EQ(dialogs->Shown[2].Type, TMsgDlgType::mtError);
    EXPECT_EQ(dialogs->Shown[2].Text, "Could not extract \"" + out + "/Rock.utx\". File Already exists.");
    EXPECT_EQ(Status(), "Error extracting file.");
    // A plain Extract afterwards moves again: the folder chosen lasts one command only.
    fx.MakeDir("Game/Textures");
    form->ButtonExtract->click();
    EXPECT_TRUE(fx.Exists("Game/Textures/Rock.utx"));
    EXPECT_TRUE(form->ExtractToFolder.empty());
}

TEST_F(ExtractionTest, ExtractToCancelledExtractsNothing)
{
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.uax");
    Open();
    // With Textures present, a cancel that fell through to a plain Extract would succeed and be
    // caught below.
    fx.MakeDir("Game/Textures");
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several);
        form->SetStatusText("before");
        if (several)
            form->ListBoxCache->selectAll();
        else
            Current(0);
        dialogs->AnswerPath(std::nullopt);
        form->miExtractTo->trigger();
        EXPECT_EQ(Status(), "Action Cancelled");
        EXPECT_EQ(Lines().size(), 2u);
        EXPECT_TRUE(InCache("K1") && InCache("K2"));
    }
    EXPECT_FALSE(fx.Exists("Game/Textures/Rock.utx"));
}

// Answering No to creating the folder brings the folder dialog back and does not cancel the
// command. Yes creates it together with its missing parent, and the walk then copies both files
// there.
TEST_F(ExtractionTest, ExtractToOffersToCreateAMissingFolder)
{
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.uax");
    Open();
    const std::string target = fx.Root + "new/deeper";
    form->ListBoxCache->selectAll();
    dialogs->AnswerPath(target);
    dialogs->Answer(TModalResult::mrNo); // the dialog comes again
    dialogs->AnswerPath(target);
    dialogs->Answer(TModalResult::mrYes);
    form->miExtractTo->trigger();
    // The folder dialog is recorded with an empty text, so this reads as dialog, question, dialog,
    // question.
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"", CreateDirectoryQuestion, "", CreateDirectoryQuestion}));
    EXPECT_EQ(dialogs->Shown[1].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(dialogs->Shown[1].Buttons, mbYesNo);
    EXPECT_TRUE(fx.Exists("new/deeper/Rock.utx") && fx.Exists("new/deeper/Wind.uax"));
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
    EXPECT_TRUE(dialogs->AllAnswersUsed());
}

// The mod's own folder for the type comes first and the game's is the fallback. Rock.utx goes
// while MyMod has no Textures and lands in the game's; Moss.utx goes once the mod has one and
// lands there. The folder is looked for again at each command, so no refresh is needed in between.
TEST_F(ExtractionTest, AModWithoutAndWithTheTypesFolder)
{
    fx.MakeDir("Game/Textures");
    fx.MakeDir("Game/MyMod/Maps");
    Entry("K1", "Rock.utx");
    Entry("K2", "Moss.utx");
    Open();
    form->cmbMod->setCurrentIndex(1);
    ASSERT_EQ(form->cmbMod->currentText().toStdString(), "MyMod");
    Current(LineOf("Rock.utx"));
    form->ButtonExtract->click();
    EXPECT_TRUE(fx.Exists("Game/Textures/Rock.utx")); // no question
    fx.MakeDir("Game/MyMod/Textures");
    Current(LineOf("Moss.utx"));
    form->ButtonExtract->click();
    EXPECT_TRUE(fx.Exists("Game/MyMod/Textures/Moss.utx"));
    EXPECT_TRUE(dialogs->Shown.empty());
}

// A mod is selected, and neither it nor the game has Sounds. Yes accepts the game's folder, which
// is missing too, so the write fails; No skips the file. Plain answers hold for one file, to-all
// answers for the rest of the walk.
TEST_F(ExtractionTest, TheMissingFolderQuestionWithEachAnswer)
{
    const auto question = [this] {
        return "Folder '" + fx.Game
               + "Sounds' does not exist\\nWould you like to extract to the default GD folder for "
                 "this file type?";
    };
    const auto writeFailed = [this](const std::string& name) {
        return "Could not extract \"" + fx.Game + "Sounds/" + name + "\". Write operation failed.";
    };
    struct Case {
        TModalResult Answer;
        std::vector<std::string> Texts; // after the question
        std::string Status;
    };
    const std::vector<Case> cases{
        {TModalResult::mrYes, {writeFailed("b.uax")}, "Extracted 0 file(s)."},
        {TModalResult::mrNo, {"Skipping file \"b.uax\""}, "Extracted 0 file(s)."},
        {TModalResult::mrNoToAll, {"Skipping file \"b.uax\"", "Skipping file \"a.uax\""}, "Extracted 0 file(s)."},
        {TModalResult::mrYesToAll, {writeFailed("b.uax"), writeFailed("a.uax")}, "Extracted 0 file(s)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Answer));
        index = "[Cache]\n";
        fx.MakeDir("Game/MyMod/Maps");
        Entry("A", "a.uax");
        Entry("B", "b.uax");
        Open();
        form->miShowAllMessages->setChecked(true);
        form->cmbMod->setCurrentIndex(1);
        form->ListBoxCache->selectAll();
        dialogs->Answer(c.Answer);
        if (c.Answer == TModalResult::mrYes || c.Answer == TModalResult::mrNo)
            dialogs->Answer(c.Answer); // asked again for the second file
        form->ButtonExtract->click();
        // For Yes the full sequence is question, failed b.uax, question, failed a.uax; for Yes to
        // All it is question, failed b.uax, failed a.uax.
        std::vector<std::string> expected{question()};
        expected.insert(expected.end(), c.Texts.begin(), c.Texts.end());
        if (c.Answer == TModalResult::mrYes)
            expected.insert(expected.end(), {question(), writeFailed("a.uax")});
        if (c.Answer == TModalResult::mrNo)
            expected.insert(expected.end(), {question(), "Skipping file \"a.uax\""});
        EXPECT_EQ(dialogs->Texts(), expected);
        EXPECT_EQ(dialogs->Shown[0].Buttons, mbYesNoAll);
        EXPECT_EQ(Status(), c.Status);
        EXPECT_TRUE(InCache("A") && InCache("B"));
        EXPECT_EQ(Lines().size(), 2u);
    }
}

// With no mod selected there is no other folder to offer, so the write fails at once without a
// question, and the missing folder is not created.
TEST_F(ExtractionTest, TheGameFolderEntryAsksNoQuestionForAMissingFolder)
{
    Entry("A", "a.uax");
    Open();
    Current(0);
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Could not extract \"" + fx.Game + "Sounds/a.uax\". Write operation failed."}));
    EXPECT_EQ(Status(), "Error extracting file.");
    EXPECT_TRUE(InCache("A"));
    EXPECT_FALSE(fx.Exists("Game/Sounds"));
}

// The destination's content, the cache file and the list line all stay as they were when the name
// is already taken.
TEST_F(ExtractionTest, AnExistingDestinationIsNeverReplaced)
{
    fx.Write("Game/Textures/Rock.utx", "the user's own");
    Entry("K1", "Rock.utx");
    Open();
    Current(0);
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Could not extract \"" + fx.Game
                                                          + "Textures/Rock.utx\". File Already exists."}));
    EXPECT_EQ(fx.Read("Game/Textures/Rock.utx"), "the user's own");
    EXPECT_TRUE(InCache("K1"));
    EXPECT_EQ(Lines().size(), 1u);
}

// The list line carries the key, and the name is read from the index when the command runs. An
// empty name has no extension, so the destination comes out as the game folder with nothing after
// it, where the write fails.
TEST_F(ExtractionTest, AKeyWhoseIndexLineIsGone)
{
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.u");
    Open();
    fx.Write("Game/Cache/Cache.ini", "[Cache]\n");
    Current(0);
    form->ButtonExtract->click();
    // No ".u" question: the name reads empty; the destination is the folder itself.
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Could not extract \"" + fx.Game + "\". Write operation failed."}));
    EXPECT_EQ(Status(), "Error extracting file.");
    EXPECT_TRUE(InCache("K1"));
}

// ---- Names and indexes from outside ----------------------------------------------------------

TEST_F(ExtractionTest, ANameThatIsNotAPlainFileNameIsRefusedBeforeAnyQuestion)
{
    // Both folders exist, so a refusal below is due to the name and not to a missing folder.
    fx.MakeDir("Game/Textures");
    fx.MakeDir("Game/System");
    // Path separators of either kind, wildcards and the two dot names. Two of them end in .u and
    // would bring the warning if the name were checked later.
    const std::vector<std::string> names{"../evil.utx", "sub/x.utx", "a\\b.u", "*.utx", "what?.u", ".", ".."};
    for (size_t i = 0; i < names.size(); ++i)
        Entry(std::string("K") + std::to_string(i), names[i]);
    Open();
    form->miShowAllMessages->setChecked(true);
    form->ListBoxCache->selectAll();
    form->ButtonExtract->click();
    std::vector<std::string> expected;
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        expected.push_back("Could not extract \"" + *name + "\". The name is not a plain file name.");
    EXPECT_EQ(dialogs->Texts(), expected);
    for (const ShownDialog& shown : dialogs->Shown)
        EXPECT_EQ(shown.Type, TMsgDlgType::mtError);
    EXPECT_EQ(Status(), "Extracted 0 file(s).");
    EXPECT_EQ(Lines().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_TRUE(InCache(std::string("K") + std::to_string(i)));
    // Behind a type folder, "../evil.utx" would land in Game/evil.utx; behind the game folder
    // itself, beside Game.
    EXPECT_FALSE(fx.Exists("evil.utx"));
    EXPECT_FALSE(fx.Exists("Game/evil.utx"));
    EXPECT_EQ(Index(), index);
}

// A move has to take the entry's line out of the index, so it is refused before the file is
// touched when the index cannot be rewritten. A copy changes nothing there and goes ahead.
TEST_F(ExtractionTest, AnIndexThatCannotBeRewrittenRefusesTheMoveButNotTheCopy)
{
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    const std::string indexPath = fx.Game + "Cache/Cache.ini";
    // Spoil runs after Open, so the list is filled from a good index and the trouble starts just
    // before the command.
    struct Case {
        std::string What;
        std::function<void()> Spoil;
    };
    // Putting a new file in place of a linked one would cut the tie between the two names; a
    // linked index is refused like a read-only one.
    const std::vector<Case> cases{
        {"read-only", [&] { ::chmod(indexPath.c_str(), 0444); }},
        {"symbolic link",
         [&] {
             fx.Write("elsewhere.ini", index);
             ::unlink(indexPath.c_str());
             ::symlink((fx.Root + "elsewhere.ini").c_str(), indexPath.c_str());
         }},
        {"hard link", [&] { ::link(indexPath.c_str(), (fx.Root + "second-name.ini").c_str()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        fx.Write("Game/Cache/K1.uxx", "data of K1");
        ::unlink((fx.Root + "second-name.ini").c_str());
        ::unlink(indexPath.c_str());
        // The old path has to be removed before this write: after the symbolic link round the text
        // would otherwise go through the link into elsewhere.ini, and the path would remain a
        // link.
        fx.Write("Game/Cache/Cache.ini", index);
        Open();
        c.Spoil();
        Current(0);
        form->ButtonExtract->click();
        EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"Could not update " + indexPath}));
        EXPECT_EQ(Status(), "Error extracting file.");
        EXPECT_TRUE(InCache("K1"));
        EXPECT_FALSE(fx.Exists("Game/Textures/Rock.utx"));
        EXPECT_EQ(Lines().size(), 1u);
        // Extract To... leaves the index alone, so it still copies.
        const std::string out = fx.MakeDir("out-" + std::to_string(&c - cases.data()));
        // The folder is numbered by the case's place in the vector, 0 to 2. In a shared folder the
        // second copy would be refused because the file exists.
        dialogs->AnswerPath(out);
        form->miExtractTo->trigger();
        EXPECT_TRUE(fx.Exists("out-" + std::to_string(&c - cases.data()) + "/Rock.utx"));
        ::chmod(indexPath.c_str(), 0644);
    }
}

// The move is not undone when the index cannot be rewritten afterwards: the files stay where they
// went, the index keeps their lines, and their list lines show them as missing files.
TEST_F(ExtractionTest, ARewriteThatFailsAfterTheMovesLeavesTheirLinesAsMissingFiles)
{
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.utx");
    Open();
    const std::string before = Index();
    form->ListBoxCache->selectAll();
    {
        // The moves go through under the limit, while the new index does not fit. The block lifts
        // the limit before the results are checked.
        const FileSizeLimit limit(4);
        form->ButtonExtract->click();
    }
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Could not update " + fx.Game + "Cache/Cache.ini" + ExtractedKeptLines}));
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
    // A failed rewrite must not leave half an index behind.
    EXPECT_EQ(Index(), before);
    EXPECT_FALSE(InCache("K1") || InCache("K2"));
    EXPECT_EQ(fx.Read("Game/Textures/Rock.utx"), "data of K1");
    EXPECT_EQ(fx.Read("Game/Textures/Wind.utx"), "data of K2");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{MissingFileLinePrefix + "Rock.utx", MissingFileLinePrefix + "Wind.utx"}));
    for (int i = 0; i < form->ListBoxCache->count(); ++i)
        EXPECT_FALSE(HasCacheKey(*form->ListBoxCache->item(i)));
}

// ---- Whole-cache commands: one reading of the index, its deletions in batches ----------------

namespace {

// A cache of `count` entries "F000" ... with files in the Textures type, in an index of CRLF lines
// with a comment before and another section after the entries.
struct ManyEntries {
    // The tests compare the whole index, so a rewrite that changed the CRLF line ends or dropped
    // the comment would fail.
    std::string Head = "; written by the game\r\n[Cache]\r\n";
    // The same key as the first entry: a deletion that ignored sections would remove this line as
    // well.
    std::string Tail = "[Other]\r\nF000=not this one\r\n";
    std::vector<std::string> Lines; // each entry's index line, its line end included

    // One date for all files means no separators, so the list has exactly count lines. Keys are F
    // and three digits, which holds for counts up to 1000; IndexWithout relies on the four
    // characters.
    ManyEntries(GameFixture& fx, int count)
    {
        fx.MakeDir("Game/Textures");
        for (int i = 0; i < count; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "F%03d", i);
            fx.Write("Game/Cache/" + std::string(key) + ".uxx", key);
            fx.SetTime("Game/Cache/" + std::string(key) + ".uxx", T0);
            Lines.push_back(std::string(key) + "=" + key + ".utx\r\n");
        }
    }
    // The expected index once the entries in gone have left, the other lines in their first order.
    // The key is cut from the line, "F012" from "F012=F012.utx"; an empty set gives the full
    // index.
    std::string IndexWithout(const std::set<std::string>& gone) const
    {
        std::string text = Head;
        for (const std::string& line : Lines)
            if (!gone.contains(line.substr(0, 4)))
                text += line;
        return text + Tail;
    }
};

} // namespace

// Index lines are deleted in batches of at most 256, so 257 entries are the fewest that need a
// second one. The check runs inside the list's own signal and not just at the end, so a batch that
// left the list before it reached the disk would be seen.
TEST_F(ExtractionTest, ABatchBoundaryLeavesTheIndexByteExactButForTheRemovedLines)
{
    const ManyEntries many(fx, 257);
    index = many.IndexWithout({});
    Open();
    ASSERT_EQ(Lines().size(), 257u);
    // A batch is written before its lines leave the list: the index then lacks exactly the lines of
    // the entries gone so far, every other byte as it was.
    std::set<std::string> gone;
    std::vector<int> removals;
    // The signal comes before the rows go, so the items can still be asked for their keys.
    QObject::connect(form->ListBoxCache->model(), &QAbstractItemModel::rowsAboutToBeRemoved, form.get(),
                     [&](const QModelIndex&, int first, int last) {
                         for (int row = first; row <= last; ++row)
                             gone.insert(CacheKeyOf(*form->ListBoxCache->item(row)));
                         removals.push_back(last - first + 1);
                         // gone already includes the rows about to leave, so their lines have to
                         // be off the disk by now.
                         EXPECT_EQ(Index(), many.IndexWithout(gone));
                     });
    form->ListBoxCache->selectAll();
    form->ButtonExtract->click();
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_EQ(gone.size(), 257u);
    EXPECT_GE(removals.size(), 2u) << "257 entries are more than one batch";
    for (const int batch : removals)
        EXPECT_LE(batch, 256);
    EXPECT_EQ(Index(), many.Head + many.Tail);
    EXPECT_EQ(Status(), "Extracted 257 file(s).");
    EXPECT_EQ(fx.Read("Game/Textures/F256.utx"), "F256");
}

// 300 entries are more than one batch holds. The index is replaced between batches, so the next
// one has to start from the file as it is then; deleting from a text read when the command began
// would lose the NEW line.
TEST_F(ExtractionTest, AnIndexChangedByAnotherWriterBetweenBatchesKeepsTheNewLine)
{
    const ManyEntries many(fx, 300);
    index = many.IndexWithout({});
    Open();
    // After the first batch, the game writes its index anew with one more line.
    bool written = false;
    QObject::connect(form->ListBoxCache->model(), &QAbstractItemModel::rowsAboutToBeRemoved, form.get(),
                     [&](const QModelIndex&, int, int) {
                         if (written)
                             return;
                         written = true;
                         std::string text = Index();
                         // Nine characters are "[Cache]" with its CR and LF, so the new line
                         // becomes the first of the section.
                         text.insert(text.find("[Cache]\r\n") + 9, "NEW=new.utx\r\n");
                         fx.Write("game-writes.tmp", text);
                         // The rename puts a different file under the index's name in one step; a
                         // handle opened earlier would still see the old one.
                         ASSERT_EQ(
                             ::rename((fx.Root + "game-writes.tmp").c_str(), (fx.Game + "Cache/Cache.ini").c_str()), 0);
                     });
    form->ListBoxCache->selectAll();
    form->ButtonExtract->click();
    EXPECT_TRUE(written);
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_EQ(Index(), many.Head + "NEW=new.utx\r\n" + many.Tail);
    EXPECT_EQ(Status(), "Extracted 300 file(s).");
}

// Other programs can read the index while a question waits, so the moves made so far are written
// out before the box appears. The entry answered No must not be caught up in that batch.
TEST_F(ExtractionTest, AnEntryAnsweredNoKeepsItsLineWhenTheBatchIsWritten)
{
    fx.MakeDir("Game/Textures");
    Entry("U1", "one.u");
    Entry("K", "k.utx");
    Entry("U3", "three.u");
    Open();
    form->ListBoxCache->selectAll();
    // The walk meets three.u first, so No goes to U3 and Yes to U1; k.utx between them asks
    // nothing.
    dialogs->Answer(TModalResult::mrNo);
    dialogs->Answer(TModalResult::mrYes);
    std::string indexAtSecondQuestion;
    std::vector<std::string> linesAtSecondQuestion;
    // Both states are copied while the second box is up, because by the end of the command one.u
    // has gone as well.
    dialogs->OnShow = [&](const ShownDialog& shown) {
        if (shown.Text == Warning("one.u")) {
            indexAtSecondQuestion = Index();
            linesAtSecondQuestion = Lines();
        }
    };
    form->ButtonExtract->click();
    // The box waited for the batch that holds K: K's line is gone, U3's answered No is there.
    EXPECT_EQ(indexAtSecondQuestion, "[Cache]\nU1=one.u\nU3=three.u\n");
    ASSERT_EQ(linesAtSecondQuestion.size(), 2u);
    EXPECT_TRUE(EndsWith(linesAtSecondQuestion[1], "- three.u"));
    EXPECT_EQ(Index(), "[Cache]\nU3=three.u\n");
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(EndsWith(Lines()[0], "- three.u"));
    EXPECT_TRUE(InCache("U3"));
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
}

// ---- Files that another program changes during the command ---------------------------------

TEST_F(ExtractionTest, ACacheFileRemovedMeanwhileIsThatEntrysFailureAndTheWalkGoesOn)
{
    // The walk takes c.utx, mut.u, b.utx, a.utx. B's file is removed during the question about
    // mut.u, after the list was filled and before the walk gets to it.
    fx.MakeDir("Game/Textures");
    Entry("A", "a.utx");
    Entry("B", "b.utx");
    Entry("U", "mut.u");
    Entry("C", "c.utx");
    Open();
    form->ListBoxCache->selectAll();
    dialogs->Answer(TModalResult::mrYes);
    dialogs->OnShow = [&](const ShownDialog& shown) {
        if (shown.Text == Warning("mut.u"))
            ::unlink((fx.Game + "Cache/B.uxx").c_str());
    };
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{Warning("mut.u"), "Selected entry \"b.utx\" is not found in the cache folder.  "
                                                          "You may need to validate your cache."}));
    EXPECT_TRUE(fx.Exists("Game/Textures/a.utx") && fx.Exists("Game/Textures/c.utx") && fx.Exists("Game/System/mut.u"));
    EXPECT_FALSE(fx.Exists("Game/Textures/b.utx"));
    EXPECT_EQ(Index(), "[Cache]\nB=b.utx\n");
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_TRUE(EndsWith(Lines()[0], "- b.utx"));
    EXPECT_EQ(Status(), "Extracted 3 file(s).");
}

// What was known of a folder earlier in the walk is not enough to move a file into it. c.utx goes
// to Textures while a.utx is absent there; the file written during the question must still stop
// the move of A.
TEST_F(ExtractionTest, ADestinationFileCreatedMeanwhileIsNotOverwritten)
{
    fx.MakeDir("Game/Textures");
    Entry("A", "a.utx");
    Entry("U", "mut.u");
    Entry("C", "c.utx"); // read the Textures folder before the other program writes into it
    Open();
    form->ListBoxCache->selectAll();
    dialogs->Answer(TModalResult::mrYes);
    dialogs->OnShow = [&](const ShownDialog& shown) {
        if (shown.Text == Warning("mut.u"))
            fx.Write("Game/Textures/a.utx", "the other program's");
    };
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{Warning("mut.u"),
                                        "Could not extract \"" + fx.Game + "Textures/a.utx\". File Already exists."}));
    EXPECT_EQ(fx.Read("Game/Textures/a.utx"), "the other program's");
    EXPECT_TRUE(InCache("A"));
    EXPECT_EQ(Index(), "[Cache]\nA=a.utx\n");
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
}

// ---- A batch that cannot be written ------------------------------------------------------------

// The index made read-only by someone else in mid-command: the batch written before the change
// stays written; the next batch fails, its files stay where they went and their lines show them as
// missing; every later entry that would move is refused with the index's text; the end says once
// what became of the moved files.
TEST_F(ExtractionTest, AnIndexMadeReadOnlyInMidCommand)
{
    // From the bottom up: c.utx moves, and C's deletion is written before the question for one.u,
    // during which the index turns read-only. one.u and b.utx still move. The write due at the
    // question for two.u fails, so two.u, though answered Yes, and a.utx are refused.
    fx.MakeDir("Game/Textures");
    Entry("A", "a.utx");
    Entry("U2", "two.u");
    Entry("B", "b.utx");
    Entry("U1", "one.u");
    Entry("C", "c.utx");
    Open();
    const std::string indexPath = fx.Game + "Cache/Cache.ini";
    form->ListBoxCache->selectAll();
    dialogs->Answer(TModalResult::mrYes);
    dialogs->Answer(TModalResult::mrYes);
    dialogs->OnShow = [&](const ShownDialog& shown) {
        if (shown.Text == Warning("one.u"))
            ::chmod(indexPath.c_str(), 0444);
    };
    form->ButtonExtract->click();
    const std::string failed = "Could not update " + indexPath;
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{Warning("one.u"), Warning("two.u"), failed, failed,
                                                          failed + ExtractedKeptLines}));
    // c.utx, one.u and b.utx count, as they reached their destination even where the index line
    // stayed.
    EXPECT_EQ(Status(), "Extracted 3 file(s).");
    EXPECT_TRUE(fx.Exists("Game/Textures/c.utx") && fx.Exists("Game/Textures/b.utx") && fx.Exists("Game/System/one.u"));
    EXPECT_TRUE(InCache("A") && InCache("U2"));
    EXPECT_EQ(Index(), "[Cache]\nA=a.utx\nU2=two.u\nB=b.utx\nU1=one.u\n");
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(EndsWith(lines[0], "- a.utx") && HasCacheKey(*form->ListBoxCache->item(0)));
    EXPECT_TRUE(EndsWith(lines[1], "- two.u") && HasCacheKey(*form->ListBoxCache->item(1)));
    EXPECT_EQ(lines[2], MissingFileLinePrefix + "b.utx");
    EXPECT_EQ(lines[3], MissingFileLinePrefix + "one.u");
}

// The same outcome as under the file size limit, on a disk that is full. Cache and Textures share
// that disk, so a move is a rename and needs no room for the data, while a new index does.
TEST_F(ExtractionTest, AFullDiskLeavesTheMovedFilesWhereTheyWentWithTheirLines)
{
    // Mounted before the entries are made, since a mount hides what lies under its mount point.
    const SmallDisk disk(fx.Game, "256k");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Error();
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.utx");
    Open();
    const std::string before = Index();
    disk.Fill();
    form->ListBoxCache->selectAll();
    form->ButtonExtract->click();
    EXPECT_EQ(dialogs->Texts(),
              (std::vector<std::string>{"Could not update " + fx.Game + "Cache/Cache.ini" + ExtractedKeptLines}));
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
    EXPECT_EQ(Index(), before);
    EXPECT_EQ(fx.Read("Game/Textures/Rock.utx"), "data of K1");
    EXPECT_EQ(fx.Read("Game/Textures/Wind.utx"), "data of K2");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{MissingFileLinePrefix + "Rock.utx", MissingFileLinePrefix + "Wind.utx"}));
    // The form is a fixture member and would outlive the local disk, so it is released while the
    // game folder is still mounted.
    form.reset();
}

// ---- The list after the command -------------------------------------------------------------

TEST_F(ExtractionTest, ThePreviewLabelKeepsItsTextAfterTheLineHasGone)
{
    // The middle line goes first and the rest together, so the label is checked with lines left
    // and with an empty list.
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.utx");
    Entry("K3", "Moss.utx");
    Open();
    form->ListBoxCache->setCurrentRow(1); // a click on the line
    const std::string label = "Selected item will extract to: " + fx.Game + "Textures/Wind.utx";
    ASSERT_EQ(form->lblExtractTo->text().toStdString(), label);
    // Removing the current row makes the list widget pick another current line; that change must
    // not rewrite the label.
    form->ButtonExtract->click();
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_EQ(form->lblExtractTo->text().toStdString(), label);
    form->ListBoxCache->selectAll();
    form->ButtonExtract->click();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(form->lblExtractTo->text().toStdString(), label);
    EXPECT_TRUE(dialogs->Shown.empty());
}

// The lines that stay after the walk (here: those whose destination exists) keep their selection,
// however many separate ranges the user selected.
TEST_F(ExtractionTest, TheLinesThatStayKeepTheirSelection)
{
    // Two patterns: the whole list as one range, then 70 ranges of one line each.
    for (const bool everyOther : {false, true}) {
        SCOPED_TRACE(everyOther ? "every other line" : "every line");
        index = "[Cache]\n";
        fx.MakeDir("Game/Textures");
        std::set<std::string> staying;
        for (int i = 0; i < 140; ++i) {
            // The last letter keeps the rounds apart: files that the first round moved to Textures
            // would otherwise block those of the second.
            std::string key = "E";
            key += std::to_string(1000 + i) + (everyOther ? "o" : "a");
            Entry(key, key + ".utx");
            // A file already at the destination makes the entry stay. Multiples of 7 from 0 to 133
            // are 20 entries. In the other round i must also be even, or the line would not be
            // selected, which leaves the multiples of 14 up to 126, 10 entries.
            if (i % 7 == 0 && (!everyOther || i % 2 == 0)) {
                fx.Write("Game/Textures/" + key + ".utx", "the user's own");
                staying.insert(key);
            }
        }
        Open();
        form->ListBoxCache->clearSelection();
        // Row and i are the same number here, as equal dates bring no separators.
        for (int row = 0; row < 140; ++row)
            form->ListBoxCache->item(row)->setSelected(!everyOther || row % 2 == 0);
        form->ButtonExtract->click();
        std::set<std::string> selected;
        for (const QListWidgetItem* item : form->ListBoxCache->selectedItems())
            selected.insert(CacheKeyOf(*item));
        EXPECT_EQ(selected, staying);
        // With every other line selected, 70 unselected and 10 refused lines make 80; with all
        // selected, the 20 refused ones remain.
        EXPECT_EQ(form->ListBoxCache->count(), everyOther ? int(70 + staying.size()) : int(staying.size()));
        EXPECT_EQ(dialogs->Shown.size(), staying.size());
    }
}
