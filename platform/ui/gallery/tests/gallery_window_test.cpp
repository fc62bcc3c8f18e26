// ui-gallery started as a program: under the headless display it writes its
// window to ZK3X_SNAPSHOT and ends; without a display it says so in one line
// and does the same; under a real display (the test runner's Xvfb) it is
// found by its title with xdotool, clicked, and its picture after the click
// shows the mark where the click landed; on its page of controls a check box
// is ticked and a combo-box item chosen with xdotool, and its picture shows
// both.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: its macros (None, Bool, Status) would break the headers above.
// clang-format off
#include <X11/Xlib.h>
// clang-format on

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // 0xRRGGBB
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool ReadPng(const fs::path& path, Picture* out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    for (auto& p : pixels)
        p &= 0x00FFFFFFu;
    out->pixels = std::move(pixels);
    return true;
}

// Programs are built into bin/ beside the tests/ folder of this binary.
fs::path Gallery() {
    const char* bin = std::getenv("ZK3X_BIN_DIR");
    if (bin != nullptr && fs::exists(fs::path(bin) / "ui-gallery"))
        return fs::path(bin) / "ui-gallery";
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() / "bin" /
           "ui-gallery";
}

class Scratch {
public:
    Scratch() {
        char dir[] = "/tmp/zk3x-gallery-XXXXXX";
        path_ = ::mkdtemp(dir);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct Child {
    pid_t pid = -1;
    fs::path errors;
};

// Starts the gallery with `settings` (NAME=VALUE; an empty value removes
// the variable) and its stderr in a file.
Child Start(const Scratch& scratch,
            const std::vector<std::pair<std::string, std::string>>& settings,
            const std::vector<std::string>& args = {}) {
    Child run;
    run.errors = scratch.Path() / "stderr.txt";
    run.pid = ::fork();
    if (run.pid == 0) {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
            ::setenv(name, scratch.Path().c_str(), 1);
        ::unsetenv("ZK3X_UI");
        ::unsetenv("ZK3X_SNAPSHOT");
        for (const auto& [name, value] : settings) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::FILE* err = std::freopen(run.errors.c_str(), "w", stderr);
        (void)err;
        std::vector<char*> argv;
        const std::string program = Gallery().string();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return run;
}

// The exit status, or -1 when the program did not end in time (then killed).
int Wait(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Varied(const Picture& p) {
    for (auto px : p.pixels)
        if (px != p.pixels.front())
            return true;
    return false;
}

TEST(Gallery, HeadlessSnapshotOfTheWholeWindow) {
    Scratch scratch;
    const fs::path png = scratch.Path() / "gallery.png";
    const Child run = Start(scratch, {{"ZK3X_UI", "headless"}, {"ZK3X_SNAPSHOT", png.string()}});
    ASSERT_EQ(Wait(run.pid, std::chrono::seconds(20)), 0) << ReadFile(run.errors);
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    // The pages of 860 × 560 in the tab control, with the frame and caption
    // around it.
    EXPECT_GT(picture.width, 860 + 2 * 4);
    EXPECT_GT(picture.height, 560 + 2 * 4 + 19);
    EXPECT_LT(picture.width, 860 + 2 * 4 + 40);
    EXPECT_LT(picture.height, 560 + 2 * 4 + 19 + 60);
    EXPECT_TRUE(Varied(picture));
    EXPECT_EQ(picture.At(picture.width / 2, 8), 0x0A246Au) << "the caption of the active window";
    EXPECT_TRUE(ReadFile(run.errors).empty());
}

// Where the controls page's check box and combo box are, in the client area
// of the window (the page at (8, 27) inside the tab control), and the
// frame's offset of the client area in the pictures.
constexpr int kFrameX = 4, kFrameY = 4 + 19;
struct Spot {
    int x, y;
};
constexpr Spot kControlsTab{160, 15};
constexpr Spot kCheckBox{38, 128}; // the middle of its square
constexpr Spot kCombo{473, 117};
constexpr Spot kComboText{410, 117};
constexpr Spot kFourthComboItem{473, 173}; // in the dropped list

// Pixels darker than the face's grey in a square around a client point.
int DarkPixels(const Picture& p, Spot at, int reach) {
    int dark = 0;
    for (int y = at.y - reach; y <= at.y + reach; ++y)
        for (int x = at.x - reach; x <= at.x + reach; ++x) {
            const std::uint32_t px = p.At(x + kFrameX, y + kFrameY);
            if (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF) < 3 * 0x60)
                ++dark;
        }
    return dark;
}

int DifferentPixels(const Picture& a, const Picture& b, Spot at, int reachX, int reachY) {
    int different = 0;
    for (int y = at.y - reachY; y <= at.y + reachY; ++y)
        for (int x = at.x - reachX; x <= at.x + reachX; ++x)
            if (a.At(x + kFrameX, y + kFrameY) != b.At(x + kFrameX, y + kFrameY))
                ++different;
    return different;
}

Picture HeadlessControlsPage(const Scratch& scratch) {
    const fs::path png = scratch.Path() / "controls.png";
    const Child run = Start(scratch, {{"ZK3X_UI", "headless"}, {"ZK3X_SNAPSHOT", png.string()}},
                            {"--page", "controls"});
    Picture picture;
    EXPECT_EQ(Wait(run.pid, std::chrono::seconds(20)), 0) << ReadFile(run.errors);
    EXPECT_TRUE(ReadPng(png, &picture));
    return picture;
}

TEST(Gallery, TheControlsPageStartsWithTheCheckBoxClearAndTheComboBoxSet) {
    Scratch scratch;
    const Picture page = HeadlessControlsPage(scratch);
    ASSERT_GT(page.width, 600);
    EXPECT_TRUE(Varied(page));
    EXPECT_EQ(DarkPixels(page, kCheckBox, 3), 0);
    EXPECT_EQ(page.At(kCheckBox.x + kFrameX, kCheckBox.y + kFrameY), 0xFFFFFFu);
    EXPECT_GT(DarkPixels(page, kComboText, 6), 10) << "the chosen rate's text";
}

TEST(Gallery, WithoutADisplayItSaysSoOnceAndRunsHeadless) {
    Scratch scratch;
    const fs::path png = scratch.Path() / "gallery.png";
    const Child run = Start(scratch, {{"DISPLAY", ""}, {"ZK3X_SNAPSHOT", png.string()}});
    ASSERT_EQ(Wait(run.pid, std::chrono::seconds(20)), 0);
    const std::string errors = ReadFile(run.errors);
    EXPECT_NE(errors.find("DISPLAY"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(fs::exists(png));
}

bool CanUseTheDisplay(std::string* why) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        *why = "no display can be opened";
        return false;
    }
    XCloseDisplay(display);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) {
        *why = "xdotool is not installed";
        return false;
    }
    return true;
}

// The gallery's native window found by its title, or empty.
std::string FindWindow() {
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        id =
            Output("xdotool search --onlyvisible --name 'zk3x UI gallery' 2>/dev/null | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
    }
    return id;
}

bool ClickAt(const std::string& id, Spot at) {
    const std::string click = "xdotool mousemove --window " + id + " " + std::to_string(at.x) +
                              " " + std::to_string(at.y) + " click 1";
    const bool done = std::system(click.c_str()) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return done;
}

TEST(Gallery, RealWindowControlsAreClickedThroughAndPictured) {
    std::string why;
    if (!CanUseTheDisplay(&why))
        GTEST_SKIP() << why;
    Scratch scratch;
    const Picture before = HeadlessControlsPage(scratch);
    ASSERT_GT(before.width, 600);

    const fs::path png = scratch.Path() / "after.png";
    const Child run = Start(scratch, {}, {"--snapshot-on-key", png.string()});
    const std::string id = FindWindow();
    if (id.empty()) {
        Wait(run.pid, std::chrono::seconds(0));
        FAIL() << "the gallery's window was not found: " << ReadFile(run.errors);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The page of controls, the check box, then the combo box's list and its
    // fourth item; F12 writes the picture and ends the program.
    ASSERT_TRUE(ClickAt(id, kControlsTab));
    ASSERT_TRUE(ClickAt(id, kCheckBox));
    ASSERT_TRUE(ClickAt(id, kCombo));
    ASSERT_TRUE(ClickAt(id, kFourthComboItem));
    ASSERT_EQ(std::system("xdotool key F12"), 0);
    ASSERT_EQ(Wait(run.pid, std::chrono::seconds(20)), 0) << ReadFile(run.errors);
    Picture after;
    ASSERT_TRUE(ReadPng(png, &after));
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    EXPECT_GT(DarkPixels(after, kCheckBox, 3), 4) << "the check mark";
    EXPECT_GT(DifferentPixels(before, after, kComboText, 30, 6), 20) << "another rate chosen";
    // Elsewhere the page is as it started: the list box beside them.
    EXPECT_EQ(DifferentPixels(before, after, Spot{470, 200}, 60, 20), 0);
}

TEST(Gallery, RealWindowIsFoundByTitleClickedAndPictured) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display can be opened";
    XCloseDisplay(display);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";

    Scratch scratch;
    const fs::path png = scratch.Path() / "clicked.png";
    const Child run = Start(scratch, {}, {"--snapshot-after-click", png.string()});
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        id =
            Output("xdotool search --onlyvisible --name 'zk3x UI gallery' 2>/dev/null | head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
    }
    if (id.empty()) {
        Wait(run.pid, std::chrono::seconds(0));
        FAIL() << "the gallery's window was not found: " << ReadFile(run.errors);
    }
    // The native window of a captioned window shows its client area.
    const int x = 420, y = 430; // an empty part of the gallery
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string click = "xdotool mousemove --window " + id + " " + std::to_string(x) + " " +
                              std::to_string(y) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_EQ(Wait(run.pid, std::chrono::seconds(20)), 0) << ReadFile(run.errors);
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    // The mark is centred on the click, in the picture that includes the frame.
    const int px = x + 4, py = y + 4 + 19;
    ASSERT_LT(py, picture.height);
    EXPECT_EQ(picture.At(px, py), 0xFF0080u);
    EXPECT_EQ(picture.At(px - 3, py + 3), 0xFF0080u);
    EXPECT_NE(picture.At(px + 20, py), 0xFF0080u);
}

} // namespace
