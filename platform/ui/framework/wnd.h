// Framework windows. A CWnd is attached to one HWND; once it subclasses the
// window (SubclassWindow, Create, a dialog or page made by the framework) the
// window's messages arrive at the virtual WindowProc. Dispatch order:
//
//   WindowProc -> OnWndMsg -> the handler of the message (OnPaint, OnTimer,
//   OnCommand ...) -> the handler's default handling, Default() -> the
//   virtual DefWindowProc with the current message -> the base DefWindowProc
//   -> the window's original procedure (the control's, DefDlgProc, or
//   ::DefWindowProcW).
//
// So a derived class sees a message before the control does by overriding a
// handler or DefWindowProc. Handlers are virtual functions; a message
// without one goes straight to Default(). Notifications of controls
// (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, scroll and owner-draw messages) are
// offered to the control's own CWnd first (reflection): when it handles them
// the parent does not see them.
//
// Exceptions thrown by a handler are caught around each message, reported
// in a message box with a stop icon, and the message returns 0.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/ui/framework/framework_types.h"
#include "platform/ui/framework/object.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/timer.h"

#include <string>

class CDC;
class CMenu;
class CWnd;

// Reflected messages reach the control's OnWndMsg as this base plus the
// original message number.
inline constexpr UINT WM_REFLECT_BASE = 0xBC00;

// CTLCOLOR_* kinds of OnCtlColor, by the WM_CTLCOLOR* message they came with.
inline constexpr UINT CTLCOLOR_MSGBOX = 0;
inline constexpr UINT CTLCOLOR_EDIT = 1;
inline constexpr UINT CTLCOLOR_LISTBOX = 2;
inline constexpr UINT CTLCOLOR_BTN = 3;
inline constexpr UINT CTLCOLOR_DLG = 4;
inline constexpr UINT CTLCOLOR_SCROLLBAR = 5;
inline constexpr UINT CTLCOLOR_STATIC = 6;

// Command routing: objects that take commands by identifier.
class CCmdTarget : public CObject {
public:
    // nCode is the notification code of WM_COMMAND (0 for a menu or button
    // click). TRUE when the command was handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);
};

class CWnd : public CCmdTarget {
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The places of SetWindowPos's insertAfter: top, bottom, above every
    // window that is not topmost (topmost) and back among them (no topmost).
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;
    operator HWND() const { return m_hWnd; }

    // The framework object attached to a window, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);
    // Also for windows without one: a plain CWnd is attached for the time
    // the window lives (it is freed once the window is gone). Null for null.
    static CWnd* FromHandle(HWND hwnd);
    // The desktop (the whole screen), as a temporary object.
    static CWnd* GetDesktopWindow();
    // Frees the plain objects of windows that are gone (the framework does
    // this when it is idle).
    static void DeleteTempMap();

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Attaches and routes the window's messages through WindowProc; the
    // window's procedure becomes the default handling.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU idOrMenu,
                          LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id);
    virtual BOOL DestroyWindow();

    // Message processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled.
    LRESULT Default();
    // Dispatches one message to its handler; FALSE leaves it to Default().
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Called for queued messages before they are dispatched, for the target
    // window and then each parent up to the top; TRUE swallows the message.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers the message to each window from msg->hwnd up through its
    // parents (and the owner of a top-level window) up to `stop`.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    virtual void PreSubclassWindow() {}
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    // After WM_NCDESTROY, once the window is detached: objects that own
    // themselves free themselves here.
    virtual void PostNcDestroy() {}

    // Command and notification routing.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification from this control's parent, offered before the parent
    // handles it: TRUE when the control handled it (with *result).
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers a notification message to the control it came from.
    static BOOL ReflectLastMsg(HWND child, UINT message, WPARAM wParam, LPARAM lParam,
                               LRESULT* result);
    // Reflected notifications, as the control sees them. TRUE keeps them
    // from the parent.
    virtual BOOL OnReflectedCommand(UINT code);
    virtual BOOL OnReflectedNotify(NMHDR* header, LRESULT* result);
    virtual BOOL OnReflectedScroll(UINT message, UINT code, UINT position);
    // Reflected WM_CTLCOLOR*: a brush makes the parent answer with it; null
    // lets the parent decide.
    virtual HBRUSH CtlColor(CDC* dc, UINT ctlColor);

    // Handlers. Each default calls Default().
    virtual int OnCreate(LPCREATESTRUCTW cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnNcPaint();
    virtual LRESULT OnNcHitTest(CPoint point);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnWindowPosChanged(WINDOWPOS* pos);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual void OnEnable(BOOL enable);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    virtual void OnNcLButtonDown(UINT hitTest, CPoint point);
    virtual void OnNcMouseMove(UINT hitTest, CPoint point);
    virtual void OnCaptureChanged(CWnd* wnd);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnContextMenu(CWnd* wnd, CPoint point);
    virtual void OnHScroll(UINT code, UINT position, CWnd* scrollBar);
    virtual void OnVScroll(UINT code, UINT position, CWnd* scrollBar);
    virtual HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    // `wnd` is the sending window named by wParam, or null when wParam names
    // no window (senders such as the service put a code there: it is
    // GetCurrentMessage()->wParam). The result goes back to the sender.
    virtual BOOL OnCopyData(CWnd* wnd, COPYDATASTRUCT* data);
    virtual HCURSOR OnQueryDragIcon();
    virtual void OnDrawItem(int id, void* drawItem);
    virtual void OnMeasureItem(int id, void* measureItem);

    // Window helpers, the Win32 calls on m_hWnd.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    CWnd* GetDlgItem(int id) const;
    CWnd* GetParent() const;
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT command) const;
    CWnd* GetDescendantWindow(int id) const;
    void SetWindowText(const wchar_t* text);
    std::wstring GetWindowText() const;
    int GetWindowText(LPWSTR buffer, int size) const;
    int GetWindowTextLength() const;
    void SetFont(HFONT font, BOOL redraw = TRUE);
    HFONT GetFont() const;
    void GetWindowRect(LPRECT rect) const;
    void GetClientRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT point) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT point) const;
    void ScreenToClient(LPRECT rect) const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsIconic() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetCapture();
    static CWnd* GetActiveWindow();
    static CWnd* GetForegroundWindow();
    // A top-level window by class and title (either may be null), as
    // ::FindWindowW finds it, also in another process of the user.
    static CWnd* FindWindow(const wchar_t* className, const wchar_t* windowName);
    CWnd* SetCapture();
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void ValidateRect(const RECT* rect);
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    BOOL LockWindowUpdate();
    void UnlockWindowUpdate();
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    // The window's own copy of the system menu (made at the first call), as a
    // temporary object that does not own it; `revert` drops the copy and
    // returns null.
    CMenu* GetSystemMenu(BOOL revert) const;
    HICON SetIcon(HICON icon, BOOL big);
    HICON GetIcon(BOOL big) const;
    int SetWindowRgn(HRGN region, BOOL redraw);
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL IsChild(const CWnd* wnd) const;
    int MessageBox(const wchar_t* text, const wchar_t* caption = nullptr, UINT type = 0);
    void DragAcceptFiles(BOOL = TRUE) {}
    BOOL SetForegroundWindow();
    CWnd* SetActiveWindow();
    BOOL BringWindowToTop();
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0,
                                  BOOL deep = TRUE);
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void SetDlgItemText(int id, const wchar_t* text);
    std::wstring GetDlgItemText(int id) const;

    // Modal loops (dialogs, sheets). RunModalLoop pumps messages, with
    // PreTranslateMessage on the way, until EndModalLoop (also one called
    // before the loop began, after ResetModal); a WM_QUIT ends the loop with
    // -1 and is posted again for the loop outside.
    void ResetModal() {
        m_nFlags &= ~WF_MODALENDED;
        m_nModalResult = -1;
    }
    virtual int RunModalLoop(DWORD flags = 0);
    // The owner's side of a modal dialog or sheet the framework shows on top
    // of it: by default the window is disabled until the matching
    // EndModalState. Calls nest; a window that was disabled already stays so.
    virtual void BeginModalState();
    virtual void EndModalState();
    virtual BOOL ContinueModal();
    virtual void EndModalLoop(int result);

    // The message being handled on this thread (for Default()).
    static const MSG* GetCurrentMessage();

protected:
    WNDPROC m_pfnSuper = nullptr; // the procedure Default() ends in
    int m_nModalResult = 0;
    enum : UINT {
        WF_CONTINUEMODAL = 0x0001,
        WF_MODALLOOP = 0x0002,
        WF_CREATED = 0x0004,
        WF_MODALENDED = 0x0008
    };
    UINT m_nFlags = 0;

private:
    explicit CWnd(HWND place) : m_hWnd(place) {}

    int modalStateDepth_ = 0;
    bool modalStateReenable_ = false;

    friend LRESULT FrameworkWindowProcedure(HWND, UINT, WPARAM, LPARAM);
};

namespace zk3x::framework {

// Holds a modal window's owner in its modal state for as long as it lives: a
// framework window through its BeginModalState / EndModalState, any other
// window by disabling it (when it was enabled).
class OwnerModalState {
public:
    explicit OwnerModalState(HWND owner);
    ~OwnerModalState() { End(); }
    OwnerModalState(const OwnerModalState&) = delete;
    OwnerModalState& operator=(const OwnerModalState&) = delete;
    void End();

private:
    HWND owner_ = nullptr;
    bool framework_ = false;
    bool disabled_ = false;
};

} // namespace zk3x::framework

// The procedure the framework puts on the windows it takes over.
LRESULT FrameworkWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A window class whose windows the framework takes over from their first
// message; the name stays valid for the life of the process.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);

// RunModalLoop flags.
inline constexpr DWORD MLF_NOIDLEMSG = 0x0001;
inline constexpr DWORD MLF_NOKICKIDLE = 0x0002;
inline constexpr DWORD MLF_SHOWONIDLE = 0x0004;
// WM_KICKIDLE wParam in a dialog's modal loop.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;
