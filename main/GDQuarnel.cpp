// The program block.

#include "main/FormMain.h"
#include "main/GameProbes.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

static std::unique_ptr<TFormMain> FormMain;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FormMain = std::make_unique<TFormMain>(
        TPlatformServices::Real(QCoreApplication::applicationFilePath().toStdString(), DefaultGameProbes()));
    RunMainLoop(*FormMain);
    FormMain.reset();
    return 0;
}
