// The reply to the update check: the cut of the announced version, its parts, and the comparison
// with the running version. No reply crashes; the comparison is the one of a total order: version
// triples compare lexicographically (antisymmetric, total, transitive on sampled triples), and any
// announced text stands at one place in that order, a missing minor part above every minor number,
// a missing release part below every release number, a part that is no number counting as 9999.

#include "about/AnnouncedVersion.h"
#include "about/VersionParts.h"
#include "fuzz/FuzzSupport.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using fuzz::Shown;

namespace {

const std::string OpenTag = "<Program_Version>";
const std::string CloseTag = "</Program_Version>";

// A signed 32-bit decimal number: an optional sign, then digits only.
std::optional<int32_t> Decimal(const std::string& part)
{
    size_t i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    if (i == part.size())
        return std::nullopt;
    int64_t value = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9')
            return std::nullopt;
        value = value * 10 + (part[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int32_t(value);
}

int64_t PartValue(const std::vector<std::string>& parts, size_t index)
{
    return Decimal(parts[index]).value_or(9999);
}

// The announced parts' place: missing parts above (minor) or below (release) every number.
std::tuple<int64_t, int64_t, int64_t> Place(const std::vector<std::string>& parts)
{
    const int64_t above = int64_t(INT32_MAX) + 1;
    const int64_t below = int64_t(INT32_MIN) - 1;
    return {PartValue(parts, 0), parts.size() < 2 ? above : PartValue(parts, 1),
            parts.size() < 3 ? below : PartValue(parts, 2)};
}

bool ModelNewer(const std::vector<std::string>& parts, const TVersionNumber& running)
{
    return !parts.empty()
           && Place(parts) > std::tuple<int64_t, int64_t, int64_t>(running.Major, running.Minor, running.Release);
}

std::string TextOf(const TVersionNumber& v)
{
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release);
}

bool Newer(const TVersionNumber& a, const TVersionNumber& b)
{
    return IsAnnouncedVersionNewer(SplitVersionParts(TextOf(a)), b);
}

bool SameTriple(const TVersionNumber& a, const TVersionNumber& b)
{
    return a.Major == b.Major && a.Minor == b.Minor && a.Release == b.Release;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);

    // The cut.
    const std::string cut = CutAnnouncedVersion(body);
    std::string expected = body;
    if (const size_t open = body.find(OpenTag); open != std::string::npos) {
        expected = body.substr(open + OpenTag.size());
        if (const size_t close = expected.find(CloseTag); close != std::string::npos && close > 0)
            expected.resize(close);
    }
    FUZZ_CHECK(cut == expected, "the cut of the element", "body " + Shown(body) + "\ncut  " + Shown(cut));

    // The parts.
    const std::vector<std::string> parts = SplitVersionParts(cut);
    size_t total = 0;
    for (const std::string& part : parts)
        total += part.size();
    FUZZ_CHECK(total <= cut.size(), "splitting adds no characters");

    // Running versions near the announced numbers, and at the ends of the range.
    fuzz::TChooser choose(body);
    std::vector<int32_t> pool = {0, 1, -1, 2, 9998, 9999, 10000, INT32_MIN, INT32_MAX};
    for (size_t i = 0; i < parts.size() && i < 3; ++i) {
        const int64_t v = PartValue(parts, i);
        for (int64_t d : {-1, 0, 1})
            if (v + d >= INT32_MIN && v + d <= INT32_MAX)
                pool.push_back(int32_t(v + d));
    }
    auto sample = [&] {
        auto one = [&] { return pool[choose.Below(pool.size())]; };
        return TVersionNumber{one(), one(), one(), int32_t(choose.Next())};
    };
    for (int round = 0; round < 8; ++round) {
        const TVersionNumber x = sample(), y = sample(), z = sample();
        const std::string detail = "parts of " + Shown(cut) + " against " + TextOf(x) + ", " + TextOf(y) + ", "
                                   + TextOf(z);

        FUZZ_CHECK(IsAnnouncedVersionNewer(parts, x) == ModelNewer(parts, x), "the announced text has its place",
                   detail);
        // Triples: a strict total order.
        FUZZ_CHECK(!Newer(x, x), "no version is newer than itself", detail);
        FUZZ_CHECK(SameTriple(x, y) || Newer(x, y) != Newer(y, x), "of two versions one is newer", detail);
        FUZZ_CHECK(!(Newer(x, y) && Newer(y, z)) || Newer(x, z), "newer is transitive", detail);
        // The announced text in that order.
        FUZZ_CHECK(!(IsAnnouncedVersionNewer(parts, y) && Newer(y, z)) || IsAnnouncedVersionNewer(parts, z),
                   "newer than a newer version is newer", detail);
        FUZZ_CHECK(!(!IsAnnouncedVersionNewer(parts, y) && Newer(z, y)) || !IsAnnouncedVersionNewer(parts, z),
                   "not newer than an older version is not newer", detail);
        // The build plays no part.
        TVersionNumber w = x;
        w.Build = ~x.Build;
        FUZZ_CHECK(IsAnnouncedVersionNewer(parts, w) == IsAnnouncedVersionNewer(parts, x), "the build plays no part");
    }
    return 0;
}
