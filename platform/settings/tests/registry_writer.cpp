// A second process that writes to the registry for the store tests.
//   registry_writer values KEY PREFIX COUNT
//       creates HKCU\KEY anew for each value and writes PREFIX.i = i
//       (REG_DWORD) for i in 0..COUNT-1, each in its own transaction.
//   registry_writer forever KEY
//       writes V<i> = 16 KiB of the byte i % 256 (REG_BINARY) for i = 0, 1, ...
//       and prints i on stdout after each write has been committed.
//   registry_writer sets SECTION
//       writes 40 values S0..S39 = i into the profile section SECTION of
//       company "Test", application "Sets", all in one WriteProfileInts, for
//       i = 0, 1, ..., and prints i after each set has been committed.
#include "platform/settings/profile.h"
#include "platform/settings/reg_key.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using zk3x::settings::RegKey;
constexpr LONG kOk = ERROR_SUCCESS;

int Values(const char* path, const std::string& prefix, int count) {
    for (int i = 0; i < count; ++i) {
        RegKey key;
        if (LONG r = key.Create(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS); r != kOk) {
            std::fprintf(stderr, "create %s: %d\n", path, static_cast<int>(r));
            return 1;
        }
        const auto value = static_cast<DWORD>(i);
        const std::string name = prefix + "." + std::to_string(i);
        if (LONG r = RegSetValueExA(key.Get(), name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&value), sizeof(value));
            r != kOk) {
            std::fprintf(stderr, "set %s: %d\n", name.c_str(), static_cast<int>(r));
            return 1;
        }
    }
    return 0;
}

int Forever(const char* path) {
    RegKey key;
    if (key.Create(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS) != kOk)
        return 1;
    std::string blob(16 * 1024, '\0');
    for (long i = 0;; ++i) {
        blob.assign(blob.size(), static_cast<char>(i % 256));
        const std::string name = "V" + std::to_string(i);
        if (RegSetValueExA(key.Get(), name.c_str(), 0, REG_BINARY,
                           reinterpret_cast<const BYTE*>(blob.data()),
                           static_cast<DWORD>(blob.size())) != kOk)
            return 1;
        std::printf("%ld\n", i);
        std::fflush(stdout);
    }
}

int Sets(const char* section) {
    zk3x::settings::Profile profile("Sets");
    profile.SetRegistryKey("Test");
    std::vector<std::pair<std::string, int>> set;
    for (int v = 0; v < 40; ++v)
        set.emplace_back("S" + std::to_string(v), 0);
    for (int i = 0;; ++i) {
        for (auto& entry : set)
            entry.second = i;
        if (!profile.WriteProfileInts(section, set))
            return 1;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "values" && argc == 5)
        return Values(argv[2], argv[3], std::atoi(argv[4]));
    if (mode == "forever" && argc == 3)
        return Forever(argv[2]);
    if (mode == "sets" && argc == 3)
        return Sets(argv[2]);
    std::fprintf(stderr,
                 "usage: registry_writer values KEY PREFIX COUNT | forever KEY | sets SECTION\n");
    return 2;
}
