// Validation of generated caches: a cache in agreement with its 10,000 keys, and one with 1,000
// orphan files and 1,000 keys without files, beside one folder read plus one read of the index;
// and Validate through its button on 2,000 and 20,000 keys (a tenth of them without files, as many
// orphans) beside one folder read, one read and one write of the index and the unlinks.

#include "bench/BenchGame.h"
#include "cache/CacheLines.h"
#include "platform/FileSys.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

using namespace bench;

void BM_ValidationBaseline(benchmark::State& state)
{
    const Game game(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadDirectory(game.Cache));
        const TIniBatch index(game.Cache + CacheIndexName, CacheSection);
        benchmark::DoNotOptimize(index.Section().Keys().data());
    }
}
BENCHMARK(BM_ValidationBaseline)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ValidationInAgreement(benchmark::State& state)
{
    const Game game(int(state.range(0)));
    const auto form = game.Form();
    for (auto _ : state)
        if (ValidatePasses(*form) != size_t(state.range(0)))
            state.SkipWithError("the cache did not stay in agreement");
}
BENCHMARK(BM_ValidationInAgreement)->Arg(10000)->Unit(benchmark::kMillisecond);

// 10,000 keys, 1,000 of them without files, and 1,000 orphan files: every run drops 1,000 keys and
// deletes 1,000 files; the cache is made again between runs, outside the timing.
void BM_ValidationWithOrphansAndMissingKeys(benchmark::State& state)
{
    const Game game(int(state.range(0)), 10, 1000);
    const auto form = game.Form();
    const size_t expected = size_t(state.range(0)) - 1000 + 1000 + 1000;
    for (auto _ : state) {
        if (ValidatePasses(*form) != expected)
            state.SkipWithError("unexpected number of log lines");
        state.PauseTiming();
        game.Restore();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ValidationWithOrphansAndMissingKeys)->Arg(10000)->Unit(benchmark::kMillisecond);

// The two passes of the agreeing cache, each by itself.
void BM_ValidationFirstPassInAgreement(benchmark::State& state)
{
    const Game game(int(state.range(0)));
    const auto form = game.Form();
    form->FResultsLog = std::make_unique<QStringList>();
    for (auto _ : state)
        form->RefreshCacheList(true);
    form->FResultsLog.reset();
}
BENCHMARK(BM_ValidationFirstPassInAgreement)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ValidationSecondPassInAgreement(benchmark::State& state)
{
    const Game game(int(state.range(0)));
    const auto form = game.Form();
    for (auto _ : state) {
        form->FResultsLog = std::make_unique<QStringList>();
        form->ValidateCacheFiles();
        form->FResultsLog.reset();
    }
}
BENCHMARK(BM_ValidationSecondPassInAgreement)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor of Validate on a cache with keys without files and orphans: one read of the cache
// folder, one read and one write of the index, the unlinks of the orphans.
double ValidateFloor(const Game& game)
{
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ReadDirectory(game.Cache).size());
    game.ReadAndWriteIndex(game.IndexText);
    for (int i = 0; i < game.Orphans; ++i)
        if (::unlink(game.OrphanFile(i).c_str()) != 0)
            std::fprintf(stderr, "floor: unlink failed\n");
    return MillisecondsSince(start);
}

// Every missing key dropped and every orphan gone.
const char* Validated(const Game& game)
{
    for (int i = 0; i < game.Orphans; ++i)
        if (fs::exists(game.OrphanFile(i)))
            return "the command did not drop every missing key and every orphan";
    const std::string index = ReadFile(game.Cache + "Cache.ini");
    if (size_t(std::count(index.begin(), index.end(), '\n')) != size_t(1 + game.Files()))
        return "the command did not drop every missing key and every orphan";
    return nullptr;
}

// Validate through its button, the results window closed as soon as it is up.
void BM_ValidateThroughTheButton(benchmark::State& state)
{
    const int keys = int(state.range(0));
    const Game game(keys, 10, keys / 10);
    RunAgainstFloor(
        state, game, [&] { return ValidateFloor(game); },
        [](TFormMain& form, SilentDialogs&) {
            CloseNextModalWindow();
            form.ButtonValidate->click();
        },
        [&](TFormMain&, const SilentDialogs& dialogs) -> const char* {
            return dialogs.Shown != 1 ? "the command asked more than its one question" : Validated(game);
        });
}
BENCHMARK(BM_ValidateThroughTheButton)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateThroughTheButton)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// The two passes alone, on the same window and cache, without the question and the results window.
void BM_ValidatePassesAlone(benchmark::State& state)
{
    const int keys = int(state.range(0));
    const Game game(keys, 10, keys / 10);
    RunAgainstFloor(
        state, game, [&] { return ValidateFloor(game); }, [](TFormMain& form, SilentDialogs&) { ValidatePasses(form); },
        [&](TFormMain&, const SilentDialogs& dialogs) -> const char* {
            return dialogs.Shown != 0 ? "the passes showed a box" : Validated(game);
        });
}
BENCHMARK(BM_ValidatePassesAlone)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
