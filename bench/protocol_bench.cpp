// Encoding and decoding an exec_open_project reply that carries a project of 200 source
// files of 10 KB each: the largest message the IDE reads in normal use.
#include "protocol/binary_formatter.h"
#include "protocol/soap_records.h"

#include <benchmark/benchmark.h>

namespace {

// One target and 200 sources, each holding the same 10240-character text, about 2 million
// characters in all.
void fill_project(t_soap_project_base &project)
{
    project.project_header->name = QStringLiteral("bench.project");
    t_soap_target &target = project.array_target->append();
    target.name = QStringLiteral("release");
    const QString text = QString(10 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i) {
        t_soap_source &source = project.array_source->append();
        source.name = QStringLiteral("src/file_%1.c").arg(i);
        source.text = text;
        source.is_loaded = true;
    }
}

// The reply carries result, an empty default session and the project, in that order between
// begin_call and end_call.
QByteArray open_project_reply(const t_soap_project_base &project)
{
    TBinaryFormatter formatter;
    formatter.begin_call(QStringLiteral("exec_open_project"), QStringLiteral("INuvel"));
    formatter.put("result", true);
    t_soap_session session;
    formatter.put("a_session", &session);
    formatter.put("a_project_base", &project);
    formatter.end_call();
    return formatter.save_to_stream();
}

void open_project_reply_round_trip(benchmark::State &state)
{
    t_soap_project_base project;
    fill_project(project);
    qint64 bytes = 0;
    // Every iteration both encodes and decodes, so the time covers the round trip; bytes sums the
    // encoded sizes for the throughput figure.
    for (auto _ : state) {
        const QByteArray reply = open_project_reply(project);
        TBinaryFormatter reader;
        reader.load_from_stream(reply);
        reader.begin_call_read();
        t_soap_project_base received;
        reader.get("a_project_base", received);
        // Using the decoded source count keeps the read from being optimised away.
        benchmark::DoNotOptimize(received.array_source->length());
        bytes += reply.size();
    }
    state.SetBytesProcessed(bytes);
}

} // namespace

BENCHMARK(open_project_reply_round_trip)->Unit(benchmark::kMillisecond);
