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
    // Lengths are compared before any byte, so a password of the wrong length is turned down at
    // once.
    if (expected.empty() || given.size() != expected.size())
        return false;
    unsigned char difference = 0;
    // The OR of every byte's XOR stays zero only when all bytes are equal.
    for (std::size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return difference == 0;
}

t_reply ping_reply(const t_server_identity &identity)
{
    t_reply reply;
    // Fixed wire names; the reply carries result true and the identity's three texts.
    reply.values = {t_wire_node::boolean("result", true),
                    t_wire_node::text("a_implemented_name", identity.implementation_name),
                    t_wire_node::text("a_server_guid", identity.server_guid),
                    t_wire_node::text("a_data_version", identity.data_version)};
    return reply;
}

t_wire_node test_member()
{
    // A fixed record of the test account. Only the key changes, being new on each login, and every
    // password field is sent empty.
    t_wire_node member = make_value("t_soap_member", "member", "");
    member.set_text_field("key", random_guid());
    member.set_int32_field("position", 0);
    member.set_bool_field("is_modified", false);
    member.set_bool_field("is_disabled", false);
    member.set_bool_field("is_deleted", false);
    member.set_text_field("name", std::string(test_user_name));
    member.set_text_field("description", "test account of the stand-in server");
    member.set_text_field("first_name", "Test");
    member.set_text_field("last_name", "User");
    member.set_text_field("password", "");
    member.set_bool_field("is_admin", false);
    member.set_text_field("email_address", "tester@localhost");
    member.set_text_field("status", "active");
    member.set_text_field("password_confirm", "");
    member.set_bool_field("change_password", false);
    member.set_bool_field("is_new", false);
    member.set_bool_field("is_allowed_groups", false);
    member.set_text_field("email_address_confirm", "");
    return member;
}

t_reply login_reply(const t_call &call, const t_server_identity &identity)
{
    const t_wire_node *version = call.param("a_client_version");
    std::int32_t message = login_message::success;
    // The version is checked first: a missing or different a_client_version reports
    // version_mismatch even when the credentials are also wrong.
    if (!version || version->as_int32() != supported_client_version)
        message = login_message::version_mismatch;
    else if (call.text("a_name") != test_user_name
             || !same_secret(call.text("a_password"), identity.tester_password))
        message = login_message::wrong_credentials;

    t_wire_node login = t_wire_node::object("result");
    login.add(t_wire_node::int32("message_number", message));
    const bool accepted = message == login_message::success;
    // A refused login gets an empty session id and a nil member in place of the account.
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
    // Two draws are joined into each 64-bit half, the first draw shifted into the upper 32 bits.
    const std::uint64_t high = (std::uint64_t(device()) << 32) | device();
    const std::uint64_t low = (std::uint64_t(device()) << 32) | device();
    // 38 characters of GUID plus the terminating NUL.
    char text[39];
    // Upper-case hex in groups of 8-4-4-4-12: the high half gives 32, 16 and 16 bits, and the low
    // half gives 16 and then 48 bits.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffULL));
    return text;
}

void install_builtin_handlers(t_operation_dispatcher &dispatcher, t_server_identity identity)
{
    // Filled before the lambdas copy the identity, so both handlers and every later call see the
    // same GUID.
    if (identity.server_guid.empty())
        identity.server_guid = random_guid();
    dispatcher.set_handler("exec_ping", [identity](const t_call &) { return ping_reply(identity); });
    dispatcher.set_handler("exec_login", [identity](const t_call &call) { return login_reply(call, identity); });
}

} // namespace standin
