/*
 * Runs a test against a real X server: RunThisTestOnX starts Xvfb, then runs the test program
 * again with a filter for the current test and with DISPLAY pointing at that server. A marker
 * variable tells the child to run the test body, while the parent only reports the child's result.
 * Inside the child, TypeKeys, TypeText and ClickAt send input through xdotool once the window has
 * the focus. Servers that fail to come up and children that cannot connect are tried again a few
 * times; a test that fails is not.
 */
#include "tests/support/VirtualDisplay.h"

#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int ToolTimeoutMs = 10000;
constexpr int StartTimeoutMs = 30000;
constexpr int ChildTimeoutMs = 90000;
// Servers started, and children run, before a display counts as out of reach.
constexpr int StartAttempts = 3;
constexpr const char* ChildMarker = "GDQ_TEST_ON_X";
// What Qt's xcb platform prints when it cannot connect to its display.
constexpr const char* NoConnectionText = "could not connect to display";

// A socket connected to a local address: in the abstract namespace, or a file; -1 when nothing
// listens there.
int ConnectLocal(const std::string& address, bool abstract)
{
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const size_t skip = abstract ? 1 : 0; // an abstract name begins with a zero byte
    // A file path needs room for its closing zero and an abstract name for its leading one, so a
    // longer address is refused, not cut short.
    if (skip + address.size() >= sizeof where.sun_path)
        return -1;
    std::memcpy(where.sun_path + skip, address.data(), address.size());
    // Each byte of an abstract name counts, so its length leaves out a closing zero, which would
    // name another socket. "/tmp/.X11-unix/X99" has 18 characters: the abstract form adds a zero
    // in front, the file form one behind.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + skip + address.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and closes it; a failed socket() also comes out here as -1.
    return fd;
}

std::string SocketAddress(const std::string& display)
{
    // Drops the colon: ":99" gives "/tmp/.X11-unix/X99".
    return "/tmp/.X11-unix/X" + display.substr(1);
}

// The process that listens at a local address, or -1.
pid_t ListenerAt(const std::string& address, bool abstract)
{
    const int fd = ConnectLocal(address, abstract);
    if (fd < 0)
        return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    // For a connected stream socket the peer's credentials are those of the process that called
    // listen, which is the server itself.
    const bool found = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return found ? peer.pid : -1;
}

} // namespace

// Asks the process to end, and kills it if it is still there after ToolTimeoutMs. The second wait
// collects the killed process, so the call can take up to twice that bound.
void EndProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(ToolTimeoutMs);
    }
}

QProcessEnvironment TVirtualDisplay::Environment(QProcessEnvironment base) const
{
    base.insert("DISPLAY", QString::fromStdString(FDisplay));
    base.insert("QT_QPA_PLATFORM", "xcb");
    // These could draw Qt to another display or theme, or scale widget coordinates away from the X
    // pixels that ClickAt hands to xdotool.
    for (const char* name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR"})
        base.remove(name);
    return base;
}

int TVirtualDisplay::Connect() const
{
    return ConnectLocal(SocketAddress(FDisplay), true);
}

bool TVirtualDisplay::CouldNotConnect(const std::string& output)
{
    return output.find(NoConnectionText) != std::string::npos;
}

// A successful xdotool query shows that a client can connect and get a reply, though not which
// server gave it; OwnsItsSockets settles that.
bool TVirtualDisplay::Answers()
{
    TProcessGuard tool;
    tool.Process.setProcessEnvironment(Environment());
    tool.Process.start("xdotool", {"getdisplaygeometry"});
    return tool.Process.waitForFinished(ToolTimeoutMs) && tool.Process.exitStatus() == QProcess::NormalExit
           && tool.Process.exitCode() == 0;
}

// A client reaches the display through the abstract socket, else through the file: both must be
// this server's, not those of one that had the number before or took the file meanwhile.
bool TVirtualDisplay::OwnsItsSockets() const
{
    const std::string address = SocketAddress(FDisplay);
    const auto server = pid_t(FServer.processId());
    return ListenerAt(address, true) == server && ListenerAt(address, false) == server;
}

std::string TVirtualDisplay::ServerErrors()
{
    // Reading drains the pipe, so the text is gathered in FErrors and the final reason covers
    // every attempt.
    if (FServer.isOpen())
        FErrors += FServer.readAllStandardError().toStdString();
    return FErrors;
}

bool TVirtualDisplay::Start(std::string& reason)
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
        reason = "Xvfb is missing (Debian package xvfb)";
        return false;
    }
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) {
        reason = "xdotool is missing (Debian package xdotool)";
        return false;
    }
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        Stop();
        // Keeps the last server's messages before the same QProcess is started again.
        ServerErrors();
        FDisplay.clear();
        // With -displayfd the server picks a free display number and writes it to its standard
        // output. -noreset keeps it from resetting when its last client leaves, as happens after
        // each xdotool run.
        FServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", QString::fromStdString(FScreen), "-nolisten", "tcp",
                               "-noreset"});
        if (!FServer.waitForStarted(ToolTimeoutMs))
            continue;
        QByteArray number;
        WaitFor(
            [&] {
                FServer.waitForReadyRead(10);
                number += FServer.readAllStandardOutput();
                // The number may arrive in pieces, and only the newline shows that it is whole:
                // "9" could be the start of "99". A server that has died ends the wait early.
                return number.contains('\n') || !Running();
            },
            StartTimeoutMs);
        if (!number.contains('\n'))
            continue;
        FDisplay = number.trimmed().toStdString();
        FDisplay.insert(FDisplay.begin(), ':');
        // The wait also ends when the server dies, hence the second Running(). Ownership is
        // checked last, when the sockets should be in place.
        if (WaitFor([&] { return Answers() || !Running(); }, StartTimeoutMs) && Running() && OwnsItsSockets())
            return true;
    }
    reason = "no virtual display: " + ServerErrors();
    return false;
}

bool RunTestOnDisplay(TVirtualDisplay& display, const std::string& name, const QProcessEnvironment& extra,
                      std::string& output, int timeoutMs)
{
    // The first round uses the display as the caller started it; later rounds start a new server
    // first.
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        std::string reason;
        if (attempt > 0 && !display.Start(reason)) {
            output += "\n" + reason;
            return false;
        }
        // A runtime folder of the child's own, removed afterwards.
        const std::string runtime = MakeTempFolder("gdq-xrun-");
        QProcessEnvironment env = display.Environment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        // Set after `extra`, so the caller's variables cannot replace the private folder or the C
        // locale.
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
        env.insert("LC_ALL", "C");
        TProcessGuard child;
        child.Process.setProcessEnvironment(env);
        child.Process.setProcessChannelMode(QProcess::MergedChannels);
        // /proc/self/exe is this same test program, whose main keeps a QT_QPA_PLATFORM that is
        // already set, so the child stays on xcb.
        child.Process.start("/proc/self/exe", {QString::fromStdString("--gtest_filter=" + name), "--gtest_color=no"});
        const bool ended = child.Process.waitForStarted(ToolTimeoutMs) && child.Process.waitForFinished(timeoutMs);
        output = child.Process.readAll().toStdString();
        std::error_code ec;
        std::filesystem::remove_all(runtime, ec);
        // A child that did not start or ran out of time is reported at once, without another
        // round.
        if (!ended) {
            output += "\n(the child did not end within the bound)";
            return false;
        }
        // Only a lost connection leads to another round, so a real test failure is not hidden by a
        // retry.
        if (TVirtualDisplay::CouldNotConnect(output))
            continue;
        // The child ran exactly this test and it passed (a filter that matched nothing, or a
        // skipped test, passes no test).
        return child.Process.exitStatus() == QProcess::NormalExit && child.Process.exitCode() == 0
               && output.find("[  PASSED  ] 1 test.") != std::string::npos;
    }
    output += "\n(no display that the child could reach)";
    return false;
}

// True tells the test to go on with its body, false to return at once. The parent always gets
// false: the child has done the work, and its failure is recorded here with its output. Call it
// from a running test, since the name comes from current_test_info.
bool RunThisTestOnX()
{
    if (std::getenv(ChildMarker))
        return true;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    TVirtualDisplay display;
    std::string reason;
    if (!display.Start(reason)) {
        ADD_FAILURE() << reason;
        return false;
    }
    QProcessEnvironment marker;
    marker.insert(ChildMarker, "1");
    std::string output;
    EXPECT_TRUE(RunTestOnDisplay(display, name, marker, output, ChildTimeoutMs)) << output;
    return false;
}

namespace {

bool RunXdotool(const QStringList& args)
{
    // The tool inherits this process's environment, so it reaches the virtual display only from
    // within the child.
    TProcessGuard tool;
    tool.Process.start("xdotool", args);
    return tool.Process.waitForFinished(ToolTimeoutMs) && tool.Process.exitStatus() == QProcess::NormalExit
           && tool.Process.exitCode() == 0;
}

bool Activate(QWidget& window)
{
    // The X input focus is set every time: Qt may take the window for active while the server
    // still gives the keys to another.
    window.activateWindow();
    window.raise();
    // Waits for the server to move the focus; the wait below then lets Qt learn of it.
    if (!RunXdotool({"windowfocus", "--sync", QString::number(window.winId())}))
        return false;
    return WaitFor([&] { return window.isActiveWindow(); }, ToolTimeoutMs);
}

} // namespace

bool TypeKeys(QWidget& window, const QString& keys)
{
    // The focus goes to the top-level window; Qt passes the keys to whichever widget has the focus
    // inside it. True means that xdotool sent them, not that the window has handled them yet.
    return Activate(*window.window()) && RunXdotool({"key", "--clearmodifiers", keys});
}

bool TypeText(QWidget& window, const QString& text)
{
    return Activate(*window.window()) && RunXdotool({"type", "--clearmodifiers", "--delay", "5", text});
}

bool ClickAt(QWidget& widget, QPoint at)
{
    // `at` is relative to the widget: with its corner at (100, 50) on the screen, (5, 5) clicks at
    // (105, 55).
    const QPoint global = widget.mapToGlobal(at);
    return Activate(*widget.window())
           && RunXdotool(
               {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}
