#include "project/piped_process.h"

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
