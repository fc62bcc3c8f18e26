/*
 * Registers a window class by name for the controls, doing nothing if the name is already taken.
 */
#include "platform/ui/controls/control_class.h"

#include "platform/ui/gdi/wingdi.h"

namespace zk3x::controls::detail {

void RegisterControlClass(const wchar_t* name, UINT style, WNDPROC procedure,
                          const wchar_t* cursor) {
    WNDCLASSEXW existing{};
    if (::GetClassInfoExW(nullptr, name, &existing))
        return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = procedure;
    wc.lpszClassName = name;
    // The record starts zeroed, so without a `cursor` the class has none.
    if (cursor != nullptr)
        wc.hCursor = ::LoadCursorW(nullptr, cursor);
    ::RegisterClassExW(&wc);
}

} // namespace zk3x::controls::detail
