/*
 * Copies a caller's 32-bit pixels into a temporary XImage, sends it to the window and frees
 * everything it made, so nothing is kept between calls. Bad arguments, an unsuitable depth or a
 * failed allocation end the call with nothing drawn.
 */
#include "platform/ui/backend/x11/x11_pixels.h"

#include "platform/ui/backend/x11/x11_library.h"

#include <X11/Xutil.h>
#include <cstdlib>
#include <cstring>

namespace zk3x::ui::x11 {

void PutPixels(Display* display, ::Window window, const std::uint32_t* pixels, int width,
               int height) {
    if (window == 0 || pixels == nullptr || width <= 0 || height <= 0)
        return;
    XWindowAttributes attributes{};
    if (!x11::Lib().XGetWindowAttributes(display, window, &attributes) ||
        (attributes.depth != 24 && attributes.depth != 32))
        return;
    // Widened before multiplying, so the product isn't computed in int: 200 × 20 pixels give 16000
    // bytes.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // XDestroyImage frees the pixels with free().
    auto* bytes = static_cast<char*>(std::malloc(size));
    if (bytes == nullptr)
        return;
    std::memcpy(bytes, pixels, size);
    // Rows are packed, width * 4 bytes apart, matching the copy above.
    XImage* image = x11::Lib().XCreateImage(
        display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap, 0, bytes,
        static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    // Without an image nobody has taken over the buffer, so it is freed here.
    if (image == nullptr) {
        std::free(bytes);
        return;
    }
    GC gc = x11::Lib().XCreateGC(display, window, 0, nullptr);
    x11::Lib().XPutImage(display, window, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
                         static_cast<unsigned>(height));
    x11::Lib().XFreeGC(display, gc);
    // Frees the buffer together with the image. It is an Xutil macro calling through the image
    // itself, so it needs no table entry.
    XDestroyImage(image);
    x11::Lib().XFlush(display);
}

} // namespace zk3x::ui::x11
