/*
 * Reads, writes, deletes and enumerates values under one remembered root and path. SetKey changes
 * that pair; the other calls join it with an optional subkey in Compose and hold the opened key in
 * an OpenKey, which closes it on every return path. Only WriteBinary creates keys, the rest fail
 * when the key isn't there.
 */
#include "desktop-utilities/QVRegistry.h"

#include "platform/base/environment.h"

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// An open key that closes itself.
class OpenKey {
public:
    OpenKey() = default;
    // A null handle means the open never succeeded, so there is nothing to close.
    ~OpenKey() {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY* Out() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool Ok(LSTATUS status) {
    return status == static_cast<LSTATUS>(ERROR_SUCCESS);
}

// Ordinary opened handles are refused too, so root_ is a predefined root that needs no closing.
bool IsPredefinedRoot(HKEY root) {
    return root == HKEY_CLASSES_ROOT || root == HKEY_CURRENT_USER || root == HKEY_LOCAL_MACHINE ||
           root == HKEY_USERS || root == HKEY_CURRENT_CONFIG;
}

std::wstring ProgramName() {
    wchar_t path[261] = L"";
    GetModuleFileNameW(nullptr, path, 261);
    std::wstring name = path;
    // Keeps what follows the last separator and drops the last extension: "C:\Tools\panel.v2.exe"
    // gives "panel.v2". A dot in first place is kept, since cutting there would leave an empty
    // name.
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring::npos)
        name.erase(0, slash + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

CQVRegistry::CQVRegistry() {
    path_ = L"Software\\Quorvin Electronic GmbH\\" + ProgramName();
    if (path_.size() > kMaxKeyName)
        path_.resize(kMaxKeyName);
}

CQVRegistry::~CQVRegistry() = default;

BOOL CQVRegistry::SetKey(HKEY root, LPCWSTR path) {
    if (path == nullptr || !IsPredefinedRoot(root))
        return FALSE;
    root_ = root;
    path_ = path;
    if (path_.size() > kMaxKeyName - 1)
        path_.resize(kMaxKeyName - 1);
    return TRUE;
}

// The separator counts towards the limit: a path of 250 characters takes a subkey of 8 (250 + 1 +
// 8 = 259), while one of 9 is refused. Too long a name fails rather than being cut, which could
// address a different key.
bool CQVRegistry::Compose(LPCWSTR subKey, std::wstring& name) const {
    name = path_;
    if (subKey != nullptr) {
        name += L'\\';
        name += subKey;
    }
    return name.size() <= kMaxKeyName;
}

bool CQVRegistry::Open(LPCWSTR subKey, REGSAM access, HKEY* key) const {
    std::wstring keyName;
    return Compose(subKey, keyName) && Ok(RegOpenKeyExW(root_, keyName.c_str(), 0, access, key));
}

BOOL CQVRegistry::DeleteValue(LPCWSTR name, LPCWSTR subKey) {
    OpenKey key;
    if (!Open(subKey, KEY_ALL_ACCESS, key.Out()))
        return FALSE;
    return Ok(RegDeleteValueW(key.Get(), name));
}

BOOL CQVRegistry::WriteBinary(LPCWSTR name, const void* data, DWORD size, LPCWSTR subKey) {
    std::wstring keyName;
    if (!Compose(subKey, keyName))
        return FALSE;
    OpenKey key;
    // Out() is passed a second time only after the open has failed, so no open handle is
    // overwritten.
    if (!Ok(RegOpenKeyExW(root_, keyName.c_str(), 0, KEY_ALL_ACCESS, key.Out())) &&
        !Ok(RegCreateKeyExW(root_, keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, key.Out(), nullptr)))
        return FALSE;
    return Ok(RegSetValueExW(key.Get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data), size));
}

BOOL CQVRegistry::ReadBinary(LPCWSTR name, void* buffer, DWORD* size, LPCWSTR subKey) {
    if (buffer == nullptr || size == nullptr || *size == 0)
        return FALSE;
    OpenKey key;
    if (!Open(subKey, KEY_READ, key.Out()))
        return FALSE;
    // Reading into scratch keeps the caller's buffer and *size unchanged when the value is missing
    // or too large. On success only the bytes read are copied: a 16-byte value in a 64-byte buffer
    // leaves the last 48 bytes as they were. The value's type isn't asked for, so it need not be
    // binary.
    std::vector<BYTE> scratch(*size);
    DWORD read = *size;
    if (!Ok(RegQueryValueExW(key.Get(), name, nullptr, nullptr, scratch.data(), &read)))
        return FALSE;
    std::memcpy(buffer, scratch.data(), read);
    *size = read;
    return TRUE;
}

BOOL CQVRegistry::ReadBinary(LPCWSTR name, void* buffer, DWORD size, LPCWSTR subKey) {
    // Passes the address of its own copy of size, so the caller doesn't learn how many bytes were
    // read.
    return ReadBinary(name, buffer, &size, subKey);
}

DWORD CQVRegistry::GetKeyInfo(int what, LPCWSTR subKey) {
    constexpr DWORD kFailed = 0xFFFFFFFFu;
    OpenKey key;
    if (!Open(subKey, KEY_READ, key.Out()))
        return kFailed;
    DWORD subKeys = 0;
    DWORD values = 0;
    if (!Ok(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr)))
        return kFailed;
    switch (what) {
    case 0:
        return values;
    case 1:
        return subKeys;
    default:
        return 0;
    }
}

DWORD CQVRegistry::GetValueCount(LPCWSTR subKey) {
    return GetKeyInfo(0, subKey);
}

BOOL CQVRegistry::EnumValueName(int index, LPWSTR buffer, DWORD capacity, LPCWSTR subKey) {
    if (buffer == nullptr)
        return FALSE;
    OpenKey key;
    if (!Open(subKey, KEY_READ, key.Out()))
        return FALSE;
    // The count is compared as a signed number, so a failed count (all bits
    // set, -1) admits no index.
    const auto count = static_cast<int>(GetValueCount(subKey));
    // Indexes start at 0, so three values admit 0 to 2. The count is taken afresh on each call,
    // through a second opening of the key.
    if (index < 0 || index >= count)
        return FALSE;
    DWORD length = capacity;
    return Ok(RegEnumValueW(key.Get(), static_cast<DWORD>(index), buffer, &length, nullptr, nullptr,
                            nullptr, nullptr));
}
