#pragma once

#include <QString>

#include <functional>

namespace standin {

// A mail the server would send (a new member's password, a recovered password). The
// stand-in sends no mail: it hands each one to the sink its owner installed.
struct t_outgoing_mail
{
    QString to_name;
    QString to_address;
    QString subject;
    QString body;
};

using t_mail_sink = std::function<void(const t_outgoing_mail &)>;

} // namespace standin
