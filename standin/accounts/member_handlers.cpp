// Handlers of registration, login, sessions, member details and groups.
#include "handler_support.h"

#include "member_input.h"
#include "record_json.h"

namespace standin {
namespace {

// The login result always carries the message number and session id. An empty session id is taken
// as a refused login, and then an empty t_soap_member record takes the place of the member's
// details.
t_reply login(t_account_store &store, const t_call &call)
{
    const t_login_result login = store.login(text_param(call, "a_name"), text_param(call, "a_password"),
                                             int_param(call, "a_client_version"));
    t_wire_node result = t_wire_node::object("result");
    result.add(t_wire_node::int32("message_number", login.message_number));
    result.add(t_wire_node::text("session_id", login.session_id.toStdString()));
    result.add(login.session_id.isEmpty() ? empty_value("t_soap_member", "member", t_empty_lists::kept)
                                          : member_node(login.member, "member"));
    return var_reply(call, std::move(result));
}

// A confirmation is compared only when it was sent: an empty password or e-mail confirmation skips
// that comparison. Then the name, the details and the address shape are checked in that order, and
// the store is asked only when all pass. The store gets the caller's peer address and may set
// `message` itself.
t_reply register_member(t_account_store &store, const t_call &call)
{
    const t_wire_node *sent = record_param(call, "a_member");
    const QString password = text_field(sent, "password");
    const QString confirm = text_field(sent, "password_confirm");
    const QString email_confirm = text_field(sent, "email_address_confirm");
    t_member_fields fields = member_fields_from(sent);
    QString message;
    bool ok = false;
    if (!confirm.isEmpty() && confirm != password)
        message = QStringLiteral("Confirmation does not match password");
    else if (!email_confirm.isEmpty() && email_confirm != fields.email_address)
        message = QStringLiteral("E-Mail confirm does not match E-Mail");
    else if (check_user_name(fields.name, message) && check_member_details(fields, message)
             && check_email_address(fields.email_address, message))
        ok = store.register_member(fields, password, message, QString::fromStdString(call.peer_address));

    // The boolean goes out first; a_member is then replaced by the accepted fields only on
    // success. clear_passwords is applied on both paths, and the message (empty unless something
    // set it) is sent whether or not registration succeeded.
    t_reply reply = var_reply(call, boolean_result(ok));
    t_wire_node &member = reply_value(reply, "a_member");
    if (ok)
        member = member_node(fields, "a_member");
    clear_passwords(member);
    reply_value(reply, "a_message") = t_wire_node::text("a_message", message.toStdString());
    return reply;
}

// The details are checked before the store is asked. input_accepted turns a refusal's reason into
// the store error, and the && keeps a refused edit from ever reaching edit_user. The outcome is
// reported under a_session either way.
t_reply edit_user(t_account_store &store, const t_call &call)
{
    t_member_fields fields = member_fields_from(record_param(call, "a_member"));
    t_store_error error;
    QString reason;
    const bool ok = input_accepted(check_member_details(fields, reason), reason, error)
                    && store.edit_user(session_param(call, "a_session"), fields, error);
    t_reply reply = var_reply(call, boolean_result(ok));
    set_outcome(reply, "a_session", error);
    t_wire_node &member = reply_value(reply, "a_member");
    if (ok)
        member = member_node(fields, "a_member");
    clear_passwords(member);
    return reply;
}

// The listing is built only when the store succeeded, and budgeted_listing may itself fail and set
// `error`. Otherwise `result` stays empty and var_reply gets no value.
t_reply system_members(t_account_store &store, const t_call &call)
{
    QList<t_member_fields> members;
    t_store_error error;
    const bool ok = store.list_members(session_param(call, "a_session"), members, error);
    std::optional<t_wire_node> result;
    if (ok) {
        result = budgeted_listing(call, "result", members,
                                  [](const t_member_fields &member) { return member_node(member, "item"); }, error);
    }
    t_reply reply = var_reply(call, std::move(result));
    set_outcome(reply, "a_session", error);
    return reply;
}

// The group record is built even when the store refused. `groups` then stays empty, so the reply
// holds an empty root group record beside the refusal.
t_reply user_groups(t_account_store &store, const t_call &call)
{
    QList<t_group_fields> groups;
    t_store_error error;
    const bool ok = store.user_groups(session_param(call, "a_session"), groups, error);
    t_reply reply = var_reply(call, boolean_result(ok));
    set_outcome(reply, "a_session", error);
    t_wire_node root = empty_value("t_soap_root_groups", "a_root_groups", t_empty_lists::kept);
    t_wire_node &array = *root.child("array_group");
    // Each group becomes an item with its key, its name and one item per member in the group's
    // member list.
    for (const t_group_fields &group : groups) {
        t_wire_node node = empty_value("t_soap_group", "item", t_empty_lists::kept);
        set_text_field(node, "key", group.key);
        set_text_field(node, "name", group.name);
        t_wire_node &members = *node.child("array_group_member");
        for (const t_member_fields &member : group.members)
            members.add(member_node(member, "item"));
        array.add(std::move(node));
    }
    reply_value(reply, "a_root_groups") = std::move(root);
    return reply;
}


} // namespace

// Registers each account operation by its wire name. Session-bound operations go through
// session_operation, which hands the lambda the session and an error record and builds the reply
// from the lambda's answer.
void install_member_handlers(t_operation_dispatcher &dispatcher, t_account_store &store)
{
    // Only the store's address is captured, so the store must outlive every use of these handlers.
    t_account_store *s = &store;
    dispatcher.set_handler("exec_login", [s](const t_call &call) { return login(*s, call); });
    dispatcher.set_handler("exec_logout", [s](const t_call &call) {
        return var_reply(call, boolean_result(s->logout(session_param(call, "a_session"))));
    });
    dispatcher.set_handler("exec_hug", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) { return s->hug(session, error); });
    });
    dispatcher.set_handler("exec_register_member", [s](const t_call &call) { return register_member(*s, call); });
    dispatcher.set_handler("exec_username_exists", [s](const t_call &call) {
        return var_reply(call, boolean_result(s->username_exists(text_param(call, "a_username"))));
    });
    dispatcher.set_handler("exec_recover_password", [s](const t_call &call) {
        return var_reply(call, boolean_result(s->recover_password(text_param(call, "a_username"),
                                                                  text_param(call, "a_email_address"))));
    });
    dispatcher.set_handler("exec_edit_user", [s](const t_call &call) { return edit_user(*s, call); });
    // Only the new address's shape is checked here; its confirmation goes to modify_email_address
    // as sent.
    dispatcher.set_handler("exec_modify_email_address", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            const QString email = text_param(call, "a_new_email");
            QString reason;
            return input_accepted(check_email_address(email, reason), reason, error)
                && s->modify_email_address(session, email, text_param(call, "a_new_email_confirm"), error);
        });
    });
    // The new password and its confirmation are passed to the store as sent, with no check in this
    // handler.
    dispatcher.set_handler("exec_modify_password", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            return s->modify_password(session, text_param(call, "a_new_password"),
                                      text_param(call, "a_new_password_confirm"), error);
        });
    });
    dispatcher.set_handler("soap_get_system_members", [s](const t_call &call) { return system_members(*s, call); });
    dispatcher.set_handler("exec_get_array_user_groups", [s](const t_call &call) { return user_groups(*s, call); });
    // `key` lives outside the lambda so that it can be written into a_new_key after
    // session_operation returns. It stays empty unless create_group fills it.
    dispatcher.set_handler("exec_create_group", [s](const t_call &call) {
        QString key;
        t_reply reply = session_operation(call, [&](const QString &session, t_store_error &error) {
            const QString name = text_param(call, "a_new_group_name");
            QString reason;
            return input_accepted(check_group_name(name, reason), reason, error)
                && s->create_group(session, name, key, error);
        });
        reply_value(reply, "a_new_key") = t_wire_node::text("a_new_key", key.toStdString());
        return reply;
    });
    dispatcher.set_handler("exec_edit_group_name", [s](const t_call &call) {
        return session_operation(call, [&](const QString &session, t_store_error &error) {
            const QString name = text_param(call, "a_new_group_name");
            QString reason;
            return input_accepted(check_group_name(name, reason), reason, error)
                && s->rename_group(session, text_param(call, "a_group_key"), name, error);
        });
    });
    // `ok` is copied out of the lambda because session_operation returns only the reply, and the
    // a_member record is replaced by the added member only when the store accepted it.
    dispatcher.set_handler("exec_create_group_member", [s](const t_call &call) {
        t_member_fields member = member_fields_from(record_param(call, "a_member"));
        bool ok = false;
        t_reply reply = session_operation(call, [&](const QString &session, t_store_error &error) {
            ok = s->add_group_member(session, text_param(call, "a_group_key"), member, error);
            return ok;
        });
        t_wire_node &node = reply_value(reply, "a_member");
        if (ok)
            node = member_node(member, "a_member");
        clear_passwords(node);
        return reply;
    });
}

} // namespace standin
