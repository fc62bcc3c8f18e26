/*
 * Fills the Win32 version records from the kernel release that uname reports. Both entry points
 * check the caller's size field first, then parse the release text into three numbers and present
 * them as an NT-family version.
 */
#include "platform/ui/shell/os_version.h"

#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <cstring>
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

KernelVersion Running() {
    // If uname fails, the version is 0.0.0 and the callers still report success.
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return ParseKernelRelease(names.release);
}

} // namespace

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
