#include "main/FormMain.h"

#include "about/AnnouncedVersion.h"
#include "about/Version.h"
#include "about/VersionParts.h"
#include "about/WebAddresses.h"
#include "platform/Http.h"

#include <vector>

namespace {

const std::string UpdateCheckErrorText = "Error checking for update: ";
const std::string ConnectHintText = "Make sure you are connected to the Internet.";
const std::string UpdateQuestionText = "An Update is available.  Do you want to download it now?";
const std::string NoUpdateText = "No Updates are available";

} // namespace

bool TFormMain::CheckForUpdate()
{
    // 1. The client of the bundle serves this one check.
    bool result = false;
    TVersionNumber running;
    std::string body;
    try {
        // 2.
        std::string buildKind;
        ReadFileVersion(Services().ProgramPath, running, buildKind);
        // 3.
        body = Services().Http->Get(PadFileUrl);
    } catch (const std::exception& failure) {
        // 7.
        Dialogs().MessageDlg(UpdateCheckErrorText + failure.what() + "\n" + ConnectHintText, TMsgDlgType::mtError,
                             mbOK);
        throw;
    }
    // 4. The announced version.
    const std::string announced = CutAnnouncedVersion(body);
    // 5.
    const std::vector<std::string> parts = SplitVersionParts(announced);
    // 6.
    result = IsAnnouncedVersionNewer(parts, running);
    // 8.
    return result;
}

void TFormMain::miCheckForUpdateClick(QObject* Sender)
{
    // 1.
    bool available = false;
    try {
        available = CheckForUpdate();
    } catch (const std::exception&) {
        // 4. The error box has been shown; nothing further.
        return;
    }
    if (available) {
        // 2. The tick comes no sooner than one second after the Yes.
        if (Dialogs().MessageDlg(UpdateQuestionText, TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes) {
            tmrUpdateCheck.setTimerType(Qt::PreciseTimer);
            tmrUpdateCheck.start();
        }
    } else if (Sender) {
        // 3.
        Dialogs().ShowMessage(NoUpdateText);
    }
}

void TFormMain::GetUpdate()
{
    ShellOpen(UpdateDownloadUrl);
}

void TFormMain::miAutoCheckUpdateClick(QObject* /*Sender*/)
{
    miAutoCheckUpdate->setChecked(!miAutoCheckUpdate->isChecked());
}

void TFormMain::tmrUpdateCheckTimer(QObject* /*Sender*/)
{
    // 1.
    tmrUpdateCheck.stop();
    // 2. A page that cannot be opened has shown its box; the program ends all the same.
    GetUpdate();
    // 3.
    miExitClick(miExit);
}
