/*
 * Checks a member's compiler and linker arguments against a fixed table of option shapes.
 * check_member_options walks the list and asks shape_of for the first table row whose option
 * equals the argument (exact rows) or begins it (joined and either rows). It cuts the value off
 * after the option, or borrows the next argument for a bare either-form option, and value_fits
 * hands that value to the validator for the row's value kind. The walk stops at the first argument
 * that has no row or whose value fails, naming it in the error. Table order matters: "-Wl," sits
 * before "-W", so "-Wl,--gc-sections" is read as a linker list and not as a warning.
 */
#include "member_options.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Picks which validator value_fits applies to the text that follows the option.
enum class t_value {
    none,           // the option alone
    word,           // letters, digits and _ . + = - ; may be empty
    feature,        // a word, after the feature families that read or write files are left out
    warning,        // a word without =path forms
    define,         // NAME, NAME=VALUE or NAME(ARGS)=VALUE; the value without control characters
    name,           // a C identifier
    project_folder, // a relative path inside the project
    library,        // a library's name
    language,       // what -x may set
    linker_list,    // comma-separated linker switches
};

// Decides how shape_of matches an argument and whether check_member_options may borrow the
// following argument as the value.
enum class t_form {
    exact,    // the argument is the option
    joined,   // the value follows the option in the same argument
    either,   // joined, or the next argument
};

// One row of the table: an option text, the kind of value it takes, and how that value is
// attached.
struct t_option_shape
{
    // For joined and either rows, the length of this text is where the value begins in the
    // argument.
    const char *option;
    t_value value;
    t_form form;
};

// Checked in order; the first shape whose option begins the argument decides.
const t_option_shape shapes[] = {
    {"-D", t_value::define, t_form::either},
    {"-U", t_value::name, t_form::either},
    {"-I", t_value::project_folder, t_form::either},
    {"-L", t_value::project_folder, t_form::either},
    {"-l", t_value::library, t_form::joined},
    {"-x", t_value::language, t_form::either},
    {"-O", t_value::word, t_form::joined},
    {"-g", t_value::word, t_form::joined},
    {"-std=", t_value::word, t_form::joined},
    {"-Wl,", t_value::linker_list, t_form::joined},
    {"-W", t_value::warning, t_form::joined},
    {"-w", t_value::none, t_form::exact},
    {"-m", t_value::word, t_form::joined},
    {"-f", t_value::feature, t_form::joined},
    {"-pedantic", t_value::none, t_form::exact},
    {"-pedantic-errors", t_value::none, t_form::exact},
    {"-ansi", t_value::none, t_form::exact},
    {"-pipe", t_value::none, t_form::exact},
    {"-pthread", t_value::none, t_form::exact},
    {"-static", t_value::none, t_form::exact},
    {"-nostdlib", t_value::none, t_form::exact},
    {"-nostartfiles", t_value::none, t_form::exact},
    {"-nodefaultlibs", t_value::none, t_form::exact},
    {"-nostdinc", t_value::none, t_form::exact},
    {"-nostdinc++", t_value::none, t_form::exact},
    {"-s", t_value::none, t_form::exact},
};

// Feature switches that read or write files of their own choosing, load code or run the
// compiler again.
const char *const refused_features[] = {"plugin", "dump-", "opt-info", "profile", "auto-profile", "compare-debug",
                                        "self-test"};

// The exact values -x accepts: "-x c++" passes, any other language name is refused.
const char *const languages[] = {"c", "c++", "assembler", "assembler-with-cpp", "c-header", "c++-header", "none"};

// Linker switches that change nothing but the program being linked.
const char *const linker_switches[] = {"--gc-sections", "--no-gc-sections", "--relax", "--no-relax", "--as-needed",
                                       "--no-as-needed", "--strip-all", "--strip-debug", "-s", "-S",
                                       "--start-group", "--end-group", "--no-undefined", "--print-gc-sections",
                                       "--sort-common", "-O0", "-O1", "-O2", "-O3"};
// Linker switches with a value of symbols and numbers.
const char *const linker_value_switches[] = {"--defsym=", "--section-start=", "--undefined=", "--entry=",
                                             "--sort-section=", "-Ttext=", "-Tdata=", "-Tbss="};

// The pattern is anchored, so the whole text must match, not just a part of it; a new expression
// is built on every call.
bool matches(const QString &text, const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern))).match(text).hasMatch();
}

// Control characters are code points below 0x20 and DEL, so a newline or tab inside a define or
// folder value is refused.
bool has_control_character(const QString &value)
{
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

bool is_word(const QString &value)
{
    // An empty value passes, so "-g" and "-O" alone fit. ".." is refused anywhere, in "a..b" as
    // well as on its own.
    return matches(value, "[A-Za-z0-9_.+=-]*") && !value.contains(QLatin1String(".."));
}

bool is_feature(const QString &value)
{
    // Unlike a word, a feature value may hold commas, as in "sanitize=address,undefined". An empty
    // value is refused, so a bare "-f" fails.
    if (value.isEmpty() || !matches(value, "[A-Za-z0-9_.+=,-]+") || value.contains(QLatin1String("..")))
        return false;
    // A leading "no-" is stripped before the refused list is checked, so "-fno-plugin-arg" is
    // refused just like "-fplugin-arg".
    const QString name = value.startsWith(QLatin1String("no-")) ? value.mid(3) : value;
    for (const char *refused : refused_features) {
        // Prefix match: "dump-rtl-all", "profile-arcs" and "profile-use" are all refused.
        if (name.startsWith(QLatin1String(refused)))
            return false;
    }
    return true;
}

bool is_project_folder(const QString &value)
{
    // Refuses absolute paths, backslashes, and a first character among - = $ ~ @. For example
    // "-I=inc" and "-I@x" fail, while "./inc" passes.
    if (value.isEmpty() || value.startsWith(QLatin1Char('/')) || value.contains(QLatin1Char('\\'))
        || matches(value.left(1), "[-=$~@]") || has_control_character(value))
        return false;
    // Only a whole part equal to ".." is refused: "inc/../x" fails, but "a..b/x" passes.
    for (const QString &part : value.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool is_linker_list(const QString &value)
{
    // Each comma-separated part must be a listed switch, or a value switch followed by a non-empty
    // word. A bare "-Wl," splits into one empty part, which matches nothing, so it is refused.
    for (const QString &part : value.split(QLatin1Char(','))) {
        bool known = false;
        for (const char *name : linker_switches)
            known = known || part == QLatin1String(name);
        for (const char *prefix : linker_value_switches) {
            const QString option = QLatin1String(prefix);
            // For example, "--defsym=start=0x100" passes, because a word may contain "=", but
            // "--defsym=" with nothing after it fails.
            known = known || (part.startsWith(option) && part.size() > option.size() && is_word(part.mid(option.size())));
        }
        if (!known)
            return false;
    }
    return true;
}

bool value_fits(t_value kind, const QString &value)
{
    switch (kind) {
    case t_value::none:
        // Exact rows only match an argument equal to the option, so their value is always empty
        // here.
        return value.isEmpty();
    case t_value::word:
        return is_word(value);
    case t_value::feature:
        return is_feature(value);
    case t_value::warning:
        // A bare "-W" is refused because its value is empty.
        return !value.isEmpty() && is_word(value);
    case t_value::define:
        // Accepts NAME, NAME(a, b) and either form followed by "=" and any text. For example
        // "-DFOO(x)=x+1" passes, while "-D1X" fails because a name cannot start with a digit.
        return matches(value, "[A-Za-z_$][A-Za-z0-9_$]*(\\([A-Za-z0-9_$, .]*\\))?(=.*)?") && !has_control_character(value);
    case t_value::name:
        return matches(value, "[A-Za-z_$][A-Za-z0-9_$]*");
    case t_value::project_folder:
        return is_project_folder(value);
    case t_value::library:
        // The first character may not be ".", so "-l.foo" is refused.
        return matches(value, "[A-Za-z0-9_+-][A-Za-z0-9_.+-]*");
    case t_value::language:
        for (const char *language : languages) {
            if (value == QLatin1String(language))
                return true;
        }
        return false;
    case t_value::linker_list:
        return is_linker_list(value);
    }
    return false;
}

const t_option_shape *shape_of(const QString &argument)
{
    // The first row that matches wins; null means no row fits the argument, and it is refused.
    for (const t_option_shape &shape : shapes) {
        const QLatin1String option(shape.option);
        if (shape.form == t_form::exact ? argument == option : argument.startsWith(option))
            return &shape;
    }
    return nullptr;
}

} // namespace

bool check_member_options(const QStringList &arguments, QString &error)
{
    // i is also advanced inside the loop when an either-form option borrows the next argument, so
    // that argument is not checked again on its own.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const t_option_shape *shape = shape_of(argument);
        bool fits = false;
        QString shown = argument;
        if (shape) {
            QString value = argument.mid(qsizetype(qstrlen(shape->option)));
            // Only either-form options borrow. A joined "-l" followed by "m" leaves an empty
            // library name and fails. A trailing "-D" or "-I" with nothing after it is checked
            // with an empty value and fails too.
            if (shape->form == t_form::either && value.isEmpty() && i + 1 < arguments.size()) {
                value = arguments.at(++i);
                // The error shows the option together with its borrowed value, e.g. "-D 1X".
                shown = argument + QLatin1Char(' ') + value;
            }
            fits = value_fits(shape->value, value);
        }
        // An argument with no matching row is also refused here, since fits stays false.
        if (!fits) {
            error = QStringLiteral("The option \"%1\" is not allowed on this server").arg(shown);
            return false;
        }
    }
    return true;
}
