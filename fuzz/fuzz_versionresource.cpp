// The version resource: the input is taken both as an ELF file whose ".gdq_version" section is
// looked up, and as the bytes of a version resource, which are walked as ReadFileVersion walks
// them. No input crashes either; no read goes beyond the bytes or asks for more than its bound;
// the FileVersion text splits into the four numbers by the head and tail rule; the build kind is
// one of the five texts.

#include "about/Version.h"
#include "fuzz/FuzzSupport.h"
#include "platform/FileRead.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using fuzz::Shown;

namespace {

constexpr size_t MaxVersionInfoSize = 0xFFFF;
// The largest piece a reader may ask for: the section names, read whole up to 1 MiB.
constexpr uint64_t MaxPiece = 1 << 20;

// A signed 32-bit decimal number, or 0.
int32_t Number(const std::string& part)
{
    size_t i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    if (i == part.size())
        return 0;
    int64_t value = 0;
    for (; i < part.size(); ++i) {
        if (part[i] < '0' || part[i] > '9')
            return 0;
        value = value * 10 + (part[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return 0;
    }
    value = negative ? -value : value;
    return value < INT32_MIN || value > INT32_MAX ? 0 : int32_t(value);
}

// The head is the text before the first ".", empty without one; the tail the text after it, all
// of the text without one.
std::string Head(const std::string& s)
{
    const size_t dot = s.find('.');
    return dot == std::string::npos ? std::string() : s.substr(0, dot);
}
std::string Tail(const std::string& s)
{
    const size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

TVersionNumber Split(std::string s)
{
    TVersionNumber v;
    v.Major = Number(Head(s));
    s = Tail(s);
    v.Minor = Number(Head(s));
    s = Tail(s);
    v.Release = Number(Head(s));
    std::string build = Tail(s);
    while (!build.empty() && static_cast<unsigned char>(build.back()) <= 32)
        build.pop_back();
    while (!build.empty() && static_cast<unsigned char>(build.front()) <= 32)
        build.erase(0, 1);
    v.Build = Number(build);
    return v;
}

bool SameNumbers(const TVersionNumber& a, const TVersionNumber& b)
{
    return a.Major == b.Major && a.Minor == b.Minor && a.Release == b.Release && a.Build == b.Build;
}

std::string TextOf(const TVersionNumber& v)
{
    return std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." + std::to_string(v.Release) + "."
           + std::to_string(v.Build);
}

void CheckWalk(std::optional<std::string_view> info)
{
    TVersionNumber version{7, 7, 7, 7};
    std::string kind = "stale";
    const bool fixed = ReadVersionResource(info, version, kind);
    FUZZ_CHECK(kind.empty() || kind == "Pre-Release" || kind == "DEBUG" || kind == "Private Build"
                   || kind == "Special Build",
               "the build kind is one of the five", kind);
    FUZZ_CHECK(fixed || kind.empty(), "without fixed information there is no build kind");
    FUZZ_CHECK(info || !fixed, "no resource, no fixed information");

    TVersionNumber split{7, 7, 7, 7};
    const std::string text = QueryVersionResourceValue(info, "FileVersion", split);
    FUZZ_CHECK(SameNumbers(split, Split(text)), "the FileVersion text splits by the head and tail rule",
               "text " + Shown(text) + " gives " + TextOf(split) + ", not " + TextOf(Split(text)));
    FUZZ_CHECK(SameNumbers(version, split), "ReadVersionResource gives the numbers of the FileVersion text");
    FUZZ_CHECK(info || text == "0.0.0.0", "no resource reads as 0.0.0.0");
    FUZZ_CHECK(text.find('\0') == std::string::npos, "a text ends at its first zero character");

    TVersionNumber other;
    QueryVersionResourceValue(info, "ProductName", other);
    QueryVersionResourceValue(info, "", other);
    QueryVersionResourceValue(info, "\\\\StringFileInfo\\", other);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as a program file.
    const TReadAt read = [bytes](uint64_t offset, uint64_t length) -> std::optional<std::string> {
        FUZZ_CHECK(offset <= bytes.size() && length <= bytes.size() - offset, "a read stays inside the file",
                   std::to_string(offset) + " + " + std::to_string(length) + " of " + std::to_string(bytes.size()));
        FUZZ_CHECK(length <= MaxPiece, "a read asks for no more than its bound", std::to_string(length));
        return std::string(bytes.substr(size_t(offset), size_t(length)));
    };
    const auto section = ElfSectionOf(read, bytes.size(), ".gdq_version", MaxVersionInfoSize);
    if (section) {
        FUZZ_CHECK(section->size() <= MaxVersionInfoSize, "a section is read up to its bound");
        CheckWalk(std::string_view(*section));
    }

    // The bytes as a version resource, and no resource at all.
    CheckWalk(bytes);
    CheckWalk(std::nullopt);
    return 0;
}
