#include "cache/PackageImport.h"

#include "main/FormMain.h"

#include "platform/CommandLine.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "results/FormResults.h"

#include <memory>

namespace {
const std::string CallingUccText = "Calling ucc ";
const std::string DumpIntWord = "dumpint";
const std::string ExportCacheWord = "exportcache";
const std::string ModOption = "-mod=";
const std::string ModSystemFolderName = "System";
// What the refusal of a command-line piece calls each piece.
const std::string ToolPathPiece = "tool path";
const std::string PackagePathPiece = "package path";
const std::string ModNamePiece = "mod name";
} // namespace

TImportRuns ImportRuns(const std::string& ToolPath, const std::string& PackagePath,
                       const std::optional<std::string>& ModName)
{
    // Every piece is checked before anything is built, so a refusal refuses the whole import.
    const std::string tool = QuoteCommandLinePiece(ToolPath, ToolPathPiece);
    const std::string package = QuoteCommandLinePiece(PackagePath, PackagePathPiece);
    const std::string modOption = ModName ? " " + ModOption + QuoteCommandLinePiece(*ModName, ModNamePiece) : "";
    TImportRuns runs;
    runs.DumpInt.Arguments = DumpIntWord + " " + package + modOption;
    runs.ExportCache.Arguments = ExportCacheWord + " " + package;
    runs.DumpInt.CommandLine = tool + " " + runs.DumpInt.Arguments;
    runs.ExportCache.CommandLine = tool + " " + runs.ExportCache.Arguments;
    return runs;
}

void TFormMain::ExportDotUToGDCache(const std::string& PackagePath)
{
    // 1.
    if (!FileExists(PackagePath))
        return;
    // 2.
    try {
        // 3. The mod option: a mod entry whose folder holds a "System" folder. Both runs are built
        // here (7. included), so that a piece that would split a command line refuses the whole
        // import before anything starts.
        std::optional<std::string> modName;
        if (cmbMod->currentIndex() >= 1) {
            const std::string modFolder = IncludeTrailingPathDelimiter(GetModFolder());
            if (DirectoryExists(modFolder + ModSystemFolderName))
                modName = ExtractFileName(ExcludeTrailingPathDelimiter(modFolder));
        }
        const TImportRuns runs = ImportRuns(UccToolPath(), PackagePath, modName);
        // 4.
        SetStatusText(CallingUccText + runs.DumpInt.Arguments);
        // 5. The caller's window owns nothing of it: released at the end of this call.
        const auto results = std::make_unique<TFormResults>(this, FApplication, Dialogs());
        // 6.
        results->SetCommandLine(runs.DumpInt.CommandLine);
        results->ShowModal();
        // 8.
        SetStatusText(CallingUccText + runs.ExportCache.Arguments);
        // 9.
        results->SetCommandLine(runs.ExportCache.CommandLine);
        results->ShowModal();
        // 10. (the window goes with `results`)
    } catch (const std::exception& error) {
        Dialogs().MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    }
}
