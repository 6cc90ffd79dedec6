#include "folders/ContentList.h"
#include "folders/Sorting.h"

#include "platform/DateTime.h"
#include "tests/support/Fixture.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Column(const QTreeWidget& list, int column)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(column).toStdString());
    return texts;
}

// A click on a header section as the user makes it: press and release on its middle.
void ClickHeader(QHeaderView& header, int section)
{
    const QPoint at(header.sectionViewportPosition(section) + header.sectionSize(section) / 2, header.height() / 2);
    const QPointF global = header.viewport()->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header.viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(header.viewport(), &release);
}

// Counts the paints that reach a widget (after the application-wide hook has seen them).
class TPaintCounter final : public QObject {
public:
    explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

constexpr QRgb MarkGrey = qRgb(172, 168, 153);

// Where the header draws the grey mark: the columns of its pixels within each section, and
// whether the mark's widest row is at its top (pointing down).
struct TMarkSeen {
    bool Shown = false;
    int Left = 0;
    bool PointsDown = false;
};

TMarkSeen MarkIn(QHeaderView& header, int section)
{
    const QImage image = header.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = image.devicePixelRatio();
    const int x0 = int(header.sectionViewportPosition(section) * ratio);
    const int x1 = int((header.sectionViewportPosition(section) + header.sectionSize(section)) * ratio);
    TMarkSeen seen;
    int firstRow = -1, firstWidth = 0, lastWidth = 0;
    seen.Left = x1;
    for (int y = 0; y < image.height(); ++y) {
        int width = 0;
        for (int x = x0; x < x1; ++x)
            if (image.pixel(x, y) == MarkGrey) {
                ++width;
                seen.Left = std::min(seen.Left, x - x0);
            }
        if (width > 0) {
            if (firstRow < 0) {
                firstRow = y;
                firstWidth = width;
            }
            lastWidth = width;
        }
    }
    seen.Shown = firstRow >= 0;
    seen.PointsDown = firstWidth > lastWidth;
    seen.Left = int(seen.Left / ratio);
    return seen;
}

class Sorting : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = fx.QuietForm();
        form->resize(800, 500);
    }
    QTreeWidget& List() { return *form->ListViewMaps; }
    QHeaderView& Header() { return *form->ListViewMaps->header(); }
    void ShowMaps()
    {
        form->show();
        form->PageControl1->setCurrentWidget(form->TabSheetMaps);
        ASSERT_TRUE(WaitFor([&] { return Header().isVisible() && Header().sectionSize(3) > 0; }));
    }
    // Which header shows a mark, and which way it points: "^" up, "v" down, "" none.
    std::vector<std::string> Marks()
    {
        std::vector<std::string> marks;
        for (int c = 0; c < ContentColumnCount; ++c) {
            const bool hasIcon = !List().headerItem()->icon(c).isNull();
            const TMarkSeen seen = MarkIn(Header(), c);
            EXPECT_EQ(hasIcon, seen.Shown) << "column " << c;
            if (seen.Shown) {
                // To the right of the caption.
                const int caption = Header().fontMetrics().horizontalAdvance(List().headerItem()->text(c));
                EXPECT_GT(seen.Left, caption) << "column " << c;
            }
            marks.push_back(!seen.Shown ? "" : (seen.PointsDown ? "v" : "^"));
        }
        return marks;
    }
    // A file of the given size, as a sparse file where it is large.
    void WriteSized(const std::string& relative, off_t size)
    {
        const std::string path = fx.Write(relative, "");
        ASSERT_EQ(::truncate(path.c_str(), size), 0);
    }

    GameFixture fx;
    std::unique_ptr<TFormMain> form;
};

} // namespace

TEST_F(Sorting, FirstListingIsAscendingByFileNameWithTheUpwardMark)
{
    fx.Write("Game/Maps/b.rom");
    fx.Write("Game/Maps/C.rom");
    fx.Write("Game/Maps/a.rom");
    ShowMaps();
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"a.rom", "b.rom", "C.rom"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"^", "", "", ""}));
    // Qt's own sort indicator never shows.
    EXPECT_FALSE(Header().isSortIndicatorShown());
    EXPECT_EQ(List().headerItem()->data(0, Qt::AccessibleDescriptionRole).toString().toStdString(), "Sorted ascending");
}

TEST_F(Sorting, SizeSizePathMovesTheMark)
{
    WriteSized("Game/Maps/a.rom", 5000);
    WriteSized("Game/Maps/b.rom", 100);
    WriteSized("Game/Maps/c.rom", 3000);
    ShowMaps();
    ClickHeader(Header(), ccSize);
    EXPECT_EQ(form->FSortColumn, ccSize);
    EXPECT_FALSE(form->FSortDescending);
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"b.rom", "c.rom", "a.rom"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "", "^", ""}));
    ClickHeader(Header(), ccSize);
    EXPECT_TRUE(form->FSortDescending);
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"a.rom", "c.rom", "b.rom"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "", "v", ""}));
    ClickHeader(Header(), ccPath);
    EXPECT_EQ(form->FSortColumn, ccPath);
    EXPECT_FALSE(form->FSortDescending);
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "", "", "^"}));
    // One listing has one Path for every row: all rank equal, so the rows stay as they stood.
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"a.rom", "c.rom", "b.rom"}));
}

TEST_F(Sorting, ASparseFileOf3GiBSortsBySize)
{
    WriteSized("Game/Maps/three.rom", off_t(3) << 30);
    WriteSized("Game/Maps/two.rom", (off_t(2) << 30) + 1);
    WriteSized("Game/Maps/small.rom", 1000);
    WriteSized("Game/Maps/under.rom", (off_t(2) << 30) - 1024);
    ShowMaps();
    form->ListViewMapsColumnClick(ccSize);
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"small.rom", "under.rom", "two.rom", "three.rom"}));
    EXPECT_EQ(Column(List(), ccSize),
              (std::vector<std::string>{"1.0 KB", "2097151.0 KB", "2097152.0 KB", "3145728.0 KB"}));
    form->ListViewMapsColumnClick(ccSize);
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"three.rom", "two.rom", "under.rom", "small.rom"}));
}

TEST_F(Sorting, ComparisonOfRealRows)
{
    fx.Write("Game/Maps/abc.rom", std::string(1000, 'x'));
    fx.Write("Game/Maps/ABC.ROM", std::string(1030, 'x'));
    fx.Write("Game/Maps/half.rom", std::string(1536, 'x'));
    ShowMaps();
    auto row = [&](const char* name) {
        for (int i = 0; i < List().topLevelItemCount(); ++i)
            if (List().topLevelItem(i)->text(0) == QLatin1String(name))
                return List().topLevelItem(i);
        ADD_FAILURE() << name;
        return List().topLevelItem(0);
    };
    const struct {
        int Column;
        const char* First;
        const char* Second;
        int Sign;
    } cases[] = {
        {ccFileName, "abc.rom", "ABC.ROM", 0}, // only the letter case differs
        {ccFileName, "abc.rom", "half.rom", -1},
        {ccSize, "abc.rom", "ABC.ROM", 0}, // 1,000 and 1,030 bytes both show 1.0 KB
        {ccSize, "abc.rom", "half.rom", -1},
        {ccSize, "ABC.ROM", "half.rom", -1},
        {ccPath, "abc.rom", "half.rom", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Column) + " " + c.First + " " + c.Second);
        form->FSortColumn = c.Column;
        for (bool descending : {false, true}) {
            form->FSortDescending = descending;
            const int result = form->ListViewMapsCompare(row(c.First), row(c.Second));
            const int sign = result < 0 ? -1 : (result > 0 ? 1 : 0);
            // Descending is the exact reverse.
            EXPECT_EQ(sign, descending ? -c.Sign : c.Sign);
            const int reverse = form->ListViewMapsCompare(row(c.Second), row(c.First));
            EXPECT_EQ(reverse < 0 ? -1 : (reverse > 0 ? 1 : 0), -sign);
        }
    }
}

TEST_F(Sorting, ModifiedOrderAcrossYearsAndNoon)
{
    const struct {
        const char* Name;
        time_t When;
    } files[] = {
        {"a.rom", LocalTime(2024, 1, 2, 9, 0, 0)},    // 01/02/2024 09:00:00 am
        {"b.rom", LocalTime(2023, 12, 1, 10, 0, 0)},  // 12/01/2023 10:00:00 am
        {"c.rom", LocalTime(2023, 12, 1, 13, 0, 0)},  // 01:00:00 pm
        {"d.rom", LocalTime(2023, 12, 1, 11, 0, 0)},  // 11:00:00 am
        {"e.rom", LocalTime(2023, 12, 1, 0, 30, 0)},  // 12:30:00 am
        {"f.rom", LocalTime(2023, 12, 1, 12, 30, 0)}, // 12:30:00 pm
    };
    for (const auto& f : files) {
        fx.Write(std::string("Game/Maps/") + f.Name);
        fx.SetTime(std::string("Game/Maps/") + f.Name, f.When);
    }
    ShowMaps();
    ClickHeader(Header(), ccModified);
    EXPECT_EQ(Column(List(), ccFileName),
              (std::vector<std::string>{"e.rom", "b.rom", "d.rom", "f.rom", "c.rom", "a.rom"}));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "^", "", ""}));
}

TEST(SortTexts, ModifiedTextsReadBackByTheirPattern)
{
    const struct {
        const char* Text;
        TDateParts Parts; // Year 1899 for the value 0
    } cases[] = {
        {"03/14/2024 02:05:08 pm", {2024, 3, 14, 14, 5, 8}},
        {"03/14/2024 12:30:00 am", {2024, 3, 14, 0, 30, 0}},
        {"12/01/2023 12:00:00 pm", {2023, 12, 1, 12, 0, 0}},
        {"02/29/2024 11:59:58 PM", {2024, 2, 29, 23, 59, 58}},
        {"02/29/2023 11:59:58 pm", {}}, // no such day
        {"13/01/2023 10:00:00 am", {}},
        {"03/14/2024 00:05:08 pm", {}}, // hours run from 1 to 12
        {"03/14/2024 02:05:08", {}},
        {"03/14/2024 02:05:08 pmx", {}},
        {"3/14/2024 02:05:08 pm", {}},
        {"03-14-2024 02:05:08 pm", {}},
        {"", {}},
        {"garbage", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TDateTime expected = c.Parts.Year == 1899 ? 0 : EncodeDateTime(c.Parts);
        EXPECT_DOUBLE_EQ(ModifiedTextValue(QString::fromLatin1(c.Text)), expected);
    }
}

TEST(SortTexts, SizeTextsScaledBy1000)
{
    const struct {
        const char* Text;
        int64_t Value;
    } cases[] = {
        {"0.0 KB", 0},
        {"1.3 KB", 1300},
        {"1024.0 KB", 1024000},
        {"3145728.0 KB", 3145728000},
        {"1.25 KB", 1250},
        {"1.2345 KB", 1235},
        {"7 KB", 7000},
        {"1.3", 1300},
        {"1.3 kb", 0},
        {"KB", 0},
        {"", 0},
        {"abc KB", 0},
        {"1.3 KB KB", 0},
        {"-2.5 KB", -2500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SizeTextThousandths(QString::fromLatin1(c.Text)), c.Value);
    }
}

TEST_F(Sorting, APaintOfASortedListChangesNothingAndAnUnsortedOneIsSortedFirst)
{
    fx.Write("Game/Maps/b.rom");
    fx.Write("Game/Maps/d.rom");
    ShowMaps();
    ASSERT_TRUE(WaitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    TPaintCounter paints(List().viewport());
    auto paintOnce = [&] {
        const int before = paints.Count;
        List().viewport()->update();
        return WaitFor([&] { return paints.Count > before; });
    };
    int layouts = 0, headerChanges = 0;
    QObject::connect(List().model(), &QAbstractItemModel::layoutChanged, [&] { ++layouts; });
    QObject::connect(List().model(), &QAbstractItemModel::headerDataChanged, [&] { ++headerChanges; });
    ASSERT_TRUE(paintOnce());
    EXPECT_EQ(layouts, 0);
    EXPECT_EQ(headerChanges, 0);
    // Rows put in by other means stand in order once the list paints.
    List().insertTopLevelItem(0, new TContentListItem("e.rom", 0, 0, fx.Game + "Maps/"));
    List().addTopLevelItem(new TContentListItem("a.rom", 0, 0, fx.Game + "Maps/"));
    ASSERT_TRUE(paintOnce());
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"a.rom", "b.rom", "d.rom", "e.rom"}));
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(headerChanges, 0);
    ASSERT_TRUE(paintOnce());
    EXPECT_EQ(layouts, 1);
}

TEST_F(Sorting, TheSortStateHoldsAcrossTabsAndKeepsTheSelection)
{
    WriteSized("Game/Maps/big.rom", 9000);
    WriteSized("Game/Maps/small.rom", 10);
    WriteSized("Game/Textures/t1.utx", 5000);
    WriteSized("Game/Textures/t2.utx", 50);
    ShowMaps();
    List().topLevelItem(0)->setSelected(true); // big.rom
    ClickHeader(Header(), ccSize);
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"small.rom", "big.rom"}));
    ASSERT_EQ(List().selectedItems().size(), 1);
    EXPECT_EQ(List().selectedItems()[0]->text(0).toStdString(), "big.rom");
    form->PageControl1->setCurrentWidget(form->TabSheetTextures);
    EXPECT_EQ(form->FSortColumn, ccSize);
    EXPECT_EQ(Column(List(), ccFileName), (std::vector<std::string>{"t2.utx", "t1.utx"}));
    ASSERT_TRUE(WaitFor([&] { return Header().isVisible(); }));
    EXPECT_EQ(Marks(), (std::vector<std::string>{"", "", "^", ""}));
}
