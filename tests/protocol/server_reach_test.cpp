// Which registered entries reach the same server: host names resolved by the system as a
// connection resolves them, loopback addresses counted as one, names that resolve to several
// addresses, and entries that cannot be shown to reach one server kept apart.
#include "protocol/server_reach.h"

#include "case_name.h"
#include "test_time_outs.h"

#include <QHostInfo>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

t_server_reach resolved(const QString &host, int port = 55544)
{
    return t_server_reach::resolve(host, port, generous_service_time_out_ms);
}

struct t_entry_pair
{
    const char *first;
    int first_port;
    const char *second;
    int second_port;
    bool same;
};

std::string pair_text(const t_entry_pair &pair)
{
    return std::string(pair.first) + ' ' + std::to_string(pair.first_port) + " and " + pair.second + ' '
        + std::to_string(pair.second_port);
}

void PrintTo(const t_entry_pair &pair, std::ostream *out)
{
    *out << pair_text(pair);
}

// "127.0.0.1 55544 and localhost 55544" -> "127_0_0_1_55544_and_localhost_55544"
std::string pair_name(const ::testing::TestParamInfo<t_entry_pair> &info)
{
    return case_name(pair_text(info.param));
}

class EntryPairs : public ::testing::TestWithParam<t_entry_pair>
{
};

} // namespace

// Both ways round: the relation does not depend on which entry asks.
TEST_P(EntryPairs, ReachTheSameServerOnlyWhenTheyShareAnAddressAndPort)
{
    const t_entry_pair &pair = GetParam();
    const t_server_reach first = resolved(QString::fromUtf8(pair.first), pair.first_port);
    const t_server_reach second = resolved(QString::fromUtf8(pair.second), pair.second_port);
    EXPECT_EQ(first.is_same_server(second), pair.same) << first.addresses().join(',').toStdString() << " | "
                                                        << second.addresses().join(',').toStdString();
    EXPECT_EQ(second.is_same_server(first), pair.same);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryPairs,
    ::testing::Values(
        // This machine, however it is named.
        t_entry_pair{"127.0.0.1", 55544, "localhost", 55544, true},
        t_entry_pair{"localhost", 55544, "LOCALHOST.", 55544, true},
        t_entry_pair{"127.0.0.1", 55544, "::1", 55544, true},
        t_entry_pair{"127.0.0.1", 55544, "::ffff:127.0.0.1", 55544, true},
        t_entry_pair{"127.0.0.1", 55544, "127.0.1.1", 55544, true},
        t_entry_pair{"127.0.0.1", 55544, "127.1", 55544, true},
        // Another port is another server.
        t_entry_pair{"127.0.0.1", 55544, "localhost", 55545, false},
        t_entry_pair{"192.0.2.7", 55544, "192.0.2.7", 55545, false},
        // Other machines.
        t_entry_pair{"192.0.2.7", 55544, "::ffff:192.0.2.7", 55544, true},
        t_entry_pair{"2001:db8::7", 55544, "2001:DB8:0:0::7", 55544, true},
        t_entry_pair{"192.0.2.7", 55544, "192.0.2.8", 55544, false},
        t_entry_pair{"127.0.0.1", 55544, "192.0.2.7", 55544, false},
        t_entry_pair{"::1", 55544, "2001:db8::7", 55544, false},
        // A name that does not resolve is the same server only as entries of its name.
        t_entry_pair{"no-such-host.invalid", 55544, "NO-SUCH-HOST.invalid.", 55544, true},
        t_entry_pair{"no-such-host.invalid", 55544, "other-host.invalid", 55544, false},
        t_entry_pair{"no-such-host.invalid", 55544, "127.0.0.1", 55544, false},
        t_entry_pair{"", 55544, "", 55544, false}),
    pair_name);

// A name that resolves to several addresses reaches the server of each of them.
TEST(ServerReach, EntriesOfANameWithSeveralAddressesAreTheServerOfAnyOfThem)
{
    const t_server_reach both(QStringLiteral("build.example"), 55544, {QStringLiteral("192.0.2.7"), QStringLiteral("2001:db8::7")});
    const t_server_reach first(QStringLiteral("first.example"), 55544, {QStringLiteral("192.0.2.7")});
    const t_server_reach second(QStringLiteral("second.example"), 55544, {QStringLiteral("2001:db8::7")});
    const t_server_reach other(QStringLiteral("other.example"), 55544, {QStringLiteral("192.0.2.8")});
    EXPECT_TRUE(both.is_same_server(first));
    EXPECT_TRUE(both.is_same_server(second));
    EXPECT_FALSE(first.is_same_server(second)) << "sharing no address, they are not proven one server";
    EXPECT_FALSE(both.is_same_server(other));
    EXPECT_EQ(both.addresses(), (QStringList{"192.0.2.7", "2001:db8::7"}));

    const t_server_reach unknown;
    EXPECT_FALSE(unknown.is_same_server(unknown)) << "a login not resolved yet is no server's";
    EXPECT_FALSE(both.is_same_server(unknown));
}

// Debian maps the machine's own name to 127.0.1.1: an entry of that name reaches the server on
// this machine that "127.0.0.1" reaches.
TEST(ServerReach, TheMachinesOwnNameReachesItsLoopbackServerWhereItResolvesToLoopback)
{
    const QString own_name = QHostInfo::localHostName();
    const t_server_reach own = resolved(own_name);
    if (!own.addresses().contains(QStringLiteral("loopback"))) {
        GTEST_SKIP() << own_name.toStdString() << " resolves to " << own.addresses().join(',').toStdString()
                     << ", no loopback address, here";
    }
    EXPECT_TRUE(own.is_same_server(resolved(QStringLiteral("127.0.0.1"))));
    EXPECT_FALSE(own.is_same_server(resolved(QStringLiteral("127.0.0.1"), 55545)));
}
