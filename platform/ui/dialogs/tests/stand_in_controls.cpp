/*
 * Registers simplified window procedures under the standard button, edit, static and tab class
 * names, so dialog tests can drive and observe controls through ordinary messages. The procedures
 * keep check states, tab counts and selections in maps keyed by window handle, and write chosen
 * messages to the shared ControlLog for tests to inspect. PrepareUiTests has to run before a test
 * creates windows, because it does the registering. Tests then feed input with Press, let it be
 * handled with Pump, and use AtNextIdle to run code inside a message loop that would otherwise
 * block them.
 */
#include "platform/ui/dialogs/tests/stand_in_controls.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/window/timer.h"
#include "tests/support/private_run.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdlib.h>
#include <utility>

namespace zk3x::dialogs::test {

namespace {

std::map<HWND, int> g_tabCount;
std::map<HWND, int> g_tabSelection;
std::map<HWND, LRESULT> g_check;
// A single slot: calling AtNextIdle again before the timer fires replaces the waiting action.
void (*g_idleAction)() = nullptr;

int IdOf(HWND hwnd) {
    return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID));
}

void Record(HWND hwnd, UINT message, WPARAM wParam) {
    ControlLog().push_back({IdOf(hwnd), message, wParam});
}

// Two switches run in turn: the first only logs, the second gives the answer. A logged message
// such as WM_SETFONT therefore still reaches DefWindowProcW.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
    switch (message) {
    case WM_SETFONT:
    case BM_SETSTYLE:
    case BM_CLICK:
        Record(hwnd, message, wParam);
        break;
    default:
        break;
    }
    switch (message) {
    case WM_GETDLGCODE:
        switch (style & BS_TYPEMASK) {
        case BS_DEFPUSHBUTTON:
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON:
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        default:
            return DLGC_BUTTON;
        }
    case BM_SETSTYLE:
        // Swaps only the type bits, so moving default status to a push button turns 0x50010000
        // into 0x50010001. Later WM_GETDLGCODE replies read this style and report the new role.
        SetWindowLongPtrW(hwnd, GWL_STYLE,
                          static_cast<LONG_PTR>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        return 0;
    case BM_GETCHECK:
        return g_check[hwnd];
    case BM_SETCHECK:
        g_check[hwnd] = static_cast<LRESULT>(wParam);
        return 0;
    case BM_CLICK:
        // Only the automatic check box toggles itself, and it does so before WM_COMMAND goes out,
        // so a parent that queries BM_GETCHECK in its handler sees the new state.
        if ((style & BS_TYPEMASK) == BS_AUTOCHECKBOX)
            g_check[hwnd] = !g_check[hwnd];
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(IdOf(hwnd), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SETFONT:
    case EM_SETSEL:
    case WM_CHAR:
        Record(hwnd, message, wParam);
        break;
    default:
        break;
    }
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    // Appends the character to the end of the window text; the selection plays no part here.
    case WM_CHAR: {
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 255);
        std::wstring changed = text;
        changed += static_cast<wchar_t>(wParam);
        SetWindowTextW(hwnd, changed.c_str());
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFONT)
        Record(hwnd, message, wParam);
    if (message == WM_GETDLGCODE)
        return DLGC_STATIC;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

constexpr UINT kTcmGetItemCount = 0x1304;
constexpr UINT kTcmDeleteAllItems = 0x1309;
constexpr UINT kTcmGetCurSel = 0x130B;
constexpr UINT kTcmSetCurSel = 0x130C;
constexpr UINT kTcmInsertItemW = 0x133E;
// Negative notification codes in unsigned form: 0u - 551u wraps to 4294966745, the same 32 bits as
// -551, which matches the unsigned code field of NMHDR.
constexpr UINT kTcnSelChange = 0u - 551u;
constexpr UINT kTcnSelChanging = 0u - 552u;

LRESULT TabProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kTcmInsertItemW:
        // Returns the count before the increment as the new tab's index: with two tabs present it
        // returns 2 and stores 3. The requested position in wParam is ignored.
        return g_tabCount[hwnd]++;
    case kTcmDeleteAllItems:
        g_tabCount[hwnd] = 0;
        return TRUE;
    case kTcmGetItemCount:
        return g_tabCount[hwnd];
    case kTcmGetCurSel:
        return g_tabSelection.count(hwnd) ? g_tabSelection[hwnd] : 0;
    // Selecting by message sends no notification to the parent, unlike kClickTab.
    case kTcmSetCurSel: {
        const LRESULT previous = g_tabSelection[hwnd];
        g_tabSelection[hwnd] = static_cast<int>(wParam);
        return previous;
    }
    case kClickTab: {
        NMHDR header{hwnd, static_cast<UINT_PTR>(IdOf(hwnd)), kTcnSelChanging};
        HWND parent = GetParent(hwnd);
        // A nonzero reply from the parent vetoes the change, leaving the selection as it was and
        // skipping the second notification.
        if (SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)))
            return FALSE;
        // Stored before kTcnSelChange is sent, so a parent asking for the current tab in its
        // handler gets the new one.
        g_tabSelection[hwnd] = static_cast<int>(wParam);
        header.code = kTcnSelChange;
        SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
        return TRUE;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_NCDESTROY:
        // Window handles can be reused, so stale entries would give a later tab control a wrong
        // count or selection.
        g_tabCount.erase(hwnd);
        g_tabSelection.erase(hwnd);
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Register(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
}

void IdleTimer(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until killed, so it is stopped before the action runs. The slot is also
    // emptied first, which lets the action call AtNextIdle itself.
    KillTimer(nullptr, id);
    if (auto action = std::exchange(g_idleAction, nullptr))
        action();
}

} // namespace

void PrepareUiTests() {
    // The initializer of a function-local static runs once, so each test may call this freely
    // without registering the classes twice.
    static const bool prepared = [] {
        zk3x::testing::UsePrivateHeadlessRun("dialogs-test");
        Register(WC_BUTTON, ButtonProc);
        Register(WC_EDIT, EditProc);
        Register(WC_STATIC, StaticProc);
        Register(WC_TABCONTROL, TabProc);
        return true;
    }();
    (void)prepared;
}

int TabItemCount(HWND tab) {
    return g_tabCount[tab];
}

int TabSelection(HWND tab) {
    return static_cast<int>(SendMessageW(tab, kTcmGetCurSel, 0, 0));
}

std::vector<ControlMessage>& ControlLog() {
    static std::vector<ControlMessage> log;
    return log;
}

void Pump() {
    zk3x::ui::testing::PumpMessages();
}

void Press(UINT vk, wchar_t ch) {
    zk3x::ui::testing::Key(vk, true, ch);
    zk3x::ui::testing::Key(vk, false);
}

void AtNextIdle(void (*action)()) {
    g_idleAction = action;
    // With no window, the system picks the timer id and delivers it through this thread's queue,
    // so nothing happens until a message loop runs.
    SetTimer(nullptr, 0, 10, IdleTimer);
}

} // namespace zk3x::dialogs::test
