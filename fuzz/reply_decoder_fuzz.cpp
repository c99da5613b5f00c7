// Feeds arbitrary bytes to the reply decoder and reads the records that the biggest
// replies carry; every outcome must be a clean failure or a result, never a crash.
#include "protocol/binary_formatter.h"
#include "protocol/service_errors.h"
#include "protocol/soap_records.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TBinaryFormatter formatter;
    try {
        formatter.load_from_stream(bytes);
        formatter.begin_call_read();
        bool result = false;
        formatter.get("result", result);
        t_soap_session session;
        formatter.get("a_session", session);
        t_soap_project_base project;
        formatter.get("a_project_base", project);
        t_soap_array_db_table_content tables;
        formatter.get("a_array_db_table_content", tables);
    } catch (const t_service_error &) {
    }
    return 0;
}
