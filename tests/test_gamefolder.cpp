/*
 * Checks how the main window finds its game folder at start-up, and how the program works out its
 * own path. Start builds the fixture's services, lets the test change the probes and queue dialog
 * answers, and only then constructs the window, because the search runs during construction. The
 * tests then compare the dialogs recorded in the fixture with the folder, kind, name and icon left
 * in the window. The search tries marker files beside the program first, then registry entries and
 * fixed paths, each confirmed by a question, and last a warning followed by a folder browser. The
 * closing tests call ProgramFilePath directly through a symbolic link.
 */
#include "tests/support/FrameSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include <unistd.h>

namespace {

const std::string LocateManually = "You must locate the GD folder manually.";
const std::string BrowseText = "Select Your Grimmerdeep base Folder";
const std::string NotValid = "That does not appear to be a valid Grimmerdeep folder";
// Follows the folder directly in a probe's question, so it begins with the full stop. The texts
// are compared whole, so the doubled spaces count too.
const std::string UseOrKeepLooking = ".  Choose \"Yes\" to use this directory,  or \"No\" to keep looking?";

// Starts a window whose program file lies at `program`, after `arrange` has set up the fixture and
// the probes; every dialog must come up while no window is on screen.
std::unique_ptr<TFormMain> Start(GameFixture& fx, const std::string& program,
                                 const std::function<void(TGameProbes&)>& arrange = {},
                                 const std::function<void(ScriptedDialogs&)>& script = {})
{
    // The services are moved into the window at the end, so the probes can be changed through this
    // local only until then.
    TPlatformServices services = OfflineServices(fx, program);
    if (arrange)
        arrange(services.Probes);
    // Answers have to be queued before the window is constructed, since its constructor already
    // shows the dialogs.
    if (script)
        script(*fx.Dialogs);
    // The check runs at the moment each dialog comes up. Looking after construction would not tell
    // whether a window had been visible behind a dialog.
    fx.Dialogs->OnShow = [](const ShownDialog& d) { EXPECT_FALSE(AnyWindowVisible()) << d.Text; };
    return std::make_unique<TFormMain>(std::move(services));
}

// Checks that both image labels show the icon of the given kind. The kind is used as an index into
// the icon list, and at() throws for a kind that has no icon there, so pass only kinds that have
// one.
void ExpectIcon(TFormMain& form, int kind)
{
    // Pixmaps have no comparison of their own, so both sides are turned into images and compared
    // pixel by pixel at 32 by 32.
    const QImage expected = form.ImageListIcons.at(size_t(kind)).pixmap(32, 32).toImage();
    EXPECT_EQ(form.ImageIcon->pixmap().toImage(), expected);
    EXPECT_EQ(form.ImageIcon2->pixmap().toImage(), expected);
}

// Gives the kinds of the dialogs in the order shown, so that a test can tell a browser from a
// message whatever its text.
std::vector<DialogKind> KindsOf(const ScriptedDialogs& d)
{
    std::vector<DialogKind> kinds;
    for (const ShownDialog& s : d.Shown)
        kinds.push_back(s.Kind);
    return kinds;
}

// ---- Marker files beside the program ----------------------------------------------------------

struct MarkerCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* Name;
    const char* Program;            // below the fixture's root
    std::vector<const char*> Files; // below the fixture's root
    // Ends with a slash, as the window keeps its folder; it is appended to the fixture's root and
    // compared as text.
    const char* Folder;             // the game folder found, below the root
    TGameKind Kind;
    const char* GameName;
};

class MarkerTest : public ::testing::TestWithParam<MarkerCase> {};

// Markers beside the program settle the folder without a question: an empty dialog list proves
// that neither a probe nor the browser had its turn.
TEST_P(MarkerTest, RecognisesTheFolderWithoutAnyDialog)
{
    const MarkerCase& c = GetParam();
    GameFixture fx;
    fx.WriteRegistry(QuietRegistryText);
    for (const char* file : c.Files)
        fx.Write(file);
    auto form = Start(fx, c.Program);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(fx.Dialogs->Shown.empty()) << fx.Dialogs->Shown.front().Text;
    EXPECT_EQ(form->FGameFolder, fx.Root + c.Folder);
    EXPECT_EQ(form->FGameKind, c.Kind);
    EXPECT_EQ(form->FGameName, c.GameName);
    ExpectIcon(*form, c.Kind);
    // The menu caption is built from the name found, so a Fraymoor folder gives "Import Mutators
    // into FM".
    EXPECT_EQ(form->miDoUCCExportCache->text().toStdString(), std::string("Import Mutators into ") + c.GameName);
}

// The cases run the program from the base folder and from its System folder. The last two hold two
// markers each, and the later match wins. With the program in Game/System, ZREngine.u beside it
// first gives Game/ and Grimmerdeep; then System/Fraymoor.bin, found below the program's own
// folder, replaces that with Game/System/ and Fraymoor. Reordering the checks in the search would
// change these results.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerTest,
    ::testing::Values(
        MarkerCase{"D3DDrvInTheBaseFolder", "Game/GDQuarnel", {"Game/System/D3DDrv.int"}, "Game/", gkGrimmerdeep, "GD"},
        MarkerCase{
            "OfficesInTheBaseFolder", "Game/GDQuarnel", {"Game/system/GD-Offices.int"}, "Game/", gkGrimmerdeep, "GD"},
        MarkerCase{"EngineInTheSystemFolder",
                   "Game/System/GDQuarnel",
                   {"Game/System/ZREngine.u"},
                   "Game/",
                   gkGrimmerdeep,
                   "GD"},
        MarkerCase{"DemoInTheSystemFolder",
                   "Game/System/GDQuarnel",
                   {"Game/System/GrimmerdeepDemo.bin"},
                   "Game/",
                   gkGrimmerdeep,
                   "GD"},
        MarkerCase{
            "KestrunInTheBaseFolder", "Game/GDQuarnel", {"Game/System/Kestrun.bin"}, "Game/", gkKestrun, "Kestrun"},
        MarkerCase{"KestrunDemoInTheBaseFolder",
                   "Game/GDQuarnel",
                   {"Game/System/KestrunDemo.bin"},
                   "Game/",
                   gkKestrun,
                   "Kestrun"},
        MarkerCase{"KestrunInTheSystemFolder",
                   "Game/System/GDQuarnel",
                   {"Game/System/Kestrun.bin"},
                   "Game/",
                   gkKestrun,
                   "Kestrun"},
        MarkerCase{"KestrunDemoInTheSystemFolder",
                   "Game/System/GDQuarnel",
                   {"Game/System/KestrunDemo.bin"},
                   "Game/",
                   gkKestrun,
                   "Kestrun"},
        MarkerCase{
            "FraymoorInTheBaseFolder", "Game/GDQuarnel", {"Game/System/Fraymoor.bin"}, "Game/", gkFraymoor, "FM"},
        MarkerCase{"FraymoorInTheSystemFolder",
                   "Game/System/GDQuarnel",
                   {"Game/System/Fraymoor.bin"},
                   "Game/",
                   gkFraymoor,
                   "FM"},
        MarkerCase{"LastMatchDecidesTheKind",
                   "Game/GDQuarnel",
                   {"Game/System/D3DDrv.int", "Game/System/Kestrun.bin"},
                   "Game/",
                   gkKestrun,
                   "Kestrun"},
        MarkerCase{"LastMatchDecidesTheFolder",
                   "Game/System/GDQuarnel",
                   {"Game/System/ZREngine.u", "Game/System/System/Fraymoor.bin"},
                   "Game/System/",
                   gkFraymoor,
                   "FM"}),
    [](const ::testing::TestParamInfo<MarkerCase>& param) { return std::string(param.param.Name); });

// ---- Installations: install key, map file type, fixed paths ----------------------------------

struct ProbeCase {
    const char* Name;
    // Sets up what the probe finds; gives the text of its question.
    std::function<std::string(GameFixture&, TGameProbes&)> Arrange;
    // Compared with a slash at the end even where the question names the folder without one, so
    // these cases also check that the slash is added.
    const char* Folder; // taken on Yes, below the root
    TGameKind Kind;
};

// Sets up a find through the install key and returns the question expected for it. No folder is
// created at the path, so the registry value alone must be enough for the probe to ask.
std::string InstallKeyOf(GameFixture& fx, TGameInstallProbe& probe, const std::string& game, const std::string& found)
{
    probe.InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\" + game;
    fx.WriteRegistry(QuietRegistryText + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Forge\\Installed Apps\\" + game
                     + "]\n\"Folder\"=\"" + fx.Root + "Inst/" + game + "\"\n");
    // The question repeats the registry value as written, without a slash at the end; the slash
    // appears only in the folder taken.
    return found + fx.Root + "Inst/" + game + UseOrKeepLooking;
}

// Sets up a find through the command that opens the game's map files. The probe has to cut the
// game folder out of that command, with or without quotes around the program, and the program file
// itself is not created.
std::string MapTypeOf(GameFixture& fx, TGameInstallProbe& probe, const std::string& game, const std::string& found,
                      bool quoted)
{
    probe.MapFileType = game + ".Map";
    const std::string exe = fx.Root + "Inst/" + game + "/System/Game.bin";
    // The registry text needs its inner quotes escaped, hence the backslashes. Quoted, the value
    // reads back as "<root>Inst/GD/System/Game.bin" "%1" with its quotes; unquoted, as
    // <root>Inst/Kestrun/System/Game.bin %1.
    const std::string command = quoted ? "\\\"" + exe + "\\\" \\\"%1\\\"" : exe + " %1";
    fx.WriteRegistry(QuietRegistryText + "\n[HKEY_CLASSES_ROOT\\" + game + ".Map\\Shell\\open\\command]\n@=\"" + command
                     + "\"\n");
    // Here the question does show a slash after the folder, unlike the install key's: cutting
    // System/Game.bin off the path leaves Inst/GD/ with its slash.
    return found + fx.Root + "Inst/" + game + "/" + UseOrKeepLooking;
}

// Sets up a find through a program file at a fixed path. The registry holds no entry for the game,
// so the file's existence is what makes the probe ask.
std::string FixedPathOf(GameFixture& fx, TGameInstallProbe& probe, const std::string& game, const std::string& found)
{
    // Write creates the file and gives back its full path, which is what the probe looks for.
    probe.FixedExe = fx.Write("Fixed/" + game + "/System/" + game + ".bin");
    // The folder is a setting of its own beside the file, and the question quotes it as it stands,
    // without a slash at the end.
    probe.FixedFolder = fx.Root + "Fixed/" + game;
    fx.WriteRegistry(QuietRegistryText);
    return found + fx.Root + "Fixed/" + game + UseOrKeepLooking;
}

// Sets up a find of a game whose path the fixture's probes already hold. The question names the
// program file rather than its folder, and advises No, yet Yes still takes the folder.
std::string OldGameOf(GameFixture& fx, const std::string& exe, const std::string& found, const std::string& advice)
{
    fx.WriteRegistry(QuietRegistryText);
    // Write takes a path below the root, so the root is cut off again; the given path must
    // therefore begin with the fixture's root.
    fx.Write(exe.substr(fx.Root.size()));
    return found + exe + ".  Choose \"No\" because " + advice;
}

// One row for each way a probe can find a game. Arrange returns the question because its text
// holds the fixture's root, which is not known until the test runs. The three spaces around GD are
// part of the expected text.
const std::vector<ProbeCase> ProbeCases = {
    {"GDInstallKey",
     [](GameFixture& fx, TGameProbes& p) { return InstallKeyOf(fx, p.Grimmerdeep, "GD", "Found   GD   in "); },
     "Inst/GD/", gkGrimmerdeep},
    {"KestrunInstallKey",
     [](GameFixture& fx, TGameProbes& p) { return InstallKeyOf(fx, p.Kestrun, "Kestrun", "Found Kestrun in "); },
     "Inst/Kestrun/", gkKestrun},
    {"FMInstallKey", [](GameFixture& fx, TGameProbes& p) { return InstallKeyOf(fx, p.Fraymoor, "FM", "Found FM in "); },
     "Inst/FM/", gkFraymoor},
    {"GDMapTypeQuoted",
     [](GameFixture& fx, TGameProbes& p) { return MapTypeOf(fx, p.Grimmerdeep, "GD", "Found   GD   in ", true); },
     "Inst/GD/", gkGrimmerdeep},
    {"KestrunMapType",
     [](GameFixture& fx, TGameProbes& p) { return MapTypeOf(fx, p.Kestrun, "Kestrun", "Found Kestrun in ", false); },
     "Inst/Kestrun/", gkKestrun},
    {"FMMapTypeQuoted",
     [](GameFixture& fx, TGameProbes& p) { return MapTypeOf(fx, p.Fraymoor, "FM", "Found FM in ", true); }, "Inst/FM/",
     gkFraymoor},
    {"GDFixedPath",
     [](GameFixture& fx, TGameProbes& p) { return FixedPathOf(fx, p.Grimmerdeep, "GD", "Found   GD   in "); },
     "Fixed/GD/", gkGrimmerdeep},
    {"KestrunFixedPath",
     [](GameFixture& fx, TGameProbes& p) { return FixedPathOf(fx, p.Kestrun, "Kestrun", "Found Kestrun in "); },
     "Fixed/Kestrun/", gkKestrun},
    {"FMFixedPath", [](GameFixture& fx, TGameProbes& p) { return FixedPathOf(fx, p.Fraymoor, "FM", "Found FM in "); },
     "Fixed/FM/", gkFraymoor},
    {"LorvaneExe",
     [](GameFixture& fx, TGameProbes& p) {
         return OldGameOf(fx, p.LorvaneExe, "Found Lorvane in ", "this is not the GD Folder, keep looking.");
     },
     "nowhere/Lorvane/", gkGrimmerdeep},
    {"KestrunExe",
     [](GameFixture& fx, TGameProbes& p) {
         return OldGameOf(fx, p.KestrunFixedExe, "Found Kestrun in ", "this is a FM folder not a GD one.");
     },
     "nowhere/Kestrun/", gkKestrun},
    {"FraymoorExe",
     [](GameFixture& fx, TGameProbes& p) {
         return OldGameOf(fx, p.FraymoorFixedExe, "Found FM in ", "that is not GD.");
     },
     "nowhere/Fraymoor/", gkFraymoor},
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, YesTakesTheFolder)
{
    const ProbeCase& c = GetParam();
    GameFixture fx;
    // Filled in by the arrange callback, which Start runs before it returns, so the question is
    // known by the time it is compared.
    std::string question;
    auto form = Start(
        fx, "Game/System/GDQuarnel", [&](TGameProbes& p) { question = c.Arrange(fx, p); },
        [](ScriptedDialogs& d) { d.Answer(TModalResult::mrYes); });
    // Stops the test here on a wrong count, since the checks below index the first dialog. A count
    // of one also shows that Yes ends the search without the warning or the browser.
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, question);
    EXPECT_EQ(fx.Dialogs->Shown[0].Type, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(fx.Dialogs->Shown[0].Buttons, mbYesNo);
    EXPECT_EQ(form->FGameFolder, fx.Root + c.Folder);
    EXPECT_EQ(form->FGameKind, c.Kind);
    EXPECT_EQ(form->FGameName, TFormMain::GameNameOf(c.Kind));
    ExpectIcon(*form, c.Kind);
}

// With one find declined and no other to offer, the search falls through to the warning and then
// the browser. Only the question and the browser are given answers; the warning has just an OK
// button.
TEST_P(ProbeTest, NoGoesOnToTheWarningAndTheBrowser)
{
    const ProbeCase& c = GetParam();
    GameFixture fx;
    std::string question;
    std::string lorvane;
    auto form = Start(
        fx, "Game/System/GDQuarnel",
        [&](TGameProbes& p) {
            question = c.Arrange(fx, p);
            // Copied out here because the probes are moved into the window together with the other
            // services.
            lorvane = p.LorvaneFolder;
        },
        [](ScriptedDialogs& d) {
            d.Answer(TModalResult::mrNo);
            d.AnswerPath(std::nullopt);
        });
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{question, LocateManually, BrowseText}));
    EXPECT_EQ(fx.Dialogs->Shown[1].Type, TMsgDlgType::mtWarning);
    EXPECT_EQ(fx.Dialogs->Shown[1].Buttons, mbOK);
    // Cancel in the browser: the fixed Lorvane folder, the kind as it was.
    EXPECT_EQ(form->FGameFolder, lorvane + "/");
    // The same kind is expected in the Grimmerdeep and Fraymoor rows: a declined find must leave
    // no trace of its own kind.
    EXPECT_EQ(form->FGameKind, gkKestrun);
    EXPECT_EQ(form->FGameName, "Kestrun");
}

INSTANTIATE_TEST_SUITE_P(Probes, ProbeTest, ::testing::ValuesIn(ProbeCases),
                         [](const ::testing::TestParamInfo<ProbeCase>& param) {
                             return std::string(param.param.Name);
                         });

// The games are asked about in the order Grimmerdeep, Kestrun, Fraymoor. No to the first and Yes
// to the second gives two questions, and the third stays silent although its file exists.
TEST(Probes, ADeclinedFindLetsTheNextProbeAsk)
{
    GameFixture fx;
    auto form = Start(
        fx, "Game/System/GDQuarnel",
        [&](TGameProbes& p) {
            p.Grimmerdeep.InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\GD";
            p.Kestrun.InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\Kestrun";
            // This file would bring up a third question if the search went on after Yes.
            p.Fraymoor.FixedExe = fx.Write("Fixed/FM/System/FM.bin");
            fx.WriteRegistry(QuietRegistryText
                             + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Forge\\Installed Apps\\GD]\n"
                               "\"Folder\"=\"/games/gd/\"\n\n"
                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Forge\\Installed Apps\\Kestrun]\n"
                               "\"Folder\"=\"/games/kestrun\"\n");
        },
        [](ScriptedDialogs& d) {
            d.Answer(TModalResult::mrNo);
            d.Answer(TModalResult::mrYes);
        });
    // Each question shows its value as written: /games/gd/ keeps its slash and /games/kestrun gets
    // none, though the folder taken below ends with one.
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{"Found   GD   in /games/gd/" + UseOrKeepLooking,
                                                             "Found Kestrun in /games/kestrun" + UseOrKeepLooking}));
    // Once a folder is taken, no later probe asks.
    EXPECT_EQ(form->FGameFolder, "/games/kestrun/");
    EXPECT_EQ(form->FGameKind, gkKestrun);
}

// Each game asks at most once here, through the first source that gives a folder. Grimmerdeep has
// all three sources set, yet after No to its install key the next question is already about
// Kestrun.
TEST(Probes, TheInstallKeyComesBeforeTheMapTypeAndAnEmptyFolderValueIsPassedOver)
{
    GameFixture fx;
    auto form = Start(
        fx, "Game/System/GDQuarnel",
        [&](TGameProbes& p) {
            p.Grimmerdeep.InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\GD";
            p.Grimmerdeep.MapFileType = "GD.Map";
            // The key exists but its Folder value is empty, which counts as no find, so the map
            // type is tried next. Its command /k/System/K.bin has no argument after the program
            // and still gives /k/.
            p.Kestrun.InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\Kestrun";
            p.Kestrun.MapFileType = "Kestrun.Map";
            // An existing file at the fixed path, which must bring up no question of its own once
            // the install key has given a folder.
            p.Grimmerdeep.FixedExe = fx.Write("Fixed/GD/System/GD.bin");
            fx.WriteRegistry(
                QuietRegistryText
                + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Forge\\Installed Apps\\GD]\n"
                  "\"Folder\"=\"/games/gd\"\n\n"
                  "[HKEY_CLASSES_ROOT\\GD.Map\\Shell\\open\\command]\n@=\"/other/System/GD.bin %1\"\n\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Forge\\Installed Apps\\Kestrun]\n\"Folder\"=\"\"\n\n"
                  "[HKEY_CLASSES_ROOT\\Kestrun.Map\\Shell\\open\\command]\n@=\"/k/System/K.bin\"\n");
        },
        [](ScriptedDialogs& d) {
            d.Answer(TModalResult::mrNo);
            d.Answer(TModalResult::mrYes);
        });
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{"Found   GD   in /games/gd" + UseOrKeepLooking,
                                                             "Found Kestrun in /k/" + UseOrKeepLooking}));
    EXPECT_EQ(form->FGameFolder, "/k/");
}

// A command such as "Game.bin %1" has no directory part to cut the game folder from. The probe
// must then stay silent, not ask about an empty folder, and the search ends at the warning and the
// browser.
TEST(Probes, AnOpenCommandThatNamesNoFolderFindsNothing)
{
    GameFixture fx;
    auto form = Start(
        fx, "Game/System/GDQuarnel",
        [&](TGameProbes& p) {
            p.Grimmerdeep.MapFileType = "GD.Map";
            fx.WriteRegistry(QuietRegistryText
                             + "\n[HKEY_CLASSES_ROOT\\GD.Map\\Shell\\open\\command]\n@=\"Game.bin %1\"\n");
        },
        [](ScriptedDialogs& d) { d.AnswerPath(std::nullopt); });
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{LocateManually, BrowseText}));
}

// The Folder value is a number where text is expected. The read error ends the whole search, not
// just this probe, so neither the warning nor the browser follows the report.
TEST(Probes, AFolderValueOfTheWrongTypeEndsStartUpWithTheErrorReport)
{
    GameFixture fx;
    auto form = Start(fx, "Game/System/GDQuarnel", [&](TGameProbes& p) {
        p.Grimmerdeep.InstallKey = "SOFTWARE\\Test Forge\\Installed Apps\\GD";
        fx.WriteRegistry(
            QuietRegistryText
            + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test Forge\\Installed Apps\\GD]\n\"Folder\"=dword:00000001\n");
    });
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::ErrorReport);
    // No full stop after the closing "'", whose code is lower than the full stop's.
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Invalid data type for 'Folder'");
    EXPECT_EQ(fx.Dialogs->Shown[0].Title, "Grimmerdeep Retail Quarnel");
    // The later steps did not run, but the window still opens.
    EXPECT_EQ(form->FGameFolder, "");
    EXPECT_EQ(form->FGameName, "");
    // The list of mods is filled by a later step, so an empty list shows that the error cut
    // start-up short.
    EXPECT_EQ(form->cmbMod->count(), 0);
    form->show();
    EXPECT_TRUE(form->isVisible());
}

// ---- The folder browser -----------------------------------------------------------------------

struct BrowseCase {
    const char* Name;
    std::vector<const char*> Files; // below the chosen folder
    TGameKind Kind;
    // Whether the folder is accepted without the closing warning; a folder that fails the check is
    // used all the same.
    bool Valid;
};

class BrowseTest : public ::testing::TestWithParam<BrowseCase> {};

// With nothing beside the program and no installation found, the user picks a folder. A good one
// gives two dialogs, one without markers gives a third, the warning that it does not look valid.
TEST_P(BrowseTest, TheChosenFolderIsRecognisedByItsMarkers)
{
    const BrowseCase& c = GetParam();
    GameFixture fx;
    fx.WriteRegistry(QuietRegistryText);
    fx.MakeDir("Chosen");
    for (const char* file : c.Files)
        fx.Write(std::string("Chosen/") + file);
    // The path is given without a slash at the end, as a browser returns it, and the folder
    // checked below must have gained one.
    auto form = Start(fx, "Game/System/GDQuarnel", {}, [&](ScriptedDialogs& d) { d.AnswerPath(fx.Root + "Chosen"); });
    std::vector<std::string> texts{LocateManually, BrowseText};
    if (!c.Valid)
        texts.push_back(NotValid);
    EXPECT_EQ(fx.Dialogs->Texts(), texts);
    EXPECT_EQ(KindsOf(*fx.Dialogs).at(1), DialogKind::BrowseForFolder);
    if (!c.Valid) {
        EXPECT_EQ(fx.Dialogs->Shown[2].Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(fx.Dialogs->Shown[2].Buttons, mbOK);
    }
    // Checked for rejected folders as well: the warning does not undo the choice.
    EXPECT_EQ(form->FGameFolder, fx.Root + "Chosen/");
    EXPECT_EQ(form->FGameKind, c.Kind);
    EXPECT_EQ(form->FGameName, TFormMain::GameNameOf(c.Kind));
    ExpectIcon(*form, c.Kind);
}

// The rule differs from the one for files beside the program: here the first match in the search's
// own order wins. With both Fraymoor.bin and ZREngine.u present the result is Grimmerdeep,
// whatever the order in which the row lists them. D3DDrv.int, a marker beside the program, does
// not count here, so that folder is reported as not valid and the kind stays Kestrun.
INSTANTIATE_TEST_SUITE_P(
    Browser, BrowseTest,
    ::testing::Values(
        BrowseCase{"Engine", {"System/ZREngine.u"}, gkGrimmerdeep, true},
        BrowseCase{"OfficesWithoutEngine", {"system/GD-Offices.int"}, gkGrimmerdeep, true},
        BrowseCase{"Kestrun", {"System/Kestrun.bin"}, gkKestrun, true},
        BrowseCase{"KestrunDemo", {"System/KestrunDemo.bin"}, gkKestrun, true},
        BrowseCase{"Fraymoor", {"System/Fraymoor.bin"}, gkFraymoor, true},
        BrowseCase{"FirstExistingFileDecides", {"System/Fraymoor.bin", "System/ZREngine.u"}, gkGrimmerdeep, true},
        BrowseCase{"D3DDrvAloneIsNoMarkerHere", {"System/D3DDrv.int"}, gkKestrun, false},
        BrowseCase{"NoMarkers", {"Maps/Map.gdm"}, gkKestrun, false}),
    [](const ::testing::TestParamInfo<BrowseCase>& param) { return std::string(param.param.Name); });

// Cancelling brings no further warning: the folder falls back to the fixed one, with a slash
// added, and the name and icon are still set from the unchanged kind.
TEST(Browser, CancelTakesTheFixedLorvaneFolder)
{
    GameFixture fx;
    fx.WriteRegistry(QuietRegistryText);
    std::string lorvane;
    auto form = Start(
        fx, "Game/System/GDQuarnel", [&](TGameProbes& p) { lorvane = p.LorvaneFolder; },
        [](ScriptedDialogs& d) { d.AnswerPath(std::nullopt); });
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{LocateManually, BrowseText}));
    EXPECT_EQ(form->FGameFolder, lorvane + "/");
    EXPECT_EQ(form->FGameKind, gkKestrun);
    ExpectIcon(*form, gkKestrun);
}

TEST(GameNames, EachKindHasItsName)
{
    EXPECT_EQ(TFormMain::GameNameOf(gkKestrun), "Kestrun");
    EXPECT_EQ(TFormMain::GameNameOf(gkFraymoor), "FM");
    EXPECT_EQ(TFormMain::GameNameOf(gkGrimmerdeep), "GD");
    EXPECT_EQ(TFormMain::GameNameOf(gkVorgal), "Vorgal");
    // A number that belongs to none of the four kinds above gets a general name instead of an
    // empty one.
    EXPECT_EQ(TFormMain::GameNameOf(TGameKind(9)), "Vorgal Engine Game");
}

// The icon changes only for a kind that has one, while the name and the folder are updated
// regardless. The window starts as Grimmerdeep, so that icon must survive the second run.
TEST(GameNames, AKindWithoutAnIconKeepsTheIconShown)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    ExpectIcon(*form, gkGrimmerdeep);
    // Run the step again from a folder without markers, with a kind that has no icon.
    form->Services().ProgramPath = fx.Root + "Elsewhere/GDQuarnel";
    // Emptied so that the folder checked below can only come from this second run.
    form->FGameFolder.clear();
    form->FGameKind = gkVorgal;
    // The warning that the folder is not valid must follow, and because no marker matches, the
    // kind set by hand stays and gives the name Vorgal.
    fx.Dialogs->AnswerPath(fx.Root + "Elsewhere");
    form->LocateGameFolder();
    EXPECT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{LocateManually, BrowseText, NotValid}));
    EXPECT_EQ(form->FGameName, "Vorgal");
    EXPECT_EQ(form->FGameFolder, fx.Root + "Elsewhere/");
    ExpectIcon(*form, gkGrimmerdeep);
}

// ---- The program file's path ------------------------------------------------------------------

// The program file as started: this test program, reached through a link in a game's System
// folder, by an absolute path, a relative one and along PATH.
class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // readlink does not end its result with a zero byte, so the buffer starts out zeroed and
        // one byte is held back for the terminator.
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        Self = self;
        fx.MakeDir("Game/System");
        fx.MakeDir("Game/Maps");
        Link = fx.Game + "System/GDQuarnel";
        // The link gives the running program a second path, so the tests can tell the path it was
        // started by from the file behind it.
        ASSERT_EQ(::symlink(Self.c_str(), Link.c_str()), 0);
        char here[4096] = {};
        ASSERT_NE(::getcwd(here, sizeof here), nullptr);
        // The working directory and PATH belong to the whole process, so both are kept here and
        // put back in TearDown; otherwise the tests that run later would inherit them.
        Here = here;
        if (const char* path = std::getenv("PATH"))
            OldPath = path;
    }
    void TearDown() override
    {
        // Runs before the fixture member is destroyed, so the process has left the fixture's
        // folders by then.
        EXPECT_EQ(::chdir(Here.c_str()), 0);
        ::setenv("PATH", OldPath.c_str(), 1);
    }

    GameFixture fx;
    std::string Self, Link, Here, OldPath;
};

// The game folder is searched from the program's path, so a link in a System folder must not be
// resolved to its target. Each way of starting has to give the same absolute path, that of the
// link.
TEST_F(ProgramFile, IsThePathItWasStartedByNotTheLinksTarget)
{
    EXPECT_EQ(ProgramFilePath(Link.c_str()), Link);
    ASSERT_EQ(::chdir(fx.Game.c_str()), 0);
    EXPECT_EQ(ProgramFilePath("System/GDQuarnel"), Link);
    // The "." parts have to be dropped for the text to equal the link's path.
    EXPECT_EQ(ProgramFilePath("./System/./GDQuarnel"), Link);
    // From Game/Maps the ".." must be folded away, so that ../System/GDQuarnel becomes
    // Game/System/GDQuarnel.
    ASSERT_EQ(::chdir((fx.Game + "Maps").c_str()), 0);
    EXPECT_EQ(ProgramFilePath("../System/GDQuarnel"), Link);
    ::setenv("PATH", (fx.Root + "nothing:" + fx.Game + "System").c_str(), 1);
    // A name without a slash is looked up along PATH. The first entry does not exist and must be
    // skipped, and the working directory is still Game/Maps, so the file can only come from the
    // second entry.
    EXPECT_EQ(ProgramFilePath("GDQuarnel"), Link);
}

// The start name is whatever the caller passed and may be wrong, so it counts only if it leads to
// the running program; otherwise the path of the executable itself is used.
TEST_F(ProgramFile, IsTheFileItselfWhenTheNameDoesNotNameIt)
{
    // /bin/sh is a real file but not this program, so existing is not enough to be accepted. The
    // others cover a name to look up along PATH, an unknown name, an empty one and a relative path
    // that leads nowhere.
    for (const char* name : {"/bin/sh", "sh", "no-such-program", "", "../nowhere/GDQuarnel"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ProgramFilePath(name), Self);
    }
    // A program can be started without any name at all, so a null pointer has to give the same
    // fallback.
    EXPECT_EQ(ProgramFilePath(nullptr), Self);
}

} // namespace
