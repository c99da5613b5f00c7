#pragma once

#include "protocol/soap_records.h"

// Fills the record a client registers a new member with, its password chosen by the client.
inline void fill_member_registration(t_soap_member &member, const QString &name, const QString &password)
{
    member.name = name;
    member.email_address = name + QStringLiteral("@example.org");
    member.email_address_confirm = member.email_address;
    member.password = password;
    member.password_confirm = password;
    member.status = QStringLiteral("NEW");
    member.is_new = true;
}
