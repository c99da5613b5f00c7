/*
 * Serves the catalogue operations: a ping with the server's identity and data version, pulls of
 * every table's text and of the pictures, one board's picture, and administrators' renames,
 * creates, updates and deletes. install_catalogue_handlers builds one shared t_catalogue_service,
 * and each registered lambda holds a copy of its shared pointer. Every handler except ping reads
 * the session record from the call and checks its member against the session directory. It then
 * sends that record back with either a cleared error or the refusal. Edits map wire record fields
 * to table columns through t_field_column lists and all go through the one t_catalogue_editor,
 * which takes them one at a time.
 */
#include "catalogue_handlers.h"

#include "catalogue_edits.h"
#include "session_guard.h"
#include "standin/common/wire_values.h"

#include <QRegularExpression>

#include <memory>
#include <optional>
#include <vector>

namespace standin {
namespace {

// Ordinals of t_soap_record_action.
enum t_record_action : std::int64_t { action_create = 0, action_update = 1, action_delete = 2 };

// State shared by all the handlers; the editor works on the same catalogue that the pulls read.
struct t_catalogue_service
{
    t_catalogue_service(t_fixture_catalogue &c, const t_session_directory &d, t_server_identity i)
        : catalogue(c), directory(d), identity(std::move(i)), editor(c)
    {}

    t_fixture_catalogue &catalogue;
    const t_session_directory &directory;
    const t_server_identity identity;
    t_catalogue_editor editor;
};

// Which record field travels in which column; reply-only fields are sent back but never taken.
struct t_field_column
{
    const char *field;
    const char *column;
    // False for a field that record_from_row fills in the reply but row_from_record never reads,
    // so a client cannot write that column.
    bool taken_from_client = true;
};

// The key field carries each table's key column; these lists decide both which columns a create or
// update may set and which fields the reply is filled from.
const std::vector<t_field_column> compiler_columns = {
    {"key", "COMPILERS_KEY"}, {"name", "NAME"}, {"description", "DESCRIPTION"},
    {"base_compiler_key", "BASE_COMPILER_KEY"}, {"root", "ROOT"}, {"archive_exe", "ARCHIVER_EXE"},
    {"linker_exe", "LINKER_EXE"}, {"object_suffix", "OBJECT_SUFFIX"}, {"elf_ext", "ELF_EXT"},
};

// ROOT is sent back for an architecture but cannot be set by the client.
const std::vector<t_field_column> architecture_columns = {
    {"key", "ENVIRONMENT_KEY"}, {"name", "NAME"}, {"description", "DESCRIPTION"},
    {"default_compiler_key", "COMPILERS_KEY"}, {"root", "ROOT", false},
};

const std::vector<t_field_column> board_columns = {
    {"key", "BOARD_SUMMARY_KEY"}, {"name", "NAME"}, {"description", "DESCRIPTION"}, {"device_key", "DEVICE_KEY"},
};

// A missing a_session still yields a record, so the handlers below can always write an error into
// it and return it.
t_wire_node sent_session(const t_call &call)
{
    return record_or_blank(call.param("a_session"), "t_soap_session", "a_session");
}

// A missing parameter gives -1, which names no update class and no record action, so the call is
// refused as unknown.
std::int64_t enumeration_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    return node ? node->as_int64() : -1;
}

// The session's member, or none with the refusal written into the session.
std::optional<t_member_view> valid_member(const t_catalogue_service &service, t_wire_node &session)
{
    // On success the record's error is cleared before it is echoed back; on failure the record
    // carries invalid_session.
    std::optional<t_member_view> member = member_of_session(service.directory, &session);
    if (member)
        clear_session_error(session);
    else
        set_session_error(session, session_error::invalid_session, invalid_session_text);
    return member;
}

// The right is the server's own record of the member, never anything the request says.
bool is_administrator(const t_catalogue_service &service, t_wire_node &session)
{
    const std::optional<t_member_view> member = valid_member(service, session);
    if (!member)
        return false;
    // A valid member without the administrator flag is refused with not_permitted rather than
    // invalid_session.
    if (!member->is_admin) {
        set_session_error(session, session_error::not_permitted, not_administrator_text);
        return false;
    }
    return true;
}

// Each name and text pair becomes one item record of the named array, in the order of the list.
t_wire_node named_texts(const QList<t_named_text> &items, const std::string &node_name)
{
    t_wire_node list = t_wire_node::array(node_name);
    for (const t_named_text &item : items) {
        t_wire_node record = empty_value("t_soap_db_table_content", "item", t_empty_lists::left_out);
        set_text_field(record, "name", item.name);
        set_text_field(record, "text", item.text);
        list.add(std::move(record));
    }
    return list;
}

// Every field the client may send is copied, even when empty: create then drops the empty ones and
// fills defaults, while update passes them on as given.
t_row row_from_record(const t_wire_node &record, const std::vector<t_field_column> &columns)
{
    t_row row;
    for (const t_field_column &c : columns) {
        if (c.taken_from_client)
            row.insert(QString::fromLatin1(c.column), text_field(&record, c.field));
    }
    return row;
}

// Fills every listed field, reply-only ones included, from the stored row; a column the row lacks
// is written as an empty text.
void record_from_row(t_wire_node &record, const t_row &row, const std::vector<t_field_column> &columns)
{
    for (const t_field_column &c : columns)
        set_text_field(record, c.field, row.value(QString::fromLatin1(c.column)));
}

// --- operations ---

t_reply ping(const t_catalogue_service &service)
{
    // Needs no session; the data version is the catalogue's data counter as decimal text, which
    // rises with each edit.
    return result_reply(true, {t_wire_node::text("a_implemented_name", service.identity.implementation_name),
                         t_wire_node::text("a_server_guid", service.identity.server_guid),
                         t_wire_node::text("a_data_version", std::to_string(service.catalogue.data_counter()))});
}

t_reply pull_system_data(const t_catalogue_service &service, const t_call &call)
{
    t_wire_node session = sent_session(call);
    // An unknown session gets no content, only its record with the refusal.
    if (!valid_member(service, session))
        return result_reply(false, {std::move(session)});
    const t_catalogue_snapshot snapshot = service.catalogue.snapshot();
    return result_reply(true, {std::move(session), named_texts(snapshot.tables, "a_array_db_table_content")});
}

t_reply pull_images(const t_catalogue_service &service, const t_call &call)
{
    t_wire_node session = sent_session(call);
    if (!valid_member(service, session))
        return result_reply(false, {std::move(session)});
    return result_reply(true, {std::move(session), named_texts(service.catalogue.pictures(), "a_array_content")});
}

t_reply pull_board_image(const t_catalogue_service &service, const t_call &call)
{
    t_wire_node session = sent_session(call);
    if (!valid_member(service, session))
        return result_reply(false, {std::move(session)});
    const QString board_key = text_param(call, "a_board_key");
    const t_row board = service.catalogue.find_row(board_items().table, board_items().key_column, board_key);
    const QString image_path = board.value(QStringLiteral("IMAGE_FILE"));
    // Only the file name after the last slash or backslash is matched: img\boards\b1.png gives
    // b1.png, and a path without a separator gives -1 + 1 = 0, so the whole text is used.
    const QString image = image_path.mid(image_path.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
    // An unknown board, or one without IMAGE_FILE, yields an empty name, which matches no picture
    // and falls through to the refusal.
    for (const t_named_text &picture : service.catalogue.pictures()) {
        if (!image.isEmpty() && picture.name == image)
            return result_reply(true, {std::move(session), t_wire_node::text("a_data", to_wire(picture.text))});
    }
    set_session_error(session, session_error::refused, QStringLiteral("The board \"%1\" has no picture.").arg(board_key));
    return result_reply(false, {std::move(session)});
}

t_reply modify_named_item(t_catalogue_service &service, const t_call &call)
{
    t_wire_node session = sent_session(call);
    // The item is echoed unchanged on any refusal, so the client gets back what it sent.
    t_wire_node item = record_or_blank(call.param("a_named_item"), "t_soap_named_item", "a_named_item");
    if (!is_administrator(service, session))
        return result_reply(false, {std::move(session), std::move(item)});

    // A missing or out-of-range update class gives null and is refused before the editor is
    // touched.
    const t_item_table *items = item_table_for_update_class(static_cast<int>(enumeration_param(call, "a_update_class")));
    if (!items) {
        set_session_error(session, session_error::refused,
                          QStringLiteral("Items of this kind cannot be changed on the server."));
        return result_reply(false, {std::move(session), std::move(item)});
    }
    t_row stored;
    QString error;
    if (!service.editor.rename(*items, text_field(&item, "key"), text_field(&item, "name"),
                               text_field(&item, "description"), stored, error)) {
        set_session_error(session, session_error::refused, error);
        return result_reply(false, {std::move(session), std::move(item)});
    }
    // The reply takes key, name and description from the row as stored, not from the request; a
    // table without DESCRIPTION leaves the sent description in place.
    set_text_field(item, "key", stored.value(items->key_column));
    set_text_field(item, "name", stored.value(QStringLiteral("NAME")));
    if (stored.contains(QStringLiteral("DESCRIPTION")))
        set_text_field(item, "description", stored.value(QStringLiteral("DESCRIPTION")));
    return result_reply(true, {std::move(session), std::move(item)});
}

QList<t_field_value> board_fields_of(const t_wire_node &board)
{
    QList<t_field_value> fields;
    // A missing field list, or one that is not an array, gives no field values.
    const t_wire_node *list = board.child("array_board_field");
    if (!list || !list->is_array())
        return fields;
    // Entries marked is_deleted are left out, so the saved list holds only the rest; on the wire
    // key carries the field name and name carries its value.
    for (const t_wire_node &entry : list->children) {
        if (!bool_field(&entry, "is_deleted"))
            fields.append({text_field(&entry, "key"), text_field(&entry, "name")});
    }
    return fields;
}

void put_board_fields(t_wire_node &board, const QList<t_field_value> &fields)
{
    // Rebuilt from the catalogue after the save, so the reply lists the field values as stored, in
    // the table's order, in place of the list the client sent.
    t_wire_node list = t_wire_node::array("array_board_field");
    for (const t_field_value &field : fields) {
        t_wire_node entry = empty_value("t_soap_board_field", "item", t_empty_lists::left_out);
        set_text_field(entry, "key", field.name);
        set_text_field(entry, "name", field.value);
        list.add(std::move(entry));
    }
    put_field(board, "t_soap_board", std::move(list));
}

// Create, update or delete of a compiler, an architecture or a board.
t_reply update_item(t_catalogue_service &service, const t_call &call, const char *param_name,
                    const std::string &record_type, const t_item_table &items,
                    const std::vector<t_field_column> &columns)
{
    t_wire_node session = sent_session(call);
    t_wire_node record = record_or_blank(call.param(param_name), record_type, param_name);
    // Moves session and record into the reply, so each path calls it at most once and returns at
    // once.
    const auto refuse = [&](const QString &error) {
        set_session_error(session, session_error::refused, error);
        return result_reply(false, {std::move(session), std::move(record)});
    };
    if (!is_administrator(service, session))
        return result_reply(false, {std::move(session), std::move(record)});

    const std::int64_t action = enumeration_param(call, "a_record_action");
    // A board is recognised by the address of the table object, since board_items() always returns
    // the same static.
    const bool is_board = &items == &board_items();
    QString error;
    t_row stored;
    bool done = false;
    switch (action) {
    // A delete needs only the key; the record returns as sent.
    case action_delete:
        if (!service.editor.remove(items, text_field(&record, "key"), error))
            return refuse(error);
        return result_reply(true, {std::move(session), std::move(record)});
    case action_create:
    case action_update:
        // Boards go through save_board for both create and update, so their field values are saved
        // with them.
        if (is_board)
            done = service.editor.save_board(action == action_create, row_from_record(record, columns),
                                             board_fields_of(record), stored, error);
        else if (action == action_create)
            done = service.editor.create(items, row_from_record(record, columns), stored, error);
        else
            done = service.editor.update(items, row_from_record(record, columns), stored, error);
        break;
    default:
        // Any other ordinal, including the -1 of a missing action, is refused with its number.
        return refuse(QStringLiteral("Unknown record action %1.").arg(action));
    }
    if (!done)
        return refuse(error);
    // The reply record is overwritten from the stored row, so generated keys, defaults and
    // reply-only columns reach the client.
    record_from_row(record, stored, columns);
    if (is_board)
        put_board_fields(record, service.editor.board_field_values(stored.value(items.key_column)));
    return result_reply(true, {std::move(session), std::move(record)});
}

} // namespace

void install_catalogue_handlers(t_operation_dispatcher &dispatcher, t_fixture_catalogue &catalogue,
                                const t_session_directory &directory, t_server_identity identity)
{
    // Without a configured server id a random one is made once here, so every ping answered by
    // these handlers reports the same id.
    if (identity.server_guid.empty())
        identity.server_guid = random_guid();
    auto service = std::make_shared<t_catalogue_service>(catalogue, directory, std::move(identity));

    // Each lambda captures the shared pointer by value, keeping the service alive while the
    // dispatcher holds its handlers.
    dispatcher.set_handler("exec_ping", [service](const t_call &) { return ping(*service); });
    dispatcher.set_handler("exec_pull_system_data",
                           [service](const t_call &call) { return pull_system_data(*service, call); });
    dispatcher.set_handler("exec_pull_images", [service](const t_call &call) { return pull_images(*service, call); });
    dispatcher.set_handler("exec_pull_boad_image",
                           [service](const t_call &call) { return pull_board_image(*service, call); });
    dispatcher.set_handler("exec_modify_named_item",
                           [service](const t_call &call) { return modify_named_item(*service, call); });
    dispatcher.set_handler("exec_update_compiler", [service](const t_call &call) {
        return update_item(*service, call, "a_soap_compiler", "t_soap_compiler", compiler_items(), compiler_columns);
    });
    dispatcher.set_handler("exec_update_architecture", [service](const t_call &call) {
        return update_item(*service, call, "a_architecture", "t_soap_architecture", architecture_items(),
                           architecture_columns);
    });
    dispatcher.set_handler("exec_update_board", [service](const t_call &call) {
        return update_item(*service, call, "a_board", "t_soap_board", board_items(), board_columns);
    });
}

} // namespace standin
