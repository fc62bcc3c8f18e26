// Icons and cursors beyond the interface calls: making an icon from pixels
// (the resource loader builds group icons this way), the system cursor an
// HCURSOR stands for (the window system maps it to the display's cursor), and
// the hook through which module resources are found.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zk3x::gdi {

// An icon (or, with isIcon false, a cursor with the given hot spot) from
// width × height pixels 0xAARRGGBB, top-down rows, straight (not
// premultiplied) alpha. The mask is made from the alpha: see-through where
// alpha is 0. Null for a bad size.
HICON CreateIconFromPixels(int width, int height, const std::uint32_t* pixels, bool isIcon = true,
                           POINT hotSpot = POINT{0, 0});

// The IDC_ value of a system cursor (or IDI_ value of a system icon) as an
// integer; 0 for an icon or cursor made by the program.
ULONG_PTR SystemImageId(HICON icon);
// The size of an icon or cursor; false when the handle names none.
bool IconSize(HICON icon, SIZE* size);

// The picture of an icon or cursor as straight-alpha pixels 0xAARRGGBB,
// top-down, mask applied (see-through pixels have alpha 0), for backends
// that hand icons and cursors to the display. False when the handle names
// none.
bool IconPixels(HICON icon, int* width, int* height, std::vector<std::uint32_t>* pixels);

// One picture of an icon, as IconPixels gives it.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};
// The pictures of every size of the icon resource an icon was loaded from,
// kept with the icon for displays that show all sizes and let their window
// manager choose (the resource loader records them).
void SetIconSizes(HICON icon, std::vector<IconPicture> sizes);
// Those pictures, or the icon's own picture alone when none were recorded;
// empty when the handle names no icon.
std::vector<IconPicture> IconSizes(HICON icon);

// Finds an image among a module's resources: type IMAGE_BITMAP, IMAGE_ICON
// or IMAGE_CURSOR, name an integer resource or a string, the size asked for
// (0 for the image's own). LoadIconW, LoadCursorW and LoadImageW call it for
// every name that is not a system image or a file. The default finds nothing.
using ResourceImageLoader =
    std::function<HANDLE(HINSTANCE module, LPCWSTR name, UINT type, int width, int height)>;
void SetResourceImageLoader(ResourceImageLoader loader);
HANDLE LoadResourceImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height);

} // namespace zk3x::gdi
