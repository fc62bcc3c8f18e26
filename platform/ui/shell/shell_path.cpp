/*
 * Tells whether a path exists once ResolveProgramPath has mapped it; the narrow version converts
 * from UTF-8 and calls the wide one.
 */
#include "platform/ui/shell/shell_path.h"

#include "platform/base/wide_string.h"
#include "platform/ui/shell/resource_file.h"

#include <filesystem>

BOOL PathFileExistsW(LPCWSTR path) {
    if (path == nullptr || *path == 0)
        return FALSE;
    // With an error code, a failed check gives FALSE instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(zk3x::shell::ResolveProgramPath(path), ec) ? TRUE : FALSE;
}

BOOL PathFileExistsA(LPCSTR path) {
    if (path == nullptr || *path == 0)
        return FALSE;
    return PathFileExistsW(zk3x::base::FromUtf8(path).c_str());
}
