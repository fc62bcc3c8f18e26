// The system image library's three entries (gradient fill, alpha blend and
// colour-key blit). Code that must keep working where the library is missing
// looks them up here, as it would load the library at run time, and falls
// back on its own drawing when they are null.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

namespace zk3x::gdi {

using GradientFillFunction = BOOL (*)(HDC, TRIVERTEX*, ULONG, void*, ULONG, ULONG);
using AlphaBlendFunction = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int,
                                    BLENDFUNCTION);
using TransparentBltFunction = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);

struct ImageLibraryEntries {
    GradientFillFunction gradientFill = nullptr;
    AlphaBlendFunction alphaBlend = nullptr;
    TransparentBltFunction transparentBlt = nullptr;
};

// The three entries, or three nulls while the library is switched off.
ImageLibraryEntries ImageLibrary();

namespace testing {
// Switches the library on (the default) or off, as if it could not be loaded.
void SetImageLibraryAvailable(bool available);
} // namespace testing

} // namespace zk3x::gdi
