#include "main/FormMain.h"

// Not built yet.

void TFormMain::ButtonExtractClick(QObject* /*Sender*/)
{
}

void TFormMain::miGoClick(QObject* /*Sender*/)
{
}

void TFormMain::miExtractToClick(QObject* /*Sender*/)
{
}

bool TFormMain::ExtractCacheItem(int /*Index*/)
{
    return true;
}
