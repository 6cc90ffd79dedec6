#include "main/FormMain.h"

#include "about/WebAddresses.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

namespace {
const std::string ReadmeExtension = ".txt";
// The shell's values of 32 or less are failures.
constexpr int LastShellFailure = 32;
} // namespace

void TFormMain::ShellOpen(const std::string& Target)
{
    // 1.
    const int code = Services().Shell->ShellExecute("open", Target, "", "");
    // 2., 3.
    if (code <= LastShellFailure)
        Dialogs().MessageDlg(SysErrorMessage(code), TMsgDlgType::mtError, mbOK);
}

void TFormMain::CMOpenURL(TOpenUrlEvent& Message)
{
    // The event owns the address and goes with it once delivered.
    ShellOpen(Message.Url);
}

void TFormMain::miReadmeClick(QObject* /*Sender*/)
{
    ShellOpen(ChangeFileExt(Services().ProgramPath, ReadmeExtension));
}

void TFormMain::miForumsClick(QObject* /*Sender*/)
{
    ShellOpen(ForumUrl);
}

void TFormMain::miWebsiteClick(QObject* /*Sender*/)
{
    ShellOpen(HomePageUrl);
}

void TFormMain::miDonateClick(QObject* /*Sender*/)
{
    ShellOpen(DonatePageUrl);
}

void TFormMain::miProductInfoClick(QObject* /*Sender*/)
{
    ShellOpen(ProductInfoUrl);
}
