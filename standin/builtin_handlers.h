#pragma once

#include "operation_dispatch.h"

#include <string>

namespace standin {

// What the stand-in says about itself and the one account it knows.
struct t_server_identity
{
    std::string implementation_name = "server1";
    std::string server_guid;        // a fresh GUID when left empty
    std::string data_version = "1";
    std::string tester_password;    // no password: the test user cannot log in
};

inline constexpr std::string_view test_user_name = "tester";
inline constexpr std::int32_t supported_client_version = 7;

// Login answers; the client knows these numbers.
namespace login_message {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t version_mismatch = 1;
inline constexpr std::int32_t wrong_credentials = 5;
} // namespace login_message

// A GUID text with braces, 38 characters, from the system's random source.
std::string random_guid();

// exec_ping and exec_login answered from the identity.
void install_builtin_handlers(t_operation_dispatcher &dispatcher, t_server_identity identity);

} // namespace standin
