// The folder that the open command of a map file type names: no crash; the folder is a prefix of
// the command (its opening quotation mark dropped) that ends with a path delimiter, or empty; it
// ends at the delimiter before the command's last one.

#include "fuzz/FuzzSupport.h"
#include "main/GameFolder.h"

#include <cstddef>
#include <cstdint>
#include <string>

using fuzz::Shown;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string command(reinterpret_cast<const char*>(data), size);
    const std::string folder = FolderOfOpenCommand(command);

    const std::string unquoted = !command.empty() && command[0] == '"' ? command.substr(1) : command;
    const std::string detail = "command " + Shown(command) + "\nfolder  " + Shown(folder);
    FUZZ_CHECK(unquoted.compare(0, folder.size(), folder) == 0, "the folder is a prefix of the command", detail);
    FUZZ_CHECK(folder.empty() || folder.back() == '/', "the folder ends with a delimiter", detail);

    // Two delimiters from the end: the last one and the one before it.
    size_t delimiters = 0;
    size_t before = std::string::npos;
    for (size_t i = unquoted.size(); i-- > 0;)
        if (unquoted[i] == '/' && ++delimiters == 2) {
            before = i;
            break;
        }
    const std::string expected = before == std::string::npos ? std::string() : unquoted.substr(0, before + 1);
    FUZZ_CHECK(folder == expected, "the folder ends at the delimiter before the last one", detail);
    return 0;
}
