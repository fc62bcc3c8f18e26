// Finding and reading the resources of a module by type, name and language.
#pragma once

#include "platform/base/win_types.h"
#include "platform/ui/shell/resource_container.h"

#include <span>
#include <vector>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = HANDLE;

inline LPWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}
inline LPSTR MAKEINTRESOURCEA(WORD id) {
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(id));
}

// Resource types, by the numbers Windows gives them.
inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCEW(1);
inline const LPCWSTR RT_BITMAP = MAKEINTRESOURCEW(2);
inline const LPCWSTR RT_ICON = MAKEINTRESOURCEW(3);
inline const LPCWSTR RT_MENU = MAKEINTRESOURCEW(4);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCEW(5);
inline const LPCWSTR RT_STRING = MAKEINTRESOURCEW(6);
inline const LPCWSTR RT_RCDATA = MAKEINTRESOURCEW(10);
inline const LPCWSTR RT_GROUP_CURSOR = MAKEINTRESOURCEW(12);
inline const LPCWSTR RT_GROUP_ICON = MAKEINTRESOURCEW(14);
inline const LPCWSTR RT_VERSION = MAKEINTRESOURCEW(16);

namespace zk3x::shell {
inline constexpr WORD kTypeCursor = 1;
inline constexpr WORD kTypeBitmap = 2;
inline constexpr WORD kTypeIcon = 3;
inline constexpr WORD kTypeDialog = 5;
inline constexpr WORD kTypeString = 6;
inline constexpr WORD kTypeRcData = 10;
inline constexpr WORD kTypeGroupCursor = 12;
inline constexpr WORD kTypeGroupIcon = 14;
inline constexpr WORD kTypeVersion = 16;
} // namespace zk3x::shell

// Searches the languages in the system's order: the thread's language, its
// primary language without sublanguage, neutral (0x0000), the user's default
// language, 0x0400, English (0x0409), then any language the resource has.
// Fails with ERROR_RESOURCE_TYPE_NOT_FOUND when the module has no resource of
// the type, ERROR_RESOURCE_NAME_NOT_FOUND otherwise.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// Exactly the given language (ERROR_RESOURCE_LANG_NOT_FOUND otherwise); the
// argument order is type before name, as on Windows.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);

inline constexpr DWORD ERROR_RESOURCE_LANG_NOT_FOUND = 1815;

namespace zk3x::shell {

// The resource's bytes, found as FindResourceW does; empty when missing.
std::span<const std::uint8_t> FindResourceData(HMODULE module, const ResourceId& type,
                                               const ResourceId& name);
// Exactly this language; nullopt when missing.
std::optional<std::span<const std::uint8_t>> FindResourceDataInLanguage(HMODULE module,
                                                                        const ResourceId& type,
                                                                        const ResourceId& name,
                                                                        WORD language);
// The language order of FindResourceW for the calling thread.
std::vector<WORD> ResourceLanguageOrder();

} // namespace zk3x::shell
