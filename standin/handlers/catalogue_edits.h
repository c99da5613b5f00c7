#pragma once

#include "standin/catalogue/fixture_catalogue.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>

namespace standin {

// One kind of catalogue item as an administrator edits it: its table and key column, and what
// a new item gets when the client leaves it open.
struct t_item_table
{
    QString table;
    QString key_column;
    QString new_key_prefix;         // a new item without a key gets <prefix>_<n>
    QString new_name;               // ... and, without a name, this one
    QStringList default_references; // columns a new row copies from the table's first row when left empty
    QString id_column;              // filled with the lower-cased key when a new row leaves it empty
    QStringList owned_tables;       // rows that belong to the item (same key column), deleted with it
};

// The table that an update class names (the service's t_soap_update_class ordinal), or null for
// a class that names no catalogue table that can be edited by key.
const t_item_table *item_table_for_update_class(int update_class);

const t_item_table &compiler_items();
const t_item_table &architecture_items();
const t_item_table &board_items();

using t_row = QMap<QString, QString>;

// Administrators' edits of the catalogue. One edit at a time, so that a check and the change
// it guards see the same catalogue. Every method answers false with a reason when the edit is
// refused; the catalogue then stays as it was. Every change raises the catalogue's data counter;
// an edit that would raise it past its greatest value is refused, so it never wraps.
class t_catalogue_editor
{
public:
    explicit t_catalogue_editor(t_fixture_catalogue &catalogue) : m_catalogue(catalogue) {}

    // Renames an existing item and gives it a new description.
    bool rename(const t_item_table &items, const QString &key, const QString &name, const QString &description,
                t_row &stored, QString &error);

    // A new row: empty values are left to the defaults of `items`; a key that is taken is refused.
    bool create(const t_item_table &items, t_row values, t_row &stored, QString &error);

    // Changes the given columns of an existing row.
    bool update(const t_item_table &items, const t_row &values, t_row &stored, QString &error);

    // Removes the item and the rows it owns; refused while other rows refer to it.
    bool remove(const t_item_table &items, const QString &key, QString &error);

    // A board with all of its field values (which replace the old ones).
    bool save_board(bool create, t_row values, const QList<t_field_value> &fields, t_row &stored, QString &error);

    QList<t_field_value> board_field_values(const QString &board_key) const;

private:
    // Whether the data counter can count `changes` more changes of the catalogue.
    bool counter_has_room(int changes, QString &error) const;
    bool create_locked(const t_item_table &items, t_row values, t_row &stored, QString &error);
    bool update_locked(const t_item_table &items, const t_row &values, t_row &stored, QString &error);
    QString free_key(const t_item_table &items) const;

    t_fixture_catalogue &m_catalogue;
    std::mutex m_mutex;
};

} // namespace standin
