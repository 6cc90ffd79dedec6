#pragma once
// Bounded reads of regular files that cannot block: the first bytes of a small file, pieces of a
// large one at given offsets, and one named section of an ELF file (where our executables keep
// their version resource). A folder, pipe, device or socket is never opened; nothing is read
// beyond the bounds given.

#include "platform/Posix.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A regular file open for reading, read in pieces without reading it whole.
class TFilePieces {
public:
    // Nothing when no regular file stands under that name or it cannot be opened.
    static std::optional<TFilePieces> Open(const std::string& path);
    // The size the file had when it was opened.
    uint64_t Size() const { return FSize; }
    // `size` bytes from `offset` on; nothing when the file holds fewer.
    std::optional<std::string> ReadAt(uint64_t offset, uint64_t size) const;

private:
    TFilePieces(TFd fd, uint64_t size) : FFd(std::move(fd)), FSize(size) {}
    TFd FFd;
    uint64_t FSize = 0;
};

// The first `limit` bytes of a regular file (all of it when it is shorter); nothing when no regular
// file stands under that name or it cannot be read.
std::optional<std::string> ReadFileHead(const std::string& path, size_t limit);

// `size` bytes from `offset` on of some source; nothing when it holds fewer.
using TReadAt = std::function<std::optional<std::string>(uint64_t offset, uint64_t size)>;

// The contents of the section called `name` of an ELF64 little-endian file of `fileSize` bytes, at
// most `maxSize` of them; nothing when the file is no such ELF file or has no such section with
// contents in the file.
std::optional<std::string> ElfSectionOf(const TReadAt& read, uint64_t fileSize, std::string_view name, size_t maxSize);
// The same for a file on the disk.
std::optional<std::string> ReadElfSection(const std::string& path, std::string_view name, size_t maxSize);
