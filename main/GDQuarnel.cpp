// The program block.

#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/Signals.h"

#include <QApplication>

#include <memory>
#include <string>

static std::unique_ptr<TFormMain> FormMain;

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
    RunMainLoop(*FormMain);
    FormMain.reset();
    return 0;
}
