/*
 * Builds the bundle of real platform services and works out the path under which the program was
 * started. ProgramFilePath makes a candidate from argv[0], tidies it with Normalised and keeps it
 * only if it is the same file as the running one; otherwise the system's own link gives the path.
 */
#include "platform/Services.h"

#include "platform/Http.h"
#include "platform/OsInfo.h"
#include "platform/QtDialogs.h"
#include "platform/Signals.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* SelfLink = "/proc/self/exe";

std::string CurrentFolder()
{
    // PATH_MAX is only a first guess: the buffer doubles while getcwd reports it too small. Any
    // other error gives an empty path.
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

// The running program file as the system names it (links resolved).
std::string SelfPath()
{
    std::vector<char> buffer(PATH_MAX);
    // readlink writes no closing zero, so the string is built from the returned length.
    const ssize_t got = ::readlink(SelfLink, buffer.data(), buffer.size() - 1);
    return got > 0 ? std::string(buffer.data(), size_t(got)) : std::string();
}

// An absolute path without "." and empty components; ".." goes back one component, except after
// a link, whose target's parent the system would take.
std::string Normalised(const std::string& path)
{
    std::string result;
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        const std::string_view part(path.data() + pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            struct stat st {};
            if (!result.empty() && ::lstat(result.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
                // If the link cannot be resolved, ".." simply removes the link's name from the
                // text.
                if (char* real = ::realpath(result.c_str(), nullptr)) {
                    result = real;
                    std::free(real);
                }
            }
            // At the root there is nothing left to remove, so "/.." stays "/", while
            // "/opt/./a/../b" becomes "/opt/b".
            result.erase(result.rfind('/') == std::string::npos ? 0 : result.rfind('/'));
            continue;
        }
        result += '/';
        result += part;
    }
    return result.empty() ? "/" : result;
}

// Compares device and inode after following links, so a link equals its target. A path that cannot
// be examined counts as different.
bool SameFile(const std::string& a, const char* b)
{
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

// These are defined here because the header only declares some of the owned types, and deleting
// them needs their full definitions.
TPlatformServices::TPlatformServices() = default;
TPlatformServices::~TPlatformServices() = default;
TPlatformServices::TPlatformServices(TPlatformServices&&) noexcept = default;
TPlatformServices& TPlatformServices::operator=(TPlatformServices&&) noexcept = default;

TPlatformServices TPlatformServices::Real(const std::string& programPath, TGameProbes probes)
{
    TPlatformServices services;
    services.ProgramPath = programPath;
    services.Dialogs = std::make_unique<QtDialogs>();
    services.Shell = std::make_unique<TPosixShell>();
    services.Http = MakeCurlHttpClient();
    services.OsInfo = MakeLinuxOsInfo();
    services.Probes = std::move(probes);
    return services;
}

std::string ProgramFilePath(const char* argv0)
{
    const std::string name = argv0 ? argv0 : "";
    std::string candidate;
    if (!name.empty()) {
        // A name without a delimiter is looked up as the shell did; a relative path is taken from here.
        const std::string found = name.find('/') == std::string::npos ? FindOnPath(name) : name;
        // The current folder is asked for only when the path is relative; if it is unknown, the
        // candidate stays empty and SelfPath answers.
        const std::string here = found.empty() || found[0] == '/' ? std::string() : CurrentFolder();
        if (!found.empty() && found[0] == '/')
            candidate = found;
        else if (!here.empty())
            candidate = here + "/" + found;
    }
    if (!candidate.empty()) {
        candidate = Normalised(candidate);
        if (SameFile(candidate, SelfLink))
            return candidate;
    }
    return SelfPath();
}
