/*
 * Starts compression from the main form's button and menus and checks what the user sees and which
 * processes really ran. The tool `ucc` is replaced by a shell script that writes a start record,
 * waits for a gate file and then writes an end record, all in one "runs" folder. Tests put tool
 * and map files in place, show the Maps tab, select rows and trigger the command, then read the
 * status text, the recorded dialogs and the run records. The runs are separate processes, so their
 * records are awaited and not read at once. Opening the gate at the end lets waiting scripts
 * finish.
 */
#include "folders/ContentList.h"

#include "platform/Shell.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// One record of a run of the stand-in tool: its working folder and arguments, one a line.
struct TRun {
    // The tool's tag, if it has one, stands in front of the path, which tells apart two tools
    // started in the same folder.
    std::string Folder;
    std::vector<std::string> Arguments;
    bool operator==(const TRun&) const = default;
};

class Compression : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The script creates its records in this folder, so it has to exist before the first run.
        fx.MakeDir("runs");
        form = fx.QuietForm();
        form->resize(800, 500);
    }

    // The stand-in `ucc`: records its start at once, then holds on until the gate opens (or a
    // bound passes), then records that it ended.
    void WriteTool(const std::string& relative, const std::string& tag = "")
    {
        // The record is written under a ".part" name and then renamed to ".start", so a reader
        // does not meet a half-written one. mktemp gives each run its own name, which keeps
        // parallel runs apart. The wait ends after 1000 rounds of 0.01 seconds, about ten seconds,
        // so a script cannot hang for good if the gate stays shut.
        fx.WriteScript(relative, "r=$(mktemp '" + fx.Root
                                     + "runs/run.XXXXXX')\n"
                                       "{ printf '%s\\n' \""
                                     + tag
                                     + "$(pwd)\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$r.part\"\n"
                                       "mv \"$r.part\" \"$r.start\"\n"
                                       "i=0; while [ ! -e '"
                                     + fx.Root
                                     + "gate' ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done\n"
                                       ": > \"$r.end\"\n");
    }
    std::vector<TRun> Runs(const std::string& suffix = ".start") const
    {
        std::vector<TRun> runs;
        for (const auto& entry : std::filesystem::directory_iterator(fx.Root + "runs")) {
            // This skips the other files of a run: the empty one made by mktemp, the ".part" and
            // the record of the other kind.
            if (entry.path().extension() != suffix)
                continue;
            const std::string text = fx.Read("runs/" + entry.path().filename().string());
            TRun run;
            size_t pos = 0;
            // The first line becomes the folder and each later one an argument. An ".end" file is
            // empty and yields an empty record, of which just the count is of use.
            for (size_t next; (next = text.find('\n', pos)) != std::string::npos; pos = next + 1) {
                if (run.Folder.empty())
                    run.Folder = text.substr(pos, next - pos);
                else
                    run.Arguments.push_back(text.substr(pos, next - pos));
            }
            runs.push_back(run);
        }
        // Parallel runs finish their records in any order and a directory has no fixed order
        // either, so sorting by arguments allows a comparison with a fixed list.
        std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.Arguments < b.Arguments; });
        return runs;
    }
    void OpenGate() { fx.Write("gate"); }
    void TearDown() override
    {
        // Scripts that still wait are let go first, then the end records must catch up with the
        // start records, so that the folder is not taken away from under a running script.
        OpenGate();
        WaitFor([&] { return Runs(".end").size() == Runs().size(); });
    }

    void ShowMaps()
    {
        form->show();
        form->PageControl1->setCurrentWidget(form->TabSheetMaps);
        // Clicks are aimed at the rows' on-screen rectangles, so the window must be exposed and
        // the list visible before a test goes on.
        ASSERT_TRUE(WaitFor([&] { return form->windowHandle()->isExposed() && List().isVisible(); }));
    }
    QTreeWidget& List() { return *form->ListViewMaps; }
    // This sets the selection directly without a mouse event, so it does not stand for a click;
    // tests about the popup item use ClickRow. Each row number must exist in the list.
    void Select(std::initializer_list<int> rows)
    {
        List().clearSelection();
        for (int r : rows)
            List().topLevelItem(r)->setSelected(true);
    }
    // A mouse click in the list as the user makes it; row -1 clicks the empty space below the rows.
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // An item view takes its mouse events on the viewport, and the row rectangles are in
        // viewport coordinates as well.
        QWidget* viewport = List().viewport();
        const QPoint at = row >= 0 ? List().visualItemRect(List().topLevelItem(row)).center()
                                   : QPoint(20, viewport->height() - 5);
        const QPointF global = viewport->mapToGlobal(QPointF(at));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(viewport, &press);
        // The button state describes the moment after the event: the left button is down at the
        // press, and none is down at the release.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(viewport, &release);
    }
    std::vector<ShownDialog> Errors() const
    {
        std::vector<ShownDialog> errors;
        for (const ShownDialog& d : fx.Dialogs->Shown)
            if (d.Kind == DialogKind::Message && d.Type == TMsgDlgType::mtError)
                errors.push_back(d);
        return errors;
    }

    // The form is declared after the fixture and so is destroyed before it, while the services it
    // was built with still exist.
    GameFixture fx;
    std::unique_ptr<TFormMain> form;
};

} // namespace

TEST_F(Compression, ThreeRowsStartWithoutWaitingAndAreCounted)
{
    WriteTool("Game/System/ucc");
    for (const char* name : {"a.rom", "b.rom", "c.rom", "d.rom"})
        fx.Write(std::string("Game/Maps/") + name);
    ShowMaps();
    // Row 1 is left out on purpose: b.rom must be missing from the runs, which shows that the
    // selection counts and not the whole list.
    Select({0, 2, 3});
    form->ButtonCompress->click();
    // The gate is still shut here, so the count is of runs started, not of runs finished.
    EXPECT_EQ(form->StatusText(), "Compressed 3 file(s).");
    EXPECT_TRUE(Errors().empty());
    // All three runs are under way at once, while none has ended: nothing waited for them.
    ASSERT_TRUE(WaitFor([&] { return Runs().size() == 3; }));
    EXPECT_TRUE(Runs(".end").empty());
    const std::string system = fx.Game + "System";
    const std::vector<TRun> expected = {
        {system, {"compress", fx.Game + "Maps/a.rom"}},
        {system, {"compress", fx.Game + "Maps/c.rom"}},
        {system, {"compress", fx.Game + "Maps/d.rom"}},
    };
    EXPECT_EQ(Runs(), expected);
    OpenGate();
    EXPECT_TRUE(WaitFor([&] { return Runs(".end").size() == 3; }));
}

TEST_F(Compression, NoRowSelectedDoesNothing)
{
    WriteTool("Game/System/ucc");
    fx.Write("Game/Maps/a.rom");
    ShowMaps();
    // A real click enables the popup item first. Otherwise a disabled item could be the reason
    // that nothing happens, and not the empty selection.
    ClickRow(0);
    ASSERT_TRUE(WaitFor([&] { return form->miCompressFiles->isEnabled(); }));
    List().clearSelection(); // by other means than a click: the item stays enabled
    // The marker text reveals any write to the status line, even a "Compressed 0 file(s)."
    // message.
    form->SetStatusText("before");
    form->ButtonCompress->click();
    form->miCompressFiles->trigger();
    form->miCompress->trigger();
    EXPECT_EQ(form->StatusText(), "before");
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_TRUE(Runs().empty());
}

TEST_F(Compression, AMissingToolBringsAnErrorBoxPerFile)
{
    fx.Write("Game/Maps/a.rom");
    fx.Write("Game/Maps/b.rom");
    ShowMaps();
    Select({0, 1});
    form->miCompress->trigger(); // the content menu's item does what the button does
    // Failed starts are not counted, and the status line is still set when all of them fail.
    EXPECT_EQ(form->StatusText(), "Compressed 0 file(s).");
    const std::vector<ShownDialog> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    // Error 2 is the system's "no such file" error. The box shows its text without closing full
    // stop or blanks, so these are cut off here too; the last check makes sure that the comparison
    // was not with an empty text.
    std::string text = SysErrorMessage(2);
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    for (const ShownDialog& e : errors) {
        EXPECT_EQ(e.Text, text);
        EXPECT_EQ(e.Buttons, mbOK);
    }
    EXPECT_FALSE(text.empty());
}

TEST_F(Compression, AModsFileWithTheGamesToolAndWorkingFolder)
{
    WriteTool("Game/System/ucc");
    // If this tool were started, its tag would appear in the recorded folder and the final
    // comparison would fail.
    WriteTool("Game/MyMod/System/ucc", "mod's own tool ");
    fx.Write("Game/MyMod/Maps/Mod Map.rom"); // blanks: one argument
    // The form from SetUp was made before the mod's files existed, so a new one is built now that
    // they do. Clearing the pointer first ends the old form before the new one is constructed.
    form = nullptr;
    form = std::make_unique<TFormMain>(fx.Services());
    form->resize(800, 500);
    ShowMaps();
    form->cmbMod->setCurrentIndex(1);
    // Changing the index in code does not send activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand.
    emit form->cmbMod->activated(1);
    ASSERT_EQ(List().topLevelItemCount(), 1);
    ClickRow(0);
    ASSERT_TRUE(WaitFor([&] { return form->miCompressFiles->isEnabled(); }));
    form->miCompressFiles->trigger();
    EXPECT_EQ(form->StatusText(), "Compressed 1 file(s).");
    ASSERT_TRUE(WaitFor([&] { return Runs().size() == 1; }));
    EXPECT_EQ(Runs(), (std::vector<TRun>{{fx.Game + "System", {"compress", fx.Game + "MyMod/Maps/Mod Map.rom"}}}));
}

TEST_F(Compression, APathThatWouldSplitTheParametersIsRefusedAndTheRestGoOn)
{
    WriteTool("Game/System/ucc");
    fx.Write("Game/Maps/a.rom");
    fx.Write("Game/Maps/b\" -x \".rom");
    fx.Write("Game/Maps/c\xe9.rom"); // not UTF-8: the name's own bytes reach the tool
    ShowMaps();
    // All three rows are selected, with the refused one in the middle, so the file after it shows
    // that the loop goes on.
    Select({0, 1, 2});
    form->ButtonCompress->click();
    EXPECT_EQ(form->StatusText(), "Compressed 2 file(s).");
    const std::vector<ShownDialog> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    // Just the file name and the reason are looked for, as the exact wording is checked with the
    // command-line rules.
    EXPECT_NE(errors[0].Text.find("b\" -x \".rom"), std::string::npos) << errors[0].Text;
    EXPECT_NE(errors[0].Text.find("double quote"), std::string::npos) << errors[0].Text;
    ASSERT_TRUE(WaitFor([&] { return Runs().size() == 2; }));
    const std::string system = fx.Game + "System";
    EXPECT_EQ(Runs(), (std::vector<TRun>{{system, {"compress", fx.Game + "Maps/a.rom"}},
                                         {system, {"compress", fx.Game + "Maps/c\xe9.rom"}}}));
}

TEST_F(Compression, PopupCaptionsAfterEachKindOfClick)
{
    fx.Write("Game/Maps/a.rom");
    fx.Write("Game/Maps/b.rom");
    ShowMaps();
    // The steps build on each other, each starting from the selection the one before it left.
    // Ctrl-clicking row 1 makes two selected rows and brings "(s)"; a click on empty space
    // disables the item but keeps that caption. The "&" is there just until the first click sets
    // the text.
    const struct {
        const char* Step;
        std::function<void()> Click;
        bool Enabled;
        const char* Caption;
    } steps[] = {
        {"before any click", [] {}, false, "&Compress File"},
        {"one row", [&] { ClickRow(0); }, true, "Compress File"},
        {"a second row", [&] { ClickRow(1, Qt::ControlModifier); }, true, "Compress File(s)"},
        {"empty space", [&] { ClickRow(-1); }, false, "Compress File(s)"},
        {"one row again", [&] { ClickRow(1); }, true, "Compress File"},
        {"both rows", [&] { ClickRow(0, Qt::ControlModifier); }, true, "Compress File(s)"},
        {"one of the selected rows", [&] { ClickRow(0); }, true, "Compress File"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Step);
        s.Click();
        // The item is set once the list has handled the click.
        EXPECT_TRUE(WaitFor(
            [&] {
                // State and caption are awaited together, because the caption alone does not
                // change between some steps.
                return form->miCompressFiles->isEnabled() == s.Enabled
                       && form->miCompressFiles->text().toStdString() == s.Caption;
            },
            2000))
            << form->miCompressFiles->isEnabled() << " " << form->miCompressFiles->text().toStdString();
    }
    // A listing that empties the list leaves the item as the last click set it.
    std::filesystem::remove(fx.Game + "Maps/a.rom");
    std::filesystem::remove(fx.Game + "Maps/b.rom");
    // Refreshing removes the rows without a click, so the item keeps the state of the last step:
    // enabled, with the caption for one file.
    form->ButtonRefreshMaps->click();
    EXPECT_EQ(List().topLevelItemCount(), 0);
    EXPECT_TRUE(form->miCompressFiles->isEnabled());
    EXPECT_EQ(form->miCompressFiles->text().toStdString(), "Compress File");
}

TEST_F(Compression, TheToolGetsTheListedFilesRealPathWhateverTheFoldersCase)
{
    WriteTool("Game/System/ucc");
    fx.Write("Game/maps/a.rom"); // the Maps tab finds "maps" ignoring case
    ShowMaps();
    ASSERT_EQ(List().topLevelItemCount(), 1);
    Select({0});
    form->ButtonCompress->click();
    EXPECT_EQ(form->StatusText(), "Compressed 1 file(s).");
    ASSERT_TRUE(WaitFor([&] { return Runs().size() == 1; }));
    // The path must carry "maps" as it is on disk. On a file system that respects case,
    // "Maps/a.rom" would name no file.
    EXPECT_EQ(Runs(), (std::vector<TRun>{{fx.Game + "System", {"compress", fx.Game + "maps/a.rom"}}}));
}

TEST_F(Compression, AToolWithoutTheExecuteBitIsAFailureAndNeverADocument)
{
    // A desktop opener is at hand: the tool must not be handed to it.
    fx.WriteScript("bin/xdg-open", "printf '%s\\n' \"$*\" >> '" + fx.Root + "xdg-open.log'\n");
    // The folder with the recording opener goes in front of the old PATH, so it is found before an
    // installed one. The old value is kept so that it can be put back right after the click.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (fx.Root + "bin:" + oldPath).c_str(), 1);
    // The file is there but mode 0644 takes away its execute bit, so starting it fails with
    // "permission denied" and not with the missing-file error.
    WriteTool("Game/System/ucc");
    ::chmod((fx.Game + "System/ucc").c_str(), 0644);
    fx.Write("Game/Maps/a.rom");
    fx.Write("Game/Maps/b.rom");
    ShowMaps();
    Select({0, 1});
    form->ButtonCompress->click();
    ::setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(form->StatusText(), "Compressed 0 file(s).");
    const std::vector<ShownDialog> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    for (const ShownDialog& e : errors)
        EXPECT_EQ(e.Text, std::strerror(EACCES)); // the system's message, no full stop
    // The opener would have added its arguments to this log, so the log's absence shows that the
    // tool was not passed on as a document.
    EXPECT_FALSE(fx.Exists("xdg-open.log"));
    EXPECT_TRUE(Runs().empty());
}
