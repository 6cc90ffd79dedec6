/*
 * Builds byte strings from the inside out: small helpers append little-endian numbers, blocks wrap
 * a key, a value and finished child blocks, and a struct of settings nests them into one resource.
 * That resource then becomes the contents of a section in a small ELF file that can be written to
 * disk. Nothing here checks the result, so a test can change or leave out single parts.
 */
#pragma once
// Test helper: version resources in the Windows VS_VERSIONINFO layout, built byte by byte, and
// minimal ELF64 files that carry one in their ".gdq_version" section.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testres {

// Only the low 16 bits are kept, low byte first: 0x04E4 is appended as E4 04.
inline void PutWord(std::string& out, uint32_t value)
{
    out += char(value & 0xFF);
    out += char(value >> 8 & 0xFF);
}

inline void PutDWord(std::string& out, uint32_t value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

inline void PutQWord(std::string& out, uint64_t value)
{
    PutDWord(out, uint32_t(value));
    PutDWord(out, uint32_t(value >> 32));
}

// Counts from the start of `out`, so a block must be built in a string of its own for its parts to
// line up.
inline void Pad4(std::string& out)
{
    while (out.size() % 4 != 0)
        out += '\0';
}

// ASCII text as UTF-16LE with its terminating zero.
inline std::string Wide(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        PutWord(out, c);
    PutWord(out, 0);
    return out;
}

// One block; children start on 32-bit boundaries relative to the block.
inline std::string Block(const std::string& key, uint16_t type, const std::string& value, uint16_t valueLength,
                         const std::vector<std::string>& children = {})
{
    // Six bytes are held for the header, because the total length is known only once the children
    // are in.
    std::string out(6, '\0');
    out += Wide(key);
    Pad4(out);
    out += value;
    for (const std::string& child : children) {
        // Padding goes before a child and not after the last one, so a block's length leaves out
        // the gap behind it. "Translation" takes 6 + 24 bytes, 2 of padding and a 4-byte value:
        // 36.
        Pad4(out);
        out += child;
    }
    std::string header;
    PutWord(header, uint32_t(out.size()));
    PutWord(header, valueLength);
    PutWord(header, type);
    out.replace(0, 6, header);
    return out;
}

// A text value's length counts 16-bit units with the terminating zero, not bytes: "Test" gives 5
// for its 10 bytes.
inline std::string StringValue(const std::string& name, const std::string& text)
{
    return Block(name, 1, Wide(text), uint16_t(text.size() + 1));
}

struct VersionResource {
    // No value leaves the entry out; an empty text still writes one that holds just the
    // terminator.
    std::optional<std::string> FileVersion = std::string("2.1.0.67");
    uint32_t FileFlags = 0;
    uint32_t FileFlagsMask = 0x3F;
    bool WithFixedInfo = true;
    bool WithTranslation = true;
    uint16_t Language = 0x0409;
    uint16_t CodePage = 0x04E4;
    // String tables by key; empty means one table under the translation's own key.
    std::vector<std::string> TableKeys;
    std::vector<std::pair<std::string, std::string>> OtherStrings = {{"ProductName", "Test"}};

    std::string Bytes() const
    {
        std::string fixed;
        if (WithFixedInfo) {
            for (uint32_t v :
                 {0xFEEF04BDu, 0x00010000u, 0u, 0u, 0u, 0u, FileFlagsMask, FileFlags, 0x00040004u, 1u, 0u, 0u, 0u})
                PutDWord(fixed, v);
        }
        std::vector<std::string> strings;
        for (const auto& [name, text] : OtherStrings)
            strings.push_back(StringValue(name, text));
        if (FileVersion)
            strings.push_back(StringValue("FileVersion", *FileVersion));
        std::vector<std::string> tables;
        char ownKey[9];
        // Eight hex digits and the terminator fill the nine bytes: the default language and code
        // page give "040904E4".
        std::snprintf(ownKey, sizeof ownKey, "%04X%04X", unsigned(Language), unsigned(CodePage));
        for (const std::string& key : TableKeys.empty() ? std::vector<std::string>{ownKey} : TableKeys)
            tables.push_back(Block(key, 1, "", 0, strings));
        std::vector<std::string> children = {Block("StringFileInfo", 1, "", 0, tables)};
        if (WithTranslation) {
            std::string pair;
            PutWord(pair, Language);
            PutWord(pair, CodePage);
            // This value is binary (type 0), so its length of 4 is in bytes.
            children.push_back(Block("VarFileInfo", 1, "", 0, {Block("Translation", 0, pair, 4)}));
        }
        return Block("VS_VERSION_INFO", 0, fixed, uint16_t(fixed.size()), children);
    }
};

// A minimal ELF64 little-endian file: a null section, the named section, the section names.
inline std::string ElfWithSection(const std::string& sectionName, const std::string& contents)
{
    const std::string names = std::string("\0", 1) + sectionName + std::string("\0.shstrtab\0", 11);
    const uint64_t dataOffset = 64;
    const uint64_t namesOffset = dataOffset + contents.size();
    // Rounds up to a multiple of 8 for the section headers: 92 bytes of contents and 24 of names
    // end at 180, so the headers start at 184.
    const uint64_t shoff = (namesOffset + names.size() + 7) & ~uint64_t(7);

    std::string out;
    // The literal is split because "E" is a hex digit and would otherwise be read as part of the
    // \x7f escape.
    out += std::string("\x7f"
                       "ELF\x02\x01\x01",
                       7);
    out += std::string(9, '\0');
    PutWord(out, 2);  // e_type: executable
    PutWord(out, 62); // e_machine: x86-64
    PutDWord(out, 1); // e_version
    PutQWord(out, 0); // e_entry
    PutQWord(out, 0); // e_phoff
    PutQWord(out, shoff);
    PutDWord(out, 0); // e_flags
    PutWord(out, 64); // e_ehsize
    PutWord(out, 0);  // e_phentsize
    PutWord(out, 0);  // e_phnum
    PutWord(out, 64); // e_shentsize
    PutWord(out, 3);  // e_shnum
    PutWord(out, 2);  // e_shstrndx
    out += contents;
    out += names;
    out.resize(size_t(shoff), '\0');

    // Each call appends 64 bytes, the e_shentsize given above; the calls must keep their order,
    // since e_shstrndx picks the names by index 2.
    auto section = [&out](uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        PutDWord(out, name);
        PutDWord(out, type);
        PutQWord(out, type == 0 ? 0 : 2); // SHF_ALLOC
        PutQWord(out, 0);                 // sh_addr
        PutQWord(out, offset);
        PutQWord(out, size);
        PutDWord(out, 0);
        PutDWord(out, 0);
        PutQWord(out, type == 0 ? 0 : 1);
        PutQWord(out, 0);
    };
    section(0, 0, 0, 0);
    section(1, 1 /*SHT_PROGBITS*/, dataOffset, contents.size());
    // Skips the leading zero, the first name and its terminator: 14 for ".gdq_version".
    section(uint32_t(1 + sectionName.size() + 1), 3 /*SHT_STRTAB*/, namesOffset, names.size());
    return out;
}

inline std::string ProgramWithResource(const std::string& resource)
{
    return ElfWithSection(".gdq_version", resource);
}

// A program file whose FileVersion text is `fileVersion`.
inline std::string ProgramOfVersion(const std::string& fileVersion)
{
    VersionResource resource;
    resource.FileVersion = fileVersion;
    return ProgramWithResource(resource.Bytes());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace testres
