/*
 * Turns an account and a path into the parts a place is compared on: the registered entry, how the
 * server was reached, a member string and a case-folded path.
 */
#include "project_place.h"

#include "root_account_class.h"

#include "protocol/soap_records.h"

namespace {

QString member_of(const t_root_account &account)
{
    const t_soap_login *reply = account.login_reply();
    // The "key:" and "name:" prefixes keep a member key from ever equalling a login name.
    if (reply && !reply->member->key.isEmpty())
        return QStringLiteral("key:") + reply->member->key;
    return QStringLiteral("name:") + account.name().toCaseFolded();
}

QString path_form(const QString &path)
{
    QString form = path.toCaseFolded();
    if (form.startsWith(QLatin1Char('\\')))
        form.remove(0, 1);
    if (form.endsWith(QLatin1Char('\\')))
        form.chop(1);
    return form;
}

} // namespace

t_project_place::t_project_place(const t_root_account &account, const QString &path)
    : m_entry(account.server())
    , m_server(account.server_reach())
    , m_member(member_of(account))
    , m_path(path_form(path))
{
}

bool t_project_place::is_same_project(const t_project_place &other) const
{
    // A null entry never matches by pointer, so such places fall back to comparing the server
    // reach.
    return m_member == other.m_member && m_path == other.m_path
        && ((m_entry && m_entry == other.m_entry) || m_server.is_same_server(other.m_server));
}
