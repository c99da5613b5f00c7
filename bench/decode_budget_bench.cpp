// Decoding a message built to make its tree as large as possible: a list of 8-byte nodes
// (type code 20, empty name), refused by the decoding budget of the stand-in (a request) and
// of the client (a reply). peak_rss_mb is the process's peak resident memory after the runs;
// run one benchmark per process (--benchmark_filter) to read it for that one alone. Before the
// budgets, such a message grew to 20 (server) and 36 to 47 (client) times its size.
#include "protocol/binary_node.h"
#include "protocol/service_errors.h"
#include "standin/wire_node.h"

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

} // namespace
