#pragma once
// The shell's "open": a program (an ELF file, or a script that starts with "#!") that has the
// execute bit is started with its working folder and its parameters split by the Windows rules;
// a web address, a folder or any other file goes to xdg-open found on PATH, the user's program for
// it. Parameters never go to xdg-open: a target given parameters that is not a program that may
// run is refused. Either start is detached and leaves no zombie.

#include <string>
#include <vector>

class IShell {
public:
    virtual ~IShell() = default;
    // A value above 32 for a start; otherwise a Windows-style code: 2 file not found, 3 path not
    // found, 5 access denied (a program without the execute bit), 11 not a program (given
    // parameters, or of a format that cannot run), 31 no program installed to open it.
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
inline const std::string NoProgramToOpenText = "No program is installed that can open this file or address";

// The first regular file named `name` that may be executed, in the folders of PATH in their order
// (an empty entry stands for the current folder), as PATH names it: relative when its folder is.
// Empty when there is none, or no PATH.
std::string FindOnPath(const std::string& name);

// Starts argv[0] detached (no shell), in `directory` when not empty, standard input /dev/null,
// output inherited. Gives 0 or the errno of the failed start (an exec failure included).
int StartDetached(const std::string& program, const std::vector<std::string>& args, const std::string& directory);
