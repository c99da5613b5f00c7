// Calls per second the whole stand-in server answers on loopback, with one client and with
// eight at once (each call on a fresh connection, as the IDE does): a question that reads the
// members, through the client's proxy and from a bare socket (the server's part alone), and
// changes (a member's file saved, a library edited) that each go to the database in their own
// transaction.
#include "raw_frames.h"

#include "standin/service/standin_service.h"
#include "standin/tcp_frame.h"
#include "standin/wire_node.h"

#include "protocol/call_feedback.h"
#include "protocol/nuvel_proxy.h"
#include "protocol/soap_records.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

namespace {

constexpr int clients = 8;
const QString password = QStringLiteral("Secret_pw_1");

class t_silent_feedback final : public t_call_feedback
{
public:
    void beep() override {}
    void show_information(const QString &) override {}
};

// One member per client with a project and a library of its own.
struct t_member_place
{
    QString session;
    QString project;
    QString library_key;
};

struct t_running_service
{
    t_running_service()
    {
        standin::t_standin_options options;
        options.port = 0;
        options.data_folder = folder.path().toStdString();
        options.registrations_per_minute = 1000;
        service = std::make_unique<standin::t_standin_service>(options);
        service->password_iterations = 1000;
        std::string error;
        if (!service->start(error))
            std::abort();
        t_silent_feedback feedback;
        for (int c = 0; c < clients; ++c) {
            const QString name = QStringLiteral("bench%1").arg(c);
            t_soap_member member;
            member.name = name;
            member.email_address = member.email_address_confirm = name + QStringLiteral("@example.org");
            member.password = member.password_confirm = password;
            QString message;
            if (!proxy(feedback)->exec_register_member(member, message))
                std::abort();
            t_member_place &place = members[c];
            place.session = proxy(feedback)->exec_login(name, password, QString(), 7, service->port())->session_id;
            t_soap_session session;
            session.name = place.session;
            place.project = proxy(feedback)->exec_create_project_from_template(
                session, t_soap_group_account_info(), QStringLiteral("p"), QStringLiteral("p"),
                QStringLiteral("C_AVR_BLINK"));
            t_soap_project_message library_message;
            library_message.name = place.session;
            t_soap_system_library library;
            library.name = name;
            library.header_filename = QStringLiteral("lib.h");
            library.filename = place.project;
            if (place.project.isEmpty() || !proxy(feedback)->exec_register_library(library_message, library))
                std::abort();
            place.library_key = library.key;
        }
    }

    std::unique_ptr<INuvel> proxy(t_call_feedback &feedback) const
    {
        return create_nuvel_service(QStringLiteral("127.0.0.1"), service->port(), true, 20000, feedback);
    }

    QTemporaryDir folder;
    std::unique_ptr<standin::t_standin_service> service;
    std::array<t_member_place, clients> members;
};

t_running_service &running_service()
{
    static t_running_service instance;
    return instance;
}

void BM_StandinCalls(benchmark::State &state)
{
    const t_running_service &running = running_service();
    t_silent_feedback feedback;
    for (auto _ : state)
        benchmark::DoNotOptimize(running.proxy(feedback)->exec_username_exists(QStringLiteral("nobody")));
    state.SetItemsProcessed(state.iterations());
}

// A connection to the server from the loopback address 127.0.0.`from` (the clients of a team
// come from machines of their own).
int connect_to(std::uint16_t port, int from = 1)
{
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + std::uint32_t(from));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on); // the port is chosen by connect
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0
        && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

std::string username_exists_frame()
{
    standin::t_wire_node root = standin::t_wire_node::object("ROOT");
    root.add(standin::t_wire_node::object("Body"))
        .add(standin::t_wire_node::object("INuvel"))
        .add(standin::t_wire_node::object("exec_username_exists"))
        .add(standin::t_wire_node::text("a_username", "nobody"));
    return standin::request_frame(standin::encode_message(root));
}

// The same question from a bare socket: a fresh connection, the request frame, the reply.
// With the argument 1 each client calls from an address of its own.
void BM_StandinRawCalls(benchmark::State &state)
{
    const std::uint16_t port = running_service().service->port();
    const int from = state.range(0) == 1 ? state.thread_index() + 1 : 1;
    const std::string request = username_exists_frame();
    std::string reply;
    for (auto _ : state) {
        const int fd = connect_to(port, from);
        const bool ok = fd >= 0 && send_all(fd, request) && read_frame(fd, reply);
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("no reply");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The same on one connection a client keeps: the server's part without the connection's setup.
void BM_StandinRawCallsKeptConnection(benchmark::State &state)
{
    const int fd = connect_to(running_service().service->port());
    const std::string request = username_exists_frame();
    std::string reply;
    for (auto _ : state) {
        if (fd < 0 || !send_all(fd, request) || !read_frame(fd, reply)) {
            state.SkipWithError("no reply");
            break;
        }
    }
    if (fd >= 0)
        ::close(fd);
    state.SetItemsProcessed(state.iterations());
}

// Each client saves a file of its own member's project and edits that member's library in turn.
void BM_StandinChanges(benchmark::State &state)
{
    const t_running_service &running = running_service();
    const t_member_place &place = running.members.at(std::size_t(state.thread_index()));
    t_silent_feedback feedback;
    t_soap_project_header header;
    header.name = place.project;
    t_soap_source source;
    source.name = QStringLiteral("bench.c");
    t_soap_system_library library;
    library.key = place.library_key;
    library.name = QStringLiteral("bench");
    int round = 0;
    for (auto _ : state) {
        ++round;
        bool ok = false;
        if (round % 2 == 0) {
            t_soap_project_file_message message;
            message.name = place.session;
            source.text = QStringLiteral("/* round %1 */\n").arg(round);
            ok = running.proxy(feedback)->exec_save_file(message, header, source, t_soap_group_account_info());
        } else {
            t_soap_session session;
            session.name = place.session;
            library.description = QStringLiteral("round %1").arg(round);
            ok = running.proxy(feedback)->exec_edit_library(session, library);
        }
        if (!ok)
            state.SkipWithError("a change was refused");
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_StandinCalls)->Threads(1)->UseRealTime();
BENCHMARK(BM_StandinCalls)->Threads(clients)->UseRealTime();
BENCHMARK(BM_StandinRawCalls)->Arg(0)->Threads(1)->UseRealTime();
BENCHMARK(BM_StandinRawCalls)->Arg(0)->Threads(clients)->UseRealTime();
BENCHMARK(BM_StandinRawCalls)->Arg(1)->Threads(clients)->UseRealTime();
BENCHMARK(BM_StandinRawCallsKeptConnection)->Threads(1)->UseRealTime();
BENCHMARK(BM_StandinRawCallsKeptConnection)->Threads(clients)->UseRealTime();
BENCHMARK(BM_StandinChanges)->Threads(1)->UseRealTime();
BENCHMARK(BM_StandinChanges)->Threads(clients)->UseRealTime();
