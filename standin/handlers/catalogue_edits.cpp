/*
 * Keeps the item kinds that administrators may edit and applies their edits to the fixture
 * catalogue. Each kind is a t_item_table built once in a function-local static, and
 * item_table_for_update_class maps the service's update-class ordinal onto them. The public
 * t_catalogue_editor methods take the mutex and check that the data counter has room for the
 * changes they will make. They then validate and call the *_locked helpers, which write through
 * set_row and read the row back into stored. Values are checked against what the table files can
 * carry before they are written, and a refusal leaves its reason in error.
 */
#include "catalogue_edits.h"

#include "standin/catalogue/catalogue_references.h"
#include "tables/buf_utils.h"

#include <limits>

namespace standin {
namespace {

const QString name_column = QStringLiteral("NAME");
const QString description_column = QStringLiteral("DESCRIPTION");
// Rows of this table belong to a board by the board's key column; save_board replaces them and
// board_field_values reads them back.
const QString board_fields_table = QStringLiteral("board_field_data.xml");

// Defaults for a kind with no special handling: the key column is the prefix, so a keyless family
// becomes FAMILY_KEY_1 (or the next free number) named New item, with no copied references, id
// column or owned tables.
t_item_table plain_items(const char *table, const char *key_column)
{
    t_item_table items;
    items.table = QString::fromLatin1(table);
    items.key_column = QString::fromLatin1(key_column);
    items.new_key_prefix = items.key_column;
    items.new_name = QStringLiteral("New item");
    return items;
}

// Keys and column names compare without regard to case, so board_field_values matches board1 to
// BOARD1 and remove matches a reference column written in another case.
bool same_key(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value the catalogue's table files cannot carry (a NUL or another control character but
// tab, line feed and carriage return) would reach the clients without that character: it is
// refused rather than stored as one thing and served as another.
bool fits_a_table(const QString &column, const QString &value, QString &error)
{
    // Each code point is tested, not each UTF-16 unit, so a surrogate pair counts as one
    // character. For an escape character the message ends with U+001B: the code is written in hex,
    // padded to four digits and upper-cased.
    for (const char32_t c : value.toUcs4()) {
        if (!is_xml_char(c)) {
            error = QStringLiteral("%1 cannot hold the character U+%2.")
                        .arg(column, QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
            return false;
        }
    }
    return true;
}

// Stops at the first column that fails, in the map's key order, and leaves that column's reason in
// error.
bool rows_fit_a_table(const t_row &values, QString &error)
{
    for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
        if (!fits_a_table(entry.key(), entry.value(), error))
            return false;
    }
    return true;
}

} // namespace

const t_item_table &compiler_items()
{
    // Built once on first call; a new compiler copies BASE_COMPILER_KEY from the table's first row
    // when none is given, and keyless ones become COMPILER_1, COMPILER_2 and so on.
    static const t_item_table items = [] {
        t_item_table t = plain_items("compilers.xml", "COMPILERS_KEY");
        t.new_key_prefix = QStringLiteral("COMPILER");
        t.new_name = QStringLiteral("New compiler");
        t.default_references = {QStringLiteral("BASE_COMPILER_KEY")};
        return t;
    }();
    return items;
}

const t_item_table &architecture_items()
{
    // A new architecture also gets an ID: with the key ARCHITECTURE_3 and no ID given,
    // create_locked stores architecture_3.
    static const t_item_table items = [] {
        t_item_table t = plain_items("environment.xml", "ENVIRONMENT_KEY");
        t.new_key_prefix = QStringLiteral("ARCHITECTURE");
        t.new_name = QStringLiteral("New architecture");
        t.default_references = {QStringLiteral("COMPILERS_KEY")};
        t.id_column = QStringLiteral("ID");
        return t;
    }();
    return items;
}

const t_item_table &board_items()
{
    // Deleting a board also deletes its rows in the field-value and link-script tables, and
    // references from those two tables do not block the deletion.
    static const t_item_table items = [] {
        t_item_table t = plain_items("board_summary.xml", "BOARD_SUMMARY_KEY");
        t.new_key_prefix = QStringLiteral("BOARD");
        t.new_name = QStringLiteral("New board");
        t.default_references = {QStringLiteral("BOOTLOADER_KEY"), QStringLiteral("PROGRAMMERS_KEY"),
                                QStringLiteral("DEVICE_KEY")};
        t.owned_tables = {board_fields_table, QStringLiteral("board_link_script.xml")};
        return t;
    }();
    return items;
}

const t_item_table *item_table_for_update_class(int update_class)
{
    // In the order of t_soap_update_class: unknown and library (not catalogue items) first, and
    // options last, whose rows have no key of their own.
    static const QList<t_item_table> tables = {
        plain_items("project_template.xml", "PROJECT_TEMPLATE_KEY"),
        plain_items("file_type.xml", "FILE_TYPE_KEY"),
        plain_items("base_compiler.xml", "BASE_COMPILER_KEY"),
        compiler_items(),
        architecture_items(),
        board_items(),
        plain_items("family.xml", "FAMILY_KEY"),
        plain_items("device.xml", "DEVICE_KEY"),
        plain_items("manufacturer.xml", "MANUFACTURER_KEY"),
        plain_items("computer_language.xml", "COMPUTER_LANGUAGE_KEY"),
        plain_items("source_template.xml", "SOURCE_TEMPLATE_KEY"),
        plain_items("flag_categories.xml", "CATEGORY_KEY"),
    };
    // Class 2 picks the first table and class 13 the twelfth; classes 0 and 1, 14 and above, and
    // any negative ordinal fall outside and give null. The pointer is into this static list, so it
    // stays valid once returned.
    constexpr int first_class = 2; // t_uc_project_template
    const int index = update_class - first_class;
    return index >= 0 && index < tables.size() ? &tables.at(index) : nullptr;
}

bool t_catalogue_editor::rename(const t_item_table &items, const QString &key, const QString &name,
                                const QString &description, t_row &stored, QString &error)
{
    // The lock covers the counter check, the existence check and the write together, so no other
    // edit can come between them.
    std::lock_guard lock(m_mutex);
    if (!counter_has_room(1, error))
        return false;
    // An empty key is refused without a lookup, since find_row is never asked for it.
    const t_row existing = key.isEmpty() ? t_row() : m_catalogue.find_row(items.table, items.key_column, key);
    if (existing.isEmpty()) {
        error = QStringLiteral("There is no item \"%1\" in %2.").arg(key, items.table);
        return false;
    }
    // Only the key, the name and, when the row already has one, the description are written; a
    // table without a DESCRIPTION column does not gain one.
    t_row values{{items.key_column, key}, {name_column, name}};
    if (existing.contains(description_column))
        values.insert(description_column, description);
    return update_locked(items, values, stored, error);
}

bool t_catalogue_editor::create(const t_item_table &items, t_row values, t_row &stored, QString &error)
{
    std::lock_guard lock(m_mutex);
    return counter_has_room(1, error) && create_locked(items, std::move(values), stored, error);
}

bool t_catalogue_editor::update(const t_item_table &items, const t_row &values, t_row &stored, QString &error)
{
    std::lock_guard lock(m_mutex);
    return counter_has_room(1, error) && update_locked(items, values, stored, error);
}

bool t_catalogue_editor::remove(const t_item_table &items, const QString &key, QString &error)
{
    // The lock is held for the whole deletion. A board owns two tables, so its deletion needs room
    // for three changes, counted even when it has no rows in them.
    std::lock_guard lock(m_mutex);
    // The item and each table it owns rows in are one change each.
    if (!counter_has_room(1 + int(items.owned_tables.size()), error))
        return false;
    if (key.isEmpty() || m_catalogue.find_row(items.table, items.key_column, key).isEmpty()) {
        error = QStringLiteral("There is no item \"%1\" in %2.").arg(key, items.table);
        return false;
    }
    // Check every other reference first, so that the owned rows go only when the item goes too.
    for (const t_catalogue_reference &reference : catalogue_references()) {
        // Skips references aimed at other tables or other columns, and references from the item's
        // own tables, whose rows go with it below.
        if (reference.target_table != items.table || !same_key(reference.target_column, items.key_column)
            || items.owned_tables.contains(reference.table))
            continue;
        // One referring row is enough to refuse, and the reason names the referring table.
        if (!m_catalogue.find_row(reference.table, reference.column, key).isEmpty()) {
            error = QStringLiteral("\"%1\" is still used by %2.").arg(key, reference.table);
            return false;
        }
    }
    // Rows are deleted only where they exist, so an item without rows in an owned table is not
    // refused by delete_row.
    for (const QString &owned : items.owned_tables) {
        if (!m_catalogue.find_row(owned, items.key_column, key).isEmpty()
            && !m_catalogue.delete_row(owned, items.key_column, key, error))
            return false;
    }
    // The item's own row goes last, after its owned rows.
    return m_catalogue.delete_row(items.table, items.key_column, key, error);
}

bool t_catalogue_editor::save_board(bool create, t_row values, const QList<t_field_value> &fields, t_row &stored,
                                    QString &error)
{
    std::lock_guard lock(m_mutex);
    // The board and its field values are one change each.
    if (!counter_has_room(2, error))
        return false;
    // The field names are checked before anything changes, so a refused save changes nothing.
    for (const t_field_value &field : fields) {
        // A field's value is checked before its name is looked up; the name must be a NAME in
        // fieldname.xml.
        if (!fits_a_table(field.name, field.value, error))
            return false;
        if (m_catalogue.find_row(QStringLiteral("fieldname.xml"), name_column, field.name).isEmpty()) {
            error = QStringLiteral("\"%1\" is not a field name of the catalogue.").arg(field.name);
            return false;
        }
    }
    // On create the stored key may be a generated one, so the field values are saved under the key
    // read back into stored, not the one the client sent.
    const bool saved = create ? create_locked(board_items(), std::move(values), stored, error)
                              : update_locked(board_items(), values, stored, error);
    return saved
        && m_catalogue.replace_board_field_values(stored.value(board_items().key_column), fields, error);
}

QList<t_field_value> t_catalogue_editor::board_field_values(const QString &board_key) const
{
    QList<t_field_value> fields;
    // Scans every row of the field-value table and keeps those whose board key matches without
    // regard to case, in the table's row order.
    for (const t_row &row : m_catalogue.rows(board_fields_table)) {
        if (same_key(row.value(board_items().key_column), board_key))
            fields.append({row.value(QStringLiteral("FIELDNAME")), row.value(QStringLiteral("FIELD_VALUE"))});
    }
    return fields;
}

bool t_catalogue_editor::create_locked(const t_item_table &items, t_row values, t_row &stored, QString &error)
{
    if (!rows_fit_a_table(values, error))
        return false;
    // The key is trimmed; a blank one gets the first free <prefix>_<n>, while a given key already
    // in the table is refused.
    QString key = values.value(items.key_column).trimmed();
    if (key.isEmpty()) {
        key = free_key(items);
    } else if (!m_catalogue.find_row(items.table, items.key_column, key).isEmpty()) {
        error = QStringLiteral("The item \"%1\" already exists in %2.").arg(key, items.table);
        return false;
    }
    // Empty values are dropped before the defaults below, so an empty column counts as left open
    // and gets its default; the trimmed key then replaces whatever key was sent.
    values.removeIf([](t_row::iterator entry) { return entry.value().isEmpty(); });
    values.insert(items.key_column, key);
    if (!values.contains(name_column))
        values.insert(name_column, items.new_name);
    // The table's first row supplies default references; with an empty table value(0) gives an
    // empty row, and an empty value in the first row is not copied either.
    const t_row first = m_catalogue.rows(items.table).value(0);
    for (const QString &column : items.default_references) {
        if (!values.contains(column) && !first.value(column).isEmpty())
            values.insert(column, first.value(column));
    }
    if (!items.id_column.isEmpty() && !values.contains(items.id_column))
        values.insert(items.id_column, key.toLower());
    if (!m_catalogue.set_row(items.table, items.key_column, values, error))
        return false;
    // The row is read back so the caller sees it as the catalogue holds it, with every default
    // filled in.
    stored = m_catalogue.find_row(items.table, items.key_column, key);
    return true;
}

bool t_catalogue_editor::update_locked(const t_item_table &items, const t_row &values, t_row &stored, QString &error)
{
    if (!rows_fit_a_table(values, error))
        return false;
    // Unlike create, the key is used as sent, without trimming, and it must already name a row.
    const QString key = values.value(items.key_column);
    if (key.isEmpty() || m_catalogue.find_row(items.table, items.key_column, key).isEmpty()) {
        error = QStringLiteral("There is no item \"%1\" in %2.").arg(key, items.table);
        return false;
    }
    if (!m_catalogue.set_row(items.table, items.key_column, values, error))
        return false;
    stored = m_catalogue.find_row(items.table, items.key_column, key);
    return true;
}

bool t_catalogue_editor::counter_has_room(int changes, QString &error) const
{
    // Written as a subtraction from the greatest int so the test itself cannot overflow: with two
    // changes, a counter of that maximum minus 2 passes and the maximum minus 1 is refused.
    if (m_catalogue.data_counter() <= std::numeric_limits<int>::max() - changes)
        return true;
    error = QStringLiteral("The catalogue's data counter has reached its greatest value (%1); the catalogue cannot "
                           "be changed any more.")
                .arg(std::numeric_limits<int>::max());
    return false;
}

QString t_catalogue_editor::free_key(const t_item_table &items) const
{
    // Counts up from 1 and returns the first unused key, so with COMPILER_1 and COMPILER_2 taken a
    // new compiler gets COMPILER_3; a gap left by a deletion is filled first.
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("%1_%2").arg(items.new_key_prefix).arg(n);
        if (m_catalogue.find_row(items.table, items.key_column, key).isEmpty())
            return key;
    }
}

} // namespace standin
