#pragma once
// One command of the cache tab over any number of lines, at a cost that grows with the lines alone:
// the index is read once and its deletions are written in batches; the cache folder and each
// destination folder are read once and kept current as files move, arrive and go; lines leave the
// list a batch at a time.
//
// The order that loses nothing: an index line is deleted only after its file has moved or gone, and
// a deletion is written at the latest after a batch of entries (256, or a sixteenth of the index's
// lines) or 250 ms, before any box is shown, and at the command's end. A crash leaves at most one batch of moved or
// deleted entries still in the index (they show as missing-file lines), never a cache file without its line. A batch
// that cannot be written leaves its entries in the index: their list lines become missing-file lines, and the next file
// that would move or go is refused until a write succeeds.

#include "cache/FolderListing.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QListWidget;
class QListWidgetItem;
class TFormMain;
class TIniBatch;

// The cache index, read once; nullptr when nothing stands under its name. Anything else in its
// place that is not a readable file raises "Could not read " and the path.
std::unique_ptr<TIniBatch> ReadCacheIndex(const std::string& indexPath);

// When the deletions held in memory are written: after 256 entries (or a sixteenth of the index's
// lines, where that is more) or 250 ms of work. Each write rewrites the whole index, so a batch that
// grows with the index keeps a whole-cache command to a few writes, and its cost linear.
class TFlushPolicy {
public:
    static constexpr size_t MaxPending = 256;
    static constexpr size_t LinesPerBatch = 16;
    static constexpr std::chrono::milliseconds MaxDelay{250};

    using TClock = std::chrono::steady_clock;

    // The first deletion of a batch was made.
    void Started(TClock::time_point now = TClock::now()) { FStart = now; }
    bool Due(size_t pending, size_t indexLines, TClock::time_point now = TClock::now()) const
    {
        const size_t batch = std::max(MaxPending, indexLines / LinesPerBatch);
        return pending > 0 && (pending >= batch || now - FStart >= MaxDelay);
    }

private:
    TClock::time_point FStart = TClock::now();
};

class TCacheCommand {
public:
    // A cache file found by the naming rule: its path as the rule builds it, the path on disk.
    struct TCacheFile {
        std::string Path;
        std::string Resolved;
        TSearchRec Entry;
        size_t Place = 0; // in the cache folder's listing
    };
    // A destination: whether an existing file stands under the name, and the path to write.
    struct TTarget {
        bool FileThere = false;
        std::string Resolved;
        TFolderListing* Listing = nullptr;
    };

    // Begins the command on the form's current cache folder; the form knows it until it ends.
    explicit TCacheCommand(TFormMain& form);
    // Writes what is still pending (a failure then goes unreported: call Finish to hear of it).
    ~TCacheCommand();
    TCacheCommand(const TCacheCommand&) = delete;
    TCacheCommand& operator=(const TCacheCommand&) = delete;

    // The form's dialogs; every box is preceded by the writing of the deletions made so far.
    IDialogs& Dialogs() { return *FDialogs; }
    const std::string& CacheFolder() const { return FCacheFolder; }
    const std::string& IndexPath() const { return FIndexPath; }

    // The file's own name for a key (empty without an index or without the key) and, with
    // TakeName, the deletion of its line when the name is not empty.
    std::string ReadName(const std::string& key);
    std::string TakeName(const std::string& key);

    // The key's cache file, when it is an existing file.
    std::optional<TCacheFile> FindCacheFile(const std::string& key);
    // A folder stands under the path (a link to one counts); each path is looked at once in a
    // command.
    bool IsFolder(const std::string& path);
    // Where a file of that name goes in the folder.
    TTarget Destination(const std::string& folder, const std::string& name);
    // The command moved, copied or deleted a file.
    void Moved(const TCacheFile& source, const TTarget& target);
    void Copied(const TCacheFile& source, const TTarget& target);
    void Deleted(const TCacheFile& source);

    // Before a file moves or goes whose index line goes with it: refuses an index that cannot be
    // rewritten, and writes the batch when it is due or when its last write failed ("Could not
    // update " and the path when it fails again).
    void BeforeIndexedChange();
    // The entry of the line at `row` is done; the line leaves the list once the batch that holds its
    // index deletion is written (or at the next write, when it had none to make).
    void LineDone(int row, bool indexLineTaken, const std::string& name);
    // Writes the batch when there is anything; a failure is kept for later, never raised.
    void FlushQuietly();

    // The multi-entry walk: the selected lines from the last to the first, passing over separator
    // lines; perLine runs for the others and counts when it returns; an error from one line goes to
    // onError and the walk goes on. Gives the count.
    int WalkSelectedLines(const std::function<void(int)>& perLine,
                          const std::function<void(const std::exception&)>& onError);

    // Ends the command: the last batch is written and the list set right; gives the failure's text
    // when index lines of moved or deleted files could not be removed.
    std::optional<std::string> Finish();
    // The list was rebuilt while the command ran: its lines are no longer the command's.
    void ListRebuilt();

private:
    struct TDoneLine {
        int Row;               // in the list as it was when the command began
        QListWidgetItem* Item; // to tell that the line is still the one
        bool IndexLineTaken;   // its index deletion is in the batch
        bool Kept = false;     // shown as a missing-file line after a failed write
        std::string Name;
    };

    TIniBatch* Index();
    TFolderListing& ListingFor(const std::string& folder);
    TFolderListing& CacheListing();
    void Flush(bool raise);
    void RemoveLines(const std::vector<size_t>& lines);
    int CountRemovedBelow(int row) const;
    void CompactSelection();
    void SetSelectionAside(const std::vector<int>& rows);
    void RestoreSelection();

    TFormMain& FForm;
    QListWidget& FList;
    TCacheCommand* FOuter;
    std::unique_ptr<IDialogs> FDialogs;
    std::string FCacheFolder;
    std::string FIndexPath;

    bool FIndexRead = false;
    std::unique_ptr<TIniBatch> FIndex;
    std::optional<std::string> FIndexError;
    bool FUpdatable = false;
    TFlushPolicy FPolicy;
    bool FFlushFailed = false;
    std::string FFailureText;

    std::unordered_map<std::string, std::unique_ptr<TFolderListing>> FListings; // by resolved folder
    std::unordered_map<std::string, TFolderListing*> FListingOf;                // by folder as given
    std::unordered_map<std::string, bool> FFolders;                             // IsFolder's answers
    TFolderListing* FCacheListing = nullptr;

    std::vector<TDoneLine> FLines;
    std::vector<int> FRemovedRows; // rows as they were when the command began, descending
    std::vector<int> FSelectedAside;
    bool FFinished = false;
};
