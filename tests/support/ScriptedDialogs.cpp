/*
 * Plays the user's part: every dialog is recorded in Shown, passed to OnShow and, where it needs a
 * reply, served from the front of Answers. Message boxes take button results; the folder and save
 * dialogs share TakePath, which takes paths. A reply that is missing fails the test but still
 * returns a refusal, so the calling code can go on.
 */
#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest.h>

std::vector<std::string> ScriptedDialogs::Texts() const
{
    std::vector<std::string> texts;
    for (const ShownDialog& d : Shown)
        texts.push_back(d.Text);
    return texts;
}

TModalResult ScriptedDialogs::MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    Shown.push_back({DialogKind::Message, type, text, buttons, ""});
    // The hook runs before the queue is looked at, so it may still add the answer for this very
    // dialog.
    if (OnShow)
        OnShow(Shown.back());
    if (buttons == mbOK)
        return TModalResult::mrOk;
    // A scripted path at the front means that the script and the program are out of step; it stays
    // queued.
    if (Answers.empty() || Answers.front().Path) {
        ADD_FAILURE() << "unexpected dialog: " << text;
        return (buttons & mbCancel) ? TModalResult::mrCancel : TModalResult::mrNo;
    }
    const TModalResult result = Answers.front().Result;
    Answers.pop_front();
    return result;
}

void ScriptedDialogs::ShowMessage(const std::string& text)
{
    Shown.push_back({DialogKind::Notice, TMsgDlgType::mtCustom, text, mbOK, Title});
    if (OnShow)
        OnShow(Shown.back());
}

void ScriptedDialogs::ShowErrorReport(const std::string& text)
{
    Shown.push_back({DialogKind::ErrorReport, TMsgDlgType::mtError, text, mbOK, Title});
    if (OnShow)
        OnShow(Shown.back());
}

bool ScriptedDialogs::TakePath(const ShownDialog& shown, std::string& path)
{
    Shown.push_back(shown);
    if (OnShow)
        OnShow(Shown.back());
    // AnswerPath marks its entries with mrNone, so a cancelled one, which holds no path, is still
    // told from a button result.
    if (Answers.empty() || Answers.front().Result != TModalResult::mrNone) {
        ADD_FAILURE() << "unexpected path dialog: " << shown.Text;
        return false;
    }
    const std::optional<std::string> answer = Answers.front().Path;
    Answers.pop_front();
    if (!answer)
        return false;
    path = *answer;
    return true;
}

bool ScriptedDialogs::BrowseForFolder(const std::string& text, std::string& folder)
{
    return TakePath({DialogKind::BrowseForFolder, TMsgDlgType::mtCustom, text, 0, ""}, folder);
}

bool ScriptedDialogs::SelectDirectory(std::string& folder, const TAcceptFolder& accept)
{
    // With "/a" refused and "/b" accepted, Shown gains two entries and `folder` becomes "/b". A
    // cancel or an empty queue ends the loop and leaves `folder` as it was.
    for (;;) {
        std::string chosen;
        if (!TakePath({DialogKind::SelectDirectory, TMsgDlgType::mtCustom, "", 0, ""}, chosen))
            return false;
        if (!accept || accept(chosen)) {
            folder = chosen;
            return true;
        }
    }
}

bool ScriptedDialogs::PromptForSaveFileName(const std::string& filter, const std::string& defaultExt,
                                            std::string& fileName)
{
    return TakePath({DialogKind::SaveFile, TMsgDlgType::mtCustom, filter + "|" + defaultExt, 0, ""}, fileName);
}
