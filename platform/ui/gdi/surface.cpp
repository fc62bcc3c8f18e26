/*
 * Checks picture sizes, and allocates and fills the pixel memory.
 */
#include "platform/ui/gdi/surface.h"

#include <algorithm>

namespace zk3x::gdi {

bool SurfaceSizeAllowed(std::int64_t width, std::int64_t height) {
    // The sides are checked first, so the product cannot overflow; 16384 × 4096 just passes, 16384
    // × 4097 does not.
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           width * height <= kMaxSurfacePixels;
}

Surface::Surface(int width, int height, int bitsPerPixel, bool bottomUp)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      bitsPerPixel_(bitsPerPixel == 1 ? 1 : 32), bottomUp_(bottomUp),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void Surface::Fill(Pixel p) {
    std::fill(pixels_.begin(), pixels_.end(), Store(p));
}

} // namespace zk3x::gdi
