// Build All of a generated C project of twenty files on the server the IDE runs in its own
// process, next to the same compiler started directly on the same files, in one run. The
// direct runs are the very commands the server recorded for the build (its compiler, its
// options, each file compiled, then the link), started one after another with an argument list
// in a copy of the project's folder; a third figure runs them in the server's sandbox, so the
// cost of the sandbox and of the road to the server show apart.
//
// Counters (milliseconds per build): server_ms, direct_ms, sandboxed_ms, ratio (server over
// direct) and sandboxed (1 when the server builds in its sandbox). Run it from a Release build:
//   server_build_bench --benchmark_repetitions=3
#include "inprocess_road.h"
#include "run_program.h"
#include "target_outputs.h"

#include "tables/text_split.h"
#include "standin/build/build_sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

constexpr int file_count = 20; // main.c and the modules it calls
constexpr int functions_per_module = 12;

// One module of plain C, about three hundred lines: a few structures and tables and a dozen
// functions with loops, branches and arithmetic, all reached from module_<n>_run.
QString module_source(int module)
{
    QString text = QStringLiteral("#include <stddef.h>\n#include <string.h>\n\n"
                                  "struct point_%1 { int x; int y; long weight; };\n"
                                  "struct span_%1 { struct point_%1 from; struct point_%1 to; unsigned flags; };\n\n"
                                  "static const int table_%1[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};\n\n")
                       .arg(module);
    for (int f = 0; f < functions_per_module; ++f) {
        text += QStringLiteral(
                    "static long step_%1_%2(const struct span_%1 *span, int rounds)\n"
                    "{\n"
                    "    long sum = %2;\n"
                    "    int i;\n"
                    "    for (i = 0; i < rounds; ++i) {\n"
                    "        const int k = table_%1[(i + %2) & 15];\n"
                    "        switch ((i ^ k) & 3) {\n"
                    "        case 0:\n"
                    "            sum += (long)span->from.x * k - span->to.y;\n"
                    "            break;\n"
                    "        case 1:\n"
                    "            sum -= (span->from.weight >> (k & 7)) + i;\n"
                    "            break;\n"
                    "        case 2:\n"
                    "            sum ^= (long)(span->to.x + k) << (i & 5);\n"
                    "            break;\n"
                    "        default:\n"
                    "            sum += (span->flags & (1u << (k & 15))) ? k : -k;\n"
                    "            break;\n"
                    "        }\n"
                    "        if (sum > 1000000L || sum < -1000000L)\n"
                    "            sum /= 3;\n"
                    "    }\n"
                    "    return sum;\n"
                    "}\n\n")
                    .arg(module)
                    .arg(f);
    }
    text += QStringLiteral("long module_%1_run(int seed)\n"
                           "{\n"
                           "    struct span_%1 span;\n"
                           "    long total = 0;\n"
                           "    memset(&span, 0, sizeof span);\n"
                           "    span.from.x = seed;\n"
                           "    span.from.y = seed * 2;\n"
                           "    span.from.weight = seed * 7L;\n"
                           "    span.to.x = seed + %1;\n"
                           "    span.to.y = seed - %1;\n"
                           "    span.flags = 0x5a5au ^ (unsigned)seed;\n")
                .arg(module);
    for (int f = 0; f < functions_per_module; ++f)
        text += QStringLiteral("    total += step_%1_%2(&span, seed + %2);\n").arg(module).arg(f);
    text += QStringLiteral("    return total;\n}\n");
    return text;
}

QString module_name(int module)
{
    return QStringLiteral("module_%1.c").arg(module, 2, 10, QLatin1Char('0'));
}

QString main_source()
{
    QString text = QStringLiteral("#include <stdio.h>\n\n");
    for (int m = 1; m < file_count; ++m)
        text += QStringLiteral("long module_%1_run(int seed);\n").arg(m);
    text += QStringLiteral("\nint main(void)\n{\n    long total = 0;\n");
    for (int m = 1; m < file_count; ++m)
        text += QStringLiteral("    total += module_%1_run(%1);\n").arg(m);
    text += QStringLiteral("    printf(\"total %ld\\n\", total);\n    return 0;\n}\n");
    return text;
}

// A command as the server recorded it: the program and its arguments, paths relative to the
// project's folder.
struct t_command
{
    QString program;
    QStringList arguments;
};

// The commands of a build as its executions list them, each once, in order.
void collect_commands(const t_soap_target &target, QStringList &seen, QList<t_command> &into)
{
    for (int i = 0; i < target.array_execution->length(); ++i) {
        const QString execute = target.array_execution->get_item(i).execute;
        if (execute.isEmpty() || seen.contains(execute))
            continue;
        seen.append(execute);
        QStringList parts = split_quoted_arguments(execute);
        const QString program = parts.takeFirst();
        into.append({program, parts});
    }
}

// The file a command writes ("-o <file>"); empty when none.
QString output_argument(const t_command &command)
{
    const qsizetype at = command.arguments.indexOf(QStringLiteral("-o"));
    return at >= 0 && at + 1 < command.arguments.size() ? command.arguments.at(at + 1) : QString();
}

// The project's files and the server's commands in a folder of their own, run one after
// another, directly or in the server's sandbox.
class t_direct_build
{
public:
    bool prepare(const QList<t_command> &commands, const QMap<QString, QString> &files, QString &error)
    {
        m_commands = commands;
        const QDir folder(m_folder.path());
        for (auto file = files.begin(); file != files.end(); ++file) {
            QFile out(folder.filePath(file.key()));
            if (!out.open(QIODevice::WriteOnly) || out.write(file.value().toUtf8()) < 0) {
                error = QStringLiteral("cannot write ") + file.key();
                return false;
            }
        }
        for (t_command &command : m_commands) {
            const QString output = output_argument(command);
            if (!output.isEmpty())
                folder.mkpath(QFileInfo(folder.filePath(output)).path());
            const QString program = QStandardPaths::findExecutable(command.program);
            if (program.isEmpty()) {
                error = command.program + QStringLiteral(" is not installed");
                return false;
            }
            command.program = program;
        }
        return true;
    }

    bool run(const t_build_sandbox &sandbox) const
    {
        for (const t_command &command : m_commands) {
            QString program;
            QStringList arguments;
            sandbox.wrap(command.program, command.arguments, m_folder.path(), {}, program, arguments);
            QProcess process;
            process.setWorkingDirectory(m_folder.path());
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            process.setProcessEnvironment(environment);
            process.start(program, arguments, QIODevice::ReadOnly);
            if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                return false;
        }
        return true;
    }

    // The linked program's bytes (the output of the last command).
    QByteArray program() const
    {
        QFile file(QDir(m_folder.path()).filePath(output_argument(m_commands.last())));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_folder;
    QList<t_command> m_commands;
};

// A member logged in on the in-process server with the generated project open, a PC target
// added and built once; the commands of that build copied to a folder of their own.
class t_build_bench
{
public:
    t_build_bench() : m_road(QStringLiteral(NUVEL_LIBRARY_FILE)) {}

    bool set_up(QString &error)
    {
        t_root_account *account = m_road.register_and_log_in(QStringLiteral("bench"));
        if (!account) {
            error = QStringLiteral("no login: ") + m_road.ui.texts(QStringLiteral("information")).join(QLatin1Char('\n'));
            return false;
        }
        window = m_road.new_project(*account, QStringLiteral("C_PC_HELLO"), QStringLiteral("generated"));
        if (!window) {
            error = QStringLiteral("no project: ") + m_road.ui.texts(QStringLiteral("error")).join(QLatin1Char('\n'));
            return false;
        }
        t_project_client &project = window->project();
        m_road.choose({QStringLiteral("PC_HOST")});
        if (!project.add_targets()) {
            error = QStringLiteral("no target");
            return false;
        }

        QMap<QString, QString> files{{QStringLiteral("main.c"), main_source()}};
        for (int m = 1; m < file_count; ++m)
            files.insert(module_name(m), module_source(m));
        for (auto file = files.begin(); file != files.end(); ++file) {
            t_soap_source *source = find_source(project, file.key());
            if (!source) {
                source = &project.array_source->append();
                source->name = file.key();
            }
            source->text = file.value();
            source->is_loaded = true;
            source->is_modified = true;
            if (!project.save_source(*source)) {
                error = QStringLiteral("cannot save ") + file.key();
                return false;
            }
        }

        QStringList seen;
        QList<t_command> commands;
        window->after_listing = [&](t_soap_target &target) { collect_commands(target, seen, commands); };
        const bool built = project.build_all_targets(true);
        window->after_listing = nullptr;
        if (!built) {
            error = QStringLiteral("the server build failed: ")
                + window->texts(QStringLiteral("show_target_result")).join(QLatin1Char('\n'));
            return false;
        }
        if (commands.size() != file_count + 1) {
            error = QStringLiteral("expected a compile per file and a link, the server ran %1 commands").arg(commands.size());
            return false;
        }
        if (!direct.prepare(commands, files, error))
            return false;
        if (!direct.run(t_build_sandbox::direct())) {
            error = QStringLiteral("the direct build failed");
            return false;
        }
        const QString server_said = run_program(output_of(target(), om_program));
        const QString direct_said = run_program(direct.program());
        if (!server_said.startsWith(QStringLiteral("total ")) || server_said != direct_said) {
            error = QStringLiteral("the programs differ: \"%1\" and \"%2\"").arg(server_said, direct_said);
            return false;
        }
        window->calls.clear();
        return true;
    }

    t_soap_target &target() const { return window->project().array_target->get_item(0); }

    FakeProjectWindow *window = nullptr;
    t_direct_build direct;

private:
    static t_soap_source *find_source(t_project_client &project, const QString &name)
    {
        for (int i = 0; i < project.array_source->length(); ++i) {
            if (project.array_source->get_item(i).name == name)
                return &project.array_source->get_item(i);
        }
        return nullptr;
    }

    t_inprocess_road m_road;
};

double elapsed_ms(const std::function<bool()> &work, bool &ok)
{
    QElapsedTimer timer;
    timer.start();
    ok = work() && ok;
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_BuildAllOnTheServerAndDirectly(benchmark::State &state)
{
    t_build_bench bench;
    QString error;
    if (!bench.set_up(error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    QString reason;
    const bool sandboxed = t_build_sandbox::can_start(QStringLiteral("bwrap"), reason);
    const t_build_sandbox sandbox = sandboxed
        ? t_build_sandbox::sandboxed(QStandardPaths::findExecutable(QStringLiteral("bwrap")))
        : t_build_sandbox::direct();

    double server_ms = 0;
    double direct_ms = 0;
    double sandboxed_ms = 0;
    bool ok = true;
    t_project_client &project = bench.window->project();
    for (auto _ : state) {
        const double server = elapsed_ms([&] { return project.build_all_targets(true); }, ok);
        bench.window->calls.clear();
        server_ms += server;
        direct_ms += elapsed_ms([&] { return bench.direct.run(t_build_sandbox::direct()); }, ok);
        sandboxed_ms += elapsed_ms([&] { return bench.direct.run(sandbox); }, ok);
        state.SetIterationTime(server / 1000.0);
    }
    if (!ok) {
        state.SkipWithError("a build failed");
        return;
    }
    const double builds = double(state.iterations());
    state.counters["server_ms"] = server_ms / builds;
    state.counters["direct_ms"] = direct_ms / builds;
    state.counters["sandboxed_ms"] = sandboxed_ms / builds;
    state.counters["ratio"] = server_ms / direct_ms;
    state.counters["sandboxed"] = sandboxed ? 1 : 0;
}
BENCHMARK(BM_BuildAllOnTheServerAndDirectly)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// Its own main: the project roads run with a Qt application, as in the IDE.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
