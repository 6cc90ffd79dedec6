#pragma once
// Message dialogs, the folder browser, the select-directory dialog and the file-name prompt.
// An interface, so that tests can put a scripted double in its place.

#include <functional>
#include <string>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button set bits.
enum TMsgDlgBtn : unsigned {
    mbYes = 0x01,
    mbNo = 0x02,
    mbOK = 0x04,
    mbCancel = 0x08,
    mbNoToAll = 0x10,
    mbYesToAll = 0x20,
};
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbYesNoAll = mbYes | mbNo | mbNoToAll | mbYesToAll;

enum class TModalResult { mrNone, mrOk, mrCancel, mrYes, mrNo, mrNoToAll, mrYesToAll };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // The caption of plain notices and of the default error report.
    virtual void SetApplicationTitle(const std::string& title) = 0;
    // The message dialog: caption by type ("Warning", "Error", "Information", "Confirm"), its icon,
    // the buttons; centred on the screen. Closing it without a button gives mrCancel or mrNo.
    virtual TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // The plain notice: the application title as caption, no icon, OK.
    virtual void ShowMessage(const std::string& text) = 0;
    // The default error report: the application title, the error icon, OK.
    virtual void ShowErrorReport(const std::string& text) = 0;
    // The shell's folder browser: OK gives true and the chosen folder (no trailing delimiter).
    virtual bool BrowseForFolder(const std::string& text, std::string& folder) = 0;
    // The select-directory dialog (a folder tree and a path edit field); the folder typed may not
    // exist. At each OK `accept` is asked about the path: false keeps the dialog open as it is,
    // what was typed included. True and the path once it is accepted; false on Cancel.
    using TAcceptFolder = std::function<bool(const std::string& folder)>;
    virtual bool SelectDirectory(std::string& folder, const TAcceptFolder& accept) = 0;
    // The file-name prompt in its save form; true and the chosen path, overwrite already confirmed.
    virtual bool PromptForSaveFileName(const std::string& filter, const std::string& defaultExt,
                                       std::string& fileName) = 0;
};
