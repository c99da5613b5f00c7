#include "builtin_handlers.h"

#include "value_factory.h"

#include <cstdio>
#include <random>

namespace standin {
namespace {

// Compares every byte, so the time taken tells nothing about how much of the password was
// right. An empty expected password never matches.
bool same_secret(std::string_view given, std::string_view expected)
{
    if (expected.empty() || given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

std::string text_param(const t_call &call, std::string_view name)
{
    const t_wire_node *node = call.param(name);
    return node ? node->as_text() : std::string();
}

t_reply ping_reply(const t_server_identity &identity)
{
    t_reply reply;
    reply.values = {t_wire_node::boolean("result", true),
                    t_wire_node::text("a_implemented_name", identity.implementation_name),
                    t_wire_node::text("a_server_guid", identity.server_guid),
                    t_wire_node::text("a_data_version", identity.data_version)};
    return reply;
}

t_wire_node test_member()
{
    t_wire_node member = make_value("t_soap_member", "member", "");
    set_text_field(member, "key", random_guid());
    set_int32_field(member, "position", 0);
    set_bool_field(member, "is_modified", false);
    set_bool_field(member, "is_disabled", false);
    set_bool_field(member, "is_deleted", false);
    set_text_field(member, "name", std::string(test_user_name));
    set_text_field(member, "description", "test account of the stand-in server");
    set_text_field(member, "first_name", "Test");
    set_text_field(member, "last_name", "User");
    set_text_field(member, "password", "");
    set_bool_field(member, "is_admin", false);
    set_text_field(member, "email_address", "tester@localhost");
    set_text_field(member, "status", "active");
    set_text_field(member, "password_confirm", "");
    set_bool_field(member, "change_password", false);
    set_bool_field(member, "is_new", false);
    set_bool_field(member, "is_allowed_groups", false);
    set_text_field(member, "email_address_confirm", "");
    return member;
}

t_reply login_reply(const t_call &call, const t_server_identity &identity)
{
    const t_wire_node *version = call.param("a_client_version");
    std::int32_t message = login_message::success;
    if (!version || version->as_int32() != supported_client_version)
        message = login_message::version_mismatch;
    else if (text_param(call, "a_name") != test_user_name
             || !same_secret(text_param(call, "a_password"), identity.tester_password))
        message = login_message::wrong_credentials;

    t_wire_node login = t_wire_node::object("result");
    login.add(t_wire_node::int32("message_number", message));
    const bool accepted = message == login_message::success;
    login.add(t_wire_node::text("session_id", accepted ? random_guid() : std::string()));
    login.add(accepted ? test_member() : t_wire_node::nil_object("member"));
    t_reply reply;
    reply.values.push_back(std::move(login));
    return reply;
}

} // namespace

std::string random_guid()
{
    // Session ids are handed to clients as proof of a login, so they come straight from the
    // system's random source rather than from a seeded generator.
    std::random_device device;
    const std::uint64_t high = (std::uint64_t(device()) << 32) | device();
    const std::uint64_t low = (std::uint64_t(device()) << 32) | device();
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffULL));
    return text;
}

void install_builtin_handlers(t_operation_dispatcher &dispatcher, t_server_identity identity)
{
    if (identity.server_guid.empty())
        identity.server_guid = random_guid();
    dispatcher.set_handler("exec_ping", [identity](const t_call &) { return ping_reply(identity); });
    dispatcher.set_handler("exec_login", [identity](const t_call &call) { return login_reply(call, identity); });
}

} // namespace standin
