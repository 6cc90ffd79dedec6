/*
 * Extracts cache entries by moving them to their content folders, or by copying them to one folder
 * the user picks. The handlers end in ButtonExtractClick, which resets the answers kept for a run,
 * opens a TCacheCommand and has ExtractCacheItem handle the current line or, through
 * WalkSelectedLines, the selected ones. ExtractCacheItem reads the name from the index, asks its
 * questions, finds the cache file, settles the destination and writes. Skips and failures travel
 * as exceptions that are told apart by their text. Index lines of moved files go in batches, so
 * Finish must come last.
 */
#include "main/FormMain.h"

#include "cache/CacheCommand.h"
#include "cache/CacheLines.h"
#include "cache/Destinations.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/SelectDirectory.h"
#include "platform/Text.h"

#include <optional>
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
const std::string ExtractingPrefix = "Extracting: ";
const std::string ExtractingArrow = " -> ";
const std::string GameNameQuestionEnd = "?";
// After "Could not update " and the index path, when moved files keep their index lines.
const std::string ExtractedKeptLinesText = "  The extracted files are in their folders; their lines stay in the "
                                           "index and are listed as missing files.";

// The text must keep beginning with the words that IsSkipText looks for. With other words a skip
// would be shown as an error even while Show All Messages is off, and the status line would report
// a failure.
std::string SkipText(const std::string& name)
{
    return "Skipping file \"" + name + "\"";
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

// A move or copy that failed: the text of what another program changed meanwhile, when it did
// (a file now in the destination's place, the cache file gone), else the write's failure.
std::string WriteFailureText(const std::string& destination, const std::string& source)
{
    // The destination is tested first, so when a file stands there and the source is gone as well,
    // the user is told of the existing file. Both tests run after the failed call and describe the
    // state at that later moment.
    if (FileExists(destination))
        return AlreadyExistsText(destination);
    if (!FileExists(source))
        return EntryNotFoundText(ExtractFileName(destination));
    return WriteFailedText(destination);
}

// A skip is shown only while Show All Messages is on; a failure always.
void ShowEntryError(TFormMain& form, IDialogs& dialogs, const std::exception& error)
{
    if (IsSkipText(error.what())) {
        if (form.miShowAllMessages->isChecked())
            dialogs.MessageDlg(error.what(), TMsgDlgType::mtInformation, mbOK);
    } else {
        dialogs.MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    }
}

// The folder dialog of Extract To...: false when cancelled.
bool ChooseExtractToFolder(TFormMain& form, IDialogs& dialogs)
{
    std::string folder;
    // An empty folder counts as cancelled and must not be stored: an empty ExtractToFolder tells
    // ExtractCacheItem to move the file to its content folder instead of copying it.
    if (!SelectDirectoryCreating(dialogs, folder) || folder.empty())
        return false;
    form.ExtractToFolder = ExcludeTrailingPathDelimiter(folder);
    return true;
}

} // namespace

void TFormMain::miGoClick(QObject* /*Sender*/)
{
    // Passing the button rather than the menu item makes this a plain extraction, which moves the
    // files.
    ButtonExtractClick(ButtonExtract);
}

void TFormMain::miExtractToClick(QObject* /*Sender*/)
{
    // The sender is the only thing that selects Extract To: ButtonExtractClick compares it with
    // miExtractTo.
    ButtonExtractClick(miExtractTo);
}

void TFormMain::ButtonExtractClick(QObject* Sender)
{
    // 1.
    ExtractToFolder.clear();
    // The four "to all" answers hold for one click. ExtractCacheItem sets them, and without this
    // reset an earlier "No to all" would silently skip entries in the next run.
    UFileYesToAll = false;
    UFileNoToAll = false;
    FolderYesToAll = false;
    FolderNoToAll = false;
    const bool extractTo = Sender == miExtractTo;
    // Constructing the command also sets FCacheCommand, on which ExtractCacheItem and
    // ReadCacheEntry rely to share one reading of the index.
    TCacheCommand command(*this);
    IDialogs& dialogs = command.Dialogs();
    // The work sits in a lambda so that its early returns leave only the lambda; the call to
    // Finish at the end of the method is still reached after a cancel or a warning.
    const auto run = [&] {
        // 3.
        if (ListBoxCache->selectedItems().size() < 2) {
            // The one-line path. 1.
            const int line = ListBoxCache->currentRow();
            // With no line or one line selected, the current line counts, even if it is not the
            // selected one. The row is -1 when there is no current line.
            if (line < 0) {
                SetStatusText(NoCurrentLineText);
                return;
            }
            // 2.
            if (IsSeparatorLine(*ListBoxCache->item(line))) {
                dialogs.MessageDlg(SeparatorWarningText, TMsgDlgType::mtWarning, mbOK);
                return;
            }
            // An entry's failure is caught here, not by the outer handler, because it must also
            // change the status line; the outer handler shows the message and leaves the status as
            // it is.
            try {
                // 3.
                if (extractTo && !ChooseExtractToFolder(*this, dialogs)) {
                    SetStatusText(ActionCancelledText);
                    return;
                }
                // 4.
                ExtractCacheItem(line);
                SetStatusText(ExtractedOneText);
            } catch (const std::exception& error) {
                // 5.
                ShowEntryError(*this, dialogs, error);
                SetStatusText(IsSkipText(error.what()) ? FileSkippedText : ErrorExtractingText);
            }
            return;
        }
        // The multi-entry walk. 2.
        if (extractTo && !ChooseExtractToFolder(*this, dialogs)) {
            // The folder is asked for once, before the walk, so every selected line goes to the
            // same place and a cancel leaves all of them untouched.
            SetStatusText(ActionCancelledText);
            return;
        }
        // 1., 3., 4.
        const int count = command.WalkSelectedLines(
            [this](int line) { ExtractCacheItem(line); },
            [this, &dialogs](const std::exception& error) { ShowEntryError(*this, dialogs, error); });
        // 5.
        SetStatusText(ExtractedCountPrefix + std::to_string(count) + ExtractedCountSuffix);
    };
    // 2.
    try {
        run();
    } catch (const std::exception& error) {
        dialogs.MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    }
    // The moved files stay where they went; an index that kept their lines is told once.
    if (const std::optional<std::string> failure = command.Finish())
        Dialogs().MessageDlg(*failure + ExtractedKeptLinesText, TMsgDlgType::mtError, mbOK);
}

bool TFormMain::ExtractCacheItem(int Index)
{
    // Outside a command, this one entry is a command of its own.
    std::optional<TCacheCommand> own;
    // When ButtonExtractClick is the caller, a command is already open, "own" stays empty and the
    // caller's Finish writes the last batch. Otherwise "own" opens one and this method must finish
    // it.
    if (!FCacheCommand)
        own.emplace(*this);
    TCacheCommand& command = *FCacheCommand;
    IDialogs& dialogs = command.Dialogs();

    QListWidgetItem* item = ListBoxCache->item(Index);
    // Qt returns null for a row outside the list, so this must come before the line is
    // dereferenced.
    if (!item)
        throw std::out_of_range("No cache list line " + std::to_string(Index));
    QListWidgetItem& line = *item;
    // 1.
    if (!HasCacheKey(line))
        throw Exception(EntryNotFoundText(LineFileName(line)));
    const std::string key = CacheKeyOf(line);
    // 2.
    const std::string name = ReadCacheEntry(key, false);
    // The name comes from the index and is joined to a folder below, so a name such as "..\a.utx"
    // is refused before any question or path is built from it. An empty name gets past this test
    // and is stopped at step 9.
    if (!IsPlainFileName(name))
        throw Exception(NotPlainNameText(name));
    // 3.
    if (IsCodePackage(name)) {
        if (UFileNoToAll)
            throw Exception(SkipText(name));
        // The user is asked only while neither "to all" answer is set. Yes lets this entry
        // through, and any answer not listed skips this entry alone.
        if (!UFileYesToAll) {
            switch (dialogs.MessageDlg(CodePackageWarningText(name), TMsgDlgType::mtConfirmation, mbYesNoAll)) {
            case TModalResult::mrYesToAll: UFileYesToAll = true; break;
            case TModalResult::mrNoToAll: UFileNoToAll = true; throw Exception(SkipText(name));
            case TModalResult::mrYes: break;
            default: throw Exception(SkipText(name));
            }
        }
        if (FAskDoUCCExportCache && FGameKind == gkGrimmerdeep) {
            const bool import = dialogs.MessageDlg(ImportQuestionText(FGameName), TMsgDlgType::mtConfirmation, mbYesNo)
                                == TModalResult::mrYes;
            // Cleared after the first answer, so later code packages do not ask again. The answer
            // lives on in the check box, which step 11 reads.
            FAskDoUCCExportCache = false;
            miDoUCCExportCache->setChecked(import);
        }
    }
    // 4.
    const std::optional<TCacheCommand::TCacheFile> source = command.FindCacheFile(key);
    if (!source)
        throw Exception(EntryNotFoundText(name));
    // 5.
    std::string folder;
    // A folder picked for Extract To wins over the mod choice and is used for every file type,
    // without the table or the missing-folder question.
    if (!ExtractToFolder.empty()) {
        folder = ExtractToFolder;
    } else if (cmbMod->currentIndex() <= 0) {
        folder = GetExtractFolder(name);
    } else {
        folder = GetExtractFolder(name);
        if (!command.IsFolder(folder)) {
            const std::string defaultFolder = DefaultExtractFolder(FGameFolder, FGameKind, name);
            if (FolderNoToAll)
                throw Exception(SkipText(name));
            if (FolderYesToAll) {
                folder = defaultFolder;
            } else {
                switch (
                    dialogs.MessageDlg(MissingFolderQuestionText(folder), TMsgDlgType::mtConfirmation, mbYesNoAll)) {
                case TModalResult::mrYes: folder = defaultFolder; break;
                case TModalResult::mrYesToAll:
                    // Remembered for the rest of the run, so later entries whose folder is missing
                    // take the default folder without a question.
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
    const std::string destination = DestinationPath(folder, name);
    // 7.
    SetStatusText(ExtractingPrefix + name + ExtractingArrow + destination);
    // 8.
    const TCacheCommand::TTarget target = command.Destination(folder, name);
    // Tested ahead of the write so that nothing has changed yet when the entry is refused; the
    // index line and the list line both stay.
    if (target.FileThere)
        throw Exception(AlreadyExistsText(destination));
    // 9. An empty name (the index lost the key) names the folder itself: nothing to write. Neither
    // call replaces a file that arrived meanwhile, and a source gone meanwhile fails here.
    const bool move = ExtractToFolder.empty();
    if (name.empty())
        throw Exception(WriteFailedText(destination));
    if (move) {
        // The index must prove writable before the file leaves the cache, or the moved file would
        // keep an index line that cannot be removed. The name is known to be non-empty here, so
        // the call needs no condition, unlike in DeleteCacheItem.
        command.BeforeIndexedChange();
        if (!MoveFileNoReplaceResolved(source->Resolved, target.Resolved))
            throw Exception(WriteFailureText(destination, source->Resolved));
        command.Moved(*source, target);
        // 10. The index line goes with the next batch, then the line with its key copy.
        const bool taken = !ReadCacheEntry(key, true).empty();
        // The list line is handed over by its row together with whether an index line was taken;
        // the row must not be removed here, since it goes only once the index is written.
        command.LineDone(Index, taken, name);
    } else {
        if (!CopyFileNoReplaceResolved(source->Resolved, target.Resolved))
            throw Exception(WriteFailureText(destination, source->Resolved));
        // A copy leaves the cache file in place, so its index line and list line stay and the
        // entry can be extracted again.
        command.Copied(*source, target);
    }
    // 11. The import's windows come up with the index written.
    if (FGameKind == gkGrimmerdeep && miDoUCCExportCache->isChecked() && IsCodePackage(destination)
        && FileExists(destination)) {
        // Reached after a move and after a copy alike, but only for a ".u" file that now stands at
        // its destination.
        command.FlushQuietly();
        ExportDotUToGDCache(destination);
    }
    // 12.
    if (own)
        if (const std::optional<std::string> failure = own->Finish())
            throw Exception(*failure + ExtractedKeptLinesText);
    // False is never returned: skips and failures leave by exception, so callers must catch rather
    // than test the result.
    return true;
}
