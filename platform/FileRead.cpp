/*
 * Reads bounded pieces of a regular file and finds one named section in a 64-bit little-endian ELF
 * image. TFilePieces holds the descriptor and the size taken at opening, and both path-based
 * functions go through it. ElfSectionOf sees its source only through a callback: it checks the
 * file header, finds the section name table, then walks the section headers comparing names. Each
 * offset taken from the image is checked against the file size before the callback runs, and
 * failures come back as an empty optional.
 */
#include "platform/FileRead.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

std::optional<TFilePieces> TFilePieces::Open(const std::string& path)
{
    // What stands there is looked at first, so that a pipe or a device is never opened; the open
    // does not block either, should something else have come in its place meanwhile.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The size comes from the fstat on the open descriptor, so it belongs to the file that will be
    // read, not to what the path named earlier.
    return TFilePieces(std::move(fd), uint64_t(st.st_size));
}

std::optional<std::string> TFilePieces::ReadAt(uint64_t offset, uint64_t size) const
{
    // Subtracting avoids offset + size, which could wrap for huge values and pass the test.
    if (offset > FSize || size > FSize - offset)
        return std::nullopt;
    std::string bytes(size_t(size), '\0');
    if (!PreadAll(FFd.Get(), bytes.data(), bytes.size(), off_t(offset)))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadFileHead(const std::string& path, size_t limit)
{
    const auto file = TFilePieces::Open(path);
    if (!file)
        return std::nullopt;
    return file->ReadAt(0, std::min<uint64_t>(file->Size(), limit));
}

namespace {

uint16_t Word(std::string_view data, size_t at)
{
    // Without the uint8_t casts a signed char of 0x80 or more would extend its sign over the high
    // byte. Bytes 34 12 give 0x1234.
    return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
}

uint32_t DWord(std::string_view data, size_t at)
{
    return uint32_t(Word(data, at)) | uint32_t(Word(data, at + 2)) << 16;
}

uint64_t QWord(std::string_view data, size_t at)
{
    return uint64_t(DWord(data, at)) | uint64_t(DWord(data, at + 4)) << 32;
}

constexpr size_t ElfHeaderSize = 64;
constexpr size_t SectionHeaderSize = 64;
constexpr uint32_t SHT_NOBITS = 8;
// The section names are read whole; no real file comes near this.
constexpr uint64_t MaxNamesSize = 1 << 20;

} // namespace

std::optional<std::string> ElfSectionOf(const TReadAt& read, uint64_t fileSize, std::string_view name, size_t maxSize)
{
    auto readAt = [&](uint64_t offset, uint64_t size) -> std::optional<std::string> {
        if (offset > fileSize || size > fileSize - offset)
            return std::nullopt;
        auto bytes = read(offset, size);
        if (bytes && bytes->size() != size)
            return std::nullopt;
        return bytes;
    };
    const auto header = readAt(0, ElfHeaderSize);
    if (!header
        || header->compare(0, 4,
                           "\x7f"
                           "ELF")
               != 0
        || (*header)[4] != 2 /*ELFCLASS64*/
        || (*header)[5] != 1 /*ELFDATA2LSB*/)
        return std::nullopt;
    const uint64_t shoff = QWord(*header, 0x28);
    const uint16_t shentsize = Word(*header, 0x3A);
    uint64_t shnum = Word(*header, 0x3C);
    uint64_t shstrndx = Word(*header, 0x3E);
    // Entries may be larger than 64 bytes, as shentsize is the stride, but smaller ones would make
    // the fixed-size header reads overlap.
    if (shoff == 0 || shentsize < SectionHeaderSize)
        return std::nullopt;

    auto sectionHeader = [&](uint64_t index) -> std::optional<std::string> {
        // Dividing first keeps index * shentsize from overflowing. With fileSize 1000, shoff 800
        // and shentsize 64, index 3 passes (200 / 64 = 3), but readAt then refuses offset 992,
        // where only 8 bytes remain.
        if (index > (fileSize - std::min(fileSize, shoff)) / shentsize)
            return std::nullopt;
        return readAt(shoff + index * shentsize, SectionHeaderSize);
    };
    // Large counts live in the first section header.
    if (shnum == 0 || shstrndx == 0xFFFF) {
        const auto first = sectionHeader(0);
        if (!first)
            return std::nullopt;
        if (shnum == 0)
            shnum = QWord(*first, 0x20);
        if (shstrndx == 0xFFFF)
            shstrndx = DWord(*first, 0x28);
    }
    if (shstrndx >= shnum)
        return std::nullopt;

    auto contents = [&](const std::string& sh, uint64_t limit) -> std::optional<std::string> {
        // Such a section has a size but occupies no bytes in the file, so its offset leads to
        // unrelated data.
        if (DWord(sh, 4) == SHT_NOBITS)
            return std::nullopt;
        // A section longer than the limit is cut to it, not refused.
        return readAt(QWord(sh, 0x18), std::min<uint64_t>(QWord(sh, 0x20), limit));
    };
    const auto namesHeader = sectionHeader(shstrndx);
    if (!namesHeader)
        return std::nullopt;
    const auto names = contents(*namesHeader, MaxNamesSize);
    if (!names)
        return std::nullopt;

    for (uint64_t i = 1; i < shnum; ++i) {
        const auto sh = sectionHeader(i);
        // This also ends the walk when shnum claims more headers than the file holds.
        if (!sh)
            return std::nullopt;
        const uint32_t nameOffset = DWord(*sh, 0);
        if (nameOffset >= names->size())
            continue;
        // The string's own terminator ends a name that the table leaves unterminated.
        const std::string_view sectionName(names->c_str() + nameOffset);
        if (sectionName == name)
            return contents(*sh, maxSize);
    }
    return std::nullopt;
}

std::optional<std::string> ReadElfSection(const std::string& path, std::string_view name, size_t maxSize)
{
    const auto file = TFilePieces::Open(path);
    if (!file)
        return std::nullopt;
    return ElfSectionOf([&file](uint64_t offset, uint64_t size) { return file->ReadAt(offset, size); }, file->Size(),
                        name, maxSize);
}
