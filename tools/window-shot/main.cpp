// window-shot: writes what a window of the X display shows as a .png.
//
//   window-shot WINDOW FILE.png
//
// WINDOW is an X window id (decimal or 0x hex), as xdotool prints it. The
// README's pictures of the panels are taken with it (tools/screenshots.sh).
#include "tools/asio-artwork/image_files.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: window-shot WINDOW FILE.png\n";
        return 2;
    }
    char* end = nullptr;
    const unsigned long window = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0') {
        std::cerr << "window-shot: not a window id: " << argv[1] << "\n";
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "window-shot: can't open the display\n";
        return 1;
    }
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, window, &attributes))
        image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes,
                          ZPixmap);
    if (image == nullptr) {
        std::cerr << "window-shot: can't read window " << argv[1] << "\n";
        XCloseDisplay(display);
        return 1;
    }
    zk3x::artwork::Image picture{attributes.width, attributes.height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(0xFF000000u |
                                     static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    XCloseDisplay(display);
    if (!zk3x::artwork::WritePngFile(argv[2], picture)) {
        std::cerr << "window-shot: can't write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
