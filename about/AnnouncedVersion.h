#pragma once
// The version that the maker's description file announces, and whether it counts as newer than the
// running one. Plain rules, without a window or a connection.

#include "about/Version.h"

#include <string>
#include <vector>

// The text of the element Program_Version in the reply's body: the element's content; the whole
// rest after the opening tag when the closing tag is missing or follows at once; the whole body
// when the opening tag is missing. Tags are found with exact case.
std::string CutAnnouncedVersion(const std::string& Body);

// Whether the announced parts (SplitVersionParts of the cut text) count as newer than the running
// version: the first three parts against Major, Minor and Release, a part that is not a signed
// 32-bit decimal number counting as 9999. No part at all is not newer; a major part equal to the
// running one with nothing after it is newer; major and minor equal with nothing after them is not.
bool IsAnnouncedVersionNewer(const std::vector<std::string>& Parts, const TVersionNumber& Running);
