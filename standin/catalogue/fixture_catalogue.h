#pragma once

#include "catalogue_keeper.h"
#include "fixture_table.h"
#include "toolchain.h"

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>

// A name with a text: a catalogue table (file name, plain datapacket XML) or a board picture
// (file name, byte list), as the catalogue pull hands them out.
struct t_named_text
{
    QString name;
    QString text;
};

// The tables of one moment with the data counter that belongs to them.
struct t_catalogue_snapshot
{
    int data_counter = 0;
    QList<t_named_text> tables;
};

struct t_fixture_file
{
    QString name;
    QString text;
};

// A project template with the files a new project made from it starts with.
struct t_fixture_project_template
{
    QString key;
    QString name;
    QString description;
    QString language_key;
    QList<t_fixture_file> files;
};

// The stand-in server's catalogue: the fixture tables of make_fixture_tables() plus
// "data_info.xml", whose DATA_COUNTER is the data version the ping reports. Administrators'
// edits change rows; every change raises the data counter by one, so clients pull the
// catalogue again, and reaches the keeper (when there is one) before it is taken. Every
// operation is thread-safe.
//
// Edits are refused, with the reason in the error text, when they would leave the catalogue
// in a state that the client cannot load (a key that names nothing, a row still referred to).
class t_fixture_catalogue
{
public:
    // Builds the fixture content and the board pictures. Raises t_error when the content
    // itself is inconsistent (a fault of this code, found by the tests).
    explicit t_fixture_catalogue(int first_data_counter = 1);

    // The table that holds the data counter: the catalogue's own, never a fixture's.
    static const QString &counter_table();

    int data_counter() const;

    // From now on every change goes to the keeper first; it outlives the catalogue's use.
    void set_keeper(t_catalogue_keeper *keeper);
    // Tables kept earlier replace the tables of the same name (the data counter's with them);
    // tables not among them stay as they are. Refused, with nothing changed, when the result
    // is not a catalogue the client can load.
    bool restore(const QList<t_fixture_table> &kept, QString &error);
    // Every table as it is now, in load order.
    QList<t_fixture_table> tables() const;
    // The data counter becomes at least `at_least`; it never goes down.
    bool raise_data_counter(int at_least, QString &error);

    // The table file names in the order the client loads them (each name once).
    QStringList table_names() const;
    // The plain datapacket XML of one table; empty for an unknown name.
    QString table_xml(const QString &name) const;
    // All tables, in load order, with the counter they belong to.
    t_catalogue_snapshot snapshot() const;
    // The board pictures: file name as the boards' IMAGE_FILE gives it, PNG bytes as a byte list.
    QList<t_named_text> pictures() const;

    // The rows of a table as column -> value maps; empty for an unknown table.
    QList<QMap<QString, QString>> rows(const QString &table) const;
    // One row: the first whose column equals the value (any letter case); empty when none.
    QMap<QString, QString> find_row(const QString &table, const QString &column, const QString &value) const;

    // Replaces the values of the row whose key column holds the key in `values` (columns not
    // given keep their values), or appends a new row when there is none.
    bool set_row(const QString &table, const QString &key_column, const QMap<QString, QString> &values,
                 QString &error);
    // Removes every row whose key column holds the key; refused while other rows refer to it.
    bool delete_row(const QString &table, const QString &key_column, const QString &key, QString &error);
    // Replaces all field values of a board (an administrator's save of a board).
    bool replace_board_field_values(const QString &board_key, const QList<t_field_value> &fields, QString &error);

    QList<t_fixture_project_template> project_templates() const;
    bool project_template(const QString &key, t_fixture_project_template &result) const;

    // True when some file type of the catalogue lists the file name's extension.
    bool is_known_file_type(const QString &file_name) const;

    // What building for the board with the compiler needs; an empty compiler key takes the
    // default compiler of the board's architecture.
    bool toolchain_for(const QString &board_key, const QString &compiler_key, t_toolchain &result,
                       QString &error) const;

private:
    t_fixture_table *table(const QString &name);
    const t_fixture_table *table(const QString &name) const;
    // Hands the changed tables with the next data counter to the keeper and, when it took
    // them, makes them the catalogue's. The caller holds the write lock.
    bool commit(QList<t_fixture_table> changed, int data_counter, QString &error);
    void make_pictures();

    mutable QReadWriteLock m_lock;
    t_catalogue_keeper *m_keeper = nullptr;
    QList<t_fixture_table> m_tables;
    QList<t_named_text> m_pictures;
    int m_data_counter = 0;
};
