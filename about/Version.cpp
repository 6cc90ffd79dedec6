/*
 * Reads a file's version from its version resource and turns the system's answer into a name. The
 * resource is a tree of blocks that each begin with their length: ParseBlock checks one block,
 * FindChild walks the children of a block, and VerQueryValue follows a path of names down to a
 * value. The version numbers come from a text value, the build kind from flags in the root block's
 * value. The string views point into the bytes the caller holds, so those bytes must outlive them.
 * ReadOSVersion works apart from all this.
 */
#include "about/Version.h"

#include "about/VersionParts.h"
#include "platform/FileRead.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// ---- The version resource of a file -----------------------------------------------------------
// Our executables carry it in an ELF section of their own, in the Windows VS_VERSIONINFO layout.

constexpr const char* VersionSectionName = ".gdq_version";
constexpr size_t MaxVersionInfoSize = 0xFFFF; // a block's length is a 16-bit count
constexpr uint32_t FixedFileInfoSignature = 0xFEEF04BD;
constexpr size_t FixedFileInfoSize = 52;
constexpr size_t FileFlagsOffset = 28; // dwFileFlags within the fixed file information

constexpr uint32_t VS_FF_DEBUG = 0x01;
constexpr uint32_t VS_FF_PRERELEASE = 0x02;
constexpr uint32_t VS_FF_PRIVATEBUILD = 0x08;
constexpr uint32_t VS_FF_SPECIALBUILD = 0x20;

const std::string BuildKindPreRelease = "Pre-Release";
const std::string BuildKindDebug = "DEBUG";
const std::string BuildKindPrivate = "Private Build";
const std::string BuildKindSpecial = "Special Build";

// Low byte first: the bytes BD 04 give 0x04BD. The caller must have checked that at + 1 lies
// inside data. The casts to uint8_t keep bytes from 0x80 up from turning negative.
uint16_t Word(std::string_view data, size_t at)
{
    return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
}

uint32_t DWord(std::string_view data, size_t at)
{
    return uint32_t(Word(data, at)) | uint32_t(Word(data, at + 2)) << 16;
}

// One block of the version information: header, key, value and the children after it.
struct TVersionBlock {
    // Positions count from the start of the whole version information, not of the block, and
    // Align4 rounds on that basis.
    size_t Start = 0;
    size_t End = 0; // Start + wLength
    uint16_t ValueLength = 0;
    uint16_t Type = 0; // 1 text, 0 binary
    std::u16string Key;
    size_t ValueStart = 0;
    size_t ChildrenStart = 0;
};

// Rounds up to a multiple of 4: 30 becomes 32, and 32 stays.
size_t Align4(size_t at)
{
    return (at + 3) & ~size_t(3);
}

// Gives nothing when the header does not fit before limit, the length runs past limit, or the key
// has no closing zero. A block that is returned therefore has at least 8 bytes, 6 of header and 2
// of key end, which keeps FindChild moving forward.
std::optional<TVersionBlock> ParseBlock(std::string_view info, size_t start, size_t limit)
{
    constexpr size_t BlockHeaderSize = 6;
    // The first test guards the second: with unsigned sizes, limit - start would wrap around if
    // start were larger.
    if (start > limit || limit - start < BlockHeaderSize)
        return std::nullopt;
    TVersionBlock block;
    block.Start = start;
    const uint16_t length = Word(info, start);
    if (length < BlockHeaderSize || length > limit - start)
        return std::nullopt;
    block.End = start + length;
    block.ValueLength = Word(info, start + 2);
    block.Type = Word(info, start + 4);
    size_t at = start + BlockHeaderSize;
    for (;;) {
        // at never passes End, because the length is at least 6 and each step of 2 is checked here
        // first, so the subtraction cannot wrap.
        if (block.End - at < 2)
            return std::nullopt;
        const char16_t c = Word(info, at);
        at += 2;
        if (c == 0)
            break;
        block.Key += c;
    }
    // For a block at 0 with the key "FileVersion", header and key take 6 + 24 = 30 bytes, so the
    // value starts at 32.
    block.ValueStart = std::min(Align4(at), block.End);
    // Text values count their length in 16-bit characters, binary ones in bytes: a ValueLength of
    // 8 means 16 bytes or 8. The result is cut at End, so an overstated length cannot reach into
    // the next block.
    const size_t valueBytes = block.Type == 1 ? size_t(block.ValueLength) * 2 : block.ValueLength;
    block.ChildrenStart = std::min(Align4(block.ValueStart + std::min(valueBytes, block.End - block.ValueStart)),
                                   block.End);
    return block;
}

std::string_view BlockValue(std::string_view info, const TVersionBlock& block)
{
    const size_t valueBytes = block.Type == 1 ? size_t(block.ValueLength) * 2 : block.ValueLength;
    return info.substr(block.ValueStart, std::min(valueBytes, block.End - block.ValueStart));
}

// Only the letters A to Z are folded, so "040904b0" finds "040904B0"; other characters must match
// exactly.
bool SameKey(const std::u16string& key, std::string_view name)
{
    if (key.size() != name.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(key[i]) != lower(char16_t(uint8_t(name[i]))))
            return false;
    }
    return true;
}

std::optional<TVersionBlock> FindChild(std::string_view info, const TVersionBlock& parent, std::string_view name)
{
    size_t at = parent.ChildrenStart;
    while (at < parent.End) {
        const auto child = ParseBlock(info, at, parent.End);
        // Without a valid length the next child cannot be located, so a broken child ends the
        // search.
        if (!child)
            return std::nullopt;
        if (SameKey(child->Key, name))
            return child;
        // Children start on multiples of 4. The rounding may step past parent.End, which is why
        // the loop tests with "<".
        at = Align4(child->End);
    }
    return std::nullopt;
}

// The version information of a file, or nothing when it has no version resource.
std::optional<std::string> GetFileVersionInfo(const std::string& FileName)
{
    // A relative name is treated like a file without version information.
    if (!IsAbsolutePath(FileName))
        return std::nullopt;
    return ReadElfSection(ResolvePath(FileName), VersionSectionName, MaxVersionInfoSize);
}

// Looks up a sub-block by its backslash path, as the version query does; "\" is the root.
std::optional<std::string_view> VerQueryValue(std::string_view info, std::string_view subBlock)
{
    auto block = ParseBlock(info, 0, info.size());
    if (!block)
        return std::nullopt;
    size_t at = 0;
    while (at < subBlock.size()) {
        const size_t next = std::min(subBlock.find('\\', at), subBlock.size());
        // Empty pieces are skipped, so the leading backslash stays at the root.
        // "\VarFileInfo\Translation" takes two steps down, one for each name.
        if (next > at) {
            block = FindChild(info, *block, subBlock.substr(at, next - at));
            if (!block)
                return std::nullopt;
        }
        at = next + 1;
    }
    return BlockValue(info, *block);
}

// UTF-16LE text up to its first zero character, as our own text (UTF-8).
std::string TextOfValue(std::string_view value)
{
    std::string text;
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        uint32_t c = Word(value, i);
        if (c == 0)
            break;
        // A high and a low surrogate form one character: D83D and DE00 give 0x10000 + 0xF400 +
        // 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < value.size()) {
            const uint32_t low = Word(value, i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // Half a pair on its own has no valid UTF-8 form and becomes the replacement character.
        if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: 0xE9 becomes C3 A9. The longer forms below work the same
            // way with more groups of 6.
            text += char(0xC0 | c >> 6);
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | c >> 12);
            text += char(0x80 | (c >> 6 & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | c >> 18);
            text += char(0x80 | (c >> 12 & 0x3F));
            text += char(0x80 | (c >> 6 & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// ---- Splitting the FileVersion text -------------------------------------------------------------

// The text before the first ".", empty when there is none.
std::string Head(const std::string& S)
{
    const size_t dot = S.find('.');
    return dot == std::string::npos ? std::string() : S.substr(0, dot);
}

// The text after the first ".", all of S when there is none.
std::string Tail(const std::string& S)
{
    const size_t dot = S.find('.');
    return dot == std::string::npos ? S : S.substr(dot + 1);
}

std::string TrimBlanks(const std::string& S)
{
    size_t first = 0;
    size_t last = S.size();
    while (first < last && uint8_t(S[first]) <= 32)
        ++first;
    while (last > first && uint8_t(S[last - 1]) <= 32)
        --last;
    return S.substr(first, last - first);
}

int32_t PartValue(const std::string& part)
{
    return ReadDecimalInt32(part).value_or(0);
}

void SplitFileVersion(std::string S, TVersionNumber& Version)
{
    // 1.
    Version.Major = PartValue(Head(S));
    S = Tail(S);
    // 2.
    Version.Minor = PartValue(Head(S));
    S = Tail(S);
    // 3.
    Version.Release = PartValue(Head(S));
    // 4.
    Version.Build = PartValue(TrimBlanks(Tail(S)));
}

std::string TranslationKey(uint16_t language, uint16_t codePage)
{
    // Eight hexadecimal digits and the closing zero. Language 0x0409 with code page 0x04B0 gives
    // "040904B0".
    char key[9];
    std::snprintf(key, sizeof key, "%4.4X%4.4X", unsigned(language), unsigned(codePage));
    return key;
}

const std::string NoVersionText = "0.0.0.0";
const std::string FileVersionName = "FileVersion";
const std::string TranslationBlock = "\\VarFileInfo\\Translation";
const std::string StringTableBlock = "\\StringFileInfo\\";
const std::string RootBlock = "\\";

// Fallback names by platform; each begins with one blank.
const std::string Win32sName = " Windows 3.x";
const std::string Windows9xName = " Windows 9x class";
const std::string WindowsNTName = " Windows NT class";

} // namespace

std::string QueryVersionResourceValue(std::optional<std::string_view> Info, const std::string& ValueName,
                                      TVersionNumber& Version)
{
    std::string S;
    // 1. No version resource.
    if (!Info || !ParseBlock(*Info, 0, Info->size())) {
        S = NoVersionText;
    } else {
        // 2. The first translation gives the string table's key.
        const auto translation = VerQueryValue(*Info, TranslationBlock);
        // One translation is two words, the language and then the code page, so fewer than 4 bytes
        // hold none.
        if (translation && translation->size() >= 4) {
            const std::string key = TranslationKey(Word(*translation, 0), Word(*translation, 2));
            if (const auto value = VerQueryValue(*Info, StringTableBlock + key + "\\" + ValueName))
                S = TextOfValue(*value);
        }
    }
    // 3.
    SplitFileVersion(S, Version);
    return S;
}

// The numbers come from the FileVersion text and not from the fixed information, so Version can be
// filled even when the result is false.
bool ReadVersionResource(std::optional<std::string_view> Info, TVersionNumber& Version, std::string& BuildKind)
{
    Version = {};
    BuildKind.clear();
    // 3.
    QueryVersionResourceValue(Info, FileVersionName, Version);
    // 4.
    if (!Info || !ParseBlock(*Info, 0, Info->size()))
        return false;
    // 5. The file flags as stored, not masked.
    const auto fixed = VerQueryValue(*Info, RootBlock);
    // The size is tested first, because the signature and the flags at offset 28 are read without
    // a check of their own.
    if (!fixed || fixed->size() < FixedFileInfoSize || DWord(*fixed, 0) != FixedFileInfoSignature)
        return false;
    const uint32_t flags = DWord(*fixed, FileFlagsOffset);
    // The first match wins: flags of 0x03 have both the debug and the pre-release bit and give
    // "Pre-Release".
    if (flags & VS_FF_PRERELEASE)
        BuildKind = BuildKindPreRelease;
    else if (flags & VS_FF_DEBUG)
        BuildKind = BuildKindDebug;
    else if (flags & VS_FF_PRIVATEBUILD)
        BuildKind = BuildKindPrivate;
    else if (flags & VS_FF_SPECIALBUILD)
        BuildKind = BuildKindSpecial;
    // 6.
    return true;
}

std::string QueryVersionValue(const std::string& FileName, const std::string& ValueName, TVersionNumber& Version)
{
    const auto info = GetFileVersionInfo(FileName);
    // The view refers to the local info, which lives until the call has returned its own string.
    return QueryVersionResourceValue(info ? std::optional<std::string_view>(*info) : std::nullopt, ValueName, Version);
}

bool ReadFileVersion(const std::string& FileName, TVersionNumber& Version, std::string& BuildKind)
{
    // 1.
    Version = {};
    // Cleared before the first return, because callers such as IsNewVersionRun use the outputs
    // without looking at the result.
    BuildKind.clear();
    // 2.
    if (!FileExists(FileName))
        return false;
    // 3. to 6. One reading of the version information serves both steps that read it.
    const auto info = GetFileVersionInfo(FileName);
    return ReadVersionResource(info ? std::optional<std::string_view>(*info) : std::nullopt, Version, BuildKind);
}

// When the query fails, Description is left as it was. An unknown platform number also changes
// nothing but still returns true.
bool ReadOSVersion(IOsInfo& System, TOSDescription& Description)
{
    // 1.
    const TOsAnswer answer = System.Query();
    if (!answer.Ok)
        return false;
    // A value that is present but empty counts as missing, so the fallback name stays.
    auto given = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    // 2.
    switch (answer.PlatformId) {
    case 0: Description.OSName = Win32sName; break;
    case 1:
        Description.OSName = Windows9xName;
        if (given(answer.ProductName))
            Description.OSName = *answer.ProductName;
        break;
    case 2:
        Description.OSName = WindowsNTName;
        Description.ServicePack = given(answer.CSDVersion) ? *answer.CSDVersion : std::string();
        if (given(answer.ProductName))
            Description.OSName = *answer.ProductName;
        break;
    default: break;
    }
    // 3.
    return true;
}
