// ZK3XAsio under the real display (the test runner's Xvfb), driven by the
// pointer and keys: a buffer chosen and set through the server on the
// simulated unit, and with no server to be had the box that says so, then a
// dialog that closes normally.
#include "AsioCPL/tests/AsioTestSupport.h"
#include "platform/ui/gdi/icon.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/ui/shell/resource_images.h"

#include <gtest/gtest.h>
#include <map>
#include <regex>

namespace asio_test {
namespace {

// A key typed into the window of that title once it shows on the display:
// with no window manager the keyboard follows the pointer.
std::string Keys(const std::string& title, const std::string& key) {
    return "xdotool search --sync --onlyvisible --name '^" + title +
           "$' mousemove --sync --window %1 12 12 key --clearmodifiers " + key + " >/dev/null 2>&1";
}

std::string Click(const std::string& title, int x, int y) {
    return "xdotool search --sync --onlyvisible --name '^" + title +
           "$' mousemove --sync --window %1 " + std::to_string(x) + " " + std::to_string(y) +
           " click 1 >/dev/null 2>&1";
}

bool DisplayAndTools() {
    std::string why;
    return desktop::CanDriveTheDisplay(&why);
}

// The X window of the process whose title matches, as the desktop finds it
// through _NET_WM_PID; "" when none comes.
std::string WindowOf(pid_t pid, const std::string& title, bool visible) {
    std::string id = desktop::CommandOutput(
        "timeout 10 xdotool search --sync --pid " + std::to_string(pid) +
        (visible ? " --onlyvisible" : "") + " --name '^" + title + "$' 2>/dev/null | head -1");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

std::string Property(const std::string& window, const std::string& name) {
    return desktop::CommandOutput("xprop -id " + window + " " + name + " 2>&1");
}

// _NET_WM_ICON as numbers: width, height, pixels, per picture.
std::map<std::pair<int, int>, std::vector<std::uint32_t>> IconsOf(const std::string& window) {
    const std::string text = Property(window, "-notype 32c _NET_WM_ICON");
    std::vector<unsigned long> numbers;
    const std::regex number("[0-9]+");
    const auto from = text.find('=');
    if (from == std::string::npos)
        return {};
    for (std::sregex_iterator it(text.begin() + static_cast<long>(from), text.end(), number), end;
         it != end; ++it)
        numbers.push_back(std::stoul(it->str()));
    std::map<std::pair<int, int>, std::vector<std::uint32_t>> icons;
    for (std::size_t at = 0; at + 2 <= numbers.size();) {
        const int w = static_cast<int>(numbers[at]), h = static_cast<int>(numbers[at + 1]);
        at += 2;
        if (w <= 0 || h <= 0 || at + static_cast<std::size_t>(w * h) > numbers.size())
            break;
        auto& pixels = icons[{w, h}];
        for (int i = 0; i < w * h; ++i)
            pixels.push_back(static_cast<std::uint32_t>(numbers[at++]));
    }
    return icons;
}

// Client coordinates of the template's controls at 6 x 13 base units (the
// native window shows the client area).
constexpr int kListX = 96, kListY = 38; // the latency list
constexpr int kOkX = 48, kOkY = 118;    // OK
constexpr int kCancelX = 147, kCancelY = 118;

TEST(AsioOnTheDisplay, TheLongestBufferChosenAt192kHzIsSetByOk) {
    if (!DisplayAndTools())
        GTEST_SKIP() << "no display can be opened, or xdotool is missing";
    for (const char* program : {"ZK3XAsio", "ZK3xService", "zk3xctl"})
        if (!fs::exists(BinDir() / program))
            GTEST_SKIP() << program << " is not built in " << BinDir();
    Scratch scratch;
    Server server(scratch);
    ASSERT_TRUE(server.Start());
    ASSERT_EQ(RunTool(scratch, "zk3xctl", {"put", "SampleRate", "192000"}), 0);
    RunTool(scratch, "zk3xctl", {"sim", "requests", "--clear"});

    Process panel;
    const fs::path output = scratch.Root() / "panel.txt";
    ASSERT_TRUE(panel.Start(scratch, BinDir() / "ZK3XAsio", {},
                            InFolder(ZK3X_SHARE_DIR_FOR_TESTS, output)));
    ASSERT_NE(FindWindowOf(panel.Pid(), L"ZK31/ZK32 ASIO"), nullptr) << ReadFile(output);
    // The list drops at a click; End picks its last item, 37.6 ms, and
    // Enter closes it on that choice.
    const std::string choose = "xdotool search --sync --onlyvisible --name '^ZK31/ZK32 ASIO$' "
                               "mousemove --sync --window %1 " +
                               std::to_string(kListX) + " " + std::to_string(kListY) +
                               " click 1 sleep 0.3 key End sleep 0.2 key Return >/dev/null 2>&1";
    ASSERT_EQ(std::system(choose.c_str()), 0);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(BufferSets(scratch).empty()) << "nothing is set before OK";
    ASSERT_EQ(std::system(Click("ZK31/ZK32 ASIO", kOkX, kOkY).c_str()), 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(output);
    EXPECT_EQ(BufferSets(scratch), std::vector<std::string>{"static SET_BUFFER 36000"});
    EXPECT_EQ(BufferSettings(scratch), "0 32 36000 6912");
}

// What the panel's window tells the desktop: its process, its program, the
// machine, its own icon at both sizes, that it is a dialog (no maximise in
// the functions its system menu offers), and its place in the middle of the
// screen, not in the corner.
TEST(AsioOnTheDisplay, TheWindowTellsTheDesktopWhoseItIsAndWhatItIs) {
    if (!DisplayAndTools() || desktop::CommandOutput("command -v xprop").empty())
        GTEST_SKIP() << "no display can be opened, or xdotool or xprop is missing";
    for (const char* program : {"ZK3XAsio", "ZK3xService"})
        if (!fs::exists(BinDir() / program))
            GTEST_SKIP() << program << " is not built in " << BinDir();
    Scratch scratch;
    Server server(scratch);
    ASSERT_TRUE(server.Start());
    Process panel;
    const fs::path output = scratch.Root() / "panel.txt";
    ASSERT_TRUE(panel.Start(scratch, BinDir() / "ZK3XAsio", {},
                            InFolder(ZK3X_SHARE_DIR_FOR_TESTS, output)));
    const std::string window = WindowOf(panel.Pid(), "ZK31/ZK32 ASIO", true);
    ASSERT_FALSE(window.empty()) << "xdotool search --pid finds no window" << ReadFile(output);
    // Its icon is set during start-up, after the window is first shown.
    std::this_thread::sleep_for(300ms);

    EXPECT_NE(Property(window, "_NET_WM_PID").find("= " + std::to_string(panel.Pid())),
              std::string::npos);
    EXPECT_NE(Property(window, "WM_CLASS").find("= \"ZK3XAsio\", \"ZK3XAsio\""), std::string::npos);
    EXPECT_NE(Property(window, "WM_CLIENT_MACHINE").find("= \""), std::string::npos);
    EXPECT_NE(Property(window, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    EXPECT_NE(Property(window, "WM_NAME").find("WM_NAME(STRING) = \"ZK31/ZK32 ASIO\""),
              std::string::npos);
    const std::string hints = Property(window, "WM_HINTS");
    EXPECT_NE(hints.find("accepts input or input focus: True"), std::string::npos) << hints;
    EXPECT_NE(hints.find("Initial state is Normal State"), std::string::npos) << hints;
    // Motif: flags, functions, decorations; moving and closing, nothing more.
    const std::string motif = Property(window, "-notype 32c _MOTIF_WM_HINTS");
    std::smatch words;
    ASSERT_TRUE(std::regex_search(motif, words, std::regex("= ([0-9]+), ([0-9]+), ([0-9]+)")))
        << motif;
    const unsigned long functions = std::stoul(words[2]);
    EXPECT_EQ(functions & 16u, 0u) << "no maximise on a dialog";
    EXPECT_EQ(functions & 2u, 0u) << "no resizing of a fixed frame";
    EXPECT_NE(functions & 32u, 0u) << "its system menu closes it";

    // Its own icon, as the program's resources hold it, at 16 and 32 pixels.
    zk3x::shell::InstallResourceImages();
    HMODULE module = ::LoadLibraryW((BinDir() / "ZK3XAsio").wstring().c_str());
    ASSERT_NE(module, nullptr);
    const auto shown = IconsOf(window);
    for (int size : {16, 32}) {
        auto icon = static_cast<HICON>(
            ::LoadImageW(module, MAKEINTRESOURCEW(128), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        int w = 0, h = 0;
        std::vector<std::uint32_t> own;
        ASSERT_TRUE(zk3x::gdi::IconPixels(icon, &w, &h, &own));
        ASSERT_EQ(w, size);
        auto it = shown.find({size, size});
        ASSERT_NE(it, shown.end()) << "no " << size << "-pixel icon on the window";
        EXPECT_EQ(it->second, own) << "the " << size << "-pixel icon is not the program's own";
        ::DestroyIcon(icon);
    }
    ::FreeLibrary(module);

    const std::string geometry = desktop::CommandOutput("xwininfo -id " + window);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(
        geometry, at,
        std::regex("Absolute upper-left X: +(-?[0-9]+)\n +Absolute upper-left Y: +(-?[0-9]+)")))
        << geometry;
    std::smatch size;
    ASSERT_TRUE(
        std::regex_search(geometry, size, std::regex("Width: ([0-9]+)\n +Height: ([0-9]+)")));
    const int x = std::stoi(at[1]), width = std::stoi(size[1]);
    const std::string screen = desktop::CommandOutput("xdotool getdisplaygeometry");
    const int screenWidth = std::stoi(screen);
    EXPECT_NE(x, 0);
    // Centred on the screen, give or take the frame the display doesn't draw.
    EXPECT_NEAR(x + width / 2, screenWidth / 2, 8) << geometry;
    panel.Kill();
}

// Under the real display, with no server to be had: the box says so and is
// answered by a key; the dialog then opens and closes normally. The box
// belongs to the dialog for the desktop too.
TEST(AsioOnTheDisplay, WithoutAServerTheBoxThenTheDialogThatClosesNormally) {
    if (!DisplayAndTools())
        GTEST_SKIP() << "no display can be opened, or xdotool is missing";
    if (!fs::exists(BinDir() / "ZK3XAsio"))
        GTEST_SKIP() << "ZK3XAsio is not built in " << BinDir();
    Scratch scratch;
    // A copy away from the build's server, in folders where none is
    // registered: the creation fails.
    const fs::path lonely = scratch.Root() / "lonely" / "ZK3XAsio";
    fs::create_directories(lonely.parent_path());
    fs::copy_file(BinDir() / "ZK3XAsio", lonely);

    Process panel;
    const fs::path output = scratch.Root() / "panel.txt";
    ASSERT_TRUE(panel.Start(scratch, lonely, {}, InFolder(scratch.Root(), output)));
    // The box carries the program's name as its caption.
    HWND box = FindWindowOf(panel.Pid(), L"ZK3XAsio");
    ASSERT_NE(box, nullptr) << ReadFile(output);
    const std::string boxWindow = WindowOf(panel.Pid(), "ZK3XAsio", true);
    const std::string dialogWindow = WindowOf(panel.Pid(), "ZK31/ZK32 ASIO", false);
    ASSERT_FALSE(boxWindow.empty());
    ASSERT_FALSE(dialogWindow.empty()) << "the dialog has no native window while its box shows";
    std::smatch owner;
    const std::string transient = Property(boxWindow, "WM_TRANSIENT_FOR");
    ASSERT_TRUE(std::regex_search(transient, owner, std::regex("# (0x[0-9a-f]+)"))) << transient;
    EXPECT_EQ(std::stoul(owner[1], nullptr, 16), std::stoul(dialogWindow)) << transient;
    EXPECT_NE(Property(boxWindow, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"),
              std::string::npos);
    ASSERT_EQ(std::system(Keys("ZK3XAsio", "Return").c_str()), 0);
    for (int i = 0; i < 500 && ::FindWindowW(nullptr, L"ZK3XAsio") != nullptr; ++i)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(::FindWindowW(nullptr, L"ZK3XAsio"), nullptr) << "the box is still open";
    ASSERT_NE(FindWindowOf(panel.Pid(), L"ZK31/ZK32 ASIO"), nullptr) << ReadFile(output);
    ASSERT_EQ(std::system(Click("ZK31/ZK32 ASIO", kCancelX, kCancelY).c_str()), 0);
    EXPECT_EQ(panel.Wait(10s), 0) << ReadFile(output);
}

} // namespace
} // namespace asio_test
