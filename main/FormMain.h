#pragma once
// The main window. Its methods live in the folder of the subsystem that owns them:
// main/ (frame, settings, game folder, mod list), cache/, folders/, about/.

#include "main/GameKind.h"
#include "platform/Application.h"
#include "platform/Services.h"
#include "platform/Types.h"
#include "results/Messages.h"

#include "ui_FormMain.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QTreeWidgetItem;
class TCacheCommand;
class TFormResults;

// The present moment in the status texts of the refreshes.
inline const std::string StatusTimePattern = "mm/dd/yyyy h:nn:ss am/pm";

// Private window messages, numbered from WM_APP + 1 (CM_RUNCONSOLEAPP: results/Messages.h).
constexpr QEvent::Type CM_OPENURL = QEvent::Type(0x8002);

// The posted CM_OPENURL: the event owns its copy of the address.
class TOpenUrlEvent final : public QEvent {
public:
    explicit TOpenUrlEvent(std::string url) : QEvent(CM_OPENURL), Url(std::move(url)) {}
    std::string Url;
};

class TFormMain : public QMainWindow, public Ui::FormMain {
    Q_OBJECT

public:
    explicit TFormMain(TPlatformServices services, QWidget* parent = nullptr);
    ~TFormMain() override;

    TApplication& Application() { return FApplication; }
    TPlatformServices& Services() { return FServices; }
    IDialogs& Dialogs() { return *FServices.Dialogs; }

    // ---- main/: frame ------------------------------------------------------------------------
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void PageControl1Change(QObject* Sender);
    void FormConstrainedResize(QObject* Sender, int32_t& MinWidth, int32_t& MinHeight, int32_t& MaxWidth,
                               int32_t& MaxHeight);
    void cmbModClick(QObject* Sender);
    void ButtonCloseClick(QObject* Sender);
    void miExitClick(QObject* Sender);
    void miAboutClick(QObject* Sender);
    void SetStatusText(const std::string& Text);
    std::string StatusText() const;

    // ---- main/: settings -----------------------------------------------------------------------
    void LoadSettingsFromReg();
    void LoadGameSettingsFromReg();
    void SaveSettingsToReg();
    void SaveGameSettingsToReg();
    void miShowAllMessagesClick(QObject* Sender);
    void miDoUCCExportCacheClick(QObject* Sender);

    // ---- main/: game folder and kind -----------------------------------------------------------
    void LocateGameFolder();
    bool DetectGameFolderFromExe();
    bool FindInstalledGameFolder(TGameKind Kind, std::string& Folder);
    static std::string GameNameOf(TGameKind Kind);
    // The game's system folder (no trailing delimiter) and its tool ucc, always of the game folder.
    std::string GameSystemFolder() const;
    std::string UccToolPath() const;

    // ---- main/: mod list and folder resolution -------------------------------------------------
    void FillModList();
    std::string GetModFolder() const;
    std::string GetCacheFolder() const;

    // ---- cache/: cache list and destinations ---------------------------------------------------
    void RefreshCacheList(bool Validate);
    void ButtonRefreshClick(QObject* Sender);
    void TabSheetCacheShow(QObject* Sender);
    std::string ReadCacheEntry(const std::string& Key, bool Delete);
    std::string GetExtractFolder(const std::string& FileName) const;
    void ListBoxCacheClick(QObject* Sender);

    // ---- cache/: extraction and import ---------------------------------------------------------
    void ButtonExtractClick(QObject* Sender);
    void miGoClick(QObject* Sender);
    void miExtractToClick(QObject* Sender);
    bool ExtractCacheItem(int Index);
    void ExportDotUToGDCache(const std::string& PackagePath);

    // ---- cache/: validation and deletion -------------------------------------------------------
    void ButtonValidateClick(QObject* Sender);
    void miValidateClick(QObject* Sender);
    void ValidateCacheFiles();
    std::vector<std::string> GetFileList(const std::string& Mask) const;
    void miDeleteCacheFileEntryClick(QObject* Sender);
    void BitBtn1Click(QObject* Sender);
    bool DeleteCacheItem(int Index);

    // ---- folders/: content tabs, sorting, compression ------------------------------------------
    void RefreshFolderList(const std::string& TabCaption);
    void FillListViewMaps(const std::string& SearchPath);
    void TabSheetFoldersShow(QObject* Sender);
    void ButtonRefreshMapsClick(QObject* Sender);
    void ListViewMapsColumnClick(int Column);
    void SortListViewMaps(QTreeWidget* List, int Column);
    int ListViewMapsCompare(const QTreeWidgetItem* Item1, const QTreeWidgetItem* Item2) const;
    void SetColumnSortImage(QTreeWidget* List, int ColumnIndex, int ImageIndex, bool IsSortColumn);
    bool objApplicationEventsMessage(QObject* Target, QEvent* Msg);
    void miCompressFilesClick(QObject* Sender);
    void ButtonCompressClick(QObject* Sender);
    void ListViewMapsClick(QObject* Sender);

    // ---- about/: last-run record, update check, web links --------------------------------------
    bool IsNewVersionRun();
    void WriteLastRunVersion();
    void ReadLastRunVersion(int32_t& Major, int32_t& Minor, int32_t& Release, int32_t& Build);
    bool CheckForUpdate();
    void miCheckForUpdateClick(QObject* Sender);
    void GetUpdate();
    void miAutoCheckUpdateClick(QObject* Sender);
    void tmrUpdateCheckTimer(QObject* Sender);
    void ShellOpen(const std::string& Target);
    void CMOpenURL(TOpenUrlEvent& Message);
    void miReadmeClick(QObject* Sender);
    void miForumsClick(QObject* Sender);
    void miWebsiteClick(QObject* Sender);
    void miDonateClick(QObject* Sender);
    void miProductInfoClick(QObject* Sender);

    // ---- fields: the program's shared state ----------------------------------------------------
    std::string FGameFolder;
    TGameKind FGameKind = gkKestrun;
    std::string FGameName;
    std::unique_ptr<QStringList> FResultsLog;
    bool FFirstRun = false;
    int32_t FSortColumn = 0;
    bool FSortDescending = false;
    int32_t FMinFormWidth = 0;
    int32_t FMinFormHeight = 0;
    bool FAskDoUCCExportCache = false;

    // ---- non-visual components -----------------------------------------------------------------
    std::vector<QIcon> ImageListIcons; // one 32 x 32 icon per game kind 0 to 2
    QTimer tmrUpdateCheck;
    QLabel* StatusPanel = nullptr; // the status bar's one panel

    // ---- cache/: per-command state of extraction -----------------------------------------------
    std::string ExtractToFolder; // the Extract To... folder, without a trailing delimiter; empty: move
    bool UFileYesToAll = false;
    bool UFileNoToAll = false;
    bool FolderYesToAll = false;
    bool FolderNoToAll = false;
    TCacheCommand* FCacheCommand = nullptr; // the cache command running, if any

    // ---- folders/: state of the content list ---------------------------------------------------
    std::vector<QIcon> imlHeader; // the sort marks: 0 down (descending), 1 up (ascending)
    bool FSortMarksReady = false; // the header draws its mark to the right of the caption
    // The locale's date and time separators, taken once for each sort (empty: taken at each compare).
    QString FSortDateSeparator;
    QString FSortTimeSeparator;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connects a signal to a handler; the handler runs inside the application's guard.
    template <class Source, class Signal, class Handler>
    void Wire(Source* source, Signal signal, Handler handler);
    void WireEvents();
    void SetGameIcon(int Index);
    void ActivePageShow();
    void AssignAccessKeys();
    void EndOnTerminationSignal();

    TPlatformServices FServices;
    TApplication FApplication;
    bool FShownOnce = false;
    std::string FStartupCacheError; // the cache list's error shown during start-up
};

// The program block: shows the window, runs the message loop, then the shutdown steps.
int RunMainLoop(TFormMain& form);
