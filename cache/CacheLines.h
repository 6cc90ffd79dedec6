#pragma once
// The lines of the cache list and what the cache commands share: the line kinds, the key rule,
// the cache-file naming rule, the extension table, and the walk over the selected lines.

#include "main/GameKind.h"

#include <QListWidget>

#include <exception>
#include <functional>
#include <string>

inline const std::string CacheSection = "Cache";
inline const std::string CacheIndexName = "Cache.ini";
inline const std::string SeparatorLineText = "------------";
inline const std::string MissingFileLinePrefix = "* <File Missing> * - ";

// "Selected entry "name" is not found in the cache folder.  You may need to validate your cache."
std::string EntryNotFoundText(const std::string& name);
// The file's own name as a line shows it: the text after its first "- " (all of it when none).
std::string LineFileName(const QListWidgetItem& item);

// The line's text as bytes, and its own copy of its CacheKey (empty when it has none).
std::string CacheLineText(const QListWidgetItem& item);
bool HasCacheKey(const QListWidgetItem& item);
std::string CacheKeyOf(const QListWidgetItem& item);
// A line without a key whose text begins with "-".
bool IsSeparatorLine(const QListWidgetItem& item);
// Adds a line; with a key for an entry line.
void AddCacheLine(QListWidget& list, const std::string& text, const std::string* key = nullptr);
// Releases the key copies of all lines (the lines stay).
void ReleaseCacheKeys(QListWidget& list);
// Releases the line's key copy and deletes the line.
void DeleteCacheLine(QListWidget& list, int index);

// A key from which a cache file path may be built: no path delimiter ("/" or "\"), "..", "*" or "?".
bool IsPlainCacheKey(const std::string& key);

// The key's cache file in folder C (ending with a delimiter): C K ".uxx", else the first existing
// C K "-" N ".uxx" for N from 0 to 99, else the plain name. A key that is not plain gives the empty
// text, which names no file.
std::string FindCacheFile(const std::string& CacheFolder, const std::string& Key);

// The content folder for an extension (".utx" or "utx") and a game kind, or empty.
std::string GetFolderForExtension(TGameKind Kind, const std::string& Extension);

// The multi-entry walk: the lines from the last to the first, passing over separator lines and
// lines that are not selected; perLine runs for the others and counts when it returns; an error
// from one line goes to onError and the walk goes on. Gives the count.
int WalkSelectedCacheLines(QListWidget& list, const std::function<void(int)>& perLine,
                           const std::function<void(const std::exception&)>& onError);
