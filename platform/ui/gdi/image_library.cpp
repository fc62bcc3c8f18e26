/*
 * Hands out the addresses of the three drawing functions by value, so a table fetched before the
 * switch goes off keeps its pointers.
 */
#include "platform/ui/gdi/image_library.h"

#include "platform/ui/gdi/wingdi.h"

#include <atomic>

namespace zk3x::gdi {

namespace {
std::atomic<bool> g_available{true};
}

ImageLibraryEntries ImageLibrary() {
    if (!g_available.load())
        return ImageLibraryEntries{};
    return ImageLibraryEntries{&::GradientFill, &::AlphaBlend, &::TransparentBlt};
}

namespace testing {
void SetImageLibraryAvailable(bool available) {
    g_available.store(available);
}
} // namespace testing

} // namespace zk3x::gdi
