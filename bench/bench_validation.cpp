// Validation of generated caches: a cache in agreement with its 10,000 keys, and one with 1,000
// orphan files and 1,000 keys without files, beside one folder read plus one read of the index.

#include "cache/CacheLines.h"
#include "main/FormMain.h"
#include "main/GameProbes.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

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
