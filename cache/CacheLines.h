#pragma once
// The lines of the cache list and what the cache commands share: the line kinds and their texts,
// the grouping by time, the key rule and the cache-file naming rule. The rules that need no widget
// are plain functions.

#include "cache/Destinations.h"
#include "platform/Types.h"

#include <QListWidget>

#include <functional>
#include <optional>
#include <string>

inline const std::string CacheSection = "Cache";
inline const std::string CacheIndexName = "Cache.ini";
inline const std::string CacheFileExt = ".uxx";
inline const std::string SeparatorLineText = "------------";
inline const std::string MissingFileLinePrefix = "* <File Missing> * - ";

// ---- Rules without a widget ----------------------------------------------------------------------

// An entry line: the file's date as " mm/dd/yy hh:nn:ss", " - ", the file's own name.
std::string EntryLineText(TDateTime date, const std::string& name);
// The same texts for the entry lines of one refresh, each date formatted once for a run of lines
// of that date (files that arrive together share it).
class TEntryLineTexts {
public:
    std::string Text(TDateTime date, const std::string& name);

private:
    std::optional<TDateTime> FDate;
    std::string FDateText;
};
// A missing-file line: "* <File Missing> * - " and the file's own name.
std::string MissingFileLineText(const std::string& name);

// More than 5 whole minutes between two dates (days as doubles).
bool MoreThanFiveMinutesApart(TDateTime a, TDateTime b);

// The grouping of one refresh: an entry line gets a separator before it when the entry line added
// before it (missing-file lines do not count) is more than 5 whole minutes away.
class TCacheLineGrouping {
public:
    // Whether the entry dated `date` gets a separator; it becomes the previous date.
    bool SeparatorBefore(TDateTime date);

private:
    std::optional<TDateTime> FPrevious;
};

// "Selected entry "name" is not found in the cache folder.  You may need to validate your cache."
std::string EntryNotFoundText(const std::string& name);

// A key from which a cache file path may be built: no path delimiter ("/" or "\"), "..", "*" or "?".
bool IsPlainCacheKey(const std::string& key);

// The naming rule of the key's cache file: K ".uxx" when `isFile` accepts it, else the first
// K "-" N ".uxx" for N from 0 to 99 that it accepts; empty when it accepts none.
std::string CacheFileNameOf(const std::string& key, const std::function<bool(const std::string&)>& isFile);

// The key's cache file in folder C (ending with a delimiter) by that rule, each name tested as a
// file on disk; the plain name when none is there. A key that is not plain gives the empty text,
// which names no file.
std::string FindCacheFile(const std::string& CacheFolder, const std::string& Key);

// ---- The lines in the list -------------------------------------------------------------------------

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
// Makes the line a missing-file line of that name: its key copy is released.
void MakeMissingFileLine(QListWidgetItem& item, const std::string& name);
// Releases the key copies of all lines (the lines stay).
void ReleaseCacheKeys(QListWidget& list);
