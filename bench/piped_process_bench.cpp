#include "project/piped_process.h"

#include <sys/resource.h>

#include <benchmark/benchmark.h>

// How fast a talkative tool is drained: a child writes numbered lines, the runner hands each to
// a line callback.
static void BM_PipedProcessDrainsATalkativeTool(benchmark::State &state)
{
    const QString count = QString::number(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        TPipedProcess process;
        process.set_on_line([&bytes](const QString &line) { bytes += line.size() + 1; });
        process.execute_piped(QStringLiteral("seq"), {QStringLiteral("1"), count});
        benchmark::DoNotOptimize(process.exit_code());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PipedProcessDrainsATalkativeTool)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A child that writes without a line feed: the runner passes it on in 64 KB pieces and keeps
// at most 8 MB of a run, so its memory stays flat however much comes. peak_rss_mb is the
// process's peak resident memory (run this benchmark alone to read it for itself); before the
// pieces and the bound, 300 MB of such output grew the IDE by as much again.
static void BM_PipedProcessOutputWithoutLineFeeds(benchmark::State &state)
{
    const QString megabytes = QString::number(state.range(0));
    for (auto _ : state) {
        TPipedProcess process;
        process.set_on_line([](const QString &line) { benchmark::DoNotOptimize(line.size()); });
        process.execute_piped(QStringLiteral("sh"),
                              {QStringLiteral("-c"), QStringLiteral("head -c %1M /dev/zero | tr '\\0' x").arg(megabytes)});
        benchmark::DoNotOptimize(process.exit_code());
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["output_mb"] = double(state.range(0));
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
    state.SetBytesProcessed(state.iterations() * state.range(0) * 1024 * 1024);
}
BENCHMARK(BM_PipedProcessOutputWithoutLineFeeds)->Arg(300)->Unit(benchmark::kMillisecond);
