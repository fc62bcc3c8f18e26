// Screenshots: a picture, a bitmap or what a context draws into, written as a
// PNG file. Pixels are written opaque unless the alpha is asked for.
#pragma once

#include "platform/ui/gdi/surface.h"

#include <filesystem>

namespace zk3x::gdi {

bool WritePng(const std::filesystem::path& path, const Surface& surface, bool withAlpha = false);
bool WritePng(const std::filesystem::path& path, HBITMAP bitmap, bool withAlpha = false);
bool WritePng(const std::filesystem::path& path, HDC hdc, bool withAlpha = false);

} // namespace zk3x::gdi
