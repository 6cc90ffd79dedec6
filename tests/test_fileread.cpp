// Bounded reads of regular files: pieces at offsets, the head of a file, one ELF section.

#include "about/Version.h"
#include "platform/FileRead.h"
#include "platform/OsRelease.h"
#include "tests/VersionResourceFile.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

using namespace testres;

namespace {

// Every kind of name that is no regular file to read.
struct NotAFile {
    const char* Name;
    std::function<std::string(GameFixture&)> Arrange;
};

// Makes a link below Root and returns its full path. The target is stored as given and need not
// exist: "gone" is looked up beside the link, and "loop" under the name "loop" leads back to
// itself.
std::string Link(GameFixture& fx, const std::string& name, const std::string& target)
{
    const std::string link = fx.Root + name;
    EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    return link;
}

// Each entry is arranged in a fresh fixture by the loop that uses this table. The names go only to
// SCOPED_TRACE, so they may contain spaces.
const NotAFile NotAFileCases[] = {
    {"missing", [](GameFixture& fx) { return fx.Root + "none"; }},
    {"folder", [](GameFixture& fx) { return fx.MakeDir("dir"); }},
    {"fifo",
     [](GameFixture& fx) {
         const std::string fifo = fx.Root + "fifo";
         EXPECT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
         return fifo;
     }},
    {"link to /dev/zero", [](GameFixture& fx) { return Link(fx, "zero", "/dev/zero"); }},
    {"dangling link", [](GameFixture& fx) { return Link(fx, "dangling", "gone"); }},
    {"link loop", [](GameFixture& fx) { return Link(fx, "loop", "loop"); }},
};

// A source of bytes that records what it was asked for.
struct RecordingSource {
    std::string Bytes;
    std::vector<std::pair<uint64_t, uint64_t>> Asked;

    // The reader holds a pointer to this object, so the source must stay in place and outlive it.
    TReadAt Reader()
    {
        return [this](uint64_t offset, uint64_t size) -> std::optional<std::string> {
            // Recorded before the bounds check, so that a request beyond the end is seen by the
            // test too.
            Asked.emplace_back(offset, size);
            // Comparing with what is left after the offset avoids a sum that could wrap: offset 1
            // and size UINT64_MAX would add up to 0. The first half keeps the subtraction from
            // going below zero.
            if (offset > Bytes.size() || size > Bytes.size() - offset)
                return std::nullopt;
            return Bytes.substr(size_t(offset), size_t(size));
        };
    }
};

// Writes the value lowest byte first: UINT64_MAX - 1 becomes FE followed by seven FF. The caller
// must leave room for 8 bytes from at.
void PutQWordAt(std::string& bytes, size_t at, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * i) & 0xFF);
}

} // namespace

TEST(FileRead, PiecesOfARegularFile)
{
    GameFixture fx;
    const auto file = TFilePieces::Open(fx.Write("f.bin", "0123456789"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 10u);
    EXPECT_EQ(file->ReadAt(0, 10), "0123456789");
    EXPECT_EQ(file->ReadAt(3, 4), "3456");
    // An empty read exactly at the end is allowed; one byte further on, at 11, even an empty read
    // is refused.
    EXPECT_EQ(file->ReadAt(10, 0), "");
    // 8 + 3 is 11, past the 10 bytes of the file. The read is refused whole and doesn't return the
    // "89" that is there.
    EXPECT_EQ(file->ReadAt(8, 3), std::nullopt);
    EXPECT_EQ(file->ReadAt(11, 0), std::nullopt);
    EXPECT_EQ(file->ReadAt(UINT64_MAX, 1), std::nullopt);
    // Offset plus size would wrap round to 0 here and look as if it fitted.
    EXPECT_EQ(file->ReadAt(1, UINT64_MAX), std::nullopt);
}

TEST(FileRead, TheHeadOfAFileIsBounded)
{
    GameFixture fx;
    const std::string path = fx.Write("f.txt", std::string(100, 'a') + std::string(100, 'b'));
    EXPECT_EQ(ReadFileHead(path, 100), std::string(100, 'a'));
    EXPECT_EQ(ReadFileHead(path, 1000)->size(), 200u);
    // An empty file gives an empty string, which differs from the nullopt given when there is
    // nothing to read.
    EXPECT_EQ(ReadFileHead(fx.Write("empty.txt", ""), 10), "");
    // A link to a regular file reads as that file.
    EXPECT_EQ(ReadFileHead(Link(fx, "link.txt", path), 3), "aaa");
}

TEST(FileRead, WhatIsNoRegularFileIsNeitherOpenedNorWaitedFor)
{
    for (const NotAFile& c : NotAFileCases) {
        SCOPED_TRACE(c.Name);
        GameFixture fx;
        const std::string path = c.Arrange(fx);
        EXPECT_FALSE(TFilePieces::Open(path));
        EXPECT_EQ(ReadFileHead(path, 100), std::nullopt);
        EXPECT_EQ(ReadElfSection(path, ".gdq_version", 100), std::nullopt);
        // The readers above it give their answer for no file.
        TVersionNumber version{9, 9, 9, 9};
        // Both outputs start with values that can't be taken for an answer; the version's four
        // parts add up to 36 before the call and must add up to 0 after it.
        std::string kind = "stale";
        EXPECT_FALSE(ReadFileVersion(path, version, kind));
        EXPECT_EQ(version.Major + version.Minor + version.Release + version.Build, 0);
        const TOsAnswer answer = MakeLinuxOsInfo(path)->Query();
        // A file that can't be read still makes a good answer, only without a product name.
        EXPECT_TRUE(answer.Ok);
        EXPECT_EQ(answer.ProductName, std::nullopt);
    }
}

TEST(FileRead, OsReleaseIsReadUpToItsBound)
{
    GameFixture fx;
    // One comment line of 71683 bytes. Put in front, it moves the name beyond the bound; put
    // behind, it makes the file too long while the name stays within reach.
    const std::string padding = "# " + std::string(70 * 1024, 'x') + "\n";
    const std::string early = fx.Write("early", "PRETTY_NAME=\"Early\"\n" + padding);
    const std::string late = fx.Write("late", padding + "PRETTY_NAME=\"Late\"\n");
    EXPECT_EQ(MakeLinuxOsInfo(early)->Query().ProductName, "Early");
    EXPECT_EQ(MakeLinuxOsInfo(late)->Query().ProductName, std::nullopt);
}

TEST(FileRead, TheSectionOfAnElfFile)
{
    GameFixture fx;
    const std::string contents = "section bytes";
    const std::string elf = ElfWithSection(".gdq_version", contents);
    const std::string path = fx.Write("prog", elf);
    EXPECT_EQ(ReadElfSection(path, ".gdq_version", 100), contents);
    // A limit below the section's 13 bytes cuts the result to "section" and is no failure.
    EXPECT_EQ(ReadElfSection(path, ".gdq_version", 7), contents.substr(0, 7));
    EXPECT_EQ(ReadElfSection(path, ".other", 100), std::nullopt);

    // The same lookup on bytes in memory, without a file.
    RecordingSource source{elf, {}};
    EXPECT_EQ(ElfSectionOf(source.Reader(), elf.size(), ".gdq_version", 100), contents);
}

TEST(FileRead, ASectionThatClaimsMoreThanTheFileHoldsIsNeverAskedForWhole)
{
    const std::string elf = ElfWithSection(".gdq_version", "abc");
    // The section header of ".gdq_version" is the second of three at the end of the file; its
    // size field lies 32 bytes into it.
    const size_t shoff = elf.size() - 3 * 64;
    struct Case {
        const char* Name;
        size_t Field;
        uint64_t Value;
    };
    // Headers are 64 bytes long, so 64 + 32 reaches the second one's size, 64 + 24 its offset and
    // 128 + 32 the size in the third, which describes the section names. With the offset at
    // UINT64_MAX - 1, adding the 3 bytes of "abc" wraps round to 1.
    const Case cases[] = {
        {"section size", shoff + 64 + 32, UINT64_MAX},
        {"section offset", shoff + 64 + 24, UINT64_MAX - 1},
        {"names size", shoff + 128 + 32, UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordingSource source{elf, {}};
        PutQWordAt(source.Bytes, c.Field, c.Value);
        const auto section = ElfSectionOf(source.Reader(), source.Bytes.size(), ".gdq_version", 1000);
        // What counts is what was asked for, not only what came back. The offset is checked first
        // because the subtraction after it is meaningless once the offset lies past the end.
        for (const auto& [offset, size] : source.Asked) {
            EXPECT_LE(offset, source.Bytes.size());
            EXPECT_LE(size, source.Bytes.size() - offset);
        }
        // Either answer will do, nothing or a shortened section, as long as the limit of 1000
        // holds.
        if (section) {
            EXPECT_LE(section->size(), 1000u);
        }
    }
}
