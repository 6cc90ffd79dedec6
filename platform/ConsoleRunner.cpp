/*
 * Starts one program without a shell and hands its output on in pieces. Start splits the command
 * line, resolves the program's path and spawns it with its output on a pipe; WaitForExit then
 * watches for its end, TakeOver drains the pipe, and TakeHeldBack yields the bytes of an
 * unfinished character. FPid above zero means a process not yet reaped. The pipe stays open after
 * reaping, so the last output can still be taken.
 */
#include "platform/ConsoleRunner.h"

#include "platform/CommandLine.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// The file actions and attributes of one start, released whatever happens.
struct TSpawnSetup {
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~TSpawnSetup()
    {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attributes);
    }
    TSpawnSetup(const TSpawnSetup&) = delete;
    TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    // The regular-file test matters because access can grant X_OK on folders too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

size_t CompleteUtf8Prefix(const std::string& bytes)
{
    const size_t n = bytes.size();
    // The lead byte of the last character lies at most three continuation bytes back.
    size_t i = n;
    int continuation = 0;
    while (i > 0 && continuation < 3 && (static_cast<unsigned char>(bytes[i - 1]) & 0xC0) == 0x80) {
        --i;
        ++continuation;
    }
    if (i == 0)
        return n;
    const unsigned char lead = static_cast<unsigned char>(bytes[i - 1]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    // The bytes 61 E2 82 give 1: E2 opens three bytes but only two are there, so the prefix stops
    // before it.
    if (length > 1 && n - (i - 1) < length)
        return i - 1;
    return n;
}

TConsoleProcess::~TConsoleProcess()
{
    KillAndReap();
}

bool TConsoleProcess::Start(const std::string& commandLine)
{
    // FOutput is never cleared after a successful start, so each object starts one program at
    // most.
    if (FPid > 0 || FOutput)
        return false;
    std::vector<std::string> args = SplitCommandLine(commandLine);
    // A relative program path names nothing: no run in the current folder or along PATH.
    if (args.empty() || !IsAbsolutePath(args[0]))
        return false;
    const std::string program = ResolvePath(args[0]);
    if (!IsExecutableFile(program))
        return false;
    args[0] = program;
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    // Close-on-exec keeps both ends out of the new program; the copy that dup2 makes as its
    // standard output does not carry the flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return false;
    TFd readEnd(pipeEnds[0]);
    TFd writeEnd(pipeEnds[1]);
    ::fcntl(readEnd.Get(), F_SETFL, ::fcntl(readEnd.Get(), F_GETFL) | O_NONBLOCK);

    pid_t pid = -1;
    int rc = 0;
    {
        TSpawnSetup setup;
        posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&setup.Actions, writeEnd.Get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&setup.Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Blocked and ignored signals would pass to the new program, so it starts with an empty
        // mask and default handling for these five.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGCHLD})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&setup.Attributes, &none);
        posix_spawnattr_setsigdefault(&setup.Attributes, &defaults);
        // A group of its own, so that a run killed at the end takes its children along.
        posix_spawnattr_setpgroup(&setup.Attributes, 0);
        posix_spawnattr_setflags(&setup.Attributes,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
        rc = ::posix_spawn(&pid, program.c_str(), &setup.Actions, &setup.Attributes, argv.data(), environ);
    }
    // While this process held a write end, the pipe could not reach its end of file.
    writeEnd.Reset();
    if (rc != 0)
        return false;
    FPid = pid;
    FOutput = std::move(readEnd);
    FPidFd.Reset(int(::syscall(SYS_pidfd_open, pid, 0)));
    return true;
}

void TConsoleProcess::Reap(bool wait)
{
    if (FPid <= 0)
        return;
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(FPid, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (got == 0)
        return; // still running
    // An error of waitpid also ends here. Dropping the number keeps a later kill from hitting
    // another process that has been given it.
    FPid = -1;
    FPidFd.Reset();
}

void TConsoleProcess::KillAndReap()
{
    if (FPid <= 0)
        return;
    ::kill(-FPid, SIGKILL);
    ::kill(FPid, SIGKILL);
    Reap(true);
}

bool TConsoleProcess::WaitForExit(int timeoutMs)
{
    if (FPid <= 0)
        return true;
    if (FPidFd) {
        pollfd end{FPidFd.Get(), POLLIN, 0};
        const int r = ::poll(&end, 1, timeoutMs);
        // An interrupted wait also gives false, possibly before the time is up.
        if (r == 0 || (r < 0 && errno == EINTR))
            return false;
        if (r < 0) {
            KillAndReap();
            return true;
        }
        // The descriptor is readable once the process has ended, so this does not block.
        Reap(true);
        return true;
    }
    // Without a process descriptor: look at the process every 10 ms up to the time-out.
    for (int waited = 0;; waited += 10) {
        Reap(false);
        if (FPid <= 0)
            return true;
        // With 25 ms the sleeps are 10, 10 and 5, and the fourth look decides.
        if (waited >= timeoutMs)
            return false;
        ::poll(nullptr, 0, std::min(10, timeoutMs - waited));
    }
}

size_t TConsoleProcess::Pending() const
{
    int count = 0;
    if (!FOutput || ::ioctl(FOutput.Get(), FIONREAD, &count) != 0 || count < 0)
        return 0;
    return size_t(count);
}

void TConsoleProcess::TakeOver(const std::function<void(const std::string&)>& onChunk)
{
    // Only what the pipe holds now: output written meanwhile waits for the next take-over.
    size_t left = Pending();
    while (left > 0) {
        // At most three bytes are held back, so there is room left in the chunk and want is above
        // zero.
        std::string chunk = std::move(FHeldBack);
        FHeldBack.clear();
        const size_t start = chunk.size();
        const size_t want = std::min(left, ConsoleChunkSize - start);
        chunk.resize(start + want);
        ssize_t got;
        while ((got = ::read(FOutput.Get(), chunk.data() + start, want)) < 0 && errno == EINTR) {
        }
        if (got <= 0) {
            // Nothing was read: the held-back bytes return for the next call.
            chunk.resize(start);
            FHeldBack = std::move(chunk);
            return;
        }
        chunk.resize(start + size_t(got));
        left -= std::min(left, size_t(got));
        const size_t zero = chunk.find('\0');
        if (zero != std::string::npos) {
            // The rest of this chunk is dropped with the zero, and nothing is held back.
            chunk.resize(zero);
        } else {
            const size_t complete = CompleteUtf8Prefix(chunk);
            FHeldBack = chunk.substr(complete);
            chunk.resize(complete);
            if (chunk.empty())
                continue; // nothing but the start of a character so far
        }
        onChunk(chunk);
    }
}

std::string TConsoleProcess::TakeHeldBack()
{
    return std::exchange(FHeldBack, std::string());
}
