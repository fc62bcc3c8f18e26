// Reading initialisation files ("[Section]" lines and "key=value" lines), as
// the programs read their language files.
//
// Encodings: UTF-16 with a byte-order mark (either order), UTF-8 with or
// without one, and other 8-bit text as the Western Windows code page (1252).
// Sections and keys match without regard to case; the first match counts.
// Blanks around keys and values are dropped, then one pair of matching
// single or double quotes around a value. Lines starting with ';' are
// comments. A file name without a folder is looked for in the Windows
// folder (%SystemRoot%), as on Windows.
#pragma once

#include "platform/base/win_types.h"

#include <optional>
#include <string>

// Copies the value (or the default, without its trailing blanks, when the
// key or the file is missing) into `buffer` and returns its length. A value
// that doesn't fit is cut to size - 1 characters and the return is size - 1.
// With a null key: every key of the section; with a null section: every
// section name; each NUL-terminated, the list ending in a second NUL (cut
// lists return size - 2).
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                               DWORD size, LPCWSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// The value as a number (decimal, or hexadecimal after "0x"; leading digits
// only, a leading '-' negates); the default when the key is missing, 0 for a
// value that doesn't start with a number.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

namespace zk3x::shell {

// The text of an initialisation file after decoding; nullopt when it can't
// be read.
std::optional<std::wstring> ReadProfileText(LPCWSTR fileName);
// 8-bit text: UTF-8 when it is valid UTF-8, else code page 1252.
std::wstring DecodeEightBitText(std::string_view bytes);

} // namespace zk3x::shell
