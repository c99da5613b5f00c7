// Calls per second the whole stand-in server answers through the client's proxy on loopback,
// with one client and with eight at once (each call on a fresh connection, as the IDE does).
#include "standin/service/standin_service.h"

#include "protocol/call_feedback.h"
#include "protocol/nuvel_proxy.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

class t_silent_feedback final : public t_call_feedback
{
public:
    void beep() override {}
    void show_information(const QString &) override {}
};

struct t_running_service
{
    t_running_service()
    {
        standin::t_standin_options options;
        options.port = 0;
        options.data_folder = folder.path().toStdString();
        service = std::make_unique<standin::t_standin_service>(options);
        std::string error;
        if (!service->start(error))
            std::abort();
    }

    QTemporaryDir folder;
    std::unique_ptr<standin::t_standin_service> service;
};

t_running_service &running_service()
{
    static t_running_service instance;
    return instance;
}

void BM_StandinCalls(benchmark::State &state)
{
    const quint16 port = running_service().service->port();
    t_silent_feedback feedback;
    for (auto _ : state) {
        auto proxy = create_nuvel_service(QStringLiteral("127.0.0.1"), port, true, 20000, feedback);
        benchmark::DoNotOptimize(proxy->exec_username_exists(QStringLiteral("nobody")));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_StandinCalls)->Threads(1)->UseRealTime();
BENCHMARK(BM_StandinCalls)->Threads(8)->UseRealTime();
