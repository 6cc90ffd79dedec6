#pragma once
// Files for the benchmarks: a temporary folder removed with all it holds, whole-file writes and
// reads.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

namespace fs = std::filesystem;

inline void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A new folder in /tmp named `prefix` and six random characters, removed with all it holds.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        Path = std::string(::mkdtemp(pattern.data())) + "/";
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path; // ends with '/'
};

} // namespace bench
