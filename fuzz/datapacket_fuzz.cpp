#include "tables/buf_utils.h"
#include "tables/quorbix_error.h"

#include <cstdint>
#include <cstdlib>

// Any bytes either load as a table or raise t_error; a loaded table saves and loads again to
// the same columns and rows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    t_buf_dataset_quorbix table;
    try {
        load_dataset_from_xml(table, document);
    } catch (const t_error &) {
        return 0;
    }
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
