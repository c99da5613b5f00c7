#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include <cstdint>
#include <cstdlib>

// The first byte sets a memory budget (so that small inputs meet it too), the rest is the
// document. Any document either loads as a table within that budget or raises t_error; a
// loaded table saves and loads again to the same columns and rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qint64 budget = qint64(data[0] + 1) * 256;
    const QByteArray document(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    t_buf_dataset_quorbix table;
    try {
        load_dataset_from_xml(table, document, budget);
    } catch (const t_error &) {
        return 0;
    }
    if (table.footprint() > budget)
        std::abort();
    t_buf_dataset_quorbix again;
    load_dataset_from_xml(again, dataset_to_xml(table));
    if (again.columns().size() != table.columns().size() || again.row_count() != table.row_count())
        std::abort();
    for (table.first(), again.first(); !table.eof(); table.next(), again.next()) {
        for (int c = 0; c < table.columns().size(); ++c) {
            if (table.value(c) != again.value(c))
                std::abort();
        }
    }
    return 0;
}
