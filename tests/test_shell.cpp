#include "platform/Shell.h"

#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// A stand-in program that records its working folder, its arguments one a line, and what its
// standard input held; the record appears at once, complete (a rename).
const std::string RecordingScript = "out=\"$RECORD\"\n"
                                    "{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; printf 'in:'; cat; } "
                                    "> \"$out.part\"\n"
                                    "mv \"$out.part\" \"$out\"\n";

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        record = fx.Root + "record.txt";
        ::setenv("RECORD", record.c_str(), 1);
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override
    {
        ::setenv("PATH", savedPath.c_str(), 1);
        ::unsetenv("RECORD");
    }
    std::string WaitForRecord()
    {
        EXPECT_TRUE(WaitFor([&] { return fx.Exists("record.txt"); }));
        return fx.Read("record.txt");
    }

    GameFixture fx;
    TPosixShell shell;
    std::string record;
    std::string savedPath;
};

} // namespace

TEST_F(ShellTest, StartsAnExecutableInItsFolderWithWindowsStyleArguments)
{
    fx.WriteScript("Game/System/ucc", RecordingScript);
    const struct {
        std::string Parameters;
        std::string Arguments;
    } cases[] = {
        {"compress \"" + fx.Game + "Maps/A B.rom\"", "[compress]\n[" + fx.Game + "Maps/A B.rom]\n"},
        {"a  \"b c\"d e\\\\\"f g\" h\\x", "[a]\n[b cd]\n[e\\f g]\n[h\\x]\n"},
        {"\"say \\\"hi\\\"\"", "[say \"hi\"]\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Parameters);
        ::unlink(record.c_str());
        // "system" and "ucc" are found as "System/ucc", ignoring case.
        EXPECT_GT(shell.ShellExecute("open", fx.Game + "system/ucc", c.Parameters, fx.Game + "system"), 32);
        const std::string expected = fx.Game + "System\n" + c.Arguments + "in:";
        EXPECT_EQ(WaitForRecord(), expected);
    }
}

TEST_F(ShellTest, AProgramPathWithQuotesAndBlanksDoesNotMoveTheArguments)
{
    fx.WriteScript("Game/Odd \"Dir\"/tool", RecordingScript);
    EXPECT_GT(shell.ShellExecute("open", fx.Game + "Odd \"Dir\"/tool", "one two", fx.Root), 32);
    EXPECT_EQ(WaitForRecord(), fx.Root.substr(0, fx.Root.size() - 1) + "\n[one]\n[two]\nin:");
}

TEST_F(ShellTest, LeavesNoChildBehind)
{
    fx.WriteScript("Game/System/ucc", RecordingScript);
    ASSERT_GT(shell.ShellExecute("open", fx.Game + "System/ucc", "x", fx.Game + "System"), 32);
    WaitForRecord();
    // Neither a running child nor a zombie: the run belongs to nobody.
    int status = 0;
    errno = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellTest, DoesNotWaitForTheRun)
{
    // The tool holds on until the test lets it go; the start returns before that.
    const std::string gate = fx.Root + "gate";
    fx.WriteScript("Game/System/ucc", "i=0\nwhile [ ! -e '" + gate
                                          + "' ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i+1)); done\n"
                                          + RecordingScript);
    EXPECT_GT(shell.ShellExecute("open", fx.Game + "System/ucc", "x", ""), 32);
    EXPECT_FALSE(fx.Exists("record.txt"));
    fx.Write("gate");
    WaitForRecord();
}

TEST_F(ShellTest, FailedStartsGiveWindowsStyleCodes)
{
    fx.Write("Game/System/notes.bin", "not a program");
    ::chmod((fx.Game + "System/notes.bin").c_str(), 0755); // the execute bit, but not a program
    fx.Write("Game/System/badinterp", "#!/nonexistent/interpreter\n");
    ::chmod((fx.Game + "System/badinterp").c_str(), 0755);
    fx.WriteScript("Game/System/ucc", RecordingScript);
    const struct {
        std::string File;
        std::string Directory;
        int Code;
    } cases[] = {
        {fx.Game + "System/missing", "", 2},
        {fx.Game + "NoSuchFolder/ucc", "", 3},
        {"System/ucc", "", 2},                  // a relative path names nothing
        {fx.Game + "System/notes.bin", "", 11}, // not a program: its parameters cannot go anywhere
        {fx.Game + "System/badinterp", "", 2},
        {fx.Game + "System/ucc", fx.Game + "NoSuchFolder", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(shell.ShellExecute("open", c.File, "x", c.Directory), c.Code);
    }
    EXPECT_EQ(shell.ShellExecute("print", fx.Game + "System/ucc", "x", ""), 31);
    EXPECT_FALSE(fx.Exists("record.txt"));
}

TEST_F(ShellTest, WebAddressesAndDocumentsGoToXdgOpen)
{
    fx.WriteScript("bin/xdg-open", RecordingScript);
    fx.Write("Game/System/GDQuarnel.txt", "readme");
    ::setenv("PATH", (fx.Root + "bin:" + savedPath).c_str(), 1);
    const struct {
        std::string Target;
        std::string Argument;
    } cases[] = {
        {"http://www.orvandel.example/products.php#fmquarnel", "http://www.orvandel.example/products.php#fmquarnel"},
        {"HTTPS://forum.orvandel.example/viewforum.php?f=5", "HTTPS://forum.orvandel.example/viewforum.php?f=5"},
        {fx.Game + "system/gdquarnel.txt", fx.Game + "System/GDQuarnel.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        ::unlink(record.c_str());
        EXPECT_GT(shell.ShellExecute("open", c.Target, "", ""), 32);
        const std::string text = WaitForRecord();
        EXPECT_NE(text.find("\n[" + c.Argument + "]\nin:"), std::string::npos) << text;
    }
}

// One PATH search serves the shell and the program file's lookup: a folder or a file that may not
// be executed under the name is passed over for the next folder of PATH.
TEST_F(ShellTest, TheFirstXdgOpenOnThePathThatCanRunIsTheOneStarted)
{
    fx.MakeDir("folders/xdg-open");
    fx.Write("plain/xdg-open", "#!/bin/sh\n");
    fx.WriteScript("bin/xdg-open", RecordingScript);
    ::setenv("PATH", (fx.Root + "folders:" + fx.Root + "plain:" + fx.Root + "bin:" + savedPath).c_str(), 1);
    EXPECT_EQ(FindOnPath("xdg-open"), fx.Root + "bin/xdg-open");
    EXPECT_GT(shell.ShellExecute("open", "http://www.orvandel.example/", "", ""), 32);
    EXPECT_NE(WaitForRecord().find("\n[http://www.orvandel.example/]\nin:"), std::string::npos);
}

TEST_F(ShellTest, NoXdgOpenOnThePathIsNoProgramToOpenIt)
{
    fx.MakeDir("emptybin");
    ::setenv("PATH", (fx.Root + "emptybin").c_str(), 1);
    EXPECT_EQ(shell.ShellExecute("open", "http://www.orvandel.example/", "", ""), 31);
}

TEST(SysErrorMessage, NamesTheFailure)
{
    for (int code : {2, 3, 5, 31}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(SysErrorMessage(code).empty());
    }
    EXPECT_NE(SysErrorMessage(2), SysErrorMessage(5));
}

// Whether a file target is run or handed to the opener: run only a program (an ELF file or a
// script that starts with "#!") that has the execute bit; parameters never go to the opener.
struct TargetCase {
    const char* Name;
    std::string Content;
    mode_t Mode;
    bool Parameters;
    int Code;    // 42 for a start
    bool Run;    // the target itself ran
    bool Opened; // the opener got it
};

class ShellTargets : public ShellTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(ShellTargets, RunsOnlyExecutablePrograms)
{
    const TargetCase& c = GetParam();
    // The stand-in opener's record appears at once, complete (a rename).
    fx.WriteScript("bin/xdg-open", "printf '%s\\n' \"$*\" > '" + fx.Root + "opener.part'\nmv '" + fx.Root
                                       + "opener.part' '" + fx.Root + "opener.log'\n");
    ::setenv("PATH", (fx.Root + "bin:" + savedPath).c_str(), 1);
    const std::string target = fx.MakeDir("Game/System") + "/target";
    if (c.Content == "ELF") {
        // A real program: a copy of the shell, told to leave a mark.
        ASSERT_TRUE(std::filesystem::copy_file("/bin/sh", target));
    } else {
        fx.Write("Game/System/target", c.Content);
    }
    ::chmod(target.c_str(), c.Mode);
    const std::string parameters = c.Parameters ? "-c \"echo ran >> '" + fx.Root + "ran.log'\"" : "";
    const int code = shell.ShellExecute("open", target, parameters, fx.Game + "System");
    EXPECT_EQ(code > 32 ? 42 : code, c.Code);
    if (c.Run) {
        EXPECT_TRUE(WaitFor([&] { return fx.Exists("ran.log"); }));
    }
    if (c.Opened) {
        EXPECT_TRUE(WaitFor([&] { return fx.Exists("opener.log"); }));
    }
    // A refused start starts nothing at all, so there is nothing to wait for.
    EXPECT_EQ(fx.Exists("ran.log"), c.Run);
    EXPECT_EQ(fx.Exists("opener.log"), c.Opened);
    if (c.Opened) {
        EXPECT_EQ(fx.Read("opener.log"), target + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellTargets,
    ::testing::Values(TargetCase{"ScriptWithTheExecuteBit", "#!/bin/sh\necho ran >> ../../ran.log\n", 0755, true, 42,
                                 true, false},
                      TargetCase{"ProgramWithTheExecuteBit", "ELF", 0755, true, 42, true, false},
                      TargetCase{"ProgramWithoutTheExecuteBit", "ELF", 0644, true, 5, false, false},
                      TargetCase{"ScriptWithoutTheExecuteBit", "#!/bin/sh\n", 0644, true, 5, false, false},
                      TargetCase{"TextWithTheExecuteBit", "readme\n", 0755, false, 42, false, true},
                      TargetCase{"TextWithoutTheExecuteBit", "readme\n", 0644, false, 42, false, true},
                      TargetCase{"TextWithTheExecuteBitGivenParameters", "readme\n", 0755, true, 11, false, false},
                      TargetCase{"TextGivenParameters", "readme\n", 0644, true, 11, false, false},
                      TargetCase{"AnExecutableOfNoKnownFormat",
                                 std::string("\x7f"
                                             "ELF\x02\x01garbage",
                                             12),
                                 0755, true, 11, false, false}),
    NamedByName());
