/*
 * Builds the texts of the cache list's lines, stores them in list items and finds the cache file
 * that belongs to a key. Each item holds its text twice, as display text and as raw bytes under a
 * private role, and readers such as LineFileName and IsSeparatorLine go by the bytes. An entry
 * line also holds its key under a second role, and having that value, not what it contains, is
 * what makes HasCacheKey true.
 */
#include "cache/CacheLines.h"

#include "platform/DateTime.h"
#include "platform/FileSys.h"
#include "platform/Text.h"

#include <QByteArray>
#include <QSignalBlocker>

#include <cmath>
#include <memory>

namespace {
constexpr int CacheKeyRole = Qt::UserRole;      // QByteArray: the line's own copy of its CacheKey
constexpr int CacheLineRole = Qt::UserRole + 1; // QByteArray: the line's text as bytes

const std::string EntryDatePattern = " mm/dd/yy hh:nn:ss";
const std::string EntryNameSeparator = " - ";
constexpr int HighestFileNumber = 99;

std::string BytesOf(const QVariant& value)
{
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QByteArray BytesFor(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}
} // namespace

std::string EntryLineText(TDateTime date, const std::string& name)
{
    return FormatDateTime(EntryDatePattern, date) + EntryNameSeparator + name;
}

std::string TEntryLineTexts::Text(TDateTime date, const std::string& name)
{
    // An empty FDate differs from every date, so the first call always formats.
    if (FDate != date) {
        FDate = date;
        FDateText = FormatDateTime(EntryDatePattern, date);
    }
    return FDateText + EntryNameSeparator + name;
}

std::string MissingFileLineText(const std::string& name)
{
    return MissingFileLinePrefix + name;
}

bool MoreThanFiveMinutesApart(TDateTime a, TDateTime b)
{
    // Dates count in days, so the factor 1440 gives minutes, and the fraction is cut off before
    // the test: 5.5 minutes becomes 5 and is not apart, 6.5 becomes 6 and is.
    return std::trunc(std::fabs(a - b) * 1440.0) > 5.0;
}

bool TCacheLineGrouping::SeparatorBefore(TDateTime date)
{
    const bool separator = FPrevious && MoreThanFiveMinutesApart(date, *FPrevious);
    // Stored whether or not a separator is due, so entries 4 minutes apart stay in one group
    // however long the run.
    FPrevious = date;
    return separator;
}

std::string EntryNotFoundText(const std::string& name)
{
    return "Selected entry \"" + name + "\" is not found in the cache folder.  You may need to validate your cache.";
}

bool IsPlainCacheKey(const std::string& key)
{
    // One pass over the key, as every key of the index is tested.
    for (size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        // Only two dots in a row are refused: "a.b" passes, "a..b" does not. An empty key passes
        // too.
        if (c == '/' || c == '\\' || c == '*' || c == '?' || (c == '.' && i + 1 < key.size() && key[i + 1] == '.'))
            return false;
    }
    return true;
}

// For key "A" it tries A.uxx, then A-0.uxx up to A-99.uxx, and stops at the first hit. The
// accepted name is thus the last one passed to isFile, which lets TCacheCommand::FindCacheFile
// keep the entry its callback found.
std::string CacheFileNameOf(const std::string& key, const std::function<bool(const std::string&)>& isFile)
{
    // 1.
    std::string name = key + CacheFileExt;
    if (isFile(name))
        return name;
    // 2.
    for (int n = 0; n <= HighestFileNumber; ++n) {
        name = key + "-" + std::to_string(n) + CacheFileExt;
        if (isFile(name))
            return name;
    }
    return {};
}

std::string FindCacheFile(const std::string& CacheFolder, const std::string& Key)
{
    // No path is built from a key that is not a plain name.
    if (!IsPlainCacheKey(Key))
        return {};
    const std::string name = CacheFileNameOf(
        Key, [&](const std::string& candidate) { return FileExists(CacheFolder + candidate); });
    // 3.
    return CacheFolder + (name.empty() ? Key + CacheFileExt : name);
}

std::string LineFileName(const QListWidgetItem& item)
{
    const std::string text = CacheLineText(item);
    // The first match counts, so a file name that itself contains "- " comes back whole.
    const auto pos = text.find("- ");
    return pos == std::string::npos ? text : text.substr(pos + 2);
}

std::string CacheLineText(const QListWidgetItem& item)
{
    return BytesOf(item.data(CacheLineRole));
}

bool HasCacheKey(const QListWidgetItem& item)
{
    return item.data(CacheKeyRole).isValid();
}

std::string CacheKeyOf(const QListWidgetItem& item)
{
    return BytesOf(item.data(CacheKeyRole));
}

bool IsSeparatorLine(const QListWidgetItem& item)
{
    // A missing-file line has no key either, but begins with "*".
    return !HasCacheKey(item) && StartsWith(CacheLineText(item), "-");
}

void AddCacheLine(QListWidget& list, const std::string& text, const std::string* key)
{
    auto item = std::make_unique<QListWidgetItem>(ToDisplay(text));
    item->setData(CacheLineRole, BytesFor(text));
    if (key)
        item->setData(CacheKeyRole, BytesFor(*key));
    list.addItem(item.release()); // the list owns its lines
}

void MakeMissingFileLine(QListWidgetItem& item, const std::string& name)
{
    const std::string text = MissingFileLineText(name);
    // An invalid QVariant, unlike an empty byte array, makes HasCacheKey false.
    item.setData(CacheKeyRole, QVariant());
    item.setData(CacheLineRole, BytesFor(text));
    item.setText(ToDisplay(text));
}

void ReleaseCacheKeys(QListWidget& list)
{
    // The key copies are not shown, so the view need not hear of each one.
    const QSignalBlocker quiet(list.model());
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setData(CacheKeyRole, QVariant());
}
