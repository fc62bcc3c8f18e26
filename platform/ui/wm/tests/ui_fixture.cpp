/*
 * Creates test windows whose shared window procedure logs the messages it gets and offers them to
 * a handler before DefWindowProcW. Make parks the handler in a global, the procedure binds it to
 * the handle at WM_NCCREATE, and WM_NCDESTROY drops the binding. The log, the handler map and the
 * parked handler are process-wide and guarded by one mutex, so SetUp empties the log to separate
 * tests. TearDown destroys windows before their brushes, since the window classes refer to those
 * brushes.
 */
#include "platform/ui/wm/tests/ui_fixture.h"

#include "platform/ui/gdi/owned.h"
#include "tests/support/private_run.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdlib.h>
#include <string>

namespace zk3x::ui::test {

namespace {

// Before any window.
const bool prepared = zk3x::testing::UsePrivateHeadlessRun("ui-test");

std::mutex lock;
std::vector<Received> log;
std::map<HWND, Handler> handlers;
Handler creating;

// The handler is copied out under the lock and called after it is released, because a handler may
// send messages or create windows and so enter this procedure again; one thread can't lock a
// std::mutex twice. An empty optional from the handler falls through to DefWindowProcW.
LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Handler handler;
    {
        std::lock_guard guard(lock);
        log.push_back({hwnd, message, wParam, lParam});
        if (message == WM_NCCREATE && creating)
            handlers[hwnd] = creating;
        auto it = handlers.find(hwnd);
        if (it != handlers.end())
            handler = it->second;
        // The copy taken above still handles this last message; erasing keeps a reused handle
        // value from inheriting an old handler.
        if (message == WM_NCDESTROY)
            handlers.erase(hwnd);
    }
    if (handler)
        if (auto result = handler(hwnd, message, wParam, lParam))
            return *result;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Background brush and CS_DBLCLKS belong to the window class, so each pair of them gets a class of
// its own, registered on first use. The number in the name is the map size before insertion:
// ZkUiTest0, then ZkUiTest1.
const wchar_t* ClassFor(bool doubleClicks, HBRUSH background) {
    static std::map<std::pair<bool, HBRUSH>, std::wstring> names;
    auto key = std::make_pair(doubleClicks, background);
    auto it = names.find(key);
    if (it != names.end())
        return it->second.c_str();
    std::wstring name = L"ZkUiTest" + std::to_wstring(names.size());
    WNDCLASSW wc{};
    wc.style = doubleClicks ? CS_DBLCLKS : 0;
    wc.lpfnWndProc = Procedure;
    wc.lpszClassName = name.c_str();
    wc.hbrBackground = background;
    RegisterClassW(&wc);
    return names.emplace(key, name).first->second.c_str();
}

} // namespace

void UiTest::SetUp() {
    (void)prepared;
    ClearLog();
}

void UiTest::TearDown() {
    // Newest first; a test may already have destroyed some, hence the IsWindow check.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if (IsWindow(*it))
            DestroyWindow(*it);
    windows_.clear();
    ReleaseCapture();
    SetFocus(nullptr);
    Pump();
    for (HBRUSH brush : brushes_)
        DeleteObject(brush);
}

HWND UiTest::Make(const WindowSpec& spec) {
    HBRUSH brush = nullptr;
    if (spec.background != CLR_INVALID) {
        brush = CreateSolidBrush(spec.background);
        brushes_.push_back(brush);
    }
    {
        std::lock_guard guard(lock);
        creating = spec.handler;
    }
    HWND hwnd = CreateWindowExW(
        spec.exStyle, ClassFor(spec.doubleClicks, brush), spec.title, spec.style, spec.rect.left,
        spec.rect.top, spec.rect.right - spec.rect.left, spec.rect.bottom - spec.rect.top,
        spec.parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(spec.id)), nullptr, nullptr);
    {
        std::lock_guard guard(lock);
        creating = nullptr;
    }
    // Children are left out because destroying their parent destroys them.
    if (hwnd != nullptr && spec.parent == nullptr)
        windows_.push_back(hwnd);
    return hwnd;
}

HWND UiTest::MakeShown(const WindowSpec& spec) {
    WindowSpec shown = spec;
    if (shown.background == CLR_INVALID)
        shown.background = RGB(255, 255, 255);
    HWND hwnd = Make(shown);
    ShowWindow(hwnd, SW_SHOW);
    Pump();
    // Dropping the creation and show messages lets a test's log begin with its own actions.
    ClearLog();
    return hwnd;
}

std::vector<Received> UiTest::Log() {
    std::lock_guard guard(lock);
    return log;
}

std::vector<UINT> UiTest::Messages(HWND hwnd) {
    std::vector<UINT> messages;
    for (const auto& r : Log())
        if (r.hwnd == hwnd)
            messages.push_back(r.message);
    return messages;
}

void UiTest::ClearLog() {
    std::lock_guard guard(lock);
    log.clear();
}

int UiTest::IndexOf(HWND hwnd, UINT message) {
    const auto all = Log();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].hwnd == hwnd && all[i].message == message)
            return static_cast<int>(i);
    return -1;
}

int UiTest::Count(HWND hwnd, UINT message) {
    int n = 0;
    for (const auto& r : Log())
        if (r.hwnd == hwnd && r.message == message)
            ++n;
    return n;
}

POINT UiTest::OnScreen(HWND hwnd, int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

Handler PaintWith(COLORREF color, Handler other) {
    return [color, other](HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region; without it WM_PAINT would keep coming
            // and Pump would not end.
            HDC hdc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            gdi::Owned<HBRUSH> brush(CreateSolidBrush(color));
            FillRect(hdc, &client, brush.Get());
            EndPaint(hwnd, &ps);
            return 0;
        }
        if (other)
            return other(hwnd, message, wParam, lParam);
        return std::nullopt;
    };
}

} // namespace zk3x::ui::test
