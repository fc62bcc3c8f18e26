#include "platform/ui/framework/wnd.h"

#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/dc.h"
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/menu.h"
#include "platform/ui/framework/win_app.h"
#include "platform/window/window_backend.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Windows and the objects attached to them. Handles are unique, so one map
// serves every thread of the process.
std::mutex g_mapLock;
std::unordered_map<HWND, CWnd*> g_permanent;
// Bumped under the lock by every change of the map: each thread keeps the
// objects it found lately while it stays the same, since every message a
// framework window gets asks for its object.
std::atomic<std::uint64_t> g_mapGeneration{1};

struct PermanentCache {
    static constexpr std::size_t kSlots = 32;
    struct Slot {
        HWND hwnd = nullptr;
        CWnd* wnd = nullptr;
    };
    std::uint64_t generation = 0;
    Slot slots[kSlots];
};
thread_local PermanentCache t_permanent;

// Plain objects handed out for windows without one, per thread.
thread_local std::map<HWND, std::unique_ptr<CWnd>> t_temporary;

// The object a window of a framework class is being created for.
thread_local CWnd* t_creating = nullptr;

thread_local MSG t_current{};

UINT CtlColorKind(UINT message) {
    return message - WM_CTLCOLORMSGBOX;
}

bool IsCtlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

} // namespace

// After the window map, so that they go before it at the end of the process.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CCmdTarget::OnCmdMsg(UINT, int) {
    return FALSE;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_hWnd == nullptr || FromHandlePermanent(m_hWnd) != this)
        return;
    HWND hwnd = m_hWnd;
    const bool created = (m_nFlags & WF_CREATED) != 0;
    // Messages must not reach the part of the object already destroyed.
    if (m_pfnSuper != nullptr)
        UnsubclassWindow();
    else
        Detach();
    if (created && ::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    if (hwnd == nullptr)
        return nullptr;
    auto& cache = t_permanent;
    const std::uint64_t generation = g_mapGeneration.load(std::memory_order_acquire);
    if (cache.generation != generation) {
        for (auto& slot : cache.slots)
            slot = {};
        cache.generation = generation;
    }
    auto& slot =
        cache.slots[(reinterpret_cast<std::uintptr_t>(hwnd) >> 2) % PermanentCache::kSlots];
    if (slot.hwnd == hwnd)
        return slot.wnd;
    std::lock_guard lock(g_mapLock);
    auto it = g_permanent.find(hwnd);
    if (it == g_permanent.end())
        return nullptr;
    if (g_mapGeneration.load(std::memory_order_relaxed) == generation)
        slot = {hwnd, it->second};
    return it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    if (hwnd == nullptr)
        return nullptr;
    if (CWnd* permanent = FromHandlePermanent(hwnd))
        return permanent;
    auto& slot = t_temporary[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

CWnd* CWnd::GetDesktopWindow() {
    return FromHandle(::GetDesktopWindow());
}

void CWnd::DeleteTempMap() {
    for (auto it = t_temporary.begin(); it != t_temporary.end();) {
        if (!::IsWindow(it->first)) {
            it->second->m_hWnd = nullptr;
            it = t_temporary.erase(it);
        } else {
            ++it;
        }
    }
}

BOOL CWnd::Attach(HWND hwnd) {
    if (hwnd == nullptr || m_hWnd != nullptr)
        return FALSE;
    {
        std::lock_guard lock(g_mapLock);
        if (!g_permanent.emplace(hwnd, this).second)
            return FALSE;
        g_mapGeneration.fetch_add(1, std::memory_order_release);
    }
    if (auto it = t_temporary.find(hwnd); it != t_temporary.end()) {
        it->second->m_hWnd = nullptr;
        t_temporary.erase(it);
    }
    m_hWnd = hwnd;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        std::lock_guard lock(g_mapLock);
        auto it = g_permanent.find(hwnd);
        if (it != g_permanent.end() && it->second == this) {
            g_permanent.erase(it);
            g_mapGeneration.fetch_add(1, std::memory_order_release);
        }
    }
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!::IsWindow(hwnd) || !Attach(hwnd))
        return FALSE;
    PreSubclassWindow();
    auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWindowProcedure)));
    if (previous != &FrameworkWindowProcedure)
        m_pfnSuper = previous;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (parent == nullptr)
        return FALSE;
    HWND control = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
    if (m_hWnd == nullptr)
        return nullptr;
    if (m_pfnSuper != nullptr)
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) {
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param) {
    if (m_hWnd != nullptr)
        return FALSE;
    zk3x::controls::EnsureStandardControls();
    CREATESTRUCTW cs{
        param,      nullptr,   idOrMenu, parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    if (!PreCreateWindow(cs))
        return FALSE;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    const bool ours = ::GetClassInfoExW(nullptr, cs.lpszClass, &info) &&
                      info.lpfnWndProc == &FrameworkWindowProcedure;
    CWnd* previousCreating = t_creating;
    if (ours)
        t_creating = this;
    HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                  static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    t_creating = previousCreating;
    if (hwnd == nullptr) {
        if (m_hWnd != nullptr)
            Detach();
        return FALSE;
    }
    if (!ours && m_hWnd == nullptr)
        SubclassWindow(hwnd);
    if (m_hWnd != hwnd)
        return FALSE;
    m_nFlags |= WF_CREATED;
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top,
                    parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
    return CreateEx(0, className ? className : AfxRegisterWndClass(CS_DBLCLKS), windowName,
                    style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const MSG m = t_current;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() {
    return &t_current;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    LRESULT r = 0;
    switch (message) {
    case WM_COMMAND:
        if (!OnCommand(wParam, lParam))
            return FALSE;
        break;
    case WM_NOTIFY:
        if (!OnNotify(wParam, lParam, &r))
            return FALSE;
        break;
    case WM_CREATE:
        r = OnCreate(reinterpret_cast<LPCREATESTRUCTW>(lParam));
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_NCDESTROY:
        OnNcDestroy();
        break;
    case WM_CLOSE:
        OnClose();
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_ERASEBKGND: {
        CDC dc = CDC::Wrap(reinterpret_cast<HDC>(wParam));
        r = OnEraseBkgnd(&dc);
        break;
    }
    case WM_NCPAINT:
        OnNcPaint();
        break;
    case WM_NCHITTEST:
        r = OnNcHitTest(CPoint(lParam));
        break;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
               static_cast<short>(HIWORD(lParam)));
        break;
    case WM_MOVE:
        OnMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        break;
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
        break;
    case WM_SHOWWINDOW:
        OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        break;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam));
        break;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        break;
    case WM_SETFOCUS:
        OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_KILLFOCUS:
        OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_TIMER:
        OnTimer(wParam);
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_MOUSEWHEEL:
        r = OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(lParam));
        break;
    case WM_NCLBUTTONDOWN:
        OnNcLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_NCMOUSEMOVE:
        OnNcMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
        break;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_SETCURSOR:
        r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SYSCOMMAND:
        OnSysCommand(static_cast<UINT>(wParam), lParam);
        break;
    case WM_CONTEXTMENU:
        OnContextMenu(FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        break;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_COPYDATA: {
        HWND sender = reinterpret_cast<HWND>(wParam);
        r = OnCopyData(::IsWindow(sender) ? FromHandle(sender) : nullptr,
                       reinterpret_cast<COPYDATASTRUCT*>(lParam));
        break;
    }
    case WM_QUERYDRAGICON:
        r = reinterpret_cast<LRESULT>(OnQueryDragIcon());
        break;
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<void*>(lParam));
        r = TRUE;
        break;
    case WM_MEASUREITEM:
        OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<void*>(lParam));
        r = TRUE;
        break;
    default:
        if (IsCtlColor(message)) {
            CDC dc = CDC::Wrap(reinterpret_cast<HDC>(wParam));
            r = reinterpret_cast<LRESULT>(
                OnCtlColor(&dc, FromHandle(reinterpret_cast<HWND>(lParam)), CtlColorKind(message)));
            break;
        }
        if (message >= WM_REFLECT_BASE && message < WM_REFLECT_BASE + 0x400) {
            const UINT original = message - WM_REFLECT_BASE;
            if (original == WM_COMMAND) {
                if (!OnReflectedCommand(HIWORD(wParam)))
                    return FALSE;
            } else if (original == WM_NOTIFY) {
                if (!OnReflectedNotify(reinterpret_cast<NMHDR*>(lParam), &r))
                    return FALSE;
            } else if (original == WM_HSCROLL || original == WM_VSCROLL) {
                if (!OnReflectedScroll(original, LOWORD(wParam), HIWORD(wParam)))
                    return FALSE;
            } else if (IsCtlColor(original)) {
                CDC dc = CDC::Wrap(reinterpret_cast<HDC>(wParam));
                HBRUSH brush = CtlColor(&dc, CtlColorKind(original));
                if (brush == nullptr)
                    return FALSE;
                r = reinterpret_cast<LRESULT>(brush);
            } else {
                return FALSE;
            }
            break;
        }
        return FALSE;
    }
    *result = r;
    return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg) {
    if (msg == nullptr)
        return FALSE;
    for (HWND hwnd = msg->hwnd; hwnd != nullptr; hwnd = ::GetParent(hwnd)) {
        if (CWnd* wnd = FromHandlePermanent(hwnd)) {
            if (wnd->PreTranslateMessage(msg))
                return TRUE;
        }
        if (hwnd == stop)
            break;
    }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    auto control = reinterpret_cast<HWND>(lParam);
    if (control != nullptr) {
        LRESULT ignored = 0;
        if (ReflectLastMsg(control, WM_COMMAND, wParam, lParam, &ignored))
            return TRUE;
    }
    const UINT id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (OnCmdMsg(id, code))
        return TRUE;
    // What the main window leaves, the application may take.
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pMainWnd == this && app->OnCmdMsg(id, code);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr || header->hwndFrom == nullptr)
        return FALSE;
    return ReflectLastMsg(header->hwndFrom, WM_NOTIFY, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_PARENTNOTIFY:
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, result);
    default:
        if (IsCtlColor(message))
            return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, result);
        return FALSE;
    }
}

BOOL CWnd::ReflectLastMsg(HWND child, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    CWnd* wnd = FromHandlePermanent(child);
    if (wnd == nullptr)
        return FALSE;
    LRESULT ignored = 0;
    return wnd->OnChildNotify(message, wParam, lParam, result ? result : &ignored);
}

BOOL CWnd::OnReflectedCommand(UINT) {
    return FALSE;
}
BOOL CWnd::OnReflectedNotify(NMHDR*, LRESULT*) {
    return FALSE;
}
BOOL CWnd::OnReflectedScroll(UINT, UINT, UINT) {
    return FALSE;
}
HBRUSH CWnd::CtlColor(CDC*, UINT) {
    return nullptr;
}

// ---- Handlers: the default handling of each message ----

int CWnd::OnCreate(LPCREATESTRUCTW) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
    m_pfnSuper = nullptr;
    Detach();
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
    const MSG m = t_current;
    if (scrollBar != nullptr &&
        ReflectLastMsg(scrollBar->m_hWnd, WM_HSCROLL, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CWnd* scrollBar) {
    const MSG m = t_current;
    if (scrollBar != nullptr &&
        ReflectLastMsg(scrollBar->m_hWnd, WM_VSCROLL, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT) {
    const MSG m = t_current;
    LRESULT brush = 0;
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
    const MSG m = t_current;
    HWND control = id != 0 ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (control != nullptr && ReflectLastMsg(control, WM_DRAWITEM, m.wParam, m.lParam, nullptr))
        return;
    Default();
}
void CWnd::OnMeasureItem(int id, void*) {
    const MSG m = t_current;
    HWND control = id != 0 ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (control != nullptr && ReflectLastMsg(control, WM_MEASUREITEM, m.wParam, m.lParam, nullptr))
        return;
    Default();
}

// ---- Window helpers ----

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
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
    const DWORD style = GetStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    if (flags != 0)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    return TRUE;
}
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
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
    return text;
}
int CWnd::GetWindowText(LPWSTR buffer, int size) const {
    return ::GetWindowTextW(m_hWnd, buffer, size);
}
int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLengthW(m_hWnd);
}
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
void CWnd::ClientToScreen(LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rect), 2);
}
void CWnd::ScreenToClient(LPPOINT point) const {
    ::ScreenToClient(m_hWnd, point);
}
void CWnd::ScreenToClient(LPRECT rect) const {
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rect), 2);
}
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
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

void CWnd::BeginModalState() {
    if (modalStateDepth_++ > 0)
        return;
    modalStateReenable_ = m_hWnd != nullptr && ::IsWindowEnabled(m_hWnd);
    if (modalStateReenable_)
        ::EnableWindow(m_hWnd, FALSE);
}

void CWnd::EndModalState() {
    if (modalStateDepth_ == 0 || --modalStateDepth_ > 0)
        return;
    if (modalStateReenable_ && ::IsWindow(m_hWnd))
        ::EnableWindow(m_hWnd, TRUE);
    modalStateReenable_ = false;
}

namespace zk3x::framework {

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
        if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner))
            ::GetWindowRect(owner, &area);
        else
            area = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
BOOL CWnd::IsChild(const CWnd* wnd) const {
    return wnd != nullptr && ::IsChild(m_hWnd, wnd->m_hWnd);
}
int CWnd::MessageBox(const wchar_t* text, const wchar_t* caption, UINT type) {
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
std::wstring CWnd::GetDlgItemText(int id) const {
    HWND control = ::GetDlgItem(m_hWnd, id);
    return control ? FromHandle(control)->GetWindowText() : std::wstring{};
}

// ---- Modal loops ----

int CWnd::RunModalLoop(DWORD flags) {
    if (m_nFlags & WF_MODALENDED)
        return m_nModalResult;
    m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
    bool idle = !(flags & MLF_NOIDLEMSG) || !(flags & MLF_NOKICKIDLE) || (flags & MLF_SHOWONIDLE);
    bool shown = !(flags & MLF_SHOWONIDLE);
    LONG idleCount = 0;
    while (ContinueModal()) {
        MSG msg{};
        if (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!shown) {
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
                ::UpdateWindow(m_hWnd);
                shown = true;
            }
            if (!(flags & MLF_NOKICKIDLE))
                ::SendMessageW(m_hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++);
            DeleteTempMap();
            CMenu::DeleteTempMap();
            idle = false;
            continue;
        }
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The loop outside must end too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_nFlags &= ~WF_CONTINUEMODAL;
            m_nModalResult = -1;
            break;
        }
        if (got < 0)
            break;
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        if (msg.message != WM_TIMER && msg.message != WM_PAINT && msg.message != WM_NULL &&
            msg.message != WM_MOUSEMOVE && msg.message != WM_NCMOUSEMOVE) {
            idle = true;
            idleCount = 0;
        }
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

void CWnd::EndModalLoop(int result) {
    m_nModalResult = result;
    m_nFlags |= WF_MODALENDED;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

// ---- The procedure of framework windows ----

LRESULT FrameworkWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (wnd == nullptr) {
        if (t_creating == nullptr)
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        wnd = std::exchange(t_creating, nullptr);
        wnd->Attach(hwnd);
    }
    const MSG saved = t_current;
    t_current = MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
    LRESULT result = 0;
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        zk3x::framework::ReportCurrentException();
        result = 0;
    }
    t_current = saved;
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // A class that took WM_NCDESTROY without the base handling.
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        wnd->PostNcDestroy();
    }
    return result;
}

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex lock;
    static std::map<std::wstring, std::unique_ptr<std::wstring>> names;
    wchar_t name[128];
    std::swprintf(name, 128, L"ZkFrameworkWnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard guard(lock);
    auto& slot = names[name];
    if (!slot) {
        slot = std::make_unique<std::wstring>(name);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = classStyle;
        wc.lpfnWndProc = &FrameworkWindowProcedure;
        wc.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = slot->c_str();
        ::RegisterClassExW(&wc);
    }
    return slot->c_str();
}
