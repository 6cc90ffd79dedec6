#include "cache/CacheCommand.h"

#include "cache/CacheLines.h"
#include "main/FormMain.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QItemSelection>
#include <QSignalBlocker>

#include <algorithm>
#include <functional>

namespace {

// A selection of more ranges than this is set aside during the walk and put back at its end: each
// line removed from a list costs the selection model time for every range it holds.
constexpr qsizetype SelectionRangesKept = 64;

// The form's dialogs, each box preceded by the writing of the command's pending deletions.
class TFlushingDialogs final : public IDialogs {
public:
    TFlushingDialogs(TCacheCommand& command, IDialogs& dialogs) : FCommand(command), FDialogs(dialogs) {}

    void SetApplicationTitle(const std::string& title) override { FDialogs.SetApplicationTitle(title); }
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        FCommand.FlushQuietly();
        return FDialogs.MessageDlg(text, type, buttons);
    }
    void ShowMessage(const std::string& text) override
    {
        FCommand.FlushQuietly();
        FDialogs.ShowMessage(text);
    }
    void ShowErrorReport(const std::string& text) override
    {
        FCommand.FlushQuietly();
        FDialogs.ShowErrorReport(text);
    }
    bool BrowseForFolder(const std::string& text, std::string& folder) override
    {
        FCommand.FlushQuietly();
        return FDialogs.BrowseForFolder(text, folder);
    }
    bool SelectDirectory(std::string& folder, const TAcceptFolder& accept) override
    {
        FCommand.FlushQuietly();
        return FDialogs.SelectDirectory(folder, accept);
    }
    bool PromptForSaveFileName(const std::string& filter, const std::string& defaultExt, std::string& fileName) override
    {
        FCommand.FlushQuietly();
        return FDialogs.PromptForSaveFileName(filter, defaultExt, fileName);
    }

private:
    TCacheCommand& FCommand;
    IDialogs& FDialogs;
};

} // namespace

std::unique_ptr<TIniBatch> ReadCacheIndex(const std::string& indexPath)
{
    // The INI layer tells a name that nothing stands under from anything there that is no file.
    auto index = std::make_unique<TIniBatch>(indexPath, CacheSection);
    return index->FileFound() ? std::move(index) : nullptr;
}

TCacheCommand::TCacheCommand(TFormMain& form)
    : FForm(form), FList(*form.ListBoxCache), FOuter(form.FCacheCommand),
      FDialogs(std::make_unique<TFlushingDialogs>(*this, form.Dialogs())), FCacheFolder(form.GetCacheFolder()),
      FIndexPath(FCacheFolder + CacheIndexName)
{
    form.FCacheCommand = this;
}

TCacheCommand::~TCacheCommand()
{
    // Nothing may leave a destructor; Finish reports what this cannot.
    try {
        Finish();
    } catch (const std::exception&) {
    }
    FForm.FCacheCommand = FOuter;
}

TIniBatch* TCacheCommand::Index()
{
    // Read at the first need, once; a failure to read stands for the whole command.
    if (!FIndexRead) {
        FIndexRead = true;
        try {
            FIndex = ReadCacheIndex(FIndexPath);
        } catch (const Exception& error) {
            FIndexError = error.what();
        }
    }
    if (FIndexError)
        throw Exception(*FIndexError);
    return FIndex.get();
}

std::string TCacheCommand::ReadName(const std::string& key)
{
    const TIniBatch* index = Index();
    if (!index)
        return {};
    return index->ReadString(key, std::string());
}

std::string TCacheCommand::TakeName(const std::string& key)
{
    std::string name = ReadName(key);
    if (!name.empty()) {
        TIniBatch& index = *Index();
        if (index.Pending() == 0)
            FPolicy.Started();
        index.DeleteKey(key);
    }
    return name;
}

TFolderListing& TCacheCommand::ListingFor(const std::string& folder)
{
    const auto known = FListingOf.find(folder);
    if (known != FListingOf.end())
        return *known->second;
    // One listing for each folder on disk, however it was named.
    const std::string resolved = ResolvePath(ExcludeTrailingPathDelimiter(folder));
    std::unique_ptr<TFolderListing>& listing = FListings[resolved];
    if (!listing)
        listing = std::make_unique<TFolderListing>(resolved);
    FListingOf.emplace(folder, listing.get());
    return *listing;
}

TFolderListing& TCacheCommand::CacheListing()
{
    if (!FCacheListing)
        FCacheListing = &ListingFor(FCacheFolder);
    return *FCacheListing;
}

std::optional<TCacheCommand::TCacheFile> TCacheCommand::FindCacheFile(const std::string& key)
{
    // No path is built from a key that is not a plain name.
    if (!IsPlainCacheKey(key))
        return std::nullopt;
    const TFolderListing& listing = CacheListing();
    const TSearchRec* entry = nullptr;
    const std::string name = CacheFileNameOf(key, [&](const std::string& candidate) {
        entry = listing.FindFile(candidate);
        return entry != nullptr;
    });
    if (!entry)
        return std::nullopt;
    return TCacheFile{FCacheFolder + name, listing.Folder() + entry->Name, *entry, listing.PlaceOf(*entry)};
}

bool TCacheCommand::IsFolder(const std::string& path)
{
    const auto known = FFolders.find(path);
    if (known != FFolders.end())
        return known->second;
    return FFolders.emplace(path, IsExistingFolder(path)).first->second;
}

TCacheCommand::TTarget TCacheCommand::Destination(const std::string& folder, const std::string& name)
{
    TFolderListing& listing = ListingFor(folder);
    const TSearchRec* entry = listing.Find(name);
    // An entry of that name that is no file (a folder) is the write's failure, not a refusal.
    return TTarget{entry && listing.IsFile(*entry), listing.Folder() + (entry ? entry->Name : name), &listing};
}

void TCacheCommand::Moved(const TCacheFile& source, const TTarget& target)
{
    CacheListing().RemoveAt(source.Place);
    Copied(source, target);
}

void TCacheCommand::Copied(const TCacheFile& source, const TTarget& target)
{
    TSearchRec arrived = source.Entry;
    arrived.Name = ExtractFileName(target.Resolved);
    target.Listing->Add(std::move(arrived));
}

void TCacheCommand::Deleted(const TCacheFile& source)
{
    CacheListing().RemoveAt(source.Place);
}

void TCacheCommand::BeforeIndexedChange()
{
    TIniBatch* index = Index();
    if (!index)
        return;
    // An index that cannot be rewritten refuses the entry before anything moves.
    if (!FUpdatable) {
        index->CheckUpdatable();
        FUpdatable = true;
    }
    if (FFlushFailed || FPolicy.Due(index->Pending(), index->Section().Keys().size()))
        Flush(true);
}

void TCacheCommand::LineDone(int row, bool indexLineTaken, const std::string& name)
{
    FLines.push_back(TDoneLine{row, FList.item(row), indexLineTaken, false, name});
}

void TCacheCommand::FlushQuietly()
{
    if (!FLines.empty() || (FIndex && FIndex->Pending() > 0))
        Flush(false);
}

void TCacheCommand::Flush(bool raise)
{
    bool written = true;
    if (FIndex && FIndex->Pending() > 0) {
        try {
            FIndex->Flush();
        } catch (const Exception& error) {
            written = false;
            FFailureText = error.what();
        }
    }
    FFlushFailed = !written;
    std::vector<size_t> leaving;
    for (size_t i = 0; i < FLines.size(); ++i) {
        TDoneLine& line = FLines[i];
        if (written || !line.IndexLineTaken) {
            leaving.push_back(i);
        } else if (!line.Kept) {
            // The file is gone and its index line stays.
            line.Kept = true;
            if (FList.item(line.Row - CountRemovedBelow(line.Row)) == line.Item)
                MakeMissingFileLine(*line.Item, line.Name);
        }
    }
    RemoveLines(leaving);
    if (!written && raise)
        throw Exception(FFailureText);
}

int TCacheCommand::CountRemovedBelow(int row) const
{
    // FRemovedRows is descending: the rows below `row` stand at its end.
    return int(FRemovedRows.end()
               - std::upper_bound(FRemovedRows.begin(), FRemovedRows.end(), row, std::greater<int>()));
}

void TCacheCommand::RemoveLines(const std::vector<size_t>& lines)
{
    if (lines.empty())
        return;
    // Each line's row in the list as it is now, checked to be that line still.
    std::vector<int> current;
    std::vector<int> original;
    for (const size_t i : lines) {
        const int row = FLines[i].Row - CountRemovedBelow(FLines[i].Row);
        if (FList.item(row) == FLines[i].Item) {
            current.push_back(row);
            original.push_back(FLines[i].Row);
        }
    }
    std::sort(current.begin(), current.end(), std::greater<int>());
    {
        // The preview label keeps its text: the current line moving on is no click.
        const QSignalBlocker noClick(FList);
        for (size_t i = 0; i < current.size();) {
            size_t end = i + 1;
            while (end < current.size() && current[end] == current[end - 1] - 1)
                ++end;
            FList.model()->removeRows(current[end - 1], int(end - i));
            i = end;
        }
    }
    CompactSelection();
    for (const int row : original)
        FRemovedRows.insert(std::upper_bound(FRemovedRows.begin(), FRemovedRows.end(), row, std::greater<int>()), row);
    std::vector<TDoneLine> staying;
    std::vector<bool> gone(FLines.size(), false);
    for (const size_t i : lines)
        gone[i] = true;
    for (size_t i = 0; i < FLines.size(); ++i)
        if (!gone[i])
            staying.push_back(std::move(FLines[i]));
    FLines = std::move(staying);
}

int TCacheCommand::WalkSelectedLines(const std::function<void(int)>& perLine,
                                     const std::function<void(const std::exception&)>& onError)
{
    // The selected lines, taken once, from the last to the first: removing a line during the walk
    // moves only lines already visited.
    std::vector<int> rows;
    for (const QModelIndex& index : FList.selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (FList.selectionModel()->selection().size() > SelectionRangesKept)
        SetSelectionAside(rows);
    int count = 0;
    for (const int row : rows) {
        const QListWidgetItem* item = FList.item(row);
        if (!item || IsSeparatorLine(*item))
            continue;
        try {
            if (!FFlushFailed && FIndex && FPolicy.Due(FIndex->Pending(), FIndex->Section().Keys().size()))
                Flush(true);
            perLine(row);
            ++count;
        } catch (const std::exception& error) {
            onError(error);
        }
    }
    return count;
}

void TCacheCommand::CompactSelection()
{
    // A line removed inside a selected range splits it in two that now touch: joined again, the
    // ranges stay as few as the user made them.
    QItemSelectionModel& model = *FList.selectionModel();
    QItemSelection ranges = model.selection();
    if (ranges.size() < 2)
        return;
    std::sort(ranges.begin(), ranges.end(),
              [](const QItemSelectionRange& a, const QItemSelectionRange& b) { return a.top() < b.top(); });
    QItemSelection joined;
    int top = ranges.front().top();
    int bottom = ranges.front().bottom();
    for (qsizetype i = 1; i < ranges.size(); ++i) {
        if (ranges[i].top() <= bottom + 1) {
            bottom = std::max(bottom, ranges[i].bottom());
            continue;
        }
        joined.select(FList.model()->index(top, 0), FList.model()->index(bottom, 0));
        top = ranges[i].top();
        bottom = ranges[i].bottom();
    }
    joined.select(FList.model()->index(top, 0), FList.model()->index(bottom, 0));
    if (joined.size() < ranges.size())
        model.select(joined, QItemSelectionModel::ClearAndSelect);
}

void TCacheCommand::SetSelectionAside(const std::vector<int>& rows)
{
    FSelectedAside = rows;
    FList.selectionModel()->clearSelection();
}

void TCacheCommand::RestoreSelection()
{
    if (FSelectedAside.empty())
        return;
    // Each line still there, at its row now, in ranges of neighbouring rows.
    QItemSelection selection;
    int first = -1;
    int last = -1;
    const auto addRange = [&] {
        if (first >= 0)
            selection.select(FList.model()->index(first, 0), FList.model()->index(last, 0));
    };
    for (auto row = FSelectedAside.rbegin(); row != FSelectedAside.rend(); ++row) {
        if (std::binary_search(FRemovedRows.begin(), FRemovedRows.end(), *row, std::greater<int>()))
            continue;
        const int now = *row - CountRemovedBelow(*row);
        if (now < 0 || now >= FList.count())
            continue;
        if (first >= 0 && now == last + 1) {
            last = now;
            continue;
        }
        addRange();
        first = last = now;
    }
    addRange();
    FSelectedAside.clear();
    FList.selectionModel()->select(selection, QItemSelectionModel::Select);
}

std::optional<std::string> TCacheCommand::Finish()
{
    if (FFinished)
        return std::nullopt;
    FFinished = true;
    FlushQuietly();
    RestoreSelection();
    if (FFlushFailed)
        return FFailureText;
    return std::nullopt;
}

void TCacheCommand::ListRebuilt()
{
    FLines.clear();
    FRemovedRows.clear();
    FSelectedAside.clear();
}
