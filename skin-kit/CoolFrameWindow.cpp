/*
 * Finds a window's message bar and its big icon, asking the window afresh at each call.
 */
#include "skin-kit/CoolFrameWindow.h"

#include "platform/window/window_messages.h"

namespace cool_frame {

CWnd* FindMessageBar(const CWnd& window) {
    return window.GetDescendantWindow(COOL_ID_MESSAGE_BAR);
}

HCURSOR QueryDragIcon(CWnd& window) {
    return reinterpret_cast<HCURSOR>(window.SendMessage(WM_GETICON, ICON_BIG, 0));
}

} // namespace cool_frame
