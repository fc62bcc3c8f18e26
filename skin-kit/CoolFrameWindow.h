// The behaviour the kit's top-level windows (CCoolDialog, CCoolYPropertySheet)
// share whatever framework class they derive from: the message bar, the
// drag icon and the own frame's close and minimise buttons. The functions
// work on the window's CWnd side.
//
// User-interface thread only.
#pragma once

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/framework/wnd.h"

#include <string>

// The control identifiers of the own frame's buttons and of the message bar.
inline constexpr UINT COOL_ID_CLOSE = 8; // IDCLOSE: ends the window with IDOK
inline constexpr UINT COOL_ID_MINIMIZE = 1023;
inline constexpr int COOL_ID_MESSAGE_BAR = 0xE801;

namespace cool_frame {

// The descendant with identifier 0xE801, or null.
CWnd* FindMessageBar(const CWnd& window);

// Shows in `bar` (when there is one) the text, else the message of `id`
// (`message` fetches it), else nothing.
template <class MessageOf>
void ShowInMessageBar(CWnd* bar, WPARAM id, LPARAM text, MessageOf&& message) {
    if (bar == nullptr)
        return;
    if (text != 0) {
        bar->SetWindowText(reinterpret_cast<const wchar_t*>(text));
    } else if (id != 0) {
        std::wstring shown;
        message(static_cast<UINT>(id), shown);
        bar->SetWindowText(shown.c_str());
    } else {
        bar->SetWindowText(L"");
    }
}

// The window's big icon, as the cursor dragged while it is minimised.
HCURSOR QueryDragIcon(CWnd& window);

// A click on the own close button ends the window (`end` is given IDOK), one
// on the minimise button minimises it; TRUE when the command was one of them.
template <class End> BOOL HandleFrameButton(CWnd& window, UINT id, int code, End&& end) {
    if (code != BN_CLICKED)
        return FALSE;
    if (id == COOL_ID_CLOSE) {
        end(IDOK);
        return TRUE;
    }
    if (id == COOL_ID_MINIMIZE) {
        window.ShowWindow(SW_MINIMIZE);
        return TRUE;
    }
    return FALSE;
}

} // namespace cool_frame
