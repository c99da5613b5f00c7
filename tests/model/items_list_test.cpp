/*
 * Unit tests for the object-model list of nodes. They cover case-insensitive lookup by key and
 * name (including the key index of long lists and the error raised on a miss), unique name
 * generation, and pruning against server answer records. They also cover building node paths and
 * the added, changed and removed announcements seen through the refresh manager, with their order
 * relative to appending, removing and freeing items. Most announcement tests create the Recorder
 * only after setup, so it records just the step under test. Parameterized suites feed tables of
 * cases through the shared ItemListTest fixture.
 */
#include "items_fixtures.h"

#include "case_name.h"
#include "fake_ui_services.h"
#include "tables/quorbix_error.h"
#include "protocol/soap_records.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Fixture base for every test here, including the parameterized suites, so each test body runs
// with its own FakeUiServices instance.
class ItemListTest : public ::testing::Test
{
protected:
    // Constructed before and destroyed after each test body; the tests never touch it directly.
    FakeUiServices ui;
};

// ---- Lookup ----

struct KeyCase
{
    // Case label, used to name each instantiated test.
    const char *what;
    // Key given to the wanted item.
    const char *stored;
    // Key passed to find_by_key.
    const char *asked;
    // True when the lookup must return the wanted item, false when it must throw t_error.
    bool found;
};

// Lets gtest describe a failing case as its stored and asked keys instead of raw bytes.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.stored << " asked as " << c.asked;
}

class FindByKeyTest : public ItemListTest, public ::testing::WithParamInterface<KeyCase>
{};

TEST_P(FindByKeyTest, KeysMatchWithoutRegardToAsciiCase)
{
    const KeyCase &c = GetParam();
    t_list_of_nodes list(true, nullptr);
    // A decoy item goes first so a match cannot come from simply answering the first item.
    list.add_item(make_item(QStringLiteral("other"), QStringLiteral("o")));
    t_list_able *wanted = list.add_item(make_item(QString::fromUtf8(c.stored), QStringLiteral("w")));
    if (c.found) {
        EXPECT_EQ(list.find_by_key(QString::fromUtf8(c.asked)), wanted);
    } else {
        EXPECT_THROW(list.find_by_key(QString::fromUtf8(c.asked)), t_error);
    }
}

// The fourth argument names each instantiated case after its what text.
INSTANTIATE_TEST_SUITE_P(Cases, FindByKeyTest,
                         ::testing::Values(KeyCase{"upper case asked in lower", "ABC", "abc", true},
                                           KeyCase{"lower case asked in upper", "abc", "ABC", true},
                                           KeyCase{"mixed case and signs", "{a1-Bc}", "{A1-bC}", true},
                                           KeyCase{"a longer key", "abc", "abcd", false},
                                           // only ASCII folds
                                           KeyCase{"letters beyond ASCII", "\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", false}),
                         named_by(&KeyCase::what));

TEST_F(ItemListTest, KeyMissReportsAndRaisesTheFixedText)
{
    // NamedList supplies the class name that the miss message quotes after "in".
    NamedList list(true, QStringLiteral("t_list_board"));
    QStringList reported;
    list.set_on_error([&](const QString &text) { reported.append(text); });
    list.add_item(make_item(QStringLiteral("k1"), QStringLiteral("first")));
    list.add_item(make_item(QStringLiteral("k2"), QStringLiteral("second")));

    // Traced from the two items: the message holds the asked key, the class name, "\n\r", then
    // only the last item's key and name, k2 and second.
    const QString expected = QStringLiteral("object not located in list: [x] in t_list_board\n\r[k2],[second]");
    try {
        list.find_by_key(QStringLiteral("x"));
        FAIL() << "a miss must raise";
    } catch (const t_error &error) {
        EXPECT_EQ(error.text(), expected);
    }
    // The same text also goes once to the on_error callback before the throw.
    EXPECT_EQ(reported, QStringList{expected});

    NamedList empty(true, QStringLiteral("t_list_board"));
    try {
        empty.find_by_key(QStringLiteral("x"));
        FAIL() << "a miss must raise";
    } catch (const t_error &error) {
        // With no items the message ends right after "\n\r".
        EXPECT_EQ(error.text(), QStringLiteral("object not located in list: [x] in t_list_board\n\r"));
    }
}

TEST_F(ItemListTest, FindByNameIgnoresCaseAndAnswersNoneOnAMiss)
{
    t_list_of_nodes list(true, nullptr);
    t_list_able *first = list.add_item(make_item(QStringLiteral("1"), QStringLiteral("Blink")));
    list.add_item(make_item(QStringLiteral("2"), QStringLiteral("BLINK")));
    // Both names fold to the same text; the earlier item is returned. A prefix such as "blin" does
    // not match, and a miss yields nullptr rather than throwing.
    EXPECT_EQ(list.find_by_name(QStringLiteral("bLiNk")), first); // the first match wins
    EXPECT_EQ(list.find_by_name(QStringLiteral("blin")), nullptr);
}

// Long lists answer from an index of their keys; it must answer as the walk from the first
// item would, whatever happened to the list and its items since.
TEST_F(ItemListTest, LongListsFindTheFirstItemOfAKeyAfterEveryChange)
{
    t_list_of_nodes list(true, nullptr);
    std::vector<t_list_able *> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(list.add_item(make_item(QStringLiteral("key%1").arg(i), QStringLiteral("n%1").arg(i))));
    // Forty items exceed the short-list walk, so this and every later lookup exercise the key
    // index.
    EXPECT_EQ(list.find_by_key(QStringLiteral("KEY7")), items[7]);

    // KEY7 equals key7 once case is folded, making a duplicate that sits after items[7].
    t_list_able *twin = list.add_item(make_item(QStringLiteral("KEY7"), QStringLiteral("twin")));
    EXPECT_EQ(list.find_by_key(QStringLiteral("key7")), items[7]) << "an appended twin does not win";
    // Rekeying an existing item must move it into the index ahead of the later holders of key7.
    items[3]->set_key(QStringLiteral("key7"));
    EXPECT_EQ(list.find_by_key(QStringLiteral("key7")), items[3]) << "an earlier item took the key";
    // find_key answers nullptr on a miss, where find_by_key throws.
    EXPECT_EQ(list.find_key(QStringLiteral("key3")), nullptr);
    list.remove_item(items[3]);
    list.remove_item(items[7]);
    // With both earlier holders removed, the appended twin is now the first item carrying key7.
    EXPECT_EQ(list.find_by_key(QStringLiteral("key7")), twin);
    EXPECT_THROW(list.find_by_key(QStringLiteral("key3")), t_error);

    t_soap_named_item record;
    record.key = QStringLiteral("{renamed}");
    // A key that arrives through a server record must update the index as set_key does.
    twin->assign_from_soap(record);
    EXPECT_EQ(list.find_key(QStringLiteral("{RENAMED}")), twin);
    EXPECT_EQ(list.find_key(QStringLiteral("key7")), nullptr);

    // An item in several lists is found by its new key in each.
    t_list_of_nodes referring(false, nullptr);
    // A non-owning list of twenty items that owning list also holds.
    for (int i = 10; i < 30; ++i)
        referring.add_item(items[size_t(i)]);
    EXPECT_EQ(referring.find_by_key(QStringLiteral("key12")), items[12]);
    // One set_key must reach the index of every list holding the item.
    items[12]->set_key(QStringLiteral("moved"));
    EXPECT_EQ(referring.find_key(QStringLiteral("moved")), items[12]);
    EXPECT_EQ(list.find_key(QStringLiteral("moved")), items[12]);
}

TEST_F(ItemListTest, AQuietAppendAnnouncesNothingAndLeavesTheOwnerList)
{
    t_list_of_nodes owning(true, nullptr);
    t_list_of_nodes referring(false, nullptr);
    Recorder recorder;
    // append_item adds without announcing.
    t_list_able *item = owning.append_item(make_item(QStringLiteral("k"), QStringLiteral("a")));
    referring.add_item(item);
    owning.append_item(make_item(QStringLiteral("k2"), QStringLiteral("b")));
    // The only added announcement is the referring list's add_item for "a"; neither append
    // produced one.
    EXPECT_EQ(recorder.names(t_change_kind::added), std::vector<QString>{"a"}) << "only the add";
    // owner_list follows the last add_item, even into a list that does not own the item.
    EXPECT_EQ(item->owner_list(), &referring);
    EXPECT_EQ(owning.count(), 2);
    // The owning list still holds and finds the item, here with the key asked in upper case.
    EXPECT_EQ(owning.find_by_key(QStringLiteral("K")), item);
}

struct UniqueNameCase
{
    const char *what;
    std::vector<const char *> names;
    const char *expected;
};

void PrintTo(const UniqueNameCase &c, std::ostream *os)
{
    *os << c.expected;
}

class UniqueNameTest : public ItemListTest, public ::testing::WithParamInterface<UniqueNameCase>
{};

// Numbering starts at 1 and compares names without case; the bare name is never offered. Example:
// UNTITLED_1, untitled_2 and untitled_4 leave 3 as the first free number, giving untitled_3.
TEST_P(UniqueNameTest, FirstFreeNumberedName)
{
    t_list_of_nodes list(true, nullptr);
    for (const char *name : GetParam().names)
        list.add_item(make_item(QString(), QString::fromLatin1(name)));
    EXPECT_EQ(list.unique_name(QStringLiteral("untitled")), QLatin1String(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, UniqueNameTest,
                         ::testing::Values(UniqueNameCase{"an empty list", {}, "untitled_1"},
                                           UniqueNameCase{"the bare name taken", {"untitled"}, "untitled_1"},
                                           UniqueNameCase{"the first number taken", {"untitled_1"}, "untitled_2"},
                                           UniqueNameCase{"a gap in any letter case", {"UNTITLED_1", "untitled_2", "untitled_4"},
                                                          "untitled_3"}),
                         named_by(&UniqueNameCase::what));

// ---- Announcements and ownership ----

TEST_F(ItemListTest, AddAnnouncesAfterAppendingAndBecomesTheOwnerList)
{
    t_list_of_nodes list(true, nullptr);
    // Created after the list so only the add below is recorded.
    Recorder recorder;
    t_list_able *item = list.add_item(make_item(QStringLiteral("k"), QStringLiteral("a")));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].list, &list);
    EXPECT_EQ(recorder.seen[0].item, item);
    EXPECT_EQ(recorder.seen[0].kind, t_change_kind::added);
    // item_in_list is true, so the announcement came after the item was appended.
    EXPECT_TRUE(recorder.seen[0].item_in_list);
    EXPECT_EQ(item->owner_list(), &list);

    // notify_changed announces the same item with the changed kind.
    list.notify_changed(item);
    EXPECT_EQ(recorder.seen.back().kind, t_change_kind::changed);
}

TEST_F(ItemListTest, RemoveAnnouncesBeforeTakingOutAndFreesOnlyOwnedItems)
{
    t_list_of_nodes owning(true, nullptr);
    t_list_of_nodes referring(false, nullptr);
    auto kept = make_item(QStringLiteral("k2"), QStringLiteral("kept"));
    // QPointer turns null when the item is destroyed, so the free can be checked without reading
    // freed memory.
    QPointer<t_list_able> owned = owning.add_item(make_item(QStringLiteral("k1"), QStringLiteral("owned")));
    referring.add_item(kept.get());
    // Created after setup so the two adds are not recorded.
    Recorder recorder;

    EXPECT_TRUE(owning.remove_item(owned));
    EXPECT_TRUE(referring.remove_item(kept.get()));
    ASSERT_EQ(recorder.seen.size(), 2u);
    for (const Seen &seen : recorder.seen) {
        EXPECT_EQ(seen.kind, t_change_kind::removed);
        EXPECT_TRUE(seen.item_in_list); // subscribers can still look at the item
    }
    EXPECT_EQ(recorder.seen[0].item_name, QStringLiteral("owned"));
    // The owning list freed its item; kept is still alive because the referring list does not own
    // it.
    EXPECT_TRUE(owned.isNull());
    EXPECT_EQ(referring.count(), 0);
    // Removing an item that is not present returns false.
    EXPECT_FALSE(referring.remove_item(kept.get())); // absent: nothing announced
    EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST_F(ItemListTest, DestroyingAnOwningListAnnouncesEachItemOnceLastFirstBeforeItIsFreed)
{
    // Held in a unique_ptr so the list can be destroyed while the Recorder is still subscribed.
    auto list = std::make_unique<t_list_of_nodes>(true, nullptr);
    std::vector<QPointer<t_list_able>> items;
    for (const char *name : {"a", "b", "c"})
        items.emplace_back(list->add_item(make_item(QString(), QLatin1String(name))));
    Recorder recorder;
    list.reset();
    // Items are announced last first: c, b, a.
    EXPECT_EQ(recorder.names(t_change_kind::removed), (std::vector<QString>{"c", "b", "a"}));
    EXPECT_EQ(recorder.seen.size(), 3u);
    for (const Seen &seen : recorder.seen)
        EXPECT_TRUE(seen.item_in_list);
    for (const auto &item : items)
        EXPECT_TRUE(item.isNull());
}

TEST_F(ItemListTest, DestroyingAReferringListAnnouncesNothingAndFreesNothing)
{
    t_list_of_nodes owner(true, nullptr);
    auto referring = std::make_unique<t_list_of_nodes>(false, nullptr);
    t_list_able *item = owner.add_item(make_item(QString(), QStringLiteral("a")));
    referring->add_item(item);
    Recorder recorder;
    // Destroying a list that does not own its items neither announces nor frees them.
    referring.reset();
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(owner.item(0)->name(), QStringLiteral("a"));
    // The item's owner_list is cleared because that list was the last one it was added to.
    EXPECT_EQ(item->owner_list(), nullptr); // it was last added to the list that went
}

TEST_F(ItemListTest, FreedItemLeavesEveryListThatReferredToIt)
{
    auto owner = std::make_unique<t_list_of_nodes>(true, nullptr);
    t_list_of_nodes referring(false, nullptr);
    t_list_of_nodes other(false, nullptr);
    t_list_able *item = owner->add_item(make_item(QString(), QStringLiteral("shared")));
    referring.add_item(item);
    other.add_item(item);
    Recorder recorder;

    // Freeing the item through its owning list also takes it out of both referring lists.
    owner->remove_item(item);
    EXPECT_EQ(referring.count(), 0);
    EXPECT_EQ(other.count(), 0);
    ASSERT_EQ(recorder.seen.size(), 3u); // one removal per list, all before the free
    for (const Seen &seen : recorder.seen) {
        EXPECT_EQ(seen.item_name, QStringLiteral("shared"));
        EXPECT_TRUE(seen.item_in_list);
    }

    // An item its maker frees directly drops out of the lists that refer to it.
    auto loose = make_item(QString(), QStringLiteral("loose"));
    // An item owned by no list, held here only by a unique_ptr.
    referring.add_item(loose.get());
    // Freeing it outside any owning list still drops it from the referring list.
    loose.reset();
    EXPECT_EQ(referring.count(), 0);
}

TEST_F(ItemListTest, RemoveAllGoesFromTheLastToTheFirst)
{
    t_list_of_nodes list(true, nullptr);
    for (const char *name : {"a", "b", "c"})
        list.add_item(make_item(QString(), QLatin1String(name)));
    Recorder recorder;
    // Same last-to-first order as destroying an owning list.
    list.remove_all();
    EXPECT_EQ(recorder.names(t_change_kind::removed), (std::vector<QString>{"c", "b", "a"}));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(ItemListTest, SubscriberRemovingTheSameItemDuringTheAnnouncementIsSafe)
{
    t_list_of_nodes list(true, nullptr);
    t_list_able *item = list.add_item(make_item(QString(), QStringLiteral("a")));
    // This subscriber removes the item again while the outer removal is still announcing it.
    t_frame_notifiable eager([&](t_list_of_nodes *changed, t_list_able *subject, t_change_kind kind) {
        if (kind == t_change_kind::removed && changed->contains(subject))
            changed->remove_item(subject);
    });
    eager.register_with(refresh_manager());
    // The outer call still reports success, and the list ends empty.
    EXPECT_TRUE(list.remove_item(item));
    EXPECT_EQ(list.count(), 0);
}

// ---- Pruning against a server answer ----

std::unique_ptr<t_soap_array_system_library> answer(std::initializer_list<std::pair<const char *, bool>> entries)
{
    // Each record gets the text as both key and name, with its deleted flag.
    auto records = std::make_unique<t_soap_array_system_library>();
    for (const auto &[text, deleted] : entries) {
        t_soap_system_library &record = records->append();
        record.key = QLatin1String(text);
        record.name = QLatin1String(text);
        record.is_deleted = deleted;
    }
    return records;
}

TEST_F(ItemListTest, RemoveKeysNotInKeepsOnlyKeysOfLiveRecords)
{
    t_list_of_nodes list(true, nullptr);
    for (const char *key : {"live", "deleted", "gone", "CASE"})
        list.add_item(make_item(QLatin1String(key), QLatin1String(key)));
    Recorder recorder;
    // Deleted records count as absent. CASE goes although the answer holds case, so this
    // comparison keeps case, unlike find_by_key. Removal runs from the last item back.
    list.remove_keys_not_in(*answer({{"live", false}, {"deleted", true}, {"case", false}}));
    EXPECT_EQ(recorder.names(t_change_kind::removed), (std::vector<QString>{"CASE", "gone", "deleted"}));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.item(0)->key(), QStringLiteral("live"));
}

TEST_F(ItemListTest, RemoveNamesNotInTouchesOnlyTheGivenClass)
{
    t_list_of_nodes list(true, nullptr);
    list.add_item(make_item(QString(), QStringLiteral("plain")));
    list.add_item(make_node(QStringLiteral("folder")));
    list.add_item(make_node(QStringLiteral("kept")));
    // Only t_container items are checked: plain survives though absent from the answer, folder is
    // removed, kept stays.
    list.remove_names_not_in<t_container>(*answer({{"kept", false}}));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->name(), QStringLiteral("plain"));
    EXPECT_EQ(list.item(1)->name(), QStringLiteral("kept"));
}

// ---- Paths ----

TEST_F(ItemListTest, NodePathFollowsOwnerListsUpToTenLevels)
{
    // root/n1/.../n11/leaf, each node holding the next in an owning child list.
    std::vector<std::unique_ptr<t_list_of_nodes>> lists;
    // Thirteen nodes result: chain[0] is root, chain[1] to chain[11] are n1 to n11, and chain[12]
    // is leaf.
    auto root = make_node(QStringLiteral("root"));
    t_container *parent = root.get();
    std::vector<t_list_able *> chain{root.get()};
    for (int i = 1; i <= 12; ++i) {
        // Each child list is built with its parent node and set as that node's subs, so node_path
        // can climb through owner lists.
        lists.push_back(std::make_unique<t_list_of_nodes>(true, parent));
        parent->set_subs(lists.back().get());
        const QString name = i == 12 ? QStringLiteral("leaf") : QStringLiteral("n%1").arg(i);
        parent = lists.back()->add_item(make_node(name));
        chain.push_back(parent);
    }

    EXPECT_EQ(t_node_able::node_path(root.get()), QStringLiteral("root"));
    // Names are joined with "/" from the top ancestor down to the node.
    EXPECT_EQ(t_node_able::node_path(chain[2]), QStringLiteral("root/n1/n2"));
    EXPECT_EQ(t_node_able::node_path(chain[9]), QStringLiteral("root/n1/n2/n3/n4/n5/n6/n7/n8/n9"));
    // Exactly ten ancestors: the limit is reached even though the chain ends there.
    EXPECT_EQ(t_node_able::node_path(chain[10]), QStringLiteral("***root/n1/n2/n3/n4/n5/n6/n7/n8/n9/n10"));
    // leaf has eleven ancestors: only ten are followed, so root and n1 drop out and "***" marks
    // the cut.
    EXPECT_EQ(t_node_able::node_path(chain[12]), QStringLiteral("***n2/n3/n4/n5/n6/n7/n8/n9/n10/n11/leaf"));

    chain[12]->set_name(QStringLiteral("trail//"));
    chain[11]->set_name(QStringLiteral("x"));
    // The trailing slashes of "trail//" do not appear in the path.
    EXPECT_TRUE(t_node_able::node_path(chain[12]).endsWith(QStringLiteral("/x/trail")));

    // Children go before the nodes they point back to.
    for (auto it = lists.rbegin(); it != lists.rend(); ++it)
        it->reset();
}

} // namespace
