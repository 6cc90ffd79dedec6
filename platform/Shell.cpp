#include "platform/Shell.h"

#include "platform/CommandLine.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Windows-style code for an errno of a failed start.
int CodeOfErrno(int error)
{
    switch (error) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM: return 5;
    case ENOEXEC: return 31;
    default: return error == 0 ? 31 : 5;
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
    case 31: return ENOEXEC;
    default: return EINVAL;
    }
}

std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string dirs = path;
    size_t pos = 0;
    while (pos <= dirs.size()) {
        size_t next = dirs.find(':', pos);
        if (next == std::string::npos)
            next = dirs.size();
        const std::string dir = next > pos ? dirs.substr(pos, next - pos) : std::string(".");
        const std::string candidate = IncludeTrailingPathDelimiter(dir) + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = next + 1;
    }
    return {};
}

bool IsWebAddress(const std::string& target)
{
    const std::string lower = AsciiLower(target);
    return StartsWith(lower, "http://") || StartsWith(lower, "https://") || StartsWith(lower, "mailto:");
}

} // namespace

int StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& directory)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        const int saved = errno;
        ::close(report[0]);
        ::close(report[1]);
        return saved;
    }
    if (child == 0) {
        // The first child starts the grandchild and ends at once, so nobody has to wait for the run.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                (void)!::write(report[1], &error, sizeof error);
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
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == sizeof error ? error : 0;
}

int TPosixShell::ShellExecute(const std::string& operation, const std::string& file, const std::string& parameters,
                              const std::string& directory)
{
    if (operation != "open")
        return 31;
    std::string program;
    std::vector<std::string> args;
    if (IsWebAddress(file)) {
        program = FindOnPath("xdg-open");
        if (program.empty())
            return 31;
        args = {program, file};
    } else {
        const std::string resolved = ResolvePath(file);
        if (!IsAbsolutePath(resolved))
            return 2;
        struct stat st {};
        if (::stat(resolved.c_str(), &st) != 0) {
            const int error = errno;
            // A missing folder on the way is "path not found", a missing file "file not found".
            if (error == ENOENT && !DirectoryExists(ExtractFilePath(resolved)))
                return 3;
            return CodeOfErrno(error);
        }
        if (S_ISREG(st.st_mode) && ::access(resolved.c_str(), X_OK) == 0) {
            // An executable: started itself with its parameters. The parameters are split behind
            // an empty program name, so that nothing in the program's own path can move them.
            program = resolved;
            args = SplitCommandLine("\"\" " + parameters);
            args[0] = resolved;
        } else {
            // A document: handed to the program registered for it.
            program = FindOnPath("xdg-open");
            if (program.empty())
                return 31;
            args = {program, resolved};
        }
    }
    const std::string dir = directory.empty() ? std::string() : ResolvePath(directory);
    const int error = StartDetached(program, args, dir);
    return error == 0 ? 42 : CodeOfErrno(error);
}

std::string SysErrorMessage(int code)
{
    return std::strerror(ErrnoOfCode(code));
}
