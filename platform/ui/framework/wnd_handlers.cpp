// The framework window's default handling of each message: the window
// procedure's, after reflecting what a child should see first.
#include "platform/ui/framework/dc.h"
#include "platform/ui/framework/wnd.h"

// Handlers here finish by calling Default(), which takes no arguments and so does not see a
// parameter that an override has changed. The scroll, colour, draw and measure handlers first
// offer the current message to the control concerned through ReflectLastMsg, and reach Default()
// only if that returns false or there is no control. OnNcDestroy also takes the object apart from
// its window, in a fixed order.
int CWnd::OnCreate(LPCREATESTRUCTW) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    // Runs first, while the handle and the former window procedure are still in place.
    Default();
    m_pfnSuper = nullptr;
    Detach();
    // Comes last because an override commonly deletes the object here; no member may be touched
    // after it.
    PostNcDestroy();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnNcPaint() {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnNcLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnNcMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CWnd* scrollBar) {
    // Copied by value, so the fields stay put whatever the control does with its own messages
    // meanwhile.
    const MSG m = *GetCurrentMessage();
    if (scrollBar != nullptr &&
        ReflectLastMsg(scrollBar->m_hWnd, WM_HSCROLL, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CWnd* scrollBar) {
    const MSG m = *GetCurrentMessage();
    // The pointer is null when the window's own scroll bar moved, and then there is no control to
    // ask.
    if (scrollBar != nullptr &&
        ReflectLastMsg(scrollBar->m_hWnd, WM_VSCROLL, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT) {
    const MSG m = *GetCurrentMessage();
    LRESULT brush = 0;
    // The handle comparison keeps a window from reflecting a message to itself. m.message is
    // passed on as it came, because several colour messages can share this handler, and the
    // control's brush becomes the result.
    if (wnd != nullptr && wnd->m_hWnd != m_hWnd &&
        ReflectLastMsg(wnd->m_hWnd, m.message, m.wParam, m.lParam, &brush))
        return reinterpret_cast<HBRUSH>(brush);
    return reinterpret_cast<HBRUSH>(Default());
}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) {
    return static_cast<BOOL>(Default());
}
HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}
void CWnd::OnDrawItem(int id, void*) {
    const MSG m = *GetCurrentMessage();
    // An id of 0 marks an owner-drawn menu, which has no control window to look up.
    HWND control = id != 0 ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (control != nullptr && ReflectLastMsg(control, WM_DRAWITEM, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
void CWnd::OnMeasureItem(int id, void*) {
    const MSG m = *GetCurrentMessage();
    // As in OnDrawItem, id 0 stands for a menu and goes straight to the default.
    HWND control = id != 0 ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (control != nullptr && ReflectLastMsg(control, WM_MEASUREITEM, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
