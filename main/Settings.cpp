#include "main/FormMain.h"

// Not built yet.

void TFormMain::LoadSettingsFromReg()
{
}

void TFormMain::LoadGameSettingsFromReg()
{
}

void TFormMain::SaveSettingsToReg()
{
}

void TFormMain::SaveGameSettingsToReg()
{
}

void TFormMain::miShowAllMessagesClick(QObject* /*Sender*/)
{
}

void TFormMain::miDoUCCExportCacheClick(QObject* /*Sender*/)
{
}
