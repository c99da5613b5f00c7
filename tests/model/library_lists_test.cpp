// Libraries as the server lists them: the list follows each answer, keeping the objects of the
// libraries that stay.
#include "items_fixtures.h"

#include "fake_ui_services.h"
#include "model/libraries/client_library.h"
#include "model/libraries/library_lists.h"
#include "model/soap_array_search.h"
#include "protocol/soap_records.h"

#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Appends one record to the answer; its file name is the name plus ".a", which the test later
// reads back as the library's root.
void add_record(t_soap_array_system_library &array, const QString &key, const QString &name, bool deleted = false)
{
    t_soap_system_library &record = array.append();
    record.key = key;
    record.name = name;
    record.filename = name + QStringLiteral(".a");
    record.is_deleted = deleted;
}

} // namespace

TEST(LibraryLists, TheListFollowsTheServersAnswer)
{
    FakeUiServices ui;
    // A public library list with no parent node; the fake UI services above take the messages and
    // editor requests it sends.
    t_list_client_library_public list(true, nullptr);
    t_soap_array_system_library first;
    add_record(first, "{a}", "alpha");
    add_record(first, "{b}", "beta");
    add_record(first, "{gone}", "deleted on the server", true);
    // The first fill creates an item for each record not marked deleted, in the answer's order.
    fill_library_list_from_soap(list, first);
    ASSERT_EQ(names_of_items(list), (QStringList{"alpha", "beta"})) << "an element marked deleted is left out";
    // A guarded pointer to beta, so a later check can compare it with the item that survives the
    // second fill.
    QPointer<t_list_able> beta = list.item(1);
    const auto *alpha = qobject_cast<t_client_library *>(list.item(0));
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->root(), "alpha.a");
    EXPECT_EQ(alpha->control_list(), &list);
    EXPECT_EQ(alpha->owner_list(), &list);
    EXPECT_EQ(alpha->image_index(), 20);
    EXPECT_EQ(alpha->editor_class(), "Tfr_library_edit");
    // Each library gets a child list holding a single Depends entry.
    EXPECT_EQ(names_of_items(*alpha->subs()), QStringList{"Depends"});

    // Records the change announcements made from here on; only those for this list are checked
    // below.
    Recorder recorder;
    t_soap_array_system_library second;
    add_record(second, "{c}", "gamma");
    add_record(second, "{b}", "beta renamed");
    add_record(second, "{a}", "alpha", true); // deleted now
    // Second answer: alpha is now deleted, beta stays, gamma is new. The kept item stays ahead of
    // the new one and keeps its old name.
    fill_library_list_from_soap(list, second);
    EXPECT_EQ(names_of_items(list), (QStringList{"beta", "gamma"})) << "a library that stays keeps its object";
    EXPECT_EQ(list.item(0), beta.data());
    QStringList announced;
    for (const Seen &seen : recorder.seen) {
        if (seen.list == &list)
            announced.append(QString::number(int(seen.kind)) + seen.item_name);
    }
    // Each announcement is the change kind's number followed by the item's name: one for removed
    // alpha, one for new gamma, none for the kept beta.
    EXPECT_EQ(announced, (QStringList{"2alpha", "0gamma"}));
}

TEST(LibraryLists, ServiceRecordsCarryTheLibraryBothWays)
{
    t_soap_system_library record;
    record.key = "{k}";
    record.name = "util";
    record.description = "helpers";
    record.header_filename = "util.h";
    record.filename = "lib/util.a";
    record.is_system = true;
    record.is_public = true;
    record.is_ood = true;
    // A library built with a default log callback, filled from the record, renamed, then turned
    // back into a record.
    t_client_library library{t_log_callback()};
    library.from_soap(record);
    EXPECT_EQ(library.root(), "lib/util.a");
    EXPECT_EQ(library.property("header_filename").toString(), "util.h");
    library.set_name("util2");
    // The record made back carries the new name, and every other field as it was read in.
    const auto back = soap_system_library_from(library);
    EXPECT_EQ(back->key, "{k}");
    EXPECT_EQ(back->name, "util2");
    EXPECT_EQ(back->description, "helpers");
    EXPECT_EQ(back->filename, "lib/util.a");
    EXPECT_TRUE(back->is_system);
    EXPECT_TRUE(back->is_ood);
    EXPECT_TRUE(back->is_public) << "an edit does not withdraw a public library";
}

TEST(LibraryLists, SearchesSkipDeletedElements)
{
    t_soap_array_system_library array;
    // The case-insensitive name search compares only the part after the backslash.
    add_record(array, "{a}", "src\\Main.C");
    add_record(array, "{b}", "other.c", true);
    EXPECT_TRUE(soap_array_has_key("{a}", array));
    // Key search is exact, so a key in another letter case does not match.
    EXPECT_FALSE(soap_array_has_key("{A}", array));
    // A deleted record is never found, by key or by name.
    EXPECT_FALSE(soap_array_has_key("{b}", array));
    EXPECT_TRUE(soap_array_has_name("src\\Main.C", array));
    EXPECT_FALSE(soap_array_has_name("main.c", array));
    EXPECT_TRUE(soap_array_has_name_ci("main.c", array)) << "the file-name part, any case";
    EXPECT_FALSE(soap_array_has_name_ci("src\\main.c", array)) << "the given name is taken whole";
    EXPECT_FALSE(soap_array_has_name_ci("other.c", array));
}

TEST(LibraryLists, PublicLibrariesAreShownNeverChanged)
{
    FakeUiServices ui;
    t_list_client_library_public list(true, nullptr);
    t_list_able *library = list.add_item(std::make_unique<t_client_library>(t_log_callback()));
    // The public list refuses editing and explains why in an information text; saving and saving
    // as new are refused too.
    EXPECT_FALSE(list.can_edit(library));
    EXPECT_EQ(ui.texts("information"),
              QStringList{"Libraries shown within the \"system_library\" listing cannot be modified directly.\r\n"
                          "Instead, the user who created the library must modify it from their own private listing "
                          "in \"my_libraries\"."});
    EXPECT_FALSE(list.save_item(library));
    EXPECT_FALSE(list.save_new_item(library));
    // The editor still opens, with the library's edit frame, so the library can be viewed.
    list.edit_item(library);
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    EXPECT_EQ(ui.editor_requests[0].frame_class, "Tfr_library_edit");
    // Deleting gives the general refusal and keeps the item.
    list.delete_item(library);
    EXPECT_EQ(ui.texts("information").last(), "You are not permitted to delete this item.");
    EXPECT_EQ(list.count(), 1);
}
