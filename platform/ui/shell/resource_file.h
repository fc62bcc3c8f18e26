// Finding the resource block in a file: a program of ours carries it in its
// ".zk3x.rsrc" section, a resource module is the block itself.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zk3x::shell {

// The container bytes of the file; an empty vector for a program without
// resources. nullopt with `error` set: ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT (neither a program nor a resource
// module) or ERROR_INVALID_DATA (a damaged block).
std::optional<std::vector<std::uint8_t>> ReadResourceBlock(const std::filesystem::path& file,
                                                           DWORD& error);

// A path as the programs give it: Windows-style paths ("C:\...", "..\x",
// with backslashes or %VARIABLES%) are resolved onto this installation; a
// path of this system stays as it is.
std::filesystem::path ResolveProgramPath(std::wstring_view path);

} // namespace zk3x::shell
