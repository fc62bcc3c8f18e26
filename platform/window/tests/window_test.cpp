/*
 * Drives the window layer through Win32-style calls and checks what a caller can observe: return
 * values, last errors and the order of messages. Many tests create windows of the recorder class,
 * whose messages land in the shared Recorder, and then compare its log or query the window. Some
 * clear that log again midway, so later expectations see just the messages of one step. Tests
 * about character width register classes of their own, whose captureless procedures report through
 * globals or statics. Each test destroys its windows itself, since the fixture resets nothing but
 * the Recorder.
 */
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/win_errors.h"
#include "platform/window/message_queue.h"
#include "platform/window/tests/test_support.h"
#include "platform/window/window.h"
#include "platform/window/window_backend.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace zk3x::window::testing;

namespace {

class WindowTest : public ::testing::Test {
protected:
    // The Recorder outlives a single test, so it is cleared on both sides: here against whatever
    // ran earlier, and in TearDown so that nothing recorded by this test is seen by the next.
    void SetUp() override {
        Recorder::Instance().Reset();
        RegisterRecorderClass();
    }
    void TearDown() override { Recorder::Instance().Reset(); }
};

// Reduces a message log to the four creation and destruction messages, keeping their order and
// repeats, so a test can compare exact sequences without depending on whatever else a window
// receives in between.
std::vector<UINT> Lifecycle(const std::vector<UINT>& messages) {
    std::vector<UINT> out;
    for (UINT m : messages)
        if (m == WM_NCCREATE || m == WM_CREATE || m == WM_DESTROY || m == WM_NCDESTROY)
            out.push_back(m);
    return out;
}

// Uses one parent with a child and an owned popup, because the two relations differ in
// destruction: the owned window is finished completely before the parent gets WM_DESTROY, while
// the child is destroyed between the parent's WM_DESTROY and WM_NCDESTROY.
TEST_F(WindowTest, CreationPassesTheCreateStructAndDestructionGoesChildrenInside) {
    int param = 0;
    const CREATESTRUCTW* seen = nullptr;
    LPVOID seenParam = nullptr;
    Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
        if (m == WM_CREATE) {
            seen = reinterpret_cast<const CREATESTRUCTW*>(l);
            // The creation parameter is copied out while the message is being handled, as the
            // record behind lParam is only sure to last that long.
            seenParam = seen->lpCreateParams;
        }
        // Returning false leaves the message to the normal handling, so the handler can watch
        // creation without changing its outcome.
        return false;
    });
    HWND parent = CreateWindowExW(WS_EX_TOOLWINDOW, L"recorder", L"Parent", WS_POPUP, 1, 2, 30, 40,
                                  nullptr, nullptr, nullptr, &param); // class names ignore case
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(seenParam, &param);
    // For a WS_CHILD window the menu argument carries the control id, which is why 1001 comes back
    // from GWLP_ID below.
    HWND child = CreateWindowExW(0, Recorder::kClass, L"", WS_CHILD, 0, 0, 5, 5, parent,
                                 reinterpret_cast<HMENU>(1001), nullptr, nullptr);
    // The same parent argument makes an owner here, not a parent, because the style is WS_POPUP;
    // GW_OWNER therefore has to be asked for it.
    HWND owned = CreateRecorder(L"owned", parent, WS_POPUP);
    ASSERT_TRUE(child && owned);
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), parent);
    EXPECT_EQ(GetWindowLongPtrW(child, GWLP_ID), 1001);
    EXPECT_TRUE(IsChild(parent, child));
    EXPECT_EQ(GetWindowLongPtrW(parent, GWL_EXSTYLE), static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
    RECT rect{};
    ASSERT_TRUE(zk3x::window::GetCreationRect(parent, &rect));
    // The rectangle holds edges, not sizes: created at (1, 2) with size 30 by 40, the window has
    // its left edge at 1 and its bottom at 2 + 40 = 42.
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 42);

    Recorder::Instance().Reset();
    ASSERT_TRUE(DestroyWindow(parent));
    std::vector<std::pair<HWND, UINT>> order;
    for (const auto& r : Recorder::Instance().Log())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY)
            order.emplace_back(r.hwnd, r.message);
    // Handles are compared along with messages, so the right messages sent to the wrong window
    // would also fail.
    const std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {parent, WM_DESTROY},
        {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND hwnd : {parent, child, owned})
        EXPECT_FALSE(IsWindow(hwnd));
}

// The stage of the refusal decides the clean-up. FALSE from WM_NCCREATE is followed by
// WM_NCDESTROY alone, while -1 from WM_CREATE comes later and brings both WM_DESTROY and
// WM_NCDESTROY.
TEST_F(WindowTest, CreationRefusedByTheProcedure) {
    struct Case {
        UINT refuseAt;
        LRESULT refusal;
        std::vector<UINT> lifecycle;
    } cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const auto& c : cases) {
        Recorder::Instance().Reset();
        // Returning true means the handler has answered the message itself, with the value it
        // stored through r.
        Recorder::Instance().SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
            if (m != c.refuseAt)
                return false;
            *r = c.refusal;
            return true;
        });
        EXPECT_EQ(CreateRecorder(L"refused"), nullptr);
        // A refused creation returns null, so the handle has to come from the log. This must stop
        // the test when the log is empty, since front() on an empty vector is undefined.
        ASSERT_FALSE(Recorder::Instance().Log().empty());
        HWND hwnd = Recorder::Instance().Log().front().hwnd;
        EXPECT_EQ(Lifecycle(Recorder::Instance().Messages(hwnd)), c.lifecycle);
        EXPECT_FALSE(IsWindow(hwnd));
    }
}

TEST_F(WindowTest, CreationErrors) {
    SetLastError(0);
    EXPECT_EQ(
        CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A child style without a parent is an error of its own, distinct from the dead parent handle
    // tried further down.
    EXPECT_EQ(CreateRecorder(L"", nullptr, WS_CHILD), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    HWND gone = CreateRecorder();
    DestroyWindow(gone);
    EXPECT_EQ(CreateRecorder(L"", gone, WS_CHILD), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// Handles below 0x80000000 keep their value when a 32-bit copy is sign-extended to 64 bits, and
// 0xFFFF is excluded because HWND_BROADCAST uses it.
TEST_F(WindowTest, HandlesAreDistinctNonZeroThirtyOneBitNumbers) {
    std::set<ULONG_PTR> seen;
    std::vector<HWND> windows;
    for (int i = 0; i < 50; ++i) {
        HWND hwnd = CreateRecorder();
        ASSERT_NE(hwnd, nullptr);
        const auto value = reinterpret_cast<ULONG_PTR>(hwnd);
        EXPECT_LT(value, 0x80000000u);
        EXPECT_NE(value, 0xFFFFu);
        EXPECT_TRUE(seen.insert(value).second);
        windows.push_back(hwnd);
    }
    // The old handles stay in the set after their windows are gone, so the next creation shows
    // whether a freed number comes back at once.
    for (HWND hwnd : windows)
        DestroyWindow(hwnd);
    HWND after = CreateRecorder();
    EXPECT_FALSE(seen.count(reinterpret_cast<ULONG_PTR>(after))); // not reused
    DestroyWindow(after);
}

TEST_F(WindowTest, ClassRegistration) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"Temporary";
    const ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(atom, 0);
    // Class names compare without case, so this counts as a duplicate even though the spelling
    // differs.
    wc.lpszClassName = L"TEMPORARY";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND hwnd = CreateWindowExW(0, MAKEINTATOMW(atom), L"", 0, 0, 0, 1, 1, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    wchar_t name[32];
    // The class was addressed by atom, yet the name comes back as first registered. The result
    // counts 9 characters without the terminator.
    EXPECT_EQ(GetClassNameW(hwnd, name, 32), 9);
    EXPECT_STREQ(name, L"Temporary");
    // A class cannot go while one of its windows exists. After the window is destroyed the same
    // request succeeds, in another case too, and a repeat then reports that the class is unknown.
    EXPECT_FALSE(UnregisterClassW(L"Temporary", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(hwnd);
    EXPECT_TRUE(UnregisterClassW(L"temporary", nullptr));
    EXPECT_FALSE(UnregisterClassW(L"Temporary", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

// An 8-bit window procedure under a wide subclass: the chain converts text.
std::vector<std::string> narrowSeen;
// Holds the procedure that WideSubclass replaced. A window procedure has no room for captured
// state, so this is a global, and it must be set before the subclassed window gets a message.
WNDPROC original = nullptr;
// Answers WM_USER with 10 and WideSubclass adds 1, so the result tells which procedures ran: 11
// means both, 10 means this one alone.
LRESULT NarrowProcedure(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_SETTEXT)
        narrowSeen.push_back(reinterpret_cast<LPCSTR>(l));
    if (m == WM_USER)
        return 10;
    return DefWindowProcA(hwnd, m, w, l);
}
LRESULT WideSubclass(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER)
        return 1 + CallWindowProcW(original, hwnd, m, w, l);
    return CallWindowProcW(original, hwnd, m, w, l);
}

TEST_F(WindowTest, SubclassingChainsThroughCallWindowProc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = NarrowProcedure;
    wc.lpszClassName = "Narrow";
    RegisterClassA(&wc);
    narrowSeen.clear();
    // The literal is split before the final e because a hex escape takes in every hex digit that
    // follows, and e is one. The title is 7 bytes in UTF-8 but 5 wide characters, which is the
    // length expected below.
    HWND hwnd = CreateWindowExA(0, "Narrow",
                                "Gr\xC3\xBC\xC3\x9F"
                                "e",
                                WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WideSubclass)));
    EXPECT_EQ(original, NarrowProcedure);
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 11);
    wchar_t wide[16];
    EXPECT_EQ(GetWindowTextW(hwnd, wide, 16), 5);
    EXPECT_STREQ(wide, L"Grüße");
    ASSERT_TRUE(SetWindowTextW(hwnd, L"Maß"));
    // The list was cleared before the window was created, so a count of one also shows that the
    // creation title did not arrive as WM_SETTEXT.
    ASSERT_EQ(narrowSeen.size(), 1u);
    EXPECT_EQ(narrowSeen[0], "Ma\xC3\x9F");
    char narrow[3]; // too small: cut before the two-byte character
    EXPECT_EQ(GetWindowTextA(hwnd, narrow, 3), 2);
    EXPECT_STREQ(narrow, "Ma");
    // The length depends on the width asked for: the last letter takes two bytes in UTF-8, giving
    // 4 narrow units, but a single UTF-16 unit, giving 3.
    EXPECT_EQ(GetWindowTextLengthA(hwnd), 4);
    EXPECT_EQ(GetWindowTextLengthW(hwnd), 3);
    // Removing the subclass restores the original behaviour.
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 10);
    DestroyWindow(hwnd);
}

// A procedure of the other character width gets the creation record with
// its names converted (and kept alive for the call); an atom passes as it is.
TEST_F(WindowTest, CreationRecordReachesAProcedureOfTheOtherWidthConverted) {
    // Lambdas used as window procedures may not capture, so their findings go into statics.
    // Strings are copied because the converted names need not outlive the creation call.
    static std::string narrowName, narrowClass;
    static std::wstring wideName;
    static bool atomPassed = false;
    WNDCLASSA a{};
    a.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_NCCREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
            narrowName = cs->lpszName;
            narrowClass = cs->lpszClass;
        }
        return DefWindowProcA(h, m, w, l);
    };
    a.lpszClassName = "NarrowCreate";
    ASSERT_NE(RegisterClassA(&a), 0);
    HWND narrow = CreateWindowExW(0, L"NarrowCreate", L"Grüße", WS_OVERLAPPED, 0, 0, 1, 1, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(narrow, nullptr);
    EXPECT_EQ(narrowName, "Gr\xC3\xBC\xC3\x9F"
                          "e");
    EXPECT_EQ(narrowClass, "NarrowCreate");
    DestroyWindow(narrow);

    WNDCLASSW w{};
    w.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM l) -> LRESULT {
        if (m == WM_NCCREATE) {
            const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
            wideName = cs->lpszName;
            // With an atom the class field is a small integer and not a pointer, so it is tested
            // with IS_INTRESOURCE and never read as text.
            atomPassed = IS_INTRESOURCE(cs->lpszClass);
        }
        return DefWindowProcW(h, m, wp, l);
    };
    w.lpszClassName = L"WideCreate";
    const ATOM atom = RegisterClassW(&w);
    ASSERT_NE(atom, 0);
    HWND wide =
        CreateWindowExA(0, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(atom)), "Ma\xC3\x9F",
                        WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wideName, L"Maß");
    EXPECT_TRUE(atomPassed);
    DestroyWindow(wide);
}

TEST_F(WindowTest, WindowLongsAndStyleChanges) {
    HWND hwnd = CreateRecorder(L"", nullptr, WS_POPUP);
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 1234), 0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 1234);
    EXPECT_EQ(SetWindowLongPtrW(hwnd, 8, -5), 0); // extra bytes of the class
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 8), -5);
    // Zero can also be a stored value, so the last error is cleared first; only then does it tell
    // a refused index from a genuine zero.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, 9), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    // The next expectation compares the whole log, so the messages from creation have to be
    // dropped first.
    Recorder::Instance().Reset();
    EXPECT_EQ(SetWindowLongPtrW(hwnd, GWL_STYLE, WS_POPUP | WS_CAPTION),
              static_cast<LONG_PTR>(WS_POPUP));
    EXPECT_EQ(Recorder::Instance().Messages(hwnd),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), WS_POPUP | WS_CAPTION);
    DestroyWindow(hwnd);
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, DefaultProcedureClosesAndKeepsText) {
    // WM_SYSCOMMAND keeps its low four bits for internal use. SC_CLOSE | 0x2 is 0xF062, which must
    // act like 0xF060 once those bits are masked off.
    struct Case {
        UINT message;
        WPARAM wParam;
        bool destroys;
    } cases[] = {
        {WM_CLOSE, 0, true},
        {WM_SYSCOMMAND, SC_CLOSE, true},
        {WM_SYSCOMMAND, SC_CLOSE | 0x2, true}, // the low bits are the system's
        {WM_SYSCOMMAND, SC_RESTORE, false},
        {WM_USER, 0, false},
    };
    for (const auto& c : cases) {
        HWND hwnd = CreateRecorder(L"title");
        SendMessageW(hwnd, c.message, c.wParam, 0);
        EXPECT_EQ(!IsWindow(hwnd), c.destroys) << c.message << " " << c.wParam;
        // Cleans up after the rows that leave the window alive. For the others the handle is
        // already dead and the result is ignored.
        DestroyWindow(hwnd);
    }
    HWND hwnd = CreateRecorder(L"title");
    EXPECT_EQ(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 5);
    HICON icon = reinterpret_cast<HICON>(0x10);
    // WM_SETICON returns the previous icon, so the first call gives 0. The handle is an arbitrary
    // number that is just stored and read back.
    EXPECT_EQ(SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(icon));
    DestroyWindow(hwnd);
}

TEST_F(WindowTest, PropertiesByNameAndAtom) {
    HWND hwnd = CreateRecorder();
    HANDLE a = reinterpret_cast<HANDLE>(0x1), b = reinterpret_cast<HANDLE>(0x2);
    EXPECT_TRUE(SetPropW(hwnd, L"Skin", a));
    // Set through the narrow call and read through the wide one: an integer atom has no text to
    // convert, so both must reach the same entry.
    EXPECT_TRUE(SetPropA(hwnd, MAKEINTATOMA(0xC123), b));
    EXPECT_EQ(GetPropA(hwnd, "SKIN"), a); // names are atoms: case does not count
    EXPECT_EQ(GetPropW(hwnd, MAKEINTATOMW(0xC123)), b);
    EXPECT_EQ(RemovePropW(hwnd, L"skin"), a);
    EXPECT_EQ(GetPropW(hwnd, L"Skin"), nullptr);
    DestroyWindow(hwnd);
    // This property was never removed by hand, so the check covers a window whose destruction came
    // with an entry still present.
    EXPECT_EQ(GetPropW(hwnd, MAKEINTATOMW(0xC123)), nullptr);
}

TEST_F(WindowTest, FindWindowSeesOnlyTopLevelWindows) {
    HWND top = CreateRecorder(L"ZK32 CONTROL PANEL", nullptr, WS_OVERLAPPEDWINDOW);
    HWND child = CreateRecorder(L"Child Title", top, WS_CHILD);
    HWND hidden = CreateRecorder(L"Message Only", HWND_MESSAGE, 0);
    ASSERT_TRUE(top && child && hidden);
    // Titles and class names match without case, and a given class must match as well as the
    // title. The child and the message-only window exist under exactly these titles but must not
    // be found.
    struct Case {
        const wchar_t* className;
        const wchar_t* title;
        HWND expected;
    } cases[] = {
        {nullptr, L"ZK32 CONTROL PANEL", top},     {nullptr, L"zk32 control panel", top},
        {L"RECORDER", L"ZK32 CONTROL PANEL", top}, {L"Other", L"ZK32 CONTROL PANEL", nullptr},
        {nullptr, L"Child Title", nullptr},        {nullptr, L"Message Only", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindWindowW(c.className, c.title), c.expected) << (c.title ? c.title : L"");
    EXPECT_EQ(FindWindowA(nullptr, "ZK32 CONTROL PANEL"), top);
    SetWindowTextW(top, L"Renamed");
    EXPECT_EQ(FindWindowW(nullptr, L"ZK32 CONTROL PANEL"), nullptr);
    EXPECT_EQ(FindWindowW(nullptr, L"Renamed"), top);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(top, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, GetCurrentProcessId());
    DestroyWindow(top);
    // The child goes with its parent, but the message-only window has no tie to it and needs its
    // own call.
    DestroyWindow(hidden);
    EXPECT_EQ(FindWindowW(nullptr, L"Renamed"), nullptr);
}

TEST_F(WindowTest, DestroyWindowBelongsToTheWindowsThread) {
    HWND hwnd = CreateRecorder();
    // Both start with the values that would fail the checks, so the test cannot pass unless the
    // thread really wrote them. The error is read inside the thread because the last error is kept
    // per thread.
    BOOL result = TRUE;
    DWORD error = 0;
    std::thread([&] {
        result = DestroyWindow(hwnd);
        error = GetLastError();
    }).join();
    EXPECT_FALSE(result);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DestroyWindow(hwnd));
}

struct Skin : zk3x::window::WindowExtension {
    int value = 3;
};

TEST_F(WindowTest, ExtensionsLiveAndDieWithTheWindow) {
    HWND hwnd = CreateRecorder();
    auto skin = std::make_shared<Skin>();
    std::weak_ptr<Skin> weak = skin;
    // Moving the pointer gives up the test's own reference. The window side then keeps the object
    // alive, and the weak pointer can show that destruction released it.
    ASSERT_TRUE(zk3x::window::SetWindowExtension(hwnd, std::move(skin)));
    ASSERT_NE(zk3x::window::GetWindowExtension<Skin>(hwnd), nullptr);
    EXPECT_EQ(zk3x::window::GetWindowExtension<Skin>(hwnd)->value, 3);
    DestroyWindow(hwnd);
    EXPECT_TRUE(weak.expired());
}

} // namespace
