#include "main/FormMain.h"

#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <span>

namespace {

const std::string ExtractToLabelText = "Selected item will extract to: ";

struct TExtensionRow {
    const char* Key;
    const char* Folder;
};

// Kinds 0 and 2.
constexpr TExtensionRow KestrunRows[] = {
    {"ukx", "Animations"},   {"ifr", "ForceFeedback"}, {"rom", "Maps"},   {"ogg", "Music"},    {"uax", "Sounds"},
    {"usx", "StaticMeshes"}, {"u", "System"},          {"int", "System"}, {"utx", "Textures"},
};

// Kind 1.
constexpr TExtensionRow FraymoorRows[] = {
    {"rom", "Maps"},
    {"umx", "Music"},
    {"uax", "Sounds"},
    {"utx", "Textures"},
};

std::span<const TExtensionRow> RowsOf(TGameKind Kind)
{
    switch (Kind) {
    case gkKestrun:
    case gkGrimmerdeep: return KestrunRows;
    case gkFraymoor: return FraymoorRows;
    default: return {};
    }
}

// Folder and name with exactly one delimiter between them.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    return IncludeTrailingPathDelimiter(folder) + name;
}

} // namespace

std::string GetFolderForExtension(TGameKind Kind, const std::string& Extension)
{
    // 1.
    std::string key;
    for (const char c : Extension)
        if (c != '.')
            key += c;
    // 2.
    key = AsciiLower(key);
    // 3.
    for (const TExtensionRow& row : RowsOf(Kind))
        if (key == row.Key)
            return row.Folder;
    return {};
}

std::string TFormMain::GetExtractFolder(const std::string& FileName) const
{
    // 1. An extension holding a delimiter has no row, so the delimiter needs no test of its own.
    const std::string extension = ExtractFileExt(FileName);
    // 2.
    const std::string folder = GetFolderForExtension(FGameKind, extension);
    // 3.
    std::string result = GetModFolder() + folder;
    // 4.
    const int64_t attr = FileGetAttr(result);
    if (attr == -1 || (attr & faDirectory) == 0)
        result = FGameFolder + folder;
    // 5.
    return result;
}

void TFormMain::ListBoxCacheClick(QObject* /*Sender*/)
{
    const QListWidgetItem* line = ListBoxCache->currentItem();
    // 2.
    if (!line || !HasCacheKey(*line)) {
        lblExtractTo->clear();
        return;
    }
    // 1. An index that can no longer be read leaves no destination to show.
    std::string name;
    try {
        name = ReadCacheEntry(CacheKeyOf(*line), false);
    } catch (const Exception&) {
        lblExtractTo->clear();
        return;
    }
    lblExtractTo->setText(ToDisplay(ExtractToLabelText + JoinPath(GetExtractFolder(name), name)));
}
