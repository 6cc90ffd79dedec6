// The Delete command: deletes the chosen cache entries for good (cache file, index line, list line).

#include "main/FormMain.h"

#include "cache/CacheCommand.h"
#include "cache/CacheLines.h"
#include "platform/FileSys.h"

#include <exception>
#include <optional>

namespace {

const std::string SelectFileToDeleteText = "Please select a file to Delete.";
const std::string SeparatorNotDeletableText =
    "The dashed lines are separators to help identify which cache items were downloaded for a given file.  "
    "You can't delete them";
const std::string DeletedOneText = "Deleted 1 file(s).";
const std::string DeleteFailedText = "Error deleting file.";
const std::string RemovingText = "Removing: ";
// After "Could not update " and the index path, when deleted files keep their index lines.
const std::string DeletedKeptLinesText = "  The deleted cache files are gone; their lines stay in the index and are "
                                         "listed as missing files.";

std::string DeletedCountText(int count)
{
    return "Deleted " + std::to_string(count) + " file(s).";
}

std::string CouldNotRemoveText(const std::string& name)
{
    return "Could not remove \"" + name + "\". Delete operation failed.";
}

} // namespace

void TFormMain::miDeleteCacheFileEntryClick(QObject* /*Sender*/)
{
    TCacheCommand command(*this);
    IDialogs& dialogs = command.Dialogs();
    auto showError = [&dialogs](const std::exception& error) {
        dialogs.MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    };
    // 1. The outer handler: the status line keeps its text.
    try {
        // 2.
        if (ListBoxCache->selectedItems().count() < 2) {
            // The one-line path. 1. The current line, selected or not.
            const int current = ListBoxCache->currentRow();
            if (current < 0 || !ListBoxCache->item(current)) {
                SetStatusText(SelectFileToDeleteText);
            } else if (IsSeparatorLine(*ListBoxCache->item(current))) {
                // 2.
                dialogs.MessageDlg(SeparatorNotDeletableText, TMsgDlgType::mtWarning, mbOK);
            } else {
                // 3. and 4.
                try {
                    DeleteCacheItem(current);
                    SetStatusText(DeletedOneText);
                } catch (const std::exception& error) {
                    showError(error);
                    SetStatusText(DeleteFailedText);
                }
            }
        } else {
            // The multi-entry walk, from the last line to the first.
            const int count = command.WalkSelectedLines([this](int index) { DeleteCacheItem(index); }, showError);
            SetStatusText(DeletedCountText(count));
        }
    } catch (const std::exception& error) {
        showError(error);
    }
    // A deleted file is reported deleted; an index that kept its line is told once.
    if (const std::optional<std::string> failure = command.Finish())
        Dialogs().MessageDlg(*failure + DeletedKeptLinesText, TMsgDlgType::mtError, mbOK);
}

void TFormMain::BitBtn1Click(QObject* /*Sender*/)
{
    miDeleteCacheFileEntryClick(miDeleteCacheFileEntry);
}

bool TFormMain::DeleteCacheItem(int Index)
{
    // Outside a command, this one entry is a command of its own.
    std::optional<TCacheCommand> own;
    if (!FCacheCommand)
        own.emplace(*this);
    TCacheCommand& command = *FCacheCommand;

    const QListWidgetItem& line = *ListBoxCache->item(Index);
    // 1. A missing-file line.
    if (!HasCacheKey(line))
        throw Exception(EntryNotFoundText(LineFileName(line)));
    const std::string key = CacheKeyOf(line);
    // 2.
    const std::string name = ReadCacheEntry(key, false);
    // 3.
    SetStatusText(RemovingText + name);
    // 4. A key that is not a plain name has no cache file.
    const std::optional<TCacheCommand::TCacheFile> source = command.FindCacheFile(key);
    if (!source)
        throw Exception(EntryNotFoundText(name));
    // The index line must be removable before the file goes, so that no index line outlives its file
    // by more than one batch.
    if (!name.empty())
        command.BeforeIndexedChange();
    // 5. A file that another program removed meanwhile is not found.
    if (!DeleteFilePermanentResolved(source->Resolved))
        throw Exception(FileExists(source->Resolved) ? CouldNotRemoveText(name) : EntryNotFoundText(name));
    command.Deleted(*source);
    // 6. With the next batch.
    const bool taken = !ReadCacheEntry(key, true).empty();
    // 7. The line goes once its index line is written.
    command.LineDone(Index, taken, name);
    // 8.
    if (own)
        if (const std::optional<std::string> failure = own->Finish())
            throw Exception(*failure + DeletedKeptLinesText);
    return true;
}
