#pragma once
// Files may grow no larger than `limit` bytes while it lives: any rewrite of a longer file fails,
// while a move within one file system (a rename) still works.

#include <csignal>
#include <sys/resource.h>

struct FileSizeLimit {
    rlimit Saved{};
    void (*SavedHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = Saved;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
};
