#pragma once

#include <QString>

namespace standin {

// Why the account store refused a request: a number for the session's error_number and a
// text for the user. Number 0 means success.
struct t_store_error
{
    int number = 0;
    QString message;

    void set(int error_number, QString text)
    {
        number = error_number;
        message = std::move(text);
    }
};

namespace store_error {
inline constexpr int none = 0;
inline constexpr int unknown_session = 2;
inline constexpr int path_refused = 3;
inline constexpr int not_found = 4;
inline constexpr int already_exists = 5;
inline constexpr int not_allowed = 6;
inline constexpr int invalid_input = 7;
inline constexpr int storage_failed = 8;
inline constexpr int file_refused = 9;
// A project document that names no file, or whose file is not a project this server can read.
inline constexpr int project_missing = 10;
inline constexpr int project_damaged = 11;
// The server holds as many unsent replies as it may; the call may be tried again shortly.
inline constexpr int busy = 12;
} // namespace store_error

} // namespace standin
