#include "main/FormMain.h"

#include "about/LastRun.h"
#include "about/WebAddresses.h"
#include "cache/CacheLines.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>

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

static void InitResources()
{
    Q_INIT_RESOURCE(resources);
}

TFormMain::TFormMain(TPlatformServices services, QWidget* parent)
    : QMainWindow(parent), FServices(std::move(services)), FApplication(*FServices.Dialogs)
{
    InitResources();
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose, false);

    for (int kind = 0; kind < 3; ++kind)
        ImageListIcons.emplace_back(QString(":/icons/gamekind%1.xpm").arg(kind));
    tmrUpdateCheck.setInterval(1000);
    tmrUpdateCheck.setParent(this);

    StatusPanel = new QLabel(StatusBar1);
    StatusPanel->setObjectName("StatusPanel");
    StatusBar1->addWidget(StatusPanel, 1);
    PageControl1->setCornerWidget(cmbMod, Qt::TopRightCorner);
    MenuMaps->menuAction()->setVisible(false);

    QFont courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    courier.setPixelSize(13);
    ListBoxCache->setFont(courier);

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

    // objApplicationEvents: every event of the application passes here first (the clicks on the
    // label and the two lists included).
    qApp->installEventFilter(this);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblCheckForUpdates)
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
    MenuCache->menuAction()->setVisible(cachePage);
    MenuMaps->menuAction()->setVisible(!cachePage);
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
