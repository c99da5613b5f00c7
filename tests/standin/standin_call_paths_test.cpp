// The call routine's paths over a real loopback socket: the stand-in misbehaves on purpose and
// the test reads the attempts off the stand-in's request counts, and the beeps, information
// windows and the error text off the client side.
#include "recording_feedback.h"

#include "protocol/nuvel_proxy.h"
#include "protocol/service_errors.h"
#include "standin/standin_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using standin::t_fault;
using standin::t_fault_kind;

// The time-outs of a call: a case that must run into it takes a short one, a case whose first
// attempt must time out and whose second must not a fair one, and every other case one no
// loaded machine reaches, so that only the faults under test decide.
constexpr int short_time_out_ms = 300;
constexpr int fair_time_out_ms = 2000;
constexpr int generous_time_out_ms = 30000;
const QString information_prefix = QStringLiteral("non timeout error occured ");

struct t_path_case
{
    const char *what;
    bool http;
    std::vector<t_fault> faults; // one per attempt, in order
    bool refused;                // nothing listens on the port
    int attempts;                // requests the server saw
    int beeps;
    bool window;                 // "non timeout error occured " and the error text was shown
    std::optional<QString> error; // the exact error text; empty: the call succeeded; none: a
                                  // malformed-reply text in the client's own words
    int time_out_ms = generous_time_out_ms;
};

std::optional<QString> success() { return QString(); }
std::optional<QString> text(const char *value) { return QString::fromUtf8(value); }

const std::vector<t_path_case> &path_cases()
{
    static const std::vector<t_path_case> cases = {
        {"plain success", false, {}, false, 1, 0, false, success()},
        {"delay shorter than the time-out", false, {t_fault::of(t_fault_kind::delay, 50)}, false, 1, 0, false, success()},
        {"slow drip, the whole reply within the time-out", false, {t_fault::of(t_fault_kind::drip, 1)}, false, 1, 0, false,
         success()},
        // Every byte comes well within the time-out, but the reply as a whole would take
        // seconds: the time-out bounds the whole exchange, so it is one, and repeated.
        {"drip past the time-out", false, {t_fault::of(t_fault_kind::drip, 25), t_fault::of(t_fault_kind::drip, 25)},
         false, 2, 12, false, text("Read timed out."), short_time_out_ms},
        {"time-out then success", false, {t_fault::of(t_fault_kind::never_answer)}, false, 2, 6, false, success(),
         fair_time_out_ms},
        {"late answer then success", false, {t_fault::of(t_fault_kind::delay, 3 * fair_time_out_ms)}, false, 2, 6, false,
         success(), fair_time_out_ms},
        {"time-out twice", false, {t_fault::of(t_fault_kind::never_answer), t_fault::of(t_fault_kind::never_answer)},
         false, 2, 12, false, text("Read timed out."), short_time_out_ms},
        {"refused connection", false, {}, true, 0, 0, true, text("Socket Error # 111\r\nConnection refused.")},
        {"closed mid-reply", false, {t_fault::of(t_fault_kind::close_mid_reply)}, false, 1, 0, true,
         text("Connection Closed Gracefully.")},
        {"empty reply", false, {t_fault::of(t_fault_kind::empty_reply)}, false, 1, 0, true, std::nullopt},
        {"malformed reply", false, {t_fault::of(t_fault_kind::malformed_reply)}, false, 1, 0, true, std::nullopt},
        {"error page in a TCP frame", false, {t_fault::of(t_fault_kind::http_error_page)}, false, 1, 0, true, std::nullopt},
        {"fault reply", false, {t_fault::fault("Server", "no such user")}, false, 1, 0, false,
         text("Server : \"no such user\"")},
        {"fault reply without faultstring", false, {t_fault::fault("Client", "", false)}, false, 1, 0, false,
         text("Client : \"\"")},
        {"HTTP success", true, {}, false, 1, 0, false, success()},
        {"HTTP error page", true, {t_fault::of(t_fault_kind::http_error_page)}, false, 1, 0, true, std::nullopt},
        {"HTTP empty reply", true, {t_fault::of(t_fault_kind::empty_reply)}, false, 1, 0, true, std::nullopt},
        {"HTTP closed mid-reply is not repeated", true, {t_fault::of(t_fault_kind::close_mid_reply)}, false, 1, 0, true,
         text("HTTP Request to http://127.0.0.1:%PORT%/services/INuvel/?format=binary failed.")},
        {"HTTP refused connection", true, {}, true, 0, 0, true,
         text("HTTP Request to http://127.0.0.1:%PORT%/services/INuvel/?format=binary failed.")},
        {"HTTP fault reply", true, {t_fault::fault("Server", "busy")}, false, 1, 0, false, text("Server : \"busy\"")},
    };
    return cases;
}

// A port that refuses connections: bound, so no other test can take it, but not listening.
class t_refusing_port
{
public:
    t_refusing_port()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
    }
    ~t_refusing_port() { ::close(m_fd); }
    t_refusing_port(const t_refusing_port &) = delete;
    t_refusing_port &operator=(const t_refusing_port &) = delete;

    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

std::unique_ptr<standin::t_standin_server> started_server(bool http)
{
    standin::t_standin_options options;
    options.port = 0;
    options.http = http;
    auto server = std::make_unique<standin::t_standin_server>(options);
    std::string error;
    EXPECT_TRUE(server->start(error)) << error;
    return server;
}

TEST(StandinCallPaths, AttemptsBeepsWindowsAndErrorTexts)
{
    for (const auto &test : path_cases()) {
        SCOPED_TRACE(test.what);
        auto server = started_server(test.http);
        t_refusing_port refusing;
        const int port = test.refused ? refusing.port() : server->port();
        for (const auto &fault : test.faults)
            server->faults().add("exec_username_exists", fault);

        t_recording_feedback feedback;
        auto service = create_nuvel_service(QStringLiteral("127.0.0.1"), port, !test.http, test.time_out_ms, feedback);
        ASSERT_NE(service, nullptr);
        QString error;
        bool answer = false;
        try {
            answer = service->exec_username_exists(QStringLiteral("someone"));
        } catch (const t_service_error &failure) {
            error = failure.text();
        }
        service.reset();

        EXPECT_EQ(server->processor().request_count("exec_username_exists"), test.attempts);
        EXPECT_TRUE(server->processor().violations().empty());
        EXPECT_EQ(feedback.beeps, test.beeps);
        if (test.error) {
            EXPECT_EQ(error, QString(*test.error).replace(QStringLiteral("%PORT%"), QString::number(port)));
        } else {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(error.toLower().contains(QStringLiteral(" time"))) << error.toStdString();
        }
        EXPECT_EQ(answer, error.isEmpty());
        const QStringList expected_windows = test.window ? QStringList{information_prefix + error} : QStringList{};
        EXPECT_EQ(feedback.information, expected_windows);
    }
}

} // namespace
