// Starting programs, documents and addresses. Nothing goes through a shell:
// programs are started with an argument vector (posix_spawn), documents and
// URLs are handed as one argument to the desktop's opener (xdg-open).
//
// Program paths may be Windows-style, as the panels build them under
// %CommonProgramFiles% ("...\KORVEL\ZK3X\common\ZK3XAsio.exe"): variables are
// expanded, the path is resolved onto this installation, a missing "x.exe" is
// looked for as "x", and when there is none the program of that name beside
// the calling program is started.
#pragma once

#include "platform/base/win_types.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// ShellExecute's error codes (a result above 32 is success).
inline constexpr int SE_ERR_FNF = 2;
inline constexpr int SE_ERR_PNF = 3;
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_BADFORMAT = 11; // ERROR_BAD_FORMAT
inline constexpr int SE_ERR_SHARE = 26;
inline constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
inline constexpr int SE_ERR_DDETIMEOUT = 28;
inline constexpr int SE_ERR_DDEFAIL = 29;
inline constexpr int SE_ERR_DDEBUSY = 30;
inline constexpr int SE_ERR_NOASSOC = 31;
inline constexpr int SE_ERR_DLLNOTFOUND = 32;

// The verb must be null, empty or "open" (any other gives SE_ERR_NOASSOC).
// `parameters` is split into arguments for a program and ignored for
// documents; `directory`, when given, is the started program's working
// folder. The show command is not used. Returns a value above 32 on success
// (the program has been started, not waited for), else the error code above
// as a handle value.
HINSTANCE ShellExecuteW(HWND parent, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                        LPCWSTR directory, INT show);
HINSTANCE ShellExecuteA(HWND parent, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT show);
// Runs a command line (program and arguments, split as the C library does).
// Returns 33 on success, else 0 (out of resources), ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED or ERROR_BAD_FORMAT (not a
// program).
UINT WinExec(LPCSTR commandLine, UINT show);

namespace zk3x::shell {
// WinExec with one more argument after the command line's own, passed as it
// stands: an address with blanks, quotes or any other character stays one
// argument and is never split or read by a shell.
UINT WinExecWithArgument(std::wstring_view commandLine, std::wstring_view argument);
} // namespace zk3x::shell

namespace zk3x::shell {

enum class TargetKind { Program, Document, Address };

struct LaunchTarget {
    TargetKind kind = TargetKind::Program;
    std::filesystem::path path; // the program or document
    std::wstring address;       // for TargetKind::Address
};

// What "open" of `file` starts; nullopt with SE_ERR_FNF or SE_ERR_PNF in
// `error`. `programFolder` is where a program not found elsewhere is looked
// for (the calling program's folder).
std::optional<LaunchTarget>
ResolveLaunchTarget(std::wstring_view file, const std::filesystem::path& programFolder, int& error);

namespace testing {
// The program that opens documents and addresses (xdg-open from PATH when
// empty).
void SetOpener(const std::filesystem::path& opener);
} // namespace testing

} // namespace zk3x::shell
