/*
 * Keeps the set-up in a function-local static, so it runs once per process even when threads race
 * to call it, and the first caller's tag names the folder.
 */
#include "tests/support/private_run.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <string>

namespace zk3x::testing {

bool UsePrivateHeadlessRun(const char* tag) {
    static const bool done = [tag] {
        std::string pattern = "/tmp/zk3x-" + std::string(tag) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort(); // no test could be trusted without its own folders
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
            ::setenv(name, pattern.c_str(), 1);
        ::setenv("ZK3X_UI", "headless", 1);
        ::unsetenv("ZK3X_SNAPSHOT");
        // Built before the handler is registered, so it is destroyed only after the handler has
        // run.
        static std::string made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return true;
    }();
    return done;
}

} // namespace zk3x::testing
