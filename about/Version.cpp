#include "about/Version.h"

// Not built yet.
bool ReadFileVersion(const std::string&, TVersionNumber& Version, std::string& BuildKind)
{
    Version = {};
    BuildKind.clear();
    return false;
}

std::string QueryVersionValue(const std::string&, const std::string&, TVersionNumber& Version)
{
    Version = {};
    return {};
}

bool ReadOSVersion(IOsInfo&, TOSDescription& Description)
{
    Description = {};
    return false;
}
