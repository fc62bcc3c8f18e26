// What every kit control does alike around the standard control it paints
// over: the standard procedure must paint nothing (its WS_VISIBLE bit is
// taken away while it handles a message that would paint), a control with
// WS_EX_TRANSPARENT refreshes the parent's area under it too, the control's
// help goes to the main window's message bar while the mouse is over it, and
// the layout record is measured at the first paint.
//
// User-interface thread only, like the controls.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/wm/winuser.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <memory>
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

// At the first paint only: measures the control's layout record.
void MeasureLayoutOnce(CCoolAddOn& skin, HWND control);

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

// Makes `picture` a bitmap of width x height compatible with `compatible`
// when there is none yet; true when it was made now (and so must be drawn).
bool EnsurePicture(std::unique_ptr<CCoolBitmap>& picture, HDC compatible, int width, int height);

// A one-pixel 3-D ring on `rect` (top-left colour, bottom-right colour);
// `rect` then shrinks by one pixel on every side, ready for the next ring.
void Ring(CDC& dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight);

} // namespace zk3x::skin
