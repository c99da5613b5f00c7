/*
 * Tests the text-column table and the binding that maps an item's members to named columns of a
 * row. make_table builds a table of 40-wide text columns plus the deleted-marker column.
 * probe_columns binds a probe item's key accessors, its plain fields and a parent link resolved by
 * key. The tests cover flag parsing, case-insensitive column lookup, writing items and reading
 * them back, missing columns and keys raising t_error, and the strict decimal, choice and check
 * column kinds.
 */
#include "tables/buf_utils.h"
#include "tables/column_binding.h"
#include "tables/quorbix_error.h"

#include "failure_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A catalogue-like item: a key behind accessors, plain fields and a link to another item.
class t_probe_item
{
public:
    const QString &key() const { return m_key; }
    void set_key(const QString &key) { m_key = key; }

    QString name;
    bool is_disabled = false;
    int position = 0;
    // Points into the parents vector given to probe_columns; null means no link, which is written
    // as an empty key.
    const t_probe_item *parent = nullptr;

private:
    QString m_key;
};

t_buf_dataset_quorbix make_table(const QStringList &names)
{
    QList<t_field_def> fields;
    for (const QString &name : names)
        fields.append({name, 40});
    // Appended after the named columns with width 1; column_names never lists it, since the tests
    // compare against the named columns only.
    fields.append({field_deleted_column, 1});
    t_buf_dataset_quorbix table;
    table.define_columns(fields);
    return table;
}

// The columns of the probe's table; parents are found by key in `parents`, where a miss raises
// as a lookup list's does.
t_column_binding<t_probe_item> probe_columns(const std::vector<t_probe_item> &parents)
{
    // Each builder call adds one column, in call order, and that is the order column_names
    // reports.
    return t_column_binding<t_probe_item>()
        .text(QStringLiteral("KEY"), &t_probe_item::key, &t_probe_item::set_key)
        .text(QStringLiteral("NAME"), &t_probe_item::name)
        .flag(QStringLiteral("IS_DISABLED"), &t_probe_item::is_disabled)
        .integer(QStringLiteral("POSITION"), &t_probe_item::position)
        .reference(QStringLiteral("PARENT_KEY"), &t_probe_item::parent,
                   [&parents](t_probe_item &item, const QString &key) {
                       // An empty key leaves the parent as it was (null for a fresh item) instead
                       // of raising.
                       if (key.isEmpty())
                           return;
                       for (const t_probe_item &parent : parents) {
                           if (parent.key() == key) {
                               item.parent = &parent;
                               return;
                           }
                       }
                       // A key with no match raises, with a message that the missing-key test
                       // checks word for word.
                       throw t_error(QStringLiteral("object not located in list: [") + key + QLatin1Char(']'));
                   });
}

const QStringList probe_column_names = {"KEY", "NAME", "IS_DISABLED", "POSITION", "PARENT_KEY"};

} // namespace

TEST(TableFlags, ReadTrueWhenTheTextBeginsWithTOrY)
{
    auto table = make_table({"FLAG"});
    // Only the first character counts, in either case: T or Y reads true. A leading blank, a 1 or
    // an empty text all read false.
    const QList<std::pair<QString, bool>> cases = {
        {"T", true},  {"True", true}, {"t", true},  {"Yes", true}, {"y", true},
        {"F", false}, {"No", false},  {"1", false}, {"", false},   {" T", false},
    };
    for (const auto &[text, expected] : cases) {
        table.append();
        table.set_value("FLAG", text);
        EXPECT_EQ(table.flag("FLAG"), expected) << text.toStdString();
    }
    // Writing a flag stores the single letters T and F.
    table.set_flag("FLAG", true);
    EXPECT_EQ(table.value("FLAG"), "T");
    table.set_flag("FLAG", false);
    EXPECT_EQ(table.value("FLAG"), "F");
}

TEST(TableColumns, NamesAreFoundWithoutRegardToCaseAnExactNameFirst)
{
    // Two columns differ only in case, to show an exact name winning over a case-insensitive
    // match.
    auto table = make_table({"name", "KEY", "Mixed", "mixed"});
    table.append();
    table.set_value("Name", "board");
    table.set_value("key", "k1");
    table.set_value("Mixed", "upper");
    table.set_value("mixed", "lower");
    EXPECT_EQ(table.value("NAME"), "board");
    EXPECT_EQ(table.value("KEY"), "k1");
    // MIXED has no exact match, so the first column equal to it without regard to case, "Mixed",
    // is taken.
    EXPECT_EQ(table.value("MIXED"), "upper") << "the first column of the name in other case";
    EXPECT_EQ(table.value("mixed"), "lower") << "an exact name wins";
    // The column is spelled "name", so the exact lookup of "NAME" finds nothing.
    EXPECT_EQ(table.exact_column_index("NAME"), -1);
    EXPECT_EQ(table.column_index("OTHER"), -1);
    EXPECT_TRUE(table.locate("KEY", "k1"));
    // Setting an unknown column raises, naming the column.
    EXPECT_EQ(failure_text([&] { table.set_value("OTHER", "x"); }), "Field 'OTHER' not found");
}

TEST(ColumnBinding, WritesItemsAndReadsThemBack)
{
    // Items keep pointers into this vector, so it must not grow while the binding or the read
    // items are in use.
    std::vector<t_probe_item> parents(1);
    parents[0].set_key("{parent}");
    const auto columns = probe_columns(parents);
    EXPECT_EQ(columns.column_names(), probe_column_names);

    t_probe_item linked;
    linked.set_key("{k1}");
    linked.name = "Uno";
    linked.is_disabled = true;
    linked.position = 3;
    linked.parent = &parents[0];
    t_probe_item plain;
    plain.set_key("{k2}");

    auto table = make_table(probe_column_names);
    // Each item goes to a freshly appended row, so row order follows item order.
    for (const t_probe_item *item : {&linked, &plain}) {
        table.append();
        columns.write_row(*item, table);
    }
    table.first();
    EXPECT_EQ(table.value("IS_DISABLED"), "T");
    EXPECT_EQ(table.value("POSITION"), "3");
    EXPECT_EQ(table.value("PARENT_KEY"), "{parent}");
    table.next();
    EXPECT_EQ(table.value("IS_DISABLED"), "F");
    EXPECT_EQ(table.value("PARENT_KEY"), "") << "no link writes an empty key";

    std::vector<t_probe_item> read(2);
    int i = 0;
    // Reads the rows in order into read[0] and read[1].
    for (table.first(); !table.eof(); table.next())
        columns.read_row(table, read[size_t(i++)]);
    EXPECT_EQ(read[0].key(), "{k1}");
    EXPECT_EQ(read[0].name, "Uno");
    EXPECT_TRUE(read[0].is_disabled);
    EXPECT_EQ(read[0].position, 3);
    EXPECT_EQ(read[0].parent, &parents[0]);
    EXPECT_EQ(read[1].key(), "{k2}");
    EXPECT_FALSE(read[1].is_disabled);
    EXPECT_EQ(read[1].parent, nullptr);
}

TEST(ColumnBinding, ReadsTablesAsTheCatalogueSpellsThem)
{
    std::vector<t_probe_item> parents(1);
    parents[0].set_key("{parent}");
    const auto columns = probe_columns(parents);
    // Lower-case names, plus an EXTRA column that the binding ignores: reading matches column
    // names without regard to case.
    auto table = make_table({"key", "name", "is_disabled", "position", "parent_key", "EXTRA"});
    table.append();
    table.set_value("key", "k");
    table.set_value("name", "lower-case columns");
    table.set_value("is_disabled", "yes");
    table.set_value("position", "twelve");
    table.set_value("parent_key", "{parent}");
    t_probe_item item;
    columns.read_row(table, item);
    EXPECT_EQ(item.name, "lower-case columns");
    EXPECT_TRUE(item.is_disabled);
    EXPECT_EQ(item.position, 0) << "a text that is no number reads as 0";
    EXPECT_EQ(item.parent, &parents[0]);
}

TEST(ColumnBinding, MissingColumnsAndKeysEndTheRead)
{
    std::vector<t_probe_item> parents;
    const auto columns = probe_columns(parents);
    auto lacking = make_table({"KEY", "NAME", "IS_DISABLED", "PARENT_KEY"});
    lacking.append();
    t_probe_item item;
    // require_columns names the file in its message; read_row and write_row name only the column.
    EXPECT_EQ(failure_text([&] { columns.require_columns(lacking, "probe.xml"); }),
              "Field 'POSITION' not found in probe.xml");
    EXPECT_EQ(failure_text([&] { columns.read_row(lacking, item); }), "Field 'POSITION' not found");
    EXPECT_EQ(failure_text([&] { columns.write_row(item, lacking); }), "Field 'POSITION' not found");

    auto table = make_table(probe_column_names);
    table.append();
    table.set_value("PARENT_KEY", "{nowhere}");
    EXPECT_EQ(failure_text([&] { columns.read_row(table, item); }), "object not located in list: [{nowhere}]");
    // A table with every column passes even though one of its keys cannot be resolved, since
    // require_columns checks only the names.
    EXPECT_NO_THROW(columns.require_columns(table, "probe.xml"));
}

TEST(ColumnBinding, StrictNumbersChoicesAndChecks)
{
    struct t_row
    {
        int counter = 0;
        int memory = -1;
    };
    QStringList checked;
    QStringList unknown;
    // Unlike integer, decimal trims blanks and raises on text that is not a number, or is empty,
    // instead of reading 0. choice stores the text's position in its list. check only validates
    // the key: it sets nothing on the row and writes an empty column.
    const auto columns = t_column_binding<t_row>()
                             .decimal(QStringLiteral("COUNTER"), &t_row::counter, &t_row::counter)
                             .choice(QStringLiteral("MEMORY"), &t_row::memory, &t_row::memory,
                                     {QStringLiteral("PROGRAM"), QStringLiteral("EEPROM"), QStringLiteral("ELF")},
                                     [&unknown](const t_row &, const QString &text) {
                                         unknown.append(text);
                                         return 0;
                                     })
                             .check(QStringLiteral("OWNER"), [&checked](const QString &key) {
                                 if (key == QLatin1String("nobody"))
                                     throw t_error(QStringLiteral("object not located in list: [nobody]"));
                                 checked.append(key);
                             });
    EXPECT_EQ(columns.column_names(), (QStringList{"COUNTER", "MEMORY", "OWNER"}));
    auto table = make_table({"COUNTER", "MEMORY", "OWNER"});
    const auto read = [&](const QString &counter, const QString &memory, const QString &owner) {
        table.append();
        table.set_value("COUNTER", counter);
        table.set_value("MEMORY", memory);
        table.set_value("OWNER", owner);
        t_row row;
        columns.read_row(table, row);
        return row;
    };
    // " 17 " trims to 17, and "eeprom" matches EEPROM without regard to case, giving index 1.
    const t_row eeprom = read(" 17 ", "eeprom", "ann");
    EXPECT_EQ(eeprom.counter, 17);
    EXPECT_EQ(eeprom.memory, 1);
    EXPECT_EQ(read("-3", "Elf", "bob").memory, 2);
    // Flash is not in the list, so the fallback runs, records it and returns 0, which is stored.
    EXPECT_EQ(read("0", "Flash", "cy").memory, 0);
    EXPECT_EQ(unknown, QStringList{"Flash"});
    EXPECT_EQ(checked, (QStringList{"ann", "bob", "cy"}));
    // The error message quotes the offending text.
    EXPECT_EQ(failure_text([&] { read("12a", "ELF", "dee"); }), "'12a' is not a valid integer value");
    EXPECT_EQ(failure_text([&] { read("", "ELF", "dee"); }), "'' is not a valid integer value");
    EXPECT_EQ(failure_text([&] { read("1", "ELF", "nobody"); }), "object not located in list: [nobody]");

    table.append();
    columns.write_row(eeprom, table);
    EXPECT_EQ(table.value("COUNTER"), "17");
    // The write stores the list entry in its listed spelling, not as the text that was read.
    EXPECT_EQ(table.value("MEMORY"), "EEPROM");
    EXPECT_EQ(table.value("OWNER"), "") << "a checked column is read only";
}
