/*
 * Checks how the version and build kind of a program file are read from its version resource, and
 * how the running system is named. The file tests write small program files into a fixture folder,
 * whole, incomplete or altered at chosen bytes, and read them back through one helper that fills
 * its outputs with stale values first. The system tests pass answers to ReadOSVersion through the
 * IOsInfo interface, first made up ones and then those of the Linux source, which takes the name
 * from an os-release text and the service pack from the kernel.
 */
#include "about/Version.h"
#include "platform/OsRelease.h"
#include "tests/VersionResourceFile.h"
#include "tests/support/AnsweringOs.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/utsname.h>

using namespace testres;

namespace {

struct Read {
    bool Result;
    TVersionNumber Version;
    std::string BuildKind;
};

Read ReadVersionOf(const std::string& path)
{
    Read r{};
    // Values no test expects. A reader that returns early without setting its outputs leaves
    // "stale" and the nines behind and fails the check.
    r.BuildKind = "stale";
    r.Version = {9, 9, 9, 9};
    r.Result = ReadFileVersion(path, r.Version, r.BuildKind);
    return r;
}

// A failure is reported at the lines in here, not at the caller's, so loops set SCOPED_TRACE to
// tell which case it was.
void ExpectVersion(const TVersionNumber& v, int32_t major, int32_t minor, int32_t release, int32_t build)
{
    EXPECT_EQ(v.Major, major);
    EXPECT_EQ(v.Minor, minor);
    EXPECT_EQ(v.Release, release);
    EXPECT_EQ(v.Build, build);
}

class VersionFiles : public ::testing::Test {
protected:
    GameFixture fx;
    std::string Put(const std::string& name, const std::string& bytes)
    {
        const std::string path = fx.Root + name;
        WriteBytes(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(VersionFiles, TheBuiltProgramCarriesItsOwnVersion)
{
    const Read r = ReadVersionOf(GDQ_PROGRAM_PATH);
    EXPECT_TRUE(r.Result);
    // The numbers of the program as built, so raising its version means changing them here as
    // well.
    ExpectVersion(r.Version, 2, 1, 0, 67);
    EXPECT_EQ(r.BuildKind, "");
    TVersionNumber v;
    EXPECT_EQ(QueryVersionValue(GDQ_PROGRAM_PATH, "FileVersion", v), "2.1.0.67");
    EXPECT_EQ(QueryVersionValue(GDQ_PROGRAM_PATH, "ProductName", v), "GDQuarnel");
}

TEST_F(VersionFiles, FileVersionTextsSplitIntoFourNumbers)
{
    struct Case {
        std::string Text;
        TVersionNumber Expected;
    };
    // The first three numbers are each taken up to a dot, and the build is whatever text remains.
    // So "2.1" gives major 2 and build 1, and "1.2.3.4.5" leaves "4.5", which is no number and
    // becomes 0. Without dots the whole text is the build. A part that is not a number or exceeds
    // 32 bits counts as 0 without affecting its neighbours; blanks at the end are accepted.
    const Case cases[] = {
        {"2.1.0.67", {2, 1, 0, 67}},
        {"7", {0, 0, 0, 7}},
        {"2.1", {2, 0, 0, 1}},
        {"1.2.3", {1, 2, 0, 3}},
        {"1.2.3.4.5", {1, 2, 3, 0}},
        {"2.1.0.67 ", {2, 1, 0, 67}},
        {"2.1.0.67\t\r\n", {2, 1, 0, 67}},
        {"2, 1, 0, 67", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"0.0.0.0", {0, 0, 0, 0}},
        {"-1.-2.3.-4", {-1, -2, 3, -4}},
        {"2147483648.1.0.2147483647", {0, 1, 0, 2147483647}},
        {"x.1.y.2", {0, 1, 0, 2}},
        {"..", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("FileVersion \"" + c.Text + "\"");
        const std::string path = Put("prog", ProgramOfVersion(c.Text));
        const Read r = ReadVersionOf(path);
        EXPECT_TRUE(r.Result);
        ExpectVersion(r.Version, c.Expected.Major, c.Expected.Minor, c.Expected.Release, c.Expected.Build);
        EXPECT_EQ(r.BuildKind, "");
        TVersionNumber v;
        // The query returns the text as stored, trailing blanks included, so accepting them
        // belongs to the conversion into numbers.
        EXPECT_EQ(QueryVersionValue(path, "FileVersion", v), c.Text);
    }
}

TEST_F(VersionFiles, BuildKindFromTheFileFlagsAsStored)
{
    struct Case {
        uint32_t Flags;
        uint32_t Mask;
        std::string Kind;
    };
    // Only one kind is given, and the cases with two bits fix the order: 0x02 wins over 0x01, 0x01
    // over 0x08, and 0x08 over 0x20. The bits 0x04 and 0x10 have no text, and 0xFFFFFFC0 contains
    // none of the bits that count.
    const Case cases[] = {
        {0x00, 0x3F, ""},
        {0x03, 0x3F, "Pre-Release"},
        {0x02, 0x3F, "Pre-Release"},
        {0x09, 0x3F, "DEBUG"},
        {0x28, 0x3F, "Private Build"},
        {0x20, 0x3F, "Special Build"},
        {0x04, 0x3F, ""},
        {0x10, 0x3F, ""},
        {0x01, 0x00, "DEBUG"}, // not masked
        {0xFFFFFFC0, 0x3F, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.Flags));
        VersionResource res;
        res.FileFlags = c.Flags;
        res.FileFlagsMask = c.Mask;
        const Read r = ReadVersionOf(Put("prog", ProgramWithResource(res.Bytes())));
        EXPECT_TRUE(r.Result);
        ExpectVersion(r.Version, 2, 1, 0, 67);
        EXPECT_EQ(r.BuildKind, c.Kind);
    }
}

TEST_F(VersionFiles, TheFirstTranslationNamesTheStringTable)
{
    VersionResource german;
    // Language and code page, each as four hexadecimal digits, form the table's key: 0x0407 and
    // 0x04B0 give "040704B0".
    german.Language = 0x0407;
    german.CodePage = 0x04B0;
    german.FileVersion = "3.4.5.6";
    Read r = ReadVersionOf(Put("de", ProgramWithResource(german.Bytes())));
    EXPECT_TRUE(r.Result);
    ExpectVersion(r.Version, 3, 4, 5, 6);

    // The table is looked up under 040704B0 only.
    german.TableKeys = {"040904E4"};
    r = ReadVersionOf(Put("de-other-table", ProgramWithResource(german.Bytes())));
    EXPECT_TRUE(r.Result);
    ExpectVersion(r.Version, 0, 0, 0, 0);

    // Keys are compared ignoring case, as the version query does.
    german.TableKeys = {"040904E4", "040704b0"};
    // The matching table is the second one, so the search must go past the first.
    r = ReadVersionOf(Put("de-lower", ProgramWithResource(german.Bytes())));
    ExpectVersion(r.Version, 3, 4, 5, 6);
}

TEST_F(VersionFiles, IncompleteResources)
{
    // The result and the numbers have different sources: the result depends on the fixed
    // information, the numbers on the FileVersion string. Without a translation the string cannot
    // be found, yet the result is true.
    VersionResource noTranslation;
    noTranslation.WithTranslation = false;
    Read r = ReadVersionOf(Put("a", ProgramWithResource(noTranslation.Bytes())));
    EXPECT_TRUE(r.Result);
    ExpectVersion(r.Version, 0, 0, 0, 0);

    VersionResource noFileVersion;
    noFileVersion.FileVersion.reset();
    // The build kind comes from the flags in the fixed information, so it survives a missing
    // FileVersion.
    noFileVersion.FileFlags = 0x08;
    r = ReadVersionOf(Put("b", ProgramWithResource(noFileVersion.Bytes())));
    EXPECT_TRUE(r.Result);
    ExpectVersion(r.Version, 0, 0, 0, 0);
    EXPECT_EQ(r.BuildKind, "Private Build");

    // Without fixed information the numbers read so far stay, and the result is false.
    VersionResource noFixed;
    noFixed.WithFixedInfo = false;
    noFixed.FileVersion = "4.3.2.1";
    r = ReadVersionOf(Put("c", ProgramWithResource(noFixed.Bytes())));
    EXPECT_FALSE(r.Result);
    ExpectVersion(r.Version, 4, 3, 2, 1);
    EXPECT_EQ(r.BuildKind, "");
}

TEST_F(VersionFiles, NoFileOrNoResourceGivesZerosAndFalse)
{
    fx.MakeDir("folder");
    // The "other-section" file carries a complete resource under the name .data, which shows that
    // the section is found by its name and not by its content.
    const std::string cases[] = {
        fx.Root + "folder",
        fx.Root + "missing",
        Put("text", "just some text\n"),
        Put("empty", ""),
        Put("other-section", ElfWithSection(".data", VersionResource().Bytes())),
        Put("empty-section", ProgramWithResource("")),
        "relative/GDQuarnel",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const Read r = ReadVersionOf(path);
        EXPECT_FALSE(r.Result);
        ExpectVersion(r.Version, 0, 0, 0, 0);
        EXPECT_EQ(r.BuildKind, "");
    }
}

TEST_F(VersionFiles, DamagedFilesAreReadWithoutACrash)
{
    const std::string good = ProgramWithResource(VersionResource().Bytes());
    // Takes the bytes by value, so each case damages a fresh copy of the good file. The low byte
    // goes first, as the file format is little-endian here.
    auto withWord = [](std::string bytes, size_t at, uint16_t value) {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char(value >> 8);
        return bytes;
    };
    auto withQWord = [](std::string bytes, size_t at, uint64_t value) {
        for (int i = 0; i < 8; ++i)
            bytes[at + size_t(i)] = char(value >> (8 * i) & 0xFF);
        return bytes;
    };
    // The resource follows the 64-byte header of a 64-bit ELF file.
    const size_t resourceAt = 64;
    const std::string resource = VersionResource().Bytes();
    // The root starts with three words, 6 bytes, and its key "VS_VERSION_INFO" with the closing
    // zero takes 32 more; 38 is padded to 40. The fixed information adds 52, so the child begins
    // at 64 + 92 = 156.
    const size_t firstChild = resourceAt + 40 + 52; // StringFileInfo after the root's key and value
    struct Case {
        std::string Name;
        std::string Bytes;
        bool Result;
        int32_t Major; // 2 when the FileVersion was still read, else 0
    };
    // The offsets below 64 are ELF header fields: 0x28 the position of the section headers, 0x3A
    // their size, 0x3C their number, 0x3E the index of the names section. Damage there mostly
    // hides the resource and gives false. Damage to the child leaves the fixed information
    // readable, so the result is true but the numbers are zeros.
    const Case cases[] = {
        {"cut inside the header", good.substr(0, 40), false, 0},
        {"cut inside the section headers", good.substr(0, good.size() - 10), false, 0},
        {"section headers far beyond the end", withQWord(good, 0x28, 0xFFFFFFFFFFFFFF00ull), false, 0},
        {"more sections than the file holds", withWord(good, 0x3C, 0xFFFF), true, 2},
        {"names section out of range", withWord(good, 0x3E, 7), false, 0},
        {"section header entries too small", withWord(good, 0x3A, 8), false, 0},
        {"32-bit class",
         [&] {
             std::string b = good;
             // Byte 4 of an ELF file is its class, where 1 means 32-bit.
             b[4] = 1;
             return b;
         }(),
         false, 0},
        {"root longer than the section", withWord(good, resourceAt, 0xFFFF), false, 0},
        {"root shorter than its header", withWord(good, resourceAt, 3), false, 0},
        {"a child of length zero", withWord(good, firstChild, 0), true, 0},
        {"a value longer than its block", withWord(good, firstChild + 2, 0xFFFF), true, 0},
        {"fixed information too short", withWord(good, resourceAt + 2, 20), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Read r = ReadVersionOf(Put("damaged", c.Bytes));
        EXPECT_EQ(r.Result, c.Result);
        ExpectVersion(r.Version, c.Major, c.Major == 2 ? 1 : 0, 0, c.Major == 2 ? 67 : 0);
        EXPECT_EQ(r.BuildKind, "");
    }
    // A resource whose key has no terminating zero inside its block.
    std::string unterminated = resource.substr(0, 6 + 10);
    // The block is cut to 16 bytes, the 6 of its header and five characters of the key. Its length
    // is set to match, so the length itself is valid and only the search for the key's end meets
    // the limit.
    unterminated[0] = char(unterminated.size());
    unterminated[1] = 0;
    const Read r = ReadVersionOf(Put("unterminated", ProgramWithResource(unterminated)));
    EXPECT_FALSE(r.Result);
    ExpectVersion(r.Version, 0, 0, 0, 0);
}

// ---- The running system -------------------------------------------------------------------------

TEST(OSVersion, EachPlatformRow)
{
    using S = std::optional<std::string>;
    struct Case {
        std::string Name;
        TOsAnswer Answer;
        bool Result;
        std::string OSName;
        std::string ServicePack;
    };
    // The platform number decides which texts are used: 0 uses neither, 1 only the name, 2 both,
    // and other numbers leave both empty but still succeed. For 1 and 2 a missing or empty name
    // gives way to the class text, whose leading blank is part of the result.
    const Case cases[] = {
        {"refused", {false, 2, S("Name"), S("SP")}, false, "", ""},
        {"Win32s", {true, 0, S("Name"), S("SP")}, true, " Windows 3.x", ""},
        {"9x named", {true, 1, S("Microsoft Windows 98"), S("SP")}, true, "Microsoft Windows 98", ""},
        {"9x unnamed", {true, 1, std::nullopt, std::nullopt}, true, " Windows 9x class", ""},
        {"9x empty name", {true, 1, S(""), S("")}, true, " Windows 9x class", ""},
        {"NT, service pack only",
         {true, 2, std::nullopt, S("Service Pack 6")},
         true,
         " Windows NT class",
         "Service Pack 6"},
        {"NT, empty name and pack", {true, 2, S(""), S("")}, true, " Windows NT class", ""},
        {"NT, both",
         {true, 2, S("Debian GNU/Linux 12 (bookworm)"), S("Linux 6.1.0-18-amd64")},
         true,
         "Debian GNU/Linux 12 (bookworm)",
         "Linux 6.1.0-18-amd64"},
        {"NT, nothing", {true, 2, std::nullopt, std::nullopt}, true, " Windows NT class", ""},
        {"other platform", {true, 3, S("Name"), S("SP")}, true, "", ""},
        {"negative platform", {true, -1, S("Name"), S("SP")}, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        AnsweringOs os(c.Answer);
        // New for each case, so an empty expectation cannot be missed because of text from the
        // case before.
        TOSDescription d;
        EXPECT_EQ(ReadOSVersion(os, d), c.Result);
        EXPECT_EQ(d.OSName, c.OSName);
        EXPECT_EQ(d.ServicePack, c.ServicePack);
    }
}

TEST(OSVersion, AnErrorOfTheSystemReachesTheCaller)
{
    // ReadOSVersion must let the exception through and not turn it into a false result, which
    // stands for a refused query.
    class FailingOs final : public IOsInfo {
    public:
        TOsAnswer Query() override { throw std::runtime_error("Invalid data type for 'ProductName'"); }
    } os;
    TOSDescription d;
    EXPECT_THROW(ReadOSVersion(os, d), std::runtime_error);
}

TEST(OSVersion, PrettyNameOfOsRelease)
{
    using S = std::optional<std::string>;
    // The key must match in full at the start of its line, so the commented line and PRETTY_NAMES
    // do not count. The last assignment wins, even without a line end. An empty value is still a
    // value and differs from a missing key. The lengths 16 and 18 are given because a string built
    // from the literal alone would stop at its zero byte.
    const std::pair<std::string, S> cases[] = {
        {"NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         S("Debian GNU/Linux 12 (bookworm)")},
        {"PRETTY_NAME=Plain\n", S("Plain")},
        {"PRETTY_NAME='Single quoted'\n", S("Single quoted")},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ there\"\r\n", S("Say \"hi\" \\ there")},
        {"# PRETTY_NAME=\"commented\"\nNAME=x\n", std::nullopt},
        {"PRETTY_NAMES=\"other key\"\n", std::nullopt},
        {"PRETTY_NAME=\"\"\n", S("")},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"", S("second")},
        // A zero byte is a character of the value, not the end of a quotation.
        {std::string("PRETTY_NAME=a\0b\n", 16), S(std::string("a\0b", 3))},
        {std::string("PRETTY_NAME=\"a\0b\"\n", 18), S(std::string("a\0b", 3))},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(OsReleaseValue(text, "PRETTY_NAME"), expected);
    }
}

TEST(OSVersion, ThisSystemIsTheNTPlatform)
{
    GameFixture fx;
    struct utsname name {};
    ASSERT_EQ(::uname(&name), 0);
    // Built from the same system call values the service pack is expected to show, so the test
    // holds on any kernel.
    const std::string kernel = std::string(name.sysname) + " " + name.release;

    const std::string osRelease = fx.Write("os-release", "ID=test\nPRETTY_NAME=\"Test Linux 1.0\"\n");
    auto os = MakeLinuxOsInfo(osRelease);
    TOSDescription d;
    EXPECT_TRUE(ReadOSVersion(*os, d));
    EXPECT_EQ(d.OSName, "Test Linux 1.0");
    EXPECT_EQ(d.ServicePack, kernel);

    // A missing os-release file is no error: the name falls back to the class text while the
    // kernel is still reported.
    auto unnamed = MakeLinuxOsInfo(fx.Root + "no-os-release");
    TOSDescription fallback;
    EXPECT_TRUE(ReadOSVersion(*unnamed, fallback));
    EXPECT_EQ(fallback.OSName, " Windows NT class");
    EXPECT_EQ(fallback.ServicePack, kernel);

    // Reads the machine's own system information, so only what holds everywhere is checked; the
    // name depends on the installation.
    const TOsAnswer real = MakeLinuxOsInfo()->Query();
    EXPECT_TRUE(real.Ok);
    EXPECT_EQ(real.PlatformId, 2);
    EXPECT_EQ(real.CSDVersion, kernel);
}
