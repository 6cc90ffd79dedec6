/*
 * Implements the dialog interface with Qt, keeping no state between calls except the title, which
 * has to be set before the boxes that show it.
 */
#pragma once
// The real dialogs on QMessageBox and QFileDialog.

#include "platform/Dialogs.h"

class QtDialogs final : public IDialogs {
public:
    void SetApplicationTitle(const std::string& title) override { Title = title; }
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(const std::string& text) override;
    void ShowErrorReport(const std::string& text) override;
    bool BrowseForFolder(const std::string& text, std::string& folder) override;
    bool SelectDirectory(std::string& folder, const TAcceptFolder& accept) override;
    bool PromptForSaveFileName(const std::string& filter, const std::string& defaultExt,
                               std::string& fileName) override;

private:
    // Caption of ShowMessage and ShowErrorReport boxes; empty until SetApplicationTitle is called.
    std::string Title;
};
