#include "platform/ui/shell/os_version.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/utsname.h>

namespace zk3x::shell {

// Reads up to three dot-separated numbers and stops at the first character that doesn't fit:
// "6.1-rc3" gives 6, 1, 0. A null release gives zeros.
KernelVersion ParseKernelRelease(const char* release) {
    KernelVersion v;
    DWORD* parts[3] = {&v.major, &v.minor, &v.build};
    int index = 0;
    bool digits = false;
    for (const char* p = release; p != nullptr && *p != 0 && index < 3; ++p) {
        if (*p >= '0' && *p <= '9') {
            *parts[index] = *parts[index] * 10 + static_cast<DWORD>(*p - '0');
            digits = true;
        } else if (*p == '.' && digits) {
            // A dot counts only after a digit, so "6..1" stops at the second dot and gives 6, 0,
            // 0.
            ++index;
            digits = false;
        } else {
            break;
        }
    }
    return v;
}

namespace {

std::mutex g_osReleaseLock;
std::filesystem::path g_osReleaseFile;

// One value of an assignment line: quotes removed, escapes in double quotes
// resolved.
std::string Unquote(std::string_view value) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
        value.remove_suffix(1);
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return std::string(value);
    std::string out;
    value = value.substr(1, value.size() - 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        out += value[i];
    }
    return out;
}

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

KernelVersion Running() {
    // If uname fails, the version is 0.0.0 and the callers still report success.
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return ParseKernelRelease(names.release);
}

} // namespace

std::wstring ParseDistributionName(std::string_view osRelease) {
    std::map<std::string, std::string> values;
    while (!osRelease.empty()) {
        const auto end = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, end);
        osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos)
            continue;
        values[std::string(line.substr(0, equals))] = Unquote(line.substr(equals + 1));
    }
    std::string name = values["PRETTY_NAME"];
    if (name.empty()) {
        name = values["NAME"];
        if (!name.empty() && !values["VERSION"].empty())
            name += " " + values["VERSION"];
    }
    return base::FromUtf8(name);
}

std::wstring DistributionName() {
    std::filesystem::path chosen;
    {
        std::lock_guard guard(g_osReleaseLock);
        chosen = g_osReleaseFile;
    }
    std::optional<std::string> text;
    if (!chosen.empty())
        text = ReadFile(chosen);
    else if (!(text = ReadFile("/etc/os-release")))
        text = ReadFile("/usr/lib/os-release");
    return text ? ParseDistributionName(*text) : std::wstring();
}

std::wstring KernelRelease() {
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return base::FromUtf8(names.release);
}

namespace testing {
void SetOsReleaseFile(const std::filesystem::path& file) {
    std::lock_guard guard(g_osReleaseLock);
    g_osReleaseFile = file;
}
} // namespace testing

} // namespace zk3x::shell

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (info == nullptr || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                            info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const auto v = zk3x::shell::Running();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    // The larger record starts with the same fields as the smaller one, so the size the caller
    // stated decides whether the extra fields exist and may be written.
    if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
        auto* ex = reinterpret_cast<OSVERSIONINFOEXW*>(info);
        ex->wServicePackMajor = 0;
        ex->wServicePackMinor = 0;
        ex->wSuiteMask = 0;
        ex->wProductType = VER_NT_WORKSTATION;
        ex->wReserved = 0;
    }
    return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (info == nullptr || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const auto v = zk3x::shell::Running();
    info->dwMajorVersion = v.major;
    info->dwMinorVersion = v.minor;
    info->dwBuildNumber = v.build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}
