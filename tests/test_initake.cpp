// TIniFile::TakeString gives and leaves exactly what ReadString followed by DeleteKey would.

#include "platform/IniFile.h"
#include "platform/Types.h"

#include "tests/support/Fixture.h"
#include "tests/support/RuleName.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds no expected result: the test works it out by taking the two separate steps on a second
// copy of the file.
struct TakeCase {
    const char* Rule;
    std::string Content;
    std::string Key;
    std::string Default;
};

// Two cases hinge on the default. With "k=d" and the default d, or with an empty value and the
// default "", the read gives the default, so no deletion follows and the line stays.
const std::vector<TakeCase> TakeCases = {
    {"a key is read and its line taken out", "[Cache]\r\na=1\r\nb=2\r\n", "B", ""},
    {"the first of two equal keys", "[Cache]\na=1\nA=2\n", "a", ""},
    {"an empty value leaves its line", "[Cache]\nk=\nm=1\n", "k", ""},
    {"a value equal to the default leaves its line", "[Cache]\nk=d\n", "k", "d"},
    {"quotes come off the value, the line goes whole", "[Cache]\nk = \"a b\" \r\nm=1", "K", ""},
    {"a key that is not there", "[Cache]\na=1\n", "zz", ""},
    {"a key of the second section of the name", "[Cache]\na=1\n[CACHE]\nc=3\n", "c", ""},
    {"no section at all", "c=1\n", "c", ""},
    {"a last line without a line end", "\xEF\xBB\xBF[Cache]\ra=1\rb=2", "b", ""},
};

class IniTake : public ::testing::TestWithParam<TakeCase> {};

// In the first case both ways give "2" and leave the header and the line a=1. The files lie in
// separate folders, so neither way sees the other's changes.
TEST_P(IniTake, AsAReadThenADeletion)
{
    const TakeCase& c = GetParam();
    GameFixture fx;
    TIniFile taken(fx.Write("One/Cache.ini", c.Content));
    TIniFile stepped(fx.Write("Two/Cache.ini", c.Content));
    const std::string value = stepped.ReadString("Cache", c.Key, c.Default);
    // This is the condition TakeString must share: it compares the value with the default and does
    // not ask whether the key exists.
    if (value != c.Default)
        stepped.DeleteKey("Cache", c.Key);
    EXPECT_EQ(taken.TakeString("Cache", c.Key, c.Default), value);
    EXPECT_EQ(fx.Read("One/Cache.ini"), fx.Read("Two/Cache.ini"));
}

INSTANTIATE_TEST_SUITE_P(Rules, IniTake, ::testing::ValuesIn(TakeCases), RuleName<TakeCase>);

// Both indexes can be read but must not be updated. Taking "a" finds the value 1 and must then
// throw instead of returning it, so the value is not handed out while its line stays in the file.
TEST(IniTake, AnIndexThatCannotBeRewrittenIsReportedAsADeletionIs)
{
    GameFixture fx;
    fx.Write("Elsewhere/Real.ini", "[Cache]\na=1\nb=\n");
    fx.MakeDir("Linked");
    const std::string linked = fx.Root + "Linked/Cache.ini";
    ASSERT_EQ(::symlink((fx.Root + "Elsewhere/Real.ini").c_str(), linked.c_str()), 0);
    const std::string readOnly = fx.Write("ReadOnly/Cache.ini", "[Cache]\na=1\nb=\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    for (const std::string& path : {linked, readOnly}) {
        TIniFile ini(path);
        // An empty value asks for no deletion, so nothing is refused.
        EXPECT_EQ(ini.TakeString("Cache", "b", ""), "");
        try {
            ini.TakeString("Cache", "a", "");
            ADD_FAILURE() << "no error for " << path;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), CouldNotUpdateText + path);
        }
    }
    // The link's target is compared, because an update that followed the link would change the
    // text there.
    EXPECT_EQ(fx.Read("Elsewhere/Real.ini"), "[Cache]\na=1\nb=\n");
    EXPECT_EQ(fx.Read("ReadOnly/Cache.ini"), "[Cache]\na=1\nb=\n");
}

// A folder exists but cannot be read as a file, which must give the reader's message and not the
// updater's. An absent file is no error and gives the default.
TEST(IniTake, AnIndexThatCannotBeReadIsReportedAsAReadIs)
{
    GameFixture fx;
    const std::string folder = fx.MakeDir("Folder.ini");
    TIniFile ini(folder);
    try {
        ini.TakeString("Cache", "a", "");
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), CouldNotReadText + folder);
    }
    EXPECT_EQ(TIniFile(fx.Root + "Absent.ini").TakeString("Cache", "a", "d"), "d");
}

} // namespace
