#include "cache/FolderListing.h"

#include "platform/Paths.h"

namespace {

// The folder search's order: by name under the case rule, then by bytes.
bool Before(const TSearchRec& a, const TSearchRec& b)
{
    const int c = CompareNames(a.Name, b.Name);
    return c != 0 ? c < 0 : a.Name < b.Name;
}

} // namespace

TFolderListing::TFolderListing(const std::string& resolvedFolder)
    : FFolder(IncludeTrailingPathDelimiter(resolvedFolder)),
      FEntries(ReadDirectoryKinds(ExcludeTrailingPathDelimiter(resolvedFolder)))
{
    FLinks.assign(FEntries.size(), TLink{});
    size_t size = 16;
    while (size < 2 * FEntries.size())
        size *= 2;
    FSlots.assign(size, TSlot{});
    // Walked from the last entry back, so that each name's chain runs in the folder's order.
    for (size_t i = FEntries.size(); i-- > 0;) {
        const size_t hash = TNameHash{}(FEntries[i].Name);
        TSlot& slot = FSlots[SlotOf(FEntries[i].Name, hash)];
        if (slot.First == None) {
            slot = TSlot{hash, i};
            ++FNames;
        } else {
            FLinks[i].Next = slot.First;
            slot.First = i;
        }
    }
}

size_t TFolderListing::SlotOf(std::string_view name, size_t hash) const
{
    const size_t mask = FSlots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = FSlots[i];
        if (slot.First == None || (slot.Hash == hash && SameName(FEntries[slot.First].Name, name)))
            return i;
    }
}

void TFolderListing::Grow()
{
    std::vector<TSlot> old(FSlots.size() * 2, TSlot{});
    old.swap(FSlots);
    const size_t mask = FSlots.size() - 1;
    for (const TSlot& slot : old) {
        if (slot.First == None)
            continue;
        size_t i = slot.Hash & mask;
        while (FSlots[i].First != None)
            i = (i + 1) & mask;
        FSlots[i] = slot;
    }
}

const TSearchRec* TFolderListing::Find(const std::string& name) const
{
    const TSlot& slot = FSlots[SlotOf(name, TNameHash{}(name))];
    const TSearchRec* found = nullptr;
    for (size_t i = slot.First; i != None; i = FLinks[i].Next) {
        if (FLinks[i].Gone)
            continue;
        if (FEntries[i].Name == name)
            return &FEntries[i];
        if (!found)
            found = &FEntries[i];
    }
    return found;
}

bool TFolderListing::IsFile(const TSearchRec& entry) const
{
    if ((entry.Attr & faDirectory) != 0)
        return false;
    // A link counts when it leads to a file; links are few, so this look-up is rare.
    return (entry.Attr & faSymLink) == 0 || FileExists(FFolder + entry.Name);
}

const TSearchRec* TFolderListing::FindFile(const std::string& name) const
{
    const TSearchRec* entry = Find(name);
    return entry && IsFile(*entry) ? entry : nullptr;
}

void TFolderListing::Add(TSearchRec entry)
{
    const size_t index = FEntries.size();
    const size_t hash = TNameHash{}(entry.Name);
    FEntries.push_back(std::move(entry));
    FLinks.push_back(TLink{});
    const TSearchRec& added = FEntries[index];
    TSlot& slot = FSlots[SlotOf(added.Name, hash)];
    if (slot.First == None) {
        slot = TSlot{hash, index};
        if (2 * ++FNames > FSlots.size())
            Grow();
        return;
    }
    // Into its name's chain at its place in the folder's order.
    if (Before(added, FEntries[slot.First])) {
        FLinks[index].Next = slot.First;
        slot.First = index;
        return;
    }
    size_t at = slot.First;
    while (FLinks[at].Next != None && !Before(added, FEntries[FLinks[at].Next]))
        at = FLinks[at].Next;
    FLinks[index].Next = FLinks[at].Next;
    FLinks[at].Next = index;
}
