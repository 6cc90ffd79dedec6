// The folder that the open command of a map file type names, without a window.

#include "main/GameFolder.h"

#include <gtest/gtest.h>

TEST(OpenCommand, TheFolderOfTheCommand)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/g/Game/System/Game.bin %1", "/g/Game/"},
        {"/g/Game/System/Game.bin", "/g/Game/"},
        {"/System/Game.bin %1", "/"},
        // The opening quotation mark of a quoted path is dropped; nothing else is unquoted.
        {"\"/g/My Game/System/Game.bin\" \"%1\"", "/g/My Game/"},
        {"\"/g/Game/System/Game.bin", "/g/Game/"},
        {" \"/g/Game/System/Game.bin\"", " \"/g/Game/"},
        // The cut counts every delimiter, also those of the arguments.
        {"/g/Game/System/Game.bin /maps/%1", "/g/Game/System/Game.bin /"},
        {"/g/Game/System/", "/g/Game/"},
        {"//", "/"},
        // Fewer than two delimiters name no folder.
        {"/Game.bin %1", ""},
        {"Game.bin %1", ""},
        {"C:\\Games\\Game\\System\\Game.exe %1", ""},
        {"\"", ""},
        {"", ""},
    };
    for (const auto& [command, folder] : cases) {
        SCOPED_TRACE("command \"" + command + "\"");
        EXPECT_EQ(FolderOfOpenCommand(command), folder);
    }
}
