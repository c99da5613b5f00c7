// What clients that do not read their replies can hold of the stand-in, over real loopback
// sockets: the replies waiting for their clients stay within the server's reply budget (a call
// past it is refused with a reason and served again once they go), a reply nobody takes is given
// up after the reply time-out with the connection that held it, and clients of a few addresses
// cannot keep every other address out.
#include "client_request.h"
#include "eventually.h"
#include "raw_client.h"
#include "service_fixture.h"

#include "protocol/service_errors.h"
#include "standin/common/wire_values.h"

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace {

const QString password = QStringLiteral("Secret_pw_1");
const t_soap_group_account_info no_group;
// Longer than any test runs: a client that does not read keeps what it holds until it goes.
constexpr int no_time_out_ms = 600000;

bool ping_answered(t_raw_client &client)
{
    std::string reply;
    return client.send(standin::request_frame(request_message("exec_ping", ""))) && client.read_frame(reply);
}

// The stand-in with one member, bob, who has a source of `source_bytes` in \big (reading it
// answers its text twice) and, in \many, documents whose listing takes about 1.5 MB.
class t_reply_bounds
{
public:
    static constexpr int listed_documents = 3000;
    // Its reply of twice as much is far more than the system takes into a connection's buffers
    // for a client that does not read.
    static constexpr qsizetype large_source_bytes = 6 * 1024 * 1024;

    t_reply_bounds(qsizetype source_bytes, StandinServiceFixture::t_adjust adjust)
        : server(false, std::move(adjust))
        , source_text(source_bytes, 'x')
    {
        const QString top = register_with_many(QStringLiteral("bob"));
        session.name = server.login(QStringLiteral("bob"), password);
        EXPECT_TRUE(QDir().mkpath(top + QStringLiteral("/big")));
        QFile source(top + QStringLiteral("/big/big.c"));
        EXPECT_TRUE(source.open(QIODevice::WriteOnly));
        source.write(source_text);
    }

    // Registers the member and gives it \many; answers the member's folder.
    QString register_with_many(const QString &name)
    {
        const QDir members(server.data_folder() + QStringLiteral("/members"));
        const QStringList before = members.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_TRUE(server.register_member(name, password));
        QString top;
        for (const QString &folder : members.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!before.contains(folder))
                top = members.absoluteFilePath(folder);
        }
        EXPECT_TRUE(QDir().mkpath(top + QStringLiteral("/many")));
        const QString long_name(200, QLatin1Char('n'));
        for (int i = 0; i < listed_documents; ++i) {
            QFile document(top + QStringLiteral("/many/%1%2.c").arg(long_name).arg(i));
            EXPECT_TRUE(document.open(QIODevice::WriteOnly));
        }
        return top;
    }

    std::string read_source_request() const
    {
        return client_request_frame("exec_read_file", [this](standin::t_wire_node &call) {
            standin::set_text_field(*call.child("a_project_file_message"), "name", session.name);
            standin::set_text_field(*call.child("a_project_header"), "name", QStringLiteral("\\big\\p.project"));
            standin::set_text_field(*call.child("a_source"), "name", QStringLiteral("big.c"));
        });
    }

    QString read_source()
    {
        t_soap_project_file_message message;
        message.name = session.name;
        t_soap_project_header header;
        header.name = QStringLiteral("\\big\\p.project");
        t_soap_source source;
        source.name = QStringLiteral("big.c");
        return server.proxy()->exec_read_file(message, header, source, no_group);
    }

    std::unique_ptr<t_soap_array_nuvel_document> list(const char *folder)
    {
        return list(session, folder);
    }

    std::unique_ptr<t_soap_array_nuvel_document> list(t_soap_session &of, const char *folder)
    {
        return server.proxy()->exec_get_array_nuvel_document(of, QLatin1String(folder), QString(), no_group);
    }

    // A client that sends the request and reads nothing.
    std::unique_ptr<t_raw_client> not_reading_client(const char *address, const std::string &request) const
    {
        auto client = std::make_unique<t_raw_client>(port(), address, 4096);
        EXPECT_TRUE(client->send(request)) << address;
        return client;
    }

    std::size_t held_bytes() { return server.service->server().processor().reply_budget().held_bytes(); }
    std::uint16_t port() const { return server.service->port(); }

    StandinServiceFixture server;
    QByteArray source_text;
    t_soap_session session;
};

} // namespace

TEST(StandinReplyBudget, ACallPastItIsRefusedWhileClientsDoNotReadAndServedOnceTheyGo)
{
    t_reply_bounds bounds(t_reply_bounds::large_source_bytes, [](standin::t_standin_options &options) {
        options.limits.reply_budget_bytes = 13 * 1024 * 1024;
        options.limits.reply_ms = no_time_out_ms;
    });
    auto not_reading = bounds.not_reading_client("127.0.0.2", bounds.read_source_request());
    ASSERT_TRUE(eventually([&] { return bounds.held_bytes() > 2 * t_reply_bounds::large_source_bytes; }))
        << bounds.held_bytes();

    // 12 MB are held of 13: a listing of 1.5 MB is refused with the session's error, a second
    // reading of the source with a fault; short replies go on.
    const QString refusal =
        QStringLiteral("The server is busy: replies of 13 MB are waiting for their clients. Try again in a moment.");
    EXPECT_EQ(bounds.list("\\many"), nullptr);
    EXPECT_EQ(bounds.session.error_message, refusal);
    try {
        bounds.read_source();
        ADD_FAILURE() << "read while the budget was taken";
    } catch (const EBinaryException &fault) {
        EXPECT_EQ(fault.FaultString, refusal);
    }
    const auto short_listing = bounds.list("\\big");
    ASSERT_NE(short_listing, nullptr) << bounds.session.error_message.toStdString();
    EXPECT_EQ(short_listing->length(), 1);

    // The reply's hold goes with its client.
    not_reading.reset();
    ASSERT_TRUE(eventually([&] { return bounds.held_bytes() == 0; })) << bounds.held_bytes();
    const auto listing = bounds.list("\\many");
    ASSERT_NE(listing, nullptr) << bounds.session.error_message.toStdString();
    EXPECT_EQ(listing->length(), t_reply_bounds::listed_documents);
    EXPECT_EQ(bounds.read_source().toLatin1(), bounds.source_text);
}

TEST(StandinReplyBudget, OneMembersRepliesThatAreNotReadLeaveRoomForAnothersListing)
{
    // A budget of 49 MB, of which a member's replies take a quarter before its next is refused;
    // a reading of bob's source answers 12 MB, a listing of \many about 1.8 MB.
    t_reply_bounds bounds(t_reply_bounds::large_source_bytes, [](standin::t_standin_options &options) {
        options.limits.reply_budget_bytes = 49 * 1024 * 1024;
        options.limits.reply_ms = no_time_out_ms;
    });
    bounds.register_with_many(QStringLiteral("alice"));
    t_soap_session alice;
    alice.name = bounds.server.login(QStringLiteral("alice"), password);

    // Six connections of bob's read his source and take nothing of it: the first two hold their
    // replies, the others are refused (four would leave no room for a listing).
    std::vector<std::unique_ptr<t_raw_client>> not_reading;
    for (const char *address : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"})
        not_reading.push_back(bounds.not_reading_client(address, bounds.read_source_request()));
    standin::t_request_processor &processor = bounds.server.service->server().processor();
    ASSERT_TRUE(eventually([&] { return processor.request_count("exec_read_file") == 6; }));
    ASSERT_TRUE(eventually([&] { return bounds.held_bytes() > 2 * t_reply_bounds::large_source_bytes; }))
        << bounds.held_bytes();
    EXPECT_EQ(bounds.list("\\many"), nullptr);
    EXPECT_EQ(bounds.session.error_message,
              QStringLiteral("The server is busy: replies of 12 MB are waiting for your clients. Try again in a moment."));

    // Alice's listing is answered meanwhile.
    const auto listing = bounds.list(alice, "\\many");
    ASSERT_NE(listing, nullptr) << alice.error_message.toStdString();
    EXPECT_EQ(listing->length(), t_reply_bounds::listed_documents);
    EXPECT_LT(bounds.held_bytes(), 5 * std::size_t(t_reply_bounds::large_source_bytes)) << "bob holds two replies";

    // Once bob's clients go, his listing is answered again.
    not_reading.clear();
    ASSERT_TRUE(eventually([&] { return bounds.held_bytes() == 0; })) << bounds.held_bytes();
    const auto again = bounds.list("\\many");
    ASSERT_NE(again, nullptr) << bounds.session.error_message.toStdString();
    EXPECT_EQ(again->length(), t_reply_bounds::listed_documents);
}

TEST(StandinReplyTimeout, AReplyNobodyTakesIsGivenUpWithItsConnection)
{
    // One connection per address, so that only the end of the one not reading lets its address
    // in again.
    t_reply_bounds bounds(t_reply_bounds::large_source_bytes, [](standin::t_standin_options &options) {
        options.limits.max_connections_per_address = 1;
        options.limits.reply_ms = 200;
    });
    auto not_reading = bounds.not_reading_client("127.0.0.1", bounds.read_source_request());
    const auto given_up = [&] {
        for (const std::string &violation : bounds.server.service->server().processor().violations()) {
            if (violation.find("not taken in time; closed") != std::string::npos)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(eventually(given_up));
    EXPECT_TRUE(eventually([&] { return bounds.held_bytes() == 0; })) << bounds.held_bytes();
    EXPECT_TRUE(eventually([&] {
        t_raw_client next(bounds.port());
        return ping_answered(next);
    }));
    std::string reply;
    EXPECT_FALSE(not_reading->read_frame(reply)) << "the reply ends short of its length";
}

TEST(StandinConnectionLimit, ClientsOfSomeAddressesThatDoNotReadLeaveRoomForOthers)
{
    // Every connection taken, 16 from each of four addresses, none reading its reply: the first
    // of each address waits for its client to take a long one, the others are idle after a
    // short one.
    t_reply_bounds bounds(t_reply_bounds::large_source_bytes, [](standin::t_standin_options &options) {
        options.limits.idle_ms = no_time_out_ms;
        options.limits.reply_ms = no_time_out_ms;
    });
    const std::string long_reply = bounds.read_source_request();
    const std::string short_reply = standin::request_frame(request_message("exec_ping", ""));
    std::vector<std::unique_ptr<t_raw_client>> not_reading;
    for (const char *address : {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        for (int i = 0; i < 16; ++i)
            not_reading.push_back(bounds.not_reading_client(address, i == 0 ? long_reply : short_reply));
    }
    standin::t_request_processor &processor = bounds.server.service->server().processor();
    ASSERT_TRUE(eventually([&] { return processor.request_count("exec_ping") == 60; }));
    ASSERT_TRUE(eventually([&] { return bounds.held_bytes() > 4 * 2 * t_reply_bounds::large_source_bytes; }))
        << bounds.held_bytes();

    // Others are served, each in the place of one that waits for its client.
    for (const char *address : {"127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8", "127.0.0.9"}) {
        t_raw_client other(bounds.port(), address);
        EXPECT_TRUE(ping_answered(other)) << address;
    }
}
