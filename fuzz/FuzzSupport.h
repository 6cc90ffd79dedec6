#pragma once
// What the fuzz targets share: a check that ends the run with its reason, a private folder on a
// memory file system for the files a target works on, whole-file reads and writes, and a chooser
// whose choices follow from the input's bytes, so that every run can be repeated.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const std::string& detail = {})
{
    std::fprintf(stderr, "\nbroken: %s\n", what);
    if (!detail.empty())
        std::fprintf(stderr, "%s\n", detail.c_str());
    std::abort();
}

inline std::string Detail()
{
    return {};
}
inline std::string Detail(const std::string& detail)
{
    return detail;
}

} // namespace fuzz

// Ends the run with `what` and the detail when the condition does not hold; the detail is made
// only then, so that a check costs nothing while the run is clean.
#define FUZZ_CHECK(condition, what, ...)                                                                               \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::Fail(what, ::fuzz::Detail(__VA_ARGS__));                                                           \
    } while (false)

namespace fuzz {

// Bytes made visible: printable ASCII as it is, everything else as \xNN.
inline std::string Shown(std::string_view bytes)
{
    std::string text;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            text += char(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

// A folder of the run's own, ending with "/", in $GDQ_FUZZ_TMPDIR, else on /dev/shm when there is
// one; removed with what it holds when the run ends (a crashed run leaves it).
inline const std::string& PrivateFolder()
{
    static const std::string folder = [] {
        struct stat st {};
        const char* given = std::getenv("GDQ_FUZZ_TMPDIR");
        const std::string base = given && given[0]                                     ? given
                                 : ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm"
                                                                                       : "/tmp";
        std::string pattern = base + "/gdq-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            Fail("no private folder", pattern);
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return pattern + "/";
    }();
    return folder;
}

inline void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    FUZZ_CHECK(out, "the input could not be written", path);
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Choices that follow from the input's bytes.
class TChooser {
public:
    explicit TChooser(std::string_view bytes)
    {
        for (unsigned char c : bytes)
            FState = (FState ^ c) * 1099511628211ull;
    }
    uint64_t Next()
    {
        // splitmix64
        uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number below `count` (which is not 0).
    size_t Below(size_t count) { return size_t(Next() % count); }
    bool Coin() { return (Next() & 1) != 0; }

private:
    uint64_t FState = 14695981039346656037ull;
};

} // namespace fuzz
