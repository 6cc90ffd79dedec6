#pragma once
// One read of a folder that a command keeps current as it moves, copies and deletes files, so that
// its look-ups by name read no folder again.

#include "platform/FileSys.h"
#include "platform/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TFolderListing {
public:
    // Reads the folder's names and kinds (a resolved path, with or without its trailing delimiter).
    // A folder that is not there gives an empty listing.
    explicit TFolderListing(const std::string& resolvedFolder);
    TFolderListing(const TFolderListing&) = delete;
    TFolderListing& operator=(const TFolderListing&) = delete;

    // The folder, ending with a delimiter.
    const std::string& Folder() const { return FFolder; }

    // The entry that resolving Folder() + name would reach: the exact name, else the first entry in
    // the folder's order that is the same name by the case rule; nullptr when there is none.
    const TSearchRec* Find(const std::string& name) const;
    // The entry is an existing file in the sense of the file test: not a folder, and for a link, one
    // that leads to a file.
    bool IsFile(const TSearchRec& entry) const;
    // The file that `name` reaches, when it is an existing file; nullptr otherwise.
    const TSearchRec* FindFile(const std::string& name) const;

    // Where an entry that Find gave stands in the listing: its place stays while the listing lives.
    size_t PlaceOf(const TSearchRec& entry) const { return size_t(&entry - FEntries.data()); }

    // The command removed the entry at that place, or added one.
    void RemoveAt(size_t place) { FLinks.at(place).Gone = true; }
    void Add(TSearchRec entry);

private:
    static constexpr size_t None = size_t(-1);

    // One entry's place in the chain of its name (the entries that are the same name by the case
    // rule, in folder order).
    struct TLink {
        size_t Next = None;
        bool Gone = false;
    };
    // A name's slot in the table of names: its hash and the first entry of its chain.
    struct TSlot {
        size_t Hash = 0;
        size_t First = None;
    };

    // The slot of the name: its own, or the empty one where it would go.
    size_t SlotOf(std::string_view name, size_t hash) const;
    void Grow();

    std::string FFolder;
    std::vector<TSearchRec> FEntries;
    std::vector<TLink> FLinks;
    // Open addressing over a power of two, at most half full: a look-up reads one slot or a few in
    // a row, and one entry's name.
    std::vector<TSlot> FSlots;
    size_t FNames = 0;
};
