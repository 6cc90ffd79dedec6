/*
 * Finds the version text in a downloaded body and ranks it against the running version. The cut
 * text has to go through SplitVersionParts before the comparison, which starts at the major part
 * and stops at the first part that differs. Nothing is kept between calls.
 */
#include "about/AnnouncedVersion.h"

#include "about/VersionParts.h"

namespace {

const std::string VersionOpenTag = "<Program_Version>";
const std::string VersionCloseTag = "</Program_Version>";
constexpr size_t VersionOpenTagLength = 17;
// The length is counted by hand, so the build stops here if it no longer fits the tag.
static_assert(VersionOpenTagLength == sizeof("<Program_Version>") - 1);

// A part that is not a number counts as this.
constexpr int32_t UnreadablePart = 9999;

// Index must be below Parts.size(), which the caller tests first.
int32_t PartNumber(const std::vector<std::string>& Parts, size_t Index)
{
    return ReadDecimalInt32(Parts[Index]).value_or(UnreadablePart);
}

} // namespace

std::string CutAnnouncedVersion(const std::string& Body)
{
    // 1.
    const size_t open = Body.find(VersionOpenTag);
    if (open == std::string::npos)
        return Body;
    std::string text = Body.substr(open + VersionOpenTagLength);
    // 2. An empty element (the closing tag at position 1) keeps the rest.
    const size_t close = text.find(VersionCloseTag);
    if (close != std::string::npos && close > 0)
        text.resize(close);
    return text;
}

bool IsAnnouncedVersionNewer(const std::vector<std::string>& Parts, const TVersionNumber& Running)
{
    // 1.
    if (Parts.empty())
        return false;
    // 2.
    const int32_t r0 = PartNumber(Parts, 0);
    if (r0 < Running.Major)
        return false;
    // Parts 3 and 0 against a running 2.9.1: 3 > 2 settles it, and the minor part is not read.
    if (r0 > Running.Major)
        return true;
    // 3.
    if (Parts.size() < 2)
        return true;
    // 4.
    const int32_t r1 = PartNumber(Parts, 1);
    if (r1 > Running.Minor)
        return true;
    if (r1 < Running.Minor)
        return false;
    // 5.
    if (Parts.size() < 3)
        return false;
    // 6.
    return PartNumber(Parts, 2) > Running.Release;
}
