// The shell's path helpers the programs use, on Windows-style paths resolved
// onto this installation.
#pragma once

#include "platform/base/win_types.h"

// TRUE when the file or folder exists (Windows-style paths and %VARIABLES%
// resolved as for ShellExecute).
BOOL PathFileExistsW(LPCWSTR path);
BOOL PathFileExistsA(LPCSTR path);
