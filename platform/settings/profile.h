// The per-application profile of the framework: integers and strings in
// sections below HKEY_CURRENT_USER\Software\<company>\<application name>.
// The application object of each program owns one, names it at start-up and
// then reads and writes its settings through it.
//
// Reads never create keys: a missing key, a missing value or a value of
// another type (an integer is a REG_DWORD, a string a REG_SZ) gives the
// default. Writes create what is missing. Without a company (SetRegistryKey
// not called) or an application name nothing is read or written.
//
// Names are set once at start-up; after that the reads and writes may be
// called from any thread.
#pragma once

#include "platform/settings/reg_key.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zk3x::settings {

class Profile {
public:
    Profile() = default;
    explicit Profile(std::string_view applicationName) : application_(applicationName) {}

    // The root becomes HKEY_CURRENT_USER\Software\<company>\<application>.
    void SetRegistryKey(std::string_view company) { company_ = company; }
    void SetRegistryKey(std::wstring_view company);
    void SetApplicationName(std::string_view name) { application_ = name; }
    void SetApplicationName(std::wstring_view name);
    const std::string& RegistryKeyName() const { return company_; }
    const std::string& ApplicationName() const { return application_; }

    UINT GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    UINT GetProfileInt(std::wstring_view section, std::wstring_view entry, int defaultValue) const;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value);
    bool WriteProfileInt(std::wstring_view section, std::wstring_view entry, int value);

    // Writes every entry into the section in one transaction: after a crash
    // or a failure the section holds either all of them or what it held
    // before. With StoreWait::No a store that another process holds locked
    // gives ERROR_BUSY at once instead of a wait. The result is an ERROR_* code.
    enum class StoreWait { UntilFree, No };
    LONG WriteProfileInts(std::string_view section,
                          std::span<const std::pair<std::string, int>> entries,
                          StoreWait wait = StoreWait::UntilFree);

    std::string GetProfileString(std::string_view section, std::string_view entry,
                                 std::string_view defaultValue = {}) const;
    std::wstring GetProfileString(std::wstring_view section, std::wstring_view entry,
                                  std::wstring_view defaultValue = {}) const;
    bool WriteProfileString(std::string_view section, std::string_view entry,
                            std::string_view value);
    bool WriteProfileString(std::wstring_view section, std::wstring_view entry,
                            std::wstring_view value);

    // Removing an entry or a whole section (with its subkeys).
    bool DeleteProfileEntry(std::string_view section, std::string_view entry);
    bool DeleteProfileSection(std::string_view section);

    // The application's key and a section's key, opened for reading and
    // writing and created when missing; empty when that fails.
    RegKey GetAppRegistryKey() const;
    RegKey GetSectionKey(std::string_view section) const;
    RegKey GetSectionKey(std::wstring_view section) const;

private:
    std::string AppPath() const; // empty without a company or application name
    RegKey OpenSectionForReading(std::string_view section) const;
    std::optional<std::string> ReadString(std::string_view section, std::string_view entry) const;

    std::string company_;
    std::string application_;
};

} // namespace zk3x::settings
