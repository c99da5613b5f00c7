/*
 * Checks the per-client registration limit. take() grants a registration only while the client has
 * had fewer grants than the limit's count in the last minute. registering_client() maps an address
 * to the client it is counted against: an IPv6 address becomes its /64 network, an IPv4-mapped
 * address becomes the plain IPv4 address, and unparsable text stays as given.
 */
#include "standin/accounts/registration_limit.h"

#include <gtest/gtest.h>

using standin::t_registration_limit;

TEST(RegistrationLimit, EachAddressGetsItsShareOfAMinute)
{
    t_registration_limit limit(2);
    const auto start = t_registration_limit::t_clock::now();
    const auto at = [&](int seconds) { return start + std::chrono::seconds(seconds); };
    const QString alice = QStringLiteral("192.0.2.1");
    const QString bob = QStringLiteral("192.0.2.2");

    // With a count of 2: the grants at 0 s and 30 s fill alice's minute, so 45 s and 59 s are
    // refused. At 61 s the 0 s grant is over a minute old and a slot frees. At 62 s the 30 s and
    // 61 s grants fill it again.
    EXPECT_TRUE(limit.take(alice, at(0)));
    EXPECT_TRUE(limit.take(alice, at(30)));
    EXPECT_FALSE(limit.take(alice, at(45)));
    EXPECT_TRUE(limit.take(bob, at(45))); // another address has its own share
    EXPECT_FALSE(limit.take(alice, at(59)));
    EXPECT_TRUE(limit.take(alice, at(61))); // the first has left the minute
    EXPECT_FALSE(limit.take(alice, at(62)));
}

TEST(RegistrationLimit, AnIpv6NetworkIsOneClientAndAMappedIpv4AddressIsItsIpv4Address)
{
    const struct
    {
        const char *address;
        const char *client;
    } cases[] = {
        {"192.0.2.1", "192.0.2.1"},
        {"::ffff:192.0.2.1", "192.0.2.1"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:0db8:0001:0002:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"no address", "no address"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(standin::registering_client(QString::fromLatin1(c.address)), QString::fromLatin1(c.client)) << c.address;

    // With a count of 1, two addresses in one /64 share a slot, and so do an IPv4 address and its
    // mapped form. This shows take() applies the same mapping.
    t_registration_limit limit(1);
    EXPECT_TRUE(limit.take(QStringLiteral("2001:db8:1:2::1")));
    EXPECT_FALSE(limit.take(QStringLiteral("2001:db8:1:2:abcd::1")));
    EXPECT_TRUE(limit.take(QStringLiteral("192.0.2.1")));
    EXPECT_FALSE(limit.take(QStringLiteral("::ffff:192.0.2.1")));
}
