// Where colour sets are kept: binary values of 24 bytes under the current
// user's "Software\Quorvin Electronic GmbH\Cool Colors", the user's own
// sets in "User sets" by the names they were saved under, and a program's
// default set in "Default sets" under the program's file name. A value that
// can't be read (missing, or longer than 24 bytes) counts as missing; no
// failure is reported to the user.
#pragma once

#include "desktop-utilities/QVRegistry.h"
#include "skin-kit/colors/CoolColorSet.h"

#include <optional>
#include <string>
#include <vector>

class CCoolColorStore {
public:
    CCoolColorStore();

    std::optional<ColorSet> ReadUserSet(const std::wstring& name);
    // An empty name is the key's unnamed value.
    bool WriteUserSet(const std::wstring& name, const ColorSet& set);
    bool DeleteUserSet(const std::wstring& name);
    // In the order the registry enumerates them; a name that doesn't fit in
    // 260 characters is skipped. Empty when the key is missing.
    std::vector<std::wstring> UserSetNames();
    // Moves the set under `to`, overwriting a set of that name. Names are
    // compared without regard to case by the store: a new spelling of the
    // same name keeps the set under the new spelling. False, changing
    // nothing, when the old set can't be read or the names are equal.
    bool RenameUserSet(const std::wstring& from, const std::wstring& to);

    // The default set of the program file `programFile` ("ZK32CP.exe").
    std::optional<ColorSet> ReadDefaultSet(const std::wstring& programFile);
    // This program's file name with its extension, as the default sets are
    // named.
    static std::wstring ProgramFileName();

    CQVRegistry& Registry() { return m_Registry; }

private:
    CQVRegistry m_Registry;
};

namespace zk3x::skin::colors {
inline constexpr const wchar_t* kColorsKey = L"Software\\Quorvin Electronic GmbH\\Cool Colors";
inline constexpr const wchar_t* kUserSets = L"User sets";
inline constexpr const wchar_t* kDefaultSets = L"Default sets";
} // namespace zk3x::skin::colors
