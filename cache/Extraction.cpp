#include "main/FormMain.h"

#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SelectDirectory.h"
#include "platform/Text.h"

#include <stdexcept>

namespace {
const std::string NoCurrentLineText = "Please select a file to extract.";
const std::string SeparatorWarningText = "The dashed lines are separators to help identify which cache items were "
                                         "downloaded for a given file.  You can't extract them";
const std::string ActionCancelledText = "Action Cancelled";
const std::string ExtractedOneText = "Extracted 1 file(s).";
const std::string ExtractedCountPrefix = "Extracted ";
const std::string ExtractedCountSuffix = " file(s).";
const std::string FileSkippedText = "File Skipped.";
const std::string ErrorExtractingText = "Error extracting file.";
const std::string SkipPrefix = "Skipping file";
const std::string ExtractingPrefix = "Extracting: ";
const std::string ExtractingArrow = " -> ";
const std::string CodePackageExt = ".u";
const std::string GameNameQuestionEnd = "?";

std::string SkipText(const std::string& name)
{
    return SkipPrefix + " \"" + name + "\"";
}

std::string CodePackageWarningText(const std::string& name)
{
    return "Extracting .u files can result in \"Version Mismatch\" error on some servers.  Are you sure you want "
           "to extract "
           + name + "\"?";
}

std::string ImportQuestionText(const std::string& gameName)
{
    return "Do you wish to import any items from the .u file (such as Mutators) into " + gameName + GameNameQuestionEnd;
}

std::string MissingFolderQuestionText(const std::string& folder)
{
    // The two characters backslash and n stand in the text as they are.
    return "Folder '" + folder + "' does not exist"
           + "\\nWould you like to extract to the default GD folder for this file type?";
}

std::string AlreadyExistsText(const std::string& destination)
{
    return "Could not extract \"" + destination + "\". File Already exists.";
}

std::string WriteFailedText(const std::string& destination)
{
    return "Could not extract \"" + destination + "\". Write operation failed.";
}

std::string NotPlainNameText(const std::string& name)
{
    return "Could not extract \"" + name + "\". The name is not a plain file name.";
}

// The index gives the name, so it comes from outside: it must not lead out of the destination.
bool IsPlainFileName(const std::string& name)
{
    return name.find_first_of("/\\*?") == std::string::npos && name != "." && name != "..";
}

// A skip that the user chose, told apart from a failure by its text alone.
bool IsSkip(const std::string& message)
{
    return SameTextAscii(message.substr(0, SkipPrefix.size()), SkipPrefix);
}

bool IsCodePackage(const std::string& name)
{
    return AsciiLower(ExtractFileExt(name)) == CodePackageExt;
}

// A skip is shown only while Show All Messages is on; a failure always.
void ShowEntryError(TFormMain& form, const std::exception& error)
{
    if (IsSkip(error.what())) {
        if (form.miShowAllMessages->isChecked())
            form.Dialogs().MessageDlg(error.what(), TMsgDlgType::mtInformation, mbOK);
    } else {
        form.Dialogs().MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    }
}

// The folder dialog of Extract To...: false when cancelled.
bool ChooseExtractToFolder(TFormMain& form)
{
    std::string folder;
    if (!SelectDirectoryCreating(form.Dialogs(), folder) || folder.empty())
        return false;
    form.ExtractToFolder = ExcludeTrailingPathDelimiter(folder);
    return true;
}

} // namespace

void TFormMain::miGoClick(QObject* /*Sender*/)
{
    ButtonExtractClick(ButtonExtract);
}

void TFormMain::miExtractToClick(QObject* /*Sender*/)
{
    ButtonExtractClick(miExtractTo);
}

void TFormMain::ButtonExtractClick(QObject* Sender)
{
    // 1.
    ExtractToFolder.clear();
    UFileYesToAll = false;
    UFileNoToAll = false;
    FolderYesToAll = false;
    FolderNoToAll = false;
    const bool extractTo = Sender == miExtractTo;
    // 2.
    try {
        // 3.
        if (ListBoxCache->selectedItems().size() < 2) {
            // The one-line path. 1.
            const int line = ListBoxCache->currentRow();
            if (line < 0) {
                SetStatusText(NoCurrentLineText);
                return;
            }
            // 2.
            if (IsSeparatorLine(*ListBoxCache->item(line))) {
                Dialogs().MessageDlg(SeparatorWarningText, TMsgDlgType::mtWarning, mbOK);
                return;
            }
            try {
                // 3.
                if (extractTo && !ChooseExtractToFolder(*this)) {
                    SetStatusText(ActionCancelledText);
                    return;
                }
                // 4.
                ExtractCacheItem(line);
                SetStatusText(ExtractedOneText);
            } catch (const std::exception& error) {
                // 5.
                ShowEntryError(*this, error);
                SetStatusText(IsSkip(error.what()) ? FileSkippedText : ErrorExtractingText);
            }
            return;
        }
        // The multi-entry walk. 2.
        if (extractTo && !ChooseExtractToFolder(*this)) {
            SetStatusText(ActionCancelledText);
            return;
        }
        // 1., 3., 4.
        const int count = WalkSelectedCacheLines(
            *ListBoxCache, [this](int line) { ExtractCacheItem(line); },
            [this](const std::exception& error) { ShowEntryError(*this, error); });
        // 5.
        SetStatusText(ExtractedCountPrefix + std::to_string(count) + ExtractedCountSuffix);
    } catch (const std::exception& error) {
        Dialogs().MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    }
}

bool TFormMain::ExtractCacheItem(int Index)
{
    QListWidgetItem* item = ListBoxCache->item(Index);
    if (!item)
        throw std::out_of_range("No cache list line " + std::to_string(Index));
    QListWidgetItem& line = *item;
    // 1.
    if (!HasCacheKey(line))
        throw Exception(EntryNotFoundText(LineFileName(line)));
    const std::string key = CacheKeyOf(line);
    // 2.
    const std::string name = ReadCacheEntry(key, false);
    if (!IsPlainFileName(name))
        throw Exception(NotPlainNameText(name));
    // 3.
    if (IsCodePackage(name)) {
        if (UFileNoToAll)
            throw Exception(SkipText(name));
        if (!UFileYesToAll) {
            switch (Dialogs().MessageDlg(CodePackageWarningText(name), TMsgDlgType::mtConfirmation, mbYesNoAll)) {
            case TModalResult::mrYesToAll: UFileYesToAll = true; break;
            case TModalResult::mrNoToAll: UFileNoToAll = true; throw Exception(SkipText(name));
            case TModalResult::mrYes: break;
            default: throw Exception(SkipText(name));
            }
        }
        if (FAskDoUCCExportCache && FGameKind == gkGrimmerdeep) {
            const bool import = Dialogs().MessageDlg(ImportQuestionText(FGameName), TMsgDlgType::mtConfirmation,
                                                     mbYesNo)
                                == TModalResult::mrYes;
            FAskDoUCCExportCache = false;
            miDoUCCExportCache->setChecked(import);
        }
    }
    // 4.
    const std::string cacheFolder = GetCacheFolder();
    const std::string source = FindCacheFile(cacheFolder, key);
    if (!FileExists(source))
        throw Exception(EntryNotFoundText(name));
    // 5.
    std::string folder;
    if (!ExtractToFolder.empty()) {
        folder = ExtractToFolder;
    } else if (cmbMod->currentIndex() <= 0) {
        folder = GetExtractFolder(name);
    } else {
        folder = GetExtractFolder(name);
        if (!DirectoryExists(folder)) {
            const std::string defaultFolder = FGameFolder + GetFolderForExtension(FGameKind, ExtractFileExt(name));
            if (FolderNoToAll)
                throw Exception(SkipText(name));
            if (FolderYesToAll) {
                folder = defaultFolder;
            } else {
                switch (
                    Dialogs().MessageDlg(MissingFolderQuestionText(folder), TMsgDlgType::mtConfirmation, mbYesNoAll)) {
                case TModalResult::mrYes: folder = defaultFolder; break;
                case TModalResult::mrYesToAll:
                    FolderYesToAll = true;
                    folder = defaultFolder;
                    break;
                case TModalResult::mrNoToAll: FolderNoToAll = true; throw Exception(SkipText(name));
                default: throw Exception(SkipText(name));
                }
            }
        }
    }
    // 6.
    const std::string destination = IncludeTrailingPathDelimiter(folder) + name;
    // 7.
    SetStatusText(ExtractingPrefix + name + ExtractingArrow + destination);
    // 8.
    if (FileExists(destination))
        throw Exception(AlreadyExistsText(destination));
    // 9. An empty name (the index lost the key) names the folder itself: nothing to write.
    const bool move = ExtractToFolder.empty();
    if (name.empty())
        throw Exception(WriteFailedText(destination));
    if (move) {
        // A moved file must not keep an index line reported as gone: an index that cannot be
        // rewritten refuses the entry before anything moves.
        TIniFile(cacheFolder + CacheIndexName).CheckUpdatable();
        if (!MoveFileNoReplace(source, destination))
            throw Exception(WriteFailedText(destination));
        // 10. A rewrite that still fails puts the file back: it stays in the cache with its line.
        try {
            ReadCacheEntry(key, true);
        } catch (const std::exception&) {
            MoveFileNoReplace(destination, source);
            throw;
        }
        DeleteCacheLine(*ListBoxCache, Index);
    } else if (!CopyFileNoReplace(source, destination)) {
        throw Exception(WriteFailedText(destination));
    }
    // 11.
    if (FGameKind == gkGrimmerdeep && miDoUCCExportCache->isChecked() && FileExists(destination)
        && IsCodePackage(destination))
        ExportDotUToGDCache(destination);
    // 12.
    return true;
}
