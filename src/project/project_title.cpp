/*
 * Checks a proposed project title against a fixed ASCII rule and gives the text that states that
 * rule. Letters outside a-z and A-Z fail, so accented letters are refused; "_a1" passes and "1a"
 * fails.
 */
#include "project_title.h"

namespace {

bool is_ascii_letter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

} // namespace

bool is_valid_project_title(const QString &title)
{
    if (title.isEmpty() || !(is_ascii_letter(title.front()) || title.front() == QLatin1Char('_')))
        return false;
    for (const QChar c : title) {
        if (!is_ascii_letter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

QString project_title_rule_text()
{
    return QStringLiteral("Title - must begin with a letter and only contain letters, numbers and underscore character");
}
