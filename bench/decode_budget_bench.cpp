// Decoding a message built to make its tree as large as possible: a list of 8-byte nodes
// (type code 20, empty name), refused by the decoding budget of the stand-in (a request) and
// of the client (a reply). peak_rss_mb is the process's peak resident memory after the runs;
// run one benchmark per process (--benchmark_filter) to read it for that one alone. Before the
// budgets, such a message grew to 20 (server) and 36 to 47 (client) times its size.
//
// Then what a hostile server's reply makes beyond its tree: a project reply whose target list
// holds 13-byte nil items, each read as a whole target record (before the budget paid for
// records, 49 MB of it took 2.28 GB), and a catalogue table of many columns and empty rows,
// each row a string per column (before the table budget, 379 KB of it took 3.67 GB).
#include "protocol/binary_formatter.h"
#include "protocol/binary_node.h"
#include "protocol/service_errors.h"
#include "protocol/soap_records.h"
#include "standin/wire_node.h"
#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include <sys/resource.h>

#include <string>

#include <benchmark/benchmark.h>

namespace {

void append_int32(std::string &out, std::int32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((static_cast<std::uint32_t>(value) >> shift) & 0xff);
}

std::string tiny_nodes_message(std::size_t bytes)
{
    const auto count = static_cast<std::int32_t>(bytes / 8);
    std::string message;
    message.reserve(bytes + 64);
    append_int32(message, 30);
    append_int32(message, 4);
    message += "ROOT";
    message += '\0';
    append_int32(message, 1);
    append_int32(message, 31);
    append_int32(message, 0);
    append_int32(message, count);
    for (std::int32_t i = 0; i < count; ++i) {
        append_int32(message, 20);
        append_int32(message, 0);
    }
    message += '\0';
    return message;
}

void report_peak(benchmark::State &state, std::size_t message_bytes)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["message_mb"] = double(message_bytes) / (1024 * 1024);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}

void BM_ServerRefusesAmplifyingRequest(benchmark::State &state)
{
    const std::string message = tiny_nodes_message(std::size_t(state.range(0)) * 1024 * 1024);
    for (auto _ : state) {
        standin::t_wire_node root;
        std::string error;
        if (standin::decode_message(message, root, error))
            state.SkipWithError("the request was decoded");
    }
    report_peak(state, message.size());
}
BENCHMARK(BM_ServerRefusesAmplifyingRequest)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_ClientRefusesAmplifyingReply(benchmark::State &state)
{
    const std::string bytes = tiny_nodes_message(std::size_t(state.range(0)) * 1024 * 1024);
    const QByteArray message(bytes.data(), qsizetype(bytes.size()));
    for (auto _ : state) {
        try {
            decode_binary_message(message);
            state.SkipWithError("the reply was decoded");
        } catch (const EBinaryFormatterException &) {
        }
    }
    report_peak(state, bytes.size());
}
BENCHMARK(BM_ClientRefusesAmplifyingReply)->Arg(64)->Unit(benchmark::kMillisecond);

// A reply answering a project whose target list holds `count` nil items.
QByteArray nil_targets_reply(qint32 count)
{
    t_soap_project_base project;
    project.array_target->append();
    TBinaryFormatter writer;
    writer.begin_call(QStringLiteral("exec_open_project"), QStringLiteral("INuvel"));
    writer.put("a_project_base", &project);
    writer.end_call();
    const QByteArray single = writer.save_to_stream();
    TBinaryFormatter item_writer;
    item_writer.put("item", &project.array_target->get_item(0));
    const QByteArray one = encode_binary_node(*item_writer.root().child(0));
    const qsizetype at = single.indexOf(one);
    QByteArray reply = single.left(at - 4);
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((quint32(count) >> (24 - 8 * i)) & 0xff);
    reply.append(bytes, 4);
    const QByteArray nil_item = QByteArray::fromHex("0000001e000000046974656d01");
    return reply + nil_item.repeated(count) + single.mid(at + one.size());
}

void BM_ClientRefusesNilListItems(benchmark::State &state)
{
    const QByteArray reply = nil_targets_reply(qint32(state.range(0) * 1024 * 1024 / 13));
    for (auto _ : state) {
        TBinaryFormatter formatter;
        t_soap_project_base project;
        try {
            formatter.load_from_stream(reply);
            formatter.begin_call_read();
            formatter.get("a_project_base", project);
            state.SkipWithError("the reply was read");
        } catch (const EBinaryFormatterException &) {
        }
    }
    report_peak(state, std::size_t(reply.size()));
}
BENCHMARK(BM_ClientRefusesNilListItems)->Arg(49)->Unit(benchmark::kMillisecond);

void BM_TableReaderRefusesEmptyRows(benchmark::State &state)
{
    QByteArray document = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>";
    for (int c = 0; c < 2000; ++c)
        document += "<FIELD WIDTH=\"20\" attrname=\"c" + QByteArray::number(c) + "\" fieldtype=\"string\"/>";
    document += "</FIELDS></METADATA><ROWDATA>";
    while (document.size() < state.range(0) * 1024)
        document += "<ROW/>";
    document += "</ROWDATA></DATAPACKET>";
    for (auto _ : state) {
        t_buf_dataset_quorbix table;
        try {
            load_dataset_from_xml(table, document);
            state.SkipWithError("the table was loaded");
        } catch (const t_error &) {
        }
    }
    report_peak(state, std::size_t(document.size()));
}
BENCHMARK(BM_TableReaderRefusesEmptyRows)->Arg(379)->Unit(benchmark::kMillisecond);

} // namespace
