#pragma once
// The shell's "open": a web address or document goes to xdg-open found on PATH; an executable
// is started with its working folder and its parameters split by the Windows rules. Either start
// is detached and leaves no zombie.

#include <string>
#include <vector>

class IShell {
public:
    virtual ~IShell() = default;
    // A value above 32 for a start; otherwise a Windows-style code: 2 file not found, 3 path not
    // found, 5 access denied, 31 no program to open it.
    virtual int ShellExecute(const std::string& operation, const std::string& file, const std::string& parameters,
                             const std::string& directory) = 0;
};

class TPosixShell final : public IShell {
public:
    int ShellExecute(const std::string& operation, const std::string& file, const std::string& parameters,
                     const std::string& directory) override;
};

// The system's message text for a code that ShellExecute gave.
std::string SysErrorMessage(int code);

// Starts argv[0] detached (no shell), in `directory` when not empty, standard input /dev/null,
// output inherited. Gives 0 or the errno of the failed start (an exec failure included).
int StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& directory);
