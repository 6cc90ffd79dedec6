#pragma once
// A file's version from its version resource, and the running system's version.

#include "platform/OsInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TVersionNumber {
    int32_t Major = 0;
    int32_t Minor = 0;
    int32_t Release = 0;
    int32_t Build = 0;
};

struct TOSDescription {
    std::string OSName;
    std::string ServicePack;
};

// True when the fixed file information was read; the outputs are valid in every case.
bool ReadFileVersion(const std::string& FileName, TVersionNumber& Version, std::string& BuildKind);
// Gives the text of one string value of the file's version resource, split into Version.
std::string QueryVersionValue(const std::string& FileName, const std::string& ValueName, TVersionNumber& Version);
// The same two on the bytes of a file's version resource (nothing: the file has none), which is
// how the two above walk it once the platform has read it.
bool ReadVersionResource(std::optional<std::string_view> Info, TVersionNumber& Version, std::string& BuildKind);
std::string QueryVersionResourceValue(std::optional<std::string_view> Info, const std::string& ValueName,
                                      TVersionNumber& Version);
// False only when the system refuses to report its version.
bool ReadOSVersion(IOsInfo& System, TOSDescription& Description);
