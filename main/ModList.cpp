/*
 * Fills the mod box with the game's own folder and the subfolders that hold a Maps folder, and
 * tells which folder and cache the selection stands for. Each entry carries its path as item data,
 * so lookups never depend on the caption, and without a usable entry they fall back to
 * FGameFolder. FillModList joins names straight onto FGameFolder, which must already end with its
 * delimiter.
 */
#include "main/FormMain.h"

#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <QByteArray>

namespace {
const std::string UnknownFolderCaption = "[UNKNOWN FOLDER]";
const std::string FraymoorCaption = "FM (default)";
const std::string GrimmerdeepCaption = "Grimmerdeep";
const std::string MapsFolder = "Maps";
const std::string CacheFolder = "Cache/";
const std::string CacheIndex = "Cache.ini";

std::string GameFolderCaption(TGameKind Kind)
{
    switch (Kind) {
    case gkKestrun:
    case gkVorgal: return UnknownFolderCaption;
    case gkFraymoor: return FraymoorCaption;
    case gkGrimmerdeep: return GrimmerdeepCaption;
    default: return {};
    }
}

// The entry's own copy of its folder travels as item data.
QVariant FolderData(const std::string& Folder)
{
    // Raw bytes instead of a QString bring back even a name that is not valid UTF-8 unchanged.
    return QByteArray(Folder.data(), qsizetype(Folder.size()));
}

bool SelectedFolder(const QComboBox& List, std::string& Folder)
{
    const int index = List.currentIndex();
    if (index < 0)
        return false;
    const QVariant data = List.itemData(index);
    if (!data.isValid())
        return false;
    const QByteArray bytes = data.toByteArray();
    Folder.assign(bytes.constData(), size_t(bytes.size()));
    return true;
}
} // namespace

void TFormMain::FillModList()
{
    // 1.
    for (int i = 0; i < cmbMod->count(); ++i)
        cmbMod->setItemData(i, QVariant());
    cmbMod->clear();
    // 2.
    cmbMod->addItem(ToDisplay(GameFolderCaption(FGameKind)), FolderData(FGameFolder));
    // 3.
    cmbMod->setCurrentIndex(0);
    // 4. Hidden entries are never returned in this mode.
    for (const TSearchRec& Rec : FindFiles(FGameFolder + "*.*", faDirectory)) {
        // 5.1
        if (Rec.Name == "." || Rec.Name == "..")
            continue;
        // 5.2 Nothing but the directory attribute.
        if (Rec.Attr != faDirectory)
            continue;
        // 5.3
        const std::string Path = IncludeTrailingPathDelimiter(FGameFolder + Rec.Name);
        // 5.4
        const int64_t MapsAttr = FileGetAttr(Path + MapsFolder);
        // The sign is tested first because a negative result such as -1 has the directory bit set
        // too.
        if (MapsAttr >= 0 && (MapsAttr & faDirectory) != 0)
            cmbMod->addItem(ToDisplay(Rec.Name), FolderData(Path));
    }
}

std::string TFormMain::GetModFolder() const
{
    std::string Folder;
    if (SelectedFolder(*cmbMod, Folder))
        return Folder;
    return FGameFolder;
}

std::string TFormMain::GetCacheFolder() const
{
    // 1.
    std::string Result = FGameFolder + CacheFolder;
    // 2.
    std::string F;
    if (SelectedFolder(*cmbMod, F)) {
        Result = F + CacheFolder;
        // A mod's cache counts only if it has its index: /g/Game/X/ gives /g/Game/X/Cache/ when
        // Cache.ini is there, otherwise /g/Game/Cache/.
        if (!FileExists(F + CacheFolder + CacheIndex))
            Result = FGameFolder + CacheFolder;
    }
    // 3.
    return Result;
}
