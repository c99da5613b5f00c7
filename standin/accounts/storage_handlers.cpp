// Handlers of the members' folders, documents and projects.
#include "handler_support.h"

#include "record_json.h"

namespace standin {
namespace {

// Takes the text from the last dot onward: "notes.txt" gives ".txt" and "a.b.c" gives ".c". A name
// without a dot gives an empty string.
QString extension_of(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// Trailing backslashes are dropped before joining: "docs\\" and "x" give "docs\x", and an empty
// folder gives "\x".
QString joined(const QString &folder, const QString &name)
{
    QString path = folder;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path + QLatin1Char('\\') + name;
}

t_reply folders(t_account_store &store, const t_call &call)
{
    const QString path = text_param(call, "a_local_path");
    QStringList names;
    t_store_error error;
    std::optional<t_wire_node> result;
    // When the store refuses, result stays nullopt and only the error reaches the reply through
    // set_outcome.
    if (store.list_folders(session_param(call, "a_session"), path, names, error)) {
        // Built once, on the first call. Each item starts as a copy of it, so all of the type's
        // fields exist before the few set below.
        static const t_wire_node blank = empty_value("t_soap_nuvel_folder", "item", t_empty_lists::kept);
        // budgeted_listing is given the same error object, so it can report through the same
        // outcome as the store.
        result = budgeted_listing(call, "result", names, [&](const QString &name) {
            t_wire_node folder = blank;
            set_text_field(folder, "key", joined(path, name));
            set_text_field(folder, "name", name);
            *folder.child("directory_type") = t_wire_node::enumeration("directory_type", 2); // dt_folders
            return folder;
        }, error);
    }
    // The session's outcome is written after the result, and names the a_session parameter whose
    // record it fills.
    t_reply reply = var_reply(call, std::move(result));
    set_outcome(reply, "a_session", error);
    return reply;
}

t_reply documents(t_account_store &store, const t_call &call)
{
    const QString path = text_param(call, "a_local_path");
    QList<t_document_entry> entries;
    t_store_error error;
    std::optional<t_wire_node> result;
    if (store.list_documents(session_param(call, "a_session"), path, text_param(call, "a_mask"), entries, error)) {
        static const t_wire_node blank = empty_value("t_soap_nuvel_document", "item", t_empty_lists::kept);
        result = budgeted_listing(call, "result", entries, [&](const t_document_entry &entry) {
            t_wire_node document = blank;
            set_text_field(document, "key", joined(path, entry.name));
            set_text_field(document, "name", entry.name);
            *document.child("size_bytes") =
                t_wire_node::int32("size_bytes", static_cast<std::int32_t>(std::min<qint64>(entry.size_bytes, INT32_MAX)));
            set_text_field(document, "extension", extension_of(entry.name));
            return document;
        }, error);
    }
    t_reply reply = var_reply(call, std::move(result));
    set_outcome(reply, "a_session", error);
    return reply;
}

t_reply read_file(t_account_store &store, const t_call &call)
{
    const QString project = text_field(record_param(call, "a_project_header"), "name");
    const QString source = text_field(record_param(call, "a_source"), "name");
    QByteArray text;
    t_store_error error;
    // The success flag is kept only to fill is_loaded below; the reply is built in either case.
    const bool ok = store.read_source(session_param(call, "a_project_file_message"), project, source, text, error);
    // The text appears twice: as the result and as the text of the a_source record sent back. On
    // failure it is whatever read_source left in text.
    t_reply reply = var_reply(call, t_wire_node::text("result", text.toStdString()));
    set_outcome(reply, "a_project_file_message", error);
    t_wire_node &record = reply_value(reply, "a_source");
    *record.child("text") = t_wire_node::text("text", text.toStdString());
    record.set_bool_field("is_loaded", ok);
    // Only not_found marks the source as missing; any other failure leaves is_loaded false and
    // is_missing false.
    record.set_bool_field("is_missing", error.number == store_error::not_found);
    record.set_bool_field("is_modified", false);
    return reply;
}

t_reply save_file(t_account_store &store, const t_call &call)
{
    const t_wire_node *source = record_param(call, "a_source");
    // A call without a_source, or a source without text, saves an empty byte array rather than
    // being refused.
    const t_wire_node *text = source ? source->child("text") : nullptr;
    t_store_error error;
    const bool ok = store.save_source(session_param(call, "a_project_file_message"),
                                      text_field(record_param(call, "a_project_header"), "name"),
                                      text_field(source, "name"),
                                      text ? QByteArray::fromStdString(text->as_text()) : QByteArray(), error);
    t_reply reply = var_reply(call, boolean_result(ok));
    set_outcome(reply, "a_project_file_message", error);
    return reply;
}

// Open, save and save-as: the project record is read and filled in place.
template<class Operation>
t_reply project_operation(const t_call &call, std::string_view session_name, Operation operation)
{
    // The reply is built without a result first, so that the a_project_base record inside it can
    // be handed to the operation and filled in place.
    t_reply reply = var_reply(call, std::nullopt);
    t_wire_node &project = reply_value(reply, "a_project_base");
    t_store_error error;
    const bool ok = operation(session_param(call, session_name), project, error);
    // The boolean result is inserted at the front once it is known, so it comes before the values
    // var_reply put there.
    reply.values.insert(reply.values.begin(), boolean_result(ok));
    set_outcome(reply, session_name, error);
    return reply;
}

t_reply default_folder(t_account_store &store, const t_call &call)
{
    QString folder;
    QString title;
    t_store_error error;
    // Its return value is not used; the outcome comes only from error, and folder and title are
    // sent as they are left.
    store.default_project_folder(session_param(call, "a_session"), folder, title, error);
    t_reply reply = var_reply(call, t_wire_node::text("result", folder.toStdString()));
    set_outcome(reply, "a_session", error);
    // a_title is appended after set_outcome has run, so it follows the outcome values in the
    // reply.
    reply.values.push_back(t_wire_node::text("a_title", title.toStdString()));
    return reply;
}

t_reply create_from_template(t_account_store &store, const t_call &call)
{
    QString document;
    t_store_error error;
    store.create_project_from_template(session_param(call, "a_session"), text_param(call, "a_pathname"),
                                       text_param(call, "a_title"), text_param(call, "a_project_template_key"),
                                       document, error);
    t_reply reply = var_reply(call, t_wire_node::text("result", document.toStdString()));
    set_outcome(reply, "a_session", error);
    return reply;
}


} // namespace

void install_storage_handlers(t_operation_dispatcher &dispatcher, t_account_store &store)
{
    // Each handler captures this pointer, so the store must outlive the dispatcher's use of the
    // handlers.
    t_account_store *s = &store;
    dispatcher.set_handler("exec_get_array_nuvel_folder", [s](const t_call &call) { return folders(*s, call); });
    dispatcher.set_handler("exec_get_array_nuvel_document", [s](const t_call &call) { return documents(*s, call); });
    dispatcher.set_handler("exec_create_nuvel_folder", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            return s->create_folder(session, text_param(call, "a_pathname"), error);
        });
    });
    dispatcher.set_handler("exec_rename_nuvel_folder", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            return s->rename_folder(session, text_param(call, "a_pathname_old"), text_param(call, "a_pathname_new"), error);
        });
    });
    dispatcher.set_handler("exec_rename_document", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            return s->rename_document(session, text_param(call, "a_pathname_old"), text_param(call, "a_pathname_new"),
                                      error);
        });
    });
    dispatcher.set_handler("exec_read_file", [s](const t_call &call) { return read_file(*s, call); });
    dispatcher.set_handler("exec_save_file", [s](const t_call &call) { return save_file(*s, call); });
    dispatcher.set_handler("exec_default_project_folder", [s](const t_call &call) { return default_folder(*s, call); });
    dispatcher.set_handler("exec_create_project_from_template",
                           [s](const t_call &call) { return create_from_template(*s, call); });
    dispatcher.set_handler("exec_open_project", [s](const t_call &call) {
        // A true result with error still set sends the project record back together with the
        // session's error number.
        return project_operation(call, "a_session", [&](const QString &session, t_wire_node &project, t_store_error &error) {
            // A project that cannot be opened is answered, with its error number, so that the
            // client tells the user why; a plain false would show nothing.
            return s->open_project(session, project, error) || error.number == store_error::project_missing
                || error.number == store_error::project_damaged;
        });
    });
    dispatcher.set_handler("exec_save_project", [s](const t_call &call) {
        return project_operation(call, "a_project_message",
                                 [&](const QString &session, t_wire_node &project, t_store_error &error) {
                                     return s->save_project(session, project, error);
                                 });
    });
    dispatcher.set_handler("exec_save_project_as", [s](const t_call &call) {
        return project_operation(call, "a_project_message",
                                 [&](const QString &session, t_wire_node &project, t_store_error &error) {
                                     return s->save_project_as(session, text_param(call, "a_filename"), project, error);
                                 });
    });
}

} // namespace standin
