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

void TFormMain::ExportDotUToGDCache(const std::string& PackagePath)
{
    // 1.
    if (!FileExists(PackagePath))
        return;
    // 2.
    try {
        // Every piece is checked before anything starts: one that would split the command line
        // refuses the whole import.
        const std::string tool = QuoteCommandLinePiece(UccToolPath(), ToolPathPiece);
        const std::string package = QuoteCommandLinePiece(PackagePath, PackagePathPiece);
        // 3. The mod option: a mod entry whose folder holds a "System" folder.
        std::string firstArguments = DumpIntWord + " " + package;
        if (cmbMod->currentIndex() >= 1) {
            const std::string modFolder = IncludeTrailingPathDelimiter(GetModFolder());
            if (DirectoryExists(modFolder + ModSystemFolderName)) {
                const std::string modName = ExtractFileName(ExcludeTrailingPathDelimiter(modFolder));
                firstArguments += " " + ModOption + QuoteCommandLinePiece(modName, ModNamePiece);
            }
        }
        // 4.
        SetStatusText(CallingUccText + firstArguments);
        // 5. The caller's window owns nothing of it: released at the end of this call.
        const auto results = std::make_unique<TFormResults>(this, FApplication, Dialogs());
        // 6.
        results->SetCommandLine(tool + " " + firstArguments);
        results->ShowModal();
        // 7.
        const std::string secondArguments = ExportCacheWord + " " + package;
        // 8.
        SetStatusText(CallingUccText + secondArguments);
        // 9.
        results->SetCommandLine(tool + " " + secondArguments);
        results->ShowModal();
        // 10. (the window goes with `results`)
    } catch (const std::exception& error) {
        Dialogs().MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    }
}
