#include "cache/CacheLines.h"

#include "platform/Text.h"

#include <QByteArray>
#include <QItemSelectionModel>

#include <QSignalBlocker>
#include <algorithm>
#include <vector>

namespace {
constexpr int CacheKeyRole = Qt::UserRole;      // QByteArray: the line's own copy of its CacheKey
constexpr int CacheLineRole = Qt::UserRole + 1; // QByteArray: the line's text as bytes

std::string BytesOf(const QVariant& value)
{
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}
} // namespace

std::string EntryNotFoundText(const std::string& name)
{
    return "Selected entry \"" + name + "\" is not found in the cache folder.  You may need to validate your cache.";
}

std::string LineFileName(const QListWidgetItem& item)
{
    const std::string text = CacheLineText(item);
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
    return !HasCacheKey(item) && StartsWith(CacheLineText(item), "-");
}

void AddCacheLine(QListWidget& list, const std::string& text, const std::string* key)
{
    auto item = std::make_unique<QListWidgetItem>(ToDisplay(text));
    item->setData(CacheLineRole, QByteArray(text.data(), qsizetype(text.size())));
    if (key)
        item->setData(CacheKeyRole, QByteArray(key->data(), qsizetype(key->size())));
    list.addItem(item.release()); // the list owns its lines
}

void ReleaseCacheKeys(QListWidget& list)
{
    // The key copies are not shown, so the view need not hear of each one.
    const QSignalBlocker quiet(list.model());
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setData(CacheKeyRole, QVariant());
}

void DeleteCacheLine(QListWidget& list, int index)
{
    std::unique_ptr<QListWidgetItem> line(list.takeItem(index));
}

bool IsPlainCacheKey(const std::string& key)
{
    return key.find_first_of("/\\*?") == std::string::npos && key.find("..") == std::string::npos;
}

int WalkSelectedCacheLines(QListWidget& list, const std::function<void(int)>& perLine,
                           const std::function<void(const std::exception&)>& onError)
{
    // The selected lines, taken once, from the last to the first: removing a line during the walk
    // moves only lines already visited.
    std::vector<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int count = 0;
    for (const int i : rows) {
        const QListWidgetItem* item = list.item(i);
        if (!item || IsSeparatorLine(*item))
            continue;
        try {
            perLine(i);
            ++count;
        } catch (const std::exception& error) {
            onError(error);
        }
    }
    return count;
}
