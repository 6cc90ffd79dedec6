#pragma once
// The about box: the program's name, version with the program file's date, and the running system.

#include "platform/Application.h"
#include "platform/OsInfo.h"

#include "ui_FormAbout.h"

#include <QDialog>

#include <string>

class TFormAbout : public QDialog, public Ui::FormAbout {
    Q_OBJECT

public:
    // Owner: the window the box belongs to and is centred on. MainWindow: whose caption is the
    // product name. Errors while the labels are filled go to Application's default error report.
    TFormAbout(QWidget* Owner, const QWidget& MainWindow, std::string ProgramPath, IOsInfo& OsInfo,
               TApplication& Application);

    // The create event: fills lblOS, lblVersion and ProductName.
    void FormCreate(QObject* Sender);

protected:
    // Esc does nothing: the box has no cancel button.
    void keyPressEvent(QKeyEvent* event) override;
    // Centred on its owner, as large as it is once its labels are filled.
    void showEvent(QShowEvent* event) override;

private:
    void FitToTexts();

    const QWidget& FMainWindow;
    std::string FProgramPath;
    IOsInfo& FOsInfo;
};
