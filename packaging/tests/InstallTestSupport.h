// What the installation tests share: the build installed once per test
// program into a prefix of its own, a fresh home for a user of it, and
// the picture files compared with what the panel shows.
#pragma once

#include "tests/support/desktop_test.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace install_test {

namespace fs = std::filesystem;
namespace desktop = zk3x::testing::desktop;

inline constexpr const char* kUnit = "zk32:0001A2B3C4D5E6F7";

inline std::string Quoted(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// `cmake --install` of this build into a folder removed when the program
// ends; empty when the installation failed (`log` then says why).
class Installation {
public:
    static const Installation& Get() {
        static Installation installation;
        return installation;
    }
    const fs::path& Prefix() const { return prefix_; }
    bool Ok() const { return ok_; }
    const std::string& Log() const { return log_; }

private:
    Installation() {
        char pattern[] = "/tmp/zk3x-installed-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        root_ = pattern;
        prefix_ = root_ / "prefix";
        const fs::path log = root_ / "install.txt";
        const std::string command = std::string(Quoted(ZK3X_CMAKE_FOR_TESTS)) + " --install " +
                                    Quoted(ZK3X_BUILD_DIR_FOR_TESTS) + " --prefix " +
                                    Quoted(prefix_) + " >" + Quoted(log) + " 2>&1";
        ok_ = std::system(command.c_str()) == 0;
        log_ = desktop::ReadFile(log);
    }
    ~Installation() {
        std::error_code ignored;
        if (!root_.empty())
            fs::remove_all(root_, ignored);
    }

    fs::path root_, prefix_;
    bool ok_ = false;
    std::string log_;
};

// A user who has never run the programs: an empty home, no XDG folders but
// the runtime one (the launchers and programs fall back to ~/.local/share
// and ~/.config), and the simulated unit for the server.
class FreshUser : public desktop::Scratch {
public:
    FreshUser() : desktop::Scratch("install-test") {
        home_ = Root() / "home";
        fs::create_directories(home_);
        Set("HOME", home_.string());
        Set("XDG_CONFIG_HOME", "");
        Set("XDG_STATE_HOME", "");
        Set("XDG_DATA_HOME", "");
        Set("ZK3X_SIM_UNITS", kUnit);
        Set("ZK3X_PREFIX", "");
    }
    const fs::path& Home() const { return home_; }
    fs::path WorkFolder() const { return home_ / ".local/share/zk3x"; }
    fs::path Settings() const { return home_ / ".config/zk3x/registry.db"; }

private:
    fs::path home_;
};

// The processes running a program of the installation under `prefix`.
inline std::vector<pid_t> ProcessesFrom(const fs::path& prefix) {
    std::vector<pid_t> pids;
    const std::string root = prefix.string() + "/";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::error_code unreadable;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", unreadable);
        if (!unreadable && exe.string().rfind(root, 0) == 0)
            pids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return pids;
}

// Declared after the user and before the programs: when a test ends, the
// programs are gone, and this waits for what they started (the server ends
// after its last client) before the user's folders are removed, so that
// nothing writes into them afterwards.
class UntilTheInstallationIsIdle {
public:
    explicit UntilTheInstallationIsIdle(fs::path prefix) : prefix_(std::move(prefix)) {}
    ~UntilTheInstallationIsIdle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!ProcessesFrom(prefix_).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

private:
    fs::path prefix_;
};

inline bool Executable(const fs::path& p) {
    return ::access(p.c_str(), X_OK) == 0 && fs::is_regular_file(p);
}

// A 24-bit .bmp as 0xRRGGBB pixels, top row first; false when it isn't one.
inline bool ReadBmp24(const fs::path& path, desktop::Picture* out) {
    const std::string bytes = desktop::ReadFile(path);
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' ||
        (static_cast<unsigned char>(bytes[28]) != 24))
        return false;
    const std::uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18));
    const int height = static_cast<int>(u32(22));
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || bytes.size() < offset + stride * height)
        return false;
    out->width = width;
    out->height = height;
    out->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const std::size_t row = offset + stride * (height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + row + x * 3);
            out->pixels[static_cast<std::size_t>(y) * width + x] =
                (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
        }
    }
    return true;
}

// How closely a window picture shows `background` in the band of the
// sheet's client area right of the tabs (client x from 340, rows 0 to 30),
// which no page covers: the smallest mean channel difference over the
// frame offsets a snapshot may have. 0 is the very picture.
inline double BestMatchRightOfTheTabs(const desktop::Picture& window,
                                      const desktop::Picture& background) {
    double best = 1e9;
    for (int dy = 0; dy <= 40; ++dy) {
        for (int dx = 0; dx <= 8; ++dx) {
            double sum = 0;
            int count = 0;
            for (int y = 0; y < 30; ++y) {
                for (int x = 340; x < background.width - 12; x += 3) {
                    if (x + dx >= window.width || y + dy >= window.height)
                        continue;
                    const std::uint32_t a = window.At(x + dx, y + dy);
                    const std::uint32_t b = background.At(x, y);
                    for (int shift : {0, 8, 16})
                        sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                    count += 3;
                }
            }
            if (count > 0)
                best = std::min(best, sum / count);
        }
    }
    return best;
}

} // namespace install_test
