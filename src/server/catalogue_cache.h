#pragma once

#include "model/log_callback.h"

#include <QString>

class t_soap_array_db_table_content;

// One server's catalogue cache folder as a pull fills it: the tables the catalogue loads,
// stored scrambled, and the board pictures in "images", stored as they came. A name the server
// gives becomes part of a path only when it is one of the catalogue's table files, or for a
// picture a plain file name; anything else is skipped, and the skipped names of one pull are
// logged in one line.
class t_catalogue_cache
{
public:
    enum class t_outcome {
        nothing_usable, // no table the catalogue reads came: the cache is as it was
        saved,          // every table came into the cache
        failed,         // a table could not be saved: the cache keeps all its old tables
    };

    t_catalogue_cache(QString folder, t_log_callback log);

    // Makes the "images" folder and every missing folder above it.
    bool ensure_image_dir() const;
    // Writes each picture that the cache does not hold yet, each whole or not at all; those
    // that cannot be written are logged in one line and the rest are still written.
    void save_pictures(const t_soap_array_db_table_content &pictures) const;
    // Saves the tables into a temporary folder beside them and moves them in only when every
    // one was saved; each is stored as the server sent it, once it loaded as a table (within
    // the reader's memory budget). On failure `error` is "Error. Could not save data", the log
    // has why and names the table, and the cache keeps its old tables.
    t_outcome save_tables(const t_soap_array_db_table_content &tables, QString &error) const;

    static bool is_table_name(const QString &name);

private:
    void log(const QString &text) const;

    QString m_folder; // with its trailing "/"
    t_log_callback m_log;
};
