// The fonts of the standard controls: the one a control draws with, a font
// selected for a scope, and measuring text in a control's font.
#pragma once

#include "platform/ui/gdi/wingdi.h"

#include <string_view>

namespace zk3x::controls::detail {

// The font a control draws with: the one given with WM_SETFONT, or the
// dialog font.
HFONT FontOr(HFONT font);

// A font selected into a context for a scope; the one before comes back.
class FontSelection {
public:
    FontSelection(HDC hdc, HFONT font) : hdc_(hdc), previous_(::SelectObject(hdc, font)) {}
    ~FontSelection() { ::SelectObject(hdc_, previous_); }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC hdc_;
    HGDIOBJ previous_;
};

// A memory context for measuring text in a control's font.
class MeasureDC {
public:
    explicit MeasureDC(HFONT font);
    ~MeasureDC();
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC get() const { return hdc_; }

private:
    HDC hdc_;
    HGDIOBJ previous_ = nullptr;
};

TEXTMETRICW Metrics(HFONT font);
SIZE Extent(HFONT font, std::wstring_view text);
// A label as it shows with mnemonic prefixes: "&&" is one "&", a single "&"
// takes no room.
SIZE LabelExtent(HFONT font, std::wstring_view text);

} // namespace zk3x::controls::detail
