// skin-kit-gallery started as a program: headless it writes its window to
// ZK3X_SNAPSHOT and ends, and the picture is the kit's, in the control
// panel's colours; under a real display (the test runner's Xvfb) its window
// is found by its title and its own close button ends it.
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
fs::path Program() {
    const char* bin = std::getenv("ZK3X_BIN_DIR");
    if (bin != nullptr && fs::exists(fs::path(bin) / "skin-kit-gallery"))
        return fs::path(bin) / "skin-kit-gallery";
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path().parent_path() / "bin" /
           "skin-kit-gallery";
}

class Scratch {
public:
    Scratch() {
        char dir[] = "/tmp/zk3x-kit-gallery-XXXXXX";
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

// Starts the gallery with `settings` (NAME=VALUE; an empty value removes the
// variable) and its stderr in a file.
pid_t Start(const Scratch& scratch,
            const std::vector<std::pair<std::string, std::string>>& settings) {
    const pid_t pid = ::fork();
    if (pid == 0) {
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
        std::FILE* err = std::freopen((scratch.Path() / "stderr.txt").c_str(), "w", stderr);
        (void)err;
        const std::string program = Program().string();
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    return pid;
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

// The control panel's background colour as the picture holds it.
constexpr std::uint32_t kPanelBack = 0x383941;

TEST(KitGallery, HeadlessSnapshotInThePanelsColours) {
    Scratch scratch;
    const fs::path png = scratch.Path() / "kit-gallery.png";
    const pid_t pid = Start(scratch, {{"ZK3X_UI", "headless"}, {"ZK3X_SNAPSHOT", png.string()}});
    ASSERT_EQ(Wait(pid, std::chrono::seconds(20)), 0) << ReadFile(scratch.Path() / "stderr.txt");
    Picture picture;
    ASSERT_TRUE(ReadPng(png, &picture));
    // Three panels of 262 pixels with 8 between them inside the own frame.
    EXPECT_GE(picture.width, 3 * 270 + 8);
    EXPECT_GE(picture.height, 30 + 560);
    // The flat panel's plain background, below its controls.
    EXPECT_EQ(picture.At(8 + 270 + 200, 30 + 550), kPanelBack);
    // The own frame instead of the system's: no caption colour of the
    // system where its caption bar would be, the kit's colours there.
    int panelBack = 0, systemCaption = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 30; x < picture.width; ++x) {
            panelBack += picture.At(x, y) == kPanelBack;
            systemCaption += picture.At(x, y) == 0x0A246Au;
        }
    EXPECT_GT(panelBack, 0);
    EXPECT_EQ(systemCaption, 0);
    EXPECT_TRUE(ReadFile(scratch.Path() / "stderr.txt").empty());
}

TEST(KitGallery, RealWindowIsFoundByTitleAndEndsByItsOwnCloseButton) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "no display can be opened";
    XCloseDisplay(display);
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";

    Scratch scratch;
    const pid_t pid = Start(scratch, {});
    std::string id;
    for (int i = 0; i < 200 && id.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        id = Output("xdotool search --onlyvisible --name 'zk3x skin kit gallery' 2>/dev/null | "
                    "head -n 1");
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
            id.pop_back();
    }
    if (id.empty()) {
        Wait(pid, std::chrono::seconds(0));
        FAIL() << "the gallery's window was not found: " << ReadFile(scratch.Path() / "stderr.txt");
    }
    // The close button sits 7 pixels in from the top right corner, 16 square.
    const std::string geometry = Output("xdotool getwindowgeometry " + id);
    const auto size = geometry.find("Geometry: ");
    ASSERT_NE(size, std::string::npos) << geometry;
    const int width = std::atoi(geometry.c_str() + size + 10);
    ASSERT_GT(width, 30) << geometry;
    const std::string click =
        "xdotool mousemove --window " + id + " " + std::to_string(width - 15) + " 15 click 1";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(std::system(click.c_str()), 0);
    EXPECT_EQ(Wait(pid, std::chrono::seconds(10)), 0) << ReadFile(scratch.Path() / "stderr.txt");
}

} // namespace
