#include "main/FormMain.h"

#include "about/LastRun.h"
#include "about/WebAddresses.h"
#include "cache/CacheLines.h"
#include "platform/DesignLook.h"
#include "platform/Signals.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace {
const std::string FirstRunQuestion = "Check for FM (not GD) Quarnel updates automatically?";
const std::string ImportItemCaption = "Import Mutators into ";
} // namespace

// The limits that FormConstrainedResize negotiates become the window's own.
static void ApplySizeLimits(TFormMain& form)
{
    int32_t minWidth = form.minimumWidth();
    int32_t minHeight = form.minimumHeight();
    int32_t maxWidth = form.maximumWidth();
    int32_t maxHeight = form.maximumHeight();
    form.FormConstrainedResize(&form, minWidth, minHeight, maxWidth, maxHeight);
    form.setMinimumSize(minWidth, minHeight);
    form.setMaximumSize(maxWidth, maxHeight);
}

// The button panels keep their controls at the design's places. A face that needs more room than
// the design gives grows the controls to their texts and widens both panels alike.
static void FitButtonPanels(TFormMain& form)
{
    struct Panel {
        QFrame* Frame;
        QWidget* Buttons;
        QWidget* Bottom;
    };
    const Panel panels[] = {{form.PanelRight, form.PanelRightButtons, form.Panel1},
                            {form.PanelCompressCommand, form.PanelCompressButtons, form.Panel3}};
    int width = 0;
    for (const Panel& panel : panels) {
        const int frame = 2 * panel.Frame->frameWidth();
        const int room = panel.Frame->maximumWidth() - frame;
        const QSize buttons = GrowToTexts(*panel.Buttons, QSize(room, 0));
        panel.Buttons->setMinimumHeight(buttons.height());
        const QSize bottom = GrowToTexts(*panel.Bottom, QSize(room, panel.Bottom->maximumHeight()));
        width = std::max({width, buttons.width() + frame, bottom.width() + frame});
    }
    for (const Panel& panel : panels)
        panel.Frame->setFixedWidth(width);
}

// Shows or hides a menu of the bar. A hidden menu leaves the bar: the bar claims the access key of
// every menu it holds, shown or not, and a hidden menu must claim none. `before` is the menu that
// follows it.
static void ShowMenuInBar(QMenuBar& bar, QMenu& menu, bool shown, QAction* before)
{
    QAction* action = menu.menuAction();
    action->setVisible(shown);
    const bool inBar = bar.actions().contains(action);
    if (shown && !inBar)
        bar.insertAction(before, action);
    else if (!shown && inBar)
        bar.removeAction(action);
}

static void InitResources()
{
    Q_INIT_RESOURCE(resources);
}

TFormMain::TFormMain(TPlatformServices services, QWidget* parent)
    : QMainWindow(parent), FServices(std::move(services)), FApplication(*FServices.Dialogs)
{
    InitResources();
    setupUi(this);
    ApplyDesignLook(*this);
    setAttribute(Qt::WA_DeleteOnClose, false);

    for (int kind = 0; kind < 3; ++kind)
        ImageListIcons.emplace_back(QString(":/icons/gamekind%1.xpm").arg(kind));
    tmrUpdateCheck.setInterval(1000);
    tmrUpdateCheck.setParent(this);

    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName("StatusPanel");
    // Names and paths show as they are, never read as markup; a long one is cut, never widening
    // the window.
    StatusPanel->setTextFormat(Qt::PlainText);
    StatusPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(StatusPanel, 1);
    PageControl1->setCornerWidget(PanelMod, Qt::TopRightCorner);
    ShowMenuInBar(*menuBar(), *MenuMaps, false, MenuOptions->menuAction());

    ListBoxCache->setFont(DesignFixedFont());
    FitButtonPanels(*this);
    // Where the face needs more room than the design gives, the window starts larger; the design
    // size stays the smallest it may take.
    resize(size().expandedTo(minimumSizeHint()));

    WireEvents();
    FApplication.Guard([this] { FormCreate(this); });
}

TFormMain::~TFormMain()
{
    qApp->removeEventFilter(this);
}

template <class Source, class Signal, class Handler>
void TFormMain::Wire(Source* source, Signal signal, Handler handler)
{
    connect(source, signal, this, [this, handler] { FApplication.Guard(handler); });
}

void TFormMain::WireEvents()
{
    auto click = [this](QAction* item, void (TFormMain::*handler)(QObject*)) {
        Wire(item, &QAction::triggered, [this, item, handler] { (this->*handler)(item); });
    };
    // Check marks are turned over by the handlers themselves, not by the item.
    auto toggle = [this](QAction* item, void (TFormMain::*handler)(QObject*)) {
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            item->setChecked(!checked);
            FApplication.Guard([&] { (this->*handler)(item); });
        });
    };
    auto button = [this](QAbstractButton* b, void (TFormMain::*handler)(QObject*)) {
        Wire(b, &QAbstractButton::clicked, [this, b, handler] { (this->*handler)(b); });
    };

    click(miExit, &TFormMain::miExitClick);
    click(miGo, &TFormMain::miGoClick);
    click(miValidate, &TFormMain::miValidateClick);
    click(miDeleteCacheEntry, &TFormMain::miDeleteCacheFileEntryClick);
    Wire(miCompress, &QAction::triggered, [this] { ButtonCompressClick(ButtonCompress); });
    toggle(miShowAllMessages, &TFormMain::miShowAllMessagesClick);
    toggle(miDoUCCExportCache, &TFormMain::miDoUCCExportCacheClick);
    click(miReadme, &TFormMain::miReadmeClick);
    click(miForums, &TFormMain::miForumsClick);
    click(miWebsite, &TFormMain::miWebsiteClick);
    click(miDonate, &TFormMain::miDonateClick);
    click(miProductInfo, &TFormMain::miProductInfoClick);
    click(miCheckForUpdate, &TFormMain::miCheckForUpdateClick);
    toggle(miAutoCheckUpdate, &TFormMain::miAutoCheckUpdateClick);
    click(miAbout, &TFormMain::miAboutClick);
    click(miDeleteCacheFileEntry, &TFormMain::miDeleteCacheFileEntryClick);
    click(miExtractTo, &TFormMain::miExtractToClick);
    click(miCompressFiles, &TFormMain::miCompressFilesClick);

    button(ButtonClose, &TFormMain::ButtonCloseClick);
    button(ButtonCloseMaps, &TFormMain::ButtonCloseClick);
    button(ButtonExtract, &TFormMain::ButtonExtractClick);
    button(ButtonRefresh, &TFormMain::ButtonRefreshClick);
    button(ButtonValidate, &TFormMain::ButtonValidateClick);
    button(BitBtn1, &TFormMain::BitBtn1Click);
    button(ButtonCompress, &TFormMain::ButtonCompressClick);
    button(ButtonRefreshMaps, &TFormMain::ButtonRefreshMapsClick);

    Wire(cmbMod, &QComboBox::activated, [this] { cmbModClick(cmbMod); });
    Wire(&tmrUpdateCheck, &QTimer::timeout, [this] { tmrUpdateCheckTimer(&tmrUpdateCheck); });
    Wire(ListBoxCache, &QListWidget::currentRowChanged, [this] { ListBoxCacheClick(ListBoxCache); });
    connect(ListViewMaps->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { FApplication.Guard([&] { ListViewMapsColumnClick(column); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
        FApplication.Guard([this] { ActivePageShow(); });
        FApplication.Guard([this] { PageControl1Change(PageControl1); });
    });

    // A signal that ends the program closes the window as its close box does.
    if (FServices.Termination)
        connect(FServices.Termination.get(), &TTerminationSignals::Received, this,
                [this] { FApplication.Guard([this] { EndOnTerminationSignal(); }); });

    // objApplicationEvents: every event of the application passes here first (the clicks on the
    // label and the two lists included).
    qApp->installEventFilter(this);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    // A click is a release of the primary button; on the link it must end on the link too (a press
    // dragged off it is no click).
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (watched == lblCheckForUpdates && lblCheckForUpdates->rect().contains(at))
            FApplication.Guard([this] { miCheckForUpdateClick(lblCheckForUpdates); });
        else if (watched == ListBoxCache->viewport())
            FApplication.Guard([this] { ListBoxCacheClick(ListBoxCache); });
        else if (watched == ListViewMaps->viewport())
            FApplication.Guard([this] { ListViewMapsClick(ListViewMaps); });
    }
    bool handled = false;
    if (event->type() == QEvent::Paint)
        FApplication.Guard([&] { handled = objApplicationEventsMessage(watched, event); });
    return handled || QMainWindow::eventFilter(watched, event);
}

// ---- Start-up --------------------------------------------------------------------------------

void TFormMain::FormCreate(QObject* /*Sender*/)
{
    // 1. The size at creation is the smallest the window may take.
    FMinFormWidth = width();
    FMinFormHeight = height();
    ApplySizeLimits(*this);
    // 2.
    FSortColumn = 0;
    FSortDescending = false;
    // 3.
    FApplication.SetTitle(FromQt(windowTitle()));
    // 4.
    SetGameIcon(0);
    // 5. A page made active from code raises no change event.
    {
        const QSignalBlocker quiet(PageControl1);
        PageControl1->setCurrentWidget(TabSheetCache);
    }
    PageControl1Change(PageControl1);
    // 6.
    LoadSettingsFromReg();
    // 7.
    lblExtractTo->clear();
    // 8.
    if (FFirstRun
        && Dialogs().MessageDlg(FirstRunQuestion, TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes)
        miAutoCheckUpdate->setChecked(true);
    // 9.
    const bool newVersion = IsNewVersionRun();
    // 10.
    WriteLastRunVersion();
    // 11.
    if (newVersion) {
        Dialogs().ShowMessage(DonationNoticeText);
        miDonateClick(miDonate);
        QCoreApplication::postEvent(this, new TOpenUrlEvent(SecondDonatePageUrl));
    }
    // 12.
    LocateGameFolder();
    // 13.
    LoadGameSettingsFromReg();
    // 14.
    miDoUCCExportCache->setText(QString::fromStdString(ImportItemCaption) + ToDisplay(FGameName));
    // 15. A cache list that cannot be read is reported and left empty; start-up goes on.
    try {
        RefreshCacheList(false);
    } catch (const std::exception& error) {
        FApplication.ShowException(error);
        FStartupCacheError = error.what();
    }
    // 16.
    FillModList();
    // 17.
    if (miAutoCheckUpdate->isChecked())
        miCheckForUpdateClick(nullptr);
}

void TFormMain::FormConstrainedResize(QObject* /*Sender*/, int32_t& MinWidth, int32_t& MinHeight, int32_t& /*MaxWidth*/,
                                      int32_t& /*MaxHeight*/)
{
    MinWidth = FMinFormWidth;
    MinHeight = FMinFormHeight;
}

void TFormMain::SetGameIcon(int Index)
{
    const QPixmap icon = ImageListIcons.at(size_t(Index)).pixmap(32, 32);
    ImageIcon->setPixmap(icon);
    ImageIcon2->setPixmap(icon);
}

void TFormMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    if (!FShownOnce) {
        // Centred on the screen when first shown.
        FShownOnce = true;
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - frameGeometry().center() + pos());
    }
    // The first show's refresh does not report again what start-up has just reported.
    const std::string reported = std::exchange(FStartupCacheError, std::string());
    FApplication.Guard([&] {
        try {
            ActivePageShow();
        } catch (const std::exception& error) {
            if (reported.empty() || reported != error.what())
                throw;
        }
    });
    FApplication.Guard([this] { FormShow(this); });
}

// The show event of the active page.
void TFormMain::ActivePageShow()
{
    QWidget* page = PageControl1->currentWidget();
    if (page == TabSheetCache)
        TabSheetCacheShow(page);
    else if (page)
        TabSheetFoldersShow(page);
}

void TFormMain::FormShow(QObject* /*Sender*/)
{
    if (FGameKind == gkFraymoor) {
        for (QWidget* tab : {static_cast<QWidget*>(TabSheetStaticMeshes), static_cast<QWidget*>(TabSheetAnimations)}) {
            const int index = PageControl1->indexOf(tab);
            if (index >= 0)
                PageControl1->removeTab(index);
        }
    }
}

// SIGTERM, SIGINT or SIGHUP: every modal window open at that moment is ended as Cancel or No
// first, then the window closes as its close box closes it, so that the shutdown writes both
// groups of settings. Whatever the interrupted command still asks afterwards is ended at once,
// since the loops have been told to end.
void TFormMain::EndOnTerminationSignal()
{
    for (int nested = 0; nested < 16; ++nested) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    close();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    FApplication.Terminate();
    event->accept();
}

bool TFormMain::event(QEvent* event)
{
    if (event->type() == CM_OPENURL) {
        auto& message = static_cast<TOpenUrlEvent&>(*event);
        FApplication.Guard([&] { CMOpenURL(message); });
        return true;
    }
    return QMainWindow::event(event);
}

// ---- Commands of the frame -------------------------------------------------------------------

void TFormMain::PageControl1Change(QObject* /*Sender*/)
{
    const bool cachePage = PageControl1->currentWidget() == TabSheetCache;
    ShowMenuInBar(*menuBar(), *MenuCache, cachePage, MenuOptions->menuAction());
    ShowMenuInBar(*menuBar(), *MenuMaps, !cachePage, MenuOptions->menuAction());
    AssignAccessKeys();
}

// Each access key of the window has one owner, so that pressing it acts at once instead of moving
// the focus among the controls that share it: a shown menu of the bar first, then the first shown
// button in the window's order (as the class library clicks the first control that takes the key).
// A button that gives its key up keeps its underlined letter and takes the key back once it is
// free again; a hidden button claims nothing anyway.
void TFormMain::AssignAccessKeys()
{
    QList<QKeySequence> taken;
    for (const QAction* menu : menuBar()->actions())
        if (menu->isVisible())
            taken.append(QKeySequence::mnemonic(menu->text()));
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        if (key.isEmpty())
            continue;
        const bool shown = button->isVisibleTo(this);
        const bool owner = shown && !taken.contains(key);
        button->setShortcut(shown && !owner ? QKeySequence() : key);
        if (owner)
            taken.append(key);
    }
}

void TFormMain::cmbModClick(QObject* /*Sender*/)
{
    if (PageControl1->currentWidget() == TabSheetCache)
        ButtonRefresh->click();
    else
        ButtonRefreshMaps->click();
}

void TFormMain::ButtonCloseClick(QObject* /*Sender*/)
{
    FApplication.Terminate();
}

void TFormMain::miExitClick(QObject* /*Sender*/)
{
    ButtonCloseClick(this);
}

void TFormMain::SetStatusText(const std::string& Text)
{
    StatusPanel->setText(ToDisplay(Text));
}

std::string TFormMain::StatusText() const
{
    return FromQt(StatusPanel->text());
}

// ---- Shutdown --------------------------------------------------------------------------------

void TFormMain::FormDestroy(QObject* /*Sender*/)
{
    SaveSettingsToReg();
    SaveGameSettingsToReg();
    ReleaseCacheKeys(*ListBoxCache);
    for (int i = 0; i < cmbMod->count(); ++i)
        cmbMod->setItemData(i, QVariant());
}

int RunMainLoop(TFormMain& form)
{
    form.show();
    if (!form.Application().Terminated())
        QApplication::exec();
    form.close();
    form.Application().Guard([&form] { form.FormDestroy(&form); });
    return 0;
}
