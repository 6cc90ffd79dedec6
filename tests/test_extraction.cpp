// Extraction: Extract, Extract To..., the one-line path and the walk, the questions, the texts,
// and that nothing is ever lost.

#include "cache/CacheLines.h"
#include "platform/SelectDirectory.h"
#include "platform/Text.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const time_t T0 = LocalTime(2009, 3, 7, 21, 4, 36);

const std::string SeparatorWarning = "The dashed lines are separators to help identify which cache items were "
                                     "downloaded for a given file.  You can't extract them";

std::string Warning(const std::string& name)
{
    return "Extracting .u files can result in \"Version Mismatch\" error on some servers.  Are you sure you want to "
           "extract "
           + name + "\"?";
}
const std::string ImportQuestion = "Do you wish to import any items from the .u file (such as Mutators) into GD?";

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
    std::string Index() const { return fx.Read("Game/Cache/Cache.ini"); }
    bool InCache(const std::string& key) const { return fx.Exists("Game/Cache/" + key + ".uxx"); }
    std::string Game() const { return fx.Game; }
};

} // namespace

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
    form->ListBoxCache->selectionModel()->setCurrentIndex(form->ListBoxCache->model()->index(1, 0),
                                                          QItemSelectionModel::Clear);
    ASSERT_TRUE(form->ListBoxCache->selectedItems().empty());
    form->ButtonExtract->click();
    EXPECT_TRUE(fx.Exists("Game/Textures/b.utx"));
    EXPECT_EQ(Status(), "Extracted 1 file(s).");
}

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
        index = "[Cache]\n";
    }
}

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
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{"", CreateDirectoryQuestion, "", CreateDirectoryQuestion}));
    EXPECT_EQ(dialogs->Shown[1].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(dialogs->Shown[1].Buttons, mbYesNo);
    EXPECT_TRUE(fx.Exists("new/deeper/Rock.utx") && fx.Exists("new/deeper/Wind.uax"));
    EXPECT_EQ(Status(), "Extracted 2 file(s).");
    EXPECT_TRUE(dialogs->AllAnswersUsed());
}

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
    fx.MakeDir("Game/Textures");
    fx.MakeDir("Game/System");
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
    EXPECT_FALSE(fx.Exists("evil.utx"));
    EXPECT_FALSE(fx.Exists("Game/evil.utx"));
    EXPECT_EQ(Index(), index);
}

TEST_F(ExtractionTest, AnIndexThatCannotBeRewrittenRefusesTheMoveButNotTheCopy)
{
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    const std::string indexPath = fx.Game + "Cache/Cache.ini";
    struct Case {
        std::string What;
        std::function<void()> Spoil;
    };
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
        dialogs->AnswerPath(out);
        form->miExtractTo->trigger();
        EXPECT_TRUE(fx.Exists("out-" + std::to_string(&c - cases.data()) + "/Rock.utx"));
        ::chmod(indexPath.c_str(), 0644);
    }
}

TEST_F(ExtractionTest, ARewriteThatFailsAfterTheMovePutsTheFileBack)
{
    fx.MakeDir("Game/Textures");
    Entry("K1", "Rock.utx");
    Entry("K2", "Wind.utx");
    Open();
    const std::string before = Index();
    form->ListBoxCache->selectAll();
    {
        const FileSizeLimit limit(8);
        form->ButtonExtract->click();
    }
    const std::string failed = "Could not update " + fx.Game + "Cache/Cache.ini";
    EXPECT_EQ(dialogs->Texts(), (std::vector<std::string>{failed, failed}));
    EXPECT_EQ(Status(), "Extracted 0 file(s).");
    // Nothing lost: each file is back in the cache beside its index line.
    EXPECT_EQ(Index(), before);
    EXPECT_TRUE(InCache("K1") && InCache("K2"));
    EXPECT_FALSE(fx.Exists("Game/Textures/Rock.utx") || fx.Exists("Game/Textures/Wind.utx"));
    EXPECT_EQ(Lines().size(), 2u);
}
