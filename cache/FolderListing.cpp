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
      FEntries(ReadDirectory(ExcludeTrailingPathDelimiter(resolvedFolder)))
{
    FGone.assign(FEntries.size(), false);
    FNextSame.assign(FEntries.size(), None);
    FFirst.reserve(FEntries.size());
    // Walked from the last entry back, so that each name's chain runs in the folder's order.
    for (size_t i = FEntries.size(); i-- > 0;) {
        const auto [first, added] = FFirst.try_emplace(FEntries[i].Name, i);
        if (!added) {
            FNextSame[i] = first->second;
            first->second = i;
        }
    }
}

const TSearchRec* TFolderListing::Find(const std::string& name) const
{
    const auto first = FFirst.find(name);
    if (first == FFirst.end())
        return nullptr;
    const TSearchRec* found = nullptr;
    for (size_t i = first->second; i != None; i = FNextSame[i]) {
        if (FGone[i])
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

void TFolderListing::Remove(const std::string& exactName)
{
    const auto first = FFirst.find(exactName);
    if (first == FFirst.end())
        return;
    for (size_t i = first->second; i != None; i = FNextSame[i])
        if (!FGone[i] && FEntries[i].Name == exactName) {
            FGone[i] = true;
            return;
        }
}

void TFolderListing::Add(TSearchRec entry)
{
    const size_t index = FEntries.size();
    FEntries.push_back(std::move(entry));
    FGone.push_back(false);
    FNextSame.push_back(None);
    const TSearchRec& added = FEntries[index];
    const auto [first, isNew] = FFirst.try_emplace(added.Name, index);
    if (isNew)
        return;
    // Into its name's chain at its place in the folder's order.
    if (Before(added, FEntries[first->second])) {
        FNextSame[index] = first->second;
        first->second = index;
        return;
    }
    size_t at = first->second;
    while (FNextSame[at] != None && !Before(added, FEntries[FNextSame[at]]))
        at = FNextSame[at];
    FNextSame[index] = FNextSame[at];
    FNextSame[at] = index;
}
