/*
 * Checks how the main window reads its settings from the registry while it is built, turns them
 * over by menu clicks and stores them when it ends. The tests put a registry text together from
 * key headers and value lines, pass it to Start, then look at the dialogs shown and at the form's
 * fields and menu marks. Tests of saving end the window through RunAndEnd and read the numbers
 * back with RegInt. Program-wide values live in the settings key, while the export cache values
 * belong to a sub key named after the game found.
 */
#include "tests/support/FrameSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

const std::string FirstRunQuestion = "Check for FM (not GD) Quarnel updates automatically?";
// Each header ends in a line break, so value lines can be appended directly and belong to that key
// until the next header.
const std::string Main = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n";
const std::string GD = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\GD]\n";
const std::string Kestrun = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\Kestrun]\n";
// GDQ_VERSION_TEXT has to be a string literal, as it is joined to its neighbours at compile time.
const std::string Version = "\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n";

// A window on a Grimmerdeep folder (or, with `kestrun`, a Kestrun folder); no registry file when
// `registry` is empty. A first-run question, when it comes, is answered No.
std::unique_ptr<TFormMain> Start(GameFixture& fx, const std::string& registry, bool kestrun = false)
{
    // The folder's content decides the game: the form's FGameName becomes "Kestrun" or "GD", which
    // also picks the sub key.
    if (kestrun)
        fx.Write("Game/System/Kestrun.bin");
    else
        fx.MarkGrimmerdeep();
    // An empty text leaves the fixture's registry alone, so a test may write one itself beforehand
    // and then pass "".
    if (!registry.empty())
        fx.WriteRegistry(registry);
    TPlatformServices services = OfflineServices(fx);
    // The answer must be queued before the form is built, because the question already comes up
    // during construction.
    fx.Dialogs->Answer(TModalResult::mrNo);
    // Callers declare the fixture before the form, so the form is destroyed first.
    return std::make_unique<TFormMain>(std::move(services));
}

// Looks at the first dialog only; the check for an empty list must come first, as front() on an
// empty one is undefined.
bool FirstRunAsked(const ScriptedDialogs& d)
{
    return !d.Shown.empty() && d.Shown.front().Text == FirstRunQuestion;
}

// ---- Loading ----------------------------------------------------------------------------------

struct LoadCase {
    const char* Name;
    std::string Registry; // "" for no file at all
    // The state expected after start-up. FirstRun also stands for the question: true expects
    // exactly one dialog, false expects none.
    bool FirstRun, AskDoUCCExportCache, AutoUpdateCheck, ShowAllMessages, DoUCCExportCache;
};

class LoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTest, SettingsComeFromTheirKeys)
{
    const LoadCase& c = GetParam();
    GameFixture fx;
    auto form = Start(fx, c.Registry);
    EXPECT_EQ(FirstRunAsked(*fx.Dialogs), c.FirstRun);
    // The count rules out a second dialog, such as an error report after the question.
    EXPECT_EQ(fx.Dialogs->Shown.size(), c.FirstRun ? 1u : 0u);
    EXPECT_EQ(form->FFirstRun, c.FirstRun);
    EXPECT_EQ(form->FAskDoUCCExportCache, c.AskDoUCCExportCache);
    EXPECT_EQ(form->miAutoCheckUpdate->isChecked(), c.AutoUpdateCheck);
    EXPECT_EQ(form->miShowAllMessages->isChecked(), c.ShowAllMessages);
    EXPECT_EQ(form->miDoUCCExportCache->isChecked(), c.DoUCCExportCache);
}

// A registry that starts without the first-run question. It ends inside the settings key, so a
// value appended directly lands there, while a sub key needs its header first. It has to stay
// below Main and Version, since constants of one file are initialised in the order they are
// defined.
const std::string Quiet = "REGEDIT4\n\n" + Main + "\"FirstRun\"=dword:00000000\n" + Version;

// AskDoUCCExportCache is true by default and falls back to the settings key only when the game has
// no sub key. With a zero in the settings key, a GD sub key lacking the value gives true, but no
// sub key at all gives false. DoUCCExportCache has no such fallback. Any non-zero number ticks a
// mark, as the 7 in AllValuesSet shows.
INSTANTIATE_TEST_SUITE_P(
    Load, LoadTest,
    ::testing::Values(
        LoadCase{"NoRegistryFile", "", true, true, false, false, false},
        LoadCase{"SettingsKeyWithoutValues", "REGEDIT4\n\n" + Main, true, true, false, false, false},
        LoadCase{"FirstRunStoredAsOne", "REGEDIT4\n\n" + Main + "\"FirstRun\"=dword:00000001\n", true, true, false,
                 false, false},
        LoadCase{"FirstRunStoredAsZero", Quiet, false, true, false, false, false},
        LoadCase{"AllValuesSet",
                 Quiet + "\"AutoUpdateCheck\"=dword:00000007\n\"ShowAllMessages\"=dword:00000001\n\n" + GD
                     + "\"DoUCCExportCache\"=dword:00000001\n\"AskDoUCCExportCache\"=dword:00000000\n",
                 false, false, true, true, true},
        LoadCase{"ValuesStoredAsZero",
                 Quiet + "\"AutoUpdateCheck\"=dword:00000000\n\"ShowAllMessages\"=dword:00000000\n\n" + GD
                     + "\"DoUCCExportCache\"=dword:00000000\n",
                 false, true, false, false, false},
        LoadCase{"SubKeyWithoutAskWhileTheSettingsKeyHoldsZero",
                 Quiet + "\"AskDoUCCExportCache\"=dword:00000000\n\n" + GD + "\"DoUCCExportCache\"=dword:00000001\n",
                 false, true, false, false, true},
        LoadCase{"NoSubKeyWhileTheSettingsKeyHoldsZero", Quiet + "\"AskDoUCCExportCache\"=dword:00000000\n", false,
                 false, false, false, false},
        LoadCase{"DoUCCExportCacheOfTheSettingsKeyDoesNotCount", Quiet + "\"DoUCCExportCache\"=dword:00000001\n", false,
                 true, false, false, false},
        LoadCase{"AnotherGamesSubKeyDoesNotCount",
                 Quiet + "\n" + Kestrun
                     + "\"DoUCCExportCache\"=dword:00000001\n\"AskDoUCCExportCache\"=dword:00000000\n",
                 false, true, false, false, false},
        LoadCase{"NamesIgnoreCase",
                 "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\software\\orvandel\\gdquarnel]\n\"firstrun\"=dword:00000000\n"
                 "\"SHOWALLMESSAGES\"=dword:00000001\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel\\gd]\n"
                 "\"douccexportcache\"=dword:00000001\n",
                 false, true, false, true, true}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.Name); });

// No FirstRun value is stored, so the question comes; the No must not clear the update mark
// already stored as 1.
TEST(Load, NoToTheFirstRunQuestionLeavesTheStoredMark)
{
    GameFixture fx;
    auto form = Start(fx, "REGEDIT4\n\n" + Main + "\"AutoUpdateCheck\"=dword:00000001\n");
    EXPECT_TRUE(FirstRunAsked(*fx.Dialogs));
    EXPECT_TRUE(form->miAutoCheckUpdate->isChecked());
}

struct WrongTypeCase {
    const char* Name;
    std::string Registry;
    const char* Value;
    bool GameFound; // whether start-up got past the game folder step
};

class WrongTypeTest : public ::testing::TestWithParam<WrongTypeCase> {};

TEST_P(WrongTypeTest, IsReportedAndEndsStartUp)
{
    const WrongTypeCase& c = GetParam();
    GameFixture fx;
    auto form = Start(fx, c.Registry);
    // Fatal on purpose: the next line takes element 0, which must exist.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    const ShownDialog& report = fx.Dialogs->Shown[0];
    EXPECT_EQ(report.Kind, DialogKind::ErrorReport);
    EXPECT_EQ(report.Text, std::string("Invalid data type for '") + c.Value + "'");
    EXPECT_EQ(report.Title, "Grimmerdeep Retail Quarnel");
    EXPECT_EQ(form->FGameFolder.empty(), !c.GameFound);
    // The later steps did not run.
    EXPECT_EQ(form->cmbMod->count(), 0);
    // The game's name enters this menu text in a later step, so its absence shows that step was
    // not reached.
    EXPECT_EQ(form->miDoUCCExportCache->text().toStdString().find("GD"), std::string::npos);
}

// The first two values are read before the game folder is known, so FGameFolder stays empty.
// DoUCCExportCache sits in the game's sub key and can only be read afterwards, hence true in the
// last case. A dword without digits is reported like a wrong type.
INSTANTIATE_TEST_SUITE_P(
    Load, WrongTypeTest,
    ::testing::Values(
        WrongTypeCase{"FirstRunAsText", "REGEDIT4\n\n" + Main + "\"FirstRun\"=\"0\"\n", "FirstRun", false},
        WrongTypeCase{"ShowAllMessagesAsBytes", Quiet + "\"ShowAllMessages\"=hex:01\n", "ShowAllMessages", false},
        WrongTypeCase{"DoUCCExportCacheUnreadable", Quiet + "\n" + GD + "\"DoUCCExportCache\"=dword:\n",
                      "DoUCCExportCache", true}),
    [](const ::testing::TestParamInfo<WrongTypeCase>& param) { return std::string(param.param.Name); });

// The program never writes "AskDoUCCExportCache" into its own key, so a damaged value there would
// stay for good: it is reported, counts as absent, and start-up goes on.
TEST(Load, AWrongTypedAskValueOfTheSettingsKeyIsReportedAndStartUpGoesOn)
{
    // The report is expected in both rounds, so the settings key's value is read even when the sub
    // key holds a good one.
    for (const bool subKey : {false, true}) {
        SCOPED_TRACE(subKey);
        GameFixture fx;
        auto form = Start(fx, Quiet + "\"AskDoUCCExportCache\"=\"no\"\n\"ShowAllMessages\"=dword:00000001\n"
                                  + (subKey ? "\n" + GD + "\"AskDoUCCExportCache\"=dword:00000000\n" : ""));
        ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
        EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::ErrorReport);
        EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Invalid data type for 'AskDoUCCExportCache'");
        // The values after it were read, and every later step ran.
        EXPECT_TRUE(form->miShowAllMessages->isChecked());
        // Without a sub key the damaged value counts as absent and the default true remains; with
        // one, its stored zero gives false.
        EXPECT_EQ(form->FAskDoUCCExportCache, !subKey);
        EXPECT_EQ(form->FGameName, "GD");
        EXPECT_EQ(form->miDoUCCExportCache->text().toStdString(), "Import Mutators into GD");
        EXPECT_EQ(form->cmbMod->count(), 1);
        // Never written there, so the value stays as the user left it.
        RunAndEnd(*form, [&] { form->miExit->trigger(); });
        EXPECT_NE(fx.ReadRegistry().find("\"AskDoUCCExportCache\"=\"no\"\n"), std::string::npos);
    }
}

// ---- Toggles ----------------------------------------------------------------------------------

TEST(Toggles, EachClickTurnsTheMarkOverAndTheRegistryWaitsForTheExit)
{
    GameFixture fx;
    auto form = Start(fx, Quiet + "\"ShowAllMessages\"=dword:00000001\n");
    // Taken after start-up, so the comparison below covers the clicks alone.
    const std::string before = fx.ReadRegistry();
    form->miShowAllMessages->trigger();
    EXPECT_FALSE(form->miShowAllMessages->isChecked());
    form->miShowAllMessages->trigger();
    EXPECT_TRUE(form->miShowAllMessages->isChecked());
    form->miDoUCCExportCache->trigger();
    EXPECT_TRUE(form->miDoUCCExportCache->isChecked());
    EXPECT_EQ(fx.ReadRegistry(), before);

    RunAndEnd(*form, [&] { form->miExit->trigger(); });
    // Two clicks bring this mark back to its stored 1; the export cache mark was clicked once, so
    // its 1 proves that a change is saved.
    EXPECT_EQ(RegInt(SettingsKeyPath, "ShowAllMessages"), 1);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "DoUCCExportCache"), 1);
}

// ---- Saving -----------------------------------------------------------------------------------

TEST(Save, TheFirstExitCreatesTheKeysAndStoresFirstRunAsZero)
{
    GameFixture fx;
    auto form = Start(fx, "");
    ASSERT_TRUE(FirstRunAsked(*fx.Dialogs)); // answered No
    RunAndEnd(*form, [&] { form->miExit->trigger(); });
    EXPECT_EQ(RegInt(SettingsKeyPath, "FirstRun"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath, "AutoUpdateCheck"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath, "ShowAllMessages"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "DoUCCExportCache"), 0);
    // The default true is written out as 1, although nobody set it.
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "AskDoUCCExportCache"), 1);
    EXPECT_EQ(RegInt(SettingsKeyPath, "AskDoUCCExportCache"), std::nullopt); // never written there
}

// Only on or off is kept in memory, so the 7 is lost: it loads as a tick and a tick is stored as
// 1.
TEST(Save, AStoredSevenIsWrittenBackAsOne)
{
    GameFixture fx;
    auto form = Start(fx, Quiet + "\"AutoUpdateCheck\"=dword:00000007\n");
    ASSERT_TRUE(form->miAutoCheckUpdate->isChecked());
    // This exit goes by the close button and others by the menu or close(); saving is expected
    // from all three.
    RunAndEnd(*form, [&] { form->ButtonClose->click(); });
    EXPECT_EQ(RegInt(SettingsKeyPath, "AutoUpdateCheck"), 1);
    EXPECT_NE(fx.ReadRegistry().find("\"AutoUpdateCheck\"=dword:00000001\n"), std::string::npos);
}

TEST(Save, EachGameKeepsItsOwnSubKey)
{
    GameFixture fx;
    const std::string registry = Quiet + "\n" + GD
                                 + "\"DoUCCExportCache\"=dword:00000001\n\"AskDoUCCExportCache\"=dword:00000001\n";
    {
        auto form = Start(fx, registry, /*kestrun=*/true);
        ASSERT_EQ(form->FGameName, "Kestrun");
        EXPECT_FALSE(form->miDoUCCExportCache->isChecked());
        // Set to differ from both the default and GD's stored 1, so the zero found below can only
        // come from this run.
        form->FAskDoUCCExportCache = false;
        RunAndEnd(*form, [&] { form->close(); });
    }
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\Kestrun", "DoUCCExportCache"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\Kestrun", "AskDoUCCExportCache"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "DoUCCExportCache"), 1);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "AskDoUCCExportCache"), 1);

    // The Grimmerdeep folder reads its own values, not those the Kestrun run stored.
    GameFixture fx2;
    // Carries the registry left by the Kestrun run into a Grimmerdeep folder; the empty text
    // passed next keeps Start from replacing it.
    fx2.WriteRegistry(fx.ReadRegistry());
    auto form = Start(fx2, "");
    EXPECT_EQ(form->FGameName, "GD");
    EXPECT_TRUE(form->miDoUCCExportCache->isChecked());
    EXPECT_TRUE(form->FAskDoUCCExportCache);
}

TEST(Save, AnExitAfterAWrongTypeStoresTheProgramWideValuesOnly)
{
    GameFixture fx;
    auto form = Start(fx, "REGEDIT4\n\n" + Main + "\"FirstRun\"=\"yes\"\n");
    // Start-up ended at the wrong-typed FirstRun, before a game was found, so there is no name to
    // build a sub key from.
    ASSERT_EQ(form->FGameName, "");
    RunAndEnd(*form, [&] { form->miExit->trigger(); });
    // The exit replaces the text "yes" with the number 0, so the next start can read the value.
    EXPECT_EQ(RegInt(SettingsKeyPath, "FirstRun"), 0);
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(SettingsKeyPath + "\\GD"));
}

} // namespace
