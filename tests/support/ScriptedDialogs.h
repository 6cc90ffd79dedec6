#pragma once
// A scripted double of the dialogs: records every dialog and answers from a queue. A dialog that
// needs an answer and finds none fails the test.

#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

enum class DialogKind { Message, Notice, ErrorReport, BrowseForFolder, SelectDirectory, SaveFile };

struct ShownDialog {
    DialogKind Kind;
    TMsgDlgType Type = TMsgDlgType::mtCustom;
    std::string Text;
    TMsgDlgButtons Buttons = 0;
    std::string Title; // the application title, for notices and error reports
};

class ScriptedDialogs final : public IDialogs {
public:
    // Answers, taken in order by the dialogs that need one. A box with OK alone needs none.
    void Answer(TModalResult result) { Answers.push_back({result, std::nullopt}); }
    // For the folder browser, the select-directory dialog and the save prompt; nullopt cancels.
    void AnswerPath(std::optional<std::string> path) { Answers.push_back({TModalResult::mrNone, std::move(path)}); }
    bool AllAnswersUsed() const { return Answers.empty(); }

    std::vector<ShownDialog> Shown;
    std::vector<std::string> Texts() const;
    // Hook run whenever a dialog comes up (after it is recorded), e.g. to check state meanwhile.
    std::function<void(const ShownDialog&)> OnShow;

    void SetApplicationTitle(const std::string& title) override { Title = title; }
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    void ShowMessage(const std::string& text) override;
    void ShowErrorReport(const std::string& text) override;
    bool BrowseForFolder(const std::string& text, std::string& folder) override;
    // Each scripted path is one OK of the user's; one that `accept` refuses leaves the dialog open
    // for the next (recorded again, as the user works on in it).
    bool SelectDirectory(std::string& folder, const TAcceptFolder& accept) override;
    bool PromptForSaveFileName(const std::string& filter, const std::string& defaultExt,
                               std::string& fileName) override;

    std::string Title;

private:
    struct Scripted {
        TModalResult Result;
        std::optional<std::string> Path;
    };
    std::deque<Scripted> Answers;
    bool TakePath(const ShownDialog& shown, std::string& path);
};
