// File version information: the version block the resource compiler puts
// into our programs (a VS_VERSIONINFO tree, as Windows stores it) and the
// functions that read it from a program file.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003Fu;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004u;
inline constexpr DWORD VFT_APP = 0x00000001u;
inline constexpr DWORD VFT_DLL = 0x00000002u;

// The size of the buffer GetFileVersionInfoW needs; 0 with
// ERROR_FILE_NOT_FOUND for a missing file and ERROR_RESOURCE_TYPE_NOT_FOUND
// for a file without version information. `handle` is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
// Fills `data` (at least the size above, else ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
// "\" gives the VS_FIXEDFILEINFO; "\VarFileInfo\Translation" the language
// and code page words; "\StringFileInfo\040904b0\FileVersion" a wide string
// (length in characters with the terminator). Keys match without regard to
// case.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);

namespace zk3x::shell {

struct VersionInfoData {
    VS_FIXEDFILEINFO fixed{VS_FFI_SIGNATURE,
                           VS_FFI_STRUCVERSION,
                           0,
                           0,
                           0,
                           0,
                           VS_FFI_FILEFLAGSMASK,
                           0,
                           VOS_NT_WINDOWS32,
                           VFT_APP,
                           0,
                           0,
                           0};
    std::wstring block = L"040904b0"; // language and code page of the strings
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    std::vector<DWORD> translations{0x04B00409}; // English, UTF-16
};

std::vector<std::uint8_t> EncodeVersionInfo(const VersionInfoData& info);
// "1.2.3.4" (missing parts are 0) as the two 32-bit halves.
std::optional<std::pair<DWORD, DWORD>> ParseVersionNumber(std::string_view text);

} // namespace zk3x::shell
