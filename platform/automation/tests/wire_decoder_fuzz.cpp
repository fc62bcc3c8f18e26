// libFuzzer target for the message decoder: any byte stream, fed through the
// frame reader in pieces, must decode or be refused without a fault, and
// whatever decodes must encode back to the same body.
#include "platform/automation/wire_protocol.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace zk3x::automation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The body on its own.
    if (auto message = wire::Decode({data, size})) {
        const auto frame = wire::Encode(*message);
        const std::vector<std::uint8_t> body(frame.begin() + 4, frame.end());
        if (body != std::vector<std::uint8_t>(data, data + size))
            std::abort();
    }
    // The same bytes as a stream, in pieces whose sizes the first byte picks.
    wire::FrameReader reader;
    const std::size_t step = size > 0 ? (data[0] % 7) + 1 : 1;
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t n = at + step <= size ? step : size - at;
        reader.Append({data + at, n});
        while (auto body = reader.Next()) {
            if (body->empty() || body->size() > wire::kMaxBody)
                std::abort();
            (void)wire::Decode(*body);
        }
        if (reader.Broken())
            break;
    }
    return 0;
}
