/*
 * Sorts the content list by the clicked column and marks that column in the header. A click sets
 * FSortColumn and FSortDescending, and the sort then compares rows through TContentListItem's
 * operator<, which hands each pair to ListViewMapsCompare. Dates and sizes are compared as values
 * parsed back from the shown texts. The sort also runs before each paint of the list, so both the
 * sorting and the header marks must change nothing when they are already right; otherwise each
 * paint would cause the next.
 */
#include "folders/Sorting.h"

#include "folders/ContentList.h"
#include "main/FormMain.h"
#include "platform/DateTime.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeader>

#include <algorithm>
#include <limits>

namespace {

constexpr int SortMarkRole = Qt::UserRole; // the image a header item shows, -1 for none
const QString SortedAscendingText = QStringLiteral("Sorted ascending");
const QString SortedDescendingText = QStringLiteral("Sorted descending");
const QString SortMarkDown = QStringLiteral(":/icons/sort-down.xpm");
const QString SortMarkUp = QStringLiteral(":/icons/sort-up.xpm");
// Times count in days, and a day has 24 * 60 * 60 * 1000 = 86400000 milliseconds.
constexpr double OneMillisecond = 1.0 / 86400000.0;

// Draws a header item's image to the right of its caption instead of to its left.
class TSortMarkHeaderStyle final : public QProxyStyle {
public:
    // Given a style's name, the proxy makes a base style of its own and so does not take over the
    // application's style object.
    explicit TSortMarkHeaderStyle(const QString& base) : QProxyStyle(base) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        // Only a header label with an image is drawn here; every other element goes to the base
        // style unchanged.
        if (element != CE_HeaderLabel || !header || header->icon.isNull()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const int size = pixelMetric(PM_SmallIconSize, option, widget);
        // The base style draws a copy without the image, narrowed by the image's width, so that a
        // long caption cannot run under the mark.
        QStyleOptionHeader label(*header);
        label.icon = QIcon();
        label.rect.setRight(header->rect.right() - size);
        QProxyStyle::drawControl(element, &label, painter, widget);
        const int textWidth = header->fontMetrics.horizontalAdvance(header->text);
        // The mark follows the text, but no further than the strip kept free for it. With a label
        // from 0 to 99 and a mark of 16, a text 50 wide puts it at 50, and one 200 wide puts it at
        // 84, filling 84 to 99.
        const int left = std::min(label.rect.left() + textWidth, label.rect.right() + 1);
        const QRect mark(left, header->rect.top() + (header->rect.height() - size) / 2, size, size);
        header->icon.paint(painter, mark);
    }
};

int Sign(int64_t value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The locale's comparison ignoring letter case; -1, 0 or 1.
int CompareTextInLocale(const QString& a, const QString& b)
{
    return Sign(a.toCaseFolded().localeAwareCompare(b.toCaseFolded()));
}

// Reads exactly `digits` decimal digits at `pos`.
bool ReadNumber(QStringView text, qsizetype& pos, int digits, int& value)
{
    // On failure `pos` stays at the character that did not fit and `value` holds a partial number,
    // so the caller must give up. Only '0' to '9' count, not the digits of other scripts.
    value = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        if (pos >= text.size() || text[pos].unicode() < '0' || text[pos].unicode() > '9')
            return false;
        value = value * 10 + (text[pos].unicode() - '0');
    }
    return true;
}

bool ReadChar(QStringView text, qsizetype& pos, char c)
{
    if (pos >= text.size() || text[pos] != QLatin1Char(c))
        return false;
    ++pos;
    return true;
}

// Reads a separator, a whole character of one or more code units.
bool ReadSeparator(QStringView text, qsizetype& pos, QStringView separator)
{
    // Every text starts with an empty one, so an empty separator is refused rather than matched
    // without moving on.
    if (separator.isEmpty() || !text.mid(pos).startsWith(separator))
        return false;
    pos += separator.size();
    return true;
}

// The month indexes the table, so it must be checked to be 1 to 12 before the call. The year 2000
// is a leap year, 1900 is not.
int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

} // namespace

// By ModifiedPattern: mm/dd/yyyy hh:nn:ss am/pm.
TDateTime ModifiedTextValue(const QString& Text)
{
    return ModifiedTextValue(Text, QString::fromStdString(DateSeparator()), QString::fromStdString(TimeSeparator()));
}

// Strict: each field has its full width, and any mismatch gives 0, so all unreadable texts compare
// as equal. "01/02/2024 03:04:05 pm" is read as January 2 with hour 3 % 12 + 12 = 15.
TDateTime ModifiedTextValue(QStringView Text, QStringView DateSep, QStringView TimeSep)
{
    TDateParts p;
    qsizetype pos = 0;
    if (!ReadNumber(Text, pos, 2, p.Month) || !ReadSeparator(Text, pos, DateSep) || !ReadNumber(Text, pos, 2, p.Day)
        || !ReadSeparator(Text, pos, DateSep) || !ReadNumber(Text, pos, 4, p.Year) || !ReadChar(Text, pos, ' ')
        || !ReadNumber(Text, pos, 2, p.Hour) || !ReadSeparator(Text, pos, TimeSep)
        || !ReadNumber(Text, pos, 2, p.Minute) || !ReadSeparator(Text, pos, TimeSep)
        || !ReadNumber(Text, pos, 2, p.Second) || !ReadChar(Text, pos, ' '))
        return 0;
    // The marker must be all that is left; a trailing blank makes the text unreadable.
    const QStringView marker = Text.mid(pos);
    const bool am = marker.compare(QLatin1StringView("am"), Qt::CaseInsensitive) == 0;
    const bool pm = marker.compare(QLatin1StringView("pm"), Qt::CaseInsensitive) == 0;
    if (!am && !pm)
        return 0;
    // The order matters: the month's range is tested before DaysInMonth uses it. Minutes and
    // seconds need no lower bound, since ReadNumber takes no sign.
    if (p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month) || p.Hour < 1 || p.Hour > 12
        || p.Minute > 59 || p.Second > 59)
        return 0;
    // 12 am is hour 0, 12 pm hour 12.
    p.Hour = p.Hour % 12 + (pm ? 12 : 0);
    return EncodeDateTime(p);
}

int64_t SizeTextThousandths(const QString& Text)
{
    return SizeTextThousandths(Text, DecimalSeparator());
}

// Gives thousandths of a kilobyte: "1.5 KB" has whole 1 and fraction 5000, so 1 * 1000 + 5005 / 10
// = 1500. A text that is not a plain number gives 0.
int64_t SizeTextThousandths(QStringView Text, char DecimalSep)
{
    // Without the first " KB"; the text of a row ends with it, so mostly nothing is copied.
    const QLatin1StringView unitText(SizeUnit.data(), qsizetype(SizeUnit.size()));
    // Declared outside the branch because `number` may be a view into it until the end.
    QString joined;
    QStringView number = Text;
    if (const qsizetype unit = Text.indexOf(unitText); unit >= 0) {
        if (unit + unitText.size() == Text.size()) {
            number = Text.left(unit);
        } else {
            // A unit in the middle is cut out and the two sides joined, so "1 KB5" reads as 15.
            joined = Text.left(unit).toString();
            joined.append(Text.mid(unit + unitText.size()));
            number = joined;
        }
    }
    number = number.trimmed();
    qsizetype pos = 0;
    bool negative = false;
    if (pos < number.size() && (number[pos] == QLatin1Char('-') || number[pos] == QLatin1Char('+')))
        negative = number[pos++] == QLatin1Char('-');
    // Kept within +-4e18, so that a difference of two never overflows.
    constexpr int64_t limit = 4'000'000'000'000'000'000;
    int64_t whole = 0;
    int digits = 0;
    // Tests the bound first, so it may be asked about a position past the end.
    auto digitAt = [&](qsizetype i) {
        return i < number.size() && number[i] >= QLatin1Char('0') && number[i] <= QLatin1Char('9');
    };
    for (; digitAt(pos); ++pos, ++digits)
        whole = std::min(limit, whole * 10 + (number[pos].unicode() - '0'));
    int64_t fraction = 0; // in ten-thousandths, then rounded to thousandths
    if (pos < number.size() && number[pos] == QLatin1Char(DecimalSep)) {
        ++pos;
        // The weights run 1000, 100, 10, 1 and then 0, so digits after the fourth are checked but
        // add nothing.
        int64_t scale = 1000;
        for (; digitAt(pos); ++pos, ++digits) {
            fraction += (number[pos].unicode() - '0') * scale;
            scale /= 10;
        }
    }
    // At least one digit is needed on either side of the separator, and nothing may follow: "5."
    // is read, a lone separator or a number with grouping marks gives 0.
    if (digits == 0 || pos != number.size())
        return 0;
    // A whole part of 4e15 or more becomes the limit, as its thousandfold would reach or pass it.
    // Rounding may carry into the whole part: 0.9999 has fraction 9999, and 10004 / 10 = 1000
    // makes it one full kilobyte.
    const int64_t value = whole >= limit / 1000 ? limit : whole * 1000 + (fraction + 5) / 10;
    return negative ? -value : value;
}

bool TContentListItem::operator<(const QTreeWidgetItem& Other) const
{
    const QTreeWidget* list = treeWidget();
    // A row outside a list, or in a list whose window is not the main form, falls back to Qt's own
    // comparison.
    const auto* form = list ? qobject_cast<const TFormMain*>(list->window()) : nullptr;
    if (!form)
        return QTreeWidgetItem::operator<(Other);
    return form->ListViewMapsCompare(this, &Other) < 0;
}

// A second click on the same column turns the order round; another column starts ascending. Both
// fields are set before the sort because the comparison reads them, not the argument.
void TFormMain::ListViewMapsColumnClick(int Column)
{
    // 1.
    if (Column == FSortColumn)
        FSortDescending = !FSortDescending;
    else
        FSortDescending = false;
    // 2.
    FSortColumn = Column;
    // 3.
    SortListViewMaps(ListViewMaps, Column);
}

void TFormMain::SortListViewMaps(QTreeWidget* List, int Column)
{
    // 1. The list control's own sort, each pair decided by ListViewMapsCompare; a list already in
    // order is left as it stands, so that the sort before a paint never asks for another paint.
    FSortDateSeparator = QString::fromStdString(DateSeparator());
    // The separators are held for the whole run, so that comparing each pair does not ask for them
    // again.
    FSortTimeSeparator = QString::fromStdString(TimeSeparator());
    bool inOrder = true;
    // Comparing neighbours is enough to tell whether the whole list is in order; equal rows count
    // as in order.
    for (int i = 1; inOrder && i < List->topLevelItemCount(); ++i)
        inOrder = ListViewMapsCompare(List->topLevelItem(i - 1), List->topLevelItem(i)) <= 0;
    // Ascending even for a descending sort, because ListViewMapsCompare already swaps the pair;
    // asking for descending here would turn it back.
    if (!inOrder)
        List->sortItems(std::clamp(Column, 0, List->columnCount() - 1), Qt::AscendingOrder);
    // Emptied so that a comparison made outside a sort takes the separators in force at that time.
    FSortDateSeparator.clear();
    FSortTimeSeparator.clear();
    // 2.
    const int ImageIndex = FSortDescending ? 0 : 1;
    // Every column is visited, so the one sorted before loses its mark.
    for (int i = 0; i < List->columnCount(); ++i)
        SetColumnSortImage(List, i, ImageIndex, i == Column);
}

int TFormMain::ListViewMapsCompare(const QTreeWidgetItem* Item1, const QTreeWidgetItem* Item2) const
{
    // Swapping the items instead of negating the result leaves equal rows equal in both
    // directions.
    const QTreeWidgetItem* First = FSortDescending ? Item2 : Item1;
    const QTreeWidgetItem* Second = FSortDescending ? Item1 : Item2;
    switch (FSortColumn) {
    case ccFileName:
    case ccPath: return CompareTextInLocale(First->text(FSortColumn), Second->text(FSortColumn));
    case ccModified: {
        const QString date = FSortDateSeparator.isEmpty() ? QString::fromStdString(DateSeparator())
                                                          : FSortDateSeparator;
        const QString time = FSortTimeSeparator.isEmpty() ? QString::fromStdString(TimeSeparator())
                                                          : FSortTimeSeparator;
        const TDateTime a = ModifiedTextValue(First->text(ccModified), date, time);
        const TDateTime b = ModifiedTextValue(Second->text(ccModified), date, time);
        // The texts hold whole seconds, so a smaller gap is only rounding in the fractions of a
        // day.
        if (std::abs(a - b) < OneMillisecond)
            return 0;
        return a < b ? -1 : 1;
    }
    case ccSize: {
        // Taken in 64 bits, so the sign stays right for sizes of 2 GiB and more.
        const char separator = DecimalSeparator();
        const int64_t difference = SizeTextThousandths(First->text(ccSize), separator)
                                   - SizeTextThousandths(Second->text(ccSize), separator);
        // Clamped rather than cast, which could change the sign: 3 GiB against an empty file
        // differs by 3145728000 thousandths, more than an int holds, and becomes the largest int.
        return int(std::clamp<int64_t>(difference, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    // For any other column all rows are equal, so the list counts as in order and is not sorted.
    default: return 0;
    }
}

void TFormMain::SetColumnSortImage(QTreeWidget* List, int ColumnIndex, int ImageIndex, bool IsSortColumn)
{
    // Done once, at the first call, for the header of the list given then.
    if (!FSortMarksReady) {
        // The order is that of ImageIndex: 0 is the down mark for descending, 1 the up mark for
        // ascending.
        imlHeader = {QIcon(SortMarkDown), QIcon(SortMarkUp)};
        auto* style = new TSortMarkHeaderStyle(QApplication::style()->name());
        style->setParent(List->header()); // the header owns it
        List->header()->setStyle(style);
        // Qt's own arrow stays off, so that only the image marks the sort column.
        List->header()->setSortIndicatorShown(false);
        List->header()->setSectionsClickable(true); // a tree view's header takes clicks only when asked
        FSortMarksReady = true;
    }
    // 1.-3. Only the sort column shows the mark; a header already showing what it should is left
    // alone, so that redrawing the marks at every paint of the list costs nothing.
    QTreeWidgetItem* header = List->headerItem();
    const int shown = IsSortColumn ? ImageIndex : -1;
    const QVariant current = header->data(ColumnIndex, SortMarkRole);
    // The validity test matters: a column not yet set reads as 0, which would pass for the down
    // mark and leave it undrawn.
    if (current.isValid() && current.toInt() == shown)
        return;
    header->setData(ColumnIndex, SortMarkRole, shown);
    if (shown >= 0) {
        header->setData(ColumnIndex, Qt::DecorationRole, imlHeader.at(size_t(shown)));
        // The direction is also given as text, for screen readers, since the image alone tells
        // them nothing.
        header->setData(ColumnIndex, Qt::AccessibleDescriptionRole,
                        shown == 0 ? SortedDescendingText : SortedAscendingText);
    } else {
        // An invalid value takes the image away, and the header style then draws the plain label.
        header->setData(ColumnIndex, Qt::DecorationRole, QVariant());
        header->setData(ColumnIndex, Qt::AccessibleDescriptionRole, QVariant());
    }
}

bool TFormMain::objApplicationEventsMessage(QObject* Target, QEvent* Msg)
{
    // The rows are painted on the viewport, so that is the target to watch. Rows added or changed
    // by any route are thus in order before they are drawn.
    if (Msg->type() == QEvent::Paint && Target == ListViewMaps->viewport())
        SortListViewMaps(ListViewMaps, FSortColumn);
    return false; // the paint goes on as usual
}
