#pragma once
// The modal results window: list mode (the caller fills MemoResults) or command mode
// (SetCommandLine, then show; the run starts once the window is on screen).

#include "platform/Application.h"

#include "ui_FormResults.h"

#include <QDialog>

#include <string>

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

private:
    TApplication& FApplication;
    IDialogs& FDialogs;
    bool FRunPending = false;
    std::string FCommandLine;
};
