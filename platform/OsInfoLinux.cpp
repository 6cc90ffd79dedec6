/*
 * Answers the platform query on Linux: it reports success and the NT platform, and fills in two
 * texts that may each be absent. Query reads the head of an os-release file, OsReleaseValue picks
 * the PRETTY_NAME line out of it and Unquote removes the quoting, while the kernel text comes from
 * uname. Query keeps no result, so a later call goes through both sources again.
 */
#include "platform/FileRead.h"
#include "platform/OsInfo.h"
#include "platform/OsRelease.h"

#include <sstream>
#include <sys/utsname.h>

namespace {

const std::string SystemOsReleasePath = "/etc/os-release";
// Only the first bytes of a longer file are read.
constexpr size_t MaxOsReleaseSize = 64 * 1024;
constexpr int PlatformNT = 2;

// The kernel's name and release, as "Linux 6.1.0-18-amd64".
std::optional<std::string> KernelDescription()
{
    struct utsname name {};
    if (::uname(&name) != 0)
        return std::nullopt;
    return std::string(name.sysname) + " " + name.release;
}

class TLinuxOsInfo final : public IOsInfo {
public:
    explicit TLinuxOsInfo(std::string osReleasePath) : OsReleasePath(std::move(osReleasePath)) {}

    TOsAnswer Query() override
    {
        TOsAnswer answer;
        answer.Ok = true;
        answer.PlatformId = PlatformNT;
        if (const auto text = ReadFileHead(OsReleasePath, MaxOsReleaseSize))
            answer.ProductName = OsReleaseValue(*text, "PRETTY_NAME");
        answer.CSDVersion = KernelDescription();
        return answer;
    }

private:
    std::string OsReleasePath;
};

// Walks the value once, with quote holding the open quote character, or 0 outside quotes. The
// other kind of quote inside an open pair is plain text. A backslash gives the next character
// literally except within single quotes, and one at the very end stays. So "a \"b\"" becomes a
// "b".
std::string Unquote(const std::string& value)
{
    std::string text;
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        } else if (quote != 0 && c == quote) {
            quote = 0;
        } else if (c == '\\' && quote != '\'' && i + 1 < value.size()) {
            text += value[++i];
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

std::optional<std::string> OsReleaseValue(const std::string& text, const std::string& key)
{
    std::optional<std::string> found;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const size_t eq = line.find('=', start);
        // The key must fill everything from the first non-blank up to the "=", so "KEY =x" does
        // not match KEY.
        if (eq == std::string::npos || line.compare(start, eq - start, key) != 0)
            continue;
        std::string value = line.substr(eq + 1);
        // Trimmed before unquoting, so that blanks inside the quotes survive.
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        found = Unquote(value);
    }
    return found;
}

std::unique_ptr<IOsInfo> MakeLinuxOsInfo(const std::string& osReleasePath)
{
    return std::make_unique<TLinuxOsInfo>(osReleasePath);
}

std::unique_ptr<IOsInfo> MakeLinuxOsInfo()
{
    return MakeLinuxOsInfo(SystemOsReleasePath);
}
