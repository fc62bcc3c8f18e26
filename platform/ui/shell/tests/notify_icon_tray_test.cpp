// Notification-area icons on a real display with a system tray. The test is
// its own tray manager (the freedesktop protocol: it owns _NET_SYSTEM_TRAY_S0,
// announces itself, embeds what asks to dock and keeps it in its save set, as
// trays do), so it can start and end the tray at will and read the pixels of
// what it embedded; the clicks come from xdotool, as a person's would.
#include "platform/base/clock.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/notify_icon.h"
#include "platform/ui/wm/winuser.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: its macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "platform/ui/backend/x11/x11_tray.h"
// clang-format on

namespace {

constexpr UINT kTrayNotify = WM_USER + 244;
constexpr int kTrayX = 300, kTrayY = 200;
constexpr int kSlot = 24, kSlotGap = 4; // each docked icon gets a 24 × 24 slot
constexpr unsigned long kTrayBlue = 0x0000FF;

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// A tray manager in the test's own connection.
class TestTray {
public:
    // With `alphaVisual`, the tray names a 32-bit visual for its icons, as
    // compositing trays do.
    explicit TestTray(bool alphaVisual = false) {
        dpy_ = XOpenDisplay(nullptr);
        if (dpy_ == nullptr)
            return;
        XSetErrorHandler(IgnoreErrors);
        const ::Window root = DefaultRootWindow(dpy_);
        selection_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_S0", False);
        opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = kTrayBlue;
        attributes.event_mask = SubstructureNotifyMask;
        tray_ = XCreateWindow(dpy_, root, kTrayX, kTrayY, 200, kSlot, 0, CopyFromParent,
                              InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(dpy_, tray_);
        XVisualInfo argb{};
        if (alphaVisual && XMatchVisualInfo(dpy_, DefaultScreen(dpy_), 32, TrueColor, &argb)) {
            auto id = static_cast<unsigned long>(argb.visualid);
            XChangeProperty(dpy_, tray_, XInternAtom(dpy_, "_NET_SYSTEM_TRAY_VISUAL", False),
                            XA_VISUALID, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id),
                            1);
            alphaVisual_ = true;
        }
        XSetSelectionOwner(dpy_, selection_, tray_, CurrentTime);
        XEvent announce{};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = root;
        announce.xclient.message_type = XInternAtom(dpy_, "MANAGER", False);
        announce.xclient.format = 32;
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = static_cast<long>(selection_);
        announce.xclient.data.l[2] = static_cast<long>(tray_);
        XSendEvent(dpy_, root, False, StructureNotifyMask, &announce);
        XSync(dpy_, False);
    }
    ~TestTray() { End(); }
    TestTray(const TestTray&) = delete;
    TestTray& operator=(const TestTray&) = delete;

    bool Running() const { return dpy_ != nullptr; }
    bool OffersAlphaVisual() const { return alphaVisual_; }

    // Ends the way a tray program ends: its connection closes, the server
    // hands the embedded windows back to the root window.
    void End() {
        if (dpy_ != nullptr)
            XCloseDisplay(dpy_);
        dpy_ = nullptr;
        docked_.clear();
    }

    // Takes the dock requests and departures that came in.
    void Serve() {
        if (dpy_ == nullptr)
            return;
        while (XPending(dpy_) > 0) {
            XEvent event;
            XNextEvent(dpy_, &event);
            if (event.type == ClientMessage && event.xclient.message_type == opcode_ &&
                event.xclient.data.l[1] == 0) {
                const auto icon = static_cast<::Window>(event.xclient.data.l[2]);
                // As trays do: a window that went before its request was read is ignored.
                XWindowAttributes alive{};
                if (!XGetWindowAttributes(dpy_, icon, &alive))
                    continue;
                const int x = static_cast<int>(docked_.size()) * (kSlot + kSlotGap);
                XSelectInput(dpy_, icon, StructureNotifyMask);
                XAddToSaveSet(dpy_, icon);
                XReparentWindow(dpy_, icon, tray_, x, 0);
                XResizeWindow(dpy_, icon, kSlot, kSlot);
                XMapWindow(dpy_, icon);
                docked_.push_back(icon);

            } else if (event.type == DestroyNotify) {
                std::erase(docked_, event.xdestroywindow.window);
            }
        }
        XSync(dpy_, False);
    }

    const std::vector<::Window>& Docked() const { return docked_; }

    // Screen position of the centre of docked icon `n`.
    POINT Centre(std::size_t n) const {
        return POINT{kTrayX + static_cast<LONG>(n) * (kSlot + kSlotGap) + kSlot / 2,
                     kTrayY + kSlot / 2};
    }

    // 0xRRGGBB at (x, y) of docked icon `n` (0xAARRGGBB with `withAlpha`);
    // ~0 when it can't be read.
    unsigned long PixelOf(std::size_t n, int x, int y, bool withAlpha = false) {
        if (dpy_ == nullptr || n >= docked_.size())
            return ~0ul;
        XImage* image = XGetImage(dpy_, docked_[n], x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & (withAlpha ? 0xFFFFFFFF : 0xFFFFFF);
        XDestroyImage(image);
        return pixel;
    }

    int DepthOf(std::size_t n) {
        XWindowAttributes attributes{};
        if (dpy_ == nullptr || n >= docked_.size() ||
            !XGetWindowAttributes(dpy_, docked_[n], &attributes))
            return 0;
        return attributes.depth;
    }

    std::string NameOf(std::size_t n) {
        std::string name;
        if (dpy_ == nullptr || n >= docked_.size())
            return name;
        XTextProperty text{};
        if (XGetTextProperty(dpy_, docked_[n], &text, XInternAtom(dpy_, "_NET_WM_NAME", False)) &&
            text.value != nullptr) {
            name.assign(reinterpret_cast<char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return name;
    }

private:
    Display* dpy_ = nullptr;
    Atom selection_ = 0, opcode_ = 0;
    ::Window tray_ = 0;
    bool alphaVisual_ = false;
    std::vector<::Window> docked_;
};

struct Callback {
    WPARAM id;
    UINT mouse;
};
std::vector<Callback> g_callbacks;
std::vector<UINT> g_commands;
bool g_menuOnRightPress = false; // answer a right press as the panel does
constexpr UINT kShow = 34111, kExit = 34112;

// The panel's answer to a right press on its icon: a menu at the cursor,
// right-aligned to it, tracking the right button.
void ShowTrayMenu(HWND owner) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kShow, L"&Show");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kExit, L"&Exit");
    POINT at{};
    GetCursorPos(&at);
    SetForegroundWindow(owner);
    TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr);
    DestroyMenu(menu);
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayNotify) {
        g_callbacks.push_back({wParam, static_cast<UINT>(lParam)});
        if (g_menuOnRightPress && lParam == WM_RBUTTONDOWN)
            ShowTrayMenu(hwnd);
        return 0;
    }
    if (message == WM_COMMAND) {
        g_commands.push_back(LOWORD(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A 16 × 16 icon of one colour whose top row is see-through.
HICON SolidIcon(std::uint32_t rgb) {
    std::vector<std::uint32_t> pixels(16 * 16, 0xFF000000u | rgb);
    std::fill(pixels.begin(), pixels.begin() + 16, 0u);
    return zk3x::gdi::CreateIconFromPixels(16, 16, pixels.data());
}

class NotifyIconTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "needs a display (make test starts Xvfb)";
        ::unsetenv("ZK3X_UI"); // this process shows its windows on the display
        g_callbacks.clear();
        g_commands.clear();
        g_menuOnRightPress = false;
        zk3x::ui::testing::ResetNotifyIcons();
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = OwnerProc;
            wc.lpszClassName = L"TrayIconOwner";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        owner_ = CreateWindowExW(0, L"TrayIconOwner", L"Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                 nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
        red_ = SolidIcon(0xFF0000);
        green_ = SolidIcon(0x00FF00);
    }
    void TearDown() override {
        if (owner_ != nullptr && IsWindow(owner_))
            DestroyWindow(owner_);
        zk3x::ui::testing::ResetNotifyIcons();
        if (red_ != nullptr)
            DestroyIcon(red_);
        if (green_ != nullptr)
            DestroyIcon(green_);
    }

    BOOL Notify(DWORD message, HICON icon, const wchar_t* tip = L"ZK32 mixer") {
        NOTIFYICONDATAW data{};
        data.cbSize = 952;
        data.hWnd = owner_;
        data.uID = 1;
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = kTrayNotify;
        data.hIcon = icon;
        std::wcsncpy(data.szTip, tip, 127);
        return Shell_NotifyIconW(message, &data);
    }

    // Runs both sides (this program's messages and the tray) until `done`.
    bool PumpUntil(const std::function<bool()>& done, TestTray* tray,
                   std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (tray != nullptr)
                tray->Serve();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The mouse messages (moves left out) that reached the window so far.
    static std::vector<UINT> Presses() {
        std::vector<UINT> out;
        for (const auto& c : g_callbacks)
            if (c.mouse != WM_MOUSEMOVE)
                out.push_back(c.mouse);
        return out;
    }

    static bool Xdotool(const std::string& arguments) {
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
    }
    // For input that must arrive while this thread is inside a modal loop.
    static bool XdotoolInBackground(const std::string& arguments) {
        return std::system(("xdotool " + arguments + " >/dev/null 2>&1 &").c_str()) == 0;
    }

    bool ClickAt(POINT at, int button, TestTray* tray, std::size_t expected) {
        g_callbacks.clear();
        // --sync waits for a move, so the pointer comes from beside the icon.
        const std::string x = std::to_string(at.x), y = std::to_string(at.y);
        if (!Xdotool("mousemove " + std::to_string(at.x + 40) + " " + y + " mousemove --sync " + x +
                     " " + y + " click " + std::to_string(button)))
            return false;
        return PumpUntil([&] { return Presses().size() >= expected; }, tray);
    }

    HWND owner_ = nullptr;
    HICON red_ = nullptr, green_ = nullptr;
};

TEST_F(NotifyIconTrayTest, DockedIconShowsItsPictureAndTipAndReportsClicks) {
    TestTray tray;
    ASSERT_TRUE(tray.Running());
    ASSERT_TRUE(Notify(NIM_ADD, red_));
    ASSERT_TRUE(PumpUntil([&] { return tray.Docked().size() == 1; }, &tray));

    // The 16-pixel icon sits in the middle of its 24-pixel slot; the tray's
    // own colour shows around it and through its see-through top row.
    ASSERT_TRUE(PumpUntil([&] { return tray.PixelOf(0, 12, 12) == 0xFF0000; }, &tray))
        << std::hex << tray.PixelOf(0, 12, 12);
    EXPECT_EQ(tray.PixelOf(0, 1, 1), kTrayBlue);
    EXPECT_EQ(tray.PixelOf(0, 12, 4), kTrayBlue);
    EXPECT_EQ(tray.NameOf(0), "ZK32 mixer");

    const POINT centre = tray.Centre(0);
    ASSERT_TRUE(ClickAt(centre, 1, &tray, 2));
    EXPECT_EQ(Presses(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(g_callbacks.back().id, 1u);
    // A menu opened in answer opens where the click was.
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, centre.x);
    EXPECT_EQ(cursor.y, centre.y);

    ASSERT_TRUE(ClickAt(centre, 3, &tray, 2));
    EXPECT_EQ(Presses(), (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}));

    g_callbacks.clear();
    ASSERT_TRUE(Xdotool("click --repeat 2 --delay 60 1"));
    ASSERT_TRUE(PumpUntil([&] { return Presses().size() >= 4; }, &tray));
    EXPECT_EQ(Presses(),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

    // A changed icon is painted again; a removed one leaves the tray.
    ASSERT_TRUE(Notify(NIM_MODIFY, green_, L"ZK32 mixer, muted"));
    EXPECT_TRUE(PumpUntil([&] { return tray.PixelOf(0, 12, 12) == 0x00FF00; }, &tray));
    EXPECT_TRUE(PumpUntil([&] { return tray.NameOf(0) == "ZK32 mixer, muted"; }, &tray));
    ASSERT_TRUE(Notify(NIM_DELETE, nullptr));
    EXPECT_TRUE(PumpUntil([&] { return tray.Docked().empty(); }, &tray));
}

TEST_F(NotifyIconTrayTest, RightPressOpensAMenuAtTheIconThatTheReleaseAnswers) {
    TestTray tray;
    ASSERT_TRUE(tray.Running());
    ASSERT_TRUE(Notify(NIM_ADD, red_));
    ASSERT_TRUE(PumpUntil([&] { return tray.PixelOf(0, 12, 12) == 0xFF0000; }, &tray));
    g_menuOnRightPress = true;
    const POINT at = tray.Centre(0);
    const std::string x = std::to_string(at.x), y = std::to_string(at.y);
    // The press opens the menu below the pointer, its right edge at the
    // pointer; the pointer goes down onto its first item and lets go there.
    // In the background: this thread is inside the menu's loop meanwhile.
    ASSERT_TRUE(XdotoolInBackground(
        "mousemove " + std::to_string(at.x + 40) + " " + y + " mousemove --sync " + x + " " + y +
        " mousedown 3 sleep 0.5 mousemove " + std::to_string(at.x - 30) + " " +
        std::to_string(at.y + 12) + " sleep 0.3 mouseup 3"));
    ASSERT_TRUE(PumpUntil([] { return !g_commands.empty(); }, &tray));
    EXPECT_EQ(g_commands, std::vector<UINT>{kShow});
    EXPECT_EQ(Presses().front(), static_cast<UINT>(WM_RBUTTONDOWN));
}

// A compositing tray gets icons of its 32-bit visual: premultiplied pixels,
// see-through where the icon is.
TEST_F(NotifyIconTrayTest, IconTakesTheAlphaVisualATrayNames) {
    TestTray tray(true);
    ASSERT_TRUE(tray.Running());
    if (!tray.OffersAlphaVisual())
        GTEST_SKIP() << "the display has no 32-bit visual";
    ASSERT_TRUE(Notify(NIM_ADD, red_));
    ASSERT_TRUE(PumpUntil([&] { return tray.Docked().size() == 1; }, &tray));
    EXPECT_EQ(tray.DepthOf(0), 32);
    ASSERT_TRUE(PumpUntil([&] { return tray.PixelOf(0, 12, 12, true) == 0xFFFF0000u; }, &tray))
        << std::hex << tray.PixelOf(0, 12, 12, true);
    EXPECT_EQ(tray.PixelOf(0, 1, 1, true), 0u);
    EXPECT_EQ(tray.PixelOf(0, 12, 4, true), 0u);
    ASSERT_TRUE(ClickAt(tray.Centre(0), 1, &tray, 2));
    EXPECT_EQ(Presses(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// The shown tip window (unmanaged, on the root window), 0 when none is shown.
::Window ShownTip(Display* dpy) {
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    XSync(dpy, False);
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &rootReturn, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, children[i], &name) && name != nullptr) {
            XWindowAttributes attributes{};
            if (std::string(name) == "zk3x tip" &&
                XGetWindowAttributes(dpy, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

TEST_F(NotifyIconTrayTest, TipShowsWhileThePointerRestsOnTheIcon) {
    zk3x::base::ManualClock clock;
    zk3x::base::ScopedClockOverride useClock(clock);
    TestTray tray;
    ASSERT_TRUE(tray.Running());
    ASSERT_TRUE(Notify(NIM_ADD, red_));
    ASSERT_TRUE(PumpUntil([&] { return tray.PixelOf(0, 12, 12) == 0xFF0000; }, &tray));
    Display* look = XOpenDisplay(nullptr);
    ASSERT_NE(look, nullptr);

    const POINT centre = tray.Centre(0);
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(centre.x + 40) + " " +
                        std::to_string(centre.y) + " mousemove --sync " + std::to_string(centre.x) +
                        " " + std::to_string(centre.y)));
    PumpUntil([] { return false; }, &tray, std::chrono::milliseconds(100));
    EXPECT_EQ(ShownTip(look), 0u) << "the tip waits for the tooltip delay";

    clock.Advance(std::chrono::milliseconds(GetDoubleClickTime()));
    ::Window tip = 0;
    ASSERT_TRUE(PumpUntil([&] { return (tip = ShownTip(look)) != 0; }, &tray));
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(look, tip, &attributes));
    EXPECT_EQ(attributes.x, centre.x);
    EXPECT_EQ(attributes.y, centre.y + 20); // below the pointer
    EXPECT_GT(attributes.width, 40);        // "ZK32 mixer" in the GUI font
    auto pixel = [&](int x, int y) {
        XImage* image = XGetImage(look, tip, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : ~0ul;
        if (image != nullptr)
            XDestroyImage(image);
        return p;
    };
    auto rgb = [](COLORREF c) {
        return static_cast<unsigned long>(GetRValue(c)) << 16 |
               static_cast<unsigned long>(GetGValue(c)) << 8 | GetBValue(c);
    };
    EXPECT_EQ(pixel(0, 0), rgb(GetSysColor(COLOR_INFOTEXT)));
    EXPECT_EQ(pixel(2, 2), rgb(GetSysColor(COLOR_INFOBK)));

    // Leaving the icon hides it.
    ASSERT_TRUE(Xdotool("mousemove --sync 700 700"));
    EXPECT_TRUE(PumpUntil([&] { return ShownTip(look) == 0; }, &tray));
    XCloseDisplay(look);
}

TEST_F(NotifyIconTrayTest, IconWaitsForATrayAndDocksInEachNewOne) {
    // No tray yet: the icon is only recorded.
    ASSERT_TRUE(Notify(NIM_ADD, red_));
    ASSERT_EQ(zk3x::ui::testing::NotifyIcons().size(), 1u);
    PumpUntil([] { return false; }, nullptr, std::chrono::milliseconds(100));

    {
        TestTray first;
        ASSERT_TRUE(first.Running());
        ASSERT_TRUE(PumpUntil([&] { return first.Docked().size() == 1; }, &first));
        first.End();
    }
    // The tray went: its windows came back to the root window and are gone
    // from it at once, so nothing is left on the desktop.
    Display* look = XOpenDisplay(nullptr);
    ASSERT_NE(look, nullptr);
    auto strayIcons = [&] {
        ::Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        int stray = 0;
        XSync(look, False);
        if (XQueryTree(look, DefaultRootWindow(look), &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                char* name = nullptr;
                if (XFetchName(look, children[i], &name) && name != nullptr) {
                    if (std::string(name) == "ZK32 mixer")
                        ++stray;
                    XFree(name);
                }
            }
            XFree(children);
        }
        return stray;
    };
    EXPECT_TRUE(PumpUntil([&] { return strayIcons() == 0; }, nullptr));
    XCloseDisplay(look);

    TestTray second;
    ASSERT_TRUE(second.Running());
    ASSERT_TRUE(PumpUntil([&] { return second.Docked().size() == 1; }, &second));
    ASSERT_TRUE(PumpUntil([&] { return second.PixelOf(0, 12, 12) == 0xFF0000; }, &second));
    ASSERT_TRUE(ClickAt(second.Centre(0), 1, &second, 2));
    EXPECT_EQ(Presses(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(NotifyIconTrayTest, IconLeavesTheTrayWithItsWindow) {
    TestTray tray;
    ASSERT_TRUE(tray.Running());
    ASSERT_TRUE(Notify(NIM_ADD, red_));
    ASSERT_TRUE(PumpUntil([&] { return tray.Docked().size() == 1; }, &tray));
    DestroyWindow(owner_);
    owner_ = nullptr;
    EXPECT_TRUE(PumpUntil([&] { return tray.Docked().empty(); }, &tray));
    EXPECT_TRUE(zk3x::ui::testing::NotifyIcons().empty());
}

// The first viewable window named `name` below `top` that is not a child of
// the root window (so: embedded somewhere); 0 when there is none.
::Window FindEmbedded(Display* dpy, ::Window top, const std::string& name) {
    ::Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, top, &rootReturn, &parent, &children, &count))
        return 0;
    ::Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        char* text = nullptr;
        if (top != DefaultRootWindow(dpy) && XFetchName(dpy, children[i], &text) &&
            text != nullptr) {
            XWindowAttributes attributes{};
            if (name == text && XGetWindowAttributes(dpy, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                found = children[i];
            XFree(text);
        }
        if (found == 0)
            found = FindEmbedded(dpy, children[i], name);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The same with a tray program people use (trayer, a GTK tray), started by
// the test; its layout is its own, so the icon is found by its name.
TEST_F(NotifyIconTrayTest, DocksInATrayProgramAndAnswersItsClicks) {
    if (std::system("command -v trayer >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "trayer is not installed (make test installs it)";
    const pid_t trayer = ::fork();
    if (trayer == 0) {
        ::execlp("trayer", "trayer", "--edge", "top", "--align", "left", "--widthtype", "pixel",
                 "--width", "120", "--height", "24", "--SetDockType", "false", nullptr);
        ::_exit(127);
    }
    ASSERT_GT(trayer, 0);
    Display* look = XOpenDisplay(nullptr);
    ASSERT_NE(look, nullptr);
    const Atom selection = XInternAtom(look, "_NET_SYSTEM_TRAY_S0", False);
    const bool started =
        PumpUntil([&] { return XGetSelectionOwner(look, selection) != 0; }, nullptr);

    ::Window icon = 0;
    if (started) {
        EXPECT_TRUE(Notify(NIM_ADD, red_));
        PumpUntil(
            [&] {
                XSync(look, False);
                icon = FindEmbedded(look, DefaultRootWindow(look), "ZK32 mixer");
                return icon != 0;
            },
            nullptr);
    }
    POINT centre{};
    XWindowAttributes attributes{};
    if (icon != 0) {
        XGetWindowAttributes(look, icon, &attributes);
        int x = 0, y = 0;
        ::Window child = 0;
        XTranslateCoordinates(look, icon, DefaultRootWindow(look), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        centre = POINT{x, y};
    }
    XCloseDisplay(look);
    const bool clicked = icon != 0 && ClickAt(centre, 1, nullptr, 2);
    ::kill(trayer, SIGTERM);
    ::waitpid(trayer, nullptr, 0);

    ASSERT_TRUE(started) << "trayer did not take the tray selection";
    ASSERT_NE(icon, 0u) << "the icon was not embedded";
    // Room for the icon: a tray that sizes by the window's hints gives it
    // what they ask, not a single pixel.
    EXPECT_GE(attributes.width, 16);
    EXPECT_GE(attributes.height, 16);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(Presses(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

} // namespace

namespace {

// Where the icon lands in the room the tray gives, and how it is scaled.
TEST(FitTrayIcon, CentresEnlargesByWholeFactorsAndShrinksByAveraging) {
    using zk3x::ui::x11::FitTrayIcon;
    const std::uint32_t red = 0xFFFF0000u;
    // 2 × 2 icon: red, see-through, half-transparent white, blue.
    const std::vector<std::uint32_t> icon = {red, 0x00000000u, 0x80FFFFFFu, 0xFF0000FFu};

    struct Case {
        int room;
        int x, y;
        std::uint32_t expected; // premultiplied
    };
    const Case cases[] = {
        {3, 0, 0, red},         // fits at its own size, centred at (0, 0) of 3 × 3
        {3, 2, 2, 0},           // outside the icon
        {4, 0, 0, red},         // twice the room: doubled, each pixel 2 × 2
        {4, 1, 1, red},         //
        {4, 2, 0, 0},           // the see-through pixel, doubled
        {4, 1, 2, 0x80808080u}, // half white, premultiplied
        {5, 1, 1, red},         // not yet three times: doubled, the odd pixel left over
        {1, 0, 0, 0x9F5F205Fu}, // shrunk to one pixel: the average
    };
    for (const Case& c : cases) {
        const auto fitted = FitTrayIcon(icon, 2, 2, c.room, c.room);
        ASSERT_EQ(fitted.size(), static_cast<std::size_t>(c.room * c.room));
        EXPECT_EQ(fitted[static_cast<std::size_t>(c.y) * c.room + c.x], c.expected)
            << "room " << c.room << " at " << c.x << "," << c.y << ": " << std::hex
            << fitted[static_cast<std::size_t>(c.y) * c.room + c.x];
    }
    EXPECT_EQ(FitTrayIcon(icon, 2, 2, 0, 0).size(), 0u);
    EXPECT_EQ(FitTrayIcon({}, 2, 2, 3, 3), std::vector<std::uint32_t>(9, 0u));
}

} // namespace
