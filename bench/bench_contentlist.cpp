// The content list with 10,000 files: listing, sorting by each column, and the paint of a list
// already in order, beside one folder read with a stat of every entry.

#include "bench/BenchGame.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <dirent.h>
#include <sys/stat.h>

namespace {

using namespace bench;

constexpr int FileCount = 10000;

// A game folder with 10,000 textures of many sizes and times, and a window on it.
class TContentBench {
public:
    TContentBench() : FGame(std::make_unique<GameRoot>("gdq-bench-content"))
    {
        fs::create_directories(FGame->Folder + "Textures");
        for (int i = 0; i < FileCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "Textures/Tex%05d_%c.utx", (i * 7919) % FileCount, 'a' + i % 26);
            const std::string path = FGame->Folder + name;
            const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
            (void)!::ftruncate(fd, off_t((i * 104729) % 3000000));
            ::close(fd);
            const time_t when = 1600000000 + time_t(i) * 7777 % 100000000;
            const struct timeval times[2] = {{when, 0}, {when, 0}};
            ::utimes(path.c_str(), times);
        }
        Game = FGame->Folder;
        Form = FGame->Form();
        Form->PageControl1->setCurrentWidget(Form->TabSheetTextures);
    }
    // Runs while the application object still exists.
    void Release()
    {
        Form.reset();
        FGame.reset();
    }

private:
    std::unique_ptr<GameRoot> FGame;

public:
    std::string Game;
    std::unique_ptr<TFormMain> Form;
};

TContentBench& Bench()
{
    static TContentBench bench; // built once for all the benchmarks of this file
    static const bool released = [] {
        qAddPostRoutine([] { Bench().Release(); });
        return true;
    }();
    (void)released;
    return bench;
}

// The yardstick: one folder read with a stat of every entry.
void BM_FolderReadWithStat(benchmark::State& state)
{
    const std::string folder = Bench().Game + "Textures/";
    for (auto _ : state) {
        int count = 0;
        DIR* dir = ::opendir(folder.c_str());
        while (const dirent* ent = ::readdir(dir)) {
            struct stat st {};
            if (::stat((folder + ent->d_name).c_str(), &st) == 0)
                ++count;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_FolderReadWithStat)->Unit(benchmark::kMillisecond);

// A listing of the tab, sorted by the column given (ascending).
void BM_ListingSortedBy(benchmark::State& state)
{
    TFormMain& form = *Bench().Form;
    form.FSortColumn = int32_t(state.range(0));
    form.FSortDescending = false;
    for (auto _ : state)
        form.RefreshFolderList("Textures");
    state.counters["rows"] = form.ListViewMaps->topLevelItemCount();
    form.FSortColumn = 0;
}
BENCHMARK(BM_ListingSortedBy)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A column click on 10,000 rows: each click on the same column turns the order over.
void BM_ColumnClick(benchmark::State& state)
{
    TFormMain& form = *Bench().Form;
    form.FSortColumn = 0;
    form.FSortDescending = false;
    form.RefreshFolderList("Textures");
    for (auto _ : state)
        form.ListViewMapsColumnClick(int(state.range(0)));
    form.FSortColumn = 0;
    form.FSortDescending = false;
}
BENCHMARK(BM_ColumnClick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The sort before one paint of a list already in order.
void BM_PaintOfSortedList(benchmark::State& state)
{
    TFormMain& form = *Bench().Form;
    form.FSortColumn = int32_t(state.range(0));
    form.FSortDescending = false;
    form.RefreshFolderList("Textures");
    QPaintEvent paint(form.ListViewMaps->viewport()->rect());
    for (auto _ : state)
        form.objApplicationEventsMessage(form.ListViewMaps->viewport(), &paint);
    form.FSortColumn = 0;
}
BENCHMARK(BM_PaintOfSortedList)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
