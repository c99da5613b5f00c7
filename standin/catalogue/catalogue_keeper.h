#pragma once

#include "fixture_table.h"

#include <QList>
#include <QString>

// Where the catalogue keeps what administrators change. Told of each change before the
// catalogue takes it: the tables it replaces (the data counter's table among them) and the new
// data counter. A false answer, with the reason, refuses the change.
class t_catalogue_keeper
{
public:
    virtual ~t_catalogue_keeper() = default;
    virtual bool keep(const QList<t_fixture_table> &changed, int data_counter, QString &error) = 0;
};
