/*
 * Wraps the standard tooltip window, turning the calls on it into TTM_ messages. A tool is
 * addressed by a window handle together with an id, which Tool packs into the structure the
 * messages carry, so later calls must name the same window and id that AddTool was given. The
 * control has to exist before tools are added, and mouse messages must then be passed on through
 * RelayEvent for tips to appear.
 */
#include "platform/ui/framework/tooltip_ctrl.h"

#include "platform/ui/controls/standard_controls.h"

#include <vector>

namespace {

// Long enough for any tip the programs set (a web address, a help line).
constexpr int kTextCapacity = 1024;

} // namespace

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    zk3x::controls::EnsureStandardControls();
    return CWnd::CreateEx(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          parent != nullptr ? parent->m_hWnd : nullptr, nullptr);
}

// The flags stay 0: the id is a plain number rather than a window handle, and the control does not
// subclass the tool's window, which is why mouse messages have to be relayed. Rectangle and text
// are left for the caller to fill in.
TOOLINFOW CToolTipCtrl::Tool(CWnd* wnd, UINT_PTR id) const {
    TOOLINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
    info.uId = id;
    return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* wnd, const wchar_t* text, const RECT* rect, UINT_PTR id) {
    if (wnd == nullptr)
        return FALSE;
    TOOLINFOW info = Tool(wnd, id);
    // Without a rectangle the client area is copied as it is now. It does not follow a later
    // resize; SetToolRect has to be called for that.
    if (rect != nullptr)
        info.rect = *rect;
    else
        ::GetClientRect(wnd->m_hWnd, &info.rect);
    info.lpszText = const_cast<LPWSTR>(text != nullptr ? text : L"");
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
    TOOLINFOW info = Tool(wnd, id);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(const wchar_t* text, CWnd* wnd, UINT_PTR id) {
    TOOLINFOW info = Tool(wnd, id);
    info.lpszText = const_cast<LPWSTR>(text != nullptr ? text : L"");
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

std::wstring CToolTipCtrl::GetText(CWnd* wnd, UINT_PTR id) const {
    // The zeroed buffer yields an empty string when the control copies nothing. Its size goes
    // along as the limit in characters, terminator included.
    std::vector<wchar_t> buffer(kTextCapacity, L'\0');
    TOOLINFOW info = Tool(wnd, id);
    info.lpszText = buffer.data();
    SendMessage(TTM_GETTEXTW, buffer.size(), reinterpret_cast<LPARAM>(&info));
    return std::wstring(buffer.data());
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, const RECT& rect) {
    TOOLINFOW info = Tool(wnd, id);
    info.rect = rect;
    SendMessage(TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

int CToolTipCtrl::GetToolCount() const {
    return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT));
}

void CToolTipCtrl::RelayEvent(MSG* msg) {
    // Doing nothing without a window lets an owner relay messages before Create has been called.
    if (msg != nullptr && m_hWnd != nullptr)
        SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

void CToolTipCtrl::Activate(BOOL activate) {
    SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(activate));
}

void CToolTipCtrl::Pop() {
    SendMessage(TTM_POP);
}

void CToolTipCtrl::SetDelayTime(DWORD which, int milliseconds) {
    SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(milliseconds, 0));
}

int CToolTipCtrl::GetDelayTime(DWORD which) const {
    return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which));
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
    return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
}
