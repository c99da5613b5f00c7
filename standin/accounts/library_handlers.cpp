// Handlers of the registered libraries.
#include "handler_support.h"
#include "member_input.h"

namespace standin {
namespace {

// Each library in the listing becomes a node named "item".
t_wire_node make_library_item(const t_library_record &library)
{
    return library_node(library, "item");
}

// The reply's library list, which the request may have left out; false, with the session's
// error, when the reply budget cannot take it now.
bool put_libraries(t_reply &reply, const t_call &call, const QList<t_library_record> &libraries, t_store_error &error)
{
    // budgeted_listing has already set a busy error when the budget refuses the listing.
    std::optional<t_wire_node> array =
        budgeted_listing(call, "a_array_system_library", libraries, make_library_item, error);
    if (!array)
        return false;
    // var_reply keeps the list only when the request sent it. The list is replaced when present
    // and appended otherwise, so the reply always carries it.
    if (t_wire_node *list = reply.value("a_array_system_library"))
        *list = std::move(*array);
    else
        reply.values.push_back(std::move(*array));
    return true;
}

// The texts are checked before the store is called, and a refusal becomes invalid_input. This
// operation takes its session from "a_project_message".
t_reply register_library(t_account_store &store, const t_call &call)
{
    t_library_record library = library_from(record_param(call, "a_soap_system_library"));
    t_store_error error;
    QString reason;
    const bool ok = input_accepted(check_library_texts(library, reason), reason, error)
                    && store.register_library(session_param(call, "a_project_message"), library, error);
    t_reply reply = var_reply(call, boolean_result(ok));
    set_outcome(reply, "a_project_message", error);
    // The var record the client sent is replaced by the stored one, so the client sees the key and
    // flags the store actually kept.
    if (ok)
        reply_value(reply, "a_soap_system_library") = library_node(library, "a_soap_system_library");
    return reply;
}

// The libraries as one reply: its result is false, with the session's error, when they cannot
// be listed.
t_reply library_listing(const t_call &call, const QList<t_library_record> &libraries, bool ok, t_store_error error)
{
    // No result is given yet, because it depends on whether the listing fits; it is put in front
    // further down.
    t_reply reply = var_reply(call, std::nullopt);
    ok = ok && put_libraries(reply, call, libraries, error);
    // On failure an empty list goes in, so the reply still carries the array. The outcome of that
    // second call is not checked.
    if (!ok)
        put_libraries(reply, call, {}, error);
    // Inserted at the front to keep var_reply's order, with the result first.
    reply.values.insert(reply.values.begin(), boolean_result(ok));
    set_outcome(reply, "a_session", error);
    return reply;
}

t_reply user_libraries(t_account_store &store, const t_call &call)
{
    QList<t_library_record> libraries;
    t_store_error error;
    const bool ok = store.user_libraries(session_param(call, "a_session"), libraries, error);
    return library_listing(call, libraries, ok, error);
}

t_reply public_libraries(t_account_store &store, const t_call &call)
{
    // There is no session to resolve, so the outcome is always true with an empty error, which
    // clears the client's session error.
    return library_listing(call, store.public_libraries(), true, {});
}


} // namespace

void install_library_handlers(t_operation_dispatcher &dispatcher, t_account_store &store)
{
    // The handlers keep a pointer to the store, so the store must outlive the dispatcher's use of
    // them.
    t_account_store *s = &store;
    dispatcher.set_handler("exec_register_library", [s](const t_call &call) { return register_library(*s, call); });
    dispatcher.set_handler("exec_get_user_array_system_library",
                           [s](const t_call &call) { return user_libraries(*s, call); });
    dispatcher.set_handler("exec_get_public_array_system_library",
                           [s](const t_call &call) { return public_libraries(*s, call); });
    dispatcher.set_handler("exec_edit_library", [s](const t_call &call) {
        // session_operation reads the session from "a_session" and puts the returned flag and the
        // error into the reply.
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            const t_library_record library = library_from(record_param(call, "a_soap_system_library"));
            QString reason;
            return input_accepted(check_library_texts(library, reason), reason, error)
                && s->edit_library(session, library, error);
        });
    });
    dispatcher.set_handler("exec_unregister_library", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            // Only the record's key is read; its other fields play no part in the removal.
            const QString key = text_field(record_param(call, "a_soap_system_library"), "key");
            return s->unregister_library(session, key, error);
        });
    });
}

} // namespace standin
