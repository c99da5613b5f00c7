// A server's catalogue as the client keeps it: the stand-in's catalogue, pulled over loopback
// into the server's cache folder, loads whole; the server builds its container from the cache.
#include "fake_account.h"

#include "server/client_installed_data_class.h"
#include "server/klient_class.h"
#include "server/server_class.h"

#include "model/app_settings.h"
#include "model/refresh_mgr.h"
#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/build_option_set_lists.h"
#include "model/catalogue/build_option_sets.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/programmer_lists.h"
#include "model/libraries/library_containers.h"
#include "protocol/soap_records.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "tables/buf_utils.h"

#include "fake_ui_services.h"
#include "service/service_fixture.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Collects the items' names in list order, for comparing order as well as content.
QStringList names_of(const t_list_of_nodes *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names.append(list->item(i)->name());
    return names;
}

template <class T>
T *item_of(const t_list_of_nodes *list, const char *key)
{
    // Looks the key up and casts without any type check. The caller must name the class the list
    // really holds.
    return static_cast<T *>(list->find_key(QString::fromLatin1(key)));
}

// The sum over the items of a list of the length of one of their lists.
template <class Item, class Lengths>
int total(const t_list_of_nodes *items, Lengths lengths)
{
    int sum = 0;
    // For example, with two compilers holding 2 and 3 output files, total gives 5. That is then
    // matched against the row count of the link table.
    for (int i = 0; i < items->count(); ++i)
        sum += lengths(static_cast<const Item *>(items->item(i)));
    return sum;
}

// Records the name of every item announced removed while it lives.
struct RemovalRecorder
{
    // Listens from construction on, so only removals after the recorder is made are seen.
    RemovalRecorder() { tree.register_with(refresh_manager()); }

    // names is declared before tree, so it is built before the lambda that appends to it can be
    // registered and called.
    QStringList names;
    t_frame_notifiable tree{[this](t_list_of_nodes *, t_list_able *item, t_change_kind kind) {
        if (kind == t_change_kind::removed)
            names.append(item->name());
    }};
};

class CatalogueStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets fresh configurations, a member "alice" on the standin service, and a live
        // session. The session's name is reused by every pull.
        create_configurations("quorbix_ide_V3x");
        ASSERT_TRUE(standin.register_member("alice", "Secret_pw_1"));
        session.name = standin.login("alice", "Secret_pw_1");
        ASSERT_FALSE(session.name.isEmpty());
    }

    t_server &add_server()
    {
        // The server writes its log lines into log, where the tests read the loading and error
        // messages.
        auto server = std::make_unique<t_server>([this](const QString &line) { log.append(line); }, &client);
        // With show_data set, a built catalogue is added under the server, which
        // TheStandinsCatalogueLoadsWhole checks.
        server->set_show_data(true);
        server->set_address("127.0.0.1", standin.service->port(), true);
        // The client's server list takes ownership. The reference stays valid while client lives.
        return *client.get_servers()->add_item(std::move(server));
    }

    // The catalogue pull of a logged-in account (the one of the stand-in's session).
    void pull(t_server &server)
    {
        // The fake account gets the session name the standin service already issued, so the pull's
        // calls run under a session it accepts.
        FakeAccount *account = FakeAccount::log_in(server, "alice", &journal);
        auto account_session = std::make_unique<t_soap_session>();
        account_session->name = session.name;
        account->set_session(std::move(account_session));
        QString error;
        ASSERT_TRUE(server.pull_server_data(error)) << error.toStdString();
    }

    int fixture_rows(const char *table) { return int(standin.service->catalogue().rows(QString::fromLatin1(table)).size()); }

    // home is declared first, so it is built before and destroyed after the other members.
    TempHome home;
    FakeUiServices ui;
    StandinServiceFixture standin;
    t_soap_session session;
    QStringList journal;
    QStringList log;
    // The client's own log lines are dropped. Only the server's callback feeds log.
    t_klient client{[](const QString &) {}};
};

} // namespace

TEST_F(CatalogueStore, TheStandinsCatalogueLoadsWhole)
{
    t_server &server = add_server();
    EXPECT_EQ(server.catalogue(), nullptr) << "nothing pulled yet";
    EXPECT_EQ(server.get_cache_dir(), app_configurations().get_data_dir() + "cache/version_7/127.0.0.1_" +
                                          QString::number(standin.service->port()) + "/");
    pull(server); // builds the container from the cache
    t_client_installed_data_class *catalogue = server.catalogue();
    ASSERT_NE(catalogue, nullptr) << log.join('\n').toStdString();
    EXPECT_EQ(catalogue->name(), "configurations");
    EXPECT_EQ(catalogue->server(), &server);
    EXPECT_TRUE(server.subs()->contains(catalogue)) << "shown under the server";
    // The container's data version equals the fixture's data counter.
    EXPECT_EQ(catalogue->get_data_version(), standin.service->catalogue().data_counter());
    EXPECT_EQ(names_of(catalogue->subs()),
              (QStringList{"system_libraries", "project_templates", "compilers", "architectures", "boards",
                           "manufacturers", "source_templates", "programmers", "bootloaders"}));
    // A whole load writes 38 "loading : " lines to the server's log.
    EXPECT_EQ(log.filter("loading : ").size(), 38);

    // Every table the fixture fills makes its items, table by table.
    const std::pair<const t_list_of_nodes *, const char *> item_tables[] = {
        {catalogue->field_names(), "fieldname.xml"},
        {catalogue->file_types(), "file_type.xml"},
        {catalogue->base_compilers(), "base_compiler.xml"},
        {catalogue->flag_categories(), "flag_categories.xml"},
        {catalogue->base_compiler_flags(), "base_compiler_flags.xml"},
        {catalogue->compilers(), "compilers.xml"},
        {catalogue->environments(), "environment.xml"},
        {catalogue->manufacturers(), "manufacturer.xml"},
        {catalogue->families(), "family.xml"},
        {catalogue->devices(), "device.xml"},
        {catalogue->programmers(), "programmers.xml"},
        {catalogue->bootloaders(), "bootloader.xml"},
        {catalogue->boards(), "board_summary.xml"},
        {catalogue->board_link_scripts(), "board_link_script.xml"},
        {catalogue->board_field_data(), "board_field_data.xml"},
        {catalogue->device_field_data(), "device_field_data.xml"},
        {catalogue->file_flag_defines(), "file_flag_define.xml"},
        {catalogue->defined_file_flags(), "defined_file_flag_list.xml"},
        {catalogue->defined_file_actions(), "defined_file_action.xml"},
        {catalogue->computer_languages(), "computer_language.xml"},
        {catalogue->project_templates(), "project_template.xml"},
        {catalogue->computer_language_initial_files(), "computer_language_initial_files.xml"},
        {catalogue->initial_files(), "initial_files.xml"},
        {catalogue->environment_compiler_file_flag_defines(), "environment_compiler_file_flag_define.xml"},
        {catalogue->source_templates(), "source_template.xml"},
    };
    // Each row of an item table becomes one item, so each count must equal the fixture's row count
    // and be above zero.
    for (const auto &[list, table] : item_tables) {
        EXPECT_GT(list->count(), 0) << table;
        EXPECT_EQ(list->count(), fixture_rows(table)) << table;
    }
    // The tables that link items or fill the items' own lists.
    const t_list_of_nodes *compilers = catalogue->compilers();
    const t_list_of_nodes *architectures = catalogue->environments();
    const t_list_of_nodes *languages = catalogue->computer_languages();
    const t_list_of_nodes *sets = catalogue->file_flag_defines();
    // Link tables make no items of their own; their rows fill lists inside the owning items. The
    // lists' total over all owners must equal the table's row count.
    const std::pair<int, const char *> link_tables[] = {
        {total<t_compiler>(compilers, [](const t_compiler *c) { return c->output_files()->count(); }),
         "compiler_output_files.xml"},
        {total<t_compiler>(compilers, [](const t_compiler *c) { return c->post_link_tasks()->count(); }),
         "compiler_post_link.xml"},
        {total<t_compiler>(compilers, [](const t_compiler *c) { return c->environments()->count(); }),
         "environment_compiler.xml"},
        {total<t_environment>(architectures, [](const t_environment *e) { return e->programmers()->count(); }),
         "environment_programmers.xml"},
        {total<t_programmer>(catalogue->programmers(), [](const t_programmer *p) { return p->settings()->count(); }),
         "environment_programmers_flags.xml"},
        {total<t_computer_language>(languages, [](const t_computer_language *l) { return l->file_types()->count(); }),
         "computer_language_file_type.xml"},
        {total<t_computer_language>(languages, [](const t_computer_language *l) { return l->source_templates()->count(); }),
         "computer_language_source_template.xml"},
        {total<t_file_flag_define>(sets, [](const t_file_flag_define *s) { return s->linker_flags()->count(); }),
         "defined_link_flags.xml"},
        {total<t_file_flag_define>(sets, [](const t_file_flag_define *s) { return s->hash_defines()->count(); }),
         "defined_hashdef.xml"},
        {total<t_file_flag_define>(sets, [](const t_file_flag_define *s) { return s->compiler_includes()->count(); }),
         "defined_compile_include.xml"},
        {total<t_file_flag_define>(sets, [](const t_file_flag_define *s) { return s->link_includes()->count(); }),
         "defined_link_include.xml"},
    };
    for (const auto &[linked, table] : link_tables) {
        EXPECT_GT(linked, 0) << table;
        EXPECT_EQ(linked, fixture_rows(table)) << table;
    }

    // A board to its default compiler, and what building and uploading for it need.
    const auto *board = item_of<t_board>(catalogue->boards(), "UNO_LIKE");
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->device()->key(), "ATMEGA328P");
    EXPECT_EQ(board->device()->family()->key(), "MEGAAVR");
    EXPECT_EQ(board->architecture()->key(), "AVR");
    const t_compiler *compiler = board->architecture()->default_compiler();
    EXPECT_EQ(compiler->key(), "AVR_GCC");
    EXPECT_EQ(board->picture().size(), QSize(96, 64));
    EXPECT_EQ(board->programmer()->key(), "WIRING_KEY");
    const t_list_programmer_flags *rows = board->programmer()->settings();
    EXPECT_EQ(names_of(rows), (QStringList{"PROGRAM", "EEPROM"}));
    // Picks the EEPROM row for the board's architecture from the programmer's settings.
    const t_programmer_flags *eeprom = rows->find_by_memory_type(om_eeprom, board->architecture());
    // The board's field values are substituted first, then the device's. Placeholders neither
    // fills, such as $(COM_PORT) and $(FILENAME), stay in the text.
    EXPECT_EQ(board->device()->field_values()->substitute_fields(board->field_values()->substitute_fields(eeprom->flags())),
              "-C$(PROGRAMMER_PATH)/avrdude.conf -v -patmega328p -carduino -P$(COM_PORT) -b115200 -D "
              "-Ueeprom:w:$(FILENAME):i");
    // Finds the flag set that applies to this board with its default compiler. The first hash
    // define and the first link option are then checked from the filled build.
    t_file_flag_define *set = find_board_build_data(*board, compiler);
    ASSERT_NE(set, nullptr);
    t_soap_defined_build build;
    set->fill_defined_build(build, *board);
    EXPECT_EQ(build.array_hash_define->get_item(0).name, "F_CPU=16000000L");
    EXPECT_EQ(build.array_link_option->get_item(0).name, "-mmcu=atmega328p");

    const auto *pc = item_of<t_board>(catalogue->boards(), "PC_HOST");
    EXPECT_EQ(pc->architecture()->default_compiler()->key(), "GCC_PC");
    // MCS51 is a family the fixture gives no environment, so the link stays null rather than
    // failing the load.
    EXPECT_EQ(item_of<t_family>(catalogue->families(), "MCS51")->environment(), nullptr);

    const auto *c = item_of<t_computer_language>(languages, "C");
    EXPECT_EQ(names_of(c->source_templates()), (QStringList{"C source file", "Header file"}));
    const auto *blink = item_of<t_computer_language_initial_file>(c->initial_file_sets(), "C_AVR_BLINK");
    ASSERT_EQ(blink->files()->count(), 1);
    EXPECT_TRUE(static_cast<const t_initial_file *>(blink->files()->item(0))->text.contains("eeprom_read_byte"));
    EXPECT_TRUE(catalogue->file_types()->has_file_type_for("sketch.ino"));
    EXPECT_EQ(ui.count("information") + ui.count("error"), 0);
    // Every busy state raised during the pull is lowered again.
    EXPECT_EQ(ui.busy_count, 0) << "the hourglass is down again";
}

TEST_F(CatalogueStore, AServerWithoutALoadableCacheHasNoCatalogue)
{
    t_server &server = add_server();
    EXPECT_EQ(server.catalogue(), nullptr);
    EXPECT_TRUE(log.isEmpty()) << "a server that was never pulled is not an error";

    pull(server);
    // Dropping one required table and setting the same address again makes the server reload from
    // its cache. The load fails, and the log line names the missing file.
    QFile::remove(server.get_cache_dir() + "compiler_device.xml");
    server.set_address("127.0.0.1", standin.service->port(), true);
    EXPECT_EQ(server.catalogue(), nullptr);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith("The catalogue of " + server.name() + " could not be loaded : "));
    EXPECT_TRUE(log.last().contains("compiler_device.xml")) << log.last().toStdString();
    // With no catalogue, the server's only child is its logins node.
    EXPECT_EQ(server.subs()->count(), 1) << "only its logins";

    // What the server freed: a container that did not load shows its public libraries only.
    t_client_installed_data_class failed{t_log_callback()};
    failed.create_lists(server.get_cache_dir());
    QString error;
    EXPECT_FALSE(failed.load_all(error));
    // After a failed load_all, the container's children are just system_libraries.
    EXPECT_EQ(names_of(failed.subs()), QStringList{"system_libraries"});
    EXPECT_EQ(ui.busy_count, 0);
}

TEST_F(CatalogueStore, ACachedTableOverItsMemoryBudgetIsRefusedAndLeftAsItIs)
{
    t_server &server = add_server();
    pull(server);
    // A board table of 400 columns and 20,000 empty rows, as a hostile server might have left
    // it in the cache.
    QByteArray hostile = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>";
    for (int c = 0; c < 400; ++c)
        hostile += "<FIELD WIDTH=\"20\" attrname=\"c" + QByteArray::number(c) + "\" fieldtype=\"string\"/>";
    hostile += "</FIELDS></METADATA><ROWDATA>" + QByteArray("<ROW/>").repeated(20000) + "</ROWDATA></DATAPACKET>";
    QString error;
    // Writes the oversized table scrambled, as a pull would leave it, straight into the cache,
    // bypassing the pull's own check.
    ASSERT_TRUE(save_xml_scrambled(hostile, server.get_cache_dir(), "board_summary.xml", error)) << error.toStdString();
    const QString cached = server.get_cache_dir() + "board_summary.xml";
    const qint64 size = QFileInfo(cached).size();

    // Setting the address again reloads from the cache, so the load's own budget check is what
    // refuses the table.
    server.set_address("127.0.0.1", standin.service->port(), true);
    EXPECT_EQ(server.catalogue(), nullptr);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(cached + ": the table would take more memory than its file may"))
        << log.last().toStdString();
    // The load neither deletes nor rewrites the refused file.
    EXPECT_EQ(QFileInfo(cached).size(), size) << "the load leaves the cache as it is";
}

TEST_F(CatalogueStore, RefreshingTheCataloguePullsItAgain)
{
    t_server &server = add_server();
    pull(server);
    ASSERT_NE(server.catalogue(), nullptr);
    RemovalRecorder removals;
    const QStringList &removed = removals.names;
    // Refreshing pulls the tables again and builds a new container. The old one is announced
    // removed first.
    server.catalogue()->reset_and_refresh();
    ASSERT_NE(server.catalogue(), nullptr);
    // mid(0, 1) yields an empty list when nothing was removed, so the check fails cleanly instead
    // of indexing an empty list.
    EXPECT_EQ(removed.mid(0, 1), QStringList{"configurations"}) << "the container is built again";
    EXPECT_TRUE(server.subs()->contains(server.catalogue()));
    EXPECT_EQ(ui.count("information") + ui.count("error"), 0);
}

TEST_F(CatalogueStore, AChangedAddressTakesTheCatalogueOfTheNewCacheFolder)
{
    t_server &server = add_server();
    pull(server);
    ASSERT_NE(server.catalogue(), nullptr);
    RemovalRecorder removals;
    const QStringList &removed = removals.names;
    // "localhost" maps to its own cache folder, which has never been pulled. The old container and
    // its items are announced removed, and no new one is built.
    server.set_address("localhost", standin.service->port(), true);
    EXPECT_EQ(server.catalogue(), nullptr) << "no cache for this address";
    EXPECT_TRUE(removed.contains("configurations"));
    EXPECT_TRUE(removed.contains("Uno"));
    EXPECT_EQ(server.subs()->count(), 1);
}
