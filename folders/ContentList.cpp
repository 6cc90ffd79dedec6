#include "main/FormMain.h"

// Not built yet.

void TFormMain::RefreshFolderList(const std::string& /*TabCaption*/)
{
}

void TFormMain::FillListViewMaps(const std::string& /*SearchPath*/)
{
}

void TFormMain::TabSheetFoldersShow(QObject* /*Sender*/)
{
}

void TFormMain::ButtonRefreshMapsClick(QObject* /*Sender*/)
{
}
