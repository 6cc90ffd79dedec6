#pragma once
// The select-directory dialog with its options allow-create, perform-create and prompt.

#include "platform/Dialogs.h"

#include <string>

inline const std::string CreateDirectoryQuestion = "The specified directory does not exist. Create it?";

// Shows the dialog until the user cancels or accepts a folder. A folder that does not exist is
// offered for creation (Yes/No; No shows the dialog again) and created on Yes. True and the folder
// on OK, false on Cancel.
bool SelectDirectoryCreating(IDialogs& dialogs, std::string& folder);
