#pragma once
// The modal results window: list mode (the caller fills MemoResults) or command mode
// (SetCommandLine, then show; the run starts once the window is on screen).

#include "platform/Application.h"

#include "ui_FormResults.h"

#include <QDialog>

#include <memory>
#include <string>

class TConsoleProcess;

class TFormResults : public QDialog, public Ui::FormResults {
    Q_OBJECT

public:
    TFormResults(QWidget* owner, TApplication& application, IDialogs& dialogs);
    ~TFormResults() override;

    // List mode: replaces the memo's lines.
    void SetLines(const QStringList& lines);
    void SetCommandLine(const std::string& CommandLine);
    // Shows the window modally; gives the modal result.
    int ShowModal();

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void CMRunConsoleApp(QEvent& Message);
    void RunConsoleApp();
    void PanelBottomResize(QObject* Sender);
    void MenuItemSaveLogClick(QObject* Sender);
    void MenuItemClearLogClick(QObject* Sender);

    // A run is under way (from the show event that posted it until its end).
    bool Running() const { return FRunning; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AppendLine(const std::string& bytes);
    void TakeOverOutput();
    void BeginRun();
    void EndRun();

    TApplication& FApplication;
    IDialogs& FDialogs;
    bool FRunPending = false;
    std::string FCommandLine;
    bool FRunning = false;
    bool FCloseHeld = false;
    std::unique_ptr<TConsoleProcess> FProcess;
};
