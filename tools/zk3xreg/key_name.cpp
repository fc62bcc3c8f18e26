/*
 * Splits a key name at its first backslash and matches the part before it, in either spelling and
 * in upper or lower case, against a table of roots.
 */
#include "tools/zk3xreg/key_name.h"

#include <cctype>

namespace zk3x::reg {
namespace {

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Root {
    const char* full;
    const char* brief;
};
constexpr Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKCR"}, {"HKEY_CURRENT_USER", "HKCU"},   {"HKEY_LOCAL_MACHINE", "HKLM"},
    {"HKEY_USERS", "HKU"},         {"HKEY_CURRENT_CONFIG", "HKCC"},
};

} // namespace

// "hkcu\Software\" gives root HKEY_CURRENT_USER and path "Software". Without a backslash the whole
// text is the root and the path stays empty. An unknown root gives an empty result.
std::optional<KeyName> ParseKeyName(std::string_view text) {
    const std::size_t slash = text.find('\\');
    const std::string_view root = text.substr(0, slash);
    std::string_view path =
        slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
    while (!path.empty() && path.back() == '\\')
        path.remove_suffix(1);
    for (const Root& r : kRoots)
        if (SameLetters(root, r.full) || SameLetters(root, r.brief))
            return KeyName{r.full, std::string(path)};
    return std::nullopt;
}

} // namespace zk3x::reg
