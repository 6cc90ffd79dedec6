#pragma once
// The POSIX toolkit that every reader and writer of whole files in the platform layer stands on: a
// file-descriptor owner, reads and writes that retry, a bounded whole-file read that cannot block,
// and one atomic replace.
//
// Sync policy. A replace writes the new file beside the old one (a temporary name in the same
// folder, with the old file's permission bits), syncs the new file's data to the disk, and only
// then renames it over the old name. The rename is what keeps either the old or the new file whole
// when the program dies at any point; the sync before it is kept for power loss, where a name
// switched before the data reached the disk can point at an empty file. The folder itself is not
// synced: after a power cut the name may still point at the old file, which is whole. Every
// replace of the platform layer (the registry file and the INI layer) follows this policy; the INI
// layer syncs the new file once more when it has carried into it bytes that another writer added
// to the old one after the switch.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

// Owns one file descriptor: closes it once, moves, never leaks on an early return.
class TFd {
public:
    TFd() = default;
    explicit TFd(int fd) noexcept : FFd(fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& other) noexcept : FFd(other.Release()) {}
    TFd& operator=(TFd&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return FFd; }
    explicit operator bool() const { return FFd >= 0; }
    // Gives the descriptor up without closing it.
    int Release() noexcept
    {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }
    // Closes the descriptor held (if any) and holds `fd`.
    void Reset(int fd = -1) noexcept;
    // Closes now; false (errno set) when the close reported an error, such as a write-back failure.
    bool Close() noexcept;

private:
    int FFd = -1;
};

// Appends everything up to the end of the file to `bytes`, retrying on EINTR. With more than
// `limit` bytes in all it stops and gives false with errno EFBIG; on a read error false with errno.
bool ReadAll(int fd, std::string& bytes, size_t limit);
// Reads exactly `size` bytes from `offset` on, retrying on EINTR and short reads; false when the
// file ends before them (errno 0) or a read fails.
bool PreadAll(int fd, char* buffer, size_t size, off_t offset);
// Writes all of `bytes`, retrying on EINTR and short writes; false with errno.
bool WriteAll(int fd, std::string_view bytes);

enum class TReadResult {
    Read,       // the file's bytes are in `Bytes`
    Absent,     // nothing of that name (ENOENT, ENOTDIR)
    NotRegular, // a folder, pipe, device, socket, or a link that leads to none of these files
    TooLarge,   // more than the limit
    Failed      // could not be opened or read (Error tells why)
};

// One reading of a whole file, with the descriptor it was read through still open.
struct TFileContents {
    TReadResult Result = TReadResult::Failed;
    std::string Bytes;
    struct stat Stat {};
    TFd Fd;
    int Error = 0;
};

// Opens the file without blocking (so that a FIFO or a device cannot hold the program), accepts
// only a regular file, refuses one over `limit` bytes (also one that grows past it while it is
// read), and reads it whole. `extraFlags` are added to the open flags (O_NOFOLLOW for a rewrite
// that must not go through a link).
TFileContents ReadFileContents(const std::string& path, size_t limit, int extraFlags = 0);

// Bytes in a bound's text: "64 MiB".
std::string SizeText(size_t bytes);

enum class TWriters {
    None,   // no other descriptor holds the file open for writing
    Some,   // another descriptor does
    Unknown // the file system or the file's owner allows no lease: nothing can be told
};

// Whether any other descriptor (in any process) holds the file of `fd` open for writing: a read
// lease is taken and at once given back. `fd` must be open for reading only.
TWriters OtherWriters(int fd);

// A new read-only descriptor of the same open file (not of whatever its name now names).
TFd ReopenReadOnly(int fd);

enum class TReplaceResult {
    Replaced, // the new file stands under the target's name
    Changed,  // `stillCurrent` said no: nothing was switched, the temporary file is gone
    Failed    // errno tells why; the target is as it was and the temporary file is gone
};

struct TReplaceOptions {
    mode_t Mode = 0644; // permission bits of the new file
    bool Sync = true;   // sync the new file's data before the switch (the policy above)
    // Called after the new file is written and synced, just before the switch; false leaves the
    // target as it is (TReplaceResult::Changed).
    std::function<bool()> StillCurrent;
    // When given, receives the new file's descriptor (open for reading and appending), so that
    // the caller can add to the file that now stands under the target's name.
    TFd* Written = nullptr;
};

// Writes the pieces, one after the other, to a temporary file beside `target` and renames it over
// `target`. On every failure the temporary file is removed and the target is left as it was.
TReplaceResult AtomicReplace(const std::string& target, std::span<const std::string_view> pieces,
                             const TReplaceOptions& options);
