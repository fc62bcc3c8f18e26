#include "platform/base/environment.h"

#include "platform/base/last_error.h"
#include "platform/base/wide_string.h"
#include "platform/base/win_errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zk3x::base {
namespace {

struct FolderVariable {
    std::string_view name;
    std::string_view folder; // below <prefix>/lib/zk3x
};

// The spelling matters: Lookup matches these names without case but passes them to getenv as
// written here to find an override.
constexpr FolderVariable kFolderVariables[] = {
    {"ProgramFiles", "program-files"},
    {"ProgramFiles(x86)", "program-files"},
    {"CommonProgramFiles", "common-files"},
    {"CommonProgramFiles(x86)", "common-files"},
    {"SystemRoot", "windows"},
    {"windir", "windows"},
};

// The sizes are compared first, so strncasecmp gets a length valid for both views, which need not
// end in a NUL.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// setenv and getenv are not safe against each other; every access of ours
// goes through this lock.
std::mutex& EnvironmentLock() {
    // Never deleted, so code that runs during static destruction can still lock it.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The names in the environment that equal `name` but for case.
std::vector<std::string> NamesLike(std::string_view name) {
    // The caller holds EnvironmentLock while this walks environ. The names are copied, so they
    // stay valid when setenv or unsetenv changes the array afterwards.
    std::vector<std::string> names;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string_view::npos && SameIgnoringCase(text.substr(0, equals), name))
            names.emplace_back(text.substr(0, equals));
    }
    return names;
}

// An entry's name ends at its first '=', so a name that contains one can't be stored or found.
bool ValidName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos;
}

// Values are copied into a string while the lock is held, because a later setenv or unsetenv may
// invalidate the pointer that getenv returned.
std::optional<std::string> Lookup(std::string_view name) {
    if (!ValidName(name))
        return std::nullopt;
    const std::string exact(name);
    std::lock_guard guard(EnvironmentLock());
    if (const char* value = std::getenv(exact.c_str()))
        return std::string(value);
    // A folder name is settled inside this loop. "WINDIR", if not set in that spelling, tries the
    // variable "windir" and then gives the mapped folder; it never reaches the search for other
    // spellings below.
    for (const auto& variable : kFolderVariables) {
        if (!SameIgnoringCase(variable.name, name))
            continue;
        const std::string canonical(variable.name);
        if (const char* value = std::getenv(canonical.c_str()))
            return std::string(value);
        return (InstallPrefix() / "lib" / "zk3x" / variable.folder).string();
    }
    for (const auto& other : NamesLike(name))
        if (const char* value = std::getenv(other.c_str()))
            return std::string(value);
    return std::nullopt;
}

// Writes all or nothing, and the two results differ by the NUL: "abc" with size 4 is copied and
// gives 3, with size 3 it leaves the buffer alone and gives 4.
template <class Char> DWORD CopyOut(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (buffer != nullptr && size > text.size()) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = Char{};
        return static_cast<DWORD>(text.size());
    }
    return static_cast<DWORD>(text.size() + 1);
}

// Unlike CopyOut, the result counts the NUL in both cases: "abc" gives 4 whether or not it was
// copied, so callers compare it with `size` to learn if it fitted.
template <class Char>
DWORD ExpandInto(const std::basic_string<Char>& expanded, Char* destination, DWORD size) {
    const auto needed = static_cast<DWORD>(expanded.size() + 1);
    if (destination != nullptr && size >= needed) {
        std::copy(expanded.begin(), expanded.end(), destination);
        destination[expanded.size()] = Char{};
    }
    return needed;
}

} // namespace

// Empty when the link can't be read; the error_code overload keeps that from throwing.
std::filesystem::path ProgramPath() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

// Only an absolute ZK3X_PREFIX counts; an empty or relative one falls back to the program's
// location.
std::filesystem::path InstallPrefix() {
    const char* prefix = std::getenv("ZK3X_PREFIX");
    if (prefix != nullptr && prefix[0] == '/')
        return prefix;
    return ProgramPath().parent_path().parent_path();
}

std::filesystem::path ProgramDataFolder() {
    return InstallPrefix() / "share" / "zk3x";
}

std::optional<std::string> EnvironmentValue(std::string_view name) {
    return Lookup(name);
}

// Makes a single pass, so a '%' inside a substituted value is not expanded again. In "100%%PATH%"
// the first pair encloses an empty name, which Lookup rejects; one '%' is written and the second
// then opens PATH.
std::string ExpandEnvironment(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto open = text.find('%', i);
        if (open == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        const auto close = text.find('%', open + 1);
        if (close == std::string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        if (auto value = Lookup(text.substr(open + 1, close - open - 1))) {
            out += *value;
            i = close + 1;
        } else {
            // Left as written; the closing '%' may open the next name.
            out.append(text.substr(open, close - open));
            // Resumes on the closing '%' itself, not after it. The loop still advances, since
            // `close` is at least one past `open`.
            i = close;
        }
    }
    return out;
}

} // namespace zk3x::base

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size) {
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return zk3x::base::ExpandInto(zk3x::base::ExpandEnvironment(source), destination, size);
}

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Converted before ExpandInto, so the size needed is counted in wide characters, not UTF-8
    // bytes.
    const std::wstring expanded =
        zk3x::base::FromUtf8(zk3x::base::ExpandEnvironment(zk3x::base::ToUtf8(source)));
    return zk3x::base::ExpandInto(expanded, destination, size);
}

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const auto value = name != nullptr ? zk3x::base::Lookup(name) : std::nullopt;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return zk3x::base::CopyOut(*value, buffer, size);
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    const auto folder = zk3x::base::Lookup("SystemRoot").value_or(std::string());
    return zk3x::base::CopyOut(zk3x::base::FromUtf8(folder), buffer, size);
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    return zk3x::base::CopyOut(zk3x::base::Lookup("SystemRoot").value_or(std::string()), buffer,
                               size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size) {
    const auto value =
        name != nullptr ? zk3x::base::Lookup(zk3x::base::ToUtf8(name)) : std::nullopt;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return zk3x::base::CopyOut(zk3x::base::FromUtf8(*value), buffer, size);
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
    if (name == nullptr || !zk3x::base::ValidName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(zk3x::base::EnvironmentLock());
    // Names ignore case: the variable that exists under another spelling is
    // the one that changes.
    auto existing = zk3x::base::NamesLike(name);
    if (value == nullptr) {
        if (existing.empty()) {
            SetLastError(ERROR_ENVVAR_NOT_FOUND);
            return FALSE;
        }
        // Removes every spelling; if one were left, a later Lookup could still find the variable
        // through it.
        for (const auto& other : existing)
            ::unsetenv(other.c_str());
        return TRUE;
    }
    // An exact match wins over other spellings. With only "Path" present, setting "PATH" changes
    // "Path" and adds no second entry.
    const std::string target = std::find(existing.begin(), existing.end(), name) != existing.end()
                                   ? std::string(name)
                               : existing.empty() ? std::string(name)
                                                  : existing.front();
    if (::setenv(target.c_str(), value, 1) != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string narrowName = zk3x::base::ToUtf8(name);
    // Null has to be passed on as null, because it asks for removal, while an empty string sets an
    // empty value.
    if (value == nullptr)
        return SetEnvironmentVariableA(narrowName.c_str(), nullptr);
    return SetEnvironmentVariableA(narrowName.c_str(), zk3x::base::ToUtf8(value).c_str());
}

namespace {

// This system loads no libraries of its own, so every module is the program.
template <class Char>
DWORD ModuleFileName(const std::basic_string<Char>& path, Char* buffer, DWORD size) {
    if (path.empty()) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    // Size 0 must be turned away here, since the truncation below computes size - 1.
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A path of 10 characters needs size 11. With size 5 it copies 4 characters and a NUL and
    // returns 5, whereas a complete copy returns less than `size`.
    if (path.size() + 1 > size) {
        // Truncated and terminated, as Windows does.
        std::copy(path.begin(), path.begin() + (size - 1), buffer);
        buffer[size - 1] = Char{};
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = Char{};
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

} // namespace

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    return ModuleFileName(zk3x::base::ProgramPath().string(), buffer, size);
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
    return ModuleFileName(zk3x::base::FromUtf8(zk3x::base::ProgramPath().string()), buffer, size);
}
