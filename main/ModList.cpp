#include "main/FormMain.h"

// Not built yet.

void TFormMain::FillModList()
{
}

std::string TFormMain::GetModFolder() const
{
    return FGameFolder;
}

std::string TFormMain::GetCacheFolder() const
{
    return FGameFolder + "Cache/";
}
