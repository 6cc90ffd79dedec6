// The import of a code package's items through the game's ucc: the two runs in one window, the mod
// option, the status texts, and command-line pieces that are refused.

#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Shared set-up for the import tests. The form is declared after owned, so it is destroyed before
// the game folder it works on. A test writes its files, opens the form, arms CloseResultsWindows
// and only then starts the import, which shows modal windows and returns once they are closed.
struct ImportTest : ::testing::Test {
    std::unique_ptr<GameFixture> owned = std::make_unique<GameFixture>();
    GameFixture* fx = owned.get();
    std::unique_ptr<TFormMain> form;
    ScriptedDialogs* dialogs = nullptr;
    std::vector<std::string> memoAtClose;   // the memo's text at each close
    std::vector<std::string> statusAtClose; // the status line at each close

    // The stand-in ucc of the game folder: records its arguments one per line and prints them.
    void WriteUcc(const std::string& gameRelative = "Game/")
    {
        // Appending keeps both runs in one record, in the order they ran. One line per argument
        // shows that a path with a blank arrived as a single argument.
        fx->WriteScript(gameRelative + "System/ucc", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + fx->Root
                                                         + "ucc-args'; done\necho \"ucc $1 ran\"\n");
    }
    std::string Recorded() const { return fx->Read("ucc-args"); }

    // Starts again on a game folder of its own.
    void Fresh()
    {
        // The form goes first, as it still uses the old fixture. The dialogs pointer keeps its old
        // value until the next Open sets it again.
        form.reset();
        owned = std::make_unique<GameFixture>();
        fx = owned.get();
        memoAtClose.clear();
        statusAtClose.clear();
    }

    void Open()
    {
        form = fx->QuietForm();
        Quiet();
    }
    // A window whose program lies in `gameRelative` + "System/", on the served game recognised there.
    void OpenIn(const std::string& gameRelative)
    {
        for (const char* marker : {"D3DDrv.int", "GD-Offices.int", "ZREngine.u"})
            fx->Write(gameRelative + "System/" + marker);
        fx->WriteRegistry(
            "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
            "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
        form = std::make_unique<TFormMain>(fx->Services(gameRelative + "System/GDQuarnel"));
        Quiet();
    }
    void Quiet()
    {
        dialogs = fx->Dialogs;
        form->miShowAllMessages->setChecked(false);
        form->FAskDoUCCExportCache = false;
    }

    // Closes the results window after each of its next `count` showings, once the run is over,
    // noting what it showed.
    void CloseResultsWindows(int count, int showing = 1)
    {
        if (showing > count)
            return;
        WhenModal(
            [this, count, showing](QWidget* modal) {
                memoAtClose.push_back(Memo(modal));
                statusAtClose.push_back(form->StatusText());
                // Armed before the click, since closing the window lets the import go on to its
                // next run, whose window needs a watcher already waiting.
                CloseResultsWindows(count, showing + 1);
                modal->findChild<QPushButton*>("ButtonClose")->click();
            },
            [showing](QWidget* modal) {
                // Each showing writes one opening line.
                auto* close = modal->findChild<QPushButton*>("ButtonClose");
                // The second run's window still holds the first run's text, so an enabled button
                // alone could not tell the runs apart. On showing 2, a count of 1 means the second
                // run has not yet written its line, and the watcher goes on waiting.
                return close && close->isEnabled()
                       && QString::fromStdString(Memo(modal)).count("Executing '") == showing;
            });
    }
    static std::string Memo(QWidget* modal)
    {
        auto* memo = modal->findChild<QPlainTextEdit*>("MemoResults");
        // Without a memo the text is empty and counts no opening line, so a different modal window
        // is never taken for the results.
        return memo ? memo->toPlainText().toStdString() : std::string();
    }
};

} // namespace

TEST_F(ImportTest, TwoRunsInOneWindowWithBlanksInThePaths)
{
    // A game folder with a blank in its path.
    WriteUcc("My Game/");
    const std::string package = fx->Write("My Game/System/My Mutator.u");
    OpenIn("My Game/");
    ASSERT_EQ(form->FGameFolder, fx->Root + "My Game/");
    // The tool is named with a small "system" although the script lies in "System", and it still
    // has to run, so the lookup must cope with the difference in case.
    const std::string tool = "\"" + fx->Root + "My Game/system/ucc\"";
    const std::string quoted = "\"" + package + "\"";
    CloseResultsWindows(2);
    form->ExportDotUToGDCache(package);
    EXPECT_EQ(Recorded(), "dumpint\n" + package + "\nexportcache\n" + package + "\n");
    ASSERT_EQ(memoAtClose.size(), 2u);
    const std::string first = "Executing '" + tool + " dumpint " + quoted + "'...\n\nucc dumpint ran\n";
    const std::string second = "Executing '" + tool + " exportcache " + quoted + "'...\n\nucc exportcache ran\n";
    EXPECT_EQ(memoAtClose[0], first);
    EXPECT_EQ(memoAtClose[1], first + "\n" + second);
    EXPECT_EQ(statusAtClose,
              (std::vector<std::string>{"Calling ucc dumpint " + quoted, "Calling ucc exportcache " + quoted}));
    EXPECT_EQ(form->StatusText(), "Calling ucc exportcache " + quoted);
    EXPECT_TRUE(dialogs->Shown.empty());
}

TEST_F(ImportTest, TheModOptionOnlyForAModWithASystemFolder)
{
    struct Case {
        std::string What;
        int ModIndex;
        bool ModHasSystem;
        std::string Expected; // the recorded arguments of both runs
    };
    const std::string package = "PKG";
    // Only dumpint gets the option, and it arrives as one argument without quotes although the mod
    // name has a blank.
    const std::vector<Case> cases{
        {"game folder entry", 0, true, "dumpint\nPKG\nexportcache\nPKG\n"},
        {"mod without System", 1, false, "dumpint\nPKG\nexportcache\nPKG\n"},
        {"mod with System", 1, true, "dumpint\nPKG\n-mod=My Mod\nexportcache\nPKG\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Fresh(); // each case on a game folder of its own
        // Maps is made in each case, so the folder can be chosen as a mod even when it has no
        // System.
        fx->MakeDir("Game/My Mod/Maps");
        if (c.ModHasSystem)
            fx->MakeDir("Game/My Mod/System");
        WriteUcc();
        const std::string path = fx->Write("Game/System/Pack.u");
        Open();
        form->cmbMod->setCurrentIndex(c.ModIndex);
        CloseResultsWindows(2);
        form->ExportDotUToGDCache(path);
        std::string expected = c.Expected;
        // Each pass replaces one PKG, so two passes serve the two runs. The search starts from the
        // front each time, so the path must not contain PKG itself or the loop would never end.
        for (size_t at; (at = expected.find(package)) != std::string::npos;)
            expected.replace(at, package.size(), path);
        EXPECT_EQ(Recorded(), expected);
        const std::string quoted = "\"" + path + "\"";
        ASSERT_EQ(statusAtClose.size(), 2u);
        EXPECT_EQ(statusAtClose[0],
                  "Calling ucc dumpint " + quoted + (c.ModIndex && c.ModHasSystem ? " -mod=\"My Mod\"" : ""));
        EXPECT_EQ(statusAtClose[1], "Calling ucc exportcache " + quoted);
    }
}

TEST_F(ImportTest, APackageThatIsGoneDoesNothing)
{
    WriteUcc();
    Open();
    form->SetStatusText("before");
    // No window closer is armed, as neither call may open a results window: the first path does
    // not exist, the second is a folder with a package's name.
    form->ExportDotUToGDCache(fx->Game + "System/Gone.u");
    form->ExportDotUToGDCache(fx->MakeDir("Game/System/Folder.u"));
    EXPECT_EQ(form->StatusText(), "before");
    EXPECT_TRUE(dialogs->Shown.empty());
    EXPECT_FALSE(fx->Exists("ucc-args"));
}

TEST_F(ImportTest, AMissingUccStillShowsBothRuns)
{
    const std::string package = fx->Write("Game/System/Pack.u");
    Open();
    CloseResultsWindows(2);
    form->ExportDotUToGDCache(package);
    ASSERT_EQ(memoAtClose.size(), 2u);
    const std::string tool = "\"" + fx->Game + "system/ucc\"";
    const std::string quoted = "\"" + package + "\"";
    // A run that cannot start leaves just its opening line, and the import still goes on to
    // exportcache.
    EXPECT_EQ(memoAtClose[1], "Executing '" + tool + " dumpint " + quoted + "'...\n\nExecuting '" + tool
                                  + " exportcache " + quoted + "'...\n");
    EXPECT_TRUE(dialogs->Shown.empty());
}

TEST_F(ImportTest, APieceThatWouldSplitTheCommandLineIsRefused)
{
    struct Case {
        std::string What;
        std::string Package;  // below Game/
        std::string Mod;      // a mod folder with a System folder, selected when not empty
        std::string Expected; // the start of the error text
    };
    // Pieces are put between double quotes. Evil" -x ".u would close them early and turn -x into
    // an argument of its own; in -mod="Mod\" the backslash would escape the closing quote. The
    // package case compares only up to the opening quote, since the path after it begins with the
    // fixture's own folder.
    const std::vector<Case> cases{
        {"quote in the package", "System/Evil\" -x \".u", "", "The package path \""},
        {"quote in the mod name", "System/Pack.u", "Mod\"x", "The mod name \"Mod\"x\" holds a double quote"},
        {"backslash ending the mod name", "System/Pack.u", "Mod\\", "The mod name \"Mod\\\" ends in a backslash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Fresh();
        WriteUcc();
        const std::string path = fx->Write("Game/" + c.Package);
        if (!c.Mod.empty()) {
            // The mod needs its System folder here: without one its name is left out of the
            // command and there would be nothing to refuse.
            fx->MakeDir("Game/" + c.Mod + "/Maps");
            fx->MakeDir("Game/" + c.Mod + "/System");
        }
        Open();
        if (!c.Mod.empty())
            form->cmbMod->setCurrentIndex(1);
        form->SetStatusText("before");
        form->ExportDotUToGDCache(path);
        // One error for the whole import: once the dumpint command is refused, exportcache is not
        // tried, even where only the mod name is at fault and exportcache would not carry it.
        ASSERT_EQ(dialogs->Shown.size(), 1u);
        EXPECT_EQ(dialogs->Shown[0].Type, TMsgDlgType::mtError);
        EXPECT_EQ(dialogs->Shown[0].Text.rfind(c.Expected, 0), 0u) << dialogs->Shown[0].Text;
        EXPECT_FALSE(fx->Exists("ucc-args")); // ucc never started
        EXPECT_EQ(form->StatusText(), "before");
    }
}

TEST_F(ImportTest, ExtractionImportsAfterAMoveAndAfterACopy)
{
    fx->Write("Game/Cache/U1.uxx", "package");
    fx->Write("Game/Cache/Cache.ini", "[Cache]\nU1=Mut.u\n");
    WriteUcc();
    Open();
    form->FAskDoUCCExportCache = true;
    dialogs->Answer(TModalResult::mrYes); // the warning
    dialogs->Answer(TModalResult::mrYes); // import: yes
    form->ListBoxCache->setCurrentRow(0);
    CloseResultsWindows(2);
    form->ButtonExtract->click();
    const std::string moved = fx->Game + "System/Mut.u";
    EXPECT_EQ(Recorded(), "dumpint\n" + moved + "\nexportcache\n" + moved + "\n");
    // The yes also ticks the menu option, which then stands for the answer in the second
    // extraction below.
    EXPECT_TRUE(form->miDoUCCExportCache->isChecked());
    EXPECT_EQ(form->StatusText(), "Extracted 1 file(s).");
    EXPECT_EQ(memoAtClose.size(), 2u);

    // Extract To... imports the copy; the question is not asked again.
    fx->Write("Game/Cache/U2.uxx", "package");
    fx->Write("Game/Cache/Cache.ini", "[Cache]\nU2=Other.u\n");
    form->ButtonRefresh->click();
    const std::string out = fx->MakeDir("out");
    form->ListBoxCache->setCurrentRow(0);
    dialogs->AnswerPath(out);
    dialogs->Answer(TModalResult::mrYes); // the warning
    // Counting starts at one again, so this import has to begin with an empty memo; lines kept
    // from the first would leave its windows unclosed.
    CloseResultsWindows(2);
    form->miExtractTo->trigger();
    EXPECT_EQ(Recorded(), "dumpint\n" + moved + "\nexportcache\n" + moved + "\ndumpint\n" + out
                              + "/Other.u\nexportcache\n" + out + "/Other.u\n");
    EXPECT_EQ(dialogs->Shown.size(), 4u);
    EXPECT_TRUE(dialogs->AllAnswersUsed());
}
