/*
 * Runs the main window on a made-up game folder and checks what it shows, saves and leaves
 * untouched, from the first question at start-up to the ways of ending. A test first lays out
 * files, settings and dialog answers in a GameFixture and only then builds the form, because the
 * constructor already reads the settings and may put up dialogs. The fixture's Dialogs keeps a
 * record of what was shown, which the tests compare with the expected texts. After that they drive
 * the form's own widgets by index changes, signals, mouse events or, in one test, real keys.
 */
#include "cache/CacheLines.h"
#include "tests/support/FrameSupport.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const std::string FirstRunQuestion = "Check for FM (not GD) Quarnel updates automatically?";
const std::string LocateManually = "You must locate the GD folder manually.";
const std::string BrowseText = "Select Your Grimmerdeep base Folder";

// Gives the menus in the order of the bar, so comparing the result checks their places as well as
// which are hidden.
std::vector<QAction*> VisibleMenus(TFormMain& form)
{
    std::vector<QAction*> menus;
    for (QAction* a : form.menuBar()->actions())
        if (a->isVisible())
            menus.push_back(a);
    return menus;
}

TEST(Frame, OpensOnARecognisedGameWithTheCacheMenu)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    EXPECT_EQ(form->windowTitle().toStdString(), "Grimmerdeep Retail Quarnel");
    EXPECT_EQ(form->Application().Title(), "Grimmerdeep Retail Quarnel");
    // Asks the menu's action, which has a visible flag of its own, so the answer is right although
    // the form has not been shown.
    EXPECT_TRUE(form->MenuCache->menuAction()->isVisible());
    EXPECT_FALSE(form->MenuMaps->menuAction()->isVisible());
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetCache);
    EXPECT_EQ(form->miDoUCCExportCache->text().toStdString(), "Import Mutators into GD");
    EXPECT_TRUE(form->lblExtractTo->text().isEmpty());
    EXPECT_TRUE(fx.Dialogs->Shown.empty());
}

// ---- Start-up order ---------------------------------------------------------------------------

TEST(StartUp, FirstRunQuestionThenWarningThenBrowserAllBeforeTheWindow)
{
    for (const TModalResult answer : {TModalResult::mrNo, TModalResult::mrYes}) {
        GameFixture fx; // no registry file: the first run
        fx.MarkGrimmerdeep();
        TPlatformServices services = OfflineServices(fx, "Elsewhere/GDQuarnel");
        // Both answers and the hook must be in place before the form is built, as the whole
        // sequence of dialogs runs inside its constructor.
        fx.Dialogs->Answer(answer);
        fx.Dialogs->AnswerPath(fx.Root + "Game");
        fx.Dialogs->OnShow = [](const ShownDialog& d) { EXPECT_FALSE(AnyWindowVisible()) << d.Text; };
        auto form = std::make_unique<TFormMain>(std::move(services));
        // ASSERT, since the lines below index the three entries.
        ASSERT_EQ(fx.Dialogs->Texts(), (std::vector<std::string>{FirstRunQuestion, LocateManually, BrowseText}));
        EXPECT_EQ(fx.Dialogs->Shown[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(fx.Dialogs->Shown[0].Buttons, mbYesNo);
        EXPECT_EQ(fx.Dialogs->Shown[1].Type, TMsgDlgType::mtWarning);
        EXPECT_EQ(fx.Dialogs->Shown[2].Kind, DialogKind::BrowseForFolder);
        EXPECT_TRUE(fx.Dialogs->AllAnswersUsed());
        // The answer to the first question must arrive in the menu's check mark, so both answers
        // are tried.
        EXPECT_EQ(form->miAutoCheckUpdate->isChecked(), answer == TModalResult::mrYes);
        EXPECT_EQ(form->FGameFolder, fx.Game);
        EXPECT_EQ(form->FGameKind, gkGrimmerdeep);
        // The sequence went to its end: the mod list is filled.
        EXPECT_EQ(form->cmbMod->count(), 1);
        form->show();
        EXPECT_TRUE(form->isVisible());
    }
}

// ---- Menus, size, tabs, mod choice, status line -----------------------------------------------

TEST(Frame, TheMenuSwitchShowsTheCacheMenuOnTheCacheTabOnly)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    form->show();
    QAction* file = form->MenuFile->menuAction();
    QAction* options = form->MenuOptions->menuAction();
    QAction* help = form->MenuHelp->menuAction();
    // Starts away from 0, since setting the index a tab widget already has signals no change. The
    // two returns to 0 show that the Cache menu comes back each time.
    for (int i : {1, 2, 3, 4, 5, 6, 0, 3, 0}) {
        form->PageControl1->setCurrentIndex(i);
        const bool cache = i == 0;
        EXPECT_EQ(form->MenuCache->menuAction()->isVisible(), cache) << "tab " << i;
        EXPECT_EQ(form->MenuMaps->menuAction()->isVisible(), !cache) << "tab " << i;
        QAction* middle = cache ? form->MenuCache->menuAction() : form->MenuMaps->menuAction();
        // Besides the right one being visible, the middle menu must stand between File and
        // Options.
        EXPECT_EQ(VisibleMenus(*form), (std::vector<QAction*>{file, middle, options, help})) << "tab " << i;
    }
}

TEST(Frame, TheWindowKeepsItsMinimumSizeAndMayGrow)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    EXPECT_EQ(form->FMinFormWidth, 534);
    EXPECT_EQ(form->FMinFormHeight, 412);
    form->show();
    form->resize(300, 200);
    // The request for 300 by 200 is raised to the minimum in both directions.
    EXPECT_EQ(form->size(), QSize(534, 412));
    form->resize(900, 700);
    EXPECT_EQ(form->size(), QSize(900, 700));
    // QWIDGETSIZE_MAX is Qt's value for no upper limit.
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMaximizeButtonHint);

    int32_t minWidth = 1, minHeight = 2, maxWidth = 3000, maxHeight = 4000;
    // The four limits are passed by reference: the minimums 1 and 2 are raised to 534 and 412, and
    // the larger maximums come back unchanged.
    form->FormConstrainedResize(form.get(), minWidth, minHeight, maxWidth, maxHeight);
    EXPECT_EQ(std::vector<int32_t>({minWidth, minHeight, maxWidth, maxHeight}),
              std::vector<int32_t>({534, 412, 3000, 4000}));
}

TEST(Frame, FraymoorLosesTwoContentTabsWhenShown)
{
    for (const bool fraymoor : {true, false}) {
        GameFixture fx;
        fx.WriteRegistry(QuietRegistryText);
        // The file in System is all that differs between the two rounds, so it alone decides which
        // game is recognised.
        fx.Write(fraymoor ? "Game/System/Fraymoor.bin" : "Game/System/Kestrun.bin");
        auto form = std::make_unique<TFormMain>(OfflineServices(fx));
        // Still 7 tabs after construction in both rounds: the pages are taken out when the window
        // is shown, so code that runs earlier still finds them.
        EXPECT_EQ(form->PageControl1->count(), 7);
        form->show();
        EXPECT_EQ(form->PageControl1->count(), fraymoor ? 5 : 7);
        // indexOf gives -1 for a page that is not in the tab widget. The page object itself still
        // exists.
        EXPECT_EQ(form->PageControl1->indexOf(form->TabSheetStaticMeshes) < 0, fraymoor);
        EXPECT_EQ(form->PageControl1->indexOf(form->TabSheetAnimations) < 0, fraymoor);
        EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetCache);
    }
}

TEST(Frame, ChoosingAModRefreshesTheActivePageAndKeepsIt)
{
    GameFixture fx;
    fx.MakeDir("Game/ModA/Maps");
    auto form = fx.QuietForm();
    form->show();
    ASSERT_EQ(form->cmbMod->count(), 2);
    int cacheRefreshes = 0;
    int folderRefreshes = 0;
    // The refresh buttons' clicks stand for the refreshes, so the test relies on a mod choice
    // going through these buttons.
    QObject::connect(form->ButtonRefresh, &QAbstractButton::clicked, [&] { ++cacheRefreshes; });
    QObject::connect(form->ButtonRefreshMaps, &QAbstractButton::clicked, [&] { ++folderRefreshes; });

    // Setting the index from code doesn't emit activated, which Qt keeps for a choice by the user.
    form->cmbMod->setCurrentIndex(1); // from code: no choice of the user
    EXPECT_EQ(cacheRefreshes + folderRefreshes, 0);

    // Emitted by hand to play the user's choice; the index was already set above.
    emit form->cmbMod->activated(1);
    EXPECT_EQ(cacheRefreshes, 1);
    EXPECT_EQ(folderRefreshes, 0);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetCache);

    // The change of page must not click a refresh button: after the next choice the folder count
    // is 1, not 2.
    form->PageControl1->setCurrentWidget(form->TabSheetTextures);
    emit form->cmbMod->activated(0);
    EXPECT_EQ(cacheRefreshes, 1);
    EXPECT_EQ(folderRefreshes, 1);
    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabSheetTextures);
}

TEST(Frame, EveryStatusTextReplacesThePrevious)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    form->SetStatusText("Extracted 1 file(s).");
    form->SetStatusText("second");
    EXPECT_EQ(form->StatusText(), "second");
    // The stored text and the label are set together, so both are checked.
    EXPECT_EQ(form->StatusPanel->text().toStdString(), "second");
}

// ---- Ways of ending ---------------------------------------------------------------------------

struct EndCase {
    const char* Name;
    std::function<void(TFormMain&)> End;
};

class EndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTest, SavesBothGroupsOfSettingsAndReleasesTheEntries)
{
    GameFixture fx;
    fx.MakeDir("Game/ModA/Maps");
    // An entry whose file exists, so that the cache list has something to release at the end.
    fx.Write("Game/Cache/Cache.ini", "[Cache]\n0123456789ABCDEF0123456789ABCDEF=Map1.gdm\n");
    fx.Write("Game/Cache/0123456789ABCDEF0123456789ABCDEF.uxx");
    auto form = fx.QuietForm();
    form->miShowAllMessages->trigger();
    form->miDoUCCExportCache->trigger();
    // Set directly on the form, as it has to reach the registry as 0 at the end.
    form->FAskDoUCCExportCache = false;
    TFormMain& window = *form;
    // The form outlives the run, held by the pointer above, so its lists can be examined
    // afterwards.
    RunAndEnd(window, [&] { GetParam().End(window); });

    EXPECT_EQ(RegInt(SettingsKeyPath, "FirstRun"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath, "AutoUpdateCheck"), 0);
    EXPECT_EQ(RegInt(SettingsKeyPath, "ShowAllMessages"), 1);
    // The second group has a subkey of its own, so a save that stops after the first group is
    // noticed here.
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "DoUCCExportCache"), 1);
    EXPECT_EQ(RegInt(SettingsKeyPath + "\\GD", "AskDoUCCExportCache"), 0);
    // The rows themselves may stay; what must be gone is the data attached to them. The mod list
    // below is held to the same rule.
    for (int i = 0; i < form->ListBoxCache->count(); ++i)
        EXPECT_FALSE(HasCacheKey(*form->ListBoxCache->item(i)));
    for (int i = 0; i < form->cmbMod->count(); ++i)
        EXPECT_FALSE(form->cmbMod->itemData(i).isValid());
}

INSTANTIATE_TEST_SUITE_P(Frame, EndTest,
                         ::testing::Values(EndCase{"FileExit", [](TFormMain& f) { f.miExit->trigger(); }},
                                           EndCase{"CloseButton", [](TFormMain& f) { f.ButtonClose->click(); }},
                                           EndCase{"CloseButtonOfTheContentTabs",
                                                   [](TFormMain& f) {
                                                       // This button belongs to the content tabs, so one of
                                                       // them is brought to the front first.
                                                       f.PageControl1->setCurrentWidget(f.TabSheetMaps);
                                                       f.ButtonCloseMaps->click();
                                                   }},
                                           EndCase{"CloseBox", [](TFormMain& f) { f.close(); }}),
                         NamedByName());

// ---- Clicks ---------------------------------------------------------------------------------

// A press and a release of one mouse button at a point of a widget.
void ClickWith(QWidget& widget, Qt::MouseButton button, QPoint at)
{
    const QPointF global = widget.mapToGlobal(QPointF(at));
    // The press counts its button among those held. The release doesn't, because by then the
    // button is up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, button, button, Qt::NoModifier);
    // sendEvent delivers before it returns and doesn't take ownership, so the event can live on
    // the stack and its direct effects can be checked right after.
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

TEST(Clicks, OnlyThePrimaryButtonClicksTheUpdateLink)
{
    GameFixture fx;
    fx.MarkGrimmerdeep();
    fx.WriteRegistry(QuietRegistryText);
    int gets = 0;
    TPlatformServices services = fx.Services();
    // The counter is handed over here, so gets is declared before the form and outlives it.
    services.Http = std::make_unique<CountingHttp>(gets);
    auto form = std::make_unique<TFormMain>(std::move(services));
    form->show();
    QLabel& link = *form->lblCheckForUpdates;
    const QPoint inside = link.rect().center();
    // The other buttons go first, while the count must still be 0; the left click then has to
    // bring it to exactly 1.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(button);
        ClickWith(link, button, inside);
        EXPECT_EQ(gets, 0);
        EXPECT_TRUE(fx.Dialogs->Shown.empty());
    }
    ClickWith(link, Qt::LeftButton, inside);
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(fx.Dialogs->Texts(), std::vector<std::string>{"No Updates are available"});
}

TEST(Clicks, OnlyThePrimaryButtonClicksTheContentList)
{
    GameFixture fx;
    auto form = fx.QuietForm();
    // Written after the form was built, so the list has to pick the file up later, at the latest
    // when its tab is opened.
    fx.Write("Game/Maps/a.rom");
    form->resize(800, 500);
    form->show();
    form->PageControl1->setCurrentWidget(form->TabSheetMaps);
    QTreeWidget& list = *form->ListViewMaps;
    ASSERT_EQ(list.topLevelItemCount(), 1);
    QWidget& viewport = *list.viewport();
    // An item view takes its mouse events on the viewport, and visualItemRect is given in the
    // viewport's coordinates.
    ClickWith(viewport, Qt::LeftButton, list.visualItemRect(list.topLevelItem(0)).center());
    // The menu item may be enabled only after further events have run, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return form->miCompressFiles->isEnabled(); }));
    // Other buttons on the empty space below the row: the item stays as the left click set it.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
        ClickWith(viewport, button, QPoint(20, viewport.height() - 5));
    // Gives a delayed reaction time to run. Without these rounds the check below could pass just
    // because nothing had happened yet.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->miCompressFiles->isEnabled());
    EXPECT_EQ(form->miCompressFiles->text().toStdString(), "Compress File");
}

// ---- Access keys ------------------------------------------------------------------------------

// On the real X platform with real keys: a hidden menu claims no key, so Alt+C on a content tab
// presses a button of the tab, and on the cache tab it opens the Cache menu, which is shown.
TEST(AccessKeysOnX, AltCOnAContentTabPressesAButtonAndOnTheCacheTabOpensTheCacheMenu)
{
    // The rest runs only where this gives true; otherwise the test ends here.
    if (!RunThisTestOnX())
        return;
    GameFixture fx;
    auto form = fx.QuietForm();
    form->show();
    // Real keys reach the form through the X server, so its window must be on the screen first.
    ASSERT_TRUE(WaitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    // Both Close buttons share one counter, as neither may react to the key.
    int compress = 0, close = 0, refresh = 0, cacheMenu = 0;
    QObject::connect(form->ButtonCompress, &QAbstractButton::clicked, [&] { ++compress; });
    QObject::connect(form->ButtonCloseMaps, &QAbstractButton::clicked, [&] { ++close; });
    QObject::connect(form->ButtonClose, &QAbstractButton::clicked, [&] { ++close; });
    QObject::connect(form->ButtonRefreshMaps, &QAbstractButton::clicked, [&] { ++refresh; });
    QObject::connect(form->MenuCache, &QMenu::aboutToShow, [&] { ++cacheMenu; });

    form->PageControl1->setCurrentWidget(form->TabSheetMaps);
    ASSERT_TRUE(TypeKeys(*form, "alt+c"));
    // Ends as soon as anything reacts, the wrong target included, so a mistake is reported without
    // waiting out the 5 seconds.
    EXPECT_TRUE(WaitFor([&] { return compress + close > 0 || cacheMenu > 0; }, 5000));
    EXPECT_EQ(compress, 1) << "Close pressed " << close << " times, focus on "
                           << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                           : std::string("nothing"));
    EXPECT_EQ(close, 0);
    EXPECT_EQ(cacheMenu, 0);
    // The other keys of the tab still press their buttons.
    ASSERT_TRUE(TypeKeys(*form, "alt+r"));
    EXPECT_TRUE(WaitFor([&] { return refresh == 1; }, 5000));

    form->PageControl1->setCurrentWidget(form->TabSheetCache);
    // Twice, because the key must open the menu again after it was closed: aboutToShow has come
    // once after the first round and twice after the second.
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(TypeKeys(*form, "alt+c"));
        EXPECT_TRUE(WaitFor([&] { return form->MenuCache->isVisible() || close > 0; }, 5000));
        EXPECT_EQ(cacheMenu, time + 1);
        EXPECT_EQ(close, 0);
        form->MenuCache->close();
        // An open menu takes the keyboard, so the next keys must wait until it is gone.
        ASSERT_TRUE(WaitFor([&] { return !form->MenuCache->isVisible(); }, 5000));
    }
    EXPECT_EQ(compress, 1);
    // A key that had reached Close would have ended the program.
    EXPECT_FALSE(form->Application().Terminated());
}

// ---- A start-up ended early -------------------------------------------------------------------

// Every file below a folder with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // Marks everything that is no regular file, so that even a new empty folder shows up in
        // the comparison.
        std::string content = "<folder>";
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            content = text.str();
        }
        files[e.path().string()] = content;
    }
    return files;
}

TEST(StartUp, AWindowWithoutAGameFolderChangesNothingInTheCurrentFolder)
{
    GameFixture fx;
    // FirstRun is a text here where a number is expected. That ends the start-up with an error
    // report, before a game folder has been set.
    fx.WriteRegistry("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=\"no\"\n");
    // A folder that looks like a game, made the current folder.
    const std::string here = fx.MakeDir("Here");
    // Bait for the commands: one entry with its file, one without, and a stray file that no entry
    // names. Extracting, validating or refreshing in this folder would find work to do.
    fx.Write("Here/Cache/Cache.ini", "[Cache]\nAAAABBBBCCCCDDDDAAAABBBBCCCCDDDD=Map1.gdm\nMISSINGKEY=Gone.utx\n");
    fx.Write("Here/Cache/AAAABBBBCCCCDDDDAAAABBBBCCCCDDDD.uxx", "map");
    fx.Write("Here/Cache/STRAY.uxx", "stray");
    fx.Write("Here/Maps/Old.gdm", "old");
    fx.Write("Here/System/ZREngine.u", "engine");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(here)));
    // Puts the current folder back even when an ASSERT leaves the test early. Declared before the
    // form, it is destroyed after it, so the form's end still happens in the bait folder.
    struct Restore {
        QString Folder;
        ~Restore() { QDir::setCurrent(Folder); }
    } restore{previous};

    auto form = std::make_unique<TFormMain>(OfflineServices(fx, "Elsewhere/GDQuarnel"));
    ASSERT_EQ(fx.Dialogs->Shown.size(), 1u);
    EXPECT_EQ(fx.Dialogs->Shown[0].Kind, DialogKind::ErrorReport);
    EXPECT_EQ(fx.Dialogs->Shown[0].Text, "Invalid data type for 'FirstRun'");
    ASSERT_EQ(form->FGameFolder, "");
    // Taken before the window is shown, so that what showing it does is covered too.
    const auto before = Snapshot(here);
    form->show();

    // Any window a command shows is closed again at once.
    QTimer closer;
    // A modal dialog runs an event loop of its own, in which this timer still fires. Without it, a
    // click below that opened such a window would block the test.
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    closer.start(10);
    fx.Dialogs->Answer(TModalResult::mrOk); // the Validate question, should it come

    form->ButtonRefresh->click();
    EXPECT_EQ(form->ListBoxCache->count(), 0);
    // The list is empty, so this selects nothing and Extract is clicked without a selection.
    form->ListBoxCache->setCurrentRow(0);
    form->ButtonExtract->click();
    form->ButtonValidate->click();
    form->PageControl1->setCurrentWidget(form->TabSheetMaps);
    form->ButtonRefreshMaps->click();
    EXPECT_EQ(form->ListViewMaps->topLevelItemCount(), 0);
    // With no game folder the cache path is relative, so it would lead straight into Here/Cache.
    // The commands themselves must therefore hold back, as the last comparison checks.
    EXPECT_EQ(form->GetCacheFolder(), "Cache/");
    EXPECT_EQ(Snapshot(here), before);
}

} // namespace
