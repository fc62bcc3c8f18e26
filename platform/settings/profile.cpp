/*
 * Turns typed reads and writes of settings into registry calls on a key that is opened for the one
 * call and closed when its RegKey goes out of scope, so no handle is held in between. Reads open
 * the section without creating it and fall back to the caller's default; writes go through a call
 * that creates the missing keys. The batch write goes past the Reg functions to the RegistryStore,
 * to set its entries in a single transaction. Wide overloads convert to UTF-8 and share the narrow
 * logic. The key path is rebuilt from the two names without a lock, so both must be set before
 * other threads call in.
 */
#include "platform/settings/profile.h"

#include "platform/base/wide_string.h"
#include "platform/settings/registry_store.h"

#include <cstring>

namespace zk3x::settings {
namespace {

using base::FromUtf8;
using base::ToUtf8;

// A LONG, like the results it is compared with; it also lets the lambda in WriteProfileInts deduce
// the same type from each of its returns.
constexpr LONG kOk = ERROR_SUCCESS;

} // namespace

void Profile::SetRegistryKey(std::wstring_view company) {
    company_ = ToUtf8(company);
}
void Profile::SetApplicationName(std::wstring_view name) {
    application_ = ToUtf8(name);
}

// Company "Foo" and application "Bar" give Software\Foo\Bar. The empty result is the signal that
// callers test before they touch the registry.
std::string Profile::AppPath() const {
    if (company_.empty() || application_.empty())
        return {};
    return "Software\\" + company_ + "\\" + application_;
}

// The error code of Create is dropped; callers learn of a failure by testing the returned key.
RegKey Profile::GetAppRegistryKey() const {
    RegKey key;
    const std::string path = AppPath();
    if (!path.empty())
        key.Create(HKEY_CURRENT_USER, path.c_str(), KEY_READ | KEY_WRITE);
    return key;
}

// An empty section is refused, since the joined path would end in a bare backslash and name no
// section.
RegKey Profile::GetSectionKey(std::string_view section) const {
    RegKey key;
    const std::string path = AppPath();
    // One call for the whole path: the parents are created on the way.
    if (!path.empty() && !section.empty())
        key.Create(HKEY_CURRENT_USER, (path + "\\" + std::string(section)).c_str(),
                   KEY_READ | KEY_WRITE);
    return key;
}

// The temporary UTF-8 string lives until the full expression ends, so the view stays valid during
// the call. The other wide overloads rely on the same rule.
RegKey Profile::GetSectionKey(std::wstring_view section) const {
    return GetSectionKey(std::string_view(ToUtf8(section)));
}

// Open instead of Create is what keeps a read from leaving an empty section behind.
RegKey Profile::OpenSectionForReading(std::string_view section) const {
    RegKey key;
    const std::string path = AppPath();
    if (!path.empty() && !section.empty())
        key.Open(HKEY_CURRENT_USER, (path + "\\" + std::string(section)).c_str(), KEY_READ);
    return key;
}

// A negative default comes back as its unsigned pattern: -1 gives 0xFFFFFFFF, which turns into -1
// again when cast to int. Stored negative numbers behave alike.
UINT Profile::GetProfileInt(std::string_view section, std::string_view entry,
                            int defaultValue) const {
    RegKey key = OpenSectionForReading(section);
    if (!key)
        return static_cast<UINT>(defaultValue);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LONG r = RegQueryValueExA(key.Get(), std::string(entry).c_str(), nullptr, &type,
                                    reinterpret_cast<BYTE*>(&value), &size);
    // The size goes in as the capacity, 4, and comes back as the stored length. A longer value
    // fails with ERROR_MORE_DATA; a shorter one is read without error, so the size test has to
    // catch it.
    if (r != kOk || type != REG_DWORD || size != sizeof(value))
        return static_cast<UINT>(defaultValue);
    return value;
}

// Works on the store directly because each RegSetValueExA call is a transaction of its own. The
// first step that fails returns its code out of the body, and no later entry is set.
LONG Profile::WriteProfileInts(std::string_view section,
                               std::span<const std::pair<std::string, int>> entries,
                               StoreWait wait) {
    const std::string path = AppPath();
    if (path.empty() || section.empty())
        return ERROR_INVALID_PARAMETER;
    // An empty list succeeds without a transaction, and so does not create the section.
    if (entries.empty())
        return kOk;
    const std::string sectionPath = path + "\\" + std::string(section);
    const auto body = [&](StoreTransaction& t) {
        KeyId root = 0;
        if (const LONG found = t.Root("HKEY_CURRENT_USER", root); found != kOk)
            return found;
        KeyId key = 0;
        bool created = false;
        if (const LONG made = t.CreateKey(root, sectionPath, key, created); made != kOk)
            return made;
        for (const auto& [name, value] : entries) {
            // The same four bytes in native order that WriteProfileInt passes, so GetProfileInt
            // reads both alike.
            const auto data = static_cast<DWORD>(value);
            char bytes[sizeof data];
            std::memcpy(bytes, &data, sizeof data);
            if (const LONG set =
                    t.SetValue(key, name, REG_DWORD, std::string_view(bytes, sizeof bytes));
                set != kOk)
                return set;
        }
        return kOk;
    };
    return wait == StoreWait::UntilFree ? RegistryStore::Instance().Write(body)
                                        : RegistryStore::Instance().TryWrite(body);
}

UINT Profile::GetProfileInt(std::wstring_view section, std::wstring_view entry,
                            int defaultValue) const {
    return GetProfileInt(std::string_view(ToUtf8(section)), std::string_view(ToUtf8(entry)),
                         defaultValue);
}

// The key is created and the value set in separate transactions, so a failed set can leave a new
// section without the entry.
bool Profile::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    RegKey key = GetSectionKey(section);
    if (!key)
        return false;
    const auto data = static_cast<DWORD>(value);
    return RegSetValueExA(key.Get(), std::string(entry).c_str(), 0, REG_DWORD,
                          reinterpret_cast<const BYTE*>(&data), sizeof(data)) == kOk;
}

bool Profile::WriteProfileInt(std::wstring_view section, std::wstring_view entry, int value) {
    return WriteProfileInt(std::string_view(ToUtf8(section)), std::string_view(ToUtf8(entry)),
                           value);
}

// The optional keeps a stored empty string apart from a missing or wrongly typed value, for which
// alone the default is meant.
std::optional<std::string> Profile::ReadString(std::string_view section,
                                               std::string_view entry) const {
    RegKey key = OpenSectionForReading(section);
    if (!key)
        return std::nullopt;
    const std::string name(entry);
    DWORD type = 0;
    DWORD size = 0;
    // The value may grow between the size query and the read; ask again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, nullptr, &size) != kOk ||
            type != REG_SZ)
            return std::nullopt;
        std::string buffer(size, '\0');
        const LONG r = RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type,
                                        reinterpret_cast<BYTE*>(buffer.data()), &size);
        // The value became longer after the size query. The next pass overwrites size with the new
        // length; after four such passes the result is nullopt.
        if (r == static_cast<LONG>(ERROR_MORE_DATA))
            continue;
        if (r != kOk || type != REG_SZ)
            return std::nullopt;
        // Drops the terminator that the stored size counts: "abc" arrives as 4 bytes and becomes 3
        // characters. It also cuts the zero fill left when the value became shorter between the
        // two calls.
        buffer.resize(std::strlen(buffer.c_str()));
        return buffer;
    }
    return std::nullopt;
}

std::string Profile::GetProfileString(std::string_view section, std::string_view entry,
                                      std::string_view defaultValue) const {
    auto value = ReadString(section, entry);
    return value ? *value : std::string(defaultValue);
}

// Only stored text is converted; the default is returned as given, without a trip through UTF-8.
std::wstring Profile::GetProfileString(std::wstring_view section, std::wstring_view entry,
                                       std::wstring_view defaultValue) const {
    auto value = ReadString(ToUtf8(section), ToUtf8(entry));
    return value ? FromUtf8(*value) : std::wstring(defaultValue);
}

bool Profile::WriteProfileString(std::string_view section, std::string_view entry,
                                 std::string_view value) {
    RegKey key = GetSectionKey(section);
    if (!key)
        return false;
    // A view need not end in a NUL, so the copy supplies one. The size passed counts it: 4 bytes
    // for "abc".
    const std::string text(value);
    return RegSetValueExA(key.Get(), std::string(entry).c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == kOk;
}

bool Profile::WriteProfileString(std::wstring_view section, std::wstring_view entry,
                                 std::wstring_view value) {
    return WriteProfileString(std::string_view(ToUtf8(section)), std::string_view(ToUtf8(entry)),
                              std::string_view(ToUtf8(value)));
}

// Opens the section instead of creating it, so deleting from a missing section returns false and
// adds no key.
bool Profile::DeleteProfileEntry(std::string_view section, std::string_view entry) {
    RegKey key;
    const std::string path = AppPath();
    if (path.empty() || section.empty())
        return false;
    if (key.Open(HKEY_CURRENT_USER, (path + "\\" + std::string(section)).c_str(), KEY_WRITE) != kOk)
        return false;
    return RegDeleteValueA(key.Get(), std::string(entry).c_str()) == kOk;
}

// The handle is on the application's key and the section is passed as the subkey, so that the
// section itself goes and not just its contents. An empty section must be refused first, as an
// empty subkey would name the application's key.
bool Profile::DeleteProfileSection(std::string_view section) {
    RegKey app;
    const std::string path = AppPath();
    if (path.empty() || section.empty())
        return false;
    if (app.Open(HKEY_CURRENT_USER, path.c_str(), KEY_WRITE) != kOk)
        return false;
    return RegDeleteTreeA(app.Get(), std::string(section).c_str()) == kOk;
}

} // namespace zk3x::settings
