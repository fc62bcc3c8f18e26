// The parts of a window's frame that the controls provide, driven by input
// as a person gives it: the system menu opened by Alt+Space and by a press
// on the icon, and a window's own scroll bar pressed, paged and dragged.
#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/event_loop.h"
#include "platform/window/timer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

namespace input = ui::testing;

// The low four bits are zero, so the value survives the 0xFFF0 mask in the window procedure, and
// it lies below the system's own SC_ values, which start at 0xF000.
constexpr UINT kAbout = 0x0110; // an item the program adds to its system menu

// A top-level window with a caption and a system menu that records the
// system commands it receives.
class FramedWindow {
public:
    // Registers the class on first use only, since later windows in the same process find it
    // already there. The style is a parameter so that a test can leave out WS_SYSMENU.
    explicit FramedWindow(DWORD style = WS_CAPTION | WS_SYSMENU) {
        EnsureStandardControls();
        WNDCLASSEXW existing{};
        if (!GetClassInfoExW(nullptr, kClass, &existing)) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = Procedure;
            wc.lpszClassName = kClass;
            RegisterClassExW(&wc);
        }
        hwnd = CreateWindowExW(0, kClass, L"Framed", style | WS_VISIBLE, 100, 100, 300, 200,
                               nullptr, nullptr, nullptr, this);
        // Set only once creation has returned. Until then the window procedure finds a null
        // pointer and hands every message to DefWindowProcW, so commands are recorded only for a
        // finished window.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // GetSystemMenu with FALSE gives the window a copy of its own to change, so the added
        // items do not show up in other windows. The added item ends up last, which the tests rely
        // on to reach it.
        AppendMenuW(GetSystemMenu(hwnd, FALSE), MF_SEPARATOR, 0, nullptr);
        AppendMenuW(GetSystemMenu(hwnd, FALSE), MF_STRING, kAbout, L"&About...");
        SetFocus(hwnd);
        // Handles whatever creation and the focus change left in the queue before the test sends
        // its own input.
        input::PumpMessages();
    }
    ~FramedWindow() {
        // A test may already have closed the window through SC_CLOSE, so the handle is checked
        // first.
        if (IsWindow(hwnd))
            DestroyWindow(hwnd);
        input::PumpMessages();
    }
    // The window's user data holds this object's address, so a copy or a move would leave the
    // window pointing at the wrong object.
    FramedWindow(const FramedWindow&) = delete;
    FramedWindow& operator=(const FramedWindow&) = delete;

    // The screen point at the middle of the caption's icon.
    POINT Icon() const {
        RECT window{};
        GetWindowRect(hwnd, &window);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        return POINT{window.left + frame + 8, window.top + frame + 8};
    }
    // Where the system menu opens: the icon's bottom-left corner.
    POINT UnderIcon() const {
        RECT window{};
        GetWindowRect(hwnd, &window);
        const int frame = GetSystemMetrics(SM_CXDLGFRAME);
        return POINT{window.left + frame + 1,
                     window.top + frame + GetSystemMetrics(SM_CYCAPTION) - 2};
    }

    HWND hwnd = nullptr;
    std::vector<WPARAM> systemCommands;

private:
    static constexpr const wchar_t* kClass = L"FrameInputTestWindow";
    // Records each system command and then lets DefWindowProcW act on it, which is what really
    // opens the menu or closes the window. Only the program's own item stops here, since the
    // default procedure has no meaning for it.
    static LRESULT Procedure(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<FramedWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA));
        if (self != nullptr && message == WM_SYSCOMMAND) {
            // The system uses the low four bits of a WM_SYSCOMMAND wParam for itself, so they are
            // masked off before the value is stored or compared.
            self->systemCommands.push_back(wParam & 0xFFF0);
            if ((wParam & 0xFFF0) == kAbout)
                return 0;
        }
        return DefWindowProcW(h, message, wParam, lParam);
    }
};

// Runs a step once a menu is being tracked (from a timer of the menu's own
// loop), and leaves a menu that the step did not close after a while, so
// that a fault fails instead of hanging.
struct WhileMenuOpen {
    // A timer procedure gets no pointer of the caller's, so the step and the rectangle are static.
    // Hence only one of these objects can be in use at a time.
    static inline std::function<void()> step;
    static inline RECT shown{};
    // Called every 10 ms, and does nothing until a menu window exists. It then notes the menu's
    // rectangle before running the step, because the step may close the menu.
    static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
        HWND menu = TrackedMenuWindow(0);
        if (menu == nullptr)
            return;
        // The timer goes first and the step is moved out before it is called: input sent by the
        // step may run messages again, and a second tick must not run the step twice.
        KillTimer(nullptr, id);
        GetWindowRect(menu, &shown);
        auto run = std::move(step);
        step = nullptr;
        if (run)
            run();
    }
    static void Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        EndMenu();
    }
    // Has to be created before the input that opens the menu, because that menu's loop is what
    // calls the timers. The rectangle is emptied so that nothing is left over from an earlier
    // test.
    explicit WhileMenuOpen(std::function<void()> s) {
        step = std::move(s);
        shown = RECT{};
        tick = SetTimer(nullptr, 0, 10, &Tick);
        watchdog = SetTimer(nullptr, 0, 3000, &Watchdog);
    }
    // If no menu came up, both timers are still running and would fire into the next test. If they
    // have ended already, killing them again changes nothing.
    ~WhileMenuOpen() {
        KillTimer(nullptr, tick);
        KillTimer(nullptr, watchdog);
    }
    // The rectangle starts empty and is filled only by a tick that found a menu, so a width above
    // zero proves that one was shown, even if it has closed since.
    bool Opened() const { return shown.right > shown.left; }
    UINT_PTR tick = 0, watchdog = 0;
};

// Sends the pairs in the order given: the virtual key, then true for down and false for up.
void Keys(std::initializer_list<std::pair<UINT, bool>> keys) {
    for (const auto& [vk, down] : keys)
        input::Key(vk, down);
}

TEST(SystemMenu, AltSpaceOpensItUnderTheIconAndTheChosenItemArrivesAsASystemCommand) {
    FramedWindow window;
    // Opened from the keyboard the first item is lit; Up wraps to the last,
    // the added item.
    WhileMenuOpen during([] {
        Keys({{VK_UP, true}, {VK_UP, false}, {VK_RETURN, true}, {VK_RETURN, false}});
    });
    Keys({{VK_MENU, true}, {VK_SPACE, true}, {VK_SPACE, false}, {VK_MENU, false}});
    input::PumpMessages();
    ASSERT_TRUE(during.Opened());
    EXPECT_EQ(during.shown.left, window.UnderIcon().x);
    EXPECT_EQ(during.shown.top, window.UnderIcon().y);
    // The order matters: SC_KEYMENU is the request to open the menu, and the chosen item's command
    // follows it on the same path.
    EXPECT_EQ(window.systemCommands, (std::vector<WPARAM>{SC_KEYMENU, kAbout}));
    EXPECT_EQ(TrackedMenuWindow(0), nullptr);
}

TEST(SystemMenu, AltSpaceInAChildReachesTheTopLevelWindow) {
    FramedWindow window;
    HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20,
                                window.hwnd, nullptr, nullptr, nullptr);
    // Moves the focus away from the frame, so Alt+Space goes to the edit control first. The
    // command must still be recorded by the top-level window.
    SetFocus(edit);
    input::PumpMessages();
    WhileMenuOpen during([] { Keys({{VK_ESCAPE, true}, {VK_ESCAPE, false}}); });
    Keys({{VK_MENU, true}, {VK_SPACE, true}, {VK_SPACE, false}, {VK_MENU, false}});
    input::PumpMessages();
    EXPECT_TRUE(during.Opened());
    // Escape leaves the menu without a command.
    EXPECT_EQ(window.systemCommands, std::vector<WPARAM>{SC_KEYMENU});
}

TEST(SystemMenu, AWindowWithoutOneOpensNothing) {
    FramedWindow window(WS_CAPTION);
    // Should a menu open after all, the step closes it at once and the test fails on the check
    // below without waiting for the watchdog.
    WhileMenuOpen during([] { EndMenu(); });
    Keys({{VK_MENU, true}, {VK_SPACE, true}, {VK_SPACE, false}, {VK_MENU, false}});
    input::PumpMessages();
    EXPECT_FALSE(during.Opened());
}

TEST(SystemMenu, APressOnTheIconOpensItAndAClickChoosesAnItem) {
    FramedWindow window;
    // Checked before any click, so that a wrong icon position is reported here and not as a menu
    // that failed to open.
    ASSERT_EQ(
        SendMessageW(window.hwnd, WM_NCHITTEST, 0, MAKELPARAM(window.Icon().x, window.Icon().y)),
        HTSYSMENU);
    // The release over the icon leaves the menu open; the added item is the
    // last one.
    WhileMenuOpen during([] {
        // 8 pixels above the menu's bottom edge falls in the last item. The rectangle is already
        // filled in, since the tick stores it before it runs the step.
        const POINT about{WhileMenuOpen::shown.left + 30, WhileMenuOpen::shown.bottom - 8};
        input::MouseMove(about);
        input::Click(about);
    });
    input::MouseMove(window.Icon());
    input::Click(window.Icon());
    input::PumpMessages();
    ASSERT_TRUE(during.Opened());
    EXPECT_EQ(during.shown.left, window.UnderIcon().x);
    EXPECT_EQ(during.shown.top, window.UnderIcon().y);
    EXPECT_EQ(window.systemCommands, (std::vector<WPARAM>{SC_MOUSEMENU, kAbout}));
}

TEST(SystemMenu, ASecondQuickPressOnTheIconClosesTheWindow) {
    FramedWindow window;
    // The empty step leaves the menu open, so it is the second click that has to end it.
    WhileMenuOpen during([] {});
    input::MouseMove(window.Icon());
    input::Click(window.Icon());
    input::Click(window.Icon());
    input::PumpMessages();
    // The first press opened the menu, the second left it and closed.
    EXPECT_EQ(window.systemCommands, (std::vector<WPARAM>{SC_MOUSEMENU, SC_CLOSE}));
    // DefWindowProcW turns SC_CLOSE into WM_CLOSE and so destroys the window.
    EXPECT_FALSE(IsWindow(window.hwnd));
}

// A list box with more items than it shows, and the codes of the scroll
// messages it receives.
class WindowScrollBar : public ::testing::Test {
protected:
    // Builds a list of 40 rows, more than fit, so that the bar is active. The window procedure is
    // replaced only after the rows are in, and the recorded codes are static, so they are cleared
    // for each test.
    void SetUp() override {
        list = parent.Child(L"ListBox", WS_VSCROLL | WS_BORDER | LBS_NOTIFY, 501, 10, 10, 160, 120);
        for (int i = 0; i < 40; ++i)
            SendMessageW(list, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>((L"Item " + std::to_wstring(i)).c_str()));
        original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder)));
        codes.clear();
        input::PumpMessages();
        RECT client{};
        GetClientRect(list, &client);
        // The client area does not include the bar, so the client's right edge, taken to screen
        // coordinates, is where the bar begins.
        POINT origin{0, 0};
        ClientToScreen(list, &origin);
        // The bar on the screen, beside the client area.
        bar = RECT{origin.x + client.right, origin.y,
                   origin.x + client.right + GetSystemMetrics(SM_CXVSCROLL),
                   origin.y + client.bottom};
    }
    void TearDown() override { input::PumpMessages(); }

    int Top() const { return static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0)); }
    // Counts whole rows only, as the division drops a partly shown one. 40 minus this count is
    // therefore the last top index the list can scroll to.
    int Visible() const {
        RECT client{};
        GetClientRect(list, &client);
        const auto row = static_cast<int>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
        return client.bottom / row;
    }
    // Works out the bar's parts from the list's present scroll values, measured from the bar's own
    // top. The result is a snapshot: after any scrolling the thumb has moved and this must be
    // called again.
    ScrollBarLayout Layout() const {
        SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
        GetScrollInfo(list, SB_VERT, &si);
        return LayoutScrollBar(RECT{0, 0, bar.right - bar.left, bar.bottom - bar.top}, true, si);
    }
    // Takes a distance from the bar's top and gives the screen point there, in the middle of the
    // bar's width, as the mouse input needs it.
    POINT Along(int y) const { return POINT{(bar.left + bar.right) / 2, bar.top + y}; }
    // Reads the pixel from the parent window's picture, so the screen position is first made
    // relative to the parent's top-left corner.
    COLORREF BarPixel(int y) const {
        RECT window{};
        GetWindowRect(parent.hwnd(), &window);
        return input::WindowPixel(parent.hwnd(), (bar.left + bar.right) / 2 - window.left,
                                  bar.top + y - window.top);
    }

    // Notes the scroll code and then passes the message on to the list box's own procedure,
    // without which nothing would scroll.
    static LRESULT Recorder(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_VSCROLL) {
            codes.push_back(LOWORD(wParam));
            ++sent;
        }
        return CallWindowProcW(original, h, message, wParam, lParam);
    }

    ItemParent parent;
    HWND list = nullptr;
    RECT bar{};
    static inline WNDPROC original = nullptr;
    static inline std::vector<WORD> codes;
    // Counts the same messages as the vector of codes, but atomically, because the held-arrow test
    // reads it from a second thread. That test sets it to zero itself.
    static inline std::atomic<int> sent{0};
};

TEST_F(WindowScrollBar, ItIsDrawnWithItsThumbAtTheTop) {
    const ScrollBarLayout l = Layout();
    // Without a thumb of some length, the pixel positions below would mean nothing, so the test
    // stops here.
    ASSERT_GT(l.thumbEnd, l.thumbStart);
    EXPECT_EQ(BarPixel((l.thumbStart + l.thumbEnd) / 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(BarPixel(l.thumbEnd + 4), GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(l.thumbStart, l.trackStart);
}

TEST_F(WindowScrollBar, TheArrowsScrollByALineAndTheTrackByAPage) {
    const int bottom = bar.bottom - bar.top;
    struct Case {
        const char* what;
        int y; // along the bar; negative: from its end
        int top;
        WORD code;
    } cases[] = {
        {"down arrow", -4, 1, SB_LINEDOWN},
        {"down arrow again", -4, 2, SB_LINEDOWN},
        {"up arrow", 4, 1, SB_LINEUP},
        {"track below the thumb", -1000, 1 + Visible(), SB_PAGEDOWN},
        {"track above the thumb", 1000, 1, SB_PAGEUP},
    };
    // The rows build on each other, the top index going 0, 1, 2, 1, 1 + Visible() and back to 1,
    // so their order cannot be changed.
    for (const auto& c : cases) {
        const ScrollBarLayout l = Layout();
        // -1000 and 1000 are markers, not distances: they stand for the middle of the track below
        // and above the thumb, which is known only from the layout after the previous row. Other
        // negative values count up from the bar's end.
        int y = c.y == -1000  ? (l.thumbEnd + l.trackEnd) / 2
                : c.y == 1000 ? (l.trackStart + l.thumbStart) / 2
                : c.y < 0     ? bottom + c.y
                              : c.y;
        codes.clear();
        input::MouseMove(Along(y));
        input::Click(Along(y));
        input::PumpMessages();
        EXPECT_EQ(Top(), c.top) << c.what;
        EXPECT_EQ(codes, (std::vector<WORD>{c.code, SB_ENDSCROLL})) << c.what;
    }
    EXPECT_TRUE(parent.commands.empty()); // a press on the bar selects nothing
}

// Runs a step from a timer once the list box holds the mouse, that is while
// the press on its bar is being tracked.
struct WhileHeld {
    // Static for the same reason as in WhileMenuOpen: the timer procedure can be given no object.
    static inline std::function<void()> step;
    static inline HWND holder = nullptr;
    static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
        if (GetCapture() != holder)
            return;
        // Ended before the step runs, since the step handles messages itself and would otherwise
        // come back in here.
        KillTimer(nullptr, id);
        auto run = std::move(step);
        step = nullptr;
        if (run)
            run();
    }
    WhileHeld(HWND hwnd, std::function<void()> s) {
        holder = hwnd;
        step = std::move(s);
        tick = SetTimer(nullptr, 0, 10, &Tick);
    }
    ~WhileHeld() { KillTimer(nullptr, tick); }
    UINT_PTR tick = 0;
};

TEST_F(WindowScrollBar, DraggingTheThumbScrollsAndTheThumbFollows) {
    const ScrollBarLayout start = Layout();
    const POINT grab = Along((start.thumbStart + start.thumbEnd) / 2);
    // Half of the free track below the thumb, so the list should land well between its two ends.
    const POINT middle{grab.x, grab.y + (start.trackEnd - start.thumbEnd) / 2};
    int halfway = -1;
    COLORREF underPointer = 0, whereItWas = 0;
    // Set up before the button goes down, because the press is tracked in a loop of its own and
    // only this timer can act, and let go of the button, while that loop runs.
    WhileHeld during(list, [&] {
        // While held, the list follows and the thumb is drawn under the
        // pointer; then the pointer goes far past the end and lets go.
        input::PumpMessages();
        halfway = Top();
        underPointer = BarPixel(middle.y - bar.top);
        // Just inside the thumb's old place, which must show the track's colour again once the
        // thumb has moved away.
        whereItWas = BarPixel(start.thumbStart + 2);
        const POINT beyond{grab.x, bar.bottom + 40};
        input::MouseMove(beyond);
        input::MouseButton(0, false, beyond);
    });
    input::MouseMove(grab);
    input::MouseButton(0, true, grab);
    input::MouseMove(middle);
    input::PumpMessages();
    EXPECT_GT(halfway, 0);
    // Strictly between the first and last possible top index, which shows that the list followed
    // the pointer and did not jump to an end.
    EXPECT_LT(halfway, 40 - Visible());
    EXPECT_EQ(underPointer, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(whereItWas, GetSysColor(COLOR_SCROLLBAR));
    EXPECT_EQ(Top(), 40 - Visible());
    // Guards the indexing from the end below. The exact number of track codes is left open; only
    // the first code and the last two are fixed.
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes.front(), SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    const ScrollBarLayout end = Layout();
    EXPECT_EQ(end.thumbEnd, end.trackEnd);
    EXPECT_EQ(BarPixel(end.thumbEnd - 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetCapture(), nullptr);
}

// Held down, an arrow repeats after a first delay and then quickly; the
// test clock moves from a second thread while the press is tracked.
TEST_F(WindowScrollBar, AHeldArrowRepeats) {
    base::ManualClock clock;
    base::ScopedClockOverride useClock(clock);
    const POINT down = Along(bar.bottom - bar.top - 4);
    // Taken here because the same call inside the second thread would give that thread's id, and
    // it is this thread's loop that has to be woken.
    const DWORD ui = GetCurrentThreadId();
    sent = 0;
    bool early = false;
    std::thread mover([&] {
        // Gives up after 400 rounds of 5 ms, about two seconds, so a repeat that never comes fails
        // the checks at the end and does not hang the test.
        auto waitFor = [](const std::function<bool()>& done) {
            for (int i = 0; i < 400 && !done(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        // Moving the test clock does not by itself rouse a loop that is waiting, so the loop is
        // woken to look at its timers again.
        auto advance = [&](int ms) {
            clock.Advance(std::chrono::milliseconds(ms));
            window::EventLoop::ForThread(ui)->Wake();
        };
        // The clock may move only once the press is being tracked; earlier, the 399 ms would pass
        // before the delay had begun.
        waitFor([&] { return GetCapture() == list; });
        advance(399);
        // Real time, to let a repeat that comes too soon show itself. The press alone has sent one
        // message, so any count but 1 is too early.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        early = sent != 1;
        // Completes the 400 ms of the first delay; the repeat after it needs only 50 ms.
        advance(1);
        waitFor([] { return sent == 2; });
        advance(50);
        waitFor([] { return sent == 3; });
        input::MouseButton(0, false, down);
    });
    input::MouseMove(down);
    input::MouseButton(0, true, down);
    input::PumpMessages();
    // Joined before the flag is read, since it is an ordinary bool written by the other thread.
    mover.join();
    EXPECT_FALSE(early) << "repeated before the first delay";
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(Top(), 3);
}

TEST_F(WindowScrollBar, ADisabledArrowDoesNothing) {
    EnableScrollBar(list, SB_VERT, ESB_DISABLE_UP);
    input::Click(Along(4));
    input::PumpMessages();
    // The list is at its top anyway, so its position would prove nothing; that no code arrived is
    // what shows the arrow to be dead.
    EXPECT_TRUE(codes.empty());
    input::Click(Along(bar.bottom - bar.top - 4));
    input::PumpMessages();
    EXPECT_EQ(Top(), 1);
}

// A plain window with both bars, which records the scroll messages it gets.
struct BothBars {
    // Static because the window procedure has no object to write to; each case empties it before
    // clicking.
    static inline std::vector<std::pair<UINT, WORD>> got;
    static LRESULT Procedure(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            got.emplace_back(message, LOWORD(wParam));
        return DefWindowProcW(h, message, wParam, lParam);
    }
};

TEST(WindowScrollBars, EachBarOfAWindowSendsItsOwnMessage) {
    ItemParent parent;
    WNDCLASSW wc{};
    wc.lpfnWndProc = BothBars::Procedure;
    wc.lpszClassName = L"FrameInputBothBars";
    RegisterClassW(&wc);
    HWND hwnd =
        CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL,
                        20, 20, 200, 150, parent.hwnd(), nullptr, nullptr, nullptr);
    for (int bar : {SB_HORZ, SB_VERT}) {
        // A page of 10 in a range of 0 to 100 leaves a short thumb and live arrows. The window
        // never changes its position in answer to the messages, so the thumb stays at the start
        // for every case.
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
        SetScrollInfo(hwnd, bar, &si, TRUE);
    }
    input::PumpMessages();
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const int thick = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        POINT at;
        UINT message;
        WORD code;
    } cases[] = {
        {{origin.x + client.right - 4, origin.y + client.bottom + thick / 2},
         WM_HSCROLL,
         SB_LINERIGHT},
        {{origin.x + 4, origin.y + client.bottom + thick / 2}, WM_HSCROLL, SB_LINELEFT},
        {{origin.x + client.right + thick / 2, origin.y + client.bottom - 4},
         WM_VSCROLL,
         SB_LINEDOWN},
        {{origin.x + client.right + thick / 2, origin.y + client.bottom - 40},
         WM_VSCROLL,
         SB_PAGEDOWN},
        // The corner between the bars is neither.
        {{origin.x + client.right + thick / 2, origin.y + client.bottom + thick / 2}, 0, 0},
    };
    // A message of 0 in the table means that the click must produce nothing at all.
    for (const auto& c : cases) {
        BothBars::got.clear();
        input::MouseMove(c.at);
        input::Click(c.at);
        input::PumpMessages();
        using Got = std::vector<std::pair<UINT, WORD>>;
        EXPECT_EQ(BothBars::got,
                  c.message == 0 ? Got{} : (Got{{c.message, c.code}, {c.message, SB_ENDSCROLL}}))
            << c.at.x << "," << c.at.y;
    }
    DestroyWindow(hwnd);
}

TEST(WindowScrollBars, AComboBoxKeepsNoRoomForTheBarsOfItsStyle) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, 7, 10,
                              10, 150, 120);
    RECT window{}, client{};
    GetWindowRect(combo, &window);
    GetClientRect(combo, &client);
    // WS_VSCROLL on a combo box is meant for its drop-down list. The box itself must have a client
    // area as wide as the window, and a point 3 pixels from its right edge must count as client,
    // not as scroll bar.
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(SendMessageW(combo, WM_NCHITTEST, 0, MAKELPARAM(window.right - 3, window.top + 5)),
              HTCLIENT);
}

} // namespace
} // namespace zk3x::controls::item_testing
