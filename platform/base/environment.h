// Environment variables and the program's own path.
//
// The Windows folder variables that the programs expand are mapped onto this
// installation. The install prefix is the folder above the one the program
// runs from (<prefix>/bin/ZK32CP gives <prefix>); then
//   %ProgramFiles%, %ProgramFiles(x86)%               <prefix>/lib/zk3x/program-files
//   %CommonProgramFiles%, %CommonProgramFiles(x86)%   <prefix>/lib/zk3x/common-files
//   %SystemRoot%, %windir%                            <prefix>/lib/zk3x/windows
// An environment variable of the same name (exact case) overrides the mapping,
// and ZK3X_PREFIX overrides the prefix. Variable names match regardless of
// case, as on Windows ("%systemroot%"), exact matches first.
#pragma once

#include "platform/base/win_types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Replaces every %NAME% by the variable's value; an undefined %NAME% stays as
// it is. Returns the characters needed including the terminating NUL (also
// when `size` is too small, then nothing is guaranteed in `destination`), or 0
// on failure.
DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR destination, DWORD size);
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);

// The value's length without the NUL when it fits in `size`, else the size
// needed with the NUL; 0 and ERROR_ENVVAR_NOT_FOUND when not defined. The
// folder variables above are defined.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);

// With a null module: the program's own path. Returns the length copied
// without the NUL; when truncated, `size` with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

// The Windows folder, %SystemRoot% as mapped above. The length without the
// NUL when it fits in `size`, else the size needed with the NUL.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);

namespace zk3x::base {

// The running program's path (/proc/self/exe).
std::filesystem::path ProgramPath();
// See above: $ZK3X_PREFIX, else the parent of the program's folder.
std::filesystem::path InstallPrefix();
// Where the installation keeps the files a Windows program keeps beside its
// program file (language files, pictures): <prefix>/share/zk3x. The programs
// also run in that folder.
std::filesystem::path ProgramDataFolder();
// The value of a variable, the folder variables included (case-insensitive
// name); nullopt when undefined.
std::optional<std::string> EnvironmentValue(std::string_view name);
std::string ExpandEnvironment(std::string_view text);

} // namespace zk3x::base
