// Start-up of the IDE, next to a minimal Qt Widgets program measured the same way in the same
// run: each is started as a child process (a fresh data folder) with the start-up report
// option, and timed from the start of the process to the line it writes once its main window
// is shown ("shown") and to the one it writes when it is ready for the user ("ready": for the
// IDE, once its first activation has loaded the client); the last line carries the child's
// resident memory at that moment. The IDE's data folder holds the cached catalogue of its
// registered server, grown to about 5,000 boards, so that start-up loads it.
//
// The two programs run in interleaved pairs (minimal, IDE, minimal, IDE, ...), so that a busy
// machine weighs on both alike; the figures are the medians of the runs, and the ratios those
// of the medians. The children run on the platform named by START_UP_PLATFORM: "offscreen"
// (the default) or "xcb", on the display in DISPLAY (for example Xvfb with a window manager).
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

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int catalogue_boards = 5000;

QString start_up_platform()
{
    const QString platform = qEnvironmentVariable("START_UP_PLATFORM");
    return platform.isEmpty() ? QStringLiteral("offscreen") : platform;
}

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
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), start_up_platform());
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The medians of the runs.
t_start_up median_of(const std::vector<t_start_up> &runs)
{
    const auto figure = [&runs](double t_start_up::*field) {
        std::vector<double> values;
        for (const t_start_up &run : runs)
            values.push_back(run.*field);
        return median(values);
    };
    return {figure(&t_start_up::shown_seconds), figure(&t_start_up::ready_seconds),
            figure(&t_start_up::resident_mb), figure(&t_start_up::peak_mb), runs.back().extra};
}

void BM_IdeStartUpVsMinimal(benchmark::State &state)
{
    const QTemporaryDir ide_home;
    const QTemporaryDir minimal_home;
    QString error;
    if (!prepare_ide_home(ide_home.path(), error)) {
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    std::vector<t_start_up> ide_runs;
    std::vector<t_start_up> minimal_runs;
    for (auto _ : state) {
        const std::optional<t_start_up> minimal = start_once(QStringLiteral(MINIMAL_QT_WINDOW), minimal_home.path(),
                                                             error);
        const std::optional<t_start_up> ide = minimal ? start_once(QStringLiteral(QUORBIX_IDE), ide_home.path(), error)
                                                      : std::nullopt;
        if (!ide) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.SetIterationTime(ide->shown_seconds);
        minimal_runs.push_back(*minimal);
        ide_runs.push_back(*ide);
    }
    const t_start_up ide = median_of(ide_runs);
    const t_start_up minimal = median_of(minimal_runs);
    state.SetLabel((start_up_platform() + QLatin1Char(' ') + ide.extra).toStdString());
    static const QRegularExpression boards(QStringLiteral("^boards=(\\d+)$"));
    if (boards.match(ide.extra).captured(1).toInt() < catalogue_boards) {
        state.SkipWithError(("the IDE did not load the cached catalogue: " + ide.extra).toUtf8().constData());
        return;
    }
    state.counters["ide_shown_ms"] = ide.shown_seconds * 1000;
    state.counters["minimal_shown_ms"] = minimal.shown_seconds * 1000;
    state.counters["shown_vs_minimal"] = ide.shown_seconds / minimal.shown_seconds;
    state.counters["ide_ready_ms"] = ide.ready_seconds * 1000;
    state.counters["minimal_ready_ms"] = minimal.ready_seconds * 1000;
    state.counters["ready_vs_minimal"] = ide.ready_seconds / minimal.ready_seconds;
    state.counters["ide_resident_MB"] = ide.resident_mb;
    state.counters["ide_peak_MB"] = ide.peak_mb;
    state.counters["resident_vs_minimal"] = ide.resident_mb / minimal.resident_mb;
}

} // namespace

// The time of an iteration is the IDE's until its main window shows.
BENCHMARK(BM_IdeStartUpVsMinimal)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
