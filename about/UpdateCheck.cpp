#include "main/FormMain.h"

// Not built yet.

bool TFormMain::CheckForUpdate()
{
    return false;
}

void TFormMain::miCheckForUpdateClick(QObject* /*Sender*/)
{
}

void TFormMain::GetUpdate()
{
}

void TFormMain::miAutoCheckUpdateClick(QObject* /*Sender*/)
{
}

void TFormMain::tmrUpdateCheckTimer(QObject* /*Sender*/)
{
}
