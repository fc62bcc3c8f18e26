/*
 * Works out the program's per-user folders from the XDG variables, with fallbacks, and creates
 * each one on request. Nothing is cached: the environment is read and the disk touched at every
 * call, so a changed variable takes effect at the next one.
 */
#include "platform/base/user_dirs.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zk3x::base {
namespace {

std::filesystem::path FromEnv(const char* variable) {
    // An empty value also gives an empty path, as its first character is the terminator and not a
    // slash; callers then use their default.
    const char* value = std::getenv(variable);
    if (value == nullptr || value[0] != '/') // relative values are ignored, as XDG says
        return {};
    return value;
}

std::filesystem::path Home() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] != '\0' ? std::filesystem::path(home)
                                              : std::filesystem::path("/tmp");
}

// Creates the folder and its parents; the folder itself is made private.
std::filesystem::path Private(std::filesystem::path dir) {
    // Errors are dropped, so the caller gets the path even if the folder could not be made.
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    ::chmod(dir.c_str(), 0700);
    return dir;
}

} // namespace

std::filesystem::path ConfigDir() {
    auto base = FromEnv("XDG_CONFIG_HOME");
    if (base.empty())
        base = Home() / ".config";
    return Private(base / "zk3x");
}

std::filesystem::path RuntimeDir() {
    auto base = FromEnv("XDG_RUNTIME_DIR");
    if (base.empty())
        return Private("/tmp/zk3x-" + std::to_string(::getuid()));
    return Private(base / "zk3x");
}

std::filesystem::path StateDir() {
    auto base = FromEnv("XDG_STATE_HOME");
    if (base.empty())
        base = Home() / ".local" / "state";
    return Private(base / "zk3x");
}

} // namespace zk3x::base
