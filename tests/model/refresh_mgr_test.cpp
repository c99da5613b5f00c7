/*
 * Tests a refresh manager and its subscriptions. Each subscription is registered with at most one
 * manager. Its notify callback is run by broadcast, and its optional claim callback is asked by
 * find_claimed, both going from the last registered to the first. The tests check what happens
 * when a callback unregisters, frees or registers a subscription during a broadcast, or throws.
 * They also check destroying subscriptions and managers in either order.
 */
#include "model/refresh_mgr.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Three subscriptions A, B, C registered in that order on a private manager; each writes
// its letter into the log when notified.
class RefreshMgrTest : public ::testing::Test
{
protected:
    // Each callback captures the fixture and the name's string literal, which lives for the whole
    // program.
    void SetUp() override
    {
        for (const char *name : {"A", "B", "C"}) {
            auto subscription = std::make_unique<t_frame_notifiable>(
                [this, name](t_list_of_nodes *, t_list_able *, t_change_kind) { log += QLatin1String(name); });
            subscription->register_with(manager);
            subs.push_back(std::move(subscription));
        }
    }

    // Returns a reference, so it must not be called for a slot already reset.
    t_frame_notifiable &sub(int index) { return *subs[size_t(index)]; }

    t_refresh_mgr manager;
    // Declared after the manager, so these subscriptions are destroyed first, while the manager
    // still exists; resetting a slot destroys that subscription and removes it from the manager.
    std::vector<std::unique_ptr<t_frame_notifiable>> subs;
    QString log;
};

TEST_F(RefreshMgrTest, BroadcastCallsTheLastRegisteredFirst)
{
    manager.broadcast(nullptr, nullptr, t_change_kind::added);
    EXPECT_EQ(log, QStringLiteral("CBA"));
}

// What subscriber B does to the subscriptions while it is being notified, and who is called.
struct ChangeDuringBroadcast
{
    const char *what;
    int target;       // index of the subscription B acts on
    bool destroy;     // free it (RAII) instead of unregistering it
    const char *expected;
};

// Lets gtest print a parameter as its description in failure messages.
void PrintTo(const ChangeDuringBroadcast &c, std::ostream *os)
{
    *os << c.what;
}

class RefreshMgrChangeTest : public RefreshMgrTest, public ::testing::WithParamInterface<ChangeDuringBroadcast>
{};

TEST_P(RefreshMgrChangeTest, RemovalDuringBroadcastSkipsOnlyTheRemoved)
{
    const ChangeDuringBroadcast &c = GetParam();
    // B's new callback logs B and then removes the target, either by unregistering it or by
    // destroying it.
    sub(1).set_notify_callback([this, &c](t_list_of_nodes *, t_list_able *, t_change_kind) {
        log += QLatin1Char('B');
        if (c.destroy)
            subs[size_t(c.target)].reset();
        else
            sub(c.target).unregister();
    });
    manager.broadcast(nullptr, nullptr, t_change_kind::removed);
    EXPECT_EQ(log, QLatin1String(c.expected)) << c.what;
    // Whatever B removed, two of the three stay registered.
    EXPECT_EQ(manager.count(), 2) << c.what;
}

// With A as target: C runs, then B removes A before its turn, so the log ends at CB. Removing C,
// already called, still gives CBA.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshMgrChangeTest,
    ::testing::Values(ChangeDuringBroadcast{"B unregisters itself", 1, false, "CBA"},
                      ChangeDuringBroadcast{"B frees itself", 1, true, "CBA"},
                      ChangeDuringBroadcast{"B unregisters A, not yet called", 0, false, "CB"},
                      ChangeDuringBroadcast{"B frees A, not yet called", 0, true, "CB"},
                      ChangeDuringBroadcast{"B unregisters C, already called", 2, false, "CBA"}),
    named_by(&ChangeDuringBroadcast::what));

TEST_F(RefreshMgrTest, SubscriptionRegisteredDuringBroadcastWaitsForTheNextOne)
{
    t_frame_notifiable late([this](t_list_of_nodes *, t_list_able *, t_change_kind) { log += QLatin1Char('D'); });
    sub(1).set_notify_callback([&](t_list_of_nodes *, t_list_able *, t_change_kind) {
        log += QLatin1Char('B');
        // D registers during the pass, so that pass skips it. The next broadcast calls D first, as
        // the last registered.
        late.register_with(manager);
    });
    manager.broadcast(nullptr, nullptr, t_change_kind::changed);
    EXPECT_EQ(log, QStringLiteral("CBA"));
    log.clear();
    manager.broadcast(nullptr, nullptr, t_change_kind::changed);
    EXPECT_EQ(log, QStringLiteral("DCBA")); // registering D again changes nothing
}

TEST_F(RefreshMgrTest, ErrorInCallbackEndsTheBroadcastAndReachesTheAnnouncer)
{
    sub(1).set_notify_callback([](t_list_of_nodes *, t_list_able *, t_change_kind) { throw std::runtime_error("x"); });
    // The exception leaves broadcast and reaches the caller, so A is never called.
    EXPECT_THROW(manager.broadcast(nullptr, nullptr, t_change_kind::added), std::runtime_error);
    EXPECT_EQ(log, QStringLiteral("C"));
}

TEST_F(RefreshMgrTest, FindClaimedAsksFromTheLastAndStopsAtTheFirstClaim)
{
    QString asked;
    auto claimer = [&](const char *name) {
        // Each claimer records its name and claims every item, so the first one asked ends the
        // search.
        return [&asked, name](t_list_able *) {
            asked += QLatin1String(name);
            return true;
        };
    };
    sub(0).set_claim_callback(claimer("A"));
    sub(1).set_claim_callback(claimer("B"));
    EXPECT_TRUE(manager.find_claimed(nullptr));
    EXPECT_EQ(asked, QStringLiteral("B")); // C has no claim callback and never claims
}

TEST(RefreshMgr, NothingRegisteredOrNoCallbacks)
{
    t_refresh_mgr manager;
    EXPECT_FALSE(manager.find_claimed(nullptr));
    t_frame_notifiable silent;
    silent.register_with(manager);
    // A subscription without callbacks is passed over silently by broadcast and never claims.
    manager.broadcast(nullptr, nullptr, t_change_kind::added); // notified silently
    EXPECT_FALSE(silent.claims(nullptr));
    EXPECT_FALSE(manager.find_claimed(nullptr));
}

TEST(RefreshMgr, SubscriptionsAndManagersMayGoInEitherOrder)
{
    auto manager = std::make_unique<t_refresh_mgr>();
    t_frame_notifiable kept;
    {
        t_frame_notifiable gone;
        gone.register_with(*manager);
        kept.register_with(*manager);
        EXPECT_EQ(manager->count(), 2);
    }
    EXPECT_EQ(manager->count(), 1);
    // Destroying the manager first clears the kept subscription's link to it.
    manager.reset();
    EXPECT_EQ(kept.manager(), nullptr); // its destructor must not reach the freed manager

    t_refresh_mgr first;
    t_refresh_mgr second;
    kept.register_with(first);
    kept.register_with(second); // moves: never in two managers
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(second.count(), 1);
}

} // namespace
