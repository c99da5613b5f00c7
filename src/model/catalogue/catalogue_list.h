#pragma once

#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "tables/buf_dataset.h"
#include "tables/column_binding.h"
#include "tables/quorbix_error.h"

#include <QList>
#include <QPointer>

#include <array>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>

// A list of one server's catalogue. The catalogue container gives it its table and its
// lookup lists: the lists in which its load finds the items that a row's key columns name.
//
// Every list loads the same way (load_rows): each row's columns are read, in the order they
// are bound, into a fresh row, which a placement then puts into its lists. A row is an item,
// or, for a table that only links items, a t_row_links. A key column is read through
// found_in: the key is looked up at once, and a miss (find_by_key's error) ends the load.
class t_catalogue_list : public t_list_of_nodes
{
    Q_OBJECT

public:
    using t_list_of_nodes::t_list_of_nodes;

    // The lookup lists, first to last, as the container wires them.
    void set_lookups(std::initializer_list<t_list_of_nodes *> lookups);
    // The file the list's rows come from; its errors name it.
    const QString &source_file() const { return m_source_file; }
    void set_source_file(const QString &file_name) { m_source_file = file_name; }

protected:
    // The lookup list at the index; raises an internal error when the container gave none.
    template <class List>
    List *lookup(int index) const
    {
        return static_cast<List *>(lookup_list(index));
    }
    t_list_of_nodes *lookup_list(int index) const;
    t_list_of_nodes *lookup_or_none(int index) const;

    // Reads every row of the list's table through `columns` into a fresh row and hands it to
    // `place` (as a std::unique_ptr<Row>). A table without rows needs no columns.
    template <class Row, class Place>
    void load_rows(const t_column_binding<Row> &columns, Place place)
    {
        t_buf_dataset_quorbix &table = rows_table();
        if (table.row_count() > 0)
            columns.require_columns(table, m_source_file);
        for (table.first(); !table.eof(); table.next()) {
            std::unique_ptr<Row> row = new_row<Row>();
            columns.read_row(table, *row);
            place(std::move(row));
        }
    }

    // The list's table; raises an internal error when the container gave none.
    t_buf_dataset_quorbix &rows_table() const;

private:

    // An item logs where the list does and is edited through it; items the catalogue makes
    // without a log take none.
    template <class Row>
    std::unique_ptr<Row> new_row()
    {
        if constexpr (std::is_base_of_v<t_list_able, Row>) {
            std::unique_ptr<Row> item;
            if constexpr (std::is_constructible_v<Row, t_log_callback>)
                item = std::make_unique<Row>(on_error());
            else
                item = std::make_unique<Row>();
            item->set_control_list(this);
            return item;
        } else {
            return std::make_unique<Row>();
        }
    }

    QList<QPointer<t_list_of_nodes>> m_lookups;
    QString m_source_file;
};

// The items that one row of a link table names, in the order of its key columns.
struct t_row_links
{
    std::array<t_list_able *, 3> found{};

    template <class T>
    T *at(size_t slot) const
    {
        return static_cast<T *>(found[slot]);
    }
};

// A reader of a key column: the item with that key in `lookup`, as a Found, goes to `keep`
// (a setter or a callable taking the row and the item). A miss raises find_by_key's error.
template <class Found, class Keep>
auto found_in(const t_list_of_nodes *lookup, Keep keep)
{
    return [lookup, keep](auto &row, const QString &key) {
        std::invoke(keep, row, static_cast<Found *>(lookup->find_by_key(key)));
    };
}

// A reader of a key column of a link table: the item found goes into the row's slot.
inline auto found_in_slot(const t_list_of_nodes *lookup, size_t slot)
{
    return [lookup, slot](t_row_links &row, const QString &key) { row.found[slot] = lookup->find_by_key(key); };
}

// A check of a key column: the key must name an item of `lookup`; nothing is kept.
inline auto must_name_one_of(const t_list_of_nodes *lookup)
{
    return [lookup](const QString &key) { lookup->find_by_key(key); };
}

// The owning child list of a catalogue item, holding the item's group nodes in the order given
// (each announced); the item shows it as its children.
template <class... Groups>
std::unique_ptr<t_list_of_nodes> group_children(t_node_able &item, Groups &&...groups)
{
    auto children = std::make_unique<t_list_of_nodes>(true, &item);
    (children->add_item(std::forward<Groups>(groups)), ...);
    item.set_subs(children.get());
    return children;
}

// The columns that give an item its key (from `key_column`), its name (NAME) and, when
// `described`, its description (DESCRIPTION).
template <class Item>
t_column_binding<Item> named_columns(const QString &key_column, bool described = true)
{
    t_column_binding<Item> columns;
    columns.text(key_column, &Item::key, &Item::set_key).text(QStringLiteral("NAME"), &Item::name, &Item::set_name);
    if (described)
        columns.text(QStringLiteral("DESCRIPTION"), &Item::description, &Item::set_description);
    return columns;
}
