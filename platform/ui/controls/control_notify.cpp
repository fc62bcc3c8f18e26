/*
 * Sends a control's messages to its parent or another target and hands back the answer.
 * SendMessageW returns only once the receiver is done, so records may live on the caller's stack,
 * and the receiver may have called back into the control by then. Where there is no receiver, the
 * result is 0 or null.
 */
#include "platform/ui/controls/control_notify.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

namespace zk3x::controls::detail {

namespace {
HWND TargetOr(HWND control, HWND target) {
    return target != nullptr ? target : ::GetParent(control);
}
} // namespace

int ControlId(HWND control) {
    return static_cast<int>(::GetWindowLongPtrW(control, GWLP_ID));
}

LRESULT SendCommand(HWND control, WORD code, HWND target) {
    target = TargetOr(control, target);
    if (target == nullptr)
        return 0;
    // The identifier goes in the low word and the code in the high word: identifier 0x12345 with
    // code 0x300 gives 0x03002345.
    const WPARAM wParam = MAKEWPARAM(ControlId(control) & 0xFFFF, code);
    return ::SendMessageW(target, WM_COMMAND, wParam, reinterpret_cast<LPARAM>(control));
}

LRESULT SendNotify(HWND control, NMHDR* header, UINT code) {
    // The header is filled in even when there turns out to be no parent to send it to.
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(ControlId(control));
    header->code = code;
    HWND parent = ::GetParent(control);
    if (parent == nullptr)
        return 0;
    return ::SendMessageW(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT SendNotify(HWND control, UINT code) {
    NMHDR header{};
    return SendNotify(control, &header, code);
}

LRESULT AskOwner(HWND owner, UINT message, UINT id, void* record) {
    if (owner == nullptr)
        return 0;
    return ::SendMessageW(owner, message, id, reinterpret_cast<LPARAM>(record));
}

HBRUSH AskBrush(HWND control, HDC hdc, UINT message, HWND target) {
    target = TargetOr(control, target);
    if (target == nullptr)
        return nullptr;
    return reinterpret_cast<HBRUSH>(::SendMessageW(target, message, reinterpret_cast<WPARAM>(hdc),
                                                   reinterpret_cast<LPARAM>(control)));
}

HBRUSH ControlColors(HWND control, HWND target, UINT message, HDC hdc, int backgroundIndex,
                     int textIndex) {
    ::SetTextColor(hdc, ::GetSysColor(textIndex));
    ::SetBkColor(hdc, ::GetSysColor(backgroundIndex));
    // With a null target nobody is asked, although AskBrush by itself would turn to the parent.
    HBRUSH brush = target != nullptr ? AskBrush(control, hdc, message, target) : nullptr;
    if (brush == nullptr) {
        ::SetTextColor(hdc, ::GetSysColor(textIndex));
        ::SetBkColor(hdc, ::GetSysColor(backgroundIndex));
        // A system colour brush belongs to the window system, so the caller must not delete it.
        brush = ::GetSysColorBrush(backgroundIndex);
    }
    return brush;
}

} // namespace zk3x::controls::detail
