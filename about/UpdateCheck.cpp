#include "main/FormMain.h"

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

const std::string VersionOpenTag = "<Program_Version>";
const std::string VersionCloseTag = "</Program_Version>";
constexpr size_t VersionOpenTagLength = 17;
static_assert(VersionOpenTagLength == sizeof("<Program_Version>") - 1);

// A part that is not a number counts as this.
constexpr int32_t UnreadablePart = 9999;

// 4. The element's content, or what stands after the opening tag, or the whole body.
std::string CutAnnouncedVersion(const std::string& body)
{
    // 4.1
    const size_t open = body.find(VersionOpenTag);
    if (open == std::string::npos)
        return body;
    std::string text = body.substr(open + VersionOpenTagLength);
    // 4.2 An empty element (the closing tag at position 1) keeps the rest.
    const size_t close = text.find(VersionCloseTag);
    if (close != std::string::npos && close > 0)
        text.resize(close);
    return text;
}

int32_t PartNumber(const std::vector<std::string>& parts, size_t index)
{
    return ReadDecimalInt32(parts[index]).value_or(UnreadablePart);
}

// 6. The announced parts against the running version.
bool IsAnnouncedVersionNewer(const std::vector<std::string>& parts, const TVersionNumber& running)
{
    // 6.1
    if (parts.empty())
        return false;
    // 6.2
    const int32_t r0 = PartNumber(parts, 0);
    if (r0 < running.Major)
        return false;
    if (r0 > running.Major)
        return true;
    // 6.3
    if (parts.size() < 2)
        return true;
    // 6.4
    const int32_t r1 = PartNumber(parts, 1);
    if (r1 > running.Minor)
        return true;
    if (r1 < running.Minor)
        return false;
    // 6.5
    if (parts.size() < 3)
        return false;
    // 6.6
    return PartNumber(parts, 2) > running.Release;
}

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
    // 4. to 6.
    result = IsAnnouncedVersionNewer(SplitVersionParts(CutAnnouncedVersion(body)), running);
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
