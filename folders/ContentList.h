#pragma once
// The rows of the content list and the file masks of the content tabs.

#include "main/GameKind.h"
#include "platform/Types.h"

#include <QTreeWidgetItem>

#include <cstdint>
#include <string>

// Columns of a TContentListItem.
enum TContentColumn : int { ccFileName = 0, ccModified = 1, ccSize = 2, ccPath = 3 };
constexpr int ContentColumnCount = 4;

inline const std::string ModifiedPattern = "mm/dd/yyyy hh:nn:ss am/pm";
inline const std::string SizeUnit = " KB";
inline const std::string ListRefreshedText = " List refreshed ";

class QTabWidget;
class QWidget;
// The caption of a content tab as its page shows it; empty when the tab is not among the pages.
std::string TabCaptionOf(const QTabWidget& pages, const QWidget* tab);

// The mask of a content tab for a game kind ("*.rom" ...), empty where the tab has none.
std::string ContentMask(TGameKind Kind, const std::string& TabCaption);

// The byte count in kilobytes with one decimal, a half rounding up, the locale's decimal
// separator, then " KB". Worked in 64-bit integers, so any file size shows its true value.
std::string SizeText(int64_t Bytes);
// The last-write time by ModifiedPattern.
std::string ModifiedText(TDateTime Time);

// One row of the content list: the four texts; the name's bytes as on disk are kept beside the
// shown name, since a name that is not UTF-8 cannot be rebuilt from its text, and so is the folder
// as it stands on disk (the Path column shows the folder as the tab names it, "Maps/" for a folder
// found as "maps/"). RealFolder empty: the same as Path.
class TContentListItem final : public QTreeWidgetItem {
public:
    TContentListItem(const std::string& FileName, TDateTime Modified, int64_t Size, const std::string& Path,
                     const std::string& RealFolder = {});
    static std::string FileNameBytes(const QTreeWidgetItem& Item);
    // The listed file's own path: its folder as found on disk and its name.
    static std::string FilePathBytes(const QTreeWidgetItem& Item);
    // The list control's sort asks the window's compare event (the rows' own texts decide).
    bool operator<(const QTreeWidgetItem& Other) const override;
};
