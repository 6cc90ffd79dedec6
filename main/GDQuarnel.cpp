// The program block.

#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/Signals.h"

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

static std::unique_ptr<TFormMain> FormMain;

// The display went away (a desktop logout that closes the X connection): Qt's xcb platform then
// ends the process with exit(1) from inside the message loop, and no window can be shown or torn
// down any more. Both groups of settings are still written, as the shutdown would, and the
// process ends there, before the window's destruction could touch the lost connection.
static void SaveSettingsAtLostDisplay()
{
    if (!FormMain)
        return; // the orderly end has run its shutdown already
    try {
        FormMain->SaveSettingsToReg();
        FormMain->SaveGameSettingsToReg();
    } catch (...) {
        // Nothing can be reported without a display.
    }
    std::_Exit(1);
}

int main(int argc, char* argv[])
{
    // The program file is the path it was started by (a link stays a link), taken before anything
    // can change the current folder.
    const std::string programPath = ProgramFilePath(argc > 0 ? argv[0] : nullptr);
    QApplication app(argc, argv);
    TPlatformServices services = TPlatformServices::Real(programPath, DefaultGameProbes());
    // SIGTERM, SIGINT and SIGHUP close the window as its close box does, from the start on.
    services.Termination = std::make_unique<TTerminationSignals>();
    FormMain = std::make_unique<TFormMain>(std::move(services));
    std::atexit(SaveSettingsAtLostDisplay);
    RunMainLoop(*FormMain);
    FormMain.reset();
    return 0;
}
