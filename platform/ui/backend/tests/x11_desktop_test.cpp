// Windows of this process on the real display (the test runner's Xvfb), read
// back with xprop and driven with xdotool and plain Xlib: titles in both
// encodings, icons that follow WM_SETICON, text beyond Latin-1 typed
// through the input method, the keyboard lost to another program, and every
// program's window found by its process.
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>
#include <unistd.h>

// Last: its macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
// clang-format on

namespace {

namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<UINT> g_activations; // WM_ACTIVATE's state, in order

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATE)
        g_activations.push_back(LOWORD(wParam));
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Handles this process's messages (the display's events among them) until
// `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        zk3x::ui::testing::PumpMessages();
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return done();
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string Property(const std::string& window, const std::string& args) {
    return desktop::CommandOutput("xprop -id " + window + " " + args + " 2>&1");
}

// The bytes of an 8-bit property, as xprop shows them in hexadecimal.
std::string Bytes(const std::string& window, const std::string& name) {
    const std::string text = Property(window, "-notype 8x " + name);
    std::string bytes;
    const std::regex hex("0x([0-9a-f]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), hex), end; it != end; ++it)
        bytes.push_back(static_cast<char>(std::stoul((*it)[1], nullptr, 16)));
    return bytes;
}

// _NET_WM_ICON as (width, height) to the first pixel of that picture.
std::map<std::pair<int, int>, unsigned long> Icons(const std::string& window) {
    const std::string text = Property(window, "-notype 32c _NET_WM_ICON");
    std::vector<unsigned long> n;
    const auto from = text.find('=');
    const std::regex number("[0-9]+");
    if (from != std::string::npos)
        for (std::sregex_iterator it(text.begin() + static_cast<long>(from), text.end(), number),
             end;
             it != end; ++it)
            n.push_back(std::stoul(it->str()));
    std::map<std::pair<int, int>, unsigned long> icons;
    for (std::size_t at = 0; at + 2 < n.size();) {
        const auto w = n[at], h = n[at + 1];
        if (w == 0 || h == 0 || at + 2 + w * h > n.size())
            break;
        icons[{static_cast<int>(w), static_cast<int>(h)}] = n[at + 2];
        at += 2 + w * h;
    }
    return icons;
}

HICON Solid(int size, std::uint32_t argb) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size), argb);
    return zk3x::gdi::CreateIconFromPixels(size, size, pixels.data());
}

class OnTheDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!desktop::CanDriveTheDisplay(&why))
            GTEST_SKIP() << why;
        if (desktop::CommandOutput("command -v xprop").empty())
            GTEST_SKIP() << "xprop is missing";
        ::unsetenv("ZK3X_UI");
        ::unsetenv("ZK3X_SNAPSHOT");
        static const bool registered = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = RecordingProc;
            wc.lpszClassName = L"zk3xDesktopTest";
            wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
            return RegisterClassExW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        zk3x::controls::EnsureStandardControls();
        g_activations.clear();
    }
    void TearDown() override {
        for (HWND hwnd : windows_)
            if (IsWindow(hwnd))
                DestroyWindow(hwnd);
        zk3x::ui::testing::PumpMessages();
    }

    // A shown top-level window and its X window, found by this process.
    HWND Show(const wchar_t* title, std::string* xid) {
        HWND hwnd = CreateWindowExW(0, L"zk3xDesktopTest", title, WS_OVERLAPPEDWINDOW, 200, 200,
                                    300, 200, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        windows_.push_back(hwnd);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        zk3x::ui::testing::PumpMessages();
        *xid = Trimmed(desktop::CommandOutput(
            "timeout 10 xdotool search --sync --pid " + std::to_string(::getpid()) +
            " --onlyvisible --classname '^" + ProgramClass() + "$' 2>/dev/null | tail -1"));
        return hwnd;
    }
    static std::string ProgramClass() { return "x11_desktop_tests"; }

    std::vector<HWND> windows_;
};

TEST_F(OnTheDisplay, TitlesGoOutAsLatin1StringsAndAsUtf8) {
    std::string xid;
    HWND hwnd = Show(L"Plain", &xid);
    ASSERT_FALSE(xid.empty());
    const struct {
        const wchar_t* title;
        const char* wmNameType;
        std::string wmNameBytes; // "" when not a STRING
        std::string utf8;
    } cases[] = {
        {L"Plain", "WM_NAME(STRING)", "Plain", "Plain"},
        {L"Gr\u00FC\u00DFe", "WM_NAME(STRING)",
         "Gr\xFC\xDF"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {L"\u03A9 \u20AC", "WM_NAME(COMPOUND_TEXT)", "", "\xCE\xA9 \xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        SetWindowTextW(hwnd, c.title);
        ASSERT_TRUE(PumpUntil([&] { return Bytes(xid, "_NET_WM_NAME") == c.utf8; }))
            << Property(xid, "_NET_WM_NAME");
        const std::string wmName = Property(xid, "WM_NAME");
        EXPECT_NE(wmName.find(c.wmNameType), std::string::npos) << wmName;
        if (!c.wmNameBytes.empty()) {
            EXPECT_EQ(Bytes(xid, "WM_NAME"), c.wmNameBytes);
        }
    }
    EXPECT_NE(Property(xid, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_NORMAL"),
              std::string::npos);
    // An overlapped window offers maximise; its frame is sized by the user.
    const std::string motif = Property(xid, "-notype 32c _MOTIF_WM_HINTS");
    std::smatch words;
    ASSERT_TRUE(std::regex_search(motif, words, std::regex("= [0-9]+, ([0-9]+)"))) << motif;
    EXPECT_EQ(std::stoul(words[1]) & (16u | 8u | 2u), 16u | 8u | 2u) << motif;
}

TEST_F(OnTheDisplay, IconsFollowWmSetIconAtEverySize) {
    std::string xid;
    HWND hwnd = Show(L"Icons", &xid);
    ASSERT_FALSE(xid.empty());
    HICON red = Solid(16, 0xFFFF0000u), blue = Solid(32, 0xFF0000FFu),
          green = Solid(16, 0xFF00FF00u);
    using Shown = std::map<std::pair<int, int>, unsigned long>;
    const struct {
        WPARAM which;
        HICON icon;
        Shown expected;
    } steps[] = {
        {ICON_SMALL, red, Shown{{{16, 16}, 0xFFFF0000u}}},
        {ICON_BIG, blue, Shown{{{16, 16}, 0xFFFF0000u}, {{32, 32}, 0xFF0000FFu}}},
        {ICON_SMALL, green, Shown{{{16, 16}, 0xFF00FF00u}, {{32, 32}, 0xFF0000FFu}}},
    };
    for (const auto& step : steps) {
        SendMessageW(hwnd, WM_SETICON, step.which, reinterpret_cast<LPARAM>(step.icon));
        EXPECT_TRUE(PumpUntil([&] { return Icons(xid) == step.expected; }))
            << Property(xid, "-notype 32c _NET_WM_ICON").substr(0, 200);
    }
    DestroyWindow(hwnd);
    for (HICON icon : {red, blue, green})
        DestroyIcon(icon);
}

// Keys for symbols the test keyboard lacks, on key codes nothing uses, for
// as long as it lives: xdotool then types them with those keys, rather than
// mapping a spare key for a moment (which a reader may see only after the
// map is undone).
class ExtraKeys {
public:
    explicit ExtraKeys(const std::vector<KeySym>& symbols) : dpy_(XOpenDisplay(nullptr)) {
        if (dpy_ == nullptr)
            return;
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(dpy_, &low, &high);
        KeySym* map = XGetKeyboardMapping(dpy_, static_cast<KeyCode>(low), high - low + 1, &per);
        std::size_t next = 0;
        for (int code = high; code >= low && next < symbols.size(); --code) {
            bool unused = true;
            for (int i = 0; i < per; ++i)
                unused = unused && map[(code - low) * per + i] == NoSymbol;
            if (!unused)
                continue;
            KeySym sym = symbols[next++];
            XChangeKeyboardMapping(dpy_, code, 1, &sym, 1);
            codes_.push_back(code);
        }
        XFree(map);
        XSync(dpy_, False);
        complete_ = next == symbols.size();
    }
    ~ExtraKeys() {
        if (dpy_ == nullptr)
            return;
        for (int code : codes_) {
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(dpy_, code, 1, &none, 1);
        }
        XCloseDisplay(dpy_);
    }
    bool Complete() const { return complete_; }

private:
    Display* dpy_;
    std::vector<int> codes_;
    bool complete_ = false;
};

TEST_F(OnTheDisplay, TextBeyondLatin1IsTypedThroughTheInputMethod) {
    ExtraKeys keys({XK_eacute, 0x7D9 /* Greek_OMEGA */, 0x20AC /* EuroSign */});
    ASSERT_TRUE(keys.Complete());
    std::string xid;
    HWND hwnd = Show(L"Typing", &xid);
    ASSERT_FALSE(xid.empty());
    HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24,
                                hwnd, nullptr, nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(desktop::Xdotool("mousemove --sync --window " + xid + " 50 80"));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == hwnd; }));
    SetFocus(edit);
    ASSERT_TRUE(desktop::Xdotool("type --delay 30 'a\u00E9\u03A9\u20AC'"));
    wchar_t text[32] = {};
    EXPECT_TRUE(PumpUntil([&] {
        GetWindowTextW(edit, text, 32);
        return std::wstring(text) == L"a\u00E9\u03A9\u20AC";
    })) << "the edit holds "
        << std::wstring(text).size() << " characters";
}

// Shown and not yet painted: what the display shows meanwhile is the
// window's own background, read through another connection.
TEST_F(OnTheDisplay, BeforeTheFirstPaintTheBackgroundShowsNotBlack) {
    HWND hwnd = CreateWindowExW(0, L"zk3xDesktopTest", L"Unpainted", WS_OVERLAPPEDWINDOW, 250, 250,
                                300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    windows_.push_back(hwnd);
    ShowWindow(hwnd, SW_SHOWNORMAL); // no message handled: no picture sent yet
    const std::string xid = Trimmed(desktop::CommandOutput(
        "timeout 10 xdotool search --sync --pid " + std::to_string(::getpid()) +
        " --onlyvisible --name '^Unpainted$' 2>/dev/null | tail -1"));
    ASSERT_FALSE(xid.empty());
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XImage* image = XGetImage(other, std::stoul(xid), 20, 20, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    XCloseDisplay(other);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    EXPECT_EQ(pixel, (static_cast<unsigned long>(GetRValue(window)) << 16) |
                         (static_cast<unsigned long>(GetGValue(window)) << 8) | GetBValue(window));
}

// A plain window of another client takes the keyboard: ours is told it is
// no longer active, and is active again when the keyboard comes back.
TEST_F(OnTheDisplay, TheKeyboardTakenByAnotherProgramDeactivates) {
    std::string xid;
    HWND hwnd = Show(L"Focus", &xid);
    ASSERT_FALSE(xid.empty());
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const ::Window stranger =
        XCreateSimpleWindow(other, DefaultRootWindow(other), 700, 100, 100, 100, 0, 0, 0xFFFFFF);
    XMapWindow(other, stranger);
    XSync(other, False);
    ASSERT_TRUE(desktop::Xdotool("windowfocus --sync " + xid));
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == hwnd; }));
    g_activations.clear();

    XSetInputFocus(other, stranger, RevertToParent, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr; }));
    EXPECT_EQ(g_activations, std::vector<UINT>{WA_INACTIVE});

    ASSERT_TRUE(desktop::Xdotool("windowfocus --sync " + xid));
    EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == hwnd; }));
    XDestroyWindow(other, stranger);
    XCloseDisplay(other);
}

// Each program that shows windows, started as a user starts it: the desktop
// finds its window by its process, named after the program.
TEST(ProgramWindows, EveryProgramsWindowIsFoundByItsProcess) {
    std::string why;
    if (!desktop::CanDriveTheDisplay(&why))
        GTEST_SKIP() << why;
    int found = 0;
    for (const char* program : {"ui-gallery", "skin-kit-gallery", "ZK3XAsio", "ZK32CP"}) {
        const fs::path file = desktop::BinDir() / program;
        if (!fs::exists(file))
            continue;
        desktop::Scratch scratch(std::string("windows-") + program);
        desktop::Process run;
        desktop::StartOptions options;
        options.environment = {{"ZK3X_UI", ""}};
        options.workingDir = scratch.Root();
        options.output = scratch.Root() / "output.txt";
        options.errors = options.output;
        ASSERT_TRUE(run.Start(scratch, file, {}, options)) << program;
        const std::string xid = Trimmed(desktop::CommandOutput(
            "timeout 10 xdotool search --sync --pid " + std::to_string(run.Pid()) +
            " --onlyvisible --classname '^" + program + "$' 2>/dev/null | head -1"));
        EXPECT_FALSE(xid.empty()) << program << " shows no window found by its process: "
                                  << desktop::ReadFile(options.output);
        if (!xid.empty()) {
            EXPECT_NE(Property(xid, "WM_CLASS")
                          .find("\"" + std::string(program) + "\", \"" + program + "\""),
                      std::string::npos)
                << program;
            EXPECT_NE(Property(xid, "_NET_WM_PID").find("= " + std::to_string(run.Pid())),
                      std::string::npos);
            ++found;
        }
        run.Kill();
    }
    EXPECT_GE(found, 1);
}

} // namespace
