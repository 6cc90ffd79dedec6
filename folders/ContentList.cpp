/*
 * Fills the content list of a folder tab. The tab's caption and the game kind give a file mask,
 * the folder search runs with it, and each entry found becomes a row of shown texts with the raw
 * bytes of its name and folder kept beside them. Showing a tab first moves the shared list and
 * command panel onto it, then takes the same refresh path as the refresh button. The size and time
 * texts made here are parsed again when the list is sorted, so a change of their form needs the
 * same change in those readers.
 */
#include "folders/ContentList.h"

#include "main/FormMain.h"
#include "platform/DateTime.h"
#include "platform/FileSys.h"
#include "platform/Paths.h"
#include "platform/Text.h"

#include <QBoxLayout>

#include <algorithm>
#include <array>

namespace {

// The name's bytes lie under ccFileName, the folder's under ccPath. Roles are kept per item and
// column, so the header item's own use of Qt::UserRole does not clash.
constexpr int FolderContentRole = Qt::UserRole;
constexpr int RealFolderRole = Qt::UserRole + 1;

QByteArray BytesOf(const std::string& text)
{
    // The length is passed so that the copy does not stop at a zero byte.
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Caption is both the key and the folder's name in the search path. An empty mask means that the
// kind has none for that tab.
struct TMaskRow {
    const char* Caption;
    const char* KestrunAndGrimmerdeep;
    const char* Fraymoor;
};

constexpr std::array<TMaskRow, 6> MaskTable{{
    {"Maps", "*.rom", "*.rom"},
    {"Textures", "*.utx", "*.utx"},
    {"Sounds", "*.uax", "*.uax"},
    {"Music", "*.ogg", "*.umx"},
    {"StaticMeshes", "*.usx", ""},
    {"Animations", "*.ukx", ""},
}};

// Puts a widget into a box layout, out of the layout that held it.
void MoveInto(QBoxLayout& layout, QWidget& widget, int index, int stretch)
{
    if (QWidget* parent = widget.parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(&widget);
    // An index of -1 appends.
    layout.insertWidget(index, &widget, stretch);
    widget.show();
}

} // namespace

std::string TabCaptionOf(const QTabWidget& pages, const QWidget* tab)
{
    const int index = pages.indexOf(const_cast<QWidget*>(tab));
    return index >= 0 ? FromQt(pages.tabText(index)) : std::string();
}

// The caption must match exactly, letter case included. "Music" gives "*.ogg" for gkKestrun and
// "*.umx" for gkFraymoor; "StaticMeshes" gives an empty mask for gkFraymoor.
std::string ContentMask(TGameKind Kind, const std::string& TabCaption)
{
    for (const TMaskRow& row : MaskTable) {
        if (TabCaption != row.Caption)
            continue;
        switch (Kind) {
        case gkKestrun:
        case gkGrimmerdeep: return row.KestrunAndGrimmerdeep;
        case gkFraymoor: return row.Fraymoor;
        default: return {};
        }
    }
    return {};
}

std::string SizeText(int64_t Bytes)
{
    // A negative count is shown as zero.
    const uint64_t bytes = Bytes < 0 ? 0 : uint64_t(Bytes);
    uint64_t whole = bytes / 1024;
    uint64_t tenths = (bytes % 1024 * 10 + 512) / 1024; // a half goes up
    // The rounding can reach a full kilobyte: 2047 bytes leave 1023, (10230 + 512) / 1024 is 10,
    // so 1 and 10 tenths become 2.0. For 1536 bytes the tenths are 5632 / 1024 = 5, giving 1.5.
    if (tenths == 10) {
        ++whole;
        tenths = 0;
    }
    return std::to_string(whole) + DecimalSeparator() + char('0' + tenths) + SizeUnit;
}

std::string ModifiedText(TDateTime Time)
{
    return FormatDateTime(ModifiedPattern, Time);
}

TContentListItem::TContentListItem(const std::string& FileName, TDateTime Modified, int64_t Size,
                                   const std::string& Path, const std::string& RealFolder)
{
    setText(ccFileName, ToDisplay(FileName));
    setText(ccModified, QString::fromStdString(ModifiedText(Modified)));
    setText(ccSize, QString::fromStdString(SizeText(Size)));
    setText(ccPath, ToDisplay(Path));
    setData(ccFileName, FolderContentRole, BytesOf(FileName));
    setData(ccPath, RealFolderRole, BytesOf(RealFolder.empty() ? Path : RealFolder));
}

std::string TContentListItem::FileNameBytes(const QTreeWidgetItem& Item)
{
    // An item without stored bytes gives an invalid value here, and the shown text serves instead.
    const QVariant bytes = Item.data(ccFileName, FolderContentRole);
    if (bytes.typeId() == QMetaType::QByteArray)
        return bytes.toByteArray().toStdString();
    return FromQt(Item.text(ccFileName));
}

// Folder and name are joined with nothing between them, so the folder stored in the row must end
// with its delimiter.
std::string TContentListItem::FilePathBytes(const QTreeWidgetItem& Item)
{
    const QVariant folder = Item.data(ccPath, RealFolderRole);
    const std::string bytes = folder.typeId() == QMetaType::QByteArray ? folder.toByteArray().toStdString()
                                                                       : FromQt(Item.text(ccPath));
    return bytes + FileNameBytes(Item);
}

void TFormMain::RefreshFolderList(const std::string& TabCaption)
{
    // 1.
    const std::string Mask = ContentMask(FGameKind, TabCaption);
    // 2.
    const std::string Folder = GetModFolder();
    // 3.
    const std::string SearchPath = Folder + TabCaption + PathDelim + Mask;
    // 4.
    FillListViewMaps(SearchPath);
    // 5.
    SortListViewMaps(ListViewMaps, FSortColumn);
    // 6.
    SetStatusText(TabCaption + ListRefreshedText + FormatDateTime(StatusTimePattern, Now()) + " (" + Folder + TabCaption
                  + ")");
}

// Clearing deletes the old rows, so no pointer to a row may be kept across a refresh.
void TFormMain::FillListViewMaps(const std::string& SearchPath)
{
    // 1.
    ListViewMaps->clear();
    // 2. Every attribute: hidden files and folders that match the mask too.
    const std::vector<TSearchRec> found = FindFiles(SearchPath, faAnyFile);
    // 3. The folder as the search found it on disk goes with each row, for the tool.
    const std::string Path = ExtractFilePath(SearchPath);
    const std::string RealFolder = ResolvePath(Path);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(qsizetype(found.size()));
    for (const TSearchRec& entry : found)
        rows.append(new TContentListItem(entry.Name, entry.Time, entry.Size, Path, RealFolder));
    ListViewMaps->addTopLevelItems(rows); // the list owns the rows from here on
}

void TFormMain::TabSheetFoldersShow(QObject* Sender)
{
    // A sender that is no widget, or a tab without a box layout, leaves everything where it was.
    auto* tab = qobject_cast<QWidget*>(Sender);
    if (!tab)
        return;
    auto* layout = qobject_cast<QBoxLayout*>(tab->layout());
    if (!layout)
        return;
    // The list's frame of the design stays empty: the list goes onto the tab itself.
    Panel4->hide();
    // 1. The panel at the tab's right edge.
    MoveInto(*layout, *PanelCompressCommand, -1, 0);
    // 2. The list fills the rest.
    MoveInto(*layout, *ListViewMaps, 0, 1);
    // 3.
    const std::string caption = TabCaptionOf(*PageControl1, tab);
    MenuMaps->setTitle(ToDisplay(caption));
    // 4.
    RefreshFolderList(caption);
}

void TFormMain::ButtonRefreshMapsClick(QObject* /*Sender*/)
{
    // There is no current page when the control has no pages.
    if (QWidget* page = PageControl1->currentWidget())
        RefreshFolderList(TabCaptionOf(*PageControl1, page));
}
