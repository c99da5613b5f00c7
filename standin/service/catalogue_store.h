#pragma once

#include "standin/catalogue/catalogue_keeper.h"

#include <QString>

class t_fixture_catalogue;

namespace standin {

class t_standin_database;

// The catalogue's tables and its data counter as rows of the server's database: what
// administrators changed survives a restart, and the data counter never goes down. Each kept
// table remembers the fixture table it was taken from and whether an administrator edited it,
// so that a later release's corrected fixture reaches the tables nobody edited.
class t_catalogue_store final : public t_catalogue_keeper
{
public:
    explicit t_catalogue_store(const t_standin_database &database) : m_database(database) {}

    // Puts the kept tables into the catalogue, or keeps the catalogue's own tables when the
    // database holds none yet (a table the database lacks is added the same way). A kept table
    // that no administrator edited and that came from another fixture gives way to the
    // catalogue's own, and the data counter then goes one above the counter kept before, so
    // that clients pull again; when an edited table still needs what the older fixture had,
    // every kept table stays as it was. Then the data counter is raised to at least
    // `first_data_counter` and the counter kept before. From then on the catalogue hands
    // every change to this store, which marks the tables it changes as edited.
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
