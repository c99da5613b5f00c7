// The members' store finds libraries by key through an index: it must keep pointing at the
// right record as libraries are added, replaced and removed from anywhere in the list.
#include "standin/accounts/store_state.h"

#include <gtest/gtest.h>

namespace {

standin::t_library_record library(const QString &key, const QString &name)
{
    standin::t_library_record record;
    record.key = key;
    record.owner_key = QStringLiteral("{owner}");
    record.name = name;
    return record;
}

} // namespace

TEST(StandinStoreState, LibrariesAreFoundByKeyAfterEveryAdditionReplacementAndRemoval)
{
    standin::t_store_state state;
    for (int i = 0; i < 6; ++i)
        state.put_library(library(QStringLiteral("{lib-%1}").arg(i), QStringLiteral("first %1").arg(i)));
    state.put_library(library(QStringLiteral("{lib-3}"), QStringLiteral("replaced")));
    state.remove_library(QStringLiteral("{lib-1}")); // the ones after it move up
    state.remove_library(QStringLiteral("{lib-5}")); // the last
    state.remove_library(QStringLiteral("{none}"));
    state.put_library(library(QStringLiteral("{lib-1}"), QStringLiteral("back")));

    const struct
    {
        const char *key;
        const char *name; // null: not there
    } expected[] = {{"{lib-0}", "first 0"}, {"{lib-1}", "back"},  {"{lib-2}", "first 2"},
                    {"{lib-3}", "replaced"}, {"{lib-4}", "first 4"}, {"{lib-5}", nullptr}};
    for (const auto &entry : expected) {
        const QString key = QLatin1String(entry.key);
        const standin::t_library_record *found = state.library_by_key(key);
        if (!entry.name) {
            EXPECT_EQ(found, nullptr) << entry.key;
            EXPECT_EQ(state.library_position(key), -1) << entry.key;
            continue;
        }
        ASSERT_NE(found, nullptr) << entry.key;
        EXPECT_EQ(found->name, QLatin1String(entry.name));
        ASSERT_GE(state.library_position(key), 0);
        EXPECT_EQ(state.libraries.at(state.library_position(key)).key, key);
    }
    EXPECT_EQ(state.libraries.size(), 5);
}
