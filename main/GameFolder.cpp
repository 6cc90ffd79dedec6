#include "main/FormMain.h"

// Not built yet.

void TFormMain::LocateGameFolder()
{
}

bool TFormMain::DetectGameFolderFromExe()
{
    return false;
}

bool TFormMain::FindInstalledGameFolder(TGameKind /*Kind*/, std::string& Folder)
{
    Folder.clear();
    return false;
}

std::string TFormMain::GameNameOf(TGameKind Kind)
{
    return Kind == gkGrimmerdeep ? "GD" : "Kestrun";
}

TGameProbes TGameProbes::Defaults()
{
    return {};
}
