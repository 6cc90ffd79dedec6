// Delete of every line of a generated cache, driven through the real window's button with every
// line selected, beside the least work the command must do, timed in the same run: the unlinks of
// the files and one read and one write of the index.

#include "bench/BenchGame.h"

#include <unistd.h>

namespace {

using namespace bench;

double DeleteFloor(const Game& game)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < game.Keys; ++i)
        if (game.HasFile(i) && ::unlink(game.CacheFile(i).c_str()) != 0)
            std::fprintf(stderr, "floor: unlink failed\n");
    game.ReadAndWriteIndex("[Cache]\r\n");
    return MillisecondsSince(start);
}

void BM_DeleteEveryLine(benchmark::State& state)
{
    Game game(int(state.range(0)));
    double commandMs = 0;
    double floorMs = 0;
    const char* failed = nullptr;
    for (auto _ : state) {
        floorMs += DeleteFloor(game);
        game.Restore();
        SilentDialogs* dialogs = nullptr;
        const auto form = game.Window(dialogs);
        const Clock::time_point start = Clock::now();
        form->BitBtn1->click();
        SettleWindow();
        const double ms = MillisecondsSince(start);
        commandMs += ms;
        state.SetIterationTime(ms / 1000);
        int left = 0;
        for (int i = 0; i < game.Keys; ++i)
            left += fs::exists(game.CacheFile(i)) ? 1 : 0;
        if (left != 0 || dialogs->Shown != 0 || ReadFile(game.Cache + "Cache.ini") != "[Cache]\r\n")
            failed = "the command did not delete every entry";
        game.Restore();
    }
    if (failed)
        state.SkipWithError(failed);
    ReportAgainstFloor(state, commandMs, floorMs, int(state.iterations()));
}
BENCHMARK(BM_DeleteEveryLine)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEveryLine)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
