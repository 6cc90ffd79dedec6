#include "about/FormAbout.h"
#include "main/FormMain.h"

#include <memory>

void TFormMain::miAboutClick(QObject* /*Sender*/)
{
    // The box belongs to the main window; the pointer frees it when the showing ends, also when
    // showing it fails.
    const auto box = std::make_unique<TFormAbout>(this, *this, Services().ProgramPath, *Services().OsInfo,
                                                  Application());
    box->exec();
}
