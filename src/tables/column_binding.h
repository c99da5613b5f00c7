#pragma once

#include "buf_dataset.h"
#include "quorbix_error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>
#include <utility>

// How the items of one class meet the rows of a table: the columns in order, each with how its
// text becomes a property of the item and how the property becomes text again. A list declares
// it once and reads rows into items and writes items into rows with the same declaration:
//
//     static const auto columns = t_column_binding<t_board>()
//         .text(QStringLiteral("BOARD_SUMMARY_KEY"), &t_board::key, &t_board::set_key)
//         .text(QStringLiteral("NAME"), &t_board::name, &t_board::set_name)
//         .flag(QStringLiteral("IS_DISABLED"), &t_board::is_disabled, &t_board::set_disabled)
//         .reference(QStringLiteral("DEVICE_KEY"), &t_board::device, &t_board::set_device_by_key);
//     columns.read_row(table, *board);
//
// A getter or setter is a member function, a data member or any callable taking the item.
// Columns are found without regard to letter case, so a table that spells "name" serves NAME.
template <class Item>
class t_column_binding
{
public:
    // The column's text to the item, and the item to the column's text.
    using t_reader = std::function<void(Item &item, const QString &text)>;
    using t_writer = std::function<QString(const Item &item)>;

    // A column with conversions of its own. Either may be empty: the column is then only
    // written or only read.
    t_column_binding &column(const QString &name, t_reader read, t_writer write)
    {
        m_columns.append({name, std::move(read), std::move(write)});
        return *this;
    }

    // The text as it stands.
    template <class Getter, class Setter>
    t_column_binding &text(const QString &name, Getter get, Setter set)
    {
        return column(
            name, [set](Item &item, const QString &text) { assign(set, item, text); },
            [get](const Item &item) { return QString(std::invoke(get, item)); });
    }
    template <class Member>
    t_column_binding &text(const QString &name, Member Item::*member)
    {
        return text(name, member, member);
    }

    // A boolean: written "T" or "F", read as true when the text begins with T or Y in either
    // case.
    template <class Getter, class Setter>
    t_column_binding &flag(const QString &name, Getter get, Setter set)
    {
        return column(
            name, [set](Item &item, const QString &text) { assign(set, item, flag_of_text(text)); },
            [get](const Item &item) { return flag_text(bool(std::invoke(get, item))); });
    }
    template <class Member>
    t_column_binding &flag(const QString &name, Member Item::*member)
    {
        return flag(name, member, member);
    }

    // A whole number in decimal; a text that is not one reads as 0.
    template <class Getter, class Setter>
    t_column_binding &integer(const QString &name, Getter get, Setter set)
    {
        return column(
            name, [set](Item &item, const QString &text) { assign(set, item, text.trimmed().toInt()); },
            [get](const Item &item) { return QString::number(std::invoke(get, item)); });
    }
    template <class Member>
    t_column_binding &integer(const QString &name, Member Item::*member)
    {
        return integer(name, member, member);
    }

    // A whole number in decimal that must be one: a text that is not raises t_error
    // "'<text>' is not a valid integer value".
    template <class Getter, class Setter>
    t_column_binding &decimal(const QString &name, Getter get, Setter set)
    {
        return column(
            name, [set](Item &item, const QString &text) { assign(set, item, decimal_of_text(text)); },
            [get](const Item &item) { return QString::number(std::invoke(get, item)); });
    }

    // One of a fixed set of names, held as its index in `names`: read without regard to letter
    // case; a text that names none goes to `unknown` (the item and the text), which answers
    // the index to keep or raises. Written as the name at the index.
    template <class Getter, class Setter, class Unknown>
    t_column_binding &choice(const QString &name, Getter get, Setter set, QStringList names, Unknown unknown)
    {
        return column(
            name,
            [set, names, unknown](Item &item, const QString &text) {
                int index = -1;
                for (int i = 0; i < names.size() && index < 0; ++i) {
                    if (text.compare(names.at(i), Qt::CaseInsensitive) == 0)
                        index = i;
                }
                assign(set, item, index >= 0 ? index : int(std::invoke(unknown, item, text)));
            },
            [get, names](const Item &item) { return names.value(int(std::invoke(get, item))); });
    }

    // A column that is only read, for a check: its text goes to `check`, which raises when the
    // row is wrong (a key that names nothing); the item keeps nothing of it.
    template <class Check>
    t_column_binding &check(const QString &name, Check check)
    {
        return column(name, [check](Item &, const QString &text) { std::invoke(check, text); }, {});
    }

    // Another item, held by its key: written as the linked item's key (empty when there is
    // none); read by handing the key to `resolve`, which finds the item (for a catalogue list,
    // with find_by_key on its lookup list, whose miss ends the load) and keeps it.
    template <class Getter, class Resolver>
    t_column_binding &reference(const QString &name, Getter linked, Resolver resolve)
    {
        return column(
            name, [resolve](Item &item, const QString &key) { assign(resolve, item, key); },
            [linked](const Item &item) {
                const auto *other = std::invoke(linked, item);
                return other ? QString(other->key()) : QString();
            });
    }

    QStringList column_names() const
    {
        QStringList names;
        for (const t_column &c : m_columns)
            names.append(c.name);
        return names;
    }

    // Every bound column the table lacks is an error that names the table.
    void require_columns(const t_buf_dataset_quorbix &table, const QString &table_name) const
    {
        ::require_columns(table, column_names(), table_name);
    }

    // The current row into the item, in the order the columns were bound. A column the table
    // lacks raises t_error.
    void read_row(const t_buf_dataset_quorbix &table, Item &item) const
    {
        for (const t_column &c : m_columns) {
            if (!c.read)
                continue;
            const int index = table.column_index(c.name);
            if (index < 0)
                throw t_error(QStringLiteral("Field '%1' not found").arg(c.name));
            c.read(item, table.value(index));
        }
    }

    // The item into the table's current row. A column the table lacks raises t_error.
    void write_row(const Item &item, t_buf_dataset_quorbix &table) const
    {
        for (const t_column &c : m_columns) {
            if (c.write)
                table.set_value(c.name, c.write(item));
        }
    }

private:
    struct t_column
    {
        QString name;
        t_reader read;
        t_writer write;
    };

    // A setter that is a data member is assigned; anything else is called.
    template <class Setter, class Value>
    static void assign(const Setter &set, Item &item, Value &&value)
    {
        if constexpr (std::is_member_object_pointer_v<Setter>)
            item.*set = std::forward<Value>(value);
        else
            std::invoke(set, item, std::forward<Value>(value));
    }

    static int decimal_of_text(const QString &text)
    {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok, 10);
        if (!ok)
            throw t_error(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return value;
    }

    QList<t_column> m_columns;
};
