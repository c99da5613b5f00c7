#pragma once

#include "standin/catalogue/catalogue_keeper.h"

#include <QString>

class t_fixture_catalogue;

namespace standin {

class t_standin_database;

// The catalogue's tables and its data counter as rows of the server's database: what
// administrators changed survives a restart, and the data counter never goes down.
class t_catalogue_store final : public t_catalogue_keeper
{
public:
    explicit t_catalogue_store(const t_standin_database &database) : m_database(database) {}

    // Puts the kept tables into the catalogue, or keeps the catalogue's own tables when the
    // database holds none yet (a table the database lacks is added the same way); then raises
    // the data counter to at least `first_data_counter` and the counter kept before.
    // From then on the catalogue hands every change to this store.
    bool attach(t_fixture_catalogue &catalogue, int first_data_counter, QString &error);

    bool keep(const QList<t_fixture_table> &changed, int data_counter, QString &error) override;

private:
    const t_standin_database &m_database;
};

// The data counter kept in the data folder's database (0 when none is kept), and raising it
// there while no server runs on the folder.
bool kept_data_counter(const QString &data_folder, int &counter, QString &error);
bool raise_kept_data_counter(const QString &data_folder, int at_least, QString &error);

} // namespace standin
