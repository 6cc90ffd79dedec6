#include "main/FormMain.h"

// Not built yet.

void TFormMain::miAboutClick(QObject* /*Sender*/)
{
}
