/*
 * Checks the texts a member sends against the lengths in member_limits and against a few shape
 * rules, before the account store sees them. Each check returns true, or returns false with the
 * reason for the first rule it breaks. check_text is the shared step: it refuses a NUL first and
 * then a text longer than its limit in code points. The member, group and library checks chain it
 * field by field and stop at the first field that fails.
 */
#include "member_input.h"

#include "member_limits.h"
#include "text_length.h"

#include "tables/utility_routines.h"

#include <algorithm>

namespace standin {
namespace {

// Spaces, control characters and invisible format characters; check_email_address refuses an
// address holding any of them anywhere.
bool is_blank_or_control(QChar c)
{
    return c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
}

} // namespace

// The NUL test runs before the length test, so a text that is both too long and holds a NUL is
// reported for the NUL. For example, with limit 64 a 65-code-point name gives "The user name is
// too long: at most 64 characters.".
bool check_text(const QString &text, qsizetype limit, const QString &what, QString &reason)
{
    // A text is stored as it came; a NUL in it would cut it short wherever it is read as a C
    // string.
    if (text.contains(QChar(0)))
        reason = QStringLiteral("%1 cannot contain a NUL character.").arg(what);
    else if (!has_at_most_characters(text, limit))
        reason = QStringLiteral("%1 is too long: at most %2 characters.").arg(what).arg(limit);
    else
        return true;
    return false;
}

bool check_user_name(const QString &name, QString &reason)
{
    return check_text(name, member_limits::name_length, QStringLiteral("The user name"), reason);
}

// The rules are tried in a fixed order and the first failure names the reason: confirmation, then
// upper length, then the character rule, then the minimum length. So a short password such as "ab"
// that matches its confirmation and fits the character rule is refused only by the last test, with
// the "at least" message.
bool check_new_password(const QString &name, const QString &password, const QString &confirm, QString &reason)
{
    if (password != confirm)
        reason = QStringLiteral("Confirmation does not match password");
    else if (!has_at_most_characters(password, member_limits::password_length))
        reason = QStringLiteral("Invalid password: use at most %1 characters.").arg(member_limits::password_length);
    else if (!is_valid_password(name, password))
        reason = QStringLiteral("Invalid password: use letters, digits and \"_\", begin with a letter, and leave out "
                                "your user name.");
    else if (!is_valid_new_password(name, password))
        reason = QStringLiteral("Invalid password: use at least %1 characters.").arg(minimum_password_length);
    else
        return true;
    return false;
}

// The && chain stops at the first failing field, so `reason` describes only that one. The
// address's shape is not checked here.
bool check_member_details(const t_member_fields &fields, QString &reason)
{
    return check_text(fields.first_name, member_limits::name_length, QStringLiteral("The first name"), reason)
        && check_text(fields.last_name, member_limits::name_length, QStringLiteral("The last name"), reason)
        && check_text(fields.description, member_limits::description_length, QStringLiteral("The description"), reason)
        && check_text(fields.email_address, member_limits::email_length, QStringLiteral("The E-Mail address"), reason);
}

bool check_email_address(const QString &address, QString &reason)
{
    if (!check_text(address, member_limits::email_length, QStringLiteral("The E-Mail address"), reason))
        return false;
    // With no "@", `at` is -1 and `domain` becomes the whole address; the `at > 0` test refuses
    // it. This test also refuses an empty local part ("@b.c", where `at` is 0).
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
    return check_text(name, member_limits::name_length, QStringLiteral("The group name"), reason);
}

// The key and name are held to name_length, the header file name to file_name_length, and the
// source project file name to the longer path_length. The first failing text supplies the reason.
bool check_library_texts(const t_library_record &library, QString &reason)
{
    return check_text(library.key, member_limits::name_length, QStringLiteral("The library's key"), reason)
        && check_text(library.name, member_limits::name_length, QStringLiteral("The library name"), reason)
        && check_text(library.description, member_limits::description_length, QStringLiteral("The description"),
                  reason)
        && check_text(library.header_filename, member_limits::file_name_length,
                  QStringLiteral("The header file name"), reason)
        && check_text(library.filename, member_limits::path_length, QStringLiteral("The source project file name"),
                  reason);
}

} // namespace standin
