// Validation of generated caches: a cache in agreement with its 10,000 keys, and one with 1,000
// orphan files and 1,000 keys without files, beside one folder read plus one read of the index.

#include "bench/BenchGame.h"
#include "cache/CacheLines.h"
#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

// Answers every question with OK or Yes and shows nothing.
class SilentDialogs final : public IDialogs {
public:
    void SetApplicationTitle(const std::string&) override {}
    TModalResult MessageDlg(const std::string&, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        return (buttons & mbOK) ? TModalResult::mrOk : TModalResult::mrNo;
    }
    void ShowMessage(const std::string&) override {}
    void ShowErrorReport(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool SelectDirectory(std::string&, const TAcceptFolder&) override { return false; }
    bool PromptForSaveFileName(const std::string&, const std::string&, std::string&) override { return false; }
};

void WriteFile(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string KeyName(int i)
{
    char key[40];
    std::snprintf(key, sizeof key, "%08X%024X", i, i * 2654435761u);
    return key;
}

// A game folder with a cache of `keys` keys, of which the last `missing` have no file, and
// `orphans` files that no key accounts for; and a quiet main window on it.
class BenchCache {
public:
    BenchCache(int keys, int missing, int orphans) : FKeys(keys), FMissing(missing), FOrphans(orphans)
    {
        char pattern[] = "/tmp/gdq-bench-XXXXXX";
        Root = std::string(::mkdtemp(pattern)) + "/";
        Game = Root + "Game/";
        Cache = Game + "Cache/";
        ::setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
        WriteFile(Root + "config/GDQuarnel/registry.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\n\"FirstRun\"=dword:00000000\n"
                  "\"AutoUpdateCheck\"=dword:00000000\n\"LastRunVersion\"=\"" GDQ_VERSION_TEXT "\"\n");
        for (const char* marker : {"System/D3DDrv.int", "System/GD-Offices.int", "System/ZREngine.u"})
            WriteFile(Game + marker, "x");
        for (int i = 0; i < FKeys - FMissing; ++i)
            WriteFile(Cache + KeyName(i) + ".uxx", "data");
        WriteIndex();
        WriteOrphans();
        TPlatformServices services = TPlatformServices::Real(Game + "System/GDQuarnel", DefaultGameProbes());
        services.Dialogs = std::make_unique<SilentDialogs>();
        Form = std::make_unique<TFormMain>(std::move(services));
    }
    ~BenchCache()
    {
        Form.reset();
        std::error_code ec;
        fs::remove_all(Root, ec);
    }

    void WriteIndex() const
    {
        std::string text = "[Cache]\r\n";
        for (int i = 0; i < FKeys; ++i)
            text += KeyName(i) + "=file" + std::to_string(i) + ".utx\r\n";
        WriteFile(Cache + "Cache.ini", text);
    }
    void WriteOrphans() const
    {
        for (int i = 0; i < FOrphans; ++i)
            WriteFile(Cache + "Orphan" + std::to_string(i) + ".uxx", "data");
    }

    // Both passes of the command, without its question and window.
    size_t Validate()
    {
        Form->FResultsLog = std::make_unique<QStringList>();
        Form->RefreshCacheList(true);
        Form->ValidateCacheFiles();
        const size_t lines = size_t(Form->FResultsLog->size());
        Form->FResultsLog.reset();
        return lines;
    }

    std::string Root, Game, Cache;
    std::unique_ptr<TFormMain> Form;

private:
    int FKeys, FMissing, FOrphans;
};

void BM_ValidationBaseline(benchmark::State& state)
{
    BenchCache cache(int(state.range(0)), 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadDirectory(cache.Cache));
        benchmark::DoNotOptimize(TIniFile(cache.Cache + CacheIndexName).ReadSectionSnapshot(CacheSection));
    }
}
BENCHMARK(BM_ValidationBaseline)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ValidationInAgreement(benchmark::State& state)
{
    BenchCache cache(int(state.range(0)), 0, 0);
    for (auto _ : state) {
        const size_t lines = cache.Validate();
        if (lines != size_t(state.range(0)))
            state.SkipWithError("the cache did not stay in agreement");
    }
}
BENCHMARK(BM_ValidationInAgreement)->Arg(10000)->Unit(benchmark::kMillisecond);

// 10,000 keys, 1,000 of them without files, and 1,000 orphan files: every run drops 1,000 keys and
// deletes 1,000 files; the cache is made again between runs, outside the timing.
void BM_ValidationWithOrphansAndMissingKeys(benchmark::State& state)
{
    BenchCache cache(int(state.range(0)), 1000, 1000);
    const size_t expected = size_t(state.range(0)) - 1000 + 1000 + 1000;
    for (auto _ : state) {
        const size_t lines = cache.Validate();
        if (lines != expected)
            state.SkipWithError("unexpected number of log lines");
        state.PauseTiming();
        cache.WriteIndex();
        cache.WriteOrphans();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ValidationWithOrphansAndMissingKeys)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The two passes of the agreeing cache, each by itself.
void BM_ValidationFirstPassInAgreement(benchmark::State& state)
{
    BenchCache cache(int(state.range(0)), 0, 0);
    cache.Form->FResultsLog = std::make_unique<QStringList>();
    for (auto _ : state)
        cache.Form->RefreshCacheList(true);
    cache.Form->FResultsLog.reset();
}
BENCHMARK(BM_ValidationFirstPassInAgreement)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ValidationSecondPassInAgreement(benchmark::State& state)
{
    BenchCache cache(int(state.range(0)), 0, 0);
    for (auto _ : state) {
        cache.Form->FResultsLog = std::make_unique<QStringList>();
        cache.Form->ValidateCacheFiles();
        cache.Form->FResultsLog.reset();
    }
}
BENCHMARK(BM_ValidationSecondPassInAgreement)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The floor of Validate on a cache of 20,000 keys, 2,000 without files and 2,000 orphans: one read
// of the cache folder, one read and one write of the index, the 2,000 unlinks.
double ValidateFloor(const bench::Game& game)
{
    const bench::Clock::time_point start = bench::Clock::now();
    benchmark::DoNotOptimize(ReadDirectory(game.Cache).size());
    game.ReadAndWriteIndex(game.IndexText);
    for (int i = 0; i < game.Orphans; ++i)
        if (::unlink((game.Cache + "Orphan" + std::to_string(i) + ".uxx").c_str()) != 0)
            std::fprintf(stderr, "floor: unlink failed\n");
    return bench::MillisecondsSince(start);
}

// Validate through its button, the results window closed as soon as it is up.
void BM_ValidateThroughTheButton(benchmark::State& state)
{
    const int keys = int(state.range(0));
    bench::Game game(keys, 10, keys / 10);
    double commandMs = 0;
    double floorMs = 0;
    const char* failed = nullptr;
    for (auto _ : state) {
        floorMs += ValidateFloor(game);
        game.Restore();
        bench::SilentDialogs* dialogs = nullptr;
        const auto form = game.Window(dialogs);
        const bench::Clock::time_point start = bench::Clock::now();
        bench::CloseNextModalWindow();
        form->ButtonValidate->click();
        bench::SettleWindow();
        const double ms = bench::MillisecondsSince(start);
        commandMs += ms;
        state.SetIterationTime(ms / 1000);
        int orphansLeft = 0;
        for (int i = 0; i < game.Orphans; ++i)
            orphansLeft += fs::exists(game.Cache + "Orphan" + std::to_string(i) + ".uxx") ? 1 : 0;
        const std::string index = bench::ReadFile(game.Cache + "Cache.ini");
        const size_t lines = size_t(std::count(index.begin(), index.end(), '\n'));
        if (orphansLeft != 0 || lines != size_t(1 + game.Files()) || dialogs->Shown != 1)
            failed = "the command did not drop every missing key and every orphan";
        game.Restore();
    }
    if (failed)
        state.SkipWithError(failed);
    bench::ReportAgainstFloor(state, commandMs, floorMs, int(state.iterations()));
}
BENCHMARK(BM_ValidateThroughTheButton)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateThroughTheButton)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two passes alone, on the same window and cache, without the question and the results window.
void BM_ValidatePassesAlone(benchmark::State& state)
{
    const int keys = int(state.range(0));
    bench::Game game(keys, 10, keys / 10);
    double commandMs = 0;
    double floorMs = 0;
    for (auto _ : state) {
        floorMs += ValidateFloor(game);
        game.Restore();
        bench::SilentDialogs* dialogs = nullptr;
        const auto form = game.Window(dialogs);
        const bench::Clock::time_point start = bench::Clock::now();
        form->FResultsLog = std::make_unique<QStringList>();
        form->RefreshCacheList(true);
        form->ValidateCacheFiles();
        form->FResultsLog.reset();
        bench::SettleWindow();
        const double ms = bench::MillisecondsSince(start);
        commandMs += ms;
        state.SetIterationTime(ms / 1000);
        game.Restore();
    }
    bench::ReportAgainstFloor(state, commandMs, floorMs, int(state.iterations()));
}
BENCHMARK(BM_ValidatePassesAlone)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
