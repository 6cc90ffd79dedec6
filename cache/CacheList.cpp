#include "main/FormMain.h"

#include "cache/CacheLines.h"
#include "platform/DateTime.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace {

const std::string CacheFileExt = ".uxx";
const std::string EntryDatePattern = " mm/dd/yy hh:nn:ss";
const std::string EntryNameSeparator = " - ";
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

// More than 5 whole minutes between two dates.
bool FarApart(TDateTime a, TDateTime b)
{
    return std::trunc(std::fabs(a - b) * 1440.0) > 5.0;
}

// Ignoring the case of A to Z.
bool SameTextAt(std::string_view text, size_t pos, std::string_view part)
{
    if (text.size() < pos + part.size())
        return false;
    for (size_t i = 0; i < part.size(); ++i) {
        char a = text[pos + i];
        char b = part[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

struct TTextHash {
    size_t operator()(std::string_view text) const
    {
        uint64_t hash = 14695981039346656037ull;
        for (char c : text) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
            hash = (hash ^ uint8_t(c)) * 1099511628211ull;
        }
        return size_t(hash);
    }
};

struct TSameText {
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() == b.size() && SameTextAt(a, 0, b);
    }
};

bool StartsWithText(const std::string& text, const std::string& prefix)
{
    return SameTextAt(text, 0, prefix);
}

bool EndsWithText(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && SameTextAt(text, text.size() - suffix.size(), suffix);
}

// One read of the cache folder, giving for each key the first entry that the folder search returns
// for the pattern K "*.uxx" (any name that begins with K and ends with ".uxx", ignoring case).
class TCacheFolderListing {
public:
    explicit TCacheFolderListing(const std::string& folder)
        : FEntries(ReadDirectory(ExcludeTrailingPathDelimiter(ResolvePath(folder))))
    {
        // For each place in the folder's order, the next name ending with ".uxx"; and for each name
        // "K.uxx", where the first of that name stands.
        FNextUxx.assign(FEntries.size() + 1, FEntries.size());
        FByStem.reserve(FEntries.size());
        for (size_t i = FEntries.size(); i-- > 0;)
            FNextUxx[i] = EndsWithText(FEntries[i].Name, CacheFileExt) ? i : FNextUxx[i + 1];
        for (size_t i = 0; i < FEntries.size(); ++i)
            if (FNextUxx[i] == i) {
                const std::string_view name = FEntries[i].Name;
                FByStem.try_emplace(name.substr(0, name.size() - CacheFileExt.size()), i);
            }
    }
    // The name table points into the entries.
    TCacheFolderListing(const TCacheFolderListing&) = delete;
    TCacheFolderListing& operator=(const TCacheFolderListing&) = delete;

    const TSearchRec* FirstMatch(const std::string& key) const
    {
        // Mostly the first match is "K.uxx" itself: so when no name before it begins with K.
        const auto plain = FByStem.find(std::string_view(key));
        if (plain != FByStem.end()) {
            const size_t i = plain->second;
            if (i == 0 || !StartsWithText(FEntries[i - 1].Name, key))
                return &FEntries[i];
        }
        // The folder search gives the names sorted ignoring case, so the names that begin with the
        // key stand together.
        const auto begin = std::lower_bound(
            FEntries.begin(), FEntries.end(), key,
            [](const TSearchRec& rec, const std::string& k) { return CompareTextAscii(rec.Name, k) < 0; });
        const auto end = std::partition_point(begin, FEntries.end(),
                                              [&](const TSearchRec& rec) { return StartsWithText(rec.Name, key); });
        const size_t last = size_t(end - FEntries.begin());
        size_t i = FNextUxx[size_t(begin - FEntries.begin())];
        // The key and ".uxx" may not overlap.
        while (i < last && FEntries[i].Name.size() < key.size() + CacheFileExt.size())
            i = FNextUxx[i + 1];
        return i < last ? &FEntries[i] : nullptr;
    }

private:
    std::vector<TSearchRec> FEntries;
    std::vector<size_t> FNextUxx;
    std::unordered_map<std::string_view, size_t, TTextHash, TSameText> FByStem;
};

} // namespace

void TFormMain::RefreshCacheList(bool Validate)
{
    // 1.
    ReleaseCacheKeys(*ListBoxCache);
    ListBoxCache->clear();
    // 2.
    const std::string cacheFolder = GetCacheFolder();
    const std::string indexPath = cacheFolder + CacheIndexName;
    // 3.
    lblExtractTo->clear();
    // 4.
    std::optional<TDateTime> previousDate;
    // 5.
    if (!FileExists(indexPath)) {
        SetStatusText(CacheStatusText(CacheNotFoundText, indexPath));
        return;
    }
    // 6. One reading of the index and one of the folder serve every key.
    TIniFile index(indexPath);
    TIniSection section = index.ReadSectionSnapshot(CacheSection);
    const TCacheFolderListing folder(cacheFolder);
    // 7.
    for (size_t i = 0; i < section.Keys().size(); ++i) {
        const std::string& key = section.Keys()[i];
        // 7.1 A key that is not a plain name has no cache file.
        const TSearchRec* match = IsPlainCacheKey(key) ? folder.FirstMatch(key) : nullptr;
        const bool present = match && (match->Attr & faDirectory) == 0;
        const std::string value = section.ReadStringAt(i, std::string());
        if (present) {
            // 7.2
            if (previousDate && FarApart(match->Time, *previousDate))
                AddCacheLine(*ListBoxCache, SeparatorLineText);
            AddCacheLine(*ListBoxCache, FormatDateTime(EntryDatePattern, match->Time) + EntryNameSeparator + value,
                         &key);
            previousDate = match->Time;
        } else if (Validate) {
            // 7.3
            try {
                if (FResultsLog)
                    FResultsLog->append(ToDisplay(MissingEntryLogLine(value, key)));
            } catch (...) {
            }
            section.ForgetKeyAt(i);
            index.DeleteKey(CacheSection, key); // written at once
        } else {
            // 7.4
            AddCacheLine(*ListBoxCache, MissingFileLinePrefix + value);
        }
    }
    // 8. The index is closed: nothing of it is held.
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
    // 1.
    const std::string indexPath = GetCacheFolder() + CacheIndexName;
    // 2.
    if (!FileExists(indexPath))
        return {};
    // 3., 4. A value that is not empty loses its line, in the same reading of the index.
    TIniFile index(indexPath);
    if (Delete)
        return index.TakeString(CacheSection, Key, std::string());
    // 5.
    return index.ReadString(CacheSection, Key, std::string());
}

std::string FindCacheFile(const std::string& CacheFolder, const std::string& Key)
{
    // No path is built from a key that is not a plain name.
    if (!IsPlainCacheKey(Key))
        return {};
    // 1.
    const std::string plain = CacheFolder + Key + CacheFileExt;
    if (FileExists(plain))
        return plain;
    // 2.
    for (int n = 0; n <= 99; ++n) {
        const std::string numbered = CacheFolder + Key + "-" + std::to_string(n) + CacheFileExt;
        if (FileExists(numbered))
            return numbered;
    }
    // 3.
    return plain;
}
