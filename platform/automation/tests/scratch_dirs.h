// Private settings and runtime folders for the test process, so that
// sockets, the registry and named objects of parallel tests never meet. One
// set per process: the window core keeps the runtime folder it started with,
// so the folders must not change between the tests of one process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zk3x::automation::test {

class ScratchDirs {
public:
    ScratchDirs() {
        std::string templ = (std::filesystem::temp_directory_path() / "zk3xa-XXXXXX").native();
        root_ = ::mkdtemp(templ.data());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            const auto dir = root_ / name;
            std::filesystem::create_directories(dir);
            ::setenv(name, dir.c_str(), 1);
        }
    }
    ~ScratchDirs() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchDirs(const ScratchDirs&) = delete;
    ScratchDirs& operator=(const ScratchDirs&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Made by the first test of the process that asks; removed at exit.
inline ScratchDirs& ProcessScratchDirs() {
    static ScratchDirs dirs;
    return dirs;
}

} // namespace zk3x::automation::test
