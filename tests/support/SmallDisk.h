#pragma once
// A small tmpfs mounted on an empty folder for the life of the object, so that a test can fill a
// disk for real. Mounting needs the superuser; a test skips with the reason when it fails.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

class SmallDisk {
public:
    SmallDisk(const std::string& folder, const std::string& size) : FFolder(folder)
    {
        const std::string options = "size=" + size + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0)
            FMounted = true;
        else
            FError = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
    }
    ~SmallDisk()
    {
        if (FMounted)
            ::umount2(FFolder.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Error() const { return FError; }

    // Fills the disk up with one file below the folder, until a write fails.
    void Fill() const
    {
        const int fd = ::open((FFolder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::vector<char> block(4096, 'f');
        while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
        }
        // The last pages, one byte at a time.
        while (fd >= 0 && ::write(fd, block.data(), 1) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::string FFolder;
    bool FMounted = false;
    std::string FError;
};
