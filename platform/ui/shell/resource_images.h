// The bridge from our resources to the drawing layer: LoadIconW,
// LoadCursorW, LoadBitmapW and LoadImageW of a module find its icons,
// cursors and bitmaps here. A cursor resource that names a system cursor
// (the help program's stand-in's cursor 106) gives that system cursor, so
// links show the hand.
//
// Programs whose resources are compiled with zk3x_add_resources get this
// installed before main(); others call InstallResourceImages().
#pragma once

#include "platform/base/win_types.h"

namespace zk3x::shell {

void InstallResourceImages();
// What the drawing layer's loader is given: type IMAGE_BITMAP, IMAGE_ICON or
// IMAGE_CURSOR; the size asked for, or 0 for the picture's own.
HANDLE LoadModuleImage(HINSTANCE module, LPCWSTR name, UINT type, int width, int height);

} // namespace zk3x::shell
