/*
 * Runs the registered benchmarks with one QApplication alive throughout, on the offscreen platform
 * unless QT_QPA_PLATFORM is already set.
 */
#include <QApplication>

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Must follow QApplication, whose constructor takes the environment's locale on Unix.
    std::setlocale(LC_ALL, "C");
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}
