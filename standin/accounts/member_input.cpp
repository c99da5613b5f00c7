#include "member_input.h"

#include "member_limits.h"

#include <algorithm>

namespace standin {
namespace {

bool within(const QString &text, qsizetype limit, const QString &what, QString &reason)
{
    if (text.size() <= limit)
        return true;
    reason = QStringLiteral("%1 is too long: at most %2 characters.").arg(what).arg(limit);
    return false;
}

bool is_blank_or_control(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

} // namespace

bool check_user_name(const QString &name, QString &reason)
{
    return within(name, member_limits::name_length, QStringLiteral("The user name"), reason);
}

bool check_member_details(const t_member_fields &fields, QString &reason)
{
    return within(fields.first_name, member_limits::name_length, QStringLiteral("The first name"), reason)
        && within(fields.last_name, member_limits::name_length, QStringLiteral("The last name"), reason)
        && within(fields.description, member_limits::description_length, QStringLiteral("The description"), reason)
        && within(fields.email_address, member_limits::email_length, QStringLiteral("The E-Mail address"), reason);
}

bool check_email_address(const QString &address, QString &reason)
{
    if (!within(address, member_limits::email_length, QStringLiteral("The E-Mail address"), reason))
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const QString domain = address.mid(at + 1);
    const bool shaped = at > 0 && !domain.contains(QLatin1Char('@')) && domain.contains(QLatin1Char('.'))
                        && !domain.startsWith(QLatin1Char('.')) && !domain.endsWith(QLatin1Char('.'))
                        && !domain.contains(QLatin1String(".."))
                        && std::none_of(address.cbegin(), address.cend(), is_blank_or_control);
    if (!shaped)
        reason = QStringLiteral("Invalid, or incomplete E-Mail address");
    return shaped;
}

bool check_group_name(const QString &name, QString &reason)
{
    return within(name, member_limits::name_length, QStringLiteral("The group name"), reason);
}

bool check_library_texts(const t_library_record &library, QString &reason)
{
    return within(library.key, member_limits::name_length, QStringLiteral("The library's key"), reason)
        && within(library.name, member_limits::name_length, QStringLiteral("The library name"), reason)
        && within(library.description, member_limits::description_length, QStringLiteral("The description"),
                  reason)
        && within(library.header_filename, member_limits::file_name_length,
                  QStringLiteral("The header file name"), reason)
        && within(library.filename, member_limits::path_length, QStringLiteral("The source project file name"),
                  reason);
}

} // namespace standin
