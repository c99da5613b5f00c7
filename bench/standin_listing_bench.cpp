// What the stand-in's largest listings cost its memory, read from a bare loopback socket so
// that no client decodes them: an administrator's member list of 20,000 members, the
// public-library listing at its bound with every text at its longest, and a member's folder
// holding as many documents, or as many folders, as a folder may, each with the longest name at
// the longest path. Counters: reply_mb, the reply's size; peak_mb, how far the process's
// resident memory rose during the call (the reply the socket read is in it once);
// peak_per_reply, the two's ratio; kept_mb, how much more is resident after the call, once the
// server has closed the connection, than before it. Two more: a listing of a folder that holds
// 150,000 documents, made before the bounds held, which is refused; and 64 clients of four
// addresses that ask for the public-library listing and never read it, against the replies the
// server may hold for its clients (held_mb of budget_mb, peak_mb while they hold it). And the
// time a new folder or document takes to be refused at the bounds, which counts what is there.
// And 24 clients that send a 30 MB request each at once without logging in, against the
// requests the server may read and decode at a time (the request budget). Run it from a
// Release build: a sanitizer's allocator keeps what was freed, so there every call looks as if
// it kept its memory.
#include "client_request.h"
#include "loopback_process.h"
#include "member_service.h"
#include "raw_frames.h"

#include "standin/accounts/account_rows.h"
#include "standin/accounts/account_store.h"
#include "standin/accounts/member_limits.h"
#include "standin/storage/standin_database.h"
#include "standin/service/standin_service.h"
#include "standin/common/wire_values.h"
#include "standin/tcp_frame.h"
#include "standin/value_factory.h"
#include "standin/wire_node.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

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

std::string session_request(const char *operation, const QString &session)
{
    return client_request_frame(operation, [&](standin::t_wire_node &call) {
        standin::set_text_field(*call.child("a_session"), "name", session);
    });
}

// Ends the connection and waits for the server to close its side, which it does once it has
// dropped what it kept for the call; until then the sent reply may still be in its memory.
bool server_let_go(int fd)
{
    ::shutdown(fd, SHUT_WR);
    char byte = 0;
    return ::recv(fd, &byte, 1, 0) == 0;
}

void run_listing(benchmark::State &state, std::uint16_t port, const std::string &frame)
{
    double reply_mb = 0;
    double peak_mb = 0;
    double kept_mb = 0;
    for (auto _ : state) {
        malloc_trim(0);
        reset_peak();
        const double before = status_mb("VmRSS");
        std::string reply;
        const int fd = connect_from("127.0.0.1", port);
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
    t_listing_service &running = listing_service();
    run_listing(state, running.service->port(), session_request("soap_get_system_members", running.session));
}

void BM_StandinPublicLibrariesAtTheirBound(benchmark::State &state)
{
    t_listing_service &running = listing_service();
    run_listing(state, running.service->port(),
                session_request("exec_get_public_array_system_library", running.session));
}

// One member whose folder at the longest path holds `documents` documents and as many folders
// as a folder may, every name at its longest. Made on disk before the server starts, as a
// server that kept no count might have left them.
struct t_folder_service
{
    explicit t_folder_service(int documents)
    {
        const QString data = folder.path() + QStringLiteral("/data");
        service = service_with_member(data, admin_password, session);
        // Eight folders of 123 characters: a path of 992, which leaves room for a document's name
        // in a request's path.
        for (int i = 0; i < 8; ++i)
            path += QLatin1Char('\\') + text_of(122, QLatin1Char('p')) + QString::number(i);
        const QString top = QDir(data + QStringLiteral("/members")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot).value(0).absoluteFilePath();
        const QString on_disk = top + QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString name = text_of(limits::file_name_length - 10, QLatin1Char('n'));
        if (!QDir().mkpath(on_disk))
            std::abort();
        for (int i = 0; i < documents; ++i) {
            QFile document(on_disk + QStringLiteral("/%1%2.c").arg(name).arg(10000000 + i));
            if (!document.open(QIODevice::WriteOnly))
                std::abort();
        }
        for (qsizetype i = 0; i < limits::folders_per_member - 8; ++i) {
            if (!QDir().mkdir(on_disk + QStringLiteral("/%1%2").arg(name).arg(10000000 + i)))
                std::abort();
        }
    }

    std::string request(const char *operation) const
    {
        return client_request_frame(operation, [&](standin::t_wire_node &call) {
            standin::set_text_field(*call.child("a_session"), "name", session);
            *call.child("a_local_path") = standin::t_wire_node::text("a_local_path", path.toStdString());
        });
    }

    QTemporaryDir folder;
    std::unique_ptr<standin::t_standin_service> service;
    QString session;
    QString path;
};

void BM_StandinDocumentListingAtItsBound(benchmark::State &state)
{
    static t_folder_service running{int(limits::documents_per_folder)};
    run_listing(state, running.service->port(), running.request("exec_get_array_nuvel_document"));
}

void BM_StandinFolderListingAtItsBound(benchmark::State &state)
{
    static t_folder_service running(0);
    run_listing(state, running.service->port(), running.request("exec_get_array_nuvel_folder"));
}

void BM_StandinListingOfAFolderFilledPastItsBound(benchmark::State &state)
{
    static t_folder_service running(150000);
    run_listing(state, running.service->port(), running.request("exec_get_array_nuvel_document"));
}

// What the counts cost a change at the bounds: the member's folders (5,000) or the folder's
// documents (5,000) are counted before the new one is refused.
void BM_StandinFolderRefusedAtItsBound(benchmark::State &state)
{
    static t_folder_service running{0};
    for (auto _ : state) {
        standin::t_store_error error;
        if (running.service->accounts().create_folder(running.session, QStringLiteral("\\one_more"), error))
            state.SkipWithError("a folder past the bound was made");
    }
}

void BM_StandinDocumentRefusedAtItsBound(benchmark::State &state)
{
    static t_folder_service running{int(limits::documents_per_folder)};
    for (auto _ : state) {
        standin::t_store_error error;
        if (running.service->accounts().save_source(running.session, running.path + QStringLiteral("\\p.project"),
                                                    QStringLiteral("one_more.c"), "int x;", error))
            state.SkipWithError("a document past the bound was made");
    }
}

// 64 clients, 16 from each of four addresses, ask for the public-library listing and never
// read it; each round waits until the server has answered every one, then lets them go. kept_mb
// is the last round's: the first also grows the pool to a thread per connection, which stays.
void BM_StandinRepliesHeldForClientsThatDoNotRead(benchmark::State &state)
{
    t_listing_service &running = listing_service();
    standin::t_request_processor &processor = running.service->server().processor();
    const std::string frame = session_request("exec_get_public_array_system_library", running.session);
    const double budget_mb = double(processor.reply_budget().total_bytes()) / (1024 * 1024);
    double held_mb = 0;
    double peak_mb = 0;
    double kept_mb = 0;
    const auto wait_until = [](const auto &condition) {
        while (!condition())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    for (auto _ : state) {
        malloc_trim(0);
        reset_peak();
        const double before = status_mb("VmRSS");
        std::vector<int> clients;
        for (const char *address : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
            for (int i = 0; i < 16; ++i) {
                clients.push_back(connect_from(address, running.service->port()));
                if (clients.back() < 0 || !send_all(clients.back(), frame)) {
                    state.SkipWithError("not connected");
                    return;
                }
            }
        }
        // Every call is answered once the first bytes of its reply, or of its refusal, reach its
        // client.
        wait_until([&] {
            return std::all_of(clients.begin(), clients.end(), [](int fd) {
                pollfd entry{fd, POLLIN, 0};
                return ::poll(&entry, 1, 0) == 1;
            });
        });
        held_mb = std::max(held_mb, double(processor.reply_budget().held_bytes()) / (1024 * 1024));
        peak_mb = std::max(peak_mb, status_mb("VmHWM") - before);
        for (int fd : clients)
            ::close(fd);
        wait_until([&] { return processor.reply_budget().held_bytes() == 0; });
        malloc_trim(0);
        kept_mb = status_mb("VmRSS") - before;
    }
    state.counters["budget_mb"] = budget_mb;
    state.counters["held_mb"] = held_mb;
    state.counters["peak_mb"] = peak_mb;
    state.counters["kept_mb"] = kept_mb;
}

// A server with no members, whose requests being read may hold `request_budget` together.
struct t_plain_service
{
    explicit t_plain_service(std::size_t request_budget)
    {
        standin::t_standin_options options;
        options.port = 0;
        options.data_folder = (folder.path() + QStringLiteral("/data")).toStdString();
        options.limits.request_budget_bytes = request_budget;
        service = std::make_unique<standin::t_standin_service>(options);
        std::string error;
        if (!service->start(error))
            std::abort();
    }

    QTemporaryDir folder;
    std::unique_ptr<standin::t_standin_service> service;
};

// 24 clients of three addresses at once, none logged in, each send a source of 30 MB to be
// saved and read the answer. rss_mb: how far the process's resident memory rose above idle
// meanwhile (the request the clients share is resident before); budget_peak_mb: the most the
// request budget held; answered: the clients that had their answer. Argument: the request
// budget in MB, 0 for none, as before there was one.
void BM_StandinLargeRequestsBeforeLogin(benchmark::State &state)
{
    constexpr std::size_t megabyte = 1024 * 1024;
    constexpr int clients = 24;
    const char *const addresses[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3"};
    const std::size_t budget = state.range(0) > 0 ? std::size_t(state.range(0)) * megabyte : SIZE_MAX / 2;
    t_plain_service running(budget);
    const std::string frame = client_request_frame("exec_save_file", [](standin::t_wire_node &call) {
        call.child("a_source")->set_text_field("text", std::string(30 * megabyte, 'x'));
    });
    double rss_mb = 0;
    int answered = 0;
    for (auto _ : state) {
        malloc_trim(0);
        reset_peak();
        const double before = status_mb("VmRSS");
        std::atomic<int> answers{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i) {
            threads.emplace_back([&, address = addresses[i % 3]] {
                const int fd = connect_from(address, running.service->port());
                std::string reply;
                if (fd >= 0 && send_all(fd, frame) && read_frame(fd, reply))
                    ++answers;
                if (fd >= 0)
                    ::close(fd);
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        rss_mb = std::max(rss_mb, status_mb("VmHWM") - before);
        answered = answers;
    }
    const standin::t_byte_budget &requests = running.service->server().processor().request_budget();
    state.counters["rss_mb"] = rss_mb;
    state.counters["budget_peak_mb"] = double(requests.peak_bytes()) / megabyte;
    state.counters["answered"] = answered;
}

} // namespace

BENCHMARK(BM_StandinMemberList)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinPublicLibrariesAtTheirBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinDocumentListingAtItsBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinFolderListingAtItsBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinListingOfAFolderFilledPastItsBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinFolderRefusedAtItsBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinDocumentRefusedAtItsBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandinRepliesHeldForClientsThatDoNotRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StandinLargeRequestsBeforeLogin)
    ->Arg(standin::default_request_budget_bytes / (1024 * 1024))
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
