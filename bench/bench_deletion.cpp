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
    const Game game(int(state.range(0)));
    RunAgainstFloor(
        state, game, [&] { return DeleteFloor(game); }, [](TFormMain& form, SilentDialogs&) { form.BitBtn1->click(); },
        [&](TFormMain&, const SilentDialogs& dialogs) -> const char* {
            for (int i = 0; i < game.Keys; ++i)
                if (fs::exists(game.CacheFile(i)))
                    return "the command did not delete every entry";
            if (dialogs.Shown != 0 || ReadFile(game.Cache + "Cache.ini") != "[Cache]\r\n")
                return "the command did not delete every entry";
            return nullptr;
        });
}
BENCHMARK(BM_DeleteEveryLine)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteEveryLine)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
