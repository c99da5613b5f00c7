#pragma once

#include "standin/accounts/outgoing_mail.h"

#include <QString>

namespace standin {

// The stand-in sends no mail: every mail it would send (a new member's password, a recovered
// password) is written as a text file only the owner can read, in `folder`.
t_mail_sink outbox_mail_sink(const QString &folder);

} // namespace standin
