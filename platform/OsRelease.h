#pragma once
// Reading the system's description from an os-release file and the kernel.

#include "platform/OsInfo.h"

#include <memory>
#include <optional>
#include <string>

// The value of `key` in os-release text (KEY=value lines, the value possibly quoted), unquoted;
// nothing when the key is not there. A later line wins over an earlier one.
std::optional<std::string> OsReleaseValue(const std::string& text, const std::string& key);

// The system answer with the product name taken from `osReleasePath`.
std::unique_ptr<IOsInfo> MakeLinuxOsInfo(const std::string& osReleasePath);
