// The os-release reader against a second reading written here from its rules: KEY=value lines
// (a line feed ends a line, a carriage return before it is dropped), blanks and tabs before the
// key skipped, "#" lines ignored, the key matched exactly, blanks and tabs after the value dropped,
// the value unquoted as the shell does it ("..." and '...' quote, a backslash outside single quotes
// takes the next character as it is), the last line of the key winning. The file itself is read
// through the system answer, its first 64 KiB only.

#include "fuzz/FuzzSupport.h"
#include "platform/OsRelease.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using fuzz::Shown;

namespace {

constexpr size_t ReadBound = 64 * 1024;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string Unquoted(const std::string& value)
{
    std::string text;
    char open = 0;
    size_t i = 0;
    while (i < value.size()) {
        const char c = value[i++];
        if (open == 0 && (c == '"' || c == '\''))
            open = c;
        else if (open != 0 && c == open)
            open = 0;
        else if (c == '\\' && open != '\'' && i < value.size())
            text += value[i++];
        else
            text += c;
    }
    return text;
}

std::optional<std::string> ModelValue(const std::string& text, const std::string& key)
{
    std::optional<std::string> found;
    for (std::string line : Lines(text)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        if (start == line.size() || line[start] == '#')
            continue;
        if (line.compare(start, key.size(), key) != 0 || line.size() <= start + key.size()
            || line[start + key.size()] != '=')
            continue;
        std::string value = line.substr(start + key.size() + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        found = Unquoted(value);
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> keys = {"PRETTY_NAME"};
    // The first key the input names, whatever it is.
    const size_t equals = input.find('=');
    if (equals != std::string::npos && equals > 0 && input.find('\n') > equals) {
        std::string key = input.substr(0, equals);
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
            key.erase(0, 1);
        if (!key.empty() && key.find('=') == std::string::npos)
            keys.push_back(key);
    }
    for (const std::string& key : keys) {
        const auto value = OsReleaseValue(input, key);
        const auto expected = ModelValue(input, key);
        FUZZ_CHECK(value == expected, "the value of the key's last line, unquoted",
                   "key " + Shown(key) + "\ninput:    " + Shown(input) + "\nexpected: "
                       + (expected ? Shown(*expected) : "none") + "\nread:     " + (value ? Shown(*value) : "none"));
        FUZZ_CHECK(!value || value->find('\n') == std::string::npos, "a value is one line");
    }

    const std::string path = fuzz::PrivateFolder() + "os-release";
    fuzz::WriteFile(path, input);
    const TOsAnswer answer = MakeLinuxOsInfo(path)->Query();
    FUZZ_CHECK(answer.Ok && answer.PlatformId == 2, "the system answers as the NT platform");
    FUZZ_CHECK(answer.ProductName == OsReleaseValue(input.substr(0, ReadBound), "PRETTY_NAME"),
               "the product name is PRETTY_NAME of the file's first 64 KiB");
    return 0;
}
