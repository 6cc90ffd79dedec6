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
      FEntries(ReadDirectoryKinds(ExcludeTrailingPathDelimiter(resolvedFolder))), FLinks(FEntries.size()),
      FFirst(FEntries.size(), TEntryName{&FEntries})
{
    // Walked from the last entry back, so that each name's chain runs in the folder's order.
    for (size_t i = FEntries.size(); i-- > 0;) {
        auto [first, added] = FFirst.Insert(FEntries[i].Name, i);
        if (!added) {
            FLinks[i].Next = first;
            first = i;
        }
    }
}

const TSearchRec* TFolderListing::Find(const std::string& name) const
{
    const size_t* first = FFirst.Find(name);
    const TSearchRec* found = nullptr;
    for (size_t i = first ? *first : None; i != None; i = FLinks[i].Next) {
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
    FEntries.push_back(std::move(entry));
    FLinks.push_back(TLink{});
    const TSearchRec& added = FEntries[index];
    auto [first, isNew] = FFirst.Insert(added.Name, index);
    if (isNew)
        return;
    // Into its name's chain at its place in the folder's order.
    if (Before(added, FEntries[first])) {
        FLinks[index].Next = first;
        first = index;
        return;
    }
    size_t at = first;
    while (FLinks[at].Next != None && !Before(added, FEntries[FLinks[at].Next]))
        at = FLinks[at].Next;
    FLinks[index].Next = FLinks[at].Next;
    FLinks[at].Next = index;
}
