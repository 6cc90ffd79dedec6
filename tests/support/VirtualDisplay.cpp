#include "tests/support/VirtualDisplay.h"

#include "tests/support/Wait.h"

#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int ToolTimeoutMs = 10000;
constexpr int StartTimeoutMs = 30000;
constexpr int ChildTimeoutMs = 90000;
constexpr const char* ChildMarker = "GDQ_TEST_ON_X";

} // namespace

TProcessGuard::~TProcessGuard()
{
    if (Process.state() == QProcess::NotRunning)
        return;
    Process.terminate(); // lets Xvfb remove its socket and lock file
    if (!Process.waitForFinished(ToolTimeoutMs)) {
        Process.kill();
        Process.waitForFinished(ToolTimeoutMs);
    }
}

TVirtualDisplay::~TVirtualDisplay()
{
    Stop();
}

void TVirtualDisplay::Stop()
{
    if (FServer.state() == QProcess::NotRunning)
        return;
    FServer.terminate();
    if (!FServer.waitForFinished(ToolTimeoutMs)) {
        FServer.kill();
        FServer.waitForFinished(ToolTimeoutMs);
    }
}

QProcessEnvironment TVirtualDisplay::Environment(QProcessEnvironment base) const
{
    base.insert("DISPLAY", QString::fromStdString(FDisplay));
    base.insert("QT_QPA_PLATFORM", "xcb");
    base.remove("WAYLAND_DISPLAY");
    return base;
}

bool TVirtualDisplay::Answers()
{
    TProcessGuard tool;
    tool.Process.setProcessEnvironment(Environment());
    tool.Process.start("xdotool", {"getdisplaygeometry"});
    return tool.Process.waitForFinished(ToolTimeoutMs) && tool.Process.exitStatus() == QProcess::NormalExit
           && tool.Process.exitCode() == 0;
}

std::string TVirtualDisplay::ServerErrors()
{
    return FServer.readAllStandardError().toStdString();
}

// The display counts once a client can talk to it; a server that dies meanwhile is replaced.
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
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (FServer.state() != QProcess::NotRunning) {
            FServer.kill();
            FServer.waitForFinished(ToolTimeoutMs);
        }
        FDisplay.clear();
        FServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!FServer.waitForStarted(ToolTimeoutMs))
            continue;
        QByteArray number;
        WaitFor(
            [&] {
                FServer.waitForReadyRead(10);
                number += FServer.readAllStandardOutput();
                return number.contains('\n') || FServer.state() == QProcess::NotRunning;
            },
            StartTimeoutMs);
        if (!number.contains('\n'))
            continue;
        FDisplay = number.trimmed().toStdString();
        FDisplay.insert(FDisplay.begin(), ':');
        if (WaitFor([&] { return Answers() || FServer.state() == QProcess::NotRunning; }, StartTimeoutMs)
            && FServer.state() == QProcess::Running)
            return true;
    }
    reason = "no virtual display: " + ServerErrors();
    return false;
}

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
    // A runtime folder of the child's own, removed afterwards.
    char pattern[] = "/tmp/gdq-xrun-XXXXXX";
    const char* runtime = ::mkdtemp(pattern);
    if (!runtime) {
        ADD_FAILURE() << "mkdtemp failed";
        return false;
    }
    QProcessEnvironment env = display.Environment();
    env.insert(ChildMarker, "1");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("LC_ALL", "C");
    TProcessGuard child;
    child.Process.setProcessEnvironment(env);
    child.Process.setProcessChannelMode(QProcess::MergedChannels);
    child.Process.start("/proc/self/exe", {QString::fromStdString("--gtest_filter=" + name)});
    const bool ended = child.Process.waitForStarted(ToolTimeoutMs) && child.Process.waitForFinished(ChildTimeoutMs);
    const std::string output = child.Process.readAll().toStdString();
    EXPECT_TRUE(ended) << "the child did not end; its output:\n" << output;
    if (ended) {
        EXPECT_EQ(child.Process.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.Process.exitCode(), 0) << output;
        // The child ran exactly this test and it passed (a filter that matched nothing passes too).
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
    std::error_code ec;
    std::filesystem::remove_all(runtime, ec);
    return false;
}

namespace {

bool RunXdotool(const QStringList& args)
{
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
    if (!RunXdotool({"windowfocus", "--sync", QString::number(window.winId())}))
        return false;
    return WaitFor([&] { return window.isActiveWindow(); }, ToolTimeoutMs);
}

} // namespace

bool TypeKeys(QWidget& window, const QString& keys)
{
    return Activate(*window.window()) && RunXdotool({"key", "--clearmodifiers", keys});
}

bool TypeText(QWidget& window, const QString& text)
{
    return Activate(*window.window()) && RunXdotool({"type", "--clearmodifiers", "--delay", "5", text});
}

bool ClickAt(QWidget& widget, QPoint at)
{
    const QPoint global = widget.mapToGlobal(at);
    return Activate(*widget.window())
           && RunXdotool(
               {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}
