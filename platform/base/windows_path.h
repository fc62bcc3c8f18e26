// Windows-style paths as the programs write them, resolved on this file
// system: backslashes separate components; a relative path ("Skinz\a.bmp",
// ".\Scenes\", "..\x") is relative to the current folder; "C:\x\y" is "/x/y";
// a path that ExpandEnvironmentStrings produced is already a path here. Each
// component matches exactly when it exists, otherwise an existing entry that
// differs only in case (Windows ignores case); components that don't exist
// are kept as written, so the result can name a file to create.
#pragma once

#include <filesystem>
#include <string_view>

namespace zk3x::base {

std::filesystem::path ResolveWindowsPath(std::string_view path);
std::filesystem::path ResolveWindowsPath(std::wstring_view path);

} // namespace zk3x::base
