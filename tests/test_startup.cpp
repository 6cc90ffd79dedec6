#include "about/LastRun.h"
#include "tests/support/Fixture.h"
#include "tests/support/OpenedTargets.h"
#include "tests/support/Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

const std::string Web = std::string("http://") + GDQ_WEB_HOST;
const std::string DonatePage = Web + "/donate.html";
const std::string SecondDonatePage = Web + "/donate_pu.shtml";

class StartUp : public ::testing::Test {
protected:
    // A start of the built program (2.1.0.67) on a recognised game whose registry holds `record`
    // as the last run, or no record at all.
    void Start(const std::optional<std::string>& record)
    {
        fx.MarkGrimmerdeep();
        std::filesystem::create_symlink(GDQ_PROGRAM_PATH, fx.Game + "System/GDQuarnel");
        std::string registry = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n"
                               "\"FirstRun\"=dword:00000000\n";
        if (record)
            registry += "\"LastRunVersion\"=\"" + *record + "\"\n";
        fx.WriteRegistry(registry);
        TPlatformServices services = fx.Services();
        shell = RecordShell(services);
        fx.Dialogs->OnShow = [this](const ShownDialog&) { pagesAtNotice = shell->Targets.size(); };
        form = std::make_unique<TFormMain>(std::move(services));
    }

    GameFixture fx;
    XdgOpenStandIn xdgOpen{fx};
    std::unique_ptr<TFormMain> form;
    RecordingShell* shell = nullptr;
    size_t pagesAtNotice = 0;
};

} // namespace

TEST_F(StartUp, ANewerVersionShowsTheNoticeThenOpensBothDonationPagesOnce)
{
    Start("2.0.9.99");

    // While the window is created: the notice, then the first page; the second waits for a loop.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::Notice);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, DonationNoticeText);
    EXPECT_EQ(fx.Dialogs->Shown[0].Title, "Grimmerdeep Retail Quarnel");
    EXPECT_EQ(pagesAtNotice, 0u);
    EXPECT_EQ(shell->Targets, std::vector<std::string>{DonatePage});

    EXPECT_TRUE(WaitFor([&] { return shell->Targets.size() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->Targets, (std::vector<std::string>{DonatePage, SecondDonatePage}));
    EXPECT_EQ(xdgOpen.WaitForLines(2).size(), 2u);
    std::vector<std::string> lines = xdgOpen.Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{DonatePage, SecondDonatePage}));
    EXPECT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_NE(fx.ReadRegistry().find("\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\""), std::string::npos);
}

TEST_F(StartUp, TheSameVersionOrNoRecordOpensNothing)
{
    for (const std::optional<std::string>& record :
         {std::optional<std::string>(GDQ_VERSION_TEXT), std::optional<std::string>("2.1.0.66"),
          std::optional<std::string>()}) {
        SCOPED_TRACE(record.value_or("(no record)"));
        form.reset();
        std::filesystem::remove(fx.Game + "System/GDQuarnel");
        Start(record);
        QCoreApplication::processEvents();
        EXPECT_TRUE(fx.Dialogs->Shown.empty());
        EXPECT_TRUE(shell->Targets.empty());
        EXPECT_NE(fx.ReadRegistry().find("\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\""), std::string::npos);
    }
    EXPECT_TRUE(xdgOpen.Lines().empty());
}
