#include "tests/support/Fixture.h"
#include "tests/support/OpenedTargets.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

const std::string Web = std::string("http://") + GDQ_WEB_HOST;
const std::string Forum = std::string("http://") + GDQ_FORUM_HOST;

struct LinkCase {
    const char* item;
    // A pointer to member lets the table name an action without a form; the loop binds it with
    // form.get()->*c.action.
    QAction* Ui::FormMain::*action;
    std::string opens;
};

} // namespace

TEST(WebLinks, EachHelpLinkOpensItsPageOnceThroughXdgOpen)
{
    GameFixture fx;
    XdgOpenStandIn xdgOpen(fx);
    auto form = fx.QuietForm();
    RecordingShell* shell = RecordShell(form->Services());
    fx.Write("Game/System/GDQuarnel.txt", "readme");
    fx.Dialogs->Shown.clear();
    const std::string status = form->StatusText();

    // The query "?f=5" and the fragment "#fmquarnel" must arrive unchanged, as the targets are
    // compared whole.
    const std::vector<LinkCase> cases = {
        {"View Readme", &Ui::FormMain::miReadme, fx.Game + "System/GDQuarnel.txt"},
        {"Help Forums", &Ui::FormMain::miForums, Forum + "/viewforum.php?f=5"},
        {"Orvandel Website", &Ui::FormMain::miWebsite, Web + "/"},
        {"Make a Donation", &Ui::FormMain::miDonate, Web + "/donate.html"},
        {"FM/KS/LV Quarnels", &Ui::FormMain::miProductInfo, Web + "/products.php#fmquarnel"},
    };
    // Grows by one per link and is compared with everything xdg-open has received so far, so a
    // repeated, lost or reordered launch fails at the link that caused it.
    std::vector<std::string> opened;
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* action = form.get()->*c.action;
        EXPECT_EQ(action->text().toStdString(), c.item);
        action->trigger();
        opened.push_back(c.opens);
        EXPECT_EQ(shell->Targets.size(), opened.size());
        EXPECT_EQ(shell->Targets.back(), c.opens);
        EXPECT_EQ(xdgOpen.WaitForLines(opened.size()), opened);
    }
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
    EXPECT_EQ(form->StatusText(), status); // the Help menu reports nothing there
}

TEST(WebLinks, ViewReadmeWithoutAReadmeShowsOneErrorBox)
{
    GameFixture fx;
    XdgOpenStandIn xdgOpen(fx);
    auto form = fx.QuietForm();
    RecordingShell* shell = RecordShell(form->Services());
    fx.Dialogs->Shown.clear();

    form->miReadme->trigger();

    // The shell is still asked for the path; the missing file shows up only as the error box.
    EXPECT_EQ(shell->Targets, std::vector<std::string>{fx.Game + "System/GDQuarnel.txt"});
    // Fatal on a wrong count, because Shown[0] is read next.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    const ShownDialog& box = fx.Dialogs->Shown[0];
    EXPECT_EQ(box.Kind, DialogKind::Message);
    EXPECT_EQ(box.Type, TMsgDlgType::mtError);
    EXPECT_EQ(box.Buttons, mbOK);
    EXPECT_EQ(box.Text, std::strerror(ENOENT));
    EXPECT_TRUE(xdgOpen.Lines().empty());
}

TEST(WebLinks, APostedOpenUrlOpensItsAddressOnceWhenTheLoopDeliversIt)
{
    GameFixture fx;
    XdgOpenStandIn xdgOpen(fx);
    auto form = fx.QuietForm();
    RecordingShell* shell = RecordShell(form->Services());
    fx.Dialogs->Shown.clear();
    const std::string address = Web + "/donate_pu.shtml";

    // The event queue takes ownership of the event, so it must come from new.
    QCoreApplication::postEvent(form.get(), new TOpenUrlEvent(address));
    EXPECT_TRUE(shell->Targets.empty()); // posting does not wait for it

    EXPECT_TRUE(WaitFor([&] { return !shell->Targets.empty(); }));
    // One more pass over the queue gives a second opening the chance to show before the exact
    // comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->Targets, std::vector<std::string>{address});
    EXPECT_EQ(xdgOpen.WaitForLines(1), std::vector<std::string>{address});
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
}

TEST(WebLinks, AnAddressThatCannotBeOpenedShowsTheSystemsMessage)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    // No xdg-open anywhere on PATH.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (fx.Root + "empty").c_str(), 1);
    fx.MakeDir("empty");
    fx.Dialogs->Shown.clear();

    QCoreApplication::postEvent(form.get(), new TOpenUrlEvent(Web + "/donate_pu.shtml"));
    EXPECT_TRUE(WaitFor([&] { return !fx.Dialogs->Shown.empty(); }));
    QCoreApplication::processEvents();
    ::setenv("PATH", oldPath.c_str(), 1);

    // PATH is restored above this line because a failed ASSERT leaves the test at once and would
    // pass the empty PATH on to later tests.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(fx.Dialogs->Shown[0].Buttons, mbOK);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, SysErrorMessage(31));
}

TEST(WebLinks, AReadmeWithTheExecuteBitIsOpenedNotRun)
{
    // A game folder on a Windows file system gives every file the execute bit.
    GameFixture fx;
    XdgOpenStandIn xdgOpen(fx);
    auto form = fx.QuietForm();
    fx.Write("Game/System/GDQuarnel.txt", "readme");
    ::chmod((fx.Game + "System/GDQuarnel.txt").c_str(), 0755);
    fx.Dialogs->Shown.clear();

    form->miReadme->trigger();

    // The streamed Shown[0] is evaluated only when the check fails, that is, when a box exists.
    EXPECT_TRUE(fx.Dialogs->Shown.empty()) << fx.Dialogs->Shown[0].Text;
    EXPECT_EQ(xdgOpen.WaitForLines(1), std::vector<std::string>{fx.Game + "System/GDQuarnel.txt"});
}

TEST(WebLinks, WithoutAnOpenerTheErrorSaysThatNoProgramCanOpenIt)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    fx.Write("Game/System/GDQuarnel.txt", "readme");
    ::chmod((fx.Game + "System/GDQuarnel.txt").c_str(), 0755);
    // Copied into a string because setenv may invalidate the pointer that getenv returns.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    fx.MakeDir("empty");
    ::setenv("PATH", (fx.Root + "empty").c_str(), 1);
    fx.Dialogs->Shown.clear();

    form->miReadme->trigger();
    form->miWebsite->trigger();
    ::setenv("PATH", oldPath.c_str(), 1);

    // One box for the readme and one for the website: local file and web address must fail alike.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 2u);
    for (const ShownDialog& box : fx.Dialogs->Shown) {
        EXPECT_EQ(box.Type, TMsgDlgType::mtError);
        EXPECT_EQ(box.Text, SysErrorMessage(31));
        // ENOEXEC is what running a plain text file directly would report, so its message would
        // mean the readme was executed instead of opened.
        EXPECT_NE(box.Text, std::strerror(ENOEXEC));
        EXPECT_NE(box.Text.find("program"), std::string::npos) << box.Text;
    }
}
