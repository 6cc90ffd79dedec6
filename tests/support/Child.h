#pragma once
// Child processes for tests: a body run in a forked child within a bound (for what must not block),
// a check run in a forked child as the unprivileged user 65534, and this test program run again,
// for one test, as that user (for permission checks that do not bind root).

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Waits at most `timeoutMs` for the child to end; kills it after that. Its exit code, or nullopt
// when it had to be killed or did not exit normally.
inline std::optional<int> WaitForChild(pid_t pid, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs `body` in a forked child (which touches no widget) and gives its result, or nullopt when
// it did not end within the bound (it blocked).
inline std::optional<int> RunInChild(const std::function<int()>& body, int timeoutMs = 10000)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    return WaitForChild(pid, timeoutMs);
}

// The environment variable that tells a test it runs as the unprivileged user.
inline const char* const AsNobodyVariable = "GDQ_TEST_AS_NOBODY";
constexpr uid_t NobodyId = 65534;

// Drops this process's rights to those of user and group 65534; false when it cannot.
inline bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(NobodyId) == 0 && ::setuid(NobodyId) == 0;
}

// True in the run of this program that RunThisTestAsNobody started.
inline bool RunningAsNobody()
{
    return std::getenv(AsNobodyVariable) != nullptr;
}

// Runs `check` as an unprivileged user: here when this process is not root, else in a forked child
// (which touches no widget) that becomes user and group 65534 first. The child reports its
// failures as they happen; the test fails when the check failed there.
inline void RunUnprivileged(const std::function<void()>& check, int timeoutMs = 10000)
{
    if (::geteuid() != 0) {
        check();
        return;
    }
    std::fflush(stdout);
    const std::optional<int> code = RunInChild(
        [&check] {
            if (!BecomeNobody())
                return 98;
            check();
            std::fflush(stdout);
            return ::testing::Test::HasFailure() ? 1 : 0;
        },
        timeoutMs);
    ASSERT_TRUE(code.has_value()) << "the unprivileged child did not end";
    ASSERT_NE(*code, 98) << "could not become user 65534";
    EXPECT_EQ(*code, 0) << "the check failed as user 65534 (its failures are above)";
}

// Runs the current test again in a new run of this program as user and group 65534, with
// `variable`=`value` in its environment. Gives that run's exit code (0: the test passed there), or
// nullopt when it could not be started or did not end within the bound.
inline std::optional<int> RunThisTestAsNobody(const std::string& variable = {}, const std::string& value = {},
                                              int timeoutMs = 60000)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv(AsNobodyVariable, "1", 1);
        if (!variable.empty())
            ::setenv(variable.c_str(), value.c_str(), 1);
        if (!BecomeNobody())
            ::_exit(98);
        std::vector<char*> argv = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(filter.c_str()), nullptr};
        ::execv("/proc/self/exe", argv.data());
        ::_exit(97);
    }
    return WaitForChild(pid, timeoutMs);
}
