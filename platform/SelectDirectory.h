#pragma once
// The select-directory dialog with its options allow-create, perform-create and prompt.

#include "platform/Dialogs.h"

#include <string>

inline const std::string CreateDirectoryQuestion = "The specified directory does not exist. Create it?";

// Shows the dialog until the user cancels or accepts a folder. A folder that does not exist is
// offered for creation (Yes/No; No keeps the dialog open with what was typed) and created on Yes.
// True and the folder on OK, false on Cancel.
bool SelectDirectoryCreating(IDialogs& dialogs, std::string& folder);

// The real dialog on Qt: a folder tree and a path field that follow each other. The folder
// highlighted in the tree is the choice however it was reached (arrow keys, typing, a click);
// typing a path of an existing folder highlights it; a typed path may name a folder that does not
// exist. It opens with no folder preset. OK asks `accept` and stays open on false.
bool ShowSelectDirectoryDialog(std::string& folder, const IDialogs::TAcceptFolder& accept);
