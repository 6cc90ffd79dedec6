/*
 * Checks the content list of the main form: which files a tab shows, the text of its columns and
 * the status line after a listing. The form tests write real files into a made game folder, bring
 * up a tab or press refresh, and read the rows back from the one list widget that the content tabs
 * share. A file has to be written before the listing that should show it. SizeText and ContentMask
 * are also tested directly, without a form, from tables of cases.
 */
#include "folders/ContentList.h"

#include "platform/DateTime.h"
#include "platform/FileSys.h"
#include "platform/Text.h"
#include "tests/support/Fixture.h"
#include "tests/support/MadeLocale.h"
#include "tests/support/Wait.h"

#include <QHeaderView>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Row = std::vector<std::string>; // FileName, Modified, Size, Path

// Copies the cells as UTF-8 text in column order, so a Row can be indexed with ccFileName,
// ccModified, ccSize and ccPath.
std::vector<Row> Rows(const QTreeWidget& list)
{
    std::vector<Row> rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        Row row;
        for (int c = 0; c < ContentColumnCount; ++c)
            row.push_back(list.topLevelItem(i)->text(c).toStdString());
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> Names(const QTreeWidget& list)
{
    std::vector<std::string> names;
    for (const Row& row : Rows(list))
        names.push_back(row[ccFileName]);
    return names;
}

// The status line of a listing: caption, " List refreshed ", the time, " (", folder and caption, ")".
void ExpectListingStatus(const TFormMain& form, const std::string& caption, const std::string& folder)
{
    // The 16 used below is the length of " List refreshed ", and the 3 counts " (" and ")". For
    // caption Maps the time therefore starts at index 20 and ends before " (".
    const std::string status = form.StatusText();
    EXPECT_EQ(status.rfind(caption + " List refreshed ", 0), 0u) << status;
    EXPECT_TRUE(EndsWith(status, " (" + folder + caption + ")")) << status;
    // mm/dd/yyyy h:nn:ss am/pm: the hour without a leading zero.
    const std::string time = status.substr(caption.size() + 16,
                                           status.size() - caption.size() - 16 - folder.size() - caption.size() - 3);
    // The shortest form, such as 03/14/2024 2:05:09 pm, has 21 characters. The check comes first
    // because index 11, the first digit of the hour, is read below.
    ASSERT_GE(time.size(), 21u) << time;
    EXPECT_EQ(time[2], '/');
    EXPECT_EQ(time[5], '/');
    EXPECT_NE(time[11], '0') << time;
    EXPECT_TRUE(EndsWith(time, " am") || EndsWith(time, " pm")) << time;
}

// form is declared after fx and so is destroyed before it, while the fixture it was made from
// still exists.
class ContentList : public ::testing::Test {
protected:
    void SetUp() override { form = fx.QuietForm(); }
    void Show(QWidget* tab)
    {
        // Selecting the tab that is already current emits no change signal in Qt, so nothing would
        // be read. The refresh button forces the listing in that case.
        if (form->PageControl1->currentWidget() == tab)
            form->ButtonRefreshMaps->click();
        else
            form->PageControl1->setCurrentWidget(tab);
    }
    QTreeWidget& List() { return *form->ListViewMaps; }

    GameFixture fx;
    std::unique_ptr<TFormMain> form;
};

} // namespace

TEST(SizeText, OneDecimalHalfUpIn64Bits)
{
    // Bytes are divided by 1024 and rounded half up to one decimal: 51 gives 0.0498 and shows 0.0,
    // 52 gives 0.0508 and shows 0.1. The values around 2147483648 would overflow a signed 32-bit
    // size, and a negative size shows as zero.
    const struct {
        int64_t Bytes;
        const char* Text;
    } cases[] = {
        {0, "0.0 KB"},
        {51, "0.0 KB"},
        {52, "0.1 KB"},
        {1000, "1.0 KB"},
        {1023, "1.0 KB"},
        {1280, "1.3 KB"}, // 1.25 goes up
        {1331, "1.3 KB"},
        {1332, "1.3 KB"},
        {1536, "1.5 KB"},
        {1048576, "1024.0 KB"},
        {1048575, "1024.0 KB"},
        {2147483647, "2097152.0 KB"},
        {2147483648, "2097152.0 KB"},
        {3221225472, "3145728.0 KB"},
        {-5, "0.0 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        EXPECT_EQ(SizeText(c.Bytes), c.Text);
    }
}

TEST(ContentMask, ByGameKindAndExactCaption)
{
    // Kind is a plain int so that numbers such as 7 and 255 can be cast to TGameKind as well. An
    // empty mask means nothing to list; "maps" and "&Maps" get one because the caption must match
    // exactly.
    const struct {
        int Kind;
        const char* Caption;
        const char* Mask;
    } cases[] = {
        {gkKestrun, "Maps", "*.rom"},
        {gkGrimmerdeep, "Music", "*.ogg"},
        {gkFraymoor, "Music", "*.umx"},
        {gkGrimmerdeep, "StaticMeshes", "*.usx"},
        {gkGrimmerdeep, "Animations", "*.ukx"},
        {gkFraymoor, "StaticMeshes", ""},
        {gkFraymoor, "Animations", ""},
        {gkFraymoor, "Textures", "*.utx"},
        {gkKestrun, "Sounds", "*.uax"},
        {gkVorgal, "Maps", ""},
        {7, "Maps", ""},
        {255, "Textures", ""},
        {gkGrimmerdeep, "maps", ""},
        {gkGrimmerdeep, "&Maps", ""},
        {gkGrimmerdeep, "Cache", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + " " + c.Caption);
        EXPECT_EQ(ContentMask(TGameKind(c.Kind), c.Caption), c.Mask);
    }
}

TEST_F(ContentList, MusicTabByGameKind)
{
    // C.OGG shows that the mask ignores case, and d.ogg.txt that it must match up to the end of
    // the name. Byte order would put C.OGG before a.ogg; the expected order ignores case.
    fx.Write("Game/Music/a.ogg");
    fx.Write("Game/Music/C.OGG");
    fx.Write("Game/Music/b.umx");
    fx.Write("Game/Music/d.ogg.txt");
    const struct {
        int Kind;
        std::vector<std::string> Names;
    } cases[] = {
        {gkGrimmerdeep, {"a.ogg", "C.OGG"}},
        {gkFraymoor, {"b.umx"}},
        {gkKestrun, {"a.ogg", "C.OGG"}},
        {gkVorgal, {}},
        {4, {}},
        {200, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        // The kind is set before the listing because the mask depends on it. From the second case
        // on the Music tab is already current, so Show presses the refresh button.
        form->FGameKind = TGameKind(c.Kind);
        Show(form->TabSheetMusic);
        EXPECT_EQ(Names(List()), c.Names);
        // Also an empty listing reports the folder it meant.
        ExpectListingStatus(*form, "Music", fx.Game);
    }
}

TEST_F(ContentList, RowTextsOfRealFiles)
{
    fx.Write("Game/Maps/Empty.rom", "");
    fx.Write("Game/Maps/Thousand.rom", std::string(1000, 'x'));
    fx.Write("Game/Maps/Quarter.rom", std::string(1280, 'x'));
    fx.Write("Game/Maps/Mega.rom", std::string(1048576, 'x'));
    fx.Write("Game/Maps/Other.utx", "not listed");
    // Listed times have even seconds: 14:05:09 shows as 02:05:08 pm and 00:30:01 as 12:30:00 am,
    // while 58 stays as it is.
    fx.SetTime("Game/Maps/Empty.rom", LocalTime(2024, 3, 14, 14, 5, 9));    // an odd second
    fx.SetTime("Game/Maps/Thousand.rom", LocalTime(2024, 3, 14, 0, 30, 1)); // hour 0
    fx.SetTime("Game/Maps/Quarter.rom", LocalTime(2023, 12, 1, 12, 0, 0));  // noon
    fx.SetTime("Game/Maps/Mega.rom", LocalTime(2024, 1, 2, 9, 0, 58));
    Show(form->TabSheetMaps);
    const std::string path = fx.Game + "Maps/";
    const std::vector<Row> expected = {
        {"Empty.rom", "03/14/2024 02:05:08 pm", "0.0 KB", path},
        {"Mega.rom", "01/02/2024 09:00:58 am", "1024.0 KB", path},
        {"Quarter.rom", "12/01/2023 12:00:00 pm", "1.3 KB", path},
        {"Thousand.rom", "03/14/2024 12:30:00 am", "1.0 KB", path},
    };
    EXPECT_EQ(Rows(List()), expected);
    ExpectListingStatus(*form, "Maps", fx.Game);
    // The rows show no image.
    for (int i = 0; i < List().topLevelItemCount(); ++i)
        EXPECT_TRUE(List().topLevelItem(i)->icon(0).isNull());
}

TEST_F(ContentList, FoldersHiddenFilesLinksAndOddNamesAreListed)
{
    // The folder is listed because its own name matches the mask. The 5,000 bytes inside neither
    // get a row nor count towards its size.
    fx.MakeDir("Game/Maps/Old.rom");
    fx.Write("Game/Maps/Old.rom/inside.rom", std::string(5000, 'x'));
    fx.Write("Game/Maps/.hidden.rom", std::string(2048, 'x'));
    fx.Write("Game/Maps/Locked.rom", "x");
    ::chmod((fx.Game + "Maps/Locked.rom").c_str(), 0);
    ASSERT_EQ(::symlink((fx.Game + "Maps/nowhere").c_str(), (fx.Game + "Maps/Dead.rom").c_str()), 0);
    // The lone byte E9 is not valid UTF-8. The list shows it as the Latin-1 letter, but
    // FileNameBytes must still return the original byte, or the file could not be found again by
    // its name.
    const std::string latin1 = "Caf\xe9.rom"; // not UTF-8
    fx.Write("Game/Maps/" + latin1, std::string(10240, 'x'));
    Show(form->TabSheetMaps);
    const std::vector<std::string> names = {".hidden.rom", QString::fromLatin1("Caf\xe9.rom").toStdString(), "Dead.rom",
                                            "Locked.rom", "Old.rom"};
    EXPECT_EQ(Names(List()), names);
    const std::vector<Row> rows = Rows(List());
    EXPECT_EQ(rows[0][ccSize], "2.0 KB");
    EXPECT_EQ(rows[1][ccSize], "10.0 KB");
    EXPECT_EQ(rows[4][ccSize], "0.0 KB"); // a folder
    // The dangling link shows what the folder search gave: its own size and time.
    const std::vector<TSearchRec> found = FindFiles(fx.Game + "Maps/Dead.rom", faAnyFile);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(rows[2][ccSize], SizeText(found[0].Size));
    EXPECT_EQ(rows[2][ccModified], ModifiedText(found[0].Time));
    // The name's bytes stay as on disk.
    EXPECT_EQ(TContentListItem::FileNameBytes(*List().topLevelItem(1)), latin1);
}

TEST_F(ContentList, ThousandsOfEntries)
{
    for (int i = 0; i < 3000; ++i) {
        char name[32];
        // Four digits with leading zeros make the order by name equal to the order by number, so
        // the first and last rows are known.
        std::snprintf(name, sizeof name, "Game/Textures/t%04d.utx", i);
        fx.Write(name);
    }
    Show(form->TabSheetTextures);
    ASSERT_EQ(List().topLevelItemCount(), 3000);
    EXPECT_EQ(List().topLevelItem(0)->text(0).toStdString(), "t0000.utx");
    EXPECT_EQ(List().topLevelItem(2999)->text(0).toStdString(), "t2999.utx");
}

TEST_F(ContentList, AModsRowsAndStatus)
{
    fx.Write("Game/Maps/Game.rom");
    fx.Write("Game/MyMod/Maps/Mod One.rom");
    fx.Write("Game/MyMod/Maps/Mod2.rom");
    // The old form is released first; assigning directly would build the new one while the old
    // still lives. The new form is needed because the mod folder was written after the first one
    // was made.
    form = nullptr;
    form = std::make_unique<TFormMain>(fx.Services()); // the mod list holds MyMod
    ASSERT_EQ(form->cmbMod->count(), 2);
    Show(form->TabSheetMaps);
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"Game.rom"}));
    form->cmbMod->setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, which stands for a choice by the user, so the
    // test emits it. The list must then change without a call to Show.
    emit form->cmbMod->activated(1); // the user's choice
    const std::string mod = fx.Game + "MyMod/";
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"Mod One.rom", "Mod2.rom"}));
    for (const Row& row : Rows(List()))
        EXPECT_EQ(row[ccPath], mod + "Maps/");
    ExpectListingStatus(*form, "Maps", mod);
    // A content folder that the mod lacks: an empty list and the status line as usual.
    Show(form->TabSheetSounds);
    EXPECT_EQ(List().topLevelItemCount(), 0);
    ExpectListingStatus(*form, "Sounds", mod);
}

TEST_F(ContentList, AMissingGameFolderListsNothing)
{
    fx.Write("Game/Maps/a.rom");
    // With an empty folder the status ends in " (Maps)". a.rom exists in the real game folder, so
    // an empty list shows that the earlier folder is not used.
    form->FGameFolder.clear(); // a start-up that ended early
    form->cmbMod->clear();
    Show(form->TabSheetMaps);
    EXPECT_EQ(List().topLevelItemCount(), 0);
    ExpectListingStatus(*form, "Maps", "");
}

TEST_F(ContentList, SwitchingTabsMovesTheOneListAndPanel)
{
    fx.Write("Game/Maps/m.rom");
    fx.Write("Game/Textures/t.utx");
    form->resize(700, 500);
    form->show();
    // Textures comes twice so that the list and the panel also have to move back to a tab they
    // have already left.
    for (QWidget* tab : {static_cast<QWidget*>(form->TabSheetTextures), static_cast<QWidget*>(form->TabSheetMaps),
                         static_cast<QWidget*>(form->TabSheetTextures)}) {
        const std::string caption = form->PageControl1->tabText(form->PageControl1->indexOf(tab)).toStdString();
        SCOPED_TRACE(caption);
        if (caption == "Maps")
            fx.Write("Game/Maps/new.rom"); // read again at each switch
        form->PageControl1->setCurrentWidget(tab);
        EXPECT_EQ(List().parentWidget(), tab);
        EXPECT_EQ(form->PanelCompressCommand->parentWidget(), tab);
        EXPECT_EQ(form->MenuMaps->title().toStdString(), caption);
        EXPECT_EQ(Names(List()), caption == "Maps" ? (std::vector<std::string>{"m.rom", "new.rom"})
                                                   : (std::vector<std::string>{"t.utx"}));
        // The panel at the right edge, 105 wide, full height; the list fills the rest.
        auto laidOut = [&] {
            // QRect::right() is left plus width minus 1. So the panel touches the edge at tab
            // width minus 1, and the list meets the panel without a gap when its right() + 1
            // equals the panel's left().
            const QRect panel = form->PanelCompressCommand->geometry();
            const QRect list = List().geometry();
            return List().isVisible() && panel.width() == 105 && panel.right() == tab->width() - 1
                   && panel.height() == tab->height() && list.left() == 0 && list.right() + 1 == panel.left()
                   && list.height() == tab->height();
        };
        // Qt lays widgets out while it handles events, so the geometry may settle only some time
        // after the switch.
        EXPECT_TRUE(WaitFor(laidOut)) << "panel " << form->PanelCompressCommand->geometry().x() << " "
                                      << form->PanelCompressCommand->geometry().width() << ", list "
                                      << List().geometry().width() << ", tab " << tab->width();
    }
    // The cache tab in between leaves the list where it was.
    form->PageControl1->setCurrentWidget(form->TabSheetCache);
    EXPECT_EQ(List().parentWidget(), form->TabSheetTextures);
}

TEST_F(ContentList, TheRefreshButtonReadsTheActiveTabAgain)
{
    Show(form->TabSheetSounds);
    EXPECT_EQ(List().topLevelItemCount(), 0);
    // Written after the tab was read, so the click on refresh has to bring it in.
    fx.Write("Game/Sounds/s.uax");
    form->ButtonRefreshMaps->click();
    EXPECT_EQ(Names(List()), (std::vector<std::string>{"s.uax"}));
    ExpectListingStatus(*form, "Sounds", fx.Game);
}

TEST(SizeTextLocale, UsesTheLocalesDecimalSeparator)
{
    // A locale with a decimal comma, made for the test.
    const TMadeLocales locales(std::vector<std::pair<std::string, std::string>>{{"de_DE", "UTF-8"}});
    if (!locales.Made())
        GTEST_SKIP() << locales.Reason;
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // Has to come before setlocale, which otherwise would not look where the made locale lies.
    locales.Use();
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    EXPECT_EQ(SizeText(1280), "1,3 KB");
    std::setlocale(LC_NUMERIC, saved.c_str());
    TMadeLocales::StopUsing();
}
