// The Validate command: drops the index lines whose cache file is missing (the validate mode of
// the refresh), then deletes the cache files that no index line accounts for, and shows the log.

#include "main/FormMain.h"

#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "results/FormResults.h"

#include <iterator>
#include <unordered_set>

namespace {

const std::string ValidateConfirmText =
    "This function will remove any invalid items in the GD cache. Cache items are auto-downloaded as needed, "
    "so the worst that should happen is you may have to redownload certain files. Ok to continue?";
const std::string CacheFileMask = "*.uxx";
const std::string InCacheIniText = " is in Cache.ini";
const std::string MissingText = " is MISSING: ";
const std::string DeletedText = " File deleted sucessfully";
const std::string NotDeletedText = " File could not be deleted!";
const std::string CouldNotRemoveFileText = "Could not remove file ";

// The keys of the index, compared with base names by the one case rule.
using TKeySet = std::unordered_set<std::string, TNameHash, TNameEqual>;

// The text before the last "." of the name after the last path delimiter.
std::string BaseName(const std::string& path)
{
    const std::string name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The file's base name, or its part before the first "-", is a key.
bool IsAccountedFor(const TKeySet& keys, const std::string& path)
{
    const std::string base = BaseName(path);
    if (keys.contains(base))
        return true;
    const auto hyphen = base.find('-');
    return hyphen != std::string::npos && keys.contains(base.substr(0, hyphen));
}

// Ends the command's log when the command ends, however it ends.
class TResultsLogScope {
public:
    explicit TResultsLogScope(std::unique_ptr<QStringList>& log) : FLog(log) { FLog = std::make_unique<QStringList>(); }
    ~TResultsLogScope() { FLog.reset(); }
    TResultsLogScope(const TResultsLogScope&) = delete;
    TResultsLogScope& operator=(const TResultsLogScope&) = delete;

private:
    std::unique_ptr<QStringList>& FLog;
};

} // namespace

void TFormMain::ButtonValidateClick(QObject* /*Sender*/)
{
    // 1. An empty log and the results window, not shown yet; the window goes first, then the log.
    const TResultsLogScope logScope(FResultsLog);
    const auto FormResults = std::make_unique<TFormResults>(this, FApplication, Dialogs());
    // 2.
    const TModalResult answer = Dialogs().MessageDlg(ValidateConfirmText, TMsgDlgType::mtConfirmation, mbOKCancel);
    // 3.
    if (answer == TModalResult::mrOk) {
        RefreshCacheList(true);
        ValidateCacheFiles();
    }
    // 4.
    FormResults->SetLines(*FResultsLog);
    FormResults->ShowModal();
    // 5. Both are released on leaving, also when a step above fails.
}

void TFormMain::miValidateClick(QObject* /*Sender*/)
{
    ButtonValidateClick(ButtonValidate);
}

void TFormMain::ValidateCacheFiles()
{
    // 1.
    const std::string folder = GetCacheFolder();
    // 2.
    const std::vector<std::string> files = GetFileList(folder + CacheFileMask);
    // 3. Read anew, so the keys that the first pass deleted are gone. Only a name that nothing
    // stands under is a missing index: anything else there that cannot be read raises its error
    // here, before anything is deleted.
    std::vector<std::string> names = TIniFile(folder + CacheIndexName).ReadSection(CacheSection);
    TKeySet keys;
    keys.reserve(names.size());
    keys.insert(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
    // 4. The folder is resolved once for every deletion.
    const std::string resolvedFolder = IncludeTrailingPathDelimiter(ResolvePath(ExcludeTrailingPathDelimiter(folder)));
    for (const std::string& path : files) {
        if (IsAccountedFor(keys, path)) {
            FResultsLog->append(ToDisplay(path + InCacheIniText));
        } else if (DeleteFilePermanentResolved(resolvedFolder + ExtractFileName(path))) {
            FResultsLog->append(ToDisplay(path + MissingText + DeletedText));
        } else {
            Dialogs().MessageDlg(CouldNotRemoveFileText + path, TMsgDlgType::mtError, mbOK);
            FResultsLog->append(ToDisplay(path + MissingText + NotDeletedText));
        }
    }
    // 5. The lists are values and go with the scope.
}

std::vector<std::string> TFormMain::GetFileList(const std::string& Mask) const
{
    std::vector<std::string> paths;
    const std::string folder = ExtractFilePath(Mask);
    for (const std::string& name : FindNames(Mask))
        paths.push_back(folder + name);
    return paths;
}
