#pragma once
// One console program run with its standard output on a pipe: the command line split by the
// Windows rules, the program started directly (no shell), standard input and standard error on
// /dev/null. The process is always reaped; one still running when the object goes is killed.

#include "platform/Posix.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

// The largest piece of output taken over at once.
constexpr size_t ConsoleChunkSize = 2400;

class TConsoleProcess {
public:
    TConsoleProcess() = default;
    ~TConsoleProcess();
    TConsoleProcess(const TConsoleProcess&) = delete;
    TConsoleProcess& operator=(const TConsoleProcess&) = delete;

    // Starts the program that the command line names: an absolute path, resolved ignoring case,
    // no extension added, that must be an executable file. False when nothing could be started.
    bool Start(const std::string& commandLine);
    // Waits at most timeoutMs for the process to end. True once it has ended and been reaped, or
    // when the wait itself failed; false on the time-out.
    bool WaitForExit(int timeoutMs);
    bool Running() const { return FPid > 0; }

    // Takes over what the pipe holds at this moment, never waiting for more: chunks of at most
    // ConsoleChunkSize bytes, each cut at its first zero byte. A chunk never ends inside a UTF-8
    // character; such bytes open the next chunk.
    void TakeOver(const std::function<void(const std::string&)>& onChunk);
    // The bytes still held back after the last chunk (shown at the end of the run).
    std::string TakeHeldBack();

private:
    size_t Pending() const;
    void KillAndReap();
    void Reap(bool wait);

    pid_t FPid = -1;
    TFd FPidFd;
    TFd FOutput;
    std::string FHeldBack;
};

// The length of the longest prefix of `bytes` that does not end inside a UTF-8 multi-byte
// character (bytes that cannot open one count as complete).
size_t CompleteUtf8Prefix(const std::string& bytes);
