/*
 * Ties window handles to CWnd objects and turns raw messages into handler calls.
 * FrameworkWindowProcedure looks up the object for a handle, notes the message as the thread's
 * current one and calls WindowProc; OnWndMsg chooses the handler, and what it declines goes to
 * DefWindowProc. Attached objects live in one map for the whole process, guarded by a lock and
 * fronted by a small cache per thread, while temporary objects belong to the thread that asked for
 * them. CreateEx and SubclassWindow rely on Attach, which allows one object per window and one
 * window per object. RunModalLoop nests a message loop that ends through EndModalLoop or WM_QUIT.
 */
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
// Does not own the objects. A change must be made under g_mapLock and must raise g_mapGeneration
// before the lock is released, or other threads go on using cached pointers to objects that may be
// gone.
std::unordered_map<HWND, CWnd*> g_permanent;
// Bumped under the lock by every change of the map: each thread keeps the
// objects it found lately while it stays the same, since every message a
// framework window gets asks for its object.
std::atomic<std::uint64_t> g_mapGeneration{1};

// A handle has exactly one possible slot, and a later handle that falls on the same slot replaces
// it. The generation starts at 0 while the shared one starts at 1, so a thread's first lookup
// resets the cache.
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

// FrameworkWindowProcedure saves and restores this around a call, so after a nested message a
// handler sees its own message again.
thread_local MSG t_current{};

// Gives the CTLCOLOR_ number from the distance to the first message: WM_CTLCOLORMSGBOX gives 0 and
// WM_CTLCOLORSTATIC, six higher, gives 6.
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
    // An object that merely carries a handle, such as a temporary or wndTopMost, is not the one in
    // the map and must leave the window alone.
    if (m_hWnd == nullptr || FromHandlePermanent(m_hWnd) != this)
        return;
    HWND hwnd = m_hWnd;
    // Handle and flag are read before detaching, which clears m_hWnd. Only a window made by
    // CreateEx is destroyed with its object; one that was attached or subclassed lives on.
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
    // Read before the map is consulted, so a change made meanwhile shows up as a different number.
    const std::uint64_t generation = g_mapGeneration.load(std::memory_order_acquire);
    if (cache.generation != generation) {
        for (auto& slot : cache.slots)
            slot = {};
        cache.generation = generation;
    }
    // The low two bits are dropped before choosing a slot: 0x10084 >> 2 is 0x4021, which modulo 32
    // is slot 1. 0x10104 lands there too, and the two would take turns.
    auto& slot =
        cache.slots[(reinterpret_cast<std::uintptr_t>(hwnd) >> 2) % PermanentCache::kSlots];
    if (slot.hwnd == hwnd)
        return slot.wnd;
    std::lock_guard lock(g_mapLock);
    // A miss is not cached, so asking again about a window without an object takes the lock again.
    auto it = g_permanent.find(hwnd);
    if (it == g_permanent.end())
        return nullptr;
    // Changes to the map happen under this same lock, so the number cannot move during the check.
    // The entry is filed only if it belongs to the generation the cache was prepared for.
    if (g_mapGeneration.load(std::memory_order_relaxed) == generation)
        slot = {hwnd, it->second};
    return it->second;
}

// Yields an object for every non-null handle: the attached one, or else a plain CWnd kept for this
// thread. The caller does not own it, and a temporary one lasts until DeleteTempMap finds its
// window gone or Attach replaces it.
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
        // Entries for living windows stay, so their pointers remain valid across idle cleaning.
        if (!::IsWindow(it->first)) {
            // With the handle cleared, the destructor that erase runs returns at its first test.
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
        // emplace does not overwrite: a window that already has an object refuses a second one,
        // and this object stays unattached.
        if (!g_permanent.emplace(hwnd, this).second)
            return FALSE;
        g_mapGeneration.fetch_add(1, std::memory_order_release);
    }
    // A temporary that this thread made for the window earlier is dropped, so pointers from an
    // earlier FromHandle end here. Temporaries of other threads are not touched.
    if (auto it = t_temporary.find(hwnd); it != t_temporary.end()) {
        it->second->m_hWnd = nullptr;
        t_temporary.erase(it);
    }
    m_hWnd = hwnd;
    return TRUE;
}

// Separates object and window without destroying either. The returned handle is the caller's to
// look after.
HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    if (hwnd != nullptr) {
        std::lock_guard lock(g_mapLock);
        auto it = g_permanent.find(hwnd);
        // Only the object's own entry is removed, so an object that merely carries the handle
        // cannot unhook the one really attached.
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
    // Called when the object already has its handle but before the procedure is replaced, so an
    // override can use the window while its messages still go the old way.
    PreSubclassWindow();
    auto previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameworkWindowProcedure)));
    // A window of a framework class already runs this procedure. Keeping it as the previous one
    // would make DefWindowProc call straight back into the framework without end.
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
    // The old procedure goes back while m_hWnd is still known, since Detach clears it. From then
    // on messages go to the control itself.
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
    // An override may change the class, style or place, which is why everything below reads cs and
    // not the arguments.
    if (!PreCreateWindow(cs))
        return FALSE;
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    // A class with our procedure attaches the object at the window's first message, so it sees
    // WM_CREATE. Other classes, such as the standard controls, are subclassed once CreateWindowExW
    // has returned, and the object misses the creation messages.
    const bool ours = ::GetClassInfoExW(nullptr, cs.lpszClass, &info) &&
                      info.lpfnWndProc == &FrameworkWindowProcedure;
    CWnd* previousCreating = t_creating;
    if (ours)
        t_creating = this;
    HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName,
                                  static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Restored whatever happened: if creation failed before a first message, a pointer left here
    // would be bound to the next unrelated window.
    t_creating = previousCreating;
    if (hwnd == nullptr) {
        // The window can be refused after its first message had attached the object. Letting go
        // makes the object usable for another attempt.
        if (m_hWnd != nullptr)
            Detach();
        return FALSE;
    }
    if (!ours && m_hWnd == nullptr)
        SubclassWindow(hwnd);
    // The object may have lost the window during creation, or never got it because attaching
    // failed. Either way the call reports failure and the window is not marked as created by it.
    if (m_hWnd != hwnd)
        return FALSE;
    m_nFlags |= WF_CREATED;
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param) {
    // The edges become a size, so {10, 20, 110, 70} makes a window of 100 by 50. The id travels in
    // the menu parameter, which is where Windows expects a child's id.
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
    // A subclassed control goes on to its former procedure, which holds its real behaviour;
    // DefWindowProcW alone would leave it without any.
    if (m_pfnSuper != nullptr)
        return ::CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Runs the default handling with the message's original parameters, for handlers that were given
// only the decoded ones. It makes sense only while a message is being handled.
LRESULT CWnd::Default() {
    const MSG m = t_current;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

const MSG* CWnd::GetCurrentMessage() {
    return &t_current;
}

// TRUE means handled, with the answer in *result; FALSE leaves *result untouched and makes
// WindowProc fall back to DefWindowProc. Messages whose handler returns nothing count as handled,
// so such a handler has to call Default itself when it wants the standard behaviour.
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
        // The words are signed: 10 pixels left of the origin arrives as 0xFFF6 and must be read as
        // -10, not 65526.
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
        // The high word is the signed wheel movement. One notch towards the user is 0xFF88, that
        // is -120.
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
        // Some senders put a number here instead of a handle. The test gives the handler null for
        // it and keeps FromHandle from making a temporary object for a window that does not exist.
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
        // A child's own notification comes back to it with WM_REFLECT_BASE added, and subtracting
        // that gives the original. The range of 0x400 covers the system messages below WM_USER.
        // FALSE tells the parent that the child left the matter to it.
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
                // A null brush means the control has no colours of its own, so the parent goes on
                // to choose.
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
    // Starts at the window the message is for and moves up, asking the windows that have an
    // attached object. The stop window is asked before the walk ends, and a null stop matches
    // nothing, so the walk then runs to the top. GetParent gives the owner for an owned pop-up, so
    // its owner is asked as well.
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
    // A control's message carries its handle and the control gets the first say. Menu and
    // accelerator commands have none and go straight to OnCmdMsg.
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
    // Without a sender there is nobody to reflect to, and the notification is left to the default
    // handling.
    if (header == nullptr || header->hwndFrom == nullptr)
        return FALSE;
    return ReflectLastMsg(header->hwndFrom, WM_NOTIFY, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return ReflectChildNotify(message, wParam, lParam, result);
}

// Shifts the listed messages into the reflected range and sends them through the child's own
// OnWndMsg. From WM_DRAWITEM to WM_PARENTNOTIFY, CWnd::OnWndMsg has no reflected branch and
// answers FALSE.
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
    // Only attached objects are considered; a temporary is a plain CWnd with no behaviour of its
    // own to offer.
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

// ---- Modal loops ----

int CWnd::RunModalLoop(DWORD flags) {
    // EndModalLoop may already have been called, for instance while the window was being set up.
    // Its result is returned without waiting for a message.
    if (m_nFlags & WF_MODALENDED)
        return m_nModalResult;
    m_nFlags |= WF_CONTINUEMODAL | WF_MODALLOOP;
    // Idle work starts switched off only when both MLF_NOIDLEMSG and MLF_NOKICKIDLE are given
    // without MLF_SHOWONIDLE. That last flag needs an idle pass, since the window is shown there.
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
            // One idle pass per quiet spell; after it the loop blocks in GetMessageW until a
            // message below switches idle work on again.
            idle = false;
            continue;
        }
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The loop outside must end too.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            // WM_QUIT ends this loop with -1, whatever result was set before.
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
        // Timers, painting, mouse moves and the empty wake-up message do not bring idle work back.
        // Otherwise a running timer alone would cause a pass at every tick.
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
    // When no loop is running, the result and the ended flag wait for RunModalLoop to find them.
    // When one is, it may be blocked in GetMessageW, and the posted WM_NULL wakes it to see the
    // cleared flag.
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
    }
}

// ---- The procedure of framework windows ----

LRESULT FrameworkWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A handle without an object is either a window under construction, whose first message this
    // is, or one the framework does not look after.
    if (wnd == nullptr) {
        if (t_creating == nullptr)
            return ::DefWindowProcW(hwnd, message, wParam, lParam);
        // Emptied as it is taken, so windows created inside this object's own creation handlers
        // are not bound to it as well.
        wnd = std::exchange(t_creating, nullptr);
        wnd->Attach(hwnd);
    }
    const MSG saved = t_current;
    t_current = MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
    LRESULT result = 0;
    // An exception must not travel through the system code that called this procedure. It is
    // reported here and the message answers 0.
    try {
        result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
        zk3x::framework::ReportCurrentException();
        result = 0;
    }
    t_current = saved;
    // The object may have been deleted while it handled the message, so this compares its address
    // with the map's entry without touching it. If it is still attached it must let go now,
    // because Windows can give the same handle value to a later window.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // A class that took WM_NCDESTROY without the base handling.
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        // Comes last, since an override may delete the object; nothing uses wnd after it.
        wnd->PostNcDestroy();
    }
    return result;
}

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
    static std::mutex lock;
    static std::map<std::wstring, std::unique_ptr<std::wstring>> names;
    wchar_t name[128];
    // The four arguments are the name, so equal requests share one class: the tests' repeated
    // AfxRegisterWndClass(0) calls register once and get the same pointer.
    std::swprintf(name, 128, L"ZkFrameworkWnd:%x:%p:%p:%p", classStyle, static_cast<void*>(cursor),
                  static_cast<void*>(background), static_cast<void*>(icon));
    std::lock_guard guard(lock);
    auto& slot = names[name];
    if (!slot) {
        // The name is kept on the heap for the life of the process, which keeps the returned
        // pointer valid while further classes are added.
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
