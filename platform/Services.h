#pragma once
// What the program takes from its surroundings, in one bundle that the program block builds and
// the main window receives. A test builds the same window with its own bundle.

#include "platform/Dialogs.h"
#include "platform/InstallProbes.h"
#include "platform/Shell.h"

#include <memory>
#include <string>

class IHttpClient;
class IOsInfo;
class TTerminationSignals;

struct TPlatformServices {
    std::string ProgramPath; // full path of the program file
    std::unique_ptr<IDialogs> Dialogs;
    std::unique_ptr<IShell> Shell;
    std::unique_ptr<IHttpClient> Http;
    std::unique_ptr<IOsInfo> OsInfo;
    TGameProbes Probes;
    // The signals that end the program (SIGTERM, SIGINT, SIGHUP). They belong to the process, so
    // only the program block makes this (Real leaves it empty, as a test's bundle does).
    std::unique_ptr<TTerminationSignals> Termination;

    TPlatformServices();
    ~TPlatformServices();
    TPlatformServices(TPlatformServices&&) noexcept;
    TPlatformServices& operator=(TPlatformServices&&) noexcept;

    // The real services of a program started from `programPath`, probing for `probes`.
    static TPlatformServices Real(const std::string& programPath, TGameProbes probes);
};

// The program file's path as the program was started: argv[0] made absolute against the folder
// it was started in ("." and ".." taken out), or looked up along PATH when it holds no delimiter,
// as the shell did. Links are not followed: a program started through a link lies beside the
// link, where the game's marker files are looked for. When argv[0] does not name the running
// program file (a caller may pass anything), the file itself as the system names it.
std::string ProgramFilePath(const char* argv0);
