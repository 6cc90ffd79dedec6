/*
 * Finds the game's folder and which game it holds, and leaves them in FGameFolder and FGameKind,
 * from which the game name, the icon and the paths of the system folder and ucc follow.
 * LocateGameFolder goes from marker files beside the program, to installed games the user
 * confirms, to a folder browser, moving on when a stage gives no folder. The names and paths it
 * looks for come from the probe table in FServices. GameSystemFolder and UccToolPath append
 * straight to FGameFolder, so they need the trailing delimiter that LocateGameFolder adds near its
 * end.
 */
#include "main/GameFolder.h"

#include "main/FormMain.h"
#include "main/GameProbes.h"

#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace {
// This marker and MarkerOffices carry "system/" and are joined to the game's base folder;
// MarkerEngine is a bare name and is joined to the system folder itself.
const std::string MarkerD3DDrv = "system/D3DDrv.int";
const std::string MarkerOffices = "system/GD-Offices.int";
const std::string MarkerEngine = "ZREngine.u";
const std::string SystemFolder = "system/";
const std::string UccToolName = "ucc";
const std::string InstallFolderValue = "Folder";
const std::string OpenCommandKey = "\\Shell\\open\\command";

const std::string FoundGDText = "Found   GD   in ";
const std::string FoundKestrunText = "Found Kestrun in ";
const std::string FoundFMText = "Found FM in ";
const std::string FoundLorvaneText = "Found Lorvane in ";
const std::string ChooseText = ".  Choose ";
const std::string UseOrKeepLookingText = "\"Yes\" to use this directory,  or \"No\" to keep looking?";
const std::string NotGDFolderText = "\"No\" because this is not the GD Folder, keep looking.";
const std::string FMNotGDText = "\"No\" because this is a FM folder not a GD one.";
const std::string ThatIsNotGDText = "\"No\" because that is not GD.";
const std::string LocateManuallyText = "You must locate the GD folder manually.";
const std::string BrowseText = "Select Your Grimmerdeep base Folder";
const std::string NotValidFolderText = "That does not appear to be a valid Grimmerdeep folder";

const std::string KestrunName = "Kestrun";
const std::string FraymoorName = "FM";
const std::string GrimmerdeepName = "GD";
const std::string VorgalName = "Vorgal";
const std::string UnnamedGameName = "Vorgal Engine Game";

// The parent of a folder that ends with its delimiter: "/g/Game/System/" gives "/g/Game".
std::string ParentOf(const std::string& Folder)
{
    // The closing delimiter goes first, or rfind would stop at it and give back the same folder.
    // "/Game/" gives an empty string, as its one remaining delimiter stands at position 0.
    const std::string path = ExcludeTrailingPathDelimiter(Folder);
    const size_t last = path.rfind(PathDelim);
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

bool EitherExists(const std::string& First, const std::string& Second)
{
    return FileExists(First) || FileExists(Second);
}

// The result points into Probes, so it is good only as long as that table lives. A kind without an
// installation entry, such as gkVorgal, gives null, which the caller must test.
const TGameInstallProbe* ProbeOf(const TGameProbes& Probes, TGameKind Kind)
{
    switch (Kind) {
    case gkGrimmerdeep: return &Probes.Grimmerdeep;
    case gkKestrun: return &Probes.Kestrun;
    case gkFraymoor: return &Probes.Fraymoor;
    default: return nullptr;
    }
}
} // namespace

std::string FolderOfOpenCommand(const std::string& Command)
{
    std::string folder = Command;
    // The closing quotation mark needs no step of its own: for "/g/Game/System/Game.bin" in quotes
    // it leaves with the file name at the first cut, giving /g/Game/System, and the second cut
    // keeps /g/Game/.
    if (StartsWith(folder, "\""))
        folder.erase(0, 1);
    const size_t last = folder.rfind(PathDelim);
    folder = last == std::string::npos ? std::string() : folder.substr(0, last);
    const size_t before = folder.rfind(PathDelim);
    return before == std::string::npos ? std::string() : folder.substr(0, before + 1);
}

void TFormMain::LocateGameFolder()
{
    const TGameProbes& Probes = FServices.Probes;
    // 1. Marker files beside the program.
    if (!DetectGameFolderFromExe()) {
        // 2. Installations of the engine family, each offered with a question.
        auto offer = [this](const std::string& Text) {
            return Dialogs().MessageDlg(Text, TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes;
        };
        auto offerInstalled = [&](TGameKind Kind, const std::string& Found) {
            std::string F;
            // The question is asked only for a folder that was found, and F reaches FGameFolder
            // only on Yes. This helper does not look at FGameFolder, so the calls after the first
            // are guarded outside.
            if (FindInstalledGameFolder(Kind, F) && offer(Found + F + ChooseText + UseOrKeepLookingText)) {
                FGameFolder = F;
                FGameKind = Kind;
            }
        };
        auto offerFixed = [&](const std::string& Exe, const std::string& Folder, TGameKind Kind,
                              const std::string& Found, const std::string& Advice) {
            // Here the test for an empty FGameFolder is inside, so after one Yes the remaining
            // calls ask nothing. The question shows the executable's path, while the folder stored
            // is the separate Folder argument.
            if (FGameFolder.empty() && FileExists(Exe) && offer(Found + Exe + ChooseText + Advice)) {
                FGameFolder = IncludeTrailingPathDelimiter(Folder);
                FGameKind = Kind;
            }
        };
        // 2.1 - 2.3
        offerInstalled(gkGrimmerdeep, FoundGDText);
        if (FGameFolder.empty())
            offerInstalled(gkKestrun, FoundKestrunText);
        if (FGameFolder.empty())
            offerInstalled(gkFraymoor, FoundFMText);
        // 2.4 - 2.6
        offerFixed(Probes.LorvaneExe, Probes.LorvaneFolder, gkGrimmerdeep, FoundLorvaneText, NotGDFolderText);
        offerFixed(Probes.KestrunFixedExe, Probes.KestrunFixedFolder, gkKestrun, FoundKestrunText, FMNotGDText);
        offerFixed(Probes.FraymoorFixedExe, Probes.FraymoorFixedFolder, gkFraymoor, FoundFMText, ThatIsNotGDText);
        // 2.7
        if (FGameFolder.empty())
            Dialogs().MessageDlg(LocateManuallyText, TMsgDlgType::mtWarning, mbOK);
    }
    // 3. The folder browser.
    if (FGameFolder.empty()) {
        std::string F;
        if (Dialogs().BrowseForFolder(BrowseText, F)) {
            FGameFolder = F;
            // F may come with or without its delimiter, so both joins add it. The first match wins
            // here, with Grimmerdeep tested before Kestrun and Fraymoor, unlike the search beside
            // the program, where the last one does.
            const std::string System = IncludeTrailingPathDelimiter(F) + SystemFolder;
            if (FileExists(System + MarkerEngine) || FileExists(IncludeTrailingPathDelimiter(F) + MarkerOffices))
                FGameKind = gkGrimmerdeep;
            else if (EitherExists(System + Probes.KestrunExe, System + Probes.KestrunDemoExe))
                FGameKind = gkKestrun;
            else if (FileExists(System + Probes.FraymoorExe))
                FGameKind = gkFraymoor;
            else
                Dialogs().MessageDlg(NotValidFolderText, TMsgDlgType::mtWarning, mbOK);
        } else {
            // A cancelled browser still leaves a folder set, the fixed Lorvane one, without a
            // check that it exists; FGameKind keeps its value.
            FGameFolder = IncludeTrailingPathDelimiter(Probes.LorvaneFolder);
        }
    }
    // 4.
    FGameName = GameNameOf(FGameKind);
    // 5.
    FGameFolder = IncludeTrailingPathDelimiter(FGameFolder);
    // 6. A kind without an icon keeps the icon shown.
    try {
        SetGameIcon(FGameKind);
    } catch (const std::exception&) {
    }
}

bool TFormMain::DetectGameFolderFromExe()
{
    const TGameProbes& Probes = FServices.Probes;
    // The program may lie in the game folder or in its system folder. For /g/Game/System/x, A is
    // /g/Game/System/, Base is /g/Game/System and Parent is /g/Game, so tests for files directly
    // beside the program store Parent and tests through "system/" store Base.
    const std::string A = ExtractFilePath(FServices.ProgramPath);
    const std::string Base = ExcludeTrailingPathDelimiter(A);
    const std::string Parent = ParentOf(A);
    bool matched = false;
    auto test = [&](bool Match, const std::string& Folder, TGameKind Kind) {
        if (!Match)
            return;
        FGameFolder = Folder;
        FGameKind = Kind;
        matched = true;
    };
    // All six run; the last match decides.
    test(EitherExists(A + MarkerD3DDrv, A + MarkerOffices), Base, gkGrimmerdeep);
    test(EitherExists(A + MarkerEngine, A + Probes.GrimmerdeepDemoExe), Parent, gkGrimmerdeep);
    test(EitherExists(A + SystemFolder + Probes.KestrunExe, A + SystemFolder + Probes.KestrunDemoExe), Base, gkKestrun);
    // If ZREngine.u and the Kestrun executable both lie beside the program, the earlier test has
    // set gkGrimmerdeep and this one replaces it with gkKestrun; the folder is Parent either way.
    test(EitherExists(A + Probes.KestrunExe, A + Probes.KestrunDemoExe), Parent, gkKestrun);
    test(FileExists(A + SystemFolder + Probes.FraymoorExe), Base, gkFraymoor);
    test(FileExists(A + Probes.FraymoorExe), Parent, gkFraymoor);
    return matched;
}

// The first source to give a non-empty folder wins, and Folder is empty whenever the result is
// false. The trailing delimiter depends on the source: the open command's folder has one, the
// registry value comes as stored. LocateGameFolder evens this out.
bool TFormMain::FindInstalledGameFolder(TGameKind Kind, std::string& Folder)
{
    // 1.
    Folder.clear();
    bool found = false;
    const TGameInstallProbe* Probe = ProbeOf(FServices.Probes, Kind);
    if (!Probe)
        return false;
    // 2. The install key.
    {
        TRegistry Reg(TRootKey::HKEY_LOCAL_MACHINE);
        if (Reg.OpenKeyReadOnly(Probe->InstallKey)) {
            const std::string Value = Reg.ReadString(InstallFolderValue);
            if (!Value.empty()) {
                Folder = Value;
                found = true;
            }
            Reg.CloseKey();
        }
    }
    // 3. The open command of the map file type. A command that names no folder finds nothing.
    if (!found) {
        TRegistry Reg(TRootKey::HKEY_CLASSES_ROOT);
        // With the default table, Kestrun's key is Kestrun.Map\Shell\open\command.
        if (Reg.OpenKeyReadOnly(Probe->MapFileType + OpenCommandKey)) {
            const std::string C = Reg.ReadString("");
            if (!C.empty()) {
                Folder = FolderOfOpenCommand(C);
                found = !Folder.empty();
            }
            Reg.CloseKey();
        }
    }
    // 4. The fixed path.
    if (!found && FileExists(Probe->FixedExe)) {
        Folder = Probe->FixedFolder;
        found = true;
    }
    // 5.
    return found;
}

std::string TFormMain::GameNameOf(TGameKind Kind)
{
    // The enum's byte can hold values beyond its four names; those get the general name.
    switch (Kind) {
    case gkKestrun: return KestrunName;
    case gkFraymoor: return FraymoorName;
    case gkGrimmerdeep: return GrimmerdeepName;
    case gkVorgal: return VorgalName;
    default: return UnnamedGameName;
    }
}

std::string TFormMain::GameSystemFolder() const
{
    // For /g/Game/ this gives /g/Game/system, and the tool's path below is /g/Game/system/ucc.
    return FGameFolder + ExcludeTrailingPathDelimiter(SystemFolder);
}

std::string TFormMain::UccToolPath() const
{
    return FGameFolder + SystemFolder + UccToolName;
}

TGameProbes DefaultGameProbes()
{
    const std::string Forge = "SOFTWARE\\Brannock Forge\\Installed Apps\\";
    const std::string Opt = "/opt/brannockforge/";
    TGameProbes p;
    // The braces fill install key, map file type, fixed executable and fixed folder by position,
    // so their order must follow the struct.
    p.Grimmerdeep = {Forge + "Grimmerdeep", "Grimmerdeep.Map", Opt + "Grimmerdeep/System/Grimmerdeep.bin",
                     Opt + "Grimmerdeep"};
    p.Kestrun = {Forge + "Kestrun", "Kestrun.Map", Opt + "Kestrun/System/Kestrun.bin", Opt + "Kestrun"};
    p.Fraymoor = {Forge + "Fraymoor", "Fraymoor.Map", Opt + "Fraymoor/System/Fraymoor.bin", Opt + "Fraymoor"};
    // These four are bare file names, joined to a folder during detection; the entries after them
    // are full paths.
    p.GrimmerdeepDemoExe = "GrimmerdeepDemo.bin";
    p.KestrunExe = "Kestrun.bin";
    p.KestrunDemoExe = "KestrunDemo.bin";
    p.FraymoorExe = "Fraymoor.bin";
    p.LorvaneExe = Opt + "classic/Lorvane/System/Lorvane.bin";
    p.LorvaneFolder = Opt + "classic/Lorvane";
    p.KestrunFixedExe = Opt + "classic/Kestrun/System/Kestrun.bin";
    p.KestrunFixedFolder = Opt + "classic/Kestrun";
    p.FraymoorFixedExe = Opt + "classic/Fraymoor/System/Fraymoor.bin";
    p.FraymoorFixedFolder = Opt + "classic/Fraymoor";
    return p;
}
