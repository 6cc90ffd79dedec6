#include "platform/Shell.h"

#include "platform/CommandLine.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Posix.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The Windows-style codes of a failed start.
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int BadFormat = 11;
constexpr int NoAssociation = 31;
constexpr int Started = 42;

// Windows-style code for an errno of a failed start.
int CodeOfErrno(int error)
{
    switch (error) {
    case ENOENT: return FileNotFound;
    case ENOTDIR: return PathNotFound;
    case EACCES:
    case EPERM: return AccessDenied;
    case ENOEXEC: return BadFormat;
    default: return error == 0 ? NoAssociation : AccessDenied;
    }
}

// errno for a Windows-style code (for the system's message text).
int ErrnoOfCode(int code)
{
    switch (code) {
    case 0:
    case 8: return ENOMEM;
    case 2: return ENOENT;
    case 3: return ENOTDIR;
    case 5: return EACCES;
    case 11: return ENOEXEC;
    default: return EINVAL;
    }
}

// A program: a regular file that starts as an ELF file or a script ("#!"). Its first bytes are
// read without blocking; one that cannot be read counts as a program when it may be executed
// (running it then tells).
bool IsProgram(const std::string& path)
{
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd)
        return errno == EACCES && ::access(path.c_str(), X_OK) == 0;
    char head[4] = {};
    const ssize_t got = ::pread(fd.Get(), head, sizeof head, 0);
    const std::string start(head, got > 0 ? size_t(got) : 0);
    return StartsWith(start, "\x7f"
                             "ELF")
           || StartsWith(start, "#!");
}

bool IsWebAddress(const std::string& target)
{
    const std::string lower = AsciiLower(target);
    return StartsWith(lower, "http://") || StartsWith(lower, "https://") || StartsWith(lower, "mailto:");
}

} // namespace

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    const std::string_view dirs = path;
    size_t pos = 0;
    while (pos <= dirs.size()) {
        size_t next = dirs.find(':', pos);
        if (next == std::string_view::npos)
            next = dirs.size();
        std::string candidate(next > pos ? dirs.substr(pos, next - pos) : std::string_view("."));
        candidate.append(1, '/').append(name);
        pos = next + 1;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

int StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& directory)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return errno;
    // The child's errno on a failed start comes back through this pipe.
    TFd reading(ends[0]);
    TFd report(ends[1]);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return errno;
    if (child == 0) {
        // The first child starts the grandchild and ends at once, so nobody has to wait for the run.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                (void)!::write(report.Get(), &error, sizeof error);
            }
            ::_exit(0);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::close(null);
        }
        if (!directory.empty() && ::chdir(directory.c_str()) != 0) {
            const int error = errno;
            (void)!::write(report.Get(), &error, sizeof error);
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        const int error = errno;
        (void)!::write(report.Get(), &error, sizeof error);
        ::_exit(127);
    }
    report.Reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(reading.Get(), &error, sizeof error)) < 0 && errno == EINTR) {
    }
    return got == sizeof error ? error : 0;
}

int TPosixShell::ShellExecute(const std::string& operation, const std::string& file, const std::string& parameters,
                              const std::string& directory)
{
    if (operation != "open")
        return NoAssociation;
    std::string target = file;
    bool run = false;
    if (!IsWebAddress(file)) {
        target = ResolvePath(file);
        if (!IsAbsolutePath(target))
            return FileNotFound;
        struct stat st {};
        if (::stat(target.c_str(), &st) != 0) {
            const int error = errno;
            // A missing folder on the way is "path not found", a missing file "file not found".
            if (error == ENOENT && !DirectoryExists(ExtractFilePath(target)))
                return PathNotFound;
            return CodeOfErrno(error);
        }
        const bool program = S_ISREG(st.st_mode) && IsProgram(target);
        const bool mayRun = program && ::access(target.c_str(), X_OK) == 0;
        // Parameters are for a program: a target that cannot take them is refused, not opened
        // without them.
        if (!parameters.empty() && !mayRun)
            return program || S_ISDIR(st.st_mode) ? AccessDenied : BadFormat;
        run = mayRun;
    }
    std::string program;
    std::vector<std::string> args;
    if (run) {
        // The parameters are split behind an empty program name, so that nothing in the
        // program's own path can move them.
        program = target;
        args = SplitCommandLine("\"\" " + parameters);
        args[0] = target;
    } else {
        // A web address, a document or a folder: the user's program for it.
        program = FindOnPath("xdg-open");
        if (program.empty())
            return NoAssociation;
        args = {program, target};
    }
    const std::string dir = directory.empty() ? std::string() : ResolvePath(directory);
    const int error = StartDetached(program, args, dir);
    return error == 0 ? Started : CodeOfErrno(error);
}

std::string SysErrorMessage(int code)
{
    if (code == NoAssociation)
        return NoProgramToOpenText;
    return std::strerror(ErrnoOfCode(code));
}
