#include "platform/base/windows_path.h"

#include "platform/base/environment.h"
#include "platform/base/wide_string.h"

#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace zk3x::base {
namespace {

namespace fs = std::filesystem;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The entry of `folder` named `name`: itself when it exists, else the first
// (in sorted order) that differs only in case, else `name` as written.
std::string MatchEntry(const fs::path& folder, const std::string& name) {
    if (Exists(folder / name))
        return name;
    std::error_code error;
    std::string best;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        if (SameIgnoringCase(entry, name) && (best.empty() || entry < best))
            best = entry;
    }
    return best.empty() ? name : best;
}

// The standard folders of a Windows system, so that a stored absolute path
// ("C:\Program Files\Common Files\...") lands where the folder variables do.
struct KnownFolder {
    std::string_view windowsPath; // without the drive
    std::string_view variable;
};
constexpr KnownFolder kKnownFolders[] = {
    {"/Program Files/Common Files", "CommonProgramFiles"},
    {"/Program Files (x86)/Common Files", "CommonProgramFiles(x86)"},
    {"/Program Files (x86)", "ProgramFiles(x86)"},
    {"/Program Files", "ProgramFiles"},
    {"/Windows", "SystemRoot"},
};

// For a path without its drive: the mapped folder and the rest.
bool MapKnownFolder(std::string& path, fs::path& base) {
    for (const auto& known : kKnownFolders) {
        const auto& prefix = known.windowsPath;
        if (path.size() < prefix.size() || !SameIgnoringCase(path.substr(0, prefix.size()), prefix))
            continue;
        if (path.size() > prefix.size() && path[prefix.size()] != '/')
            continue;
        auto folder = EnvironmentValue(known.variable);
        if (!folder)
            continue;
        base = *folder;
        path.erase(0, prefix.size());
        return true;
    }
    return false;
}

} // namespace

fs::path ResolveWindowsPath(std::string_view windowsPath) {
    std::string path(windowsPath);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    const bool trailingSeparator = !path.empty() && path.back() == '/';

    fs::path result;
    const bool hasDrive =
        path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (hasDrive) {
        path.erase(0, 2);
        // "C:x" is relative to the drive's current folder, which is ours.
        if (path.empty() || path[0] != '/') {
            std::error_code error;
            result = fs::current_path(error);
        } else if (!MapKnownFolder(path, result)) {
            result = "/";
        }
    } else if (!path.empty() && path[0] == '/') {
        result = "/";
    } else {
        std::error_code error;
        result = fs::current_path(error);
    }

    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            result = result.has_relative_path() ? result.parent_path() : result;
            continue;
        }
        result /= MatchEntry(result, component);
    }
    if (trailingSeparator && result.has_relative_path())
        result /= "";
    return result;
}

fs::path ResolveWindowsPath(std::wstring_view path) {
    return ResolveWindowsPath(ToUtf8(path));
}

} // namespace zk3x::base
