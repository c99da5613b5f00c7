#include "project/piped_process.h"
#include "tables/contained_process.h"

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// What containing a run costs: the same short program (true) started and waited for plainly,
// as a child in a session of its own that dies with its parent (how runs started before the
// reaper), under the reaper in a PID namespace (range 1) or as subreaper only (range 0), and
// under bubblewrap with a PID namespace of its own, the other way that was measured.
static void BM_StartPlain(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess process;
        const pid_t parent = ::getpid();
        process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            ::setsid();
        });
        process.start(QStringLiteral("true"), {}, QIODevice::ReadOnly);
        process.waitForFinished(-1);
        benchmark::DoNotOptimize(process.exitCode());
    }
}
BENCHMARK(BM_StartPlain)->Unit(benchmark::kMillisecond);

static void BM_StartContained(benchmark::State &state)
{
    if (state.range(0) == 0)
        qputenv(t_contained_process::no_namespace_variable, "1");
    QString containment;
    for (auto _ : state) {
        t_contained_process run;
        run.start(QStringLiteral("true"), {});
        run.wait_for_end(-1);
        containment = run.containment();
        benchmark::DoNotOptimize(run.exit_code());
    }
    qunsetenv(t_contained_process::no_namespace_variable);
    state.SetLabel(containment.isEmpty() ? "not contained" : containment.toStdString());
}
BENCHMARK(BM_StartContained)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

static void BM_StartUnderBubblewrap(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("bwrap"),
                      {QStringLiteral("--unshare-pid"), QStringLiteral("--die-with-parent"), QStringLiteral("--dev-bind"),
                       QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("true")},
                      QIODevice::ReadOnly);
        process.waitForFinished(-1);
        if (process.exitCode() != 0) {
            state.SkipWithError("bubblewrap cannot make its sandbox here");
            break;
        }
    }
}
BENCHMARK(BM_StartUnderBubblewrap)->Unit(benchmark::kMillisecond);

// The whole road of a tool that ends at once: started contained, polled, drained, ended.
static void BM_PipedProcessRunsAShortTool(benchmark::State &state)
{
    for (auto _ : state) {
        TPipedProcess process;
        process.execute_piped(QStringLiteral("true"), {});
        benchmark::DoNotOptimize(process.exit_code());
    }
}
BENCHMARK(BM_PipedProcessRunsAShortTool)->Unit(benchmark::kMillisecond);
