// Extraction of 1,000 selected entries from a cache of 10,000 keys, beside the same job done by hand
// as a user would type it: a shell loop that runs one mv and one sed -i per entry.

#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int CacheKeys = 10000;
constexpr int SelectedEvery = 10; // every tenth line: 1,000 entries

class SilentDialogs final : public IDialogs {
public:
    int Shown = 0;
    void SetApplicationTitle(const std::string&) override {}
    TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override
    {
        ++Shown;
        std::fprintf(stderr, "dialog: %s\n", text.c_str());
        return TModalResult::mrNo;
    }
    void ShowMessage(const std::string&) override { ++Shown; }
    void ShowErrorReport(const std::string& text) override
    {
        ++Shown;
        std::fprintf(stderr, "error: %s\n", text.c_str());
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool SelectDirectory(std::string&, const TAcceptFolder&) override { return false; }
    bool PromptForSaveFileName(const std::string&, const std::string&, std::string&) override { return false; }
};

void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string KeyOf(int i)
{
    char key[40];
    std::snprintf(key, sizeof key, "%08X%08X%08X%08X", unsigned(i) * 2654435761u, unsigned(i), ~unsigned(i),
                  unsigned(i) ^ 0x5A5A5A5Au);
    return key;
}

std::string NameOf(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Texture%05d.utx", i);
    return name;
}

// A game folder with a cache of 10,000 files and their index; removed at the end.
struct GeneratedGame {
    std::string Root;
    std::string Game;
    GeneratedGame()
    {
        char pattern[] = "/tmp/gdq-bench-extract-XXXXXX";
        Root = std::string(::mkdtemp(pattern)) + "/";
        Game = Root + "Game/";
        for (const char* marker : {"System/D3DDrv.int", "System/GD-Offices.int", "System/ZREngine.u"})
            WriteFile(Game + marker, "x");
        fs::create_directories(Game + "Textures");
        fs::create_directories(Game + "Cache");
        WriteFile(Root + "config/GDQuarnel/registry.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                  "\"AutoUpdateCheck\"=dword:00000000\n\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
        ::setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
        std::string index = "[Cache]\r\n";
        const std::string data(4096, 'd');
        for (int i = 0; i < CacheKeys; ++i) {
            index += KeyOf(i) + "=" + NameOf(i) + "\r\n";
            std::ofstream(Game + "Cache/" + KeyOf(i) + ".uxx", std::ios::binary) << data;
        }
        WriteFile(Game + "Cache/Cache.ini", index);
    }
    ~GeneratedGame()
    {
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    GeneratedGame(const GeneratedGame&) = delete;
    GeneratedGame& operator=(const GeneratedGame&) = delete;

    int Extracted() const
    {
        int count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Game + "Textures"))
            ++count;
        return count;
    }
};

void BM_ExtractSelectedEntries(benchmark::State& state)
{
    const char* failed = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        int extracted = 0;
        {
            GeneratedGame game;
            TPlatformServices services = TPlatformServices::Real(game.Game + "System/GDQuarnel", DefaultGameProbes());
            auto dialogs = std::make_unique<SilentDialogs>();
            SilentDialogs* shown = dialogs.get();
            services.Dialogs = std::move(dialogs);
            TFormMain form(std::move(services));
            form.miShowAllMessages->setChecked(true);
            for (int line = 0; line < form.ListBoxCache->count(); line += SelectedEvery)
                form.ListBoxCache->item(line)->setSelected(true);
            state.ResumeTiming();
            form.ButtonExtract->click();
            state.PauseTiming();
            extracted = game.Extracted();
            if (extracted != CacheKeys / SelectedEvery || shown->Shown != 0)
                failed = "extraction did not move every selected entry";
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(extracted);
    }
    if (failed)
        state.SkipWithError(failed);
    state.counters["entries/s"] = benchmark::Counter(double(CacheKeys / SelectedEvery) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExtractSelectedEntries)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ShellLoopMvAndSed(benchmark::State& state)
{
    const char* failed = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        int extracted = 0;
        {
            GeneratedGame game;
            std::string list;
            for (int i = CacheKeys - SelectedEvery; i >= 0; i -= SelectedEvery)
                list += KeyOf(i) + " " + NameOf(i) + "\n";
            WriteFile(game.Root + "selected.txt", list);
            WriteFile(game.Root + "extract.sh", "C='" + game.Game + "Cache'\nD='" + game.Game
                                                    + "Textures'\n"
                                                      "while read key name; do\n"
                                                      "  mv -n \"$C/$key.uxx\" \"$D/$name\"\n"
                                                      "  sed -i \"/^$key=/d\" \"$C/Cache.ini\"\n"
                                                      "done < '"
                                                    + game.Root + "selected.txt'\n");
            const std::string command = "/bin/sh '" + game.Root + "extract.sh'";
            state.ResumeTiming();
            const int status = std::system(command.c_str());
            state.PauseTiming();
            extracted = game.Extracted();
            if (status != 0 || extracted != CacheKeys / SelectedEvery)
                failed = "the script did not move every selected entry";
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(extracted);
    }
    if (failed)
        state.SkipWithError(failed);
    state.counters["entries/s"] = benchmark::Counter(double(CacheKeys / SelectedEvery) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShellLoopMvAndSed)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The share of the index: the two look-ups and the one deletion that each extracted entry costs.
void BM_IndexWorkAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            GeneratedGame game;
            TIniFile index(game.Game + "Cache/Cache.ini");
            state.ResumeTiming();
            for (int i = CacheKeys - SelectedEvery; i >= 0; i -= SelectedEvery) {
                benchmark::DoNotOptimize(index.ReadString("Cache", KeyOf(i), std::string()));
                benchmark::DoNotOptimize(index.ReadString("Cache", KeyOf(i), std::string()));
                index.DeleteKey("Cache", KeyOf(i));
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IndexWorkAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The share of the destination test: one test for a name that is not there yet, in a folder
// that fills up to 1,000 files.
void BM_DestinationTestsAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            GeneratedGame game;
            const std::string folder = game.Game + "Textures/";
            state.ResumeTiming();
            for (int i = 0; i < CacheKeys / SelectedEvery; ++i) {
                benchmark::DoNotOptimize(FileExists(folder + NameOf(i)));
                state.PauseTiming();
                std::ofstream(folder + NameOf(i)) << "x";
                state.ResumeTiming();
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DestinationTestsAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
