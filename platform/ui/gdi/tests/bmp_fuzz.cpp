// Feeds arbitrary bytes to the bitmap-file reader; any read outside the data
// or oversized allocation shows up under the sanitizers.
#include "platform/ui/gdi/bmp_reader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = zk3x::gdi::DecodeBmp(data, size);
    if (decoded && decoded->pixels.size() != static_cast<std::size_t>(decoded->width) *
                                                 static_cast<std::size_t>(decoded->height))
        __builtin_trap();
    return 0;
}
