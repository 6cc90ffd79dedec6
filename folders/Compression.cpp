#include "main/FormMain.h"

// Not built yet.

void TFormMain::miCompressFilesClick(QObject* /*Sender*/)
{
}

void TFormMain::ButtonCompressClick(QObject* /*Sender*/)
{
}

void TFormMain::ListViewMapsClick(QObject* /*Sender*/)
{
}
