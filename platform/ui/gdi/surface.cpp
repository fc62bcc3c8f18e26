/*
 * Gives pictures zeroed pixel memory, taken from calloc when small and from an anonymous mapping
 * when large. A flag set with the allocation tells Free how to release the block, so pointer,
 * count and flag travel together in moves and a moved-from buffer is left empty. Surface sizes its
 * buffer from clamped sides and passes fill colours through Store, so a monochrome fill is black
 * or white.
 */
#include "platform/ui/gdi/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace zk3x::gdi {
namespace {

// From this size on, pixels are mapped rather than taken from the heap.
constexpr std::size_t kMapFromBytes = 64 * 1024;

} // namespace

PixelBuffer::PixelBuffer(std::size_t count) : count_(count) {
    if (count == 0)
        return;
    const std::size_t bytes = count * sizeof(Pixel);
    if (bytes >= kMapFromBytes) {
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<Pixel*>(p);
        mapped_ = true;
    } else {
        data_ = static_cast<Pixel*>(std::calloc(count, sizeof(Pixel)));
        if (data_ == nullptr)
            throw std::bad_alloc();
    }
}

PixelBuffer::~PixelBuffer() {
    Free();
}

void PixelBuffer::Free() {
    if (data_ != nullptr) {
        if (mapped_)
            ::munmap(data_, count_ * sizeof(Pixel));
        else
            std::free(data_);
    }
    data_ = nullptr;
    count_ = 0;
    mapped_ = false;
}

PixelBuffer::PixelBuffer(const PixelBuffer& other) : PixelBuffer(other.count_) {
    if (count_ != 0)
        std::memcpy(data_, other.data_, count_ * sizeof(Pixel));
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    if (this != &other) {
        // The copy is complete before the old pixels are released, so a failed allocation throws
        // and leaves this buffer as it was.
        PixelBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

// The sides are tested first, which keeps the product small: 16384 × 4096 is exactly the pixel
// limit and passes, 16384 × 4097 does not.
bool SurfaceSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           width * height <= kMaxSurfacePixels;
}

Surface::Surface(int width, int height, int bitsPerPixel, bool bottomUp)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      bitsPerPixel_(bitsPerPixel == 1 ? 1 : 32), bottomUp_(bottomUp),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

void Surface::Fill(Pixel p) {
    std::fill(pixels_.begin(), pixels_.end(), Store(p));
}

} // namespace zk3x::gdi
