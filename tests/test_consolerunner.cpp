// The console runner: the process, its pipe and the output as the results window shows it.

#include "platform/ConsoleRunner.h"
#include "results/FormResults.h"
#include "tests/support/Fixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

// app is constructed from dialogs and members are built in declaration order, so dialogs has to
// stand before it.
struct RunnerTest : ::testing::Test {
    GameFixture fx;
    ScriptedDialogs dialogs;
    TApplication app{dialogs};

    // Runs one command line in a results window and gives the memo's lines once the run is over.
    std::vector<std::string> RunInWindow(const std::string& commandLine)
    {
        TFormResults form(nullptr, app, dialogs);
        form.SetCommandLine(commandLine);
        bool closeWasEnabled = false;
        // Arranged before ShowModal, because that call blocks until the window closes. The second
        // callback is the condition: ButtonClose is clicked once Running() is false, so the memo
        // already holds the complete output.
        WhenModal(
            [&](QWidget*) {
                closeWasEnabled = form.ButtonClose->isEnabled();
                form.ButtonClose->click();
            },
            [&](QWidget*) { return !form.Running(); });
        form.ShowModal();
        EXPECT_TRUE(closeWasEnabled);
        std::vector<std::string> lines;
        // split keeps empty parts, so a text that ends in a line break yields a last element "",
        // which the expected lists below count on.
        for (const QString& line : form.MemoResults->toPlainText().split(QLatin1Char('\n')))
            lines.push_back(line.toStdString());
        return lines;
    }

    // A program that prints the bytes of a data file.
    std::string CatScript(const std::string& name, const std::string& data)
    {
        // The bytes go through a file because a zero byte or invalid UTF-8 does not survive
        // reliably in shell text. exec turns the shell into cat, so one process writes the output
        // and ends the run.
        const std::string file = fx.Write("data/" + name, data);
        return fx.WriteScript("bin/" + name, "exec cat '" + file + "'\n");
    }

    std::string Opening(const std::string& commandLine) { return "Executing '" + commandLine + "'..."; }
};

// The output lines after the two opening lines.
std::vector<std::string> OutputOf(const std::vector<std::string>& lines)
{
    return lines.size() < 2 ? std::vector<std::string>() : std::vector<std::string>(lines.begin() + 2, lines.end());
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line;
    return all;
}

// Signal 0 delivers nothing and just asks whether the pid exists. kill also fails with EPERM for a
// live process of another user, hence the test for ESRCH.
bool ProcessIsGone(pid_t pid)
{
    // A zombie still answers; only a reaped process is gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

pid_t ReadPid(const std::string& path)
{
    std::ifstream in(path);
    // The result is 0 when the file is missing or holds no number. Callers assert a value above 0
    // first, since kill with pid 0 addresses the caller's own process group.
    pid_t pid = 0;
    in >> pid;
    return pid;
}

} // namespace

TEST_F(RunnerTest, NoOutputLeavesTheTwoOpeningLines)
{
    const std::string program = fx.WriteScript("bin/quiet", "exit 3\n");
    EXPECT_EQ(RunInWindow(program), (std::vector<std::string>{Opening(program), ""}));
}

TEST_F(RunnerTest, OutputInChunksOfAtMost2400Bytes)
{
    struct Case {
        size_t Size;
        size_t ExactLines; // 0: only the bound is certain
    };
    // 2,400 bytes fill one chunk exactly. Larger outputs may arrive in short pieces, so their line
    // count is left open. 1 << 20 bytes exceed the usual pipe buffer, so the program could not
    // finish unless the pipe is read while it runs.
    for (const Case c : {Case{2400, 1}, Case{4800, 0}, Case{1 << 20, 0}}) {
        SCOPED_TRACE(c.Size);
        const std::string data(c.Size, 'b');
        const std::string program = CatScript("out" + std::to_string(c.Size), data);
        const std::vector<std::string> lines = RunInWindow(program);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], Opening(program));
        EXPECT_EQ(lines[1], "");
        const std::vector<std::string> output = OutputOf(lines);
        for (const std::string& chunk : output) {
            EXPECT_LE(chunk.size(), ConsoleChunkSize);
            EXPECT_FALSE(chunk.empty());
        }
        EXPECT_EQ(Joined(output), data); // whole, in order, nothing after it
        if (c.ExactLines) {
            EXPECT_EQ(output.size(), c.ExactLines);
        }
    }
}

TEST_F(RunnerTest, AZeroByteCutsItsChunk)
{
    // The length 7 is needed because a string made from the literal alone would end at the zero
    // byte. The memo shows abc; def, behind the zero in the same chunk, is dropped.
    const std::string program = CatScript("zero", std::string("abc\0def", 7));
    EXPECT_EQ(OutputOf(RunInWindow(program)), (std::vector<std::string>{"abc"}));
}

TEST_F(RunnerTest, LineBreaksOfTheOutputBecomeMemoLines)
{
    const std::string program = fx.WriteScript("bin/lines", "printf 'one\\ntwo\\n'\n");
    EXPECT_EQ(OutputOf(RunInWindow(program)), (std::vector<std::string>{"one", "two", ""}));
}

TEST_F(RunnerTest, AChunkNeverEndsInsideAUtf8Character)
{
    // 2,399 letters and a two-byte character: the first chunk stops before the character.
    const std::string program = CatScript("utf8", std::string(2399, 'a') + "\xC3\xA9" + "z");
    // A plain cut at 2,400 bytes would take the letters and C3 and leave A9 behind. C3 is carried
    // over instead, so the second line is C3 A9 z.
    EXPECT_EQ(OutputOf(RunInWindow(program)), (std::vector<std::string>{std::string(2399, 'a'), "\xC3\xA9z"}));
}

TEST_F(RunnerTest, BytesHeldBackAtTheEndAreShownAtTheEnd)
{
    // An unfinished three-byte character ends the output: shown byte for byte (as Latin-1).
    const std::string program = CatScript("tail", "ok\xE2\x82");
    const std::vector<std::string> output = OutputOf(RunInWindow(program));
    ASSERT_EQ(output.size(), 2u);
    EXPECT_EQ(output[0], "ok");
    // Each leftover byte became a character of its own: E2 turned into U+00E2, which takes two
    // bytes in output[1]. Hence the comparison as QString.
    EXPECT_EQ(QString::fromStdString(output[1]), QString::fromLatin1("\xE2\x82"));
}

TEST_F(RunnerTest, AProgramThatCannotBeStartedEndsTheRunSilently)
{
    const std::string notExecutable = fx.Write("bin/plain", "#!/bin/sh\necho never\n");
    const std::string folder = fx.MakeDir("bin/folder");
    // The bare sh has no folder, and its silent end shows that PATH is not searched. The scripts
    // would print "never" if they ran.
    for (const std::string& commandLine :
         {fx.Root + "bin/missing arg", notExecutable, folder, std::string("sh -c 'echo never'"), std::string()}) {
        SCOPED_TRACE(commandLine);
        EXPECT_EQ(RunInWindow(commandLine), (std::vector<std::string>{Opening(commandLine), ""}));
    }
    EXPECT_TRUE(dialogs.Shown.empty());
}

TEST_F(RunnerTest, ArgumentsAreSplitByTheWindowsRulesAndNoShellSeesThem)
{
    const std::string program = fx.WriteScript("bin/with blank/args",
                                               "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
    const std::string marker = fx.Root + "shell-ran";
    // Without the C++ escapes, 4\"5 yields a literal quote, and in a\\\\"b c" the four backslashes
    // before a quote become two while the quote opens a quoted part. A shell would run the two
    // touch commands and create the marker file; here their text arrives as plain arguments.
    const std::string commandLine = "\"" + program + "\" one \"two three\" 4\\\"5 a\\\\\\\\\"b c\" ;touch$IFS" + marker
                                    + " `touch " + marker + "`";
    const std::vector<std::string> output = OutputOf(RunInWindow(commandLine));
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(output[0], "[one][two three][4\"5][a\\\\b c][;touch$IFS" + marker + "][`touch][" + marker + "`]");
    EXPECT_FALSE(fx.Exists("shell-ran"));
}

TEST_F(RunnerTest, TheProgramPathIsResolvedIgnoringCase)
{
    fx.WriteScript("Game/System/Ucc", "echo found\n");
    EXPECT_EQ(OutputOf(RunInWindow(fx.Root + "game/system/ucc")), (std::vector<std::string>{"found", ""}));
}

TEST_F(RunnerTest, StandardErrorIsNotCapturedAndStandardInputIsEmpty)
{
    // read meets the end of the input at once and fails, so && skips the "got" line. An open,
    // silent standard input would keep the script waiting there.
    const std::string program = fx.WriteScript("bin/streams", "echo to-error >&2\nread line && echo \"got $line\"\n"
                                                              "echo end\n");
    EXPECT_EQ(OutputOf(RunInWindow(program)), (std::vector<std::string>{"end", ""}));
}

TEST_F(RunnerTest, TheProcessIsReapedAfterItsEnd)
{
    const std::string pidFile = fx.Root + "pid";
    const std::string program = fx.WriteScript("bin/pid", "echo $$ > '" + pidFile + "'\n");
    RunInWindow(program);
    const pid_t pid = ReadPid(pidFile);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessIsGone(pid));
}

TEST_F(RunnerTest, AProcessStillRunningIsKilledAndReapedWhenTheRunnerGoes)
{
    const std::string pidFile = fx.Root + "pid";
    // The pid is written to a .tmp file and then renamed, so the file named pid never appears
    // without its content. exec keeps the pid, which makes sleep itself the process to be killed.
    const std::string program = fx.WriteScript("bin/long", "echo $$ > '" + pidFile + ".tmp'\nmv '" + pidFile + ".tmp' '"
                                                               + pidFile + "'\nexec sleep 60\n");
    pid_t pid = 0;
    {
        // The inner block ends the runner's life before the checks below: its destructor has to
        // kill and reap the process.
        TConsoleProcess process;
        ASSERT_TRUE(process.Start(program));
        ASSERT_TRUE(WaitFor([&] { return fx.Exists("pid"); }));
        pid = ReadPid(pidFile);
        EXPECT_FALSE(process.WaitForExit(0));
        EXPECT_TRUE(process.Running());
    }
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(ProcessIsGone(pid));
}

TEST(Utf8Prefix, HoldsBackOnlyAnUnfinishedCharacter)
{
    struct Case {
        std::string Bytes;
        size_t Complete;
    };
    // Only a character that more bytes could still finish is held back: in a E2 82 the last two
    // bytes wait, which gives 1, and F0 9F 98 alone gives 0. Stray bytes such as A9 or FF count as
    // complete, because waiting would never make them a character.
    for (const Case& c : {Case{"", 0}, Case{"abc", 3}, Case{"a\xC3", 1}, Case{"a\xC3\xA9", 3}, Case{"a\xE2\x82", 1},
                          Case{"a\xE2\x82\xAC", 4}, Case{"\xF0\x9F\x98", 0}, Case{"\xF0\x9F\x98\x80", 4},
                          Case{"a\xA9", 2}, Case{"a\xFF", 2}, Case{"a\x80\x80\x80\x80", 5}}) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(CompleteUtf8Prefix(c.Bytes), c.Complete);
    }
}
