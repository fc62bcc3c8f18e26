// The framework window's calls on its window: each passes its handle to the
// window system (framework objects stand for the windows they return).
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/menu.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/framework/wnd.h"
#include "platform/window/window_backend.h"

#include <string>

// Most of these members hand m_hWnd to the matching Win32 function and return its result, so
// argument rules and failure values are the system's. Where the system answers with a window,
// FromHandle turns the handle into the CWnd the caller receives. The style, text, centring and
// descendant calls add work of their own around the system call. Modal state is shared between two
// parts: BeginModalState and EndModalState count nested modal loops on a framework window, and
// OwnerModalState uses that count when the owner has a framework object, or disables the bare
// window itself when it has none.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}
DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}
// Bits are removed before others are added, so a bit named in both arguments ends up set. FALSE
// means that the style already had the wanted value and nothing was written or repositioned; it is
// not a sign of failure.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = GetStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    // The window system keeps frame metrics cached, so a change that affects the border needs
    // SWP_FRAMECHANGED in flags to show. The fixed flags make the zero position, size and order
    // arguments count for nothing.
    if (flags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
// Works as ModifyStyle does, on the extended style word: style 0x5 with remove 0x1 and add 0x2
// becomes 0x6.
BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = GetExStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (flags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}
// The result is the previous identifier, because SetWindowLongPtrW returns the value it replaces;
// 0 can therefore mean a former id of 0 as well as failure.
int CWnd::SetDlgCtrlID(int id) {
    return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id));
}
CWnd* CWnd::GetDlgItem(int id) const {
    return FromHandle(::GetDlgItem(m_hWnd, id));
}
CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}
CWnd* CWnd::GetOwner() const {
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}
CWnd* CWnd::GetTopLevelParent() const {
    return FromHandle(::GetAncestor(m_hWnd, GA_ROOT));
}
CWnd* CWnd::GetWindow(UINT command) const {
    return FromHandle(::GetWindow(m_hWnd, command));
}
// Unlike GetDlgItem, which looks at direct children, the enumeration also goes down into children
// of children. It finishes before the call returns, so the search record can live on the stack and
// travel through lParam; the lambda captures nothing, as it must to convert to a plain callback.
CWnd* CWnd::GetDescendantWindow(int id) const {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        m_hWnd,
        [](HWND hwnd, LPARAM lParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lParam);
            if (::GetDlgCtrlID(hwnd) == s->id) {
                s->found = hwnd;
                // FALSE ends the enumeration, so the first match wins where several descendants
                // share an id.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return FromHandle(search.found);
}
void CWnd::SetWindowText(const wchar_t* text) {
    ::SetWindowTextW(m_hWnd, text ? text : L"");
}
std::wstring CWnd::GetWindowText() const {
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // One more character than the text, for the terminator: a length of 5 gives a buffer of 6, and
    // 6 is also the size passed on.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    // Cuts off the terminator and any surplus, since the reported length may be larger than the
    // number of characters really copied.
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}
int CWnd::GetWindowText(LPWSTR buffer, int size) const {
    return ::GetWindowTextW(m_hWnd, buffer, size);
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthW(m_hWnd);
}
// The redraw flag travels as lParam. The window uses the caller's font rather than taking it over,
// so the font has to outlive its use there.
void CWnd::SetFont(HFONT font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
HFONT CWnd::GetFont() const {
    return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
}
void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}
void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}
void CWnd::ClientToScreen(LPPOINT point) const {
    ::ClientToScreen(m_hWnd, point);
}
// A RECT is laid out as two points, left/top and right/bottom, hence the count of 2. The null
// window stands for the screen.
void CWnd::ClientToScreen(LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::ScreenToClient(LPPOINT point) const {
    ::ScreenToClient(m_hWnd, point);
}
void CWnd::ScreenToClient(LPRECT rect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}
// A null insertAfter equals HWND_TOP, so the window moves to the top of the order unless flags
// contains SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
// Right and bottom lie just outside the rectangle, so plain differences give the size: {10, 20,
// 110, 70} becomes 100 by 50.
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}
BOOL CWnd::ShowWindow(int command) {
    return ::ShowWindow(m_hWnd, command);
}
BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}
BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}
CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

// Only the outermost call touches the window; nested calls just raise the depth, and each needs
// its own EndModalState.
void CWnd::BeginModalState() {
    if (modalStateDepth_++ > 0)
        return;
    // Remembers whether this call is the one that disables the window, so that a window already
    // disabled beforehand stays so afterwards.
    modalStateReenable_ = m_hWnd != nullptr && ::IsWindowEnabled(m_hWnd);
    if (modalStateReenable_)
        ::EnableWindow(m_hWnd, FALSE);
}

void CWnd::EndModalState() {
    // A call without a matching begin leaves the depth at 0. Two begins and two ends take it
    // through 1, 2, 1, 0, and only the last step goes on to enable the window.
    if (modalStateDepth_ == 0 || --modalStateDepth_ > 0)
        return;
    // The window may have been destroyed during the modal loop, so the handle is tested before
    // use.
    if (modalStateReenable_ && ::IsWindow(m_hWnd))
        ::EnableWindow(m_hWnd, TRUE);
    modalStateReenable_ = false;
}

namespace zk3x::framework {

// An owner with a framework object goes through its depth count, so nested loops over the same
// owner cooperate. Any other window is disabled directly, and only if it was enabled, with
// disabled_ noting that End has to undo it.
OwnerModalState::OwnerModalState(HWND owner) : owner_(owner) {
    if (owner_ == nullptr)
        return;
    if (CWnd* wnd = CWnd::FromHandlePermanent(owner_)) {
        framework_ = true;
        wnd->BeginModalState();
    } else if (::IsWindowEnabled(owner_)) {
        disabled_ = true;
        ::EnableWindow(owner_, FALSE);
    }
}

void OwnerModalState::End() {
    if (owner_ == nullptr)
        return;
    // The object is looked up again: it may have gone while the modal loop ran.
    if (framework_) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(owner_))
            wnd->EndModalState();
    } else if (disabled_ && ::IsWindow(owner_)) {
        ::EnableWindow(owner_, TRUE);
    }
    // Clearing the handle makes a second End return at the first test, so the depth is not lowered
    // twice.
    owner_ = nullptr;
}

} // namespace zk3x::framework

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}
BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}
CWnd* CWnd::SetFocus() {
    return FromHandle(::SetFocus(m_hWnd));
}
CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}
CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}
CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}
CWnd* CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}
CWnd* CWnd::FindWindow(const wchar_t* className, const wchar_t* windowName) {
    return FromHandle(::FindWindowW(className, windowName));
}
CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}
void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::ValidateRect(const RECT* rect) {
    ::ValidateRect(m_hWnd, rect);
}
void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags) {
    return ::RedrawWindow(m_hWnd, rect, region, flags);
}
BOOL CWnd::LockWindowUpdate() {
    return ::LockWindowUpdate(m_hWnd);
}
// A null handle releases the lock whichever window holds it, since the system locks one window at
// a time.
void CWnd::UnlockWindowUpdate() {
    ::LockWindowUpdate(nullptr);
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}
BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}
HICON CWnd::SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL big) const {
    return reinterpret_cast<HICON>(SendMessage(WM_GETICON, big ? ICON_BIG : ICON_SMALL, 0));
}
int CWnd::SetWindowRgn(HRGN region, BOOL redraw) {
    return ::SetWindowRgn(m_hWnd, region, redraw);
}
// A child is centred in its parent's client area, in the client coordinates that SetWindowPos
// expects for a child; other windows are centred in screen coordinates.
void CWnd::CenterWindow(CWnd* alternateOwner) {
    RECT mine{};
    ::GetWindowRect(m_hWnd, &mine);
    const int width = mine.right - mine.left;
    const int height = mine.bottom - mine.top;
    RECT area{};
    if (GetStyle() & WS_CHILD) {
        ::GetClientRect(::GetParent(m_hWnd), &area);
    } else {
        HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
        // A hidden or minimised owner gives no useful place to centre over, so the primary screen
        // stands in, as it does when there is no owner.
        if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
            ::GetWindowRect(owner, &area);
        else
            area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    // An area from 100 to 500 and a width of 200 give 100 + (400 - 200) / 2 = 200. A window wider
    // than the area sticks out on both sides: width 500 gives 50.
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
BOOL CWnd::IsChild(const CWnd* wnd) const {
    return wnd != nullptr && ::IsChild(m_hWnd, wnd->m_hWnd);
}
int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
    // Declared outside the branch because caption may point into it until the message box has
    // closed.
    std::wstring title;
    if (caption == nullptr) {
        CWinApp* app = AfxGetApp();
        title = app ? app->m_pszAppName : L"";
        caption = title.c_str();
    }
    return ::MessageBoxW(m_hWnd, text, caption, type);
}
BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}
CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}
BOOL CWnd::BringWindowToTop() {
    return ::BringWindowToTop(m_hWnd);
}
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep) {
    for (HWND child : zk3x::window::ChildWindows(m_hWnd)) {
        ::SendMessageW(child, message, wParam, lParam);
        // Handling the message may have destroyed the child, so it is tested before the walk goes
        // down into it. A parent thus receives the message before its own children.
        if (deep && ::IsWindow(child)) {
            CWnd* wnd = FromHandle(child);
            wnd->SendMessageToDescendants(message, wParam, lParam, TRUE);
        }
    }
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}
void CWnd::CheckDlgButton(int id, UINT check) {
    ::CheckDlgButton(m_hWnd, id, check);
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    return ::IsDlgButtonChecked(m_hWnd, id);
}
void CWnd::SetDlgItemText(int id, const wchar_t* text) {
    ::SetDlgItemTextW(m_hWnd, id, text);
}
// A missing control gives an empty string, which the caller cannot tell from a control without
// text.
std::wstring CWnd::GetDlgItemText(int id) const {
    HWND control = ::GetDlgItem(m_hWnd, id);
    return control ? FromHandle(control)->GetWindowText() : std::wstring{};
}
