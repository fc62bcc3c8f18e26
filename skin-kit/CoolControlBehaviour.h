// What every kit control does alike around the standard control it paints
// over: the standard procedure must paint nothing (its WS_VISIBLE bit is
// taken away while it handles a message that would paint), a control with
// WS_EX_TRANSPARENT refreshes the parent's area under it too, the control's
// help goes to the main window's message bar while the mouse is over it,
// the layout record is measured at the first paint, and the pictures a
// control paints from are made again when the colour depth or its style
// changes.
//
// User-interface thread only, like the controls.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/wm/winuser.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <memory>
#include <optional>
#include <utility>

class CCoolAddOn;

// The main window's message bar is WM_SETMESSAGESTRING (winuser.h): wParam
// a string identifier (0: none), lParam the text itself (0: none); 0, 0
// clears the bar.

namespace zk3x::skin {

// Takes WS_VISIBLE away from a visible window for the life of the object
// and puts it back afterwards; a hidden window is left as it is.
class HiddenForDefault {
public:
    explicit HiddenForDefault(HWND hwnd);
    ~HiddenForDefault();
    HiddenForDefault(const HiddenForDefault&) = delete;
    HiddenForDefault& operator=(const HiddenForDefault&) = delete;

private:
    HWND m_hwnd;
    bool m_wasVisible;
};

// Runs `handling` (the default handling of a message) with WS_VISIBLE
// removed, so that only the kit paints the control; returns its result.
template <typename Handling> auto WithoutVisible(HWND hwnd, Handling&& handling) {
    HiddenForDefault hidden(hwnd);
    return std::forward<Handling>(handling)();
}

// Invalidates the control with erasing; with WS_EX_TRANSPARENT first the
// parent's area under it, so that what shows through is painted again.
void RefreshControl(HWND control);

// WithoutVisible, then RefreshControl: for messages after which the
// standard control would have shown a change the kit must draw instead.
template <typename Handling> auto HiddenThenRefreshed(HWND hwnd, Handling&& handling) {
    auto result = WithoutVisible(hwnd, std::forward<Handling>(handling));
    RefreshControl(hwnd);
    return result;
}

// WM_DISPLAYCHANGE: once the screen's colour depth (wParam) is no longer
// that of `picture`, the skin's pictures are dropped (OnColorsChanged) and
// the control is painted again. Nothing while there is no picture.
void FollowDisplayDepth(CCoolAddOn& skin, HWND control, CCoolBitmap* picture, WPARAM depth);

// At a paint: when the control's style is no longer `knownStyle`, it is
// remembered and the skin's pictures are dropped, since they show the style.
void FollowStyle(CCoolAddOn& skin, HWND control, DWORD& knownStyle);

// Puts the control's help into the main window's message bar: the help text
// of `skin` when it has one (wParam 0, lParam the text), else the control
// identifier (wParam the identifier, lParam 0). Nothing without a main
// window.
void SendHoverHelp(HWND control, const CCoolAddOn& skin);
// Clears the main window's message bar (0, 0).
void ClearHoverHelp();

// True when the cursor (screen position) lies outside the window rectangle:
// what a hover timer's tick asks.
bool CursorOutsideWindow(HWND hwnd);

// Hover watched by mouse capture (statics, edits, sliders): call on a mouse
// move. With a mouse button down nothing changes. Entering the client area
// captures the mouse (unless the control holds it already) and sets
// `hover`; leaving it releases the capture when held and clears `hover`.
// The caller invalidates and sends or clears the help as its class does.
enum class HoverChange { None, Entered, Left };
HoverChange TrackHoverByCapture(HWND control, WPARAM keyFlags, POINT client, BOOL& hover);

// The mouse came over a control that notices its leaving by timer: it is
// refreshed and its help goes to the message bar.
void ShowHover(HWND control, const CCoolAddOn& skin);
// The mouse has left such a control: refreshed, and the message bar cleared.
void EndHover(HWND control);

// At the first paint only: measures the control's layout record.
void MeasureLayoutOnce(CCoolAddOn& skin, HWND control);

// The paint of a control that draws through its window's context rather
// than the paint context: measures the layout at the first paint, then
// runs `paint(windowDc, client)` while a paint context validates the
// update region.
template <typename Paint> void PaintThroughWindowDC(CCoolAddOn& skin, HWND control, Paint&& paint) {
    MeasureLayoutOnce(skin, control);
    HDC windowDc = ::GetDC(control);
    {
        CCoolPaintDC validation(control); // only to validate
        RECT client{};
        ::GetClientRect(control, &client);
        std::forward<Paint>(paint)(windowDc, client);
    }
    ::ReleaseDC(control, windowDc);
}

// Drawing helpers the controls share.

// A memory kit context compatible with `compatible`, with `picture`
// selected for the life of the object (put back out before it goes, so the
// picture may be drawn elsewhere afterwards).
class PictureContext {
public:
    PictureContext(HDC compatible, CCoolBitmap& picture);
    ~PictureContext();
    PictureContext(const PictureContext&) = delete;
    PictureContext& operator=(const PictureContext&) = delete;
    CCoolDC& dc() { return m_dc; }

private:
    CCoolDC m_dc;
    HGDIOBJ m_previous = nullptr;
};

// A picture kept between paints, drawn into for the life of the object: a
// PictureContext compatible with the screen; once it is gone the picture
// parks its pixels as now drawn (see CCoolBitmap::Release).
class ParkedPictureContext {
public:
    explicit ParkedPictureContext(CCoolBitmap& picture);
    ~ParkedPictureContext();
    ParkedPictureContext(const ParkedPictureContext&) = delete;
    ParkedPictureContext& operator=(const ParkedPictureContext&) = delete;
    CCoolDC& dc() { return m_context->dc(); }

private:
    CCoolBitmap& m_picture;
    std::optional<PictureContext> m_context;
};

// A new bitmap of width x height (at least 1 x 1) compatible with the screen.
std::unique_ptr<CCoolBitmap> NewScreenPicture(int width, int height);

// Keeps `picture` a screen picture of width x height: one of another size
// goes and a new one is made; true when made now (its pixels are undefined).
bool KeepScreenPictureSize(std::unique_ptr<CCoolBitmap>& picture, int width, int height);

// The luminous well behind a field drawn over the skin (edit, list): the
// plain background colour when flat; else, enabled, the radial gradient
// from COOL_LUM_DARK at the rim to COOL_LUM at the centre and, disabled, a
// fill of COOL_LUM_DARK. Drawn into a new screen picture when there is none.
void EnsureLuminousWell(const CCoolAddOn& skin, std::unique_ptr<CCoolBitmap>& picture,
                        const RECT& client, bool enabled);

// Makes `picture` a bitmap of width x height compatible with `compatible`
// when there is none yet; true when it was made now (and so must be drawn).
bool EnsurePicture(std::unique_ptr<CCoolBitmap>& picture, HDC compatible, int width, int height);

// The kit's own background over `rect`: COOL_BACK when the render mode is
// flat, else the radial gradient from COOL_BACK_DARK to COOL_BACK_LIGHT
// around the light point.
void FillKitBackground(CCoolDC& dc, const RECT& rect, const CCoolAddOn& skin);

// A one-pixel 3-D ring on `rect` (top-left colour, bottom-right colour);
// `rect` then shrinks by one pixel on every side, ready for the next ring.
void Ring(CDC& dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight);

} // namespace zk3x::skin
