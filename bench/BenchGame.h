#pragma once
// What the benchmarks share: a temporary folder, a generated game folder with a cache of many keys,
// a real window on it (shown on the offscreen platform) with dialogs and a shell that show nothing,
// and the run of a command beside the least work it must do, timed by hand in the same run.

#include "bench/BenchFiles.h"
#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/Shell.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

// Answers OK to a box with OK, No to any other question; gives `Folder` to the select-directory
// dialog; counts what it shows.
class SilentDialogs final : public IDialogs {
public:
    std::string Folder;
    int Shown = 0;
    void SetApplicationTitle(const std::string&) override {}
    TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        ++Shown;
        if (type == TMsgDlgType::mtError)
            std::fprintf(stderr, "error box: %s\n", text.c_str());
        return (buttons & mbOK) ? TModalResult::mrOk : TModalResult::mrNo;
    }
    void ShowMessage(const std::string&) override { ++Shown; }
    void ShowErrorReport(const std::string& text) override
    {
        ++Shown;
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool SelectDirectory(std::string& folder, const TAcceptFolder& accept) override
    {
        folder = Folder;
        return !Folder.empty() && (!accept || accept(folder));
    }
    bool PromptForSaveFileName(const std::string&, const std::string&, std::string&) override { return false; }
};

class NoShell final : public IShell {
public:
    int ShellExecute(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return 42;
    }
};

// A temporary folder holding a recognised game folder "Game/" (the served game's marker files) and
// a registry file on which start-up asks nothing.
class GameRoot {
public:
    explicit GameRoot(const std::string& prefix) : FRoot(prefix), Root(FRoot.Path), Folder(Root + "Game/")
    {
        for (const char* marker : {"System/D3DDrv.int", "System/GD-Offices.int", "System/ZREngine.u"})
            WriteFile(Folder + marker, "x");
        WriteFile(Root + "config/GDQuarnel/registry.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                  "\"AutoUpdateCheck\"=dword:00000000\n\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
    }

    // A window on the game with dialogs and a shell that show nothing (the registry file is this
    // root's, also when another root was made since).
    std::unique_ptr<TFormMain> Form(SilentDialogs*& dialogs) const
    {
        ::setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
        TPlatformServices services = TPlatformServices::Real(Folder + "System/GDQuarnel", DefaultGameProbes());
        auto owned = std::make_unique<SilentDialogs>();
        dialogs = owned.get();
        services.Dialogs = std::move(owned);
        services.Shell = std::make_unique<NoShell>();
        return std::make_unique<TFormMain>(std::move(services));
    }
    std::unique_ptr<TFormMain> Form() const
    {
        SilentDialogs* dialogs = nullptr;
        return Form(dialogs);
    }

private:
    TempFolder FRoot;

public:
    std::string Root;   // ends with '/'
    std::string Folder; // Root + "Game/"
};

inline std::string KeyOf(int i)
{
    char key[40];
    std::snprintf(key, sizeof key, "%08X%08X%08X%08X", unsigned(i) * 2654435761u, unsigned(i), ~unsigned(i),
                  unsigned(i) ^ 0x5A5A5A5Au);
    return key;
}

inline std::string NameOf(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Texture%05d.utx", i);
    return name;
}

using Clock = std::chrono::steady_clock;

inline double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A game with `keys` index lines. Every `missingEvery`-th key has no file (0: none), and
// `orphans` files have no key. The files are dated in groups of 20, 10 minutes apart.
class Game : public GameRoot {
public:
    Game(int keys, int missingEvery = 0, int orphans = 0)
        : GameRoot("gdq-bench-cmd"), Keys(keys), MissingEvery(missingEvery), Orphans(orphans), Cache(Folder + "Cache/")
    {
        fs::create_directories(Cache);
        IndexText = "[Cache]\r\n";
        for (int i = 0; i < Keys; ++i)
            IndexText += KeyOf(i) + "=" + NameOf(i) + "\r\n";
        Restore();
    }

    bool HasFile(int i) const { return MissingEvery == 0 || i % MissingEvery != 0; }
    std::string CacheFile(int i) const { return Cache + KeyOf(i) + ".uxx"; }
    std::string OrphanFile(int i) const { return Cache + "Orphan" + std::to_string(i) + ".uxx"; }
    int Files() const
    {
        int count = 0;
        for (int i = 0; i < Keys; ++i)
            count += HasFile(i) ? 1 : 0;
        return count;
    }

    // The cache as it was made: every file in its place, the whole index, the orphans; the content
    // folders empty.
    void Restore() const
    {
        for (const std::string folder : {"Textures", "Out"}) {
            std::error_code ec;
            fs::remove_all(Folder + folder, ec);
            fs::create_directories(Folder + folder);
        }
        const time_t base = 1236420000;
        for (int i = 0; i < Keys; ++i) {
            if (!HasFile(i))
                continue;
            const std::string file = CacheFile(i);
            if (!fs::exists(file))
                WriteFile(file, "data of " + KeyOf(i));
            const time_t when = base + (i / 20) * 600;
            const struct timeval times[2] = {{when, 0}, {when, 0}};
            ::utimes(file.c_str(), times);
        }
        for (int i = 0; i < Orphans; ++i)
            WriteFile(OrphanFile(i), "data");
        WriteFile(Cache + "Cache.ini", IndexText);
    }

    // A window on the game, shown and idle, with every line of the cache list selected.
    std::unique_ptr<TFormMain> Window(SilentDialogs*& dialogs) const
    {
        auto form = Form(dialogs);
        form->miShowAllMessages->setChecked(true);
        form->show();
        QApplication::processEvents();
        form->ListBoxCache->setFocus();
        form->ListBoxCache->selectAll(); // Ctrl+A
        QApplication::processEvents();
        return form;
    }

    // One read of the index and one write of it: the whole file through a temporary file, its
    // data synced, renamed over the old one.
    void ReadAndWriteIndex(const std::string& content) const
    {
        benchmark::DoNotOptimize(ReadFile(Cache + "Cache.ini").size());
        const std::string temp = Cache + ".Cache.ini.floor";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, content.data(), content.size()) != ssize_t(content.size()) || ::fdatasync(fd) != 0)
            std::fprintf(stderr, "floor: index write failed\n");
        ::close(fd);
        ::rename(temp.c_str(), (Cache + "Cache.ini").c_str());
    }

    int Keys, MissingEvery, Orphans;
    std::string Cache, IndexText;
};

// Runs the event loop until the window's pending layout and paint are done.
inline void SettleWindow()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

// Closes the next modal window (the results window of Validate) once it is up.
inline void CloseNextModalWindow()
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        QTimer::singleShot(0, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// Validate's two passes on the form, without its question and its window; gives the log's length.
inline size_t ValidatePasses(TFormMain& form)
{
    form.FResultsLog = std::make_unique<QStringList>();
    form.RefreshCacheList(true);
    form.ValidateCacheFiles();
    const size_t lines = size_t(form.FResultsLog->size());
    form.FResultsLog.reset();
    return lines;
}

// Each iteration times `floor` on the game, restores it, makes a window with every line selected,
// times `command` on it until the window has settled, asks `done` whether the command did what
// it should (an error text when not), and restores the game. The figures: the command's and the
// floor's milliseconds per iteration and their ratio.
inline void RunAgainstFloor(benchmark::State& state, const Game& game, const std::function<double()>& floor,
                            const std::function<void(TFormMain&, SilentDialogs&)>& command,
                            const std::function<const char*(TFormMain&, const SilentDialogs&)>& done)
{
    double commandMs = 0;
    double floorMs = 0;
    const char* failed = nullptr;
    for (auto _ : state) {
        floorMs += floor();
        game.Restore();
        SilentDialogs* dialogs = nullptr;
        const auto form = game.Window(dialogs);
        const Clock::time_point start = Clock::now();
        command(*form, *dialogs);
        SettleWindow();
        const double ms = MillisecondsSince(start);
        commandMs += ms;
        state.SetIterationTime(ms / 1000);
        if (const char* error = done(*form, *dialogs))
            failed = error;
        game.Restore();
    }
    if (failed)
        state.SkipWithError(failed);
    const auto iterations = double(state.iterations());
    state.counters["floor_ms"] = benchmark::Counter(floorMs / iterations);
    state.counters["command_ms"] = benchmark::Counter(commandMs / iterations);
    state.counters["x_floor"] = benchmark::Counter(floorMs > 0 ? commandMs / floorMs : 0);
}

} // namespace bench
