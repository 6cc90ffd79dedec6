// The real built program, started from a generated game folder under a virtual X display and
// driven with the keyboard through xdotool.

#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "tests/support/Fixture.h"
#include "tests/support/FrameSupport.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int StartTimeoutMs = 30000;
constexpr int ToolTimeoutMs = 10000;
constexpr int StartAttempts = 3;
constexpr const char* MainCaption = "^Grimmerdeep Retail Quarnel$";
constexpr const char* ConfirmCaption = "^Confirm$";
constexpr const char* SettingsKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]";
constexpr const char* GameSettingsKey = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\GD]";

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

    // Starts the program and waits (bounded) until a window of it is on screen or it has ended. A
    // start that could not reach the display is made again on a new one.
    void StartProgram()
    {
        for (int attempt = 0; attempt < StartAttempts; ++attempt) {
            if (attempt > 0) {
                std::string reason;
                ASSERT_TRUE(Xvfb.Start(reason)) << reason;
                Display = Xvfb.Display();
            }
            Game.Process.setProcessEnvironment(Environment());
            Game.Process.setWorkingDirectory(QString::fromStdString(Fx.Root)); // not the game folder
            Game.Process.start(QString::fromStdString(Program), {});
            ASSERT_TRUE(Game.Process.waitForStarted(ToolTimeoutMs)) << Game.Process.errorString().toStdString();
            WaitFor([&] { return VisibleWindowsOfProgram() > 0 || Finished(); }, StartTimeoutMs);
            if (!Finished() || !TVirtualDisplay::CouldNotConnect(ProgramErrors()))
                return;
        }
    }

    std::string ProgramErrors()
    {
        ProgramOutput += Game.Process.readAllStandardError().toStdString();
        return ProgramOutput;
    }

    // Runs xdotool with a bound; its standard output.
    std::string Xdotool(const QStringList& args)
    {
        TProcessGuard tool;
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
        return "display " + Display + (Xvfb.Running() ? " running" : " gone") + "; program: " + ProgramErrors()
               + "; Xvfb: " + Xvfb.ServerErrors();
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
        EXPECT_EQ(Game.Process.exitCode(), 0) << ProgramErrors();
    }

    // Answers the first-run question No by its mnemonic; a key that comes before the box is ready
    // is lost, so it is tried again. The main window that comes up then, or empty.
    std::string AnswerTheFirstRunQuestionNo()
    {
        const std::string question = WaitForWindow(ConfirmCaption);
        EXPECT_FALSE(question.empty()) << "no first-run question; " << Diagnosis();
        std::string window;
        for (int attempt = 0; !question.empty() && attempt < 4 && window.empty() && !Finished(); ++attempt) {
            Xdotool({"windowfocus", QString::fromStdString(question)});
            Xdotool({"key", "n"}); // the mnemonic of "&No"
            WaitFor([&] { return !(window = VisibleWindow(MainCaption)).empty() || Finished(); }, 10000);
        }
        EXPECT_FALSE(window.empty()) << "no main window after the question; " << Diagnosis();
        return window;
    }

    // Both groups of settings were written at the end, as this run left them: none changed.
    void ExpectTheSettingsSaved()
    {
        const std::string registry = Fx.ReadRegistry();
        const std::string settings = SectionOf(registry, SettingsKey);
        for (const char* line : {"\"FirstRun\"=dword:00000000\n", "\"AutoUpdateCheck\"=dword:00000000\n",
                                 "\"ShowAllMessages\"=dword:00000000\n"})
            EXPECT_NE(settings.find(line), std::string::npos) << line << registry;
        const std::string game = SectionOf(registry, GameSettingsKey);
        for (const char* line : {"\"DoUCCExportCache\"=dword:00000000\n", "\"AskDoUCCExportCache\"=dword:00000001\n"})
            EXPECT_NE(game.find(line), std::string::npos) << line << registry;
    }

    GameFixture Fx;
    std::string Program;
    std::string Display;
    TVirtualDisplay Xvfb;
    TProcessGuard Game;        // ended before the display goes
    std::string ProgramOutput; // what the program printed on its error output so far
};

// ---- The display itself

// Bytes of an X connection, within a bound; false when the server closed it or was silent.
bool SendAll(int fd, const void* data, size_t size)
{
    return ::send(fd, data, size, MSG_NOSIGNAL) == ssize_t(size);
}
bool ReadAll(int fd, std::string& into, size_t size)
{
    into.resize(size);
    for (size_t got = 0; got < size;) {
        pollfd ready{fd, POLLIN, 0};
        const ssize_t n = ::poll(&ready, 1, ToolTimeoutMs) == 1 ? ::read(fd, into.data() + got, size - got) : -1;
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

// Opens an X connection on the socket (protocol 11.0, least significant byte first, no
// authorisation); true when the server accepts the client.
bool OpensAsAClient(int fd)
{
    const unsigned char opening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string head, rest;
    if (!SendAll(fd, opening, sizeof opening) || !ReadAll(fd, head, 8) || head[0] != 1)
        return false;
    const size_t words = size_t(static_cast<unsigned char>(head[6])) | size_t(static_cast<unsigned char>(head[7])) << 8;
    return ReadAll(fd, rest, 4 * words);
}

// A request with a reply (GetInputFocus), answered: the server has come round to this client.
bool RoundTrip(int fd)
{
    const unsigned char request[4] = {43, 0, 1, 0};
    std::string reply;
    return SendAll(fd, request, sizeof request) && ReadAll(fd, reply, 32) && reply[0] == 1;
}

// A server that resets when its last client leaves drops the connections that came in meanwhile:
// a program started just after xdotool had looked could not connect to the display.
TEST(VirtualDisplay, AClientThatConnectsAsTheLastOneLeavesIsServed)
{
    TVirtualDisplay display;
    std::string reason;
    ASSERT_TRUE(display.Start(reason)) << reason;
    const int last = display.Connect();
    ASSERT_TRUE(last >= 0 && OpensAsAClient(last));
    const int next = display.Connect();
    ASSERT_GE(next, 0);
    // Answered, the server has taken the second connection in as well.
    ASSERT_TRUE(RoundTrip(last));
    ::close(last);
    // A client served after the close: the server has seen the first one go.
    TProcessGuard tool;
    tool.Process.setProcessEnvironment(display.Environment());
    tool.Process.start("xdotool", {"getdisplaygeometry"});
    EXPECT_TRUE(tool.Process.waitForFinished(ToolTimeoutMs));
    EXPECT_TRUE(OpensAsAClient(next)) << display.ServerErrors();
    ::close(next);
}

TEST_F(EndToEnd, FileExitEndsWithCodeZeroAndSavesTheSettings)
{
    Fx.WriteRegistry(QuietRegistryText);
    StartProgram();
    const std::string window = WaitForWindow(MainCaption);
    ASSERT_FALSE(window.empty()) << "no main window; " << Diagnosis();

    ChooseFileExit(window);
    ExpectEndedCleanly();
    ExpectTheSettingsSaved();
    EXPECT_FALSE(Fx.Exists("xdg-open.log"));
}

TEST_F(EndToEnd, FirstStartAsksThenFileExitStoresFirstRunAsZero)
{
    // No registry file at all: the first-run question comes up before the window.
    StartProgram();
    const std::string window = AnswerTheFirstRunQuestionNo();
    ASSERT_FALSE(window.empty());

    ChooseFileExit(window);
    ExpectEndedCleanly();
    ExpectTheSettingsSaved();
}

// The program file's folder is the folder of the path it was started by, not that of a link's
// target: a link in the game's System folder finds the game.
TEST_F(EndToEnd, StartedThroughALinkItRecognisesTheGameBesideTheLink)
{
    Fx.WriteRegistry(QuietRegistryText);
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
    ASSERT_FALSE(AnswerTheFirstRunQuestionNo().empty());
    ASSERT_EQ(::kill(pid_t(Game.Process.processId()), SIGTERM), 0);
    ExpectEndedCleanly();
    ExpectTheSettingsSaved();
}

// A modal box open when the signal comes is ended as No first; the program then ends as above.
TEST_F(EndToEnd, SigtermWhileTheFirstRunQuestionIsOpenAnswersNoAndSaves)
{
    StartProgram();
    const std::string question = WaitForWindow(ConfirmCaption);
    ASSERT_FALSE(question.empty()) << "no first-run question; " << Diagnosis();
    ASSERT_EQ(::kill(pid_t(Game.Process.processId()), SIGTERM), 0);
    ExpectEndedCleanly();
    ExpectTheSettingsSaved();
}

// The display going away (a desktop logout that closes the X connection) still writes both groups
// of settings; Qt's platform ends the process with code 1 then, and nothing crashes.
TEST_F(EndToEnd, ALostDisplayStillSavesTheSettings)
{
    Fx.WriteRegistry(QuietRegistryText);
    StartProgram();
    ASSERT_FALSE(WaitForWindow(MainCaption).empty()) << "no main window; " << Diagnosis();
    Xvfb.Stop();
    ASSERT_TRUE(WaitForExit(StartTimeoutMs)) << "the program did not end";
    EXPECT_EQ(Game.Process.exitStatus(), QProcess::NormalExit) << ProgramErrors();
    EXPECT_EQ(Game.Process.exitCode(), 1);
    ExpectTheSettingsSaved();
}

} // namespace
