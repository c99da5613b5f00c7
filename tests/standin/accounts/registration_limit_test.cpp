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

    EXPECT_TRUE(limit.take(alice, at(0)));
    EXPECT_TRUE(limit.take(alice, at(30)));
    EXPECT_FALSE(limit.take(alice, at(45)));
    EXPECT_TRUE(limit.take(bob, at(45))); // another address has its own share
    EXPECT_FALSE(limit.take(alice, at(59)));
    EXPECT_TRUE(limit.take(alice, at(61))); // the first has left the minute
    EXPECT_FALSE(limit.take(alice, at(62)));
}
