#include "main/FormMain.h"

#include "cache/CacheLines.h"

// Not built yet.

void TFormMain::RefreshCacheList(bool /*Validate*/)
{
}

void TFormMain::ButtonRefreshClick(QObject* /*Sender*/)
{
}

void TFormMain::TabSheetCacheShow(QObject* /*Sender*/)
{
}

std::string TFormMain::ReadCacheEntry(const std::string& /*Key*/, bool /*Delete*/)
{
    return {};
}

std::string TFormMain::GetExtractFolder(const std::string& /*FileName*/) const
{
    return {};
}

void TFormMain::ListBoxCacheClick(QObject* /*Sender*/)
{
}

std::string FindCacheFile(const std::string& CacheFolder, const std::string& Key)
{
    return CacheFolder + Key + ".uxx";
}

std::string GetFolderForExtension(TGameKind /*Kind*/, const std::string& /*Extension*/)
{
    return {};
}
