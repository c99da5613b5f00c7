// What the stand-in program costs on a large data folder (15,000 members, a database of about
// 240 MB, see standin_costs_data.h), for this build's program ("new") and for an earlier release's program
// ("baseline", the absolute path of its executable in NUVEL_STANDIN_BASELINE), each iteration on
// a fresh copy of the same data: its steady resident memory after a warm-up of requests, its
// start until the first answered request, the acknowledged changes per second of eight members'
// clients, and (new only, the baseline has no --backup) the longest wait of a change while a
// backup runs and the memory four backups at once take. The data is made once in
// STANDIN_COSTS_DATA (default /var/tmp/standin-costs-data-v1) by the baseline's program, or by
// this build's when no baseline is given (then the baseline cases are skipped).
#include "standin_client.h"
#include "standin_costs_data.h"
#include "standin_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using t_clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

enum class t_release { current, baseline };

constexpr int clients = 8;
constexpr int warm_up_members_per_client = 16;
constexpr auto change_window = 16s;         // the first second of it is not counted
constexpr auto settling = 1s;               // after a warm-up, before the steady memory is read
constexpr auto sampling_interval = 10ms;    // of the memory while backups run
constexpr int backups_at_once = 4;
constexpr int process_limit_ms = 600000;

double seconds(t_clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

QString baseline_executable()
{
    return qEnvironmentVariable("NUVEL_STANDIN_BASELINE");
}

QString executable_of(t_release release)
{
    return release == t_release::current ? QStringLiteral(NUVEL_STANDIN_EXECUTABLE) : baseline_executable();
}

QString cache_root()
{
    return qEnvironmentVariable("STANDIN_COSTS_DATA", QStringLiteral("/var/tmp/standin-costs-data-v1"));
}

// The cached data, made (once per run of the benchmark) by the baseline's program when one is
// given, since this build's program opens the folders of earlier releases and not the reverse.
// Without a baseline, a folder made by any program is taken.
const standin_costs::t_costs_data *costs_data(QString &error)
{
    static QString made_error;
    static const auto data = [] {
        const bool has_baseline = !baseline_executable().isEmpty();
        if (!has_baseline)
            std::fprintf(stderr, "NUVEL_STANDIN_BASELINE is not set: the baseline cases are skipped, and a data folder "
                                 "still to be made is made by this build's program.\n");
        standin_costs::t_costs_data made;
        const QString maker = executable_of(has_baseline ? t_release::baseline : t_release::current);
        const bool ok = standin_costs::cached_data(cache_root(), maker, !has_baseline, made, made_error);
        if (ok)
            std::fprintf(stderr, "Data folder %s, made by %s.\n", qPrintable(made.folder), qPrintable(made.made_by));
        return ok ? std::optional(made) : std::nullopt;
    }();
    error = made_error;
    return data ? &*data : nullptr;
}

// The program of the release on a fresh copy of the data, removed with it.
class t_served_copy
{
public:
    explicit t_served_copy(t_release release)
        : m_folder(QFileInfo(cache_root()).absolutePath() + QStringLiteral("/standin-costs-run-XXXXXX"))
        , m_program(executable_of(release), m_folder.filePath(QStringLiteral("data")))
        , m_release(release)
    {}

    // False with the reason (also when the release's program is not given).
    bool prepare(QString &error)
    {
        const QString executable = executable_of(m_release);
        if (executable.isEmpty()) {
            error = QStringLiteral("NUVEL_STANDIN_BASELINE is not set: give it the path of the earlier release's "
                                   "nuvel_standin to compare with");
            return false;
        }
        if (!QFileInfo(executable).isExecutable()) {
            error = QStringLiteral("%1 is no executable").arg(executable);
            return false;
        }
        const standin_costs::t_costs_data *data = costs_data(error);
        if (!m_folder.isValid()) {
            error = QStringLiteral("cannot make a folder for the copy: %1").arg(m_folder.errorString());
            return false;
        }
        return data && standin_costs::copy_data_folder(data->folder, data_folder(), error);
    }

    QString path() const { return m_folder.path(); }
    QString data_folder() const { return m_folder.filePath(QStringLiteral("data")); }
    QString scratch(const QString &name) const { return m_folder.filePath(name); }
    t_standin_program &program() { return m_program; }

private:
    QTemporaryDir m_folder; // declared first, so that it goes last
    t_standin_program m_program;
    t_release m_release;
};

void report_error(benchmark::State &state, const QString &error)
{
    state.SkipWithError(error.toUtf8().constData());
}

// Prepares and starts the copy's program; false (the benchmark skipped with the reason) when it
// cannot.
bool serve(benchmark::State &state, t_served_copy &served)
{
    QString error;
    if (served.prepare(error) && served.program().start(error))
        return true;
    report_error(state, error);
    return false;
}

// Member `index` logged in, with its first library as the server lists it.
struct t_member_session
{
    QString id;
    t_soap_system_library library;
};

bool log_in(t_standin_client &client, int index, t_member_session &member)
{
    member.id = client.login(standin_costs::member_name(index), standin_costs::password);
    if (member.id.isEmpty())
        return false;
    t_soap_session session;
    session.name = member.id;
    t_soap_array_system_library libraries;
    if (!client.service()->exec_get_user_array_system_library(session, libraries, t_soap_group_account_info())
        || libraries.length() == 0)
        return false;
    const t_soap_system_library &first = libraries.get_item(0);
    member.library.key = first.key;
    member.library.name = first.name;
    member.library.header_filename = first.header_filename;
    member.library.filename = first.filename;
    return true;
}

// One acknowledged change of the member: its library's description.
bool change(t_standin_client &client, t_member_session &member, int round)
{
    t_soap_session session;
    session.name = member.id;
    member.library.description = QStringLiteral("Edited in round %1 of the cost benchmark.").arg(round);
    return client.service()->exec_edit_library(session, member.library);
}

// The members a client `client_index` of a warm-up or of the changes uses: spread over the
// whole folder, so that their rows are on pages of their own.
int spread_member(int client_index, int k)
{
    return (client_index * warm_up_members_per_client + k) * 113 % standin_costs::member_count;
}

// What a member does in a session: logs in, lists its top folder and its project's folder, opens
// its project, lists its libraries and edits one. Empty when all went well, else the step that
// failed.
QString session_failure(t_standin_client &client, int index, int round)
{
    t_member_session member;
    if (!log_in(client, index, member))
        return QStringLiteral("log in");
    t_soap_session session;
    session.name = member.id;
    QString failed;
    t_soap_project_base project;
    project.project_header->name = standin_costs::project_path();
    if (!client.service()->exec_get_array_nuvel_folder(session, QString(), t_soap_group_account_info()))
        failed = QStringLiteral("list its top folder");
    else if (!client.service()->exec_get_array_nuvel_document(session, standin_costs::project_folder(), QString(),
                                                              t_soap_group_account_info()))
        failed = QStringLiteral("list its project's folder");
    else if (!client.service()->exec_open_project(session, project, t_soap_group_account_info())
             || project.array_source->length() <= standin_costs::listed_sources)
        failed = QStringLiteral("open its project");
    else if (!change(client, member, round))
        failed = QStringLiteral("edit its library");
    return session.error_message.isEmpty() ? failed : failed + QStringLiteral(": ") + session.error_message;
}

// The session of a member (above) for each of `warm_up_members_per_client` members per client,
// eight clients at once. False with the first failure.
bool warm_up(std::uint16_t port, QString &error)
{
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            t_standin_client client(port);
            for (int k = 0; k < warm_up_members_per_client; ++k) {
                const int index = spread_member(c, k);
                QString failed;
                try {
                    failed = session_failure(client, index, k);
                } catch (const t_service_error &e) {
                    failed = e.text();
                }
                if (!failed.isEmpty()) {
                    std::lock_guard lock(mutex);
                    if (error.isEmpty())
                        error = QStringLiteral("%1 could not %2").arg(standin_costs::member_name(index), failed);
                    return;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return error.isEmpty();
}

// A client that makes changes of one member in a loop until told to stop, timing each.
class t_change_loop
{
public:
    struct t_timed_change
    {
        t_clock::time_point begin;
        t_clock::time_point end;
    };

    t_change_loop(std::uint16_t port, int member_index)
        : m_client(port)
    {
        m_ready = log_in(m_client, member_index, m_member);
    }
    ~t_change_loop() { stop(); }

    bool ready() const { return m_ready; }
    void start()
    {
        m_thread = std::thread([this] {
            for (int round = 0; m_running.load(); ++round) {
                t_timed_change timed{t_clock::now(), {}};
                bool ok = false;
                try {
                    ok = change(m_client, m_member, round);
                } catch (const t_service_error &) {
                }
                timed.end = t_clock::now();
                if (!ok) {
                    m_failed = true;
                    return;
                }
                m_changes.push_back(timed);
            }
        });
    }
    // Lets the change under way end, and makes no more.
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool failed() const { return m_failed; }
    // After stop().
    const std::vector<t_timed_change> &changes() const { return m_changes; }

private:
    t_standin_client m_client;
    t_member_session m_member;
    bool m_ready = false;
    std::atomic<bool> m_running = true;
    std::atomic<bool> m_failed = false;
    std::vector<t_timed_change> m_changes;
    std::thread m_thread;
};

// A `nuvel_standin --backup FILE --data DATA` run of the release's program.
class t_backup_run
{
public:
    t_backup_run(const t_served_copy &served, const QString &executable, const QString &file)
    {
        m_process.setProcessEnvironment(standin_environment(served.path()));
        end_with_parent(m_process);
        m_started = t_clock::now();
        m_process.start(executable, {QStringLiteral("--backup"), file, QStringLiteral("--data"), served.data_folder()});
    }
    ~t_backup_run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(process_limit_ms);
        }
    }

    // Waits for its end; false with what it wrote when it did not make the copy.
    bool finish(QString &error)
    {
        const bool done = m_process.waitForFinished(process_limit_ms);
        m_duration = t_clock::now() - m_started;
        if (done && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0)
            return true;
        error = QStringLiteral("the backup failed: %1")
                    .arg(QString::fromLocal8Bit(m_process.readAllStandardError() + m_process.readAllStandardOutput()));
        return false;
    }
    t_clock::time_point started() const { return m_started; }
    // From its start to the end of finish(): its own time when finish() was called at once.
    t_clock::duration duration() const { return m_duration; }

private:
    QProcess m_process;
    t_clock::time_point m_started;
    t_clock::duration m_duration{};
};

// The server's resident memory once started and warmed up.
void BM_SteadyResidentMemory(benchmark::State &state, t_release release)
{
    for (auto _ : state) {
        t_served_copy served(release);
        if (!serve(state, served))
            break;
        QString error;
        const t_clock::time_point begin = t_clock::now();
        if (!warm_up(served.program().port(), error)) {
            report_error(state, error);
            break;
        }
        state.SetIterationTime(seconds(t_clock::now() - begin));
        std::this_thread::sleep_for(settling);
        state.counters["rss_mb"] = served.program().resident_mb();
        const QFileInfo database(served.data_folder() + QStringLiteral("/standin.sqlite"));
        state.counters["db_mb"] = double(database.size()) / 1e6;
    }
}

// From spawning the program to its first answered request (a ping): first on the fresh copy
// (where a newer release upgrades the folder once), then again on the same folder.
void BM_StartUntilFirstAnswer(benchmark::State &state, t_release release)
{
    // Seconds from the program's spawn to the answer of its first ping; negative when none came.
    const auto first_answer = [](const t_standin_program &program, QString &error) {
        QString name;
        QString guid;
        QString version;
        try {
            t_standin_client(program.port()).service()->exec_ping(name, guid, version);
            return seconds(t_clock::now() - program.started_at());
        } catch (const t_service_error &e) {
            error = e.text();
            return -1.0;
        }
    };
    for (auto _ : state) {
        t_served_copy served(release);
        if (!serve(state, served))
            break;
        QString error;
        const double first_start = first_answer(served.program(), error);
        served.program().stop();
        const double start =
            first_start >= 0 && served.program().start(error) ? first_answer(served.program(), error) : -1;
        if (start < 0) {
            report_error(state, error);
            break;
        }
        state.SetIterationTime(start);
        state.counters["first_start_s"] = first_start;
        state.counters["start_s"] = start;
    }
}

// Acknowledged changes per second of eight members' clients, each editing its library in a
// loop.
void BM_ChangesPerSecond(benchmark::State &state, t_release release)
{
    for (auto _ : state) {
        t_served_copy served(release);
        if (!serve(state, served))
            break;
        std::vector<std::unique_ptr<t_change_loop>> loops;
        for (int c = 0; c < clients; ++c) {
            loops.push_back(std::make_unique<t_change_loop>(served.program().port(), spread_member(c, 0)));
            if (!loops.back()->ready()) {
                report_error(state, QStringLiteral("a member of the changes cannot log in"));
                return;
            }
        }
        const t_clock::time_point begin = t_clock::now();
        for (const auto &loop : loops)
            loop->start();
        std::this_thread::sleep_for(change_window);
        const t_clock::time_point end = t_clock::now();
        const t_clock::time_point counted_from = begin + 1s;
        std::int64_t counted = 0;
        for (const auto &loop : loops) {
            loop->stop();
            if (loop->failed()) {
                report_error(state, QStringLiteral("a change was refused"));
                return;
            }
            counted += std::count_if(loop->changes().begin(), loop->changes().end(), [&](const auto &timed) {
                return timed.begin >= counted_from && timed.end <= end;
            });
        }
        state.SetIterationTime(seconds(end - counted_from));
        state.counters["changes_per_s"] = double(counted) / seconds(end - counted_from);
    }
}

// The longest wait of one change while a backup runs (a client changes in a loop from a second
// before the backup to half a second after it), next to the median wait, and the backup's time.
void BM_ChangeWaitDuringBackup(benchmark::State &state)
{
    for (auto _ : state) {
        t_served_copy served(t_release::current);
        if (!serve(state, served))
            break;
        t_change_loop loop(served.program().port(), spread_member(0, 0));
        if (!loop.ready()) {
            report_error(state, QStringLiteral("the member of the changes cannot log in"));
            break;
        }
        loop.start();
        std::this_thread::sleep_for(1s);
        QString error;
        t_backup_run backup(served, executable_of(t_release::current), served.scratch(QStringLiteral("backup.sqlite")));
        const bool made = backup.finish(error);
        std::this_thread::sleep_for(500ms);
        loop.stop();
        if (!made || loop.failed()) {
            report_error(state, made ? QStringLiteral("a change was refused") : error);
            break;
        }
        const t_clock::time_point backup_end = backup.started() + backup.duration();
        double longest = 0;
        std::vector<double> waits;
        for (const auto &timed : loop.changes()) {
            waits.push_back(seconds(timed.end - timed.begin));
            if (timed.end >= backup.started() && timed.begin <= backup_end)
                longest = std::max(longest, waits.back());
        }
        std::nth_element(waits.begin(), waits.begin() + std::ptrdiff_t(waits.size() / 2), waits.end());
        state.SetIterationTime(seconds(backup.duration()));
        state.counters["longest_wait_s"] = longest;
        state.counters["median_wait_s"] = waits.empty() ? 0 : waits.at(waits.size() / 2);
        state.counters["backup_s"] = seconds(backup.duration());
    }
}

// The server's peak resident memory while four backups run at once (sampled every 10 ms),
// above its steady memory after a warm-up, and as a ratio of that.
void BM_MemoryOfFourBackups(benchmark::State &state)
{
    for (auto _ : state) {
        t_served_copy served(t_release::current);
        if (!serve(state, served))
            break;
        QString error;
        if (!warm_up(served.program().port(), error)) {
            report_error(state, error);
            break;
        }
        std::this_thread::sleep_for(settling);
        const double steady = served.program().resident_mb();
        std::atomic<bool> sampling = true;
        double peak = steady;
        std::thread sampler([&, pid = served.program().pid()] {
            while (sampling.load()) {
                peak = std::max(peak, resident_mb_of(pid));
                std::this_thread::sleep_for(sampling_interval);
            }
        });
        const t_clock::time_point begin = t_clock::now();
        std::vector<std::unique_ptr<t_backup_run>> backups;
        for (int b = 0; b < backups_at_once; ++b) {
            const QString file = served.scratch(QStringLiteral("backup-%1.sqlite").arg(b));
            backups.push_back(std::make_unique<t_backup_run>(served, executable_of(t_release::current), file));
        }
        bool made = true;
        for (const auto &backup : backups)
            made = backup->finish(error) && made;
        const double duration = seconds(t_clock::now() - begin);
        std::this_thread::sleep_for(100ms);
        sampling = false;
        sampler.join();
        if (!made) {
            report_error(state, error);
            break;
        }
        state.SetIterationTime(duration);
        state.counters["steady_rss_mb"] = steady;
        state.counters["extra_rss_mb"] = peak - steady;
        state.counters["extra_rss_ratio"] = (peak - steady) / steady;
        state.counters["backups_s"] = duration;
    }
}

// Each case runs once, on a fresh copy of the data, and reports the time it measured itself.
void once(benchmark::internal::Benchmark *b)
{
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

} // namespace

BENCHMARK_CAPTURE(BM_SteadyResidentMemory, new, t_release::current)->Apply(once);
BENCHMARK_CAPTURE(BM_SteadyResidentMemory, baseline, t_release::baseline)->Apply(once);
BENCHMARK_CAPTURE(BM_StartUntilFirstAnswer, new, t_release::current)->Apply(once);
BENCHMARK_CAPTURE(BM_StartUntilFirstAnswer, baseline, t_release::baseline)->Apply(once);
BENCHMARK_CAPTURE(BM_ChangesPerSecond, new, t_release::current)->Apply(once);
BENCHMARK_CAPTURE(BM_ChangesPerSecond, baseline, t_release::baseline)->Apply(once);
BENCHMARK(BM_ChangeWaitDuringBackup)->Name("BM_ChangeWaitDuringBackup/new")->Apply(once);
BENCHMARK(BM_MemoryOfFourBackups)->Name("BM_MemoryOfFourBackups/new")->Apply(once);
