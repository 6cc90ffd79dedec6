// The Validate command on real cache folders, with the results window checked inside its own loop.

#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include "cache/CacheLines.h"
#include "platform/Text.h"
#include "results/FormResults.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Compared as a whole with the dialog's text, so any change of wording in the program has to be
// made here too.
const std::string ConfirmText =
    "This function will remove any invalid items in the GD cache. Cache items are auto-downloaded as needed, "
    "so the worst that should happen is you may have to redownload certain files. Ok to continue?";

// Copied out of the results window while it is open, so a test can check the values after the
// command has returned and the window is closed.
struct ValidateRun {
    bool WindowShown = false;
    std::vector<std::string> Lines; // the results window's lines
    // Counts the confirmation too: a run with two failed deletions gives 3.
    size_t DialogsBeforeWindow = 0; // dialogs shown before the window came up
    bool LogExistedDuringWindow = false;
};

// Everything below a folder: path -> kind and content, to tell that nothing changed.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    // Keyed by path, so two snapshots compare equal whatever order the file system lists its
    // entries in. A regular file is recorded by its size: "data of A.uxx" becomes "file:13". A
    // test that cares about the index's exact bytes compares its text as well.
    std::map<std::string, std::string> all;
    // With an error code the iterator does not throw on a folder that is missing or cannot be
    // opened; it becomes the end iterator and the map stays empty or stops there.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::path& p = it->path();
        std::string what;
        // Links are tested first because is_directory and file_size follow them. A link to a
        // folder would otherwise be recorded as "dir", and one without a target would make
        // file_size throw.
        if (fs::is_symlink(fs::symlink_status(p)))
            what = "link:" + fs::read_symlink(p).string();
        else if (fs::is_directory(p))
            what = "dir";
        else
            what = "file:" + std::to_string(fs::file_size(p));
        all[p.string()] = what;
    }
    return all;
}

// Gives each test its own game folder and a form working on it. The form is declared after the
// fixture and so is destroyed before it, while the folder and the recorded dialogs still exist.
class Validation : public ::testing::Test {
protected:
    GameFixture fx;
    std::unique_ptr<TFormMain> form;
    std::string Cache; // the game's cache folder, ending with '/'

    void SetUp() override
    {
        fx.MakeDir("Game/Cache");
        form = fx.QuietForm();
        Cache = form->GetCacheFolder();
        // The expected log lines and the direct chmod and symlink calls are built from Cache. A
        // failed assertion here keeps the test body from running, so none of them can act on
        // another folder.
        ASSERT_EQ(Cache, fx.Game + "Cache/");
    }

    // Writes the section header itself; the caller supplies complete "key=value" lines with their
    // line ends.
    void Index(const std::string& lines) { fx.Write("Game/Cache/Cache.ini", "[Cache]\r\n" + lines); }
    std::string IndexText() const { return fx.Read("Game/Cache/Cache.ini"); }
    void CacheFile(const std::string& name) { fx.Write("Game/Cache/" + name, "data of " + name); }
    bool InCache(const std::string& name) const { return fx.Exists("Game/Cache/" + name); }

    // Runs the command through `trigger`, answering the confirmation; reads and closes the results
    // window inside its loop.
    ValidateRun Validate(TModalResult answer, const std::function<void()>& trigger)
    {
        ValidateRun run;
        // Answer and window handler must both be in place before the trigger, because the command
        // asks and runs the window's loop inside that call and returns only when the window has
        // been closed.
        fx.Dialogs->Answer(answer);
        WhenModal(
            [&run, this](QWidget* modal) {
                if (auto* results = qobject_cast<TFormResults*>(modal)) {
                    run.WindowShown = true;
                    run.DialogsBeforeWindow = fx.Dialogs->Shown.size();
                    // Read here because the log is gone once the command ends; the check after the
                    // trigger expects a null pointer.
                    run.LogExistedDuringWindow = form->FResultsLog != nullptr;
                    const QString text = results->MemoResults->toPlainText();
                    // Splitting an empty string gives one empty line, not none. Without this test
                    // a run that logged nothing would report one line, and the checks for empty
                    // Lines would fail.
                    if (!text.isEmpty())
                        for (const QString& line : text.split(QLatin1Char('\n')))
                            run.Lines.push_back(line.toStdString());
                }
                // Ends the window's loop. Without it the trigger below would not return.
                static_cast<QDialog*>(modal)->reject();
            },
            [](QWidget* modal) { return qobject_cast<TFormResults*>(modal) != nullptr; }, 2000);
        trigger();
        // An unused answer means the command never asked for confirmation.
        EXPECT_TRUE(fx.Dialogs->AllAnswersUsed());
        EXPECT_EQ(form->FResultsLog, nullptr) << "the log lives only while the command runs";
        return run;
    }
    ValidateRun Validate()
    {
        return Validate(TModalResult::mrOk, [this] { form->ButtonValidate->click(); });
    }

    std::string InIni(const std::string& name) const { return Cache + name + " is in Cache.ini"; }
    // The line for a file that no key accounts for and that was removed. It has to match the log
    // exactly, the two blanks after the colon included.
    std::string Deleted(const std::string& name) const
    {
        return Cache + name + " is MISSING:  File deleted sucessfully";
    }
    std::string NotDeleted(const std::string& name) const
    {
        return Cache + name + " is MISSING:  File could not be deleted!";
    }

    // The texts of the cache list in the main window, which the command refreshes; the results
    // window has its own lines in ValidateRun.
    std::vector<std::string> ListTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < form->ListBoxCache->count(); ++i)
            texts.push_back(CacheLineText(*form->ListBoxCache->item(i)));
        return texts;
    }
};

// Starts the command from the menu item, while the default Validate uses the button, so both ways
// in are covered.
TEST_F(Validation, AsksOnceWithOkAndCancel)
{
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    const ValidateRun run = Validate(TModalResult::mrOk, [this] { form->miValidate->trigger(); });
    ASSERT_FALSE(fx.Dialogs->Shown.empty());
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, ConfirmText);
    EXPECT_EQ(fx.Dialogs->Shown[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(fx.Dialogs->Shown[0].Buttons, mbOKCancel);
    EXPECT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_TRUE(run.WindowShown);
    EXPECT_TRUE(run.LogExistedDuringWindow);
    EXPECT_EQ(run.Lines, std::vector<std::string>{InIni("A.uxx")});
}

TEST_F(Validation, CancelShowsAnEmptyWindowAndChangesNothing)
{
    // Gives both passes something to do: a key without a file for the first and a file without a
    // key for the second. Otherwise an unchanged folder would not show that cancelling skipped
    // them.
    Index("A=a.utx\r\nGone=gone.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("Orphan.uxx");
    form->SetStatusText("before");
    const auto before = Snapshot(fx.Game);
    const ValidateRun run = Validate(TModalResult::mrCancel, [this] { form->ButtonValidate->click(); });
    EXPECT_TRUE(run.WindowShown);
    EXPECT_TRUE(run.Lines.empty());
    EXPECT_EQ(Snapshot(fx.Game), before);
    // A completed run replaces the status text when the list is refreshed, so the old text shows
    // that no refresh took place.
    EXPECT_EQ(form->StatusText(), "before");
}

TEST_F(Validation, AccountsForFilesByKeyOrByTheTextBeforeTheFirstHyphen)
{
    // Three keys and six files. "Num-7-extra" cut at its first hyphen gives the key "Num"; cut at
    // the last it would give "Num-7", which is no key. Num has no plain Num.uxx, so its hyphenated
    // file must also satisfy the first pass, or the key would be logged as missing.
    Index("BOTH=both.utx\r\n"
          "UPPERKEY=upper.umx\r\n"
          "Num=num.uax\r\n");
    CacheFile("BOTH.uxx");
    CacheFile("BOTH-0.uxx");
    CacheFile("upperkey.uxx");
    CacheFile("Num-7-extra.uxx"); // part before the first "-" is a key
    CacheFile("Stray-BOTH.uxx");  // part before the first "-" is no key
    CacheFile("Other.uxx");
    // The expected order comes from comparing whole file names: "-" sorts before ".", which puts
    // BOTH-0.uxx ahead of BOTH.uxx.
    const ValidateRun run = Validate();
    EXPECT_TRUE(InCache("BOTH.uxx"));
    EXPECT_TRUE(InCache("BOTH-0.uxx"));
    EXPECT_TRUE(InCache("upperkey.uxx"));
    EXPECT_TRUE(InCache("Num-7-extra.uxx"));
    EXPECT_FALSE(InCache("Stray-BOTH.uxx"));
    EXPECT_FALSE(InCache("Other.uxx"));
    // The folder's order: names ignoring case.
    EXPECT_EQ(run.Lines,
              (std::vector<std::string>{InIni("BOTH-0.uxx"), InIni("BOTH.uxx"), InIni("Num-7-extra.uxx"),
                                        Deleted("Other.uxx"), Deleted("Stray-BOTH.uxx"), InIni("upperkey.uxx")}));
}

TEST_F(Validation, CaseIsIgnoredBeyondAToZ)
{
    // The capital and small letter differ in their second UTF-8 byte, so folding only A to Z would
    // leave "ärger" without a key and its file would be deleted.
    Index("\xC3\x84rger=a.utx\r\n"); // "Ärger"
    CacheFile("\xC3\x84rger.uxx");   // "Ärger", found by the first pass
    CacheFile("\xC3\xA4rger-2.uxx"); // "ärger-2"
    const ValidateRun run = Validate();
    EXPECT_TRUE(InCache("\xC3\x84rger.uxx"));
    EXPECT_TRUE(InCache("\xC3\xA4rger-2.uxx"));
    // By the folded names "ärger-2.uxx" comes before "ärger.uxx".
    EXPECT_EQ(run.Lines, (std::vector<std::string>{InIni("\xC3\xA4rger-2.uxx"), InIni("\xC3\x84rger.uxx")}));
}

TEST_F(Validation, AKeyWithoutFileIsLoggedDroppedAndNotListedAsMissing)
{
    // Gone is the only key without a file and Orphan the only file without a key, so each pass has
    // exactly one thing to correct. The blank in "gone file.utx" must survive into the log line.
    Index("Here=here.utx\r\nGone=gone file.utx\r\nAlso=also.utx\r\n");
    CacheFile("Here.uxx");
    CacheFile("Also.uxx");
    CacheFile("Orphan.uxx");
    const ValidateRun run = Validate();
    // All lines of the first pass come before those of the second.
    EXPECT_EQ(run.Lines, (std::vector<std::string>{"File for ini entry gone file.utx (Gone) was missing.",
                                                   InIni("Also.uxx"), InIni("Here.uxx"), Deleted("Orphan.uxx")}));
    // Only the dropped key's line disappears; the others keep their order and their line ends.
    EXPECT_EQ(IndexText(), "[Cache]\r\nHere=here.utx\r\nAlso=also.utx\r\n");
    // The refresh that follows reads the index after the key is gone, so it has no missing file to
    // list. Three keys less one leave two lines.
    for (const std::string& line : ListTexts())
        EXPECT_FALSE(StartsWith(line, MissingFileLinePrefix)) << line;
    EXPECT_EQ(ListTexts().size(), 2u);
    EXPECT_TRUE(StartsWith(form->StatusText(), "Cache List refreshed ")) << form->StatusText();
}

TEST_F(Validation, WithoutAnIndexEveryCacheFileIsDeleted)
{
    // With no index there are no keys, so nothing accounts for either .uxx file. The extension is
    // matched ignoring case, and keep.txt stays because it is not a cache file.
    CacheFile("A.uxx");
    CacheFile("b-1.UXX");
    CacheFile("keep.txt");
    const ValidateRun run = Validate();
    EXPECT_EQ(run.Lines, (std::vector<std::string>{Deleted("A.uxx"), Deleted("b-1.UXX")}));
    EXPECT_FALSE(InCache("A.uxx"));
    EXPECT_FALSE(InCache("b-1.UXX"));
    EXPECT_TRUE(InCache("keep.txt"));
    EXPECT_TRUE(StartsWith(form->StatusText(), "Cache not found - ")) << form->StatusText();
}

TEST_F(Validation, WithoutACacheFolderNothingIsLogged)
{
    // Removed only now, as the setup needs the folder to check the form's path. The window still
    // comes up, but with no log line.
    fs::remove_all(fx.Game + "Cache");
    const ValidateRun run = Validate();
    EXPECT_TRUE(run.WindowShown);
    EXPECT_TRUE(run.Lines.empty());
}

TEST_F(Validation, ACacheInAgreementIsLeftAsItIs)
{
    // B is accounted for only by B-3.uxx, so neither pass may correct anything here.
    Index("A=a.utx\r\nB=b.usx\r\nC=c.uax\r\n");
    CacheFile("A.uxx");
    CacheFile("B-3.uxx");
    CacheFile("C.uxx");
    const auto before = Snapshot(fx.Game);
    const std::string index = IndexText();
    const ValidateRun run = Validate();
    EXPECT_EQ(run.Lines, (std::vector<std::string>{InIni("A.uxx"), InIni("B-3.uxx"), InIni("C.uxx")}));
    EXPECT_EQ(Snapshot(fx.Game), before);
    // Compared as text because the snapshot records only the size of the index, which a rewrite
    // could leave the same.
    EXPECT_EQ(IndexText(), index);
}

TEST_F(Validation, TwoThousandEntriesInAgreementAllCount)
{
    std::string lines;
    char key[40];
    for (int i = 0; i < 2000; ++i) {
        // The step makes each key different, and the largest value, 1999 * 7919 + 1 = 15830082,
        // fits an int. The 32 digits and the closing zero fit the buffer of 40.
        std::snprintf(key, sizeof key, "%032X", i * 7919 + 1);
        lines += std::string(key) + "=file" + std::to_string(i) + ".utx\r\n";
        CacheFile(std::string(key) + ".uxx");
    }
    // Makes sure the index really is long: each line has at least 44 bytes, so 2000 of them give
    // 88000 or more.
    ASSERT_GT(lines.size(), 16384u * 2);
    Index(lines);
    const ValidateRun run = Validate();
    ASSERT_EQ(run.Lines.size(), 2000u);
    for (const std::string& line : run.Lines)
        ASSERT_TRUE(EndsWith(line, " is in Cache.ini")) << line;
    // The 2000 cache files and Cache.ini itself.
    EXPECT_EQ(Snapshot(fx.Game + "Cache").size(), 2001u);
}

TEST_F(Validation, AFailedDeletionShowsItsBoxDuringThePassThenLogs)
{
    // In folder order the files are A, Folder, Locked and Zed. Zed comes after both failures and
    // so shows that a failed deletion does not end the pass.
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("Locked.uxx");
    ::chmod((Cache + "Locked.uxx").c_str(), 0444);
    // A folder with something in it whose name matches the cache files. It must be reported as not
    // deleted, and its contents must stay.
    fx.MakeDir("Game/Cache/Folder.uxx");
    fx.Write("Game/Cache/Folder.uxx/inside.txt");
    CacheFile("Zed.uxx");
    std::vector<qsizetype> logSizeAtBox;
    // Notes how many lines the log holds when each error box opens. A.uxx is logged first, so the
    // box for Folder.uxx sees 1; its own line follows, and the box for Locked.uxx sees 2. The test
    // on the type leaves the confirmation out of the list.
    fx.Dialogs->OnShow = [&](const ShownDialog& shown) {
        if (shown.Type == TMsgDlgType::mtError)
            logSizeAtBox.push_back(form->FResultsLog->size());
    };
    const ValidateRun run = Validate();
    // Each box comes before its file's log line.
    EXPECT_EQ(logSizeAtBox, (std::vector<qsizetype>{1, 2}));
    EXPECT_EQ(run.Lines, (std::vector<std::string>{InIni("A.uxx"), NotDeleted("Folder.uxx"), NotDeleted("Locked.uxx"),
                                                   Deleted("Zed.uxx")}));
    ASSERT_EQ(fx.Dialogs->Shown.size(), 3u);
    // The confirmation and both error boxes; the window opens only after the passes have finished.
    EXPECT_EQ(run.DialogsBeforeWindow, 3u);
    // Entry 0 is the confirmation, so the error boxes start at 1.
    for (size_t i : {1u, 2u}) {
        EXPECT_EQ(fx.Dialogs->Shown[i].Type, TMsgDlgType::mtError);
        EXPECT_EQ(fx.Dialogs->Shown[i].Buttons, mbOK);
    }
    EXPECT_EQ(fx.Dialogs->Shown[1].Text, "Could not remove file " + Cache + "Folder.uxx");
    EXPECT_EQ(fx.Dialogs->Shown[2].Text, "Could not remove file " + Cache + "Locked.uxx");
    // The folder is writable, so POSIX alone would allow the removal of this read-only file; the
    // command is expected to leave it in place.
    EXPECT_TRUE(InCache("Locked.uxx"));
    EXPECT_TRUE(InCache("Folder.uxx/inside.txt"));
    EXPECT_FALSE(InCache("Zed.uxx"));
}

TEST_F(Validation, DeletesOnlyCacheFilesDirectlyInTheCacheFolder)
{
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    // A matching name one level down; the command must not descend to it.
    fx.Write("Game/Cache/Sub/Deep.uxx");
    fx.Write("Game/Elsewhere.uxx", "precious");
    fx.Write("Game/Cache/notes.txt");
    // Both links match the mask and have no key, so the command removes them. What must survive is
    // the file and the folder they point to.
    ASSERT_EQ(::symlink((fx.Game + "Elsewhere.uxx").c_str(), (Cache + "Link.uxx").c_str()), 0);
    // The target is created only afterwards, which works because symlink does not check that it
    // exists.
    ASSERT_EQ(::symlink((fx.Game + "Maps").c_str(), (Cache + "DirLink.uxx").c_str()), 0);
    fx.MakeDir("Game/Maps");
    fx.Write("Game/Maps/Map.unr");
    const ValidateRun run = Validate();
    EXPECT_TRUE(fx.Exists("Game/Cache/Sub/Deep.uxx"));
    EXPECT_EQ(fx.Read("Game/Elsewhere.uxx"), "precious");
    EXPECT_TRUE(fx.Exists("Game/Maps/Map.unr"));
    EXPECT_TRUE(fx.Exists("Game/Cache/notes.txt"));
    EXPECT_FALSE(fx.Exists("Game/Cache/Link.uxx")) << "the link itself may go";
    EXPECT_FALSE(fx.Exists("Game/Cache/DirLink.uxx"));
    // A link to a folder is logged as deleted, unlike the real folder Folder.uxx in the test of
    // failed deletions.
    EXPECT_EQ(run.Lines, (std::vector<std::string>{InIni("A.uxx"), Deleted("DirLink.uxx"), Deleted("Link.uxx")}));
}

TEST_F(Validation, AHostileIndexDeletesNothingOutsideTheCache)
{
    // Outside.uxx and Outside-1.uxx are where "../Outside" would lead if it were joined to the
    // cache folder, as a plain name and as one with a hyphen.
    fx.Write("Game/Outside.uxx", "precious");
    fx.Write("Game/Outside-1.uxx", "precious");
    // Keys are names to compare, not paths or masks. If "*" were used as a mask, A.uxx would
    // satisfy it and the key would not be logged as missing.
    Index("../Outside=outside.utx\r\n..\\Outside=back.utx\r\n*=star.utx\r\nA=a.utx\r\n");
    CacheFile("A.uxx");
    form->ButtonRefresh->click();
    ASSERT_FALSE(ListTexts().empty());
    // The refresh already treats the first key as having no file, although Game/Outside.uxx
    // exists.
    EXPECT_EQ(ListTexts()[0], MissingFileLinePrefix + "outside.utx");
    const ValidateRun run = Validate();
    EXPECT_EQ(fx.Read("Game/Outside.uxx"), "precious");
    EXPECT_EQ(fx.Read("Game/Outside-1.uxx"), "precious");
    EXPECT_TRUE(InCache("A.uxx"));
    EXPECT_EQ(run.Lines, (std::vector<std::string>{"File for ini entry outside.utx (../Outside) was missing.",
                                                   "File for ini entry back.utx (..\\Outside) was missing.",
                                                   "File for ini entry star.utx (*) was missing.", InIni("A.uxx")}));
}

// An index that exists but cannot be read is not an absent index: the command ends with that
// error, shows no results window and deletes nothing.
TEST_F(Validation, AnUnreadableIndexEndsTheCommand)
{
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("Orphan.uxx");
    const std::string index = Cache + "Cache.ini";
    if (::geteuid() == 0) {
        // Permissions do not stop the superuser; a file that gives an I/O error on reading does.
        fs::remove(index);
        ASSERT_EQ(::symlink("/proc/self/mem", index.c_str()), 0);
    } else {
        ::chmod(index.c_str(), 0);
    }
    // Taken after the index has been replaced or locked, so only changes made by the command can
    // show up.
    const auto before = Snapshot(fx.Game);
    fx.Dialogs->Answer(TModalResult::mrOk);
    // Clicked directly, since Validate expects the command to reach its results window.
    EXPECT_FALSE(ClickShowsAModalWindow(*form->ButtonValidate));
    EXPECT_EQ(form->FResultsLog, nullptr);
    EXPECT_EQ(Snapshot(fx.Game), before);
    // The confirmation and at least the error report, which must be the last dialog.
    ASSERT_GE(fx.Dialogs->Shown.size(), 2u);
    const ShownDialog& report = fx.Dialogs->Shown.back();
    EXPECT_EQ(report.Kind, DialogKind::ErrorReport);
    EXPECT_TRUE(StartsWith(report.Text, "Could not read " + index)) << report.Text;
}

// A key that the first pass cannot drop ends the command there: no window, no file deleted.
TEST_F(Validation, AnIndexThatCannotBeRewrittenEndsTheCommand)
{
    // The key without a file is what makes the first pass rewrite the index. Orphan.uxx would be
    // deleted by the second pass, so its survival shows that the command ended before it.
    Index("A=a.utx\r\nGone=gone.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("Orphan.uxx");
    ::chmod((Cache + "Cache.ini").c_str(), 0444);
    const auto before = Snapshot(fx.Game);
    fx.Dialogs->Answer(TModalResult::mrOk);
    EXPECT_FALSE(ClickShowsAModalWindow(*form->ButtonValidate));
    EXPECT_EQ(form->FResultsLog, nullptr);
    EXPECT_EQ(Snapshot(fx.Game), before);
    // Exactly the confirmation and one report: the failed rewrite is not followed by any box about
    // a file.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 2u);
    EXPECT_EQ(fx.Dialogs->Shown[1].Kind, DialogKind::ErrorReport);
    EXPECT_TRUE(StartsWith(fx.Dialogs->Shown[1].Text, "Could not update " + Cache + "Cache.ini"))
        << fx.Dialogs->Shown[1].Text;
}

// More keys without files than one batch holds: the index keeps every other byte as it was.
TEST_F(Validation, ManyKeysWithoutFilesAreDroppedInBatches)
{
    std::string lines;
    std::string kept;
    for (int i = 0; i < 600; ++i) {
        // Starting at 1000 gives every key four digits, V1000 to V1599, so index order and name
        // order agree.
        std::string key = "V";
        key += std::to_string(1000 + i);
        const std::string line = key + "=" + key + ".utx\r\n";
        lines += line;
        // Every fiftieth key gets a file: 12 keys stay and 588 must be dropped, with kept lines
        // scattered between the dropped ones.
        if (i % 50 == 0) {
            CacheFile(key + ".uxx");
            kept += line;
        }
    }
    // Written without Index because of the text around the section. V1001 is dropped from [Cache]
    // but must stay in [Other], so the edit has to be bound to its section.
    fx.Write("Game/Cache/Cache.ini", "; the game's\r\n[Cache]\r\n" + lines + "[Other]\r\nV1001=stays\r\n");
    const ValidateRun run = Validate();
    EXPECT_EQ(IndexText(), "; the game's\r\n[Cache]\r\n" + kept + "[Other]\r\nV1001=stays\r\n");
    // One line for each key: 588 missing and 12 found. The first is V1001 because V1000 has a
    // file.
    EXPECT_EQ(run.Lines.size(), 600u);
    EXPECT_EQ(run.Lines[0], "File for ini entry V1001.utx (V1001) was missing.");
    EXPECT_EQ(ListTexts().size(), 12u);
}

// Without a game folder no path is relative to the current folder.
TEST_F(Validation, WithoutAGameFolderNothingIsTouched)
{
    CacheFile("Orphan.uxx");
    const std::string cwd = fs::current_path().string();
    // From here a path such as "Cache/" would lead to the real cache with Orphan.uxx in it, so an
    // empty game folder used as a prefix would get that file deleted.
    fs::current_path(fx.Game);
    form->FGameFolder.clear();
    const ValidateRun run = Validate();
    // The current folder belongs to the whole process, so it is put back before the checks and
    // before the fixture goes away.
    fs::current_path(cwd);
    EXPECT_TRUE(run.WindowShown);
    EXPECT_TRUE(run.Lines.empty());
    EXPECT_TRUE(InCache("Orphan.uxx"));
}

TEST_F(Validation, ASecondCommandStartsWithANewLog)
{
    Index("A=a.utx\r\n");
    CacheFile("A.uxx");
    CacheFile("Orphan.uxx");
    // Deletes Orphan.uxx, so the second run has just one line to log. A log carried over would
    // still hold these two lines.
    const ValidateRun first = Validate();
    EXPECT_EQ(first.Lines.size(), 2u);
    const ValidateRun second = Validate();
    EXPECT_EQ(second.Lines, std::vector<std::string>{InIni("A.uxx")});
}

TEST(GetFileList, GivesEveryMatchingEntryWithTheMasksFolder)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    // Hidden files and folders count as matches too; only b.txt fails the mask. The folder on disk
    // is "Cache" while the results keep the mask's "cache/".
    fx.Write("Game/Cache/a.uxx");
    fx.Write("Game/Cache/.hidden.uxx");
    fx.MakeDir("Game/Cache/dir.uxx");
    fx.Write("Game/Cache/b.txt");
    const std::string folder = fx.Game + "cache/"; // resolved ignoring case; the mask's folder is kept
    EXPECT_EQ(form->GetFileList(folder + "*.uxx"),
              (std::vector<std::string>{folder + ".hidden.uxx", folder + "a.uxx", folder + "dir.uxx"}));
    EXPECT_TRUE(form->GetFileList(fx.Game + "NoSuchFolder/*.uxx").empty());
    EXPECT_TRUE(form->GetFileList("Cache/*.uxx").empty()) << "a relative path names nothing";
}

} // namespace
