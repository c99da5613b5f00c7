// The registry of typed passwords masks with every mask an entry holds, and with none once the
// entry is gone.
#include "model/typed_password_masks.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(TypedPasswordMasks, MaskWhatTheLiveEntriesHold)
{
    t_typed_password_masks &masks = typed_password_masks();
    const QString text = QStringLiteral("alice: Open_sesame_7, bob: BOB_SECRET");
    const int before = masks.count();
    std::optional<t_typed_password_masks::t_entry> alice = masks.add(QStringLiteral("Open_sesame_7"));
    EXPECT_EQ(masks.masked(text), "alice: ********, bob: BOB_SECRET");
    {
        const t_typed_password_masks::t_entry bob = masks.add(QStringLiteral("bob_secret"));
        EXPECT_EQ(masks.masked(text), "alice: ********, bob: ********");
        EXPECT_EQ(masks.masked(QStringList{"bob: BOB_SE", "CRET"}), QStringList{"bob: ********"});
    }
    EXPECT_EQ(masks.masked(text), "alice: ********, bob: BOB_SECRET") << "bob's entry is gone";

    // An entry handed on keeps its mask; one given a new value drops the old.
    t_typed_password_masks::t_entry kept = std::move(*alice);
    alice.reset();
    EXPECT_EQ(masks.masked(text), "alice: ********, bob: BOB_SECRET");
    kept = masks.add(QStringLiteral("bob_secret"));
    EXPECT_EQ(masks.masked(text), "alice: Open_sesame_7, bob: ********");
    const t_typed_password_masks::t_entry empty = masks.add(QString());
    EXPECT_EQ(masks.count(), before + 1) << "an empty password holds nothing";
    kept = t_typed_password_masks::t_entry();
    EXPECT_EQ(masks.count(), before);
    EXPECT_EQ(masks.masked(text), text);
}

TEST(TypedPasswordMasks, APasswordThatHoldsAnotherIsMaskedWhole)
{
    // The new password extends the one the account logged in with: whichever came first, the
    // longer is masked whole and nothing of it shows.
    t_typed_password_masks &masks = typed_password_masks();
    for (const bool longer_first : {false, true}) {
        SCOPED_TRACE(longer_first ? "the longer first" : "the shorter first");
        std::optional<t_typed_password_masks::t_entry> first = masks.add(longer_first ? "Secret_12" : "Secret_1");
        const t_typed_password_masks::t_entry second = masks.add(longer_first ? "Secret_1" : "Secret_12");
        EXPECT_EQ(masks.masked(QStringLiteral("old: Secret_1, new: Secret_12")), "old: ********, new: ********");
    }
}

} // namespace
