/*
 * Works out the folder an extracted file goes to and checks the names that build its path. The
 * extension of a file name picks a content folder from the game kind's table, which is joined to
 * the mod folder when that gives an existing folder, else to the game folder. GetExtractFolder
 * feeds the form's folders and game kind into these plain functions, and a click on a list line
 * shows the resulting path without touching the file.
 */
#include "main/FormMain.h"

#include "cache/CacheCommand.h"
#include "cache/CacheLines.h"
#include "cache/Destinations.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <span>

namespace {

const std::string ExtractToLabelText = "Selected item will extract to: ";
const std::string CodePackageExt = ".u";
const std::string SkipPrefix = "Skipping file";

// Keys are written in lower case and without a dot, because GetFolderForExtension compares them
// exactly after it has dropped the dots and lowered the letters.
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

} // namespace

std::string GetFolderForExtension(TGameKind Kind, const std::string& Extension)
{
    // 1.
    std::string key;
    for (const char c : Extension)
        if (c != '.')
            key += c;
    // 2. The letters A to Z alone.
    key = AsciiLower(key);
    // 3.
    for (const TExtensionRow& row : RowsOf(Kind))
        if (key == row.Key)
            return row.Folder;
    // Callers append this empty result as it is, so a file with an unlisted extension lands in the
    // mod or game folder itself: "a.ogg" does so for kind 1, but goes to "Music" for kinds 0 and
    // 2.
    return {};
}

std::string ExtractFolderOf(const std::string& modFolder, const std::string& gameFolder, TGameKind kind,
                            const std::string& fileName, const std::function<bool(const std::string&)>& isFolder)
{
    // 1. An extension holding a delimiter has no row, so the delimiter needs no test of its own.
    const std::string extension = ExtractFileExt(fileName);
    // 2.
    const std::string folder = GetFolderForExtension(kind, extension);
    // 3.
    const std::string result = modFolder + folder;
    // 4., 5.
    return isFolder(result) ? result : gameFolder + folder;
}

std::string DefaultExtractFolder(const std::string& gameFolder, TGameKind kind, const std::string& fileName)
{
    return gameFolder + GetFolderForExtension(kind, ExtractFileExt(fileName));
}

std::string DestinationPath(const std::string& folder, const std::string& name)
{
    return IncludeTrailingPathDelimiter(folder) + name;
}

bool IsExistingFolder(const std::string& path)
{
    // A folder whose attributes cannot be read, or lack the directory attribute, is no folder.
    const int64_t attr = FileGetAttr(path);
    // As a number, -1 has every bit set, the directory bit too, so the failure value must be ruled
    // out before the bit counts.
    return attr != -1 && (attr & faDirectory) != 0;
}

bool IsPlainFileName(const std::string& name)
{
    // An empty name passes, so a caller that needs a real file must test for that itself, as
    // ExtractCacheItem does before it writes. Dots within a name are allowed: "a..b.utx" passes.
    return name.find_first_of("/\\*?") == std::string::npos && name != "." && name != "..";
}

bool IsCodePackage(const std::string& name)
{
    return SameName(ExtractFileExt(name), CodePackageExt);
}

bool IsSkipText(const std::string& message)
{
    // A message shorter than the prefix is compared whole and fails to match; substr from 0 does
    // not throw, even for an empty text.
    return SameTextAscii(message.substr(0, SkipPrefix.size()), SkipPrefix);
}

std::string TFormMain::GetExtractFolder(const std::string& FileName) const
{
    // Within a command each folder is looked at once.
    return ExtractFolderOf(GetModFolder(), FGameFolder, FGameKind, FileName, [this](const std::string& path) {
        return FCacheCommand ? FCacheCommand->IsFolder(path) : IsExistingFolder(path);
    });
}

void TFormMain::ListBoxCacheClick(QObject* /*Sender*/)
{
    const QListWidgetItem* line = ListBoxCache->currentItem();
    // 2.
    if (!line || !HasCacheKey(*line)) {
        // Separators and missing-file lines have no key; clearing keeps the path of the line
        // clicked before from standing as theirs.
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
    lblExtractTo->setText(ToDisplay(ExtractToLabelText + DestinationPath(GetExtractFolder(name), name)));
}
