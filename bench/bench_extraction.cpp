// Extract and Extract To... of every line of a generated cache, driven through the real window's
// button with every line selected, each beside the least work the command must do, timed in the
// same run: the renames (or copies) of the files and one read and one write of the index.

#include "bench/BenchGame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace bench;

// The floor of Extract: every cache file renamed into Textures, one read and one write of the index.
double ExtractFloor(const Game& game)
{
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < game.Keys; ++i)
        if (game.HasFile(i)
            && ::rename(game.CacheFile(i).c_str(), (game.Folder + "Textures/" + NameOf(i)).c_str()) != 0)
            std::fprintf(stderr, "floor: rename failed\n");
    game.ReadAndWriteIndex("[Cache]\r\n");
    return MillisecondsSince(start);
}

// The floor of Extract To...: every cache file copied into Out, one read of the index.
double CopyFloor(const Game& game)
{
    const Clock::time_point start = Clock::now();
    char buffer[4096];
    for (int i = 0; i < game.Keys; ++i) {
        if (!game.HasFile(i))
            continue;
        const int in = ::open(game.CacheFile(i).c_str(), O_RDONLY | O_CLOEXEC);
        const int out = ::open((game.Folder + "Out/" + NameOf(i)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                               0644);
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (in < 0 || out < 0 || got < 0 || ::write(out, buffer, size_t(got)) != got)
            std::fprintf(stderr, "floor: copy failed\n");
        ::close(in);
        ::close(out);
    }
    benchmark::DoNotOptimize(ReadFile(game.Cache + "Cache.ini").size());
    return MillisecondsSince(start);
}

int FilesIn(const std::string& folder)
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

void BM_ExtractEveryLine(benchmark::State& state)
{
    const Game game(int(state.range(0)));
    RunAgainstFloor(
        state, game, [&] { return ExtractFloor(game); },
        [](TFormMain& form, SilentDialogs&) { form.ButtonExtract->click(); },
        [&](TFormMain& form, const SilentDialogs& dialogs) -> const char* {
            if (FilesIn(game.Folder + "Textures") != game.Keys || dialogs.Shown != 0 || form.ListBoxCache->count() == 0
                || ReadFile(game.Cache + "Cache.ini") != "[Cache]\r\n")
                return "the command did not move every entry, or not only them";
            return nullptr;
        });
}
BENCHMARK(BM_ExtractEveryLine)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractEveryLine)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExtractToEveryLine(benchmark::State& state)
{
    const Game game(int(state.range(0)));
    RunAgainstFloor(
        state, game, [&] { return CopyFloor(game); },
        [&](TFormMain& form, SilentDialogs& dialogs) {
            dialogs.Folder = game.Folder + "Out";
            form.miExtractTo->trigger();
        },
        [&](TFormMain&, const SilentDialogs& dialogs) -> const char* {
            if (FilesIn(game.Folder + "Out") != game.Keys || dialogs.Shown != 0
                || ReadFile(game.Cache + "Cache.ini") != game.IndexText)
                return "the command did not copy every entry, or not only them";
            return nullptr;
        });
}
BENCHMARK(BM_ExtractToEveryLine)->Arg(2000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractToEveryLine)->Arg(20000)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
