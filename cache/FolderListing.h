#pragma once
// The listings of the cache commands: a table of names by the case rule, and one read of a folder
// that a command keeps current as it moves, copies and deletes files, so that its look-ups by name
// read no folder again.

#include "platform/FileSys.h"
#include "platform/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A hashed table of names by the one case rule, for the listings of the cache commands: each name
// is held as a number (a place in the caller's own list of names), and the caller tells the name
// of a number. Open addressing over a power of two, at most half full: a look-up reads one slot or
// a few in a row, and one name.
template <class TNameOf>
class TNameTable {
public:
    static constexpr size_t None = size_t(-1);

    // `nameOf(number)` gives the name of a number held.
    TNameTable(size_t expected, TNameOf nameOf) : FNameOf(std::move(nameOf))
    {
        size_t size = 16;
        while (size < 2 * expected)
            size *= 2;
        FSlots.assign(size, TSlot{});
    }

    // The number held for the name, or nullptr.
    const size_t* Find(std::string_view name) const
    {
        const TSlot& slot = FSlots[SlotOf(name, TNameHash{}(name))];
        return slot.Number == None ? nullptr : &slot.Number;
    }
    // The number held for the name; when there is none, `number` is held for it. The second part
    // tells whether it was. The reference lasts until the next insertion.
    std::pair<size_t&, bool> Insert(std::string_view name, size_t number)
    {
        const size_t hash = TNameHash{}(name);
        size_t at = SlotOf(name, hash);
        if (FSlots[at].Number != None)
            return {FSlots[at].Number, false};
        FSlots[at] = TSlot{hash, number};
        if (2 * ++FCount > FSlots.size()) {
            Grow();
            at = SlotOf(name, hash);
        }
        return {FSlots[at].Number, true};
    }

private:
    struct TSlot {
        size_t Hash = 0;
        size_t Number = None;
    };

    size_t SlotOf(std::string_view name, size_t hash) const
    {
        const size_t mask = FSlots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const TSlot& slot = FSlots[i];
            if (slot.Number == None || (slot.Hash == hash && SameName(FNameOf(slot.Number), name)))
                return i;
        }
    }

    void Grow()
    {
        std::vector<TSlot> old(FSlots.size() * 2, TSlot{});
        old.swap(FSlots);
        const size_t mask = FSlots.size() - 1;
        for (const TSlot& slot : old) {
            if (slot.Number == None)
                continue;
            size_t i = slot.Hash & mask;
            while (FSlots[i].Number != None)
                i = (i + 1) & mask;
            FSlots[i] = slot;
        }
    }

    TNameOf FNameOf;
    std::vector<TSlot> FSlots;
    size_t FCount = 0;
};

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
    struct TEntryName {
        const std::vector<TSearchRec>* Entries;
        std::string_view operator()(size_t i) const { return (*Entries)[i].Name; }
    };

    std::string FFolder;
    std::vector<TSearchRec> FEntries;
    std::vector<TLink> FLinks;
    TNameTable<TEntryName> FFirst; // each name's first entry
};
