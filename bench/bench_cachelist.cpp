// The cache list's refresh on generated caches, beside the least any refresh must do: one read of
// the cache folder and one read of the index file.

#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/FileSys.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/time.h>

namespace fs = std::filesystem;

namespace {

class SilentDialogs final : public IDialogs {
public:
    void SetApplicationTitle(const std::string&) override {}
    TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons) override { return TModalResult::mrNo; }
    void ShowMessage(const std::string&) override {}
    void ShowErrorReport(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool SelectDirectory(std::string&, const TAcceptFolder&) override { return false; }
    bool PromptForSaveFileName(const std::string&, const std::string&, std::string&) override { return false; }
};

class NoShell final : public IShell {
public:
    int ShellExecute(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return 42;
    }
};

void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A game folder with a cache of `keys` files and their index, made once per size.
class GeneratedGame {
public:
    explicit GeneratedGame(int keys)
    {
        char pattern[] = "/tmp/gdq-bench-XXXXXX";
        Root = std::string(::mkdtemp(pattern)) + "/";
        Game = Root + "Game/";
        for (const char* marker : {"System/D3DDrv.int", "System/GD-Offices.int", "System/ZREngine.u"})
            WriteFile(Game + marker, "x");
        WriteFile(Root + "config/GDQuarnel/registry.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                  "\"AutoUpdateCheck\"=dword:00000000\n\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
        std::string index = "[Cache]\r\n";
        const time_t base = 1236420000;
        for (int i = 0; i < keys; ++i) {
            char key[40];
            std::snprintf(key, sizeof key, "%08X%08X%08X%08X", i * 2654435761u, i, ~i, i * 40503u);
            index += std::string(key) + "=Package" + std::to_string(i) + ".utx\r\n";
            const std::string file = Game + "Cache/" + key + ".uxx";
            WriteFile(file, "x");
            const struct timeval times[2] = {{base + i * 37, 0}, {base + i * 37, 0}};
            ::utimes(file.c_str(), times);
        }
        WriteFile(Game + "Cache/Cache.ini", index);
    }
    ~GeneratedGame()
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }

    std::unique_ptr<TFormMain> Form() const
    {
        ::setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
        TPlatformServices services = TPlatformServices::Real(Game + "System/GDQuarnel", DefaultGameProbes());
        services.Dialogs = std::make_unique<SilentDialogs>();
        services.Shell = std::make_unique<NoShell>();
        auto form = std::make_unique<TFormMain>(std::move(services));
        form->FGameFolder = Game;
        form->FGameKind = gkGrimmerdeep;
        return form;
    }

    std::string Root;
    std::string Game;
};

const GeneratedGame& GameOf(int keys)
{
    static std::map<int, std::unique_ptr<GeneratedGame>> games;
    auto& game = games[keys];
    if (!game)
        game = std::make_unique<GeneratedGame>(keys);
    return *game;
}

void BM_CacheListRefresh(benchmark::State& state)
{
    const GeneratedGame& game = GameOf(int(state.range(0)));
    const auto form = game.Form();
    for (auto _ : state) {
        form->RefreshCacheList(false);
        benchmark::DoNotOptimize(form->ListBoxCache->count());
    }
    if (form->ListBoxCache->count() < state.range(0))
        state.SkipWithError("the list is not whole");
}

void BM_FolderAndIndexRead(benchmark::State& state)
{
    const GeneratedGame& game = GameOf(int(state.range(0)));
    for (auto _ : state) {
        const std::vector<TSearchRec> entries = ReadDirectory(game.Game + "Cache");
        std::ifstream in(game.Game + "Cache/Cache.ini", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        benchmark::DoNotOptimize(entries.size());
        benchmark::DoNotOptimize(text.str().size());
    }
}

} // namespace

BENCHMARK(BM_FolderAndIndexRead)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheListRefresh)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
