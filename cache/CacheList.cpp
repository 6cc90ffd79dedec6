#include "main/FormMain.h"

#include "cache/CacheCommand.h"
#include "cache/CacheLines.h"
#include "cache/FolderListing.h"
#include "platform/DateTime.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <string_view>

namespace {

const std::string CacheRefreshedText = "Cache List refreshed ";
const std::string CacheNotFoundText = "Cache not found - ";

// "Cache List refreshed " or "Cache not found - ", the present moment, " - (", the index path, ")".
std::string CacheStatusText(const std::string& prefix, const std::string& indexPath)
{
    return prefix + FormatDateTime(StatusTimePattern, Now()) + " - (" + indexPath + ")";
}

// "File for ini entry ", the value, " (", the key, ") was missing."
std::string MissingEntryLogLine(const std::string& value, const std::string& key)
{
    return "File for ini entry " + value + " (" + key + ") was missing.";
}

// One read of the cache folder, giving for each key the first entry that the folder search returns
// for the pattern K "*.uxx" (any name that begins with K and ends with ".uxx", ignoring case).
class TCacheFolderListing {
public:
    explicit TCacheFolderListing(const std::string& folder)
        : FEntries(ReadDirectory(ExcludeTrailingPathDelimiter(ResolvePath(folder)))),
          FByStem(FEntries.size(), TStemOf{&FEntries})
    {
        // For each place in the folder's order, the next name ending with ".uxx"; and for each name
        // "K.uxx", where the first of that name stands.
        FNextUxx.assign(FEntries.size() + 1, FEntries.size());
        for (size_t i = FEntries.size(); i-- > 0;)
            FNextUxx[i] = EndsWithName(FEntries[i].Name, CacheFileExt) ? i : FNextUxx[i + 1];
        for (size_t i = 0; i < FEntries.size(); ++i)
            if (FNextUxx[i] == i)
                FByStem.Insert(StemOf(FEntries[i].Name), i);
    }
    // The name table points into the entries.
    TCacheFolderListing(const TCacheFolderListing&) = delete;
    TCacheFolderListing& operator=(const TCacheFolderListing&) = delete;

    const TSearchRec* FirstMatch(const std::string& key) const
    {
        // Mostly the first match is "K.uxx" itself: so when no name before it begins with K.
        if (const size_t* plain = FByStem.Find(key)) {
            const size_t i = *plain;
            if (i == 0 || !StartsWithName(FEntries[i - 1].Name, key))
                return &FEntries[i];
        }
        // The folder search gives the names in the order of the case rule, so the names that begin
        // with the key stand together.
        const auto begin = std::lower_bound(
            FEntries.begin(), FEntries.end(), key,
            [](const TSearchRec& rec, const std::string& k) { return CompareNames(rec.Name, k) < 0; });
        const auto end = std::partition_point(begin, FEntries.end(),
                                              [&](const TSearchRec& rec) { return StartsWithName(rec.Name, key); });
        const size_t last = size_t(end - FEntries.begin());
        size_t i = FNextUxx[size_t(begin - FEntries.begin())];
        // The key and ".uxx" may not overlap: what stands before ".uxx" must begin with the key.
        while (i < last && !StartsWithName(StemOf(FEntries[i].Name), key))
            i = FNextUxx[i + 1];
        return i < last ? &FEntries[i] : nullptr;
    }

private:
    static std::string_view StemOf(std::string_view name) { return name.substr(0, name.size() - CacheFileExt.size()); }
    struct TStemOf {
        const std::vector<TSearchRec>* Entries;
        std::string_view operator()(size_t i) const { return StemOf((*Entries)[i].Name); }
    };

    std::vector<TSearchRec> FEntries;
    std::vector<size_t> FNextUxx;
    TNameTable<TStemOf> FByStem; // each stem K of a name "K.uxx", where the first of them stands
};

// The validate mode's deletions: each key deleted in memory, written as the flush policy says, and
// at the end of the pass. An index that cannot be rewritten stops the pass before the first.
class TValidateDeletions {
public:
    explicit TValidateDeletions(TIniBatch& index) : FIndex(index) {}

    void DeleteKeyAt(size_t i)
    {
        if (!FChecked) {
            FIndex.CheckUpdatable();
            FChecked = true;
        }
        if (FIndex.Pending() == 0)
            FPolicy.Started();
        FIndex.DeleteKeyAt(i);
        if (FPolicy.Due(FIndex.Pending(), FIndex.Section().Keys().size()))
            FIndex.Flush();
    }
    void Finish() { FIndex.Flush(); }

private:
    TIniBatch& FIndex;
    TFlushPolicy FPolicy;
    bool FChecked = false;
};

} // namespace

void TFormMain::RefreshCacheList(bool Validate)
{
    // 1. Clearing the list frees every line together with its key copy.
    if (FCacheCommand)
        FCacheCommand->ListRebuilt();
    ListBoxCache->clear();
    // 2.
    const std::string cacheFolder = GetCacheFolder();
    const std::string indexPath = cacheFolder + CacheIndexName;
    // 3.
    lblExtractTo->clear();
    // 4.
    TCacheLineGrouping grouping;
    TEntryLineTexts entryTexts;
    // 5. Only a name that nothing stands under is a missing index; anything else in its place that
    // is not a readable file raises its error here.
    const std::unique_ptr<TIniBatch> index = ReadCacheIndex(indexPath);
    if (!index) {
        SetStatusText(CacheStatusText(CacheNotFoundText, indexPath));
        return;
    }
    // 6. One reading of the index and one of the folder serve every key.
    const TIniSection& section = index->Section();
    const TCacheFolderListing folder(cacheFolder);
    TValidateDeletions deletions(*index);
    // 7.
    for (size_t i = 0; i < section.Keys().size(); ++i) {
        const std::string& key = section.Keys()[i];
        // 7.1 A key that is not a plain name has no cache file.
        const TSearchRec* match = IsPlainCacheKey(key) ? folder.FirstMatch(key) : nullptr;
        if (match && (match->Attr & faDirectory) == 0) {
            // 7.2
            if (grouping.SeparatorBefore(match->Time))
                AddCacheLine(*ListBoxCache, SeparatorLineText);
            AddCacheLine(*ListBoxCache, entryTexts.Text(match->Time, section.ReadStringAt(i, std::string())), &key);
        } else if (Validate) {
            // 7.3 A failure while reading the value or adding the log line is ignored.
            try {
                if (FResultsLog)
                    FResultsLog->append(ToDisplay(MissingEntryLogLine(section.ReadStringAt(i, std::string()), key)));
            } catch (const std::exception&) {
            }
            deletions.DeleteKeyAt(i);
        } else {
            // 7.4
            AddCacheLine(*ListBoxCache, MissingFileLineText(section.ReadStringAt(i, std::string())));
        }
    }
    // 8. The last deletions are written; nothing of the index is held.
    deletions.Finish();
    // 9.
    SetStatusText(CacheStatusText(CacheRefreshedText, indexPath));
}

void TFormMain::ButtonRefreshClick(QObject* /*Sender*/)
{
    RefreshCacheList(false);
}

void TFormMain::TabSheetCacheShow(QObject* /*Sender*/)
{
    ButtonRefreshClick(ButtonRefresh);
}

std::string TFormMain::ReadCacheEntry(const std::string& Key, bool Delete)
{
    // Within a command, its one reading of the index serves, and its deletions go in batches.
    if (FCacheCommand)
        return Delete ? FCacheCommand->TakeName(Key) : FCacheCommand->ReadName(Key);
    // 1.
    const std::string indexPath = GetCacheFolder() + CacheIndexName;
    // 2. Only a name that nothing stands under is a missing index.
    const std::unique_ptr<TIniBatch> index = ReadCacheIndex(indexPath);
    if (!index)
        return {};
    // 3.
    const std::string value = index->ReadString(Key, std::string());
    // 4.
    if (!value.empty() && Delete) {
        index->DeleteKey(Key);
        index->Flush();
    }
    // 5.
    return value;
}
