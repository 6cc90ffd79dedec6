// The registry store on a large file: a settings key whose long binary value runs over 100,000
// continuation lines. Start-up's load of the settings (one open of the key, four values read)
// and the read of the long value itself, beside the floor: one read of the same file.

#include "bench/BenchFiles.h"
#include "platform/Posix.h"
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

const std::string SettingsKey = "SOFTWARE\\Orvandel\\GDQuarnel";
constexpr int ContinuationLines = 100000;

// A configuration folder with the registry file, made once.
class LargeRegistry {
public:
    LargeRegistry() : FRoot("gdq-bench-registry"), Root(FRoot.Path)
    {
        ::setenv("XDG_CONFIG_HOME", Root.c_str(), 1);
        std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orvandel\\GDQuarnel]\r\n"
                           "\"FirstRun\"=dword:00000000\r\n\"AutoUpdateCheck\"=dword:00000001\r\n"
                           "\"Blob\"=hex(1):41,";
        // As the registry editor writes long values: 25 bytes a line, a backslash at its end.
        for (int line = 0; line < ContinuationLines; ++line) {
            text += "\\\r\n  ";
            for (int i = 0; i < 25; ++i)
                text += "4a,";
        }
        text += "00\r\n\"ShowAllMessages\"=dword:00000000\r\n\"LastRunVersion\"=\"2.1.0.67\"\r\n";
        Path = RegistryFilePath();
        bench::WriteFile(Path, text);
        Size = text.size();
    }

private:
    bench::TempFolder FRoot;

public:
    std::string Root;
    std::string Path;
    size_t Size = 0;
};

const LargeRegistry& Registry()
{
    static const LargeRegistry registry;
    return registry;
}

// The floor: one read of the whole file.
void BM_RegistryFileRead(benchmark::State& state)
{
    const LargeRegistry& registry = Registry();
    for (auto _ : state) {
        const TFileContents file = ReadFileContents(registry.Path, size_t(64) << 20);
        benchmark::DoNotOptimize(file.Bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(registry.Size));
}

// The parse alone, of bytes already read.
void BM_RegistryFileParse(benchmark::State& state)
{
    const LargeRegistry& registry = Registry();
    const std::string bytes = ReadFileContents(registry.Path, size_t(64) << 20).Bytes;
    for (auto _ : state) {
        const TRegFile file(bytes);
        benchmark::DoNotOptimize(file.ValuesOf("HKEY_LOCAL_MACHINE\\" + SettingsKey).size());
    }
}

// Start-up's load of the program-wide settings: the key opened read-only, four values read.
void BM_RegistryLoadSettings(benchmark::State& state)
{
    Registry();
    for (auto _ : state) {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(SettingsKey)) {
            state.SkipWithError("the key did not open");
            return;
        }
        for (const char* name : {"FirstRun", "AskDoUCCExportCache", "AutoUpdateCheck", "ShowAllMessages"})
            if (reg.ValueExists(name))
                benchmark::DoNotOptimize(reg.ReadBool(name));
    }
}

// The long value read whole: the key opened and its 2.5 million bytes decoded.
void BM_RegistryReadLongValue(benchmark::State& state)
{
    Registry();
    for (auto _ : state) {
        TRegistry reg;
        if (!reg.OpenKeyReadOnly(SettingsKey) || reg.ReadString("Blob").size() != 2500001) {
            state.SkipWithError("the value was not read whole");
            return;
        }
    }
}

} // namespace

BENCHMARK(BM_RegistryFileRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryFileParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryLoadSettings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryReadLongValue)->Unit(benchmark::kMillisecond);
