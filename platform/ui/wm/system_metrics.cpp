// The classic system metrics: sizes of frames, captions, scroll bars and
// icons as the standard look has them; the screen size from the display.
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/surface_dc.h"
#include "platform/ui/wm/wm_state.h"

namespace {

// Answers metric queries from a fixed table, apart from the screen size, which follows the
// display. The screen cases go through Screen(), which asks the window manager's display if one is
// open and otherwise falls back on the drawing layer's ScreenSize. Nothing is cached here, so a
// later call can see another size once a display has been opened.
SIZE Screen() {
    if (auto* display = zk3x::ui::detail::DisplayIfOpen())
        return display->ScreenSize();
    return zk3x::gdi::ScreenSize();
}

} // namespace

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CXMAXTRACK:
        return Screen().cx;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED:
    case SM_CYMAXTRACK:
        return Screen().cy;
    case SM_CYFULLSCREEN:
        // The full-screen client height leaves room for one caption, so 19 has to stay equal to
        // SM_CYCAPTION below. A screen 768 high gives 749.
        return Screen().cy - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    // With the caption of 19, a sizing frame of 4 puts the client area of an overlapped window 4
    // right and 23 down from its corner.
    case SM_CXFRAME:
    case SM_CYFRAME:
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXSMSIZE:
        return 12;
    case SM_CYSMSIZE:
        return 14;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE:
        return 18;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING:
        return 75;
    case SM_CXMINIMIZED:
        return 160;
    case SM_CYMINIMIZED:
        return 24;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    // These labels name real answers that happen to be zero: buttons not swapped, virtual screen
    // starting at (0, 0). An unknown index gives the same zero, so a caller can't tell the two
    // apart.
    case SM_SWAPBUTTON:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    default:
        return 0;
    }
}
