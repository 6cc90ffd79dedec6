/*
 * Keeps the version of the last run in the registry and tells whether the running program is
 * newer. WriteLastRunVersion stores four numbers as dotted text, ReadLastRunVersion takes them
 * apart again, and IsNewVersionRun sets them against the version of the program file. Within one
 * run the question has to come before the write, since afterwards the record equals the running
 * version and the answer is false.
 */
#include "about/LastRun.h"

#include "about/Version.h"
#include "about/VersionParts.h"
#include "main/FormMain.h"
#include "platform/Registry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {
const std::string SettingsKey = "SOFTWARE\\Orvandel\\GDQuarnel";
const std::string LastRunVersionValue = "LastRunVersion";
const std::string PartDelimiter = ".";

// An unreadable part counts as 0, so a record of "1.x.3" reads as 1, 0, 3.
int32_t PartNumber(const std::string& part)
{
    return ReadDecimalInt32(part).value_or(0);
}
} // namespace

void TFormMain::WriteLastRunVersion()
{
    // 1.
    TVersionNumber running;
    std::string buildKind;
    ReadFileVersion(Services().ProgramPath, running, buildKind);
    // 2.
    const std::string text = std::to_string(running.Major) + PartDelimiter + std::to_string(running.Minor)
                             + PartDelimiter + std::to_string(running.Release) + PartDelimiter
                             + std::to_string(running.Build);
    // 3.
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    // If the key cannot be opened, the method returns without writing and without telling its
    // caller.
    if (!registry.OpenKey(SettingsKey, true))
        return;
    // 4.
    registry.WriteString(LastRunVersionValue, text);
    registry.CloseKey();
}

void TFormMain::ReadLastRunVersion(int32_t& Major, int32_t& Minor, int32_t& Release, int32_t& Build)
{
    // 1.
    Major = Minor = Release = Build = 0;
    // 2. Only a text value counts as a record.
    TRegistry registry(TRootKey::HKEY_LOCAL_MACHINE);
    if (!registry.OpenKeyReadOnly(SettingsKey) || !registry.ValueExists(LastRunVersionValue))
        return;
    const TRegDataType type = registry.GetDataType(LastRunVersionValue);
    if (type != TRegDataType::rdString && type != TRegDataType::rdExpandString)
        return;
    // 3.
    const std::vector<std::string> parts = SplitVersionParts(registry.ReadString(LastRunVersionValue));
    registry.CloseKey();
    // 4.
    if (parts.empty())
        return;
    // 5.
    Major = PartNumber(parts[0]);
    // Parts the record lacks keep the zeros set at the start: "2.5" gives 2, 5, 0, 0.
    if (parts.size() >= 2)
        Minor = PartNumber(parts[1]);
    if (parts.size() >= 3)
        Release = PartNumber(parts[2]);
    if (parts.size() >= 4)
        Build = PartNumber(parts[3]);
}

bool TFormMain::IsNewVersionRun()
{
    // 1.
    int32_t major = 0, minor = 0, release = 0, build = 0;
    // Four zeros mean that there is no usable record; the sum test below then answers false, so a
    // first run does not count as a new version.
    ReadLastRunVersion(major, minor, release, build);
    // 2. Summed without overflow, so that large hand-edited numbers cannot wrap around.
    if (int64_t(major) + minor + release + build <= 0)
        return false;
    // 3.
    TVersionNumber running;
    std::string buildKind;
    ReadFileVersion(Services().ProgramPath, running, buildKind);
    // 4. Each number by itself; the build numbers are never compared.
    return running.Major > major || running.Minor > minor || running.Release > release;
}
