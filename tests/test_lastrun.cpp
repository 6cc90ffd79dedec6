/*
 * Tests how the start of the main form reads the recorded version from the registry, decides on
 * the donation notice and records the running version. A Start puts a program file and a registry
 * into a fixture and then builds TFormMain, whose construction runs this sequence, so the inputs
 * must be in place first. The tests then look at the dialogs the fixture collected and at the
 * registry. Others call the record's reader directly, feed the start odd text, close the registry
 * to writing, or swap in a shell that collects the pages opened.
 */
#include "about/LastRun.h"
#include "about/Version.h"
#include "about/WebAddresses.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "tests/VersionResourceFile.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace testres;

namespace {

const std::string RegistryHead = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n"
                                 "\"FirstRun\"=dword:00000000\n";

// A start of the program whose file carries `running` (nothing: no program file) with the
// "LastRunVersion" line `recordLine` (empty: none) in the registry.
struct Start {
    // Declared before the form and therefore destroyed after it, so the fixture outlives the form
    // that works on its files.
    GameFixture fx;
    std::unique_ptr<TFormMain> form;

    Start(const std::optional<std::string>& running, const std::string& recordLine)
    {
        fx.MarkGrimmerdeep();
        if (running)
            fx.Write("Game/System/GDQuarnel", ProgramOfVersion(*running));
        // The record must be written before the form is built, as the start-up reads it and then
        // overwrites it.
        fx.WriteRegistry(RegistryHead + recordLine + (recordLine.empty() ? "" : "\n"));
        form = std::make_unique<TFormMain>(fx.Services());
    }

    // Counts by kind and text, so other dialogs of the start-up do not matter and a notice shown
    // twice gives 2.
    int Notices() const
    {
        int count = 0;
        for (const ShownDialog& shown : fx.Dialogs->Shown)
            if (shown.Kind == DialogKind::Notice && shown.Text == DonationNoticeText)
                ++count;
        return count;
    }

    // Gives nothing if the key or the value is missing or if the value is not plain text, so
    // comparing the result with a version also checks the type that was written.
    std::optional<std::string> Record() const
    {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly("SOFTWARE\\Orvandel\\GDQuarnel") || !registry.ValueExists("LastRunVersion")
            || registry.GetDataType("LastRunVersion") != TRegDataType::rdString)
            return std::nullopt;
        return registry.ReadString("LastRunVersion");
    }
};

// Builds the line as a registry text file holds it. Quotes and backslashes inside the text need a
// backslash before them, since a bare quote would end the value early: the text "2".0 is written
// as \"2\".0 between the outer quotes.
std::string TextRecord(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "\"LastRunVersion\"=\"" + escaped + "\"";
}

} // namespace

// The cases fit two conditions that must both hold for a notice: the recorded parts add up to more
// than 0, and the running major, minor or release is greater than the recorded one, each compared
// by itself. The build does not count.
TEST(LastRun, TheRecordDecidesTheDonationNotice)
{
    struct Case {
        std::string Name;
        std::string RecordLine;
        std::string Running;
        bool Notice;
    };
    const Case cases[] = {
        {"no record", "", "2.1.0.67", false},
        {"only the build differs", TextRecord("2.1.0.66"), "2.1.0.67", false},
        {"same version", TextRecord("2.1.0.67"), "2.1.0.67", false},
        {"minor greater", TextRecord("2.0.9.99"), "2.1.0.1", true},
        {"major greater", TextRecord("1.9.9.0"), "2.0.0.0", true},
        {"release smaller", TextRecord("2.1.5.0"), "2.1.4.0", false},
        {"release greater", TextRecord("2.1.4.0"), "2.1.5.0", true},
        {"minor greater, major smaller", TextRecord("3.0.0.0"), "2.1.0.0", true},
        {"all smaller", TextRecord("3.2.1.0"), "2.1.0.0", false},
        {"record of zeros", TextRecord("0.0.0.0"), "2.1.0.67", false},
        {"two parts", TextRecord("2.1"), "2.1.0.9", false},
        {"empty text", TextRecord(""), "2.1.0.67", false},
        {"blanks only", TextRecord("   "), "2.1.0.67", false},
        {"unreadable major", TextRecord("x.1.0.0"), "2.1.0.0", true},
        {"all parts unreadable", TextRecord("a.b.c.d"), "9.9.9.9", false},
        {"blanks separate parts", TextRecord(" 1 9 9 0 "), "2.0.0.0", true},
        {"quoted parts", TextRecord("\"2\".\"0\".0.0"), "2.1.0.0", true},
        {"negative sum", TextRecord("-5.-5.-5.-5"), "2.1.0.67", false},
        {"negative major", TextRecord("-1.1.0.1"), "0.1.0.1", true},
        {"large numbers do not wrap around", TextRecord("2147483647.2147483647.2147483647.2147483647"), "2.1.0.67",
         false},
        {"a number too large to read counts 0", TextRecord("99999999999.1.0.0"), "2.1.0.0", true},
        {"five parts", TextRecord("2.1.0.67.99"), "2.1.0.67", false},
        {"number value", "\"LastRunVersion\"=dword:00000005", "2.1.0.67", false},
        {"binary value", "\"LastRunVersion\"=hex:31,2e,30", "2.1.0.67", false},
        {"unreadable value", "\"LastRunVersion\"=garbage", "2.1.0.67", false},
        {"expandable text", "\"LastRunVersion\"=hex(2):31,2e,30,2e,30,2e,30,00", "2.1.0.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start start(c.Running, c.RecordLine);
        EXPECT_EQ(start.Notices(), c.Notice ? 1 : 0);
        // The running version is recorded at every start, as text.
        TVersionNumber v;
        std::string kind;
        // The expected record is built from the version found in the program file itself, with its
        // four parts joined by dots, and not from the text in the case.
        ReadFileVersion(start.fx.Root + "Game/System/GDQuarnel", v, kind);
        const std::string running = std::to_string(v.Major) + "." + std::to_string(v.Minor) + "."
                                    + std::to_string(v.Release) + "." + std::to_string(v.Build);
        EXPECT_EQ(start.Record(), running);
        // The start-up went on to its end.
        EXPECT_GT(start.form->cmbMod->count(), 0);
    }
}

TEST(LastRun, TheNoticeIsAPlainNoticeShownOnceAndNotAgain)
{
    Start first("2.1.0.67", TextRecord("2.0.0.0"));
    ASSERT_EQ(first.Notices(), 1);
    for (const ShownDialog& shown : first.fx.Dialogs->Shown) {
        if (shown.Text == DonationNoticeText) {
            EXPECT_EQ(shown.Title, "Grimmerdeep Retail Quarnel");
            EXPECT_EQ(shown.Buttons, mbOK);
        }
    }
    // The first form is gone before the second is built, as in a real restart. What carries over
    // is the registry, where the first start left 2.1.0.67.
    first.form.reset();
    // The next start of the same version finds its own record.
    first.form = std::make_unique<TFormMain>(first.fx.Services());
    // The expected 0 covers the second start alone, so the list of shown dialogs has to begin anew
    // with the services made for it.
    EXPECT_EQ(first.Notices(), 0);
    EXPECT_EQ(first.Record(), "2.1.0.67");
}

TEST(LastRun, ReadingTheRecord)
{
    struct Case {
        std::string RecordLine;
        TVersionNumber Expected;
    };
    // A part that is not a number as a whole counts 0 in its own place: "1..3" gives 1, 0, 3, 0,
    // and a last part of "4x" gives 0, not 4. Missing parts are 0 and a fifth is ignored.
    const Case cases[] = {
        {TextRecord("1.4.2.10"), {1, 4, 2, 10}},
        {TextRecord("2.1"), {2, 1, 0, 0}},
        {TextRecord("7"), {7, 0, 0, 0}},
        {TextRecord("x.1.0.0"), {0, 1, 0, 0}},
        {TextRecord("1.2.3.4.5"), {1, 2, 3, 4}},
        {TextRecord("1..3"), {1, 0, 3, 0}},
        {TextRecord("-1.+2.3.4"), {-1, 2, 3, 4}},
        {TextRecord("1.2.3.4x"), {1, 2, 3, 0}},
        {"\"LastRunVersion\"=dword:00000005", {0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RecordLine);
        Start start("2.1.0.67", c.RecordLine);
        // The start-up rewrote it; put the record back and read it.
        start.fx.WriteRegistry(RegistryHead + c.RecordLine + "\n");
        // The nines are a marker: a part expected as 0 passes only if the reader has set it, also
        // when there is no usable record.
        TVersionNumber v{9, 9, 9, 9};
        start.form->ReadLastRunVersion(v.Major, v.Minor, v.Release, v.Build);
        EXPECT_EQ(v.Major, c.Expected.Major);
        EXPECT_EQ(v.Minor, c.Expected.Minor);
        EXPECT_EQ(v.Release, c.Expected.Release);
        EXPECT_EQ(v.Build, c.Expected.Build);
    }
}

TEST(LastRun, AHandEditedRecordOfAnyContentIsReadWithoutACrash)
{
    std::string noise;
    // A fixed seed makes the noise the same in each run. The unsigned arithmetic wraps without
    // harm, and 32 plus a remainder of 0 to 94 gives the printable ASCII characters 32 to 126.
    unsigned seed = 12345;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245 + 12345;
        const char c = char(32 + (seed >> 16) % 95);
        noise += c;
    }
    const std::string contents[] = {
        noise,
        std::string(100000, '.'),
        std::string(50000, '"'),
        "\"unterminated.1.2",
        "\t\x01\x02 3.\x7f.4",
        "\xff\xfe.\xc3\xa9.1.1",
    };
    for (const std::string& text : contents) {
        Start start("2.1.0.67", TextRecord(text));
        // Whether such a text leads to a notice is left open; what counts is that the start gets
        // through and replaces the text with a proper record.
        EXPECT_LE(start.Notices(), 1);
        EXPECT_EQ(start.Record(), "2.1.0.67");
    }
}

TEST(LastRun, AProgramFileWithoutVersionCountsAsZeros)
{
    Start start(std::nullopt, TextRecord("1.0.0.0"));
    EXPECT_EQ(start.Notices(), 0);
    EXPECT_EQ(start.Record(), "0.0.0.0");
}

TEST(LastRun, ARegistryThatCannotBeWrittenKeepsTheOldRecord)
{
    GameFixture fx;
    fx.MarkGrimmerdeep();
    fx.Write("Game/System/GDQuarnel", ProgramOfVersion("2.1.0.67"));
    // The two chmod calls come after this write, which they would otherwise hinder. They close
    // both ways to a new record: writing into the file and putting another file in its folder.
    fx.WriteRegistry(RegistryHead + TextRecord("2.0.0.0") + "\n");
    ::chmod(fx.RegistryPath().c_str(), 0444);
    ::chmod((fx.Root + "config/GDQuarnel").c_str(), 0555);
    // An exception from the constructor would fail the test, so the start-up has to get over a
    // record it cannot write.
    auto form = std::make_unique<TFormMain>(fx.Services());
    EXPECT_NE(fx.ReadRegistry().find(TextRecord("2.0.0.0")), std::string::npos);
}

namespace {
// Records what the shell was asked to open, in order.
class RecordingShell final : public IShell {
public:
    // Keeps a reference, not a copy, so the list must outlive the shell. The test below declares
    // the list before the form that receives the shell, so the form is destroyed first.
    explicit RecordingShell(std::vector<std::string>& opened) : Opened(opened) {}
    int ShellExecute(const std::string&, const std::string& file, const std::string&, const std::string&) override
    {
        Opened.push_back(file);
        // The Windows function of this name reports success by a value above 32, so the caller
        // takes the page as opened.
        return 42;
    }
    std::vector<std::string>& Opened;
};
} // namespace

TEST(LastRun, AfterTheNoticeBothDonationPagesOpenOnceInTurn)
{
    GameFixture fx;
    fx.MarkGrimmerdeep();
    fx.Write("Game/System/GDQuarnel", ProgramOfVersion("2.1.0.67"));
    fx.WriteRegistry(RegistryHead + TextRecord("2.0.0.0") + "\n");
    std::vector<std::string> opened;
    TPlatformServices services = fx.Services();
    // The shell has to be swapped before the services are moved into the form, as the first page
    // opens while the form is being built.
    services.Shell = std::make_unique<RecordingShell>(opened);
    // Stays empty if the notice is not shown, so the later comparison with 0 proves both that the
    // notice came and that no page had been opened by then.
    std::optional<size_t> openedAtNotice;
    fx.Dialogs->OnShow = [&](const ShownDialog& shown) {
        if (shown.Text == DonationNoticeText)
            openedAtNotice = opened.size();
    };
    auto form = std::make_unique<TFormMain>(std::move(services));
    EXPECT_EQ(openedAtNotice, 0u);
    // The first page opens during the start-up, the second once an event loop runs.
    EXPECT_EQ(opened, std::vector<std::string>{DonatePageUrl});
    EXPECT_TRUE(WaitFor([&] { return opened.size() >= 2; }, 5000));
    // Runs events that are still pending, so a page opened once too often would appear in the
    // final comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<std::string>{DonatePageUrl, SecondDonatePageUrl}));
}
