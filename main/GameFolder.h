#pragma once
// Rules of the game folder search that need no window.

#include <string>

// The folder that a map file type's open command names: the command cut before its last path
// delimiter, then after the delimiter before that, which stays ("/g/Game/System/Game.bin %1" gives
// "/g/Game/"); empty when the command holds fewer than two delimiters. The opening quotation mark
// of a quoted executable path is dropped first.
std::string FolderOfOpenCommand(const std::string& Command);
