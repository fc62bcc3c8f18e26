// The system colours of the classic look, and the brushes that paint them.
#pragma once

#include "platform/ui/gdi/gdi_types.h"

DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const INT* indices, const COLORREF* colors);

namespace zk3x::gdi {
// The colour a brush argument stands for: a brush, or a system colour index
// plus one given in its place (FillRect accepts both, as on Windows). False
// for the null brush and for handles that name nothing.
bool ResolveBrushColor(HBRUSH brush, COLORREF* color);
} // namespace zk3x::gdi
