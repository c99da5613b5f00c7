#pragma once

#include "fixture_table.h"

#include <QList>
#include <QString>
#include <QStringList>

// A key column of one table that must name a row of another table (compared without regard
// to letter case, as the client's lookups do). An optional reference may be empty.
struct t_catalogue_reference
{
    QString table;
    QString column;
    QString target_table;
    QString target_column;
    bool optional = false;
};

// Every cross-reference the client resolves while it loads the catalogue; one that does not
// resolve makes the whole catalogue fail to load on every client.
const QList<t_catalogue_reference> &catalogue_references();

// The faults that would stop the client's load: unresolved references, a programmer template
// for a programmer its architecture does not list, an unknown memory type, a bad data counter.
// Empty when the tables are consistent.
QStringList check_catalogue(const QList<t_fixture_table> &tables);

// Faults of one row only (its outgoing references), for checking an edit before it is made.
QStringList check_catalogue_row(const QList<t_fixture_table> &tables, const QString &table, const QStringList &row);
