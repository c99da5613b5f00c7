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

TEST(TypedPasswordMasks, APasswordOfOneLetterLeavesTheIDEsOwnTextsReadable)
{
    t_typed_password_masks &masks = typed_password_masks();
    const t_typed_password_masks::t_entry typed = masks.add(QStringLiteral("e"));
    const QStringList own = {
        "Please select a programmer before uploading..", "Uploading Target : Breadboard 328P", "Finished.",
        "Re-connect your board..", "Exit code: -1", "Cannot create the folder \"/home/e\u0301l\u00E9na/projects\"",
        "avrdude: 1024 bytes of flash verified", "avrdude done.  Thank you.",
    };
    for (const QString &text : own)
        EXPECT_EQ(masks.masked(text), text);
    EXPECT_EQ(masks.masked(own), own);
    EXPECT_EQ(masks.masked(QStringLiteral("login refused: password \"E\" is too short")),
              "login refused: password \"********\" is too short");
    EXPECT_EQ(masks.masked(QStringList{"your password:", "e", "end"}), (QStringList{"your password:", "********", "end"}));
}

TEST(TypedPasswordMasks, WhatIsKeptIsNeverChanged)
{
    // A window shows a masked copy; the text it was given (a member's record, an output, a
    // file's contents) keeps every character the server sent, in every form, and so does every
    // copy that shares its characters.
    t_typed_password_masks &masks = typed_password_masks();
    const t_typed_password_masks::t_entry long_one = masks.add(QStringLiteral("Stra\u00DFe_12"));
    const t_typed_password_masks::t_entry short_one = masks.add(QStringLiteral("e"));
    // Held as a record holds what a reply brought: texts made at run time, whose copies share
    // their characters until one of them is changed.
    const char *const sent = "STRASSE_12, Stra\u00ADsse_12, e, stra\u00DFe\u2028_12, caf\u00E9";
    QString kept = QString::fromUtf8(sent);
    QStringList kept_lines = QString::fromUtf8("Stra|sse_12 e||x").split(QLatin1Char('|'));
    QString shared = kept;
    QStringList shared_lines = kept_lines;

    EXPECT_EQ(masks.masked(kept), "********, ********, ********, ********, caf\u00E9");
    EXPECT_EQ(masks.masked(kept_lines), (QStringList{"******** ********", "", "x"}));
    for (const QString *text : {&kept, &shared})
        EXPECT_EQ(*text, QString::fromUtf8(sent));
    for (const QStringList *lines : {&kept_lines, &shared_lines})
        EXPECT_EQ(*lines, (QStringList{"Stra", "sse_12 e", "", "x"}));
}

} // namespace
