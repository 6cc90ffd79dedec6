#pragma once
// What the program opened through the shell: a stand-in xdg-open first on PATH that records its
// arguments, and a shell that notes each target it is handed before passing it on.

#include "platform/Services.h"
#include "platform/Shell.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

class XdgOpenStandIn {
public:
    explicit XdgOpenStandIn(GameFixture& fx) : FFixture(fx)
    {
        fx.WriteScript("bin/xdg-open", "printf '%s\\n' \"$*\" >> '" + fx.Root + "xdg-open.log'\n");
        if (const char* path = std::getenv("PATH"))
            FOldPath = path;
        ::setenv("PATH", (fx.Root + "bin:" + FOldPath.value_or("/usr/bin:/bin")).c_str(), 1);
    }
    ~XdgOpenStandIn()
    {
        if (FOldPath)
            ::setenv("PATH", FOldPath->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    XdgOpenStandIn(const XdgOpenStandIn&) = delete;
    XdgOpenStandIn& operator=(const XdgOpenStandIn&) = delete;

    // The argument lines recorded so far, one per run.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream text(FFixture.Read("xdg-open.log"));
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }
    // Waits (bounded) until `count` runs have recorded their arguments, and gives them.
    std::vector<std::string> WaitForLines(size_t count) const
    {
        WaitFor([&] { return Lines().size() >= count; });
        return Lines();
    }

private:
    GameFixture& FFixture;
    std::optional<std::string> FOldPath;
};

class RecordingShell final : public IShell {
public:
    explicit RecordingShell(std::unique_ptr<IShell> inner) : FInner(std::move(inner)) {}
    int ShellExecute(const std::string& operation, const std::string& file, const std::string& parameters,
                     const std::string& directory) override
    {
        Targets.push_back(file);
        if (OnExecute)
            OnExecute(file);
        return FInner->ShellExecute(operation, file, parameters, directory);
    }
    std::vector<std::string> Targets;
    // Runs as each target is handed on, e.g. to look at the window meanwhile.
    std::function<void(const std::string&)> OnExecute;

private:
    std::unique_ptr<IShell> FInner;
};

// Puts a recording shell in front of the bundle's shell; the pointer lives as long as the bundle.
inline RecordingShell* RecordShell(TPlatformServices& services)
{
    auto shell = std::make_unique<RecordingShell>(std::move(services.Shell));
    RecordingShell* observer = shell.get();
    services.Shell = std::move(shell);
    return observer;
}
