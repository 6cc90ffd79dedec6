#pragma once
// What the platform says of itself, in the terms of the Windows version query.

#include <optional>
#include <string>

struct TOsAnswer {
    bool Ok = false;    // false when the system refuses to report
    int PlatformId = 2; // 0 Win32s, 1 Windows 9x, 2 NT
    std::optional<std::string> ProductName;
    std::optional<std::string> CSDVersion;
};

class IOsInfo {
public:
    virtual ~IOsInfo() = default;
    virtual TOsAnswer Query() = 0;
};

#include <memory>
// The answer of this Linux system: the NT platform, PRETTY_NAME of /etc/os-release, the kernel.
std::unique_ptr<IOsInfo> MakeLinuxOsInfo();
