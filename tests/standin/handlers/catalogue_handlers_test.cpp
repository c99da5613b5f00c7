// The catalogue operations through the client's proxy: ping, the catalogue pull and the
// administrators' edits, with the rights checked on the server.
#include "handlers_fixture.h"

#include "tables/buf_dataset.h"
#include "tables/buf_utils.h"
#include "tables/byte_list.h"
#include "standin/handlers/session_guard.h"

#include <functional>

namespace {

using standin::session_error::invalid_session;
using standin::session_error::not_permitted;
using standin::session_error::refused;

// Pings the server, checks the implementation name and that the identifier has 38 characters (a
// GUID in braces, 36 plus two), and returns the version text. EXPECT rather than ASSERT is used
// because gtest's ASSERT cannot return from a function that returns a value.
QString ping_version(INuvel &service)
{
    QString name;
    QString guid;
    QString version;
    EXPECT_TRUE(service.exec_ping(name, guid, version));
    EXPECT_EQ(name, implementation_name);
    EXPECT_EQ(guid.size(), 38);
    return version;
}

// Ping's version is the decimal data counter; one administrator edit of a manufacturer must raise
// it, the next ping must report the new value, and the stored row must carry the new name and
// description.
TEST_F(StandinHandlers, PingReportsTheCatalogueCounterWhichRisesWithAnAdministratorsEdit)
{
    EXPECT_EQ(ping_version(*service()), QString::number(catalogue.data_counter()));

    auto session = this->session(admin_session_id);
    t_soap_named_item item;
    item.key = QStringLiteral("atmel"); // keys match in any letter case
    item.name = QStringLiteral("Microchip (Atmel)");
    item.description = QStringLiteral("Now part of Microchip.");
    const int before = catalogue.data_counter();
    ASSERT_TRUE(service()->exec_modify_named_item(*session, item, QStringLiteral("t_list_manufacturer"), t_uc_manufacturer));
    EXPECT_EQ(session->error_number, 0);
    // The server writes back the key it stored, so the lower-case key sent returns as ATMEL.
    EXPECT_EQ(item.key, QStringLiteral("ATMEL"));

    // Only a rise is checked, so an edit may raise the counter by more than one.
    EXPECT_GT(catalogue.data_counter(), before);
    EXPECT_EQ(ping_version(*service()), QString::number(catalogue.data_counter()));
    const auto row = catalogue.find_row(QStringLiteral("manufacturer.xml"), QStringLiteral("MANUFACTURER_KEY"),
                                        QStringLiteral("ATMEL"));
    EXPECT_EQ(row.value(QStringLiteral("NAME")), item.name);
    EXPECT_EQ(row.value(QStringLiteral("DESCRIPTION")), item.description);
}

// A plain member may pull: each table must parse as XML into a dataset, the names must equal the
// fixture's table list, and every picture and the board image must start with the PNG signature
// once the byte list is turned back into bytes.
TEST_F(StandinHandlers, PulledTablesLoadAndPicturesAreByteLists)
{
    auto session = this->session(user_session_id);
    t_soap_array_db_table_content tables;
    tables.append(); // the client sends one empty record, which the answer replaces
    ASSERT_TRUE(service()->exec_pull_system_data(*session, tables));

    QStringList names;
    for (int i = 0; i < tables.length(); ++i) {
        const t_soap_db_table_content &table = tables.get_item(i);
        names.append(table.name);
        t_buf_dataset_quorbix dataset;
        ASSERT_NO_THROW(load_table_from_xml_text(dataset, table.text)) << table.name.toStdString();
        // data_info.xml carries the counter in its first row, and it must equal the one ping
        // reports.
        if (table.name == QLatin1String("data_info.xml")) {
            dataset.first();
            EXPECT_EQ(dataset.value(QStringLiteral("DATA_COUNTER")), QString::number(catalogue.data_counter()));
        }
    }
    // Whole lists are compared, so both the order and the count of tables matter.
    EXPECT_EQ(names, catalogue.table_names());

    t_soap_array_db_table_content pictures;
    ASSERT_TRUE(service()->exec_pull_images(*session, pictures));
    ASSERT_EQ(pictures.length(), catalogue.pictures().size());
    for (int i = 0; i < pictures.length(); ++i)
        EXPECT_TRUE(byte_list_to_text(pictures.get_item(i).text).startsWith("\x89PNG")) << i;

    QString data;
    ASSERT_TRUE(service()->exec_pull_boad_image(*session, QStringLiteral("UNO_LIKE"), data));
    EXPECT_TRUE(byte_list_to_text(data).startsWith("\x89PNG"));
    // Filled in advance to show that a failed lookup leaves the output untouched instead of
    // clearing it.
    QString missing = QStringLiteral("kept");
    EXPECT_FALSE(service()->exec_pull_boad_image(*session, QStringLiteral("NO_SUCH_BOARD"), missing));
    EXPECT_EQ(missing, QStringLiteral("kept"));
    // An unknown board is a refusal, not a session error.
    EXPECT_EQ(session->error_number, refused);
}

// Calls that need a session, each answering false for the session given.
const std::vector<std::pair<const char *, std::function<bool(INuvel &, t_soap_session &)>>> &session_calls()
{
    // Built once and shared by two tests. The order is a rule: the three pulls come first and the
    // edits follow, because AMemberWhoIsNoAdministratorChangesNothing starts at index 3; a pull
    // moved past index 2 would be expected to fail for a member, and an edit moved before it would
    // go untested.
    static const std::vector<std::pair<const char *, std::function<bool(INuvel &, t_soap_session &)>>> calls = {
        {"pull_system_data", [](INuvel &s, t_soap_session &session) {
             t_soap_array_db_table_content tables;
             // Sent like the client's empty record; a refused pull must still leave no records,
             // not even this one.
             tables.append();
             const bool result = s.exec_pull_system_data(session, tables);
             EXPECT_EQ(tables.length(), 0);
             return result;
         }},
        {"pull_images", [](INuvel &s, t_soap_session &session) {
             t_soap_array_db_table_content pictures;
             const bool result = s.exec_pull_images(session, pictures);
             EXPECT_EQ(pictures.length(), 0);
             return result;
         }},
        {"pull_boad_image", [](INuvel &s, t_soap_session &session) {
             QString data;
             return s.exec_pull_boad_image(session, QStringLiteral("UNO_LIKE"), data);
         }},
        {"modify_named_item", [](INuvel &s, t_soap_session &session) {
             t_soap_named_item item;
             item.key = QStringLiteral("ATMEL");
             item.name = QStringLiteral("renamed");
             return s.exec_modify_named_item(session, item, QStringLiteral("t_list_manufacturer"), t_uc_manufacturer);
         }},
        {"update_compiler", [](INuvel &s, t_soap_session &session) {
             t_soap_compiler compiler;
             // The same blank create succeeds for an administrator, so here a failure can only
             // come from the session or the rights.
             return s.exec_update_compiler(session, compiler, ra_create);
         }},
        {"update_architecture", [](INuvel &s, t_soap_session &session) {
             t_soap_architecture architecture;
             architecture.key = QStringLiteral("PC");
             architecture.name = QStringLiteral("renamed");
             architecture.default_compiler_key = QStringLiteral("GCC_PC");
             return s.exec_update_architecture(session, architecture, ra_update);
         }},
        {"update_board", [](INuvel &s, t_soap_session &session) {
             t_soap_board board;
             board.key = QStringLiteral("UNO_LIKE");
             return s.exec_update_board(session, board, ra_delete);
         }},
    };
    return calls;
}

TEST_F(StandinHandlers, AnUnknownSessionIsRefusedEverywhere)
{
    // Each call runs twice, once with an id the directory has no entry for and once with an empty
    // id; both must give invalid_session and the shared text.
    for (const auto &[name, call] : session_calls()) {
        SCOPED_TRACE(name);
        for (const QString &id : {QStringLiteral("{NO-SUCH-SESSION}"), QString()}) {
            auto session = this->session(id);
            EXPECT_FALSE(call(*service(), *session));
            EXPECT_EQ(session->error_number, invalid_session);
            EXPECT_EQ(session->error_message, standin::invalid_session_text);
        }
    }
}

TEST_F(StandinHandlers, AMemberWhoIsNoAdministratorChangesNothing)
{
    // Taken before any call, so a partial write by a refused edit shows up as a changed table or
    // counter.
    const auto snapshot = catalogue.snapshot();
    // The edits start after the three pulls, which a plain member may make.
    for (std::size_t i = 3; i < session_calls().size(); ++i) {
        const auto &[name, call] = session_calls()[i];
        SCOPED_TRACE(name);
        auto session = this->session(user_session_id);
        EXPECT_FALSE(call(*service(), *session));
        EXPECT_EQ(session->error_number, not_permitted);
        EXPECT_EQ(session->error_message, standin::not_administrator_text);
    }
    const auto after = catalogue.snapshot();
    EXPECT_EQ(after.data_counter, snapshot.data_counter);
    // Tables are compared by position, which relies on snapshot listing them in the same order
    // each time.
    for (int i = 0; i < after.tables.size(); ++i)
        EXPECT_EQ(after.tables.at(i).text, snapshot.tables.at(i).text) << after.tables.at(i).name.toStdString();
}

// One administrator session goes through a compiler's create, update and delete, a board update
// with a deleted field, a board create and a board delete, and an architecture create.
TEST_F(StandinHandlers, AdministratorCreatesUpdatesAndDeletesItems)
{
    auto session = this->session(admin_session_id);

    // A new compiler from the blank record the client sends: the server gives key and defaults.
    t_soap_compiler compiler;
    // The blank record comes back with the generated key, default name and base compiler, so the
    // update and delete below act on that key.
    ASSERT_TRUE(service()->exec_update_compiler(*session, compiler, ra_create)) << session->error_message.toStdString();
    EXPECT_EQ(compiler.key, QStringLiteral("COMPILER_1"));
    EXPECT_EQ(compiler.name, QStringLiteral("New compiler"));
    EXPECT_EQ(compiler.base_compiler_key, QStringLiteral("GCC"));
    compiler.linker_exe = QStringLiteral("g++");
    compiler.object_suffix = QStringLiteral(".obj");
    ASSERT_TRUE(service()->exec_update_compiler(*session, compiler, ra_update));
    // The stored OBJECT_SUFFIX column is read, showing the update reached the table and was not
    // only echoed.
    EXPECT_EQ(catalogue.find_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"), compiler.key)
                  .value(QStringLiteral("OBJECT_SUFFIX")),
              QStringLiteral(".obj"));
    ASSERT_TRUE(service()->exec_update_compiler(*session, compiler, ra_delete));
    // After the delete the key finds no row, so find_row gives an empty map.
    EXPECT_TRUE(
        catalogue.find_row(QStringLiteral("compilers.xml"), QStringLiteral("COMPILERS_KEY"), compiler.key).isEmpty());

    // A board keeps the field values that are not marked deleted, in the order sent.
    t_soap_board board;
    board.key = QStringLiteral("NANO_LIKE");
    board.name = QStringLiteral("Nano Every");
    board.device_key = QStringLiteral("ATMEGA328P");
    for (const char *field : {"build_mcu", "upload_speed", "build_f_cpu"}) {
        t_soap_board_field &entry = board.array_board_field->append();
        entry.key = QString::fromLatin1(field);
        entry.name = QStringLiteral("value of ") + entry.key;
    }
    // Three fields are sent and the middle one, upload_speed, is marked deleted; the answer keeps
    // build_mcu and build_f_cpu in that order, so index 1 now holds build_f_cpu.
    board.array_board_field->get_item(1).is_deleted = true;
    ASSERT_TRUE(service()->exec_update_board(*session, board, ra_update)) << session->error_message.toStdString();
    ASSERT_EQ(board.array_board_field->length(), 2);
    EXPECT_EQ(board.array_board_field->get_item(0).key, QStringLiteral("build_mcu"));
    EXPECT_EQ(board.array_board_field->get_item(1).name, QStringLiteral("value of build_f_cpu"));
    QString error;
    t_toolchain toolchain;
    // Reading back through the catalogue shows the board name and both remaining field values were
    // stored.
    ASSERT_TRUE(catalogue.toolchain_for(QStringLiteral("NANO_LIKE"), QString(), toolchain, error));
    EXPECT_EQ(toolchain.board_name, QStringLiteral("Nano Every"));
    EXPECT_EQ(toolchain.board_fields.size(), 2);

    // A new board, then its deletion together with its field values.
    t_soap_board created;
    // A blank board comes back with generated key BOARD_1 and a device filled in.
    ASSERT_TRUE(service()->exec_update_board(*session, created, ra_create)) << session->error_message.toStdString();
    EXPECT_EQ(created.key, QStringLiteral("BOARD_1"));
    EXPECT_FALSE(created.device_key.isEmpty());
    const int before_delete = catalogue.data_counter();
    // The board deleted is NANO_LIKE, not the one just created; the delete must raise the counter
    // and take its rows in board_field_data.xml with it.
    ASSERT_TRUE(service()->exec_update_board(*session, board, ra_delete)) << session->error_message.toStdString();
    EXPECT_GT(catalogue.data_counter(), before_delete);
    EXPECT_TRUE(catalogue.find_row(QStringLiteral("board_field_data.xml"), QStringLiteral("BOARD_SUMMARY_KEY"),
                                   QStringLiteral("NANO_LIKE"))
                    .isEmpty());

    // A new architecture gets the first compiler as its default and its key as identifier.
    t_soap_architecture architecture;
    // A blank architecture comes back with key ARCHITECTURE_1 and some default compiler set.
    ASSERT_TRUE(service()->exec_update_architecture(*session, architecture, ra_create));
    EXPECT_EQ(architecture.key, QStringLiteral("ARCHITECTURE_1"));
    EXPECT_FALSE(architecture.default_compiler_key.isEmpty());
}

// Each case is an administrator edit that must be refused with refused and some message; the
// snapshot check after the loop shows none wrote a table or moved the counter, even those whose
// other fields are valid.
TEST_F(StandinHandlers, AnEditTheCatalogueCannotTakeIsRefusedAndChangesNothing)
{
    struct t_case
    {
        const char *what;
        std::function<bool(INuvel &, t_soap_session &)> call;
    };
    const std::vector<t_case> cases = {
        {"unknown field name", [](INuvel &s, t_soap_session &session) {
             t_soap_board board;
             board.key = QStringLiteral("UNO_LIKE");
             board.name = QStringLiteral("changed");
             board.device_key = QStringLiteral("ATMEGA328P");
             // Only the field key is unknown; name and device are valid, so that key alone causes
             // the refusal.
             board.array_board_field->append().key = QStringLiteral("no_such_field");
             return s.exec_update_board(session, board, ra_update);
         }},
        {"device that does not exist", [](INuvel &s, t_soap_session &session) {
             t_soap_board board;
             board.key = QStringLiteral("UNO_LIKE");
             board.device_key = QStringLiteral("NO_SUCH_DEVICE");
             return s.exec_update_board(session, board, ra_update);
         }},
        {"architecture still in use", [](INuvel &s, t_soap_session &session) {
             t_soap_architecture architecture;
             architecture.key = QStringLiteral("PC");
             // The case expects PC to be referenced elsewhere in the fixture catalogue, so its
             // delete must fail.
             return s.exec_update_architecture(session, architecture, ra_delete);
         }},
        {"compiler key taken", [](INuvel &s, t_soap_session &session) {
             t_soap_compiler compiler;
             // Lower case still collides with the stored GCC_PC key, so the create is refused.
             compiler.key = QStringLiteral("gcc_pc");
             return s.exec_update_compiler(session, compiler, ra_create);
         }},
        {"update of an item that does not exist", [](INuvel &s, t_soap_session &session) {
             t_soap_compiler compiler;
             compiler.key = QStringLiteral("NO_SUCH_COMPILER");
             compiler.base_compiler_key = QStringLiteral("GCC");
             return s.exec_update_compiler(session, compiler, ra_update);
         }},
        {"options have no key", [](INuvel &s, t_soap_session &session) {
             t_soap_named_item item;
             item.name = QStringLiteral("-O3");
             // An option with a name but no key is refused.
             return s.exec_modify_named_item(session, item, QStringLiteral("t_list_based_compiler_flag"), t_uc_option);
         }},
        {"libraries are not catalogue items", [](INuvel &s, t_soap_session &session) {
             t_soap_named_item item;
             item.key = QStringLiteral("LIB");
             return s.exec_modify_named_item(session, item, QStringLiteral("t_list_library"), t_uc_library);
         }},
        // What a table file cannot carry would reach the clients without it.
        {"a name with a NUL", [](INuvel &s, t_soap_session &session) {
             t_soap_named_item item;
             item.key = QStringLiteral("UNO_LIKE");
             // QChar(0) puts a NUL inside the name; QString keeps the text after it, so the whole
             // value is sent.
             item.name = QStringLiteral("Uno") + QChar(0) + QStringLiteral("evil");
             return s.exec_modify_named_item(session, item, QStringLiteral("t_list_board"), t_uc_board);
         }},
        {"a compiler with an escape character", [](INuvel &s, t_soap_session &session) {
             t_soap_compiler compiler;
             compiler.key = QStringLiteral("gcc_pc");
             compiler.base_compiler_key = QStringLiteral("GCC");
             // Key and base compiler are valid, so only the escape character 0x1b in the
             // description can cause the refusal.
             compiler.description = QStringLiteral("\x1b[2J");
             return s.exec_update_compiler(session, compiler, ra_update);
         }},
        {"a board field value with a NUL", [](INuvel &s, t_soap_session &session) {
             t_soap_board board;
             board.key = QStringLiteral("UNO_LIKE");
             board.device_key = QStringLiteral("ATMEGA328P");
             t_soap_board_field &field = board.array_board_field->append();
             field.key = QStringLiteral("build_mcu");
             field.name = QStringLiteral("m328p") + QChar(0);
             return s.exec_update_board(session, board, ra_update);
         }},
    };
    const auto snapshot = catalogue.snapshot();
    for (const t_case &c : cases) {
        SCOPED_TRACE(c.what);
        auto session = this->session(admin_session_id);
        EXPECT_FALSE(c.call(*service(), *session));
        EXPECT_EQ(session->error_number, refused);
        // Only a non-empty message is checked, as each case has its own text.
        EXPECT_FALSE(session->error_message.isEmpty());
    }
    const auto after = catalogue.snapshot();
    EXPECT_EQ(after.data_counter, snapshot.data_counter);
    for (int i = 0; i < after.tables.size(); ++i)
        EXPECT_EQ(after.tables.at(i).text, snapshot.tables.at(i).text) << after.tables.at(i).name.toStdString();
}

} // namespace
