// The real built program, started from a generated game folder under a virtual X display and
// driven with the keyboard through xdotool.

#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "tests/support/Fixture.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int StartTimeoutMs = 30000;
constexpr int ToolTimeoutMs = 10000;
constexpr const char* MainCaption = "^Grimmerdeep Retail Quarnel$";
constexpr const char* ConfirmCaption = "^Confirm$";
constexpr const char* SettingsKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]";
constexpr const char* GameSettingsKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\GD]";

using ProcessGuard = TProcessGuard;

// The lines of one key's section of a REGEDIT4 file (header compared ignoring case).
std::string SectionOf(const std::string& text, const std::string& header)
{
    std::string section;
    bool inside = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[')
            inside = QString::fromStdString(line).compare(QString::fromStdString(header), Qt::CaseInsensitive) == 0;
        else if (inside)
            section += line + "\n";
        pos = end + 1;
    }
    return section;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeGame();
        StartDisplay();
    }

    // The demo game folder, with the built program and its readme in its System folder.
    void MakeGame()
    {
        QProcess make;
        make.start("bash", {GDQ_SOURCE_DIR "/scripts/make-demo-game.sh", QString::fromStdString(Fx.Game)});
        ASSERT_TRUE(make.waitForFinished(ToolTimeoutMs));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
        Program = Fx.Game + "System/GDQuarnel";
        const std::string built = GDQ_PROGRAM_PATH;
        ASSERT_TRUE(CopyFileNoReplace(built, Program)) << built;
        ASSERT_TRUE(CopyFileNoReplace(ExtractFilePath(built) + "GDQuarnel.txt", Fx.Game + "System/GDQuarnel.txt"));
        // No browser is ever opened from a test.
        Fx.WriteScript("bin/xdg-open", "echo \"$@\" >>\"" + Fx.Root + "xdg-open.log\"\n");
        Fx.MakeDir("runtime");
        ::chmod((Fx.Root + "runtime").c_str(), 0700);
    }

    void StartDisplay()
    {
        std::string reason;
        ASSERT_TRUE(Xvfb.Start(reason)) << reason;
        Display = Xvfb.Display();
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = Xvfb.Environment();
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(Fx.Root + "config"));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Fx.Root + "runtime"));
        env.insert("PATH", QString::fromStdString(Fx.Root + "bin:") + env.value("PATH"));
        env.insert("LC_ALL", "C");
        return env;
    }

    void StartProgram()
    {
        Game.Process.setProcessEnvironment(Environment());
        Game.Process.setWorkingDirectory(QString::fromStdString(Fx.Root)); // not the game folder
        Game.Process.start(QString::fromStdString(Program), {});
        ASSERT_TRUE(Game.Process.waitForStarted(ToolTimeoutMs)) << Game.Process.errorString().toStdString();
    }

    // Runs xdotool with a bound; its standard output.
    std::string Xdotool(const QStringList& args)
    {
        ProcessGuard tool;
        tool.Process.setProcessEnvironment(Environment());
        tool.Process.start("xdotool", args);
        if (!tool.Process.waitForFinished(ToolTimeoutMs))
            return {};
        return tool.Process.readAllStandardOutput().toStdString();
    }

    // The id of the first visible window whose caption matches, or empty.
    std::string VisibleWindow(const char* caption)
    {
        const std::string found = Xdotool({"search", "--onlyvisible", "--name", caption});
        return found.substr(0, found.find('\n'));
    }

    size_t VisibleWindowsOfProgram()
    {
        const std::string found = Xdotool(
            {"search", "--onlyvisible", "--pid", QString::number(Game.Process.processId())});
        size_t count = 0;
        for (char c : found)
            count += c == '\n';
        return count;
    }

    std::string WaitForWindow(const char* caption)
    {
        std::string id;
        WaitFor([&] { return !(id = VisibleWindow(caption)).empty() || Finished(); }, StartTimeoutMs);
        return id;
    }

    std::string Diagnosis()
    {
        return "display " + Display + (Xvfb.Running() ? " running" : " gone")
               + "; program: " + Game.Process.readAllStandardError().toStdString() + "; Xvfb: " + Xvfb.ServerErrors();
    }

    bool Finished() { return Game.Process.state() == QProcess::NotRunning; }

    bool WaitForExit(int timeoutMs)
    {
        return WaitFor([&] { return Finished(); }, timeoutMs);
    }

    // File, Exit by the keyboard: Alt+F opens the menu, E chooses "&Exit". A key that arrives
    // before its window is ready is lost, so each try waits for the menu and is retried.
    void ChooseFileExit(const std::string& window)
    {
        for (int attempt = 0; attempt < 4 && !Finished(); ++attempt) {
            Xdotool({"windowfocus", QString::fromStdString(window)});
            const size_t before = VisibleWindowsOfProgram();
            Xdotool({"key", "--clearmodifiers", "alt+f"});
            const bool menuOpen = WaitFor([&] { return VisibleWindowsOfProgram() > before || Finished(); }, 5000);
            if (menuOpen)
                Xdotool({"key", "e"});
            if (WaitForExit(10000))
                return;
            Xdotool({"key", "Escape"});
        }
    }

    void ExpectEndedCleanly()
    {
        ASSERT_TRUE(WaitForExit(StartTimeoutMs)) << "the program did not end";
        EXPECT_EQ(Game.Process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(Game.Process.exitCode(), 0) << Game.Process.readAllStandardError().toStdString();
    }

    GameFixture Fx;
    std::string Program;
    std::string Display;
    TVirtualDisplay Xvfb;
    ProcessGuard Game; // ended before the display goes
};

TEST_F(EndToEnd, FileExitEndsWithCodeZeroAndSavesTheSettings)
{
    Fx.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                     "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
    StartProgram();
    const std::string window = WaitForWindow(MainCaption);
    ASSERT_FALSE(window.empty()) << "no main window; " << Diagnosis();

    ChooseFileExit(window);
    ExpectEndedCleanly();

    const std::string registry = Fx.ReadRegistry();
    const std::string settings = SectionOf(registry, SettingsKey);
    EXPECT_NE(settings.find("\"FirstRun\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(settings.find("\"AutoUpdateCheck\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(settings.find("\"ShowAllMessages\"=dword:00000000\n"), std::string::npos) << registry;
    const std::string game = SectionOf(registry, GameSettingsKey);
    EXPECT_NE(game.find("\"DoUCCExportCache\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(game.find("\"AskDoUCCExportCache\"=dword:00000001\n"), std::string::npos) << registry;
    EXPECT_FALSE(Fx.Exists("xdg-open.log"));
}

TEST_F(EndToEnd, FirstStartAsksThenFileExitStoresFirstRunAsZero)
{
    // No registry file at all: the first-run question comes up before the window.
    StartProgram();
    const std::string question = WaitForWindow(ConfirmCaption);
    ASSERT_FALSE(question.empty()) << "no first-run question; " << Diagnosis();
    std::string window;
    for (int attempt = 0; attempt < 4 && window.empty() && !Finished(); ++attempt) {
        Xdotool({"windowfocus", QString::fromStdString(question)});
        Xdotool({"key", "n"}); // the mnemonic of "&No"
        WaitFor([&] { return !(window = VisibleWindow(MainCaption)).empty() || Finished(); }, 10000);
    }
    ASSERT_FALSE(window.empty()) << "no main window after the question; " << Diagnosis();

    ChooseFileExit(window);
    ExpectEndedCleanly();

    const std::string registry = Fx.ReadRegistry();
    const std::string settings = SectionOf(registry, SettingsKey);
    EXPECT_NE(settings.find("\"FirstRun\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(settings.find("\"AutoUpdateCheck\"=dword:00000000\n"), std::string::npos) << registry;
}

// The program file's folder is the folder of the path it was started by, not that of a link's
// target: a link in the game's System folder finds the game.
TEST_F(EndToEnd, StartedThroughALinkItRecognisesTheGameBesideTheLink)
{
    Fx.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                     "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
    Fx.MakeDir("Programs");
    const std::string target = Fx.Root + "Programs/GDQuarnel";
    ASSERT_EQ(::rename(Program.c_str(), target.c_str()), 0);
    ASSERT_EQ(::symlink(target.c_str(), Program.c_str()), 0);
    StartProgram();
    std::string window, warning;
    WaitFor(
        [&] {
            window = VisibleWindow(MainCaption);
            warning = VisibleWindow("^Warning$");
            return !window.empty() || !warning.empty() || Finished();
        },
        StartTimeoutMs);
    EXPECT_TRUE(warning.empty()) << "the game folder was not recognised";
    ASSERT_FALSE(window.empty()) << "no main window; " << Diagnosis();
    ChooseFileExit(window);
    ExpectEndedCleanly();
}

// SIGTERM closes the window as its close box does: both groups of settings are written.
TEST_F(EndToEnd, SigtermAfterTheFirstRunQuestionSavesTheSettings)
{
    StartProgram(); // no registry file: the first run
    const std::string question = WaitForWindow(ConfirmCaption);
    ASSERT_FALSE(question.empty()) << "no first-run question; " << Diagnosis();
    std::string window;
    for (int attempt = 0; attempt < 4 && window.empty() && !Finished(); ++attempt) {
        Xdotool({"windowfocus", QString::fromStdString(question)});
        Xdotool({"key", "n"}); // "&No"
        WaitFor([&] { return !(window = VisibleWindow(MainCaption)).empty() || Finished(); }, 10000);
    }
    ASSERT_FALSE(window.empty()) << "no main window after the question; " << Diagnosis();
    ASSERT_EQ(::kill(pid_t(Game.Process.processId()), SIGTERM), 0);
    ExpectEndedCleanly();

    const std::string registry = Fx.ReadRegistry();
    const std::string settings = SectionOf(registry, SettingsKey);
    EXPECT_NE(settings.find("\"FirstRun\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(settings.find("\"AutoUpdateCheck\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(settings.find("\"ShowAllMessages\"=dword:00000000\n"), std::string::npos) << registry;
    const std::string game = SectionOf(registry, GameSettingsKey);
    EXPECT_NE(game.find("\"AskDoUCCExportCache\"=dword:00000001\n"), std::string::npos) << registry;
}

// A modal box open when the signal comes is ended as No first; the program then ends as above.
TEST_F(EndToEnd, SigtermWhileTheFirstRunQuestionIsOpenAnswersNoAndSaves)
{
    StartProgram();
    const std::string question = WaitForWindow(ConfirmCaption);
    ASSERT_FALSE(question.empty()) << "no first-run question; " << Diagnosis();
    ASSERT_EQ(::kill(pid_t(Game.Process.processId()), SIGTERM), 0);
    ExpectEndedCleanly();

    const std::string registry = Fx.ReadRegistry();
    const std::string settings = SectionOf(registry, SettingsKey);
    EXPECT_NE(settings.find("\"FirstRun\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(settings.find("\"AutoUpdateCheck\"=dword:00000000\n"), std::string::npos) << registry;
    EXPECT_NE(SectionOf(registry, GameSettingsKey).find("\"DoUCCExportCache\"=dword:00000000\n"), std::string::npos)
        << registry;
}

// The display going away (a desktop logout that closes the X connection) still writes both groups
// of settings; Qt's platform ends the process with code 1 then, and nothing crashes.
TEST_F(EndToEnd, ALostDisplayStillSavesTheSettings)
{
    Fx.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                     "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
    StartProgram();
    ASSERT_FALSE(WaitForWindow(MainCaption).empty()) << "no main window; " << Diagnosis();
    Xvfb.Stop();
    ASSERT_TRUE(WaitForExit(StartTimeoutMs)) << "the program did not end";
    EXPECT_EQ(Game.Process.exitStatus(), QProcess::NormalExit) << Game.Process.readAllStandardError().toStdString();
    EXPECT_EQ(Game.Process.exitCode(), 1);

    const std::string registry = Fx.ReadRegistry();
    EXPECT_NE(SectionOf(registry, SettingsKey).find("\"AutoUpdateCheck\"=dword:00000000\n"), std::string::npos)
        << registry;
    EXPECT_NE(SectionOf(registry, GameSettingsKey).find("\"AskDoUCCExportCache\"=dword:00000001\n"), std::string::npos)
        << registry;
}

} // namespace
