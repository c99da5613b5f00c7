// An administrator's edits of compilers, architectures and boards against the stand-in, which
// checks the right on its side: the client's catalogue is the stand-in's, pulled over
// loopback, and the accounts hold sessions of real logins.
#include "fake_account.h"

#include "server/client_installed_data_class.h"
#include "server/klient_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/refresh_mgr.h"
#include "protocol/soap_records.h"
#include "standin/catalogue/fixture_catalogue.h"

#include "case_name.h"
#include "fake_ui_services.h"
#include "service/service_fixture.h"
#include "temp_home.h"

#include <QPointer>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One notification the watcher received: the list it concerned, the item and the kind of change.
struct Announcement
{
    t_list_of_nodes *list;
    t_list_able *item;
    t_change_kind kind;
};

const char *const update_operations[] = {"exec_update_compiler", "exec_update_architecture", "exec_update_board",
                                         "exec_modify_named_item"};

class CatalogueAdmin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        create_configurations("quorbix_ide_V3x");
        ASSERT_TRUE(standin.register_member("alice", "Secret_pw_1")); // the first member: the administrator
        ASSERT_TRUE(standin.register_member("bob", "Secret_pw_2"));

        // Every line the server logs lands in `log`, which failure messages and the link test
        // read.
        auto added = std::make_unique<t_server>([this](const QString &line) { log.append(line); }, &client);
        added->set_address("127.0.0.1", standin.service->port(), true);
        server = client.get_servers()->add_item(std::move(added));
        QString implemented_name, guid, version;
        standin.proxy()->exec_ping(implemented_name, guid, version);
        server->set_implementation_name(implemented_name);

        alice = log_in("alice", "Secret_pw_1");
        ASSERT_TRUE(alice->is_admin());
        QString error;
        // The pull fails with a reason in `error`, which is streamed into the failure message.
        ASSERT_TRUE(server->pull_server_data(error)) << error.toStdString(); // builds the container from the cache
        catalogue = server->catalogue();
        ASSERT_NE(catalogue, nullptr) << log.join('\n').toStdString();
        watcher.register_with(refresh_manager());
    }

    // An account with the session of a real login; `claims_admin` forges the right in the login
    // reply, which only the client believes.
    FakeAccount *log_in(const QString &name, const QString &password, bool claims_admin = false)
    {
        std::unique_ptr<t_soap_login> reply = standin.proxy()->exec_login(name, password, QString(), 7, standin.service->port());
        EXPECT_TRUE(reply && reply->message_number == 0);
        if (!reply)
            return nullptr;
        if (claims_admin)
            reply->member->is_admin = true;
        FakeAccount *account = FakeAccount::log_in(*server, name, &journal);
        auto session = std::make_unique<t_soap_session>();
        session->name = reply->session_id;
        account->set_session(std::move(session));
        account->set_login_reply(std::move(reply));
        return account;
    }

    int data_version()
    {
        QString error;
        EXPECT_TRUE(server->ping(error)) << error.toStdString();
        return server->data_version();
    }

    int update_requests() const
    {
        int count = 0;
        for (const char *operation : update_operations)
            count += standin.service->server().processor().request_count(operation);
        return count;
    }

    QMap<QString, QString> stored_row(const char *table, const char *key_column, const QString &key)
    {
        return standin.service->catalogue().find_row(QString::fromLatin1(table), QString::fromLatin1(key_column), key);
    }

    std::vector<Announcement> seen_of(t_change_kind kind) const
    {
        std::vector<Announcement> found;
        for (const Announcement &a : seen) {
            if (a.kind == kind)
                found.push_back(a);
        }
        return found;
    }

    // Looks the key up and casts with qobject_cast; a missing key or a wrong type gives null and a
    // failure naming the key.
    template <class T>
    T *item_of(t_list_of_nodes *list, const char *key)
    {
        auto *item = qobject_cast<T *>(list->find_key(QString::fromLatin1(key)));
        EXPECT_NE(item, nullptr) << key;
        return item;
    }

    // Declared first, so it is built before and destroyed after every other member.
    TempHome home;
    FakeUiServices ui;
    StandinServiceFixture standin;
    QStringList log;
    QStringList journal;
    t_klient client{[](const QString &) {}};
    t_server *server = nullptr;
    FakeAccount *alice = nullptr;
    t_client_installed_data_class *catalogue = nullptr;
    std::vector<Announcement> seen;
    // Appends every announcement, in order, to `seen`.
    t_frame_notifiable watcher{[this](t_list_of_nodes *list, t_list_able *item, t_change_kind kind) {
        seen.push_back({list, item, kind});
    }};
};

TEST_F(CatalogueAdmin, AnAdministratorsBoardSaveReplacesItsFieldValuesInEveryList)
{
    t_list_board *boards = catalogue->boards();
    auto *board = item_of<t_board>(boards, "UNO_LIKE");
    t_list_board_field_data *values = board->field_values();
    t_list_of_nodes *all_values = catalogue->board_field_data();
    // QPointer turns null once its object is deleted, which lets the test show the old values were
    // destroyed.
    std::vector<QPointer<t_list_able>> old_values;
    QStringList field_names;
    for (int i = 0; i < values->count(); ++i) {
        old_values.emplace_back(values->item(i));
        field_names.append(values->item(i)->key());
        ASSERT_TRUE(all_values->contains(values->item(i)));
    }
    ASSERT_EQ(old_values.size(), 7u);
    const int version = data_version();

    ASSERT_TRUE(boards->can_edit(board));
    board->set_name("Uno R3"); // as the board's edit frame does before it saves
    board->set_description("The third revision.");
    ASSERT_TRUE(boards->save_item(board)) << ui.texts("information").join('\n').toStdString();

    EXPECT_EQ(standin.service->server().processor().request_count("exec_update_board"), 1);
    // The stored row has the new name and description and keeps the device key the save did not
    // change.
    const auto row = stored_row("board_summary.xml", "BOARD_SUMMARY_KEY", "UNO_LIKE");
    EXPECT_EQ(row.value("NAME"), "Uno R3");
    EXPECT_EQ(row.value("DESCRIPTION"), "The third revision.");
    EXPECT_EQ(row.value("DEVICE_KEY"), "ATMEGA328P");
    EXPECT_EQ(board->name(), "Uno R3");
    EXPECT_EQ(board->device()->key(), "ATMEGA328P");

    // The old values left the board's list and the catalogue's, each announced, and are gone;
    // the server's values took their place in both, in the server's order.
    for (const QPointer<t_list_able> &old : old_values)
        EXPECT_TRUE(old.isNull());
    const std::vector<Announcement> removed = seen_of(t_change_kind::removed);
    // Each old value leaves two lists, the board's and the catalogue's: 7 values give 14 removals.
    EXPECT_EQ(removed.size(), 2 * old_values.size());
    for (const Announcement &a : removed)
        EXPECT_TRUE(a.list == values || a.list == all_values);
    QStringList new_names;
    for (int i = 0; i < values->count(); ++i) {
        new_names.append(values->item(i)->key());
        EXPECT_EQ(values->item(i)->control_list(), values);
        EXPECT_TRUE(all_values->contains(values->item(i)));
    }
    EXPECT_EQ(new_names, field_names);
    EXPECT_EQ(all_values->count(), standin.service->catalogue().rows("board_field_data.xml").size());
    // The placeholder is filled from the new values: "-mmcu=$(_BOARD_build_mcu)" becomes
    // "-mmcu=atmega328p".
    EXPECT_EQ(values->substitute_fields("-mmcu=$(_BOARD_build_mcu)"), "-mmcu=atmega328p");
    ASSERT_FALSE(seen.empty());
    // The board's own change is announced after all the value replacements.
    EXPECT_EQ(seen.back().item, board);
    EXPECT_EQ(seen.back().kind, t_change_kind::changed);

    EXPECT_GT(data_version(), version) << "the next ping tells of the change";
    EXPECT_EQ(ui.count("information") + ui.count("error"), 0);
}

TEST_F(CatalogueAdmin, AnAdministratorsCompilerSaveCarriesItsBuildSettings)
{
    t_list_compiler *compilers = catalogue->compilers();
    auto *compiler = item_of<t_compiler>(compilers, "AVR_GCC");
    ASSERT_TRUE(compilers->can_edit(compiler));
    compiler->set_root("/opt/avr");
    compiler->set_archive_exe("gcc-ar");
    compiler->set_linker_exe("avr-g++");
    compiler->set_object_suffix(".obj");
    compiler->set_elf_ext(".axf");
    ASSERT_TRUE(compilers->save_item(compiler)) << ui.texts("information").join('\n').toStdString();

    const auto row = stored_row("compilers.xml", "COMPILERS_KEY", "AVR_GCC");
    EXPECT_EQ(row.value("ROOT"), "/opt/avr");
    EXPECT_EQ(row.value("ARCHIVER_EXE"), "gcc-ar");
    EXPECT_EQ(row.value("LINKER_EXE"), "avr-g++");
    EXPECT_EQ(row.value("OBJECT_SUFFIX"), ".obj");
    EXPECT_EQ(row.value("ELF_EXT"), ".axf");
    // The base compiler and the untouched preprocessor keep their stored values, since the save
    // does not overwrite them.
    EXPECT_EQ(row.value("BASE_COMPILER_KEY"), "GCC");
    EXPECT_EQ(row.value("PREPROC_EXE"), "avr-cpp") << "never sent, so never lost";
    EXPECT_EQ(compiler->base_compiler()->key(), "GCC");
    EXPECT_EQ(compiler->elf_ext(), ".axf");
}

// One list in which an administrator makes a new item, with the key and name the server assigns
// and the link it fills in.
struct NewItemCase
{
    const char *what;
    std::function<t_admin_edited_list *(t_client_installed_data_class &)> list;
    const char *table;
    const char *key_column;
    const char *key;
    const char *name;
    const char *frame_class;
    std::function<QString(t_list_able &)> link_key; // the key of the link the server filled in
    const char *link;
};

// Lets gtest print a case by its `what` instead of its bytes.
void PrintTo(const NewItemCase &c, std::ostream *os)
{
    *os << c.what;
}

class NewCatalogueItem : public CatalogueAdmin, public ::testing::WithParamInterface<NewItemCase>
{};

TEST_P(NewCatalogueItem, IsMadeOnTheServerThenListedAndOpened)
{
    const NewItemCase &c = GetParam();
    t_admin_edited_list *list = c.list(*catalogue);
    const int count = list->count();
    const int version = data_version();

    // The server makes the item, which is appended at the old count with the key and name it
    // chose, e.g. "COMPILER_1" and "New compiler".
    list->new_item();

    ASSERT_EQ(list->count(), count + 1) << ui.texts("information").join('\n').toStdString();
    t_list_able *item = list->item(count);
    EXPECT_EQ(item->key(), c.key);
    EXPECT_EQ(item->name(), c.name);
    EXPECT_EQ(item->control_list(), list);
    EXPECT_EQ(c.link_key(*item), c.link);
    EXPECT_EQ(stored_row(c.table, c.key_column, c.key).value("NAME"), c.name);
    // Announced as changed, then as added to the list (after joining its links' lists).
    ASSERT_GE(seen.size(), 2u);
    // The second-to-last announcement is the item's change, the last its addition to this list.
    const Announcement &changed = seen[seen.size() - 2];
    EXPECT_EQ(changed.item, item);
    EXPECT_EQ(changed.kind, t_change_kind::changed);
    EXPECT_EQ(seen.back().kind, t_change_kind::added);
    EXPECT_EQ(seen.back().list, list);
    EXPECT_EQ(seen.back().item, item);
    // Exactly one editor is opened, on the new item, with the case's frame class.
    ASSERT_EQ(ui.editor_requests.size(), 1u);
    const FakeUiServices::EditorRequest &editor = ui.editor_requests[0];
    EXPECT_EQ(editor.item, item);
    EXPECT_EQ(editor.list, list);
    EXPECT_EQ(editor.frame_class, c.frame_class);
    EXPECT_GT(data_version(), version);

    // The editor's save reaches the server through the list.
    ASSERT_TRUE(editor.can_edit(item, list));
    item->set_name(QStringLiteral("Renamed %1").arg(c.name));
    ASSERT_TRUE(editor.save_operation(item, list)) << ui.texts("information").join('\n').toStdString();
    EXPECT_EQ(stored_row(c.table, c.key_column, c.key).value("NAME"), item->name());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, NewCatalogueItem,
    ::testing::Values(
        NewItemCase{"compiler", [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.compilers(); },
                    "compilers.xml", "COMPILERS_KEY", "COMPILER_1", "New compiler", "Tfr_compiler_edit",
                    [](t_list_able &item) {
                        // Beyond returning the base compiler's key, checks the new compiler sits
                        // in that base compiler's list.
                        auto &compiler = static_cast<t_compiler &>(item);
                        // Listed under its base compiler, as a loaded one is.
                        EXPECT_TRUE(compiler.base_compiler()->compilers()->contains(&compiler));
                        return compiler.base_compiler()->key();
                    },
                    "GCC"},
        NewItemCase{"architecture",
                    [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.environments(); },
                    "environment.xml", "ENVIRONMENT_KEY", "ARCHITECTURE_1", "New architecture", "Tfr_environment",
                    [](t_list_able &item) { return static_cast<t_environment &>(item).default_compiler()->key(); },
                    "GCC_PC"},
        NewItemCase{"board", [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.boards(); },
                    "board_summary.xml", "BOARD_SUMMARY_KEY", "BOARD_1", "New board", "Tfr_board_edit",
                    [](t_list_able &item) {
                        // A new board must be listed under both its device and its architecture;
                        // the device key is what is returned.
                        auto &board = static_cast<t_board &>(item);
                        EXPECT_TRUE(board.device()->boards()->contains(&board));
                        EXPECT_TRUE(board.architecture()->boards()->contains(&board));
                        return board.device()->key();
                    },
                    "ATMEGA328P"}),
    named_by(&NewItemCase::what));

// An action the client refuses on its own; an empty break_link means the case deletes the item
// instead of saving it.
struct LocalRefusal
{
    const char *what;
    const char *key;
    std::function<t_admin_edited_list *(t_client_installed_data_class &)> list;
    std::function<void(t_list_able &)> break_link; // none: the user deletes the item
    const char *text;
};

void PrintTo(const LocalRefusal &c, std::ostream *os)
{
    *os << c.what;
}

class LocalRefusalTest : public CatalogueAdmin, public ::testing::WithParamInterface<LocalRefusal>
{};

// Each refusal shows one information text and sends no update, so the list keeps its count and
// nothing is announced.
TEST_P(LocalRefusalTest, SendsNothingAndLeavesTheItem)
{
    const LocalRefusal &c = GetParam();
    t_admin_edited_list *list = c.list(*catalogue);
    t_list_able *item = item_of<t_list_able>(list, c.key);
    const QString name = item->name();
    const int count = list->count();
    if (c.break_link) {
        c.break_link(*item);
        // Editing is still allowed; the refusal comes at save_item, which puts the old name back.
        ASSERT_TRUE(list->can_edit(item));
        item->set_name("Edited");
        EXPECT_FALSE(list->save_item(item));
        EXPECT_EQ(item->name(), name) << "the edit went back";
    } else {
        list->delete_item(item);
    }
    EXPECT_EQ(ui.texts("information"), QStringList{QString::fromLatin1(c.text)});
    EXPECT_EQ(update_requests(), 0);
    EXPECT_EQ(list->count(), count);
    EXPECT_TRUE(seen.empty());
}

// The save refusals end with the item's name "Edited", as set before saving.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalRefusalTest,
    ::testing::Values(
        LocalRefusal{"compiler without base compiler", "AVR_GCC",
                     [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.compilers(); },
                     [](t_list_able &item) { static_cast<t_compiler &>(item).set_base_compiler(nullptr); },
                     "Cannot save item, it has no base compiler : Edited"},
        LocalRefusal{"architecture without default compiler", "AVR",
                     [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.environments(); },
                     [](t_list_able &item) { static_cast<t_environment &>(item).set_default_compiler(nullptr); },
                     "Cannot save item, it has no default compiler : Edited"},
        LocalRefusal{"board without device", "UNO_LIKE",
                     [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.boards(); },
                     [](t_list_able &item) { static_cast<t_board &>(item).set_device(nullptr); },
                     "Cannot save item, it has no device : Edited"},
        LocalRefusal{"delete", "UNO_LIKE",
                     [](t_client_installed_data_class &d) -> t_admin_edited_list * { return d.boards(); }, {},
                     "You are not permitted to delete this item."}),
    named_by(&LocalRefusal::what));

TEST_F(CatalogueAdmin, TheStandinRefusesAMemberWhoOnlyClaimsTheRight)
{
    // Removing alice leaves bob's session as the one the catalogue calls use.
    server->logins()->remove_item(alice);
    FakeAccount *bob = log_in("bob", "Secret_pw_2", true);
    bob->session()->error_message = "An earlier call's failure.";
    seen.clear();
    t_list_compiler *compilers = catalogue->compilers();
    auto *compiler = item_of<t_compiler>(compilers, "AVR_GCC");
    const int version = data_version();

    ASSERT_TRUE(compilers->can_edit(compiler)) << "the client believes the login reply";
    compiler->set_name("taken over");
    compiler->set_linker_exe("/bin/sh");
    EXPECT_FALSE(compilers->save_item(compiler));
    EXPECT_EQ(compiler->name(), "avr-gcc");
    EXPECT_EQ(compiler->linker_exe(), "avr-gcc");
    EXPECT_EQ(ui.texts("information"), QStringList{"You are not permitted to change the catalogue."});

    ui.clear();
    compilers->new_item();
    EXPECT_EQ(ui.texts("information"), QStringList{"You are not permitted to change the catalogue."});
    EXPECT_TRUE(ui.editor_requests.empty());

    EXPECT_EQ(update_requests(), 2);
    EXPECT_EQ(stored_row("compilers.xml", "COMPILERS_KEY", "AVR_GCC").value("NAME"), "avr-gcc");
    EXPECT_EQ(data_version(), version);
    EXPECT_TRUE(seen_of(t_change_kind::changed).empty());
    EXPECT_TRUE(seen_of(t_change_kind::added).empty());
}

TEST_F(CatalogueAdmin, ASaveThatFailsOnTheWirePassesTheErrorAndLeavesTheItem)
{
    t_list_environment *architectures = catalogue->environments();
    auto *architecture = item_of<t_environment>(architectures, "AVR");
    ASSERT_TRUE(architectures->can_edit(architecture));
    architecture->set_name("AVR 8-bit");
    standin.service->stop();

    // A wire failure is thrown out of save_item rather than shown; the name reverts and nothing is
    // announced.
    EXPECT_THROW(architectures->save_item(architecture), std::exception);
    EXPECT_EQ(architecture->name(), "AVR");
    EXPECT_TRUE(seen.empty());
}

TEST_F(CatalogueAdmin, RecordsThatNameNoItemLeaveTheLinks)
{
    // What the stand-in never answers: a deleted field value, keys the catalogue lacks.
    auto *board = item_of<t_board>(catalogue->boards(), "NANO_LIKE");
    t_device *device = board->device();
    t_soap_board record;
    // The copy names the device and all seven field values; value 1 is "build_f_cpu" with
    // "16000000L".
    board->copy_to_soap(record);
    EXPECT_EQ(record.device_key, "ATMEGA328P");
    ASSERT_EQ(record.array_board_field->length(), 7);
    EXPECT_EQ(record.array_board_field->get_item(1).key, "build_f_cpu");
    EXPECT_EQ(record.array_board_field->get_item(1).name, "16000000L");
    record.device_key = "NO_SUCH_DEVICE";
    // Keeping three values and marking the second deleted leaves values 0 and 2, "build_mcu" and
    // "build_board".
    record.array_board_field->set_length(3);
    record.array_board_field->get_item(1).is_deleted = true;
    // Cleared so only this assignment's lines are searched.
    log.clear();
    board->assign_from_soap(record);
    // An unknown device key leaves the board's device as it was and logs the key that was not
    // found.
    EXPECT_EQ(board->device(), device);
    EXPECT_TRUE(log.join('\n').contains("object not located in list: [NO_SUCH_DEVICE]")) << log.join('\n').toStdString();
    ASSERT_EQ(board->field_values()->count(), 2);
    EXPECT_EQ(board->field_values()->item(0)->key(), "build_mcu");
    EXPECT_EQ(board->field_values()->item(1)->key(), "build_board");

    // A compiler made with an empty base-compiler key has none.
    auto compiler = std::make_unique<t_compiler>(t_log_callback());
    compiler->set_control_list(catalogue->compilers());
    t_soap_compiler blank;
    blank.key = "COMPILER_9";
    // The record carries only a key, so its base-compiler key is empty and the compiler gets no
    // base; its base name reads "*Unknown*".
    compiler->assign_from_soap(blank);
    EXPECT_EQ(compiler->base_compiler(), nullptr);
    EXPECT_EQ(compiler->base_name(), "*Unknown*");

    // An architecture's root and id stay home.
    auto *architecture = item_of<t_environment>(catalogue->environments(), "ARM");
    architecture->set_root("/opt/arm");
    t_soap_architecture sent;
    // The default compiler's key is sent, but the locally set root is not.
    architecture->copy_to_soap(sent);
    EXPECT_EQ(sent.default_compiler_key, "ARM_GCC");
    EXPECT_TRUE(sent.root.isEmpty());
}

} // namespace
