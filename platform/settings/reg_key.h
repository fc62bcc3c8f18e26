// An open registry key that closes itself.
#pragma once

#include "platform/settings/registry.h"

#include <utility>

namespace zk3x::settings {

class RegKey {
public:
    RegKey() = default;
    explicit RegKey(HKEY key) : key_(key) {}
    ~RegKey() { Reset(); }
    RegKey(RegKey&& other) noexcept : key_(other.Release()) {}
    RegKey& operator=(RegKey&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Open and create in the manner of RegOpenKeyExA / RegCreateKeyExA;
    // on failure the object stays empty and the error code is returned.
    LONG Open(HKEY parent, const char* subKey, REGSAM access) {
        HKEY key = nullptr;
        const LONG r = RegOpenKeyExA(parent, subKey, 0, access, &key);
        Reset(r == static_cast<LONG>(ERROR_SUCCESS) ? key : nullptr);
        return r;
    }
    LONG Create(HKEY parent, const char* subKey, REGSAM access, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        const LONG r = RegCreateKeyExA(parent, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                       nullptr, &key, disposition);
        Reset(r == static_cast<LONG>(ERROR_SUCCESS) ? key : nullptr);
        return r;
    }

    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }
    HKEY Release() { return std::exchange(key_, nullptr); }
    void Reset(HKEY key = nullptr) {
        if (key_ != nullptr)
            RegCloseKey(key_);
        key_ = key;
    }

private:
    HKEY key_ = nullptr;
};

} // namespace zk3x::settings
