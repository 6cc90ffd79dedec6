#include "platform/SelectDirectory.h"

#include "platform/FileSys.h"

bool SelectDirectoryCreating(IDialogs& dialogs, std::string& folder)
{
    for (;;) {
        std::string chosen;
        if (!dialogs.SelectDirectory(chosen))
            return false;
        if (!DirectoryExists(chosen)) {
            if (dialogs.MessageDlg(CreateDirectoryQuestion, TMsgDlgType::mtConfirmation, mbYesNo)
                != TModalResult::mrYes)
                continue;
            // A folder that cannot be made is still given back: what is written there then fails
            // with its own message.
            CreateDirectories(chosen);
        }
        folder = chosen;
        return true;
    }
}
