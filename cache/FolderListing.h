#pragma once
// One read of a folder that a command keeps current as it moves, copies and deletes files, so that
// its look-ups by name read no folder again.

#include "platform/FileSys.h"
#include "platform/Text.h"

#include <string>
#include <unordered_map>
#include <vector>

class TFolderListing {
public:
    // Reads the folder (a resolved path, with or without its trailing delimiter). A folder that is
    // not there gives an empty listing.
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

    // The command removed the entry of that exact name, or added one.
    void Remove(const std::string& exactName);
    void Add(TSearchRec entry);

private:
    static constexpr size_t None = size_t(-1);

    std::string FFolder;
    std::vector<TSearchRec> FEntries;
    std::vector<bool> FGone;
    std::vector<size_t> FNextSame; // the next entry of the same name by the case rule, in folder order
    std::unordered_map<std::string, size_t, TNameHash, TNameEqual> FFirst;
};
