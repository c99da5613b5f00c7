// Feeds arbitrary bytes to the reply decoder and reads the records that the biggest
// replies carry; every outcome must be a clean failure or a result, never a crash. The first
// byte sets the decoding budget (so that small replies meet it too), the rest is the reply;
// every record and text that reading makes must have been paid from that budget.
#include "protocol/binary_formatter.h"
#include "protocol/service_errors.h"
#include "protocol/soap_records.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const t_decode_budget budget = t_decode_budget::with_limit(qint64(data[0] + 1) * 1024);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    TBinaryFormatter formatter;
    t_soap_session session;
    t_soap_project_base project;
    t_soap_array_db_table_content tables;
    const qint64 made_before = record_footprint(session) + record_footprint(project) + list_footprint(tables);
    try {
        formatter.load_from_stream(bytes, budget);
        formatter.begin_call_read();
        bool result = false;
        formatter.get("result", result);
        formatter.get("a_session", session);
        formatter.get("a_project_base", project);
        formatter.get("a_array_db_table_content", tables);
    } catch (const t_service_error &) {
    }
    const qint64 made = record_footprint(session) + record_footprint(project) + list_footprint(tables) - made_before;
    if (made > formatter.budget().spent())
        std::abort();
    return 0;
}
