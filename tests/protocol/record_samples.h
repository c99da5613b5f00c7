#pragma once

#include "protocol/soap_records.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One entry per record type of the service, for table-driven tests.
struct record_factory
{
    const char *name;
    std::function<std::unique_ptr<t_soap_record>()> make;
};
const std::vector<record_factory> &all_record_types();

// Gives every field a distinct non-default value (unicode texts, true flags, enumerations,
// nested records filled the same way and lists of two elements each).
void fill_record(t_soap_record &record, int seed = 1);

// A canonical text of every field and nested value, for comparing two records.
QString dump_record(const t_soap_record &record);
