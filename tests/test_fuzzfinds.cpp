// Faults that the fuzz targets found in parsers of the platform layer whose owner mends them;
// each test is disabled until its mend lands (run them with --gtest_also_run_disabled_tests).

#include "platform/Registry.h"
#include "tests/support/Fixture.h"

#include <gtest/gtest.h>

namespace {
const std::string ProgramKey = "SOFTWARE\\Orvandel\\GDQuarnel";
const std::string KeyHeader = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n";
} // namespace

// A hex value whose last line ends with a continuation backslash (a file cut short, or edited by
// hand) takes the value written after it as one of its own lines: the setting is lost.
TEST(FuzzFinds, DISABLED_AValueWrittenAfterADanglingContinuationReadsBack)
{
    GameFixture fx;
    fx.WriteRegistry("REGEDIT4\n\n" + KeyHeader + "\"Blob\"=hex:00,01,\\\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(ProgramKey, true));
    reg.WriteString("LastRunVersion", "2.1.0.67");
    EXPECT_EQ(reg.ReadString("LastRunVersion"), "2.1.0.67") << fx.ReadRegistry();
    EXPECT_EQ(reg.GetDataType("Blob"), TRegDataType::rdBinary) << fx.ReadRegistry();
}

// A string reads up to its first zero byte, as the class library reads one and as the same text
// written as hex(1) reads; a quoted string that holds a zero byte reads past it.
TEST(FuzzFinds, DISABLED_AQuotedStringReadsUpToItsFirstZeroByte)
{
    GameFixture fx;
    fx.WriteRegistry("REGEDIT4\n\n" + KeyHeader + std::string("\"Name\"=\"ab\0cd\"\n", 16));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(ProgramKey));
    const std::string read = reg.ReadString("Name");
    EXPECT_EQ(read, "ab");
    // Written back as it read, it reads as before.
    ASSERT_TRUE(reg.OpenKey(ProgramKey, false));
    reg.WriteString("Name", read);
    EXPECT_EQ(reg.ReadString("Name"), read);
}
