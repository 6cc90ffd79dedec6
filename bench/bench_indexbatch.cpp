// Flushes of a batch of index deletions on a 20,000-line index, as the whole-cache commands make
// them (the flush policy's batch for that index), beside the floor: one atomic replace of the file (write, data sync,
// rename).

#include "bench/BenchFiles.h"
#include "cache/CacheCommand.h"
#include "platform/IniFile.h"
#include "platform/Posix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int IndexLines = 20000;
constexpr int FlushEvery = int(std::max(TFlushPolicy::MaxPending, size_t(IndexLines) / TFlushPolicy::LinesPerBatch));
constexpr int FlushesPerRun = IndexLines / FlushEvery;

std::string KeyName(int i)
{
    char key[40];
    std::snprintf(key, sizeof key, "%08X%024X", i * 2654435761u, i);
    return key;
}

class BenchIndex {
public:
    BenchIndex() : FFolder("gdq-bench-index"), Path(FFolder.Path + "Cache.ini")
    {
        Text = "[Cache]\r\n";
        for (int i = 0; i < IndexLines; ++i)
            Text += KeyName(i) + "=Package" + std::to_string(i) + ".utx\r\n";
    }
    void Write() const { bench::WriteFile(Path, Text); }

private:
    bench::TempFolder FFolder;

public:
    std::string Path;
    std::string Text;
};

const BenchIndex& Index()
{
    static const BenchIndex index;
    return index;
}

// Batches of deletions until the index is empty, the walk going from the last line to the first.
void BM_IndexBatchFlush(benchmark::State& state)
{
    const BenchIndex& index = Index();
    for (auto _ : state) {
        state.PauseTiming();
        index.Write();
        TIniBatch batch(index.Path, "Cache");
        state.ResumeTiming();
        int key = IndexLines - 1;
        for (int flush = 0; flush < FlushesPerRun; ++flush) {
            for (int i = 0; i < FlushEvery; ++i)
                batch.DeleteKey(KeyName(key--));
            batch.Flush();
        }
    }
}

// The floor: the same number of atomic replaces of the whole file.
void BM_IndexAtomicReplace(benchmark::State& state)
{
    const BenchIndex& index = Index();
    index.Write();
    for (auto _ : state) {
        for (int flush = 0; flush < FlushesPerRun; ++flush) {
            const std::string_view pieces[] = {index.Text};
            if (AtomicReplace(index.Path, pieces, {}) != TReplaceResult::Replaced) {
                state.SkipWithError("the replace failed");
                return;
            }
        }
    }
}

} // namespace

BENCHMARK(BM_IndexBatchFlush)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexAtomicReplace)->Unit(benchmark::kMillisecond)->UseRealTime();
