// The results window: design, list mode, command mode, keys and closing, Save Log and Clear Log.

#include "results/FormResults.h"
#include "tests/support/Fixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// The order of the members matters: the form is built from app and dialogs, so they come before
// it, and because members are destroyed in reverse it is gone before them. GoogleTest makes a new
// set for each test.
struct ResultsTest : ::testing::Test {
    GameFixture fx;
    ScriptedDialogs dialogs;
    TApplication app{dialogs};
    TFormResults form{nullptr, app, dialogs};

    std::string Memo() const { return form.MemoResults->toPlainText().toStdString(); }

    // Sends the key to the form itself and not to the focused widget, so these tests do not depend
    // on where the platform puts the focus.
    void Press(int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &press);
    }

    // Shows the window with the command line and leaves it, once the run is over, through `close`.
    void RunAndClose(const std::string& commandLine, const std::function<void()>& close)
    {
        form.SetCommandLine(commandLine);
        // Has to be set up before ShowModal, which does not return until the window is closed. The
        // second function holds the closing back until the run has ended.
        WhenModal([close](QWidget*) { close(); }, [this](QWidget*) { return !form.Running(); });
        form.ShowModal();
    }
};

} // namespace

TEST_F(ResultsTest, DesignAsLaidOut)
{
    EXPECT_EQ(form.windowTitle().toStdString(), "Results");
    EXPECT_EQ(form.size(), QSize(366, 372));
    EXPECT_EQ(Memo(), ""); // the design text is removed at creation
    EXPECT_EQ(form.MemoResults->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form.MemoResults->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(form.MemoResults->isReadOnly());
    form.show();
    EXPECT_EQ(form.PanelBottom->height(), 41);
    // For a panel 366 wide this is 291 / 2 = 145, the half pixel dropped.
    EXPECT_EQ(form.ButtonClose->x(), (form.PanelBottom->width() - 75) / 2);
    EXPECT_EQ(form.ButtonClose->text().toStdString(), "&Close");
    EXPECT_EQ(form.ButtonClose->size(), QSize(75, 25));
    EXPECT_EQ(form.ButtonClose->y(), 8);
    EXPECT_TRUE(form.ButtonClose->isDefault());
    // The separator is an action as well, so two menu items make a list of three.
    const QList<QAction*> items = form.PopupMenuResults->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], form.MenuItemSaveLog);
    EXPECT_EQ(items[0]->text().toStdString(), "&Save Log");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2], form.MenuItemClearLog);
    EXPECT_EQ(items[2]->text().toStdString(), "&Clear Log");
}

TEST_F(ResultsTest, CloseStaysCentredWhenThePanelIsResized)
{
    form.show();
    // The widths go from ample to too small: 300 gives 112 and 75, the button's own width, gives
    // exactly 0. Below that the button hangs over both edges instead of stopping at the left one.
    for (const int width : {366, 300, 75, 70, 10}) {
        SCOPED_TRACE(width);
        form.PanelBottom->resize(width, 41);
        // Truncated toward zero: 70 gives -2, 10 gives -32.
        EXPECT_EQ(form.ButtonClose->x(), (width - 75) / 2);
    }
    // Checks the last width against a plain number, since the loop computes its expectation with a
    // formula.
    EXPECT_EQ(form.ButtonClose->x(), -32);
}

TEST_F(ResultsTest, ListModeShowsTheLinesWithCloseEnabledAndFocused)
{
    bool enabled = false;
    bool focused = false;
    // The handler runs while ShowModal is waiting, so it only notes what it sees and then ends the
    // dialog; the checks follow once ShowModal has returned.
    WhenModal([&](QWidget*) {
        enabled = form.ButtonClose->isEnabled();
        focused = form.focusWidget() == form.ButtonClose;
        Press(Qt::Key_Escape);
    });
    form.ShowModal();
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(focused);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Memo(), "");

    form.SetLines({"first", "second"});
    // Return presses Close, the default button, and the dialog ends as Accepted. The same form is
    // shown a second time here, now with lines.
    WhenModal([&](QWidget*) { Press(Qt::Key_Return); });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(Memo(), "first\nsecond");
}

TEST_F(ResultsTest, DuringARunCloseIsDisabledAndTheKeysDoNothing)
{
    const std::string go = fx.Root + "go";
    // The script prints one line and then waits until the file "go" exists, so the test decides
    // when the run ends and needs no guess about timing.
    const std::string program = fx.WriteScript("bin/wait", "echo started\nwhile [ ! -e '" + go
                                                               + "' ]; do sleep 0.02; done\n"
                                                                 "echo done\n");
    form.SetCommandLine(program);
    bool disabledDuring = true;
    bool stillOpen = true;
    WhenModal(
        [&](QWidget*) {
            disabledDuring = !form.ButtonClose->isEnabled();
            Press(Qt::Key_Escape);
            Press(Qt::Key_Return);
            form.ButtonClose->click();
            // Lets queued events run first, so that a close which was only posted would have taken
            // effect before the window's visibility is noted.
            QCoreApplication::processEvents();
            stillOpen = form.isVisible();
            // The title bar's close is held back until the run has ended.
            form.close();
            stillOpen = stillOpen && form.isVisible();
            // Must come last in the handler: once the file exists the run may end, and the checks
            // above hold only during a run. Without it the script would wait on.
            fx.Write("go");
        },
        [&](QWidget*) { return form.Running() && Memo().find("started") != std::string::npos; });
    form.ShowModal(); // ends by the held-back close alone
    EXPECT_TRUE(disabledDuring);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ButtonClose->isEnabled());
    // Each chunk starts a new line: "started\n" came alone.
    EXPECT_EQ(Memo(), "Executing '" + program + "'...\n\nstarted\n\ndone\n");
}

TEST_F(ResultsTest, ASecondRunAppendsBelowTheFirst)
{
    const std::string first = fx.WriteScript("bin/first", "echo one\n");
    const std::string second = fx.WriteScript("bin/second", "echo two\n");
    RunAndClose(first, [this] { form.ButtonClose->click(); });
    // The same window, the command style kept, the memo kept.
    EXPECT_EQ(form.MemoResults->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The look set for command mode is still there after the window has closed, and the next run
    // starts from it.
    EXPECT_EQ(form.MemoResults->frameShape(), QFrame::NoFrame);
    RunAndClose(second, [this] { Press(Qt::Key_Escape); });
    // The second run's heading follows the first run's output after one blank line, with nothing
    // cleared between them.
    EXPECT_EQ(Memo(), "Executing '" + first + "'...\n\none\n\nExecuting '" + second + "'...\n\ntwo\n");
    // Shown again without a new command line: the same command runs again.
    RunAndClose(second, [this] { Press(Qt::Key_Return); });
    // One heading from the first command and two from the second, so showing the window again
    // really started the program again.
    EXPECT_EQ(form.MemoResults->toPlainText().count("Executing '"), 3);
}

TEST_F(ResultsTest, SaveLogWritesTheMemosLinesToTheChosenFile)
{
    form.SetLines({"alpha", "", "gamma \xC3\xA9"});
    const std::string path = fx.Root + "saved.log";
    dialogs.AnswerPath(path);
    form.MenuItemSaveLog->trigger();
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Kind, DialogKind::SaveFile);
    EXPECT_EQ(dialogs.Shown[0].Text, "Log files (*.log)|*.log|All Files (*.*)|*.*|log");
    // The empty line is kept, the accented letter is written as UTF-8, and the last line gets a
    // line break as well.
    EXPECT_EQ(fx.Read("saved.log"), "alpha\n\ngamma \xC3\xA9\n");

    // An existing file, its overwrite confirmed in the prompt, is replaced.
    form.SetLines({"new"});
    dialogs.AnswerPath(path);
    form.MenuItemSaveLog->trigger();
    // Only the new line is left, so the file was replaced and not added to, and no rest of the
    // longer old text remains.
    EXPECT_EQ(fx.Read("saved.log"), "new\n");
}

TEST_F(ResultsTest, SaveLogCancelledWritesNothingAndAFailureIsReported)
{
    form.SetLines({"line"});
    // A path of nullopt answers the prompt as cancelled; the prompt is then the only dialog shown.
    dialogs.AnswerPath(std::nullopt);
    form.MenuItemSaveLog->trigger();
    EXPECT_EQ(dialogs.Shown.size(), 1u);

    const std::string path = fx.Root + "no/such/folder/x.log";
    dialogs.AnswerPath(path);
    form.MenuItemSaveLog->trigger();
    // The dialogs add up over the test: the cancelled prompt, the second prompt, then the error
    // report at index 2.
    ASSERT_EQ(dialogs.Shown.size(), 3u);
    EXPECT_EQ(dialogs.Shown[2].Kind, DialogKind::ErrorReport);
    EXPECT_EQ(dialogs.Shown[2].Text, "Could not write " + path + ".");
    EXPECT_FALSE(fx.Exists("no"));
}

TEST_F(ResultsTest, ClearLogEmptiesTheMemo)
{
    form.SetLines({"a", "b"});
    form.MenuItemClearLog->trigger();
    EXPECT_EQ(Memo(), "");
    // Clearing asks for no confirmation.
    EXPECT_TRUE(dialogs.Shown.empty());
}

// On the real X platform, where the focus goes where Qt moves it: keys go to the focused widget.
TEST(ResultsOnX, DuringARunNoKeyChangesTheLogAndAfterItEnterCloses)
{
    if (!RunThisTestOnX())
        return;
    GameFixture fx;
    ScriptedDialogs dialogs;
    TApplication app{dialogs};
    TFormResults form{nullptr, app, dialogs};
    const std::string go = fx.Root + "go";
    const std::string program = fx.WriteScript("bin/wait", "echo started\nwhile [ ! -e '" + go
                                                               + "' ]; do sleep 0.02; done\n"
                                                                 "echo done\n");
    // Looks up the focused widget anew for each key, so the key goes where a user's typing would
    // go at that moment. ASSERT_NE leaves only this lambda, not the test, when nothing has the
    // focus.
    const auto type = [](int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(focused, &release);
    };
    const auto memo = [&] { return form.MemoResults->toPlainText().toStdString(); };
    std::string before, during, focusedDuring, clickedDuring;
    // These three start at the opposite of what is expected at the end, so the test also fails if
    // the inner handler never runs.
    bool readOnlyAfter = true;
    bool clearLogDuring = true;
    bool closeFocusedAfter = false;
    form.SetCommandLine(program);
    WhenModal(
        [&](QWidget*) {
            // The script prints nothing more until "go" exists, so any difference between this
            // text and the one taken after the typing comes from the keys.
            before = memo();
            focusedDuring = QApplication::focusWidget()->objectName().toStdString();
            QApplication::clipboard()->setText("pasted");
            type(Qt::Key_X, "x");
            type(Qt::Key_Return, "\r");
            type(Qt::Key_Backspace, "\b");
            // Tries to paste the clipboard text set above; the event carries the control character
            // that goes with Ctrl+V.
            type(Qt::Key_V, "\x16", Qt::ControlModifier);
            // A click into the log puts the focus there; typing still changes nothing.
            form.MemoResults->setFocus(Qt::MouseFocusReason);
            clickedDuring = QApplication::focusWidget()->objectName().toStdString();
            type(Qt::Key_Y, "y");
            type(Qt::Key_Delete);
            during = memo();
            clearLogDuring = form.MenuItemClearLog->isEnabled();
            // Set up from inside the first handler and before "go" is written, so it is already
            // waiting when the run ends. It waits for the focus to be back on Close too, because
            // the Return it types goes to the focused widget.
            WhenModal(
                [&](QWidget*) {
                    readOnlyAfter = form.MemoResults->isReadOnly();
                    closeFocusedAfter = QApplication::focusWidget() == form.ButtonClose;
                    type(Qt::Key_Return, "\r");
                },
                [&](QWidget*) { return !form.Running() && QApplication::focusWidget() == form.ButtonClose; });
            fx.Write("go");
        },
        [&](QWidget*) {
            // The focus is part of the condition because the handler uses the focused widget at
            // once, and right after the window appears there may be none yet.
            return form.Running() && memo().find("started") != std::string::npos && QApplication::focusWidget();
        });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted); // Enter after the run
    EXPECT_NE(before.find("started"), std::string::npos);
    EXPECT_EQ(during, before) << "focus during the run: " << focusedDuring << ", after a click: " << clickedDuring;
    EXPECT_FALSE(clearLogDuring); // the popup's Clear Log, reached by keys, waits for the end too
    EXPECT_FALSE(readOnlyAfter);
    EXPECT_TRUE(form.MenuItemClearLog->isEnabled());
    EXPECT_TRUE(closeFocusedAfter);
    // The log holds the program's output alone: none of the typed letters, no pasted text, and
    // nothing deleted.
    EXPECT_EQ(memo(), "Executing '" + program + "'...\n\nstarted\n\ndone\n");
}
