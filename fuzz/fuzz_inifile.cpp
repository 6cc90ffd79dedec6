// Fuzzing the INI reader and the deletion of one key on arbitrary file contents.

#include "platform/IniFile.h"
#include "platform/Types.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string Folder;

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

std::string ReadBack(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// True when `after` is `before` with one run of bytes taken out.
bool OneRunRemoved(const std::string& before, const std::string& after)
{
    if (after.size() >= before.size())
        return false;
    size_t head = 0;
    while (head < after.size() && before[head] == after[head])
        ++head;
    const size_t cut = before.size() - after.size();
    return before.compare(head + cut, std::string::npos, after, head, std::string::npos) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/gdq-fuzz-XXXXXX";
    Folder = std::string(::mkdtemp(pattern)) + "/";
    std::atexit([] { ::rmdir(Folder.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = Folder + "Cache.ini";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    TIniFile ini(path);
    const std::vector<std::string> keys = ini.ReadSection("Cache");
    const TIniSection section = ini.ReadSectionSnapshot("Cache");
    Check(section.Keys() == keys, "one reading lists what ReadSection lists");
    for (size_t i = 0; i < keys.size(); ++i) {
        Check(keys[i].find('\0') == std::string::npos, "a name holds no NUL");
        const std::string value = ini.ReadString("Cache", keys[i], "A");
        Check(value.size() <= TIniFile::MaxValueLength, "a value is at most 2,047 characters");
        Check(ini.ReadString("Cache", keys[i], "B") == value, "a listed key reads as a value");
        Check(section.ReadString(keys[i], "") == value, "one reading reads as ReadString");
        Check(section.ReadStringAt(i, "") == value, "reading by place reads as ReadString");
    }
    if (!keys.empty()) {
        ini.DeleteKey("Cache", keys.front());
        const std::string after = ReadBack(path);
        Check(OneRunRemoved(bytes, after), "a deletion takes out one line and nothing else");
        Check(ini.ReadSection("Cache").size() == keys.size() - 1, "a deletion takes out one key");
    } else {
        ini.DeleteKey("Cache", "absent");
        Check(ReadBack(path) == bytes, "deleting an absent key writes nothing");
    }
    ::unlink(path.c_str());
    return 0;
}
