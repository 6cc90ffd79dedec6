// The command lines that compression and the package import hand to ucc, and the refusal of a
// piece that would split them, as plain rules: no window is made here.

#include "cache/PackageImport.h"
#include "folders/Compression.h"
#include "platform/Types.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The refusal's text, or "" when the rule gave its result.
template <class Fn>
std::string RefusalOf(Fn&& fn)
{
    // Just the program's own Exception counts as a refusal. Anything else thrown passes through
    // and fails the test.
    try {
        fn();
    } catch (const Exception& refusal) {
        return refusal.Message();
    }
    return "";
}

struct CompressCase {
    const char* Name;
    std::string FilePath;
    std::string Parameters; // when it is not refused
    std::string Refusal;
};

class CompressParametersTest : public ::testing::TestWithParam<CompressCase> {};

TEST_P(CompressParametersTest, QuoteThePathOrRefuseIt)
{
    const CompressCase& c = GetParam();
    std::string parameters;
    // The result is assigned inside the call, so a refusal skips the assignment and leaves the
    // string empty. The next check thereby also proves that no half-built parameters come out.
    EXPECT_EQ(RefusalOf([&] { parameters = CompressParameters(c.FilePath); }), c.Refusal);
    EXPECT_EQ(parameters, c.Parameters);
}

// A double quote anywhere in the path would end the quoted argument early. A backslash is harmless
// inside, but as the last character it would stand before the closing quote and escape it:
// "a.rom\" would run on into whatever follows. Blanks need nothing beyond the quotes, and the byte
// \xe9 is passed on unchanged.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CompressParametersTest,
    ::testing::Values(
        CompressCase{"Plain", "/g/Maps/a.rom", "compress \"/g/Maps/a.rom\"", ""},
        CompressCase{"Blanks", "/g/My Mod/Maps/A B.rom", "compress \"/g/My Mod/Maps/A B.rom\"", ""},
        CompressCase{"BackslashInside", "/g/Maps/a\\b.rom", "compress \"/g/Maps/a\\b.rom\"", ""},
        CompressCase{"NotUtf8", "/g/Maps/c\xe9.rom", "compress \"/g/Maps/c\xe9.rom\"", ""},
        CompressCase{"DoubleQuote", "/g/Maps/b\" -x \".rom", "",
                     "The file path \"/g/Maps/b\" -x \".rom\" holds a double quote, which would split the command "
                     "line"},
        CompressCase{"TrailingBackslash", "/g/Maps/a.rom\\", "",
                     "The file path \"/g/Maps/a.rom\\\" ends in a backslash, which would split the command line"}),
    [](const ::testing::TestParamInfo<CompressCase>& param) { return std::string(param.param.Name); });

struct ImportCase {
    const char* Name;
    std::string Tool;
    std::string Package;
    // No value means that no -mod switch is written.
    std::optional<std::string> Mod;
    std::string DumpInt;     // the first command line, when not refused
    std::string ExportCache; // the second
    std::string Refusal;
};

class ImportRunsTest : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportRunsTest, BuildBothCommandLinesOrRefuseTheImport)
{
    const ImportCase& c = GetParam();
    // Both runs start out empty and are filled together by one assignment, so a refused import
    // must leave both command lines empty.
    TImportRuns runs;
    EXPECT_EQ(RefusalOf([&] { runs = ImportRuns(c.Tool, c.Package, c.Mod); }), c.Refusal);
    EXPECT_EQ(runs.DumpInt.CommandLine, c.DumpInt);
    EXPECT_EQ(runs.ExportCache.CommandLine, c.ExportCache);
    // A refused import has no command line to take apart, so the split is checked for accepted
    // ones alone. Joining the quoted tool path, one blank and the arguments must give back the
    // full line exactly.
    if (c.Refusal.empty()) {
        // The status line shows the arguments: the command line after the tool path and a blank.
        const std::string tool = "\"" + c.Tool + "\" ";
        EXPECT_EQ(tool + runs.DumpInt.Arguments, runs.DumpInt.CommandLine);
        EXPECT_EQ(tool + runs.ExportCache.Arguments, runs.ExportCache.CommandLine);
    }
}

// Tool path, package path and mod name are each checked, and the message names the piece at fault.
// The mod name appears in the dumpint line alone, yet a bad one refuses the whole import, so
// exportcache does not run by itself. With "My Mod" the first line ends in -mod="My Mod" while the
// second stops after the package path.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ImportRunsTest,
    ::testing::Values(
        ImportCase{"WithoutAMod", "/g/system/ucc", "/g/System/Mut.u", std::nullopt,
                   "\"/g/system/ucc\" dumpint \"/g/System/Mut.u\"", "\"/g/system/ucc\" exportcache \"/g/System/Mut.u\"",
                   ""},
        ImportCase{"WithAModOnlyInTheFirstRun", "/g/system/ucc", "/g/My Mod/System/Mut.u", "My Mod",
                   "\"/g/system/ucc\" dumpint \"/g/My Mod/System/Mut.u\" -mod=\"My Mod\"",
                   "\"/g/system/ucc\" exportcache \"/g/My Mod/System/Mut.u\"", ""},
        ImportCase{"BlanksInTheTool", "/my games/g/system/ucc", "/p.u", std::nullopt,
                   "\"/my games/g/system/ucc\" dumpint \"/p.u\"", "\"/my games/g/system/ucc\" exportcache \"/p.u\"",
                   ""},
        ImportCase{"QuoteInTheTool", "/g\"x/system/ucc", "/p.u", std::nullopt, "", "",
                   "The tool path \"/g\"x/system/ucc\" holds a double quote, which would split the command line"},
        ImportCase{"TrailingBackslashInThePackage", "/g/system/ucc", "/p.u\\", std::nullopt, "", "",
                   "The package path \"/p.u\\\" ends in a backslash, which would split the command line"},
        ImportCase{"QuoteInThePackage", "/g/system/ucc", "/a\"b.u", "Mod", "", "",
                   "The package path \"/a\"b.u\" holds a double quote, which would split the command line"},
        ImportCase{"QuoteInTheModName", "/g/system/ucc", "/p.u", "M\"od", "", "",
                   "The mod name \"M\"od\" holds a double quote, which would split the command line"},
        ImportCase{"TrailingBackslashInTheModName", "/g/system/ucc", "/p.u", "Mod\\", "", "",
                   "The mod name \"Mod\\\" ends in a backslash, which would split the command line"}),
    [](const ::testing::TestParamInfo<ImportCase>& param) { return std::string(param.param.Name); });

} // namespace
