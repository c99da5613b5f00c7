// Start-up of the IDE, next to a minimal Qt Widgets program measured the same way in the same
// run: each is started as a child process (offscreen, a fresh data folder) with the start-up
// report option, and timed from the start of the process to the line it writes once its main
// window is shown ("shown") and to the one it writes when it is ready for the user ("ready":
// for the IDE, once its first activation has loaded the client); the last line carries the
// child's resident memory at that moment. The IDE's data folder holds the cached catalogue of its registered
// server, grown to about 5,000 boards, so that start-up loads it.
#include "generated_catalogue.h"

#include "app/start_up_report.h"
#include "model/app_settings.h"
#include "server/server_class.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

constexpr int catalogue_boards = 5000;

struct t_start_up
{
    double shown_seconds = 0;
    double ready_seconds = 0;
    double resident_mb = 0; // when ready
    double peak_mb = 0;
    QString extra; // what follows the memory figures of the "ready" line
};

// Runs the program once; empty (with the reason) when it did not report both stages.
std::optional<t_start_up> start_once(const QString &program, const QString &data_home, QString &error)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data_home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), data_home + QStringLiteral("/config"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QString::fromLatin1(start_up_report_option)});
    static const QRegularExpression line(QStringLiteral("^(shown|ready) resident_kb=(\\d+) peak_kb=(\\d+) ?(.*)$"));
    t_start_up run;
    bool shown = false;
    bool ready = false;
    QString output;
    while (!ready && (process.canReadLine() || process.waitForReadyRead(60000))) {
        while (process.canReadLine()) {
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            const QString text = QString::fromUtf8(process.readLine()).trimmed();
            output += text + QLatin1Char('\n');
            const QRegularExpressionMatch match = line.match(text);
            if (!match.hasMatch())
                continue;
            if (match.captured(1) == QLatin1String("shown")) {
                shown = true;
                run.shown_seconds = seconds;
                continue;
            }
            ready = true;
            run.ready_seconds = seconds;
            run.resident_mb = match.captured(2).toDouble() / 1024;
            run.peak_mb = match.captured(3).toDouble() / 1024;
            run.extra = match.captured(4);
        }
    }
    process.waitForFinished(60000);
    if (!shown || !ready) {
        error = QStringLiteral("%1 did not report its start-up: %2").arg(program, output);
        return std::nullopt;
    }
    return run;
}

// The minimal program's figures of this run, for the IDE's ratios.
std::optional<t_start_up> g_minimal;

// The mean of the runs, set as the benchmark's counters (the time of a run is until it is
// ready); empty when a run failed.
std::optional<t_start_up> measure(benchmark::State &state, const QString &program, const QString &data_home)
{
    t_start_up total;
    QString error;
    for (auto _ : state) {
        const std::optional<t_start_up> once = start_once(program, data_home, error);
        if (!once) {
            state.SkipWithError(error.toUtf8().constData());
            return std::nullopt;
        }
        state.SetIterationTime(once->ready_seconds);
        total.shown_seconds += once->shown_seconds;
        total.ready_seconds += once->ready_seconds;
        total.resident_mb += once->resident_mb;
        total.peak_mb += once->peak_mb;
        total.extra = once->extra;
    }
    const double runs = double(state.iterations());
    const t_start_up mean{total.shown_seconds / runs, total.ready_seconds / runs, total.resident_mb / runs,
                          total.peak_mb / runs, total.extra};
    state.counters["shown_ms"] = mean.shown_seconds * 1000;
    state.counters["ready_ms"] = mean.ready_seconds * 1000;
    state.counters["resident_MB"] = mean.resident_mb;
    state.counters["peak_MB"] = mean.peak_mb;
    return mean;
}

void BM_MinimalQtWindow(benchmark::State &state)
{
    const QTemporaryDir home;
    g_minimal = measure(state, QStringLiteral(MINIMAL_QT_WINDOW), home.path());
}

// A fresh data folder as the IDE's first start leaves it, with the catalogue in the cache
// folder of the registered server.
bool prepare_ide_home(const QString &home, QString &error)
{
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    create_configurations(QString::fromLatin1(application_title));
    if (!check_settings_files(error))
        return false;
    t_server server({}, nullptr);
    server.set_address(public_server_host(), public_server_port, true);
    const QString cache = server.get_cache_dir();
    if (!QDir().mkpath(cache)) {
        error = QStringLiteral("Cannot make %1").arg(cache);
        return false;
    }
    write_generated_catalogue(cache, catalogue_boards);
    return true;
}

void BM_IdeStartUp(benchmark::State &state)
{
    const QTemporaryDir home;
    QString error;
    if (!prepare_ide_home(home.path(), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    const std::optional<t_start_up> ide = measure(state, QStringLiteral(QUORBIX_IDE), home.path());
    if (!ide)
        return;
    state.SetLabel(ide->extra.toStdString());
    static const QRegularExpression boards(QStringLiteral("^boards=(\\d+)$"));
    if (boards.match(ide->extra).captured(1).toInt() < catalogue_boards) {
        state.SkipWithError(("the IDE did not load the cached catalogue: " + ide->extra).toUtf8().constData());
        return;
    }
    if (g_minimal) {
        state.counters["shown_vs_minimal"] = ide->shown_seconds / g_minimal->shown_seconds;
        state.counters["ready_vs_minimal"] = ide->ready_seconds / g_minimal->ready_seconds;
        state.counters["resident_vs_minimal"] = ide->resident_mb / g_minimal->resident_mb;
    }
}

} // namespace

// The minimal program first: the IDE's ratios divide by its figures.
BENCHMARK(BM_MinimalQtWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdeStartUp)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
