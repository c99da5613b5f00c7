// The byte budget the stand-in's requests and replies hold: each party kept to its share, waits
// that end when room is given back or the server stops, and the reasons a request is refused.
#include "standin/byte_budget.h"
#include "standin/request_budget.h"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

using namespace standin;

namespace {

using t_taken = t_byte_budget::t_taken;
using t_clock = t_byte_budget::t_clock;

// Far beyond any wait a test means to see end; a wait that should end earlier ends on an event.
t_clock::time_point far_off()
{
    return t_clock::now() + std::chrono::minutes(10);
}

// Waits, at most a minute, until the budget has that many holds waiting for room.
bool waits_become(const t_byte_budget &budget, int count)
{
    const auto limit = t_clock::now() + std::chrono::minutes(1);
    while (budget.waiting() != count) {
        if (t_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

t_budget_hold hold_of(t_byte_budget &budget, const char *party)
{
    return t_budget_hold(budget, [party] { return std::string(party); });
}

} // namespace

TEST(StandinByteBudget, APartyAtItsShareTakesNoNewHoldWhileItsHoldsMayGrow)
{
    // 100 bytes, a share of 25.
    t_byte_budget budget(100);
    t_budget_hold a_small = hold_of(budget, "a");
    t_budget_hold a_large = hold_of(budget, "a");
    t_budget_hold a_more = hold_of(budget, "a");
    t_budget_hold b = hold_of(budget, "b");
    t_budget_hold c = hold_of(budget, "c");

    const struct
    {
        t_budget_hold *hold;
        std::size_t bytes;
        t_taken expected;
        const char *why;
    } steps[] = {
        {&a_small, 20, t_taken::yes, "within the share"},
        {&a_large, 50, t_taken::yes, "below its share a party takes one more, however large"},
        {&a_more, 1, t_taken::over_share, "at its share a party takes no new hold"},
        {&a_large, 60, t_taken::yes, "a hold the party has may grow past the share"},
        {&b, 30, t_taken::over_budget, "another party finds only what is left"},
        {&b, 20, t_taken::yes, "and takes that"},
        {&a_more, 1, t_taken::over_budget, "a full budget is named before a full share"},
        {&c, 101, t_taken::over_budget, "more than the whole budget"},
        {&a_large, 10, t_taken::yes, "a hold gives back what it no longer needs"},
        {&c, 25, t_taken::yes, "which another party then finds"},
    };
    for (const auto &step : steps)
        EXPECT_EQ(step.hold->hold(step.bytes), step.expected) << step.why;
    EXPECT_EQ(budget.held_by("a"), 30u);
    EXPECT_EQ(budget.held_by("b"), 20u);
    EXPECT_EQ(budget.held_bytes(), 75u);
    EXPECT_EQ(budget.peak_bytes(), 100u);
    EXPECT_EQ(a_more.held_bytes(), 0u) << "a refused hold keeps what it held";
}

TEST(StandinByteBudget, AWaitForRoomEndsWhenRoomIsGivenBackItsHolderGivesUpOrTheServerStops)
{
    t_byte_budget budget(100);
    t_budget_hold holder = hold_of(budget, "a");
    ASSERT_EQ(holder.hold(80), t_taken::yes);

    // More than the whole budget is refused at once, however long it might wait.
    t_budget_hold too_large = hold_of(budget, "b");
    const auto asked = t_clock::now();
    EXPECT_EQ(too_large.hold(101, far_off()), t_taken::over_budget);
    EXPECT_LT(t_clock::now() - asked, std::chrono::minutes(1));

    t_budget_hold waiter = hold_of(budget, "b");
    auto waited = std::async(std::launch::async, [&] { return waiter.hold(50, far_off()); });
    ASSERT_TRUE(waits_become(budget, 1));
    holder.hold(0);
    ASSERT_EQ(waited.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(waited.get(), t_taken::yes);
    EXPECT_EQ(budget.held_bytes(), 50u);

    // A holder that gives up is asked again within a second or so, and its wait ends.
    std::atomic<bool> gone{false};
    t_budget_hold given_up = hold_of(budget, "c");
    auto abandoned =
        std::async(std::launch::async, [&] { return given_up.hold(60, far_off(), [&] { return gone.load(); }); });
    ASSERT_TRUE(waits_become(budget, 1));
    gone = true;
    ASSERT_EQ(abandoned.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(abandoned.get(), t_taken::over_budget);
    EXPECT_EQ(budget.waiting(), 0);

    t_budget_hold stopped = hold_of(budget, "c");
    auto ended = std::async(std::launch::async, [&] { return stopped.hold(60, far_off()); });
    ASSERT_TRUE(waits_become(budget, 1));
    budget.stop_waits();
    ASSERT_EQ(ended.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_EQ(ended.get(), t_taken::over_budget);
    EXPECT_EQ(budget.waiting(), 0);
}

TEST(StandinRequestHold, ARequestIsRefusedWithTheReasonThatKeptItsRoom)
{
    constexpr std::size_t megabyte = 1024 * 1024;
    t_byte_budget budget(default_request_budget_bytes);
    const auto now = t_clock::now;

    // 20 MB take 40 MB and a quarter of a megabyte: past the address's share of 40 MB.
    t_request_hold first(budget, "127.0.0.2");
    ASSERT_TRUE(first.hold_request(20 * megabyte, now()));
    EXPECT_EQ(budget.held_by(t_request_hold::party_of("127.0.0.2")), 40 * megabyte + 256 * 1024);

    t_request_hold same_address(budget, "127.0.0.2");
    EXPECT_FALSE(same_address.hold_request(megabyte, now()));
    EXPECT_EQ(same_address.refusal(),
              "The server is busy: requests of 40 MB from your address are being read. Try again in a moment.");
    EXPECT_TRUE(same_address.hold_request(64 * 1024, now())) << "a short request takes nothing";

    // Other addresses share what is left: 15.25 MB once these two hold theirs.
    t_request_hold second_address(budget, "127.0.0.3");
    EXPECT_TRUE(second_address.hold_request(20 * megabyte, now()));
    t_request_hold third_address(budget, "127.0.0.4");
    EXPECT_TRUE(third_address.hold_request(32 * megabyte, now()));
    t_request_hold fourth_address(budget, "127.0.0.5");
    EXPECT_FALSE(fourth_address.hold_request(8 * megabyte, now()));
    EXPECT_EQ(fourth_address.refusal(),
              "The server is busy: requests of 160 MB are being read. Try again in a moment.");

    // A tree grows past its room while the budget has more, then is refused for good.
    EXPECT_TRUE(second_address.hold_tree(30 * megabyte));
    EXPECT_FALSE(second_address.hold_tree(200 * megabyte));
    EXPECT_TRUE(second_address.refused());
    EXPECT_FALSE(second_address.hold_tree(31 * megabyte)) << "though the budget has room for it";

    for (t_request_hold *hold : {&first, &second_address, &third_address})
        hold->release();
    EXPECT_EQ(budget.held_bytes(), 0u);
}
