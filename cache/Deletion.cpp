#include "main/FormMain.h"

// Not built yet.

void TFormMain::miDeleteCacheFileEntryClick(QObject* /*Sender*/)
{
}

void TFormMain::BitBtn1Click(QObject* /*Sender*/)
{
}

bool TFormMain::DeleteCacheItem(int /*Index*/)
{
    return true;
}
