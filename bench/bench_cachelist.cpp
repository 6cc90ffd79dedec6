// The cache list's refresh on generated caches, beside the least any refresh must do: one read of
// the cache folder and one read of the index file.

#include "bench/BenchGame.h"
#include "platform/FileSys.h"

#include <map>

namespace {

using namespace bench;

// A game of that many keys, made once per size.
const Game& GameOf(int keys)
{
    static std::map<int, std::unique_ptr<Game>> games;
    auto& game = games[keys];
    if (!game)
        game = std::make_unique<Game>(keys);
    return *game;
}

void BM_CacheListRefresh(benchmark::State& state)
{
    const Game& game = GameOf(int(state.range(0)));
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
    const Game& game = GameOf(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadDirectory(game.Cache).size());
        benchmark::DoNotOptimize(ReadFile(game.Cache + "Cache.ini").size());
    }
}

} // namespace

BENCHMARK(BM_FolderAndIndexRead)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheListRefresh)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
