#include "main/FormMain.h"

// Not built yet.

void TFormMain::ExportDotUToGDCache(const std::string& /*PackagePath*/)
{
}
