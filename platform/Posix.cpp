/*
 * Moves whole files between memory and disk over raw descriptors. Reading inspects the name, opens
 * it, inspects the open descriptor again and only then fills the buffer; replacing writes a
 * temporary file, syncs it, asks the caller, and renames. Both stand on loops that carry on after
 * interrupted or partial system calls. Causes of failure travel in errno, so it has to be copied
 * or restored before another call can overwrite it.
 */
#include "platform/Posix.h"

#include "platform/Types.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

// `fd` must not be the descriptor already held: it would be closed and then kept. An error from
// this close is dropped; Close reports it.
void TFd::Reset(int fd) noexcept
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = fd;
}

bool TFd::Close() noexcept
{
    if (FFd < 0)
        return true;
    // Given up before the close, so that the destructor cannot close the same number again, even
    // when close reports an error.
    const int fd = Release();
    return ::close(fd) == 0;
}

// What `bytes` already holds stays in front and does not count towards the limit. After a failure
// the part read so far is still there.
bool ReadAll(int fd, std::string& bytes, size_t limit)
{
    const size_t start = bytes.size();
    // Into the room the caller made (the size it expects, and one byte to find the end in); past
    // it, in growing chunks.
    size_t chunk = size_t(1) << 16;
    for (;;) {
        if (bytes.size() - start > limit) {
            errno = EFBIG;
            return false;
        }
        const size_t have = bytes.size();
        const size_t spare = bytes.capacity() - have;
        // Spare capacity is used up first: with 101 bytes reserved for a 100-byte file, one read
        // takes the data and the next finds the end without growing the string.
        const size_t want = spare > 0 ? spare : chunk;
        // At most one byte past the limit is asked for, so a file over it is seen without reading it all.
        const size_t left = limit - (have - start);
        // With limit 10 and 8 bytes read, `left` is 2 and 3 are asked for; if all 3 come, the
        // total of 11 fails the check at the top of the loop.
        const size_t room = left < want ? left + 1 : want;
        bytes.resize(have + room);
        const ssize_t got = ::read(fd, bytes.data() + have, room);
        if (got < 0) {
            bytes.resize(have);
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.resize(have + size_t(got));
        if (got == 0)
            return true;
        // Doubles from 64 KiB and stops growing at 16 MiB.
        if (chunk < (size_t(1) << 24))
            chunk *= 2;
    }
}

// The descriptor's own file position is neither used nor moved. On failure the buffer may be
// partly filled.
bool PreadAll(int fd, char* buffer, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, buffer, size, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            // Zero tells the caller that the file ended early, as opposed to a read error.
            errno = 0;
            return false;
        }
        buffer += got;
        size -= size_t(got);
        offset += got;
    }
    return true;
}

// After a failure a leading part of `bytes` may already be written.
bool WriteAll(int fd, std::string_view bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

namespace {

// All pieces in as few calls as the system allows, retrying on EINTR and short writes.
bool WritePieces(int fd, std::span<const std::string_view> pieces)
{
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (const std::string_view piece : pieces)
        if (!piece.empty())
            vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    size_t first = 0;
    while (first < vectors.size()) {
        // writev refuses more than IOV_MAX vectors in one call, so longer lists go out in several
        // rounds.
        const int count = int(std::min<size_t>(vectors.size() - first, IOV_MAX));
        ssize_t put = ::writev(fd, vectors.data() + first, count);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Past the vectors written whole, into the one written in part.
        while (first < vectors.size() && size_t(put) >= vectors[first].iov_len) {
            // With pieces of 5, 10 and 3 bytes and 8 written, the first is passed, `put` drops to
            // 3, and the second resumes 3 bytes in with 7 left.
            put -= ssize_t(vectors[first].iov_len);
            ++first;
        }
        if (first < vectors.size() && put > 0) {
            vectors[first].iov_base = static_cast<char*>(vectors[first].iov_base) + put;
            vectors[first].iov_len -= size_t(put);
        }
    }
    return true;
}

} // namespace

TFileContents ReadFileContents(const std::string& path, size_t limit, int extraFlags)
{
    TFileContents file;
    // What stands there is looked at before anything is opened: a pipe or a device is never opened.
    struct stat st {};
    // With O_NOFOLLOW the link itself is examined, so it ends as NotRegular instead of being
    // judged by its target.
    const bool follow = (extraFlags & O_NOFOLLOW) == 0;
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        // Copied now, because the lstat below may set errno anew. That second look tells a missing
        // name from a link whose target is missing.
        file.Error = errno;
        struct stat own {};
        if ((errno == ENOENT || errno == ENOTDIR) && ::lstat(path.c_str(), &own) != 0)
            file.Result = TReadResult::Absent;
        else
            // A dangling link or a link loop stands in the name's place: it is no file to read.
            file.Result = errno == ENOENT || errno == ELOOP ? TReadResult::NotRegular : TReadResult::Failed;
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.Result = TReadResult::NotRegular;
        return file;
    }
    if (uint64_t(st.st_size) > limit) {
        file.Result = TReadResult::TooLarge;
        return file;
    }
    // Without blocking, should something else have come in its place meanwhile.
    file.Fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | extraFlags));
    if (!file.Fd) {
        file.Error = errno;
        file.Result = errno == ENOENT || errno == ENOTDIR ? TReadResult::Absent
                      : errno == ELOOP                    ? TReadResult::NotRegular
                                                          : TReadResult::Failed;
        return file;
    }
    // Taken from the descriptor, since the name may have come to mean another file after the first
    // look; `Stat` thus describes the file whose bytes are read.
    if (::fstat(file.Fd.Get(), &file.Stat) != 0) {
        file.Error = errno;
        file.Result = TReadResult::Failed;
        return file;
    }
    if (!S_ISREG(file.Stat.st_mode)) {
        file.Result = TReadResult::NotRegular;
        return file;
    }
    file.Bytes.reserve(size_t(file.Stat.st_size) + 1);
    if (!ReadAll(file.Fd.Get(), file.Bytes, limit)) {
        file.Error = errno;
        file.Result = errno == EFBIG ? TReadResult::TooLarge : TReadResult::Failed;
        // A failed reading hands out no partial content.
        file.Bytes.clear();
        return file;
    }
    file.Result = TReadResult::Read;
    return file;
}

// Uses the largest unit that divides evenly: 67108864 gives "64 MiB", 1572864 gives "1536 KiB",
// and 1000 stays "1000 bytes".
std::string SizeText(size_t bytes)
{
    if (bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (size_t(1) << 10) && bytes % (size_t(1) << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string FileTooLargeText(const std::string& path, size_t bound)
{
    return CouldNotReadText + path + ". The file is larger than " + SizeText(bound) + ".";
}

TWriters OtherWriters(int fd)
{
    // The lease is dropped at once, since while it is held another process opening the file for
    // writing would be made to wait.
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return TWriters::None;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK ? TWriters::Some : TWriters::Unknown;
}

// Goes through the /proc link of the descriptor, so it works after a rename too, but needs /proc
// mounted. The result has its own file position, and is empty when the open fails.
TFd ReopenReadOnly(int fd)
{
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return TFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

TReplaceResult AtomicReplace(const std::string& target, std::span<const std::string_view> pieces,
                             const TReplaceOptions& options)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // For "/a/b.reg" this is "/a/.b.reg.XXXXXX"; mkostemp overwrites the X's in place, so `temp`
    // then holds the real name. The same folder keeps both names on one file system, which rename
    // requires.
    std::string temp = folder + "." + name + ".XXXXXX";
    TFd fd(::mkostemp(temp.data(), O_CLOEXEC | O_APPEND));
    if (!fd)
        return TReplaceResult::Failed;
    // The unlink may change errno, so the cause of the failure is put back for the caller.
    auto fail = [&temp](TReplaceResult result) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return result;
    };
    // mkostemp creates the file for its owner alone; fchmod sets the wanted bits regardless of the
    // umask. The mask drops file type bits.
    if (::fchmod(fd.Get(), options.Mode & 07777) != 0 || !WritePieces(fd.Get(), pieces))
        return fail(TReplaceResult::Failed);
    if (options.Sync && ::fdatasync(fd.Get()) != 0)
        return fail(TReplaceResult::Failed);
    // A close can report a failed write-back; the descriptor handed on is checked by its sync.
    if (!options.Written && !fd.Close())
        return fail(TReplaceResult::Failed);
    if (options.StillCurrent && !options.StillCurrent())
        return fail(TReplaceResult::Changed);
    // A link under the target's name would itself be replaced, not followed, so callers resolve
    // links first, as the registry does with WriteTarget.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(TReplaceResult::Failed);
    // Handed over only after the switch; on earlier returns the caller's descriptor is untouched
    // and the new one is closed here.
    if (options.Written)
        *options.Written = std::move(fd);
    return TReplaceResult::Replaced;
}
