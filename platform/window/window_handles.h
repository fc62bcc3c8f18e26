// Handle types (besides HINSTANCE, a module handle) that window classes and windows refer to. The
// objects behind brushes, icons, cursors and menus belong to the drawing layer; here they are only
// opaque values a window stores and hands back.
#pragma once

#include "platform/base/win_types.h"

struct HMENU__;
using HMENU = HMENU__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;

using ATOM = WORD;

// A class or property named by an atom instead of a string.
inline LPCSTR MAKEINTATOMA(ATOM atom) {
    return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(atom));
}
inline LPCWSTR MAKEINTATOMW(ATOM atom) {
    return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom));
}
inline bool IS_INTRESOURCE(const void* p) {
    return (reinterpret_cast<ULONG_PTR>(p) >> 16) == 0;
}
