// What the stand-in's largest listings cost its memory, read from a bare loopback socket so
// that no client decodes them: an administrator's member list of 20,000 members, and the
// public-library listing at its bound with every text at its longest. Counters: reply_mb, the
// reply's size; peak_mb, how far the process's resident memory rose during the call (the reply
// the socket read is in it once); peak_per_reply, the two's ratio; kept_mb, how much more is
// resident after the call, once the server has closed the connection, than before it. Run it
// from a Release build: a sanitizer's allocator keeps what was freed, so there every call
// looks as if it kept its memory.
#include "raw_frames.h"

#include "standin/accounts/account_rows.h"
#include "standin/accounts/account_store.h"
#include "standin/accounts/member_limits.h"
#include "standin/common/standin_database.h"
#include "standin/service/standin_service.h"
#include "standin/common/wire_values.h"
#include "standin/tcp_frame.h"
#include "standin/value_factory.h"
#include "standin/wire_node.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

namespace limits = standin::member_limits;

constexpr int members = 20000;
const QString admin_name = QStringLiteral("admin");
const QString admin_password = QStringLiteral("Secret_pw_1");

QString text_of(qsizetype length, QChar fill)
{
    return QString(length, fill);
}

// The members, and the public libraries at their bound (as many as the first members may
// register), written to the data folder's database in one transaction before the server starts.
void write_state(const QString &data_folder)
{
    standin::t_store_state state;
    for (int i = 0; i < members; ++i) {
        standin::t_member_record member;
        member.key = QUuid::createUuid().toString();
        member.folder = QString::fromLatin1(standin::random_bytes(16).toHex());
        member.name = QStringLiteral("member%1").arg(i);
        member.first_name = QStringLiteral("First");
        member.last_name = QStringLiteral("Last");
        member.email_address = member.name + QStringLiteral("@example.org");
        member.status = QStringLiteral("active");
        state.add_member(member);
    }
    for (qsizetype i = 0; i < limits::listed_libraries; ++i) {
        standin::t_library_record library;
        library.key = QUuid::createUuid().toString();
        library.owner_key = state.members.at(i / limits::libraries_per_member).key;
        library.name = text_of(limits::name_length - 5, QLatin1Char('n')) + QString::number(10000 + i);
        library.description = text_of(limits::description_length, QLatin1Char('d'));
        library.header_filename = text_of(limits::file_name_length, QLatin1Char('h'));
        library.filename = text_of(limits::path_length, QLatin1Char('f'));
        library.is_public = true;
        state.libraries.append(library);
    }
    QDir().mkpath(data_folder);
    standin::t_standin_database database(standin::standin_database_path(data_folder));
    QString error;
    if (!database.open(error)
        || !database.write([&](QSqlDatabase &db, QString &write_error) { return standin::put_state_rows(db, state, write_error); },
                           error))
        std::abort();
}

struct t_listing_service
{
    t_listing_service()
    {
        const QString data = folder.path() + QStringLiteral("/data");
        write_state(data);
        standin::t_standin_options options;
        options.port = 0;
        options.data_folder = data.toStdString();
        options.administrator = admin_name.toStdString();
        service = std::make_unique<standin::t_standin_service>(options);
        service->password_iterations = 1000;
        std::string error;
        standin::t_member_fields admin;
        admin.name = admin_name;
        admin.email_address = QStringLiteral("admin@example.org");
        standin::t_store_error store_error;
        if (!service->start(error) || !service->accounts().add_member(admin, admin_password, store_error))
            std::abort();
        session = service->accounts().login(admin_name, admin_password, 7).session_id;
    }

    QTemporaryDir folder;
    std::unique_ptr<standin::t_standin_service> service;
    QString session;
};

t_listing_service &listing_service()
{
    static t_listing_service instance;
    return instance;
}

std::string request(const char *operation, const QString &session)
{
    standin::t_wire_node root = standin::t_wire_node::object("ROOT");
    standin::t_wire_node &call =
        root.add(standin::t_wire_node::object("Body")).add(standin::t_wire_node::object("INuvel"))
            .add(standin::t_wire_node::object(operation));
    standin::t_wire_node record = standin::empty_value("t_soap_session", "a_session", standin::t_empty_lists::kept);
    standin::set_text_field(record, "name", session);
    call.add(std::move(record)); // an empty list sends no node: the library list is left out
    return standin::request_frame(standin::encode_message(root));
}

int connect_to(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// Ends the connection and waits for the server to close its side, which it does once it has
// dropped what it kept for the call; until then the sent reply may still be in its memory.
bool server_let_go(int fd)
{
    ::shutdown(fd, SHUT_WR);
    char byte = 0;
    return ::recv(fd, &byte, 1, 0) == 0;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
double status_mb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The peak resident memory starts again from what is resident now.
void reset_peak()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    if (clear_refs.open(QIODevice::WriteOnly))
        clear_refs.write("5");
}

void run_listing(benchmark::State &state, const char *operation)
{
    t_listing_service &running = listing_service();
    const std::string frame = request(operation, running.session);
    double reply_mb = 0;
    double peak_mb = 0;
    double kept_mb = 0;
    for (auto _ : state) {
        malloc_trim(0);
        reset_peak();
        const double before = status_mb("VmRSS");
        std::string reply;
        const int fd = connect_to(running.service->port());
        const bool ok = fd >= 0 && send_all(fd, frame) && read_frame(fd, reply) && server_let_go(fd);
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("no reply");
            break;
        }
        peak_mb = std::max(peak_mb, status_mb("VmHWM") - before);
        reply_mb = double(reply.size()) / (1024 * 1024);
        std::string().swap(reply); // assigning an empty string would keep the reply's buffer
        malloc_trim(0);
        kept_mb = std::max(kept_mb, status_mb("VmRSS") - before);
    }
    state.counters["reply_mb"] = reply_mb;
    state.counters["peak_mb"] = peak_mb;
    state.counters["peak_per_reply"] = reply_mb > 0 ? peak_mb / reply_mb : 0;
    state.counters["kept_mb"] = kept_mb;
}

void BM_StandinMemberList(benchmark::State &state)
{
    run_listing(state, "soap_get_system_members");
}

void BM_StandinPublicLibrariesAtTheirBound(benchmark::State &state)
{
    run_listing(state, "exec_get_public_array_system_library");
}

} // namespace

BENCHMARK(BM_StandinMemberList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinPublicLibrariesAtTheirBound)->Unit(benchmark::kMillisecond)->Iterations(3);
