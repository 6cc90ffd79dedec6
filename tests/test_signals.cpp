// The signals that end the program (SIGTERM, SIGINT, SIGHUP) close the window as its close box
// does, with a modal window open or not; raised in this process, as `kill` would send them.

#include "platform/Signals.h"
#include "results/FormResults.h"
#include "tests/support/FrameSupport.h"
#include "tests/support/Wait.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <sys/types.h>

namespace {

// A quiet window on a Grimmerdeep folder whose bundle takes the signals.
std::unique_ptr<TFormMain> SignalledForm(GameFixture& fx)
{
    fx.MarkGrimmerdeep();
    fx.WriteRegistry(QuietRegistryText);
    TPlatformServices services = OfflineServices(fx);
    services.Termination = std::make_unique<TTerminationSignals>();
    return std::make_unique<TFormMain>(std::move(services));
}

void ExpectBothGroupsSaved()
{
    EXPECT_EQ(RegInt(SettingsKeyPath, "FirstRun"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath, "ShowAllMessages"), 1);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "AskDoUCCExportCache"), 1);
}

struct SignalCase {
    const char* Name;
    int Signal;
};

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, ClosesTheWindowAndSavesBothGroupsOfSettings)
{
    GameFixture fx;
    auto form = SignalledForm(fx);
    form->miShowAllMessages->trigger();
    RunAndEnd(*form, [&] { ::raise(GetParam().Signal); });
    EXPECT_TRUE(form->Application().Terminated());
    EXPECT_FALSE(form->isVisible());
    ExpectBothGroupsSaved();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{"Sigterm", SIGTERM}, SignalCase{"Sigint", SIGINT},
                                           SignalCase{"Sighup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                             return std::string(param.param.Name);
                         });

TEST(Signals, AModalBoxOpenAtThatMomentIsEndedFirst)
{
    GameFixture fx;
    auto form = SignalledForm(fx);
    form->miShowAllMessages->trigger();
    bool boxWasOpen = false;
    RunAndEnd(*form, [&] {
        WhenModal([&](QWidget* box) {
            boxWasOpen = box != form.get();
            ::raise(SIGTERM);
        });
        form->miAbout->trigger(); // the about box, shown modally until it is closed
    });
    EXPECT_TRUE(boxWasOpen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ExpectBothGroupsSaved();
}

TEST(Signals, ARunInTheResultsWindowIsEndedAndItsProcessWithIt)
{
    GameFixture fx;
    auto form = SignalledForm(fx);
    form->miShowAllMessages->trigger();
    // A tool that notes its process number and then waits longer than the test may take.
    fx.WriteScript("Game/System/ucc", "echo $$ > '" + fx.Root + "pid.part'\nmv '" + fx.Root + "pid.part' '" + fx.Root
                                          + "pid'\ni=0\nwhile [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n");
    const std::string package = fx.Write("Game/System/Mut.u");
    RunAndEnd(*form, [&] {
        WhenModal([&](QWidget*) { ::raise(SIGTERM); },
                  [&](QWidget* modal) {
                      auto* results = qobject_cast<TFormResults*>(modal);
                      return results && results->Running() && fx.Exists("pid");
                  });
        form->ExportDotUToGDCache(package);
    });
    ASSERT_TRUE(fx.Exists("pid"));
    const pid_t tool = pid_t(std::stol(fx.Read("pid")));
    errno = 0;
    EXPECT_EQ(::kill(tool, 0), -1); // ended and reaped
    EXPECT_EQ(errno, ESRCH);
    ExpectBothGroupsSaved();
}

} // namespace
