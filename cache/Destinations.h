#pragma once
// Where an extracted file goes, and the checks of the names that build its path: plain functions
// that need no window.

#include "main/GameKind.h"

#include <functional>
#include <string>

// The content folder for an extension (".utx" or "utx") and a game kind, or empty.
std::string GetFolderForExtension(TGameKind Kind, const std::string& Extension);

// The folder into which a file of that name is extracted: the mod folder (ending with a delimiter)
// and the table's folder for the name's extension, when `isFolder` says that it is a folder;
// otherwise the game folder and the table's folder, untested.
std::string ExtractFolderOf(const std::string& modFolder, const std::string& gameFolder, TGameKind kind,
                            const std::string& fileName, const std::function<bool(const std::string&)>& isFolder);

// The game's own folder for the file's type: the game folder and the table's folder.
std::string DefaultExtractFolder(const std::string& gameFolder, TGameKind kind, const std::string& fileName);

// A folder stands under the path: its attributes can be read and hold the directory bit (a link
// to a folder counts).
bool IsExistingFolder(const std::string& path);

// A folder and a name with exactly one delimiter between them.
std::string DestinationPath(const std::string& folder, const std::string& name);

// A file name from the index that may be joined to a folder: no delimiter ("/" or "\"), no
// wildcard, not "." or "..".
bool IsPlainFileName(const std::string& name);

// The name's extension is ".u", ignoring case.
bool IsCodePackage(const std::string& name);

// An error text that marks a skip the user chose: it begins with "Skipping file", ignoring case.
bool IsSkipText(const std::string& message);
