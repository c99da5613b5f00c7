// Feeds arbitrary bytes to the stand-in's reading of a request: the frame split, the message
// decoder with its memory budget, the shape check and the answer. Every outcome must be a
// reply (a fault for anything malformed), never a crash or a tree far larger than the input.
#include "standin/request_processor.h"
#include "standin/tcp_frame.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One processor for every run, as one serves every connection of a server; with no
    // handlers set every operation is answered by the echo.
    static standin::t_request_processor processor;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    standin::t_request_frame frame;
    std::string error;
    // The bytes as a frame after its length, and as a message on its own.
    if (standin::parse_request_frame(bytes, frame, error))
        processor.process(frame.message);
    processor.process(bytes);
    processor.reset_records();
    return 0;
}
