#include "raw_client.h"

#include "standin/standin_server.h"
#include "standin/tcp_frame.h"

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace standin;

namespace {

bool ping_answered(t_raw_client &client)
{
    std::string reply;
    return client.send(request_frame(request_message("exec_ping", ""))) && client.read_frame(reply);
}

} // namespace

TEST(StandinConnectionLimit, RefusesConnectionsOverTheLimitAndFreesSlotsOfClosedOnes)
{
    t_standin_options options;
    options.port = 0;
    options.max_connections = 2;
    t_standin_server server(options);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;

    auto first = std::make_unique<t_raw_client>(server.port());
    t_raw_client second(server.port());
    ASSERT_TRUE(ping_answered(*first));
    ASSERT_TRUE(ping_answered(second));

    t_raw_client over_limit(server.port());
    EXPECT_TRUE(over_limit.closed_by_server());

    // A slot is free again once the server has noticed the closed connection; it notices on
    // its own time, so a few fresh attempts are allowed.
    first.reset();
    bool served = false;
    for (int attempt = 0; attempt < 50 && !served; ++attempt) {
        t_raw_client next(server.port());
        served = ping_answered(next);
        if (!served)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(served);
    EXPECT_TRUE(ping_answered(second));
    server.stop();
    EXPECT_TRUE(second.closed_by_server());
}
