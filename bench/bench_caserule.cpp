// The one case rule on plain ASCII names, as a cache folder holds them, beside the folding of A to
// Z alone: sorting 50,000 names, comparing and hashing them. The rule's fast path must cost no more.

#include "platform/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Cache names as the game makes them, in mixed case, with their extension.
const std::vector<std::string>& Names()
{
    // Built on the first call and then shared, so both sides of each comparison work on the same
    // names.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (unsigned i = 0; i < 50000; ++i) {
            char name[48];
            // The unsigned products wrap modulo 2^32 and scatter the leading digits, while the
            // plain i keeps every name distinct. For i = 1 the name is
            // 9E3779B100000001FFFFFFFE00009e37.uxx: 36 characters, well inside the buffer.
            std::snprintf(name, sizeof name, "%08X%08x%08X%08x.uxx", i * 2654435761u, i, ~i, i * 40503u);
            made.push_back(name);
        }
        return made;
    }();
    return names;
}

template <class TCompare>
void Sort(benchmark::State& state, TCompare compare)
{
    for (auto _ : state) {
        // A fresh copy for each iteration, since a second sort of the same vector would meet names
        // already in order. The copy is timed, equally for both rules.
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            const int order = compare(a, b);
            // Names that differ only in case compare as 0; their bytes then decide, which keeps
            // the order total.
            return order != 0 ? order < 0 : a < b;
        });
        benchmark::DoNotOptimize(names.data());
    }
}

void BM_SortByAToZ(benchmark::State& state)
{
    Sort(state, [](const std::string& a, const std::string& b) { return CompareTextAscii(a, b); });
}

void BM_SortByTheCaseRule(benchmark::State& state)
{
    Sort(state, [](const std::string& a, const std::string& b) { return CompareNames(a, b); });
}

template <class TSame>
void Same(benchmark::State& state, TSame same)
{
    const std::vector<std::string>& names = Names();
    std::vector<std::string> upper = names;
    // Done before the timed loop. Each pair differs at most in case, so a comparison finds no
    // early mismatch and has to go through the whole name.
    for (std::string& name : upper)
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return char(std::toupper(c)); });
    for (auto _ : state) {
        size_t equal = 0;
        for (size_t i = 0; i < names.size(); ++i)
            equal += same(names[i], upper[i]) ? 1 : 0;
        benchmark::DoNotOptimize(equal);
    }
}

void BM_SameByAToZ(benchmark::State& state)
{
    Same(state, [](const std::string& a, const std::string& b) { return SameTextAscii(a, b); });
}

void BM_SameByTheCaseRule(benchmark::State& state)
{
    Same(state, [](const std::string& a, const std::string& b) { return SameName(a, b); });
}

void BM_HashByAToZ(benchmark::State& state)
{
    for (auto _ : state) {
        size_t all = 0;
        for (const std::string& name : Names()) {
            uint64_t hash = 14695981039346656037ull;
            for (char c : name) {
                // Folded before it enters the hash, so names differing only in the case of A to Z
                // hash alike.
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
                // The FNV-1a step: XOR the byte in, then multiply, wrapping modulo 2^64.
                hash = (hash ^ uint8_t(c)) * 1099511628211ull;
            }
            // Every hash feeds the one result handed to DoNotOptimize, so the compiler cannot drop
            // the work for a name.
            all ^= size_t(hash);
        }
        benchmark::DoNotOptimize(all);
    }
}

void BM_HashByTheCaseRule(benchmark::State& state)
{
    for (auto _ : state) {
        size_t all = 0;
        for (const std::string& name : Names())
            all ^= TNameHash{}(name);
        benchmark::DoNotOptimize(all);
    }
}

} // namespace

BENCHMARK(BM_SortByAToZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByTheCaseRule)->Unit(benchmark::kMillisecond);
// One linear pass per iteration, hence a finer unit than for the sorts.
BENCHMARK(BM_SameByAToZ)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameByTheCaseRule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HashByAToZ)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HashByTheCaseRule)->Unit(benchmark::kMicrosecond);
