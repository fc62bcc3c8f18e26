// Binary values in one remembered registry key (a root and a path under it)
// or in a subkey of it. Each call opens the key, makes one registry call and
// closes it again; no handle is held in between.
#pragma once

#include "platform/base/win_types.h"
#include "platform/settings/registry.h"

#include <string>

class CQVRegistry {
public:
    // HKEY_CURRENT_USER, "Software\Quorvin Electronic GmbH\<program name>".
    CQVRegistry();
    virtual ~CQVRegistry();

    // FALSE, keeping the previous key, for a missing path or a root other
    // than the five predefined trees (HKEY_PERFORMANCE_DATA is refused).
    BOOL SetKey(HKEY root, LPCWSTR path);

    BOOL DeleteValue(LPCWSTR name, LPCWSTR subKey = nullptr);
    // Creates the key and its missing parents when it can't be opened.
    BOOL WriteBinary(LPCWSTR name, const void* data, DWORD size, LPCWSTR subKey = nullptr);
    // `size` is the buffer's capacity on entry and the bytes read on return;
    // a larger value is not read.
    BOOL ReadBinary(LPCWSTR name, void* buffer, DWORD* size, LPCWSTR subKey = nullptr);
    BOOL ReadBinary(LPCWSTR name, void* buffer, DWORD size, LPCWSTR subKey = nullptr);

    // what 0: values, 1: subkeys, other: 0; 0xFFFFFFFF when the key can't be
    // opened or queried. Callers enumerate until EnumValueName fails rather
    // than loop to this count.
    DWORD GetKeyInfo(int what, LPCWSTR subKey = nullptr);
    DWORD GetValueCount(LPCWSTR subKey = nullptr);
    // `capacity` in characters, the terminator included; a name that doesn't
    // fit fails.
    BOOL EnumValueName(int index, LPWSTR buffer, DWORD capacity, LPCWSTR subKey = nullptr);

    HKEY Root() const { return root_; }
    const std::wstring& Path() const { return path_; }

    static constexpr std::size_t kMaxKeyName = 259;

private:
    // False when the composed name doesn't fit in kMaxKeyName characters.
    bool Compose(LPCWSTR subKey, std::wstring& name) const;
    // Opens the key under the program's path, or the subkey named below it.
    bool Open(LPCWSTR subKey, REGSAM access, HKEY* key) const;

    std::wstring path_;
    HKEY root_ = HKEY_CURRENT_USER;
};
