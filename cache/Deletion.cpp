// The Delete command: deletes the chosen cache entries for good (cache file, index line, list line).

#include "main/FormMain.h"

#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"

#include <exception>

namespace {

const std::string SelectFileToDeleteText = "Please select a file to Delete.";
const std::string SeparatorNotDeletableText =
    "The dashed lines are separators to help identify which cache items were downloaded for a given file.  "
    "You can't delete them";
const std::string DeletedOneText = "Deleted 1 file(s).";
const std::string DeleteFailedText = "Error deleting file.";
const std::string RemovingText = "Removing: ";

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
    auto showError = [this](const std::exception& error) {
        Dialogs().MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
    };
    // 1. The outer handler: the status line keeps its text.
    try {
        // 2.
        if (ListBoxCache->selectedItems().count() < 2) {
            // The one-line path. 1. The current line, selected or not.
            const int current = ListBoxCache->currentRow();
            if (current < 0 || !ListBoxCache->item(current)) {
                SetStatusText(SelectFileToDeleteText);
                return;
            }
            // 2.
            if (IsSeparatorLine(*ListBoxCache->item(current))) {
                Dialogs().MessageDlg(SeparatorNotDeletableText, TMsgDlgType::mtWarning, mbOK);
                return;
            }
            // 3. and 4.
            try {
                DeleteCacheItem(current);
                SetStatusText(DeletedOneText);
            } catch (const std::exception& error) {
                showError(error);
                SetStatusText(DeleteFailedText);
            }
        } else {
            // The multi-entry walk, from the last line to the first.
            const int count = WalkSelectedCacheLines(
                *ListBoxCache, [this](int index) { DeleteCacheItem(index); }, showError);
            SetStatusText(DeletedCountText(count));
        }
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TFormMain::BitBtn1Click(QObject* /*Sender*/)
{
    miDeleteCacheFileEntryClick(miDeleteCacheFileEntry);
}

bool TFormMain::DeleteCacheItem(int Index)
{
    const QListWidgetItem& line = *ListBoxCache->item(Index);
    // 1. A missing-file line.
    if (!HasCacheKey(line))
        throw Exception(EntryNotFoundText(LineFileName(line)));
    const std::string key = CacheKeyOf(line);
    // 2.
    const std::string name = ReadCacheEntry(key, false);
    // 3.
    SetStatusText(RemovingText + name);
    // 4. A key that is not a plain name has no cache file (an empty path).
    const std::string folder = GetCacheFolder();
    const std::string source = FindCacheFile(folder, key);
    if (!FileExists(source))
        throw Exception(EntryNotFoundText(name));
    // The index line must be removable before the file goes, so that no index line outlives its file.
    if (!name.empty())
        TIniFile(folder + CacheIndexName).CheckUpdatable();
    // 5.
    if (!DeleteFilePermanent(source))
        throw Exception(CouldNotRemoveText(name));
    // 6.
    ReadCacheEntry(key, true);
    // 7.
    DeleteCacheLine(*ListBoxCache, Index);
    // 8.
    return true;
}
