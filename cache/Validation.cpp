#include "main/FormMain.h"

// Not built yet.

void TFormMain::ButtonValidateClick(QObject* /*Sender*/)
{
}

void TFormMain::miValidateClick(QObject* /*Sender*/)
{
}

void TFormMain::ValidateCacheFiles()
{
}

std::vector<std::string> TFormMain::GetFileList(const std::string& /*Mask*/) const
{
    return {};
}
