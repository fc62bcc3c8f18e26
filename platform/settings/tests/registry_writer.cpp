// A second process that writes to the registry for the store tests.
//   registry_writer values KEY PREFIX COUNT
//       creates HKCU\KEY anew for each value and writes PREFIX.i = i
//       (REG_DWORD) for i in 0..COUNT-1, each in its own transaction.
//   registry_writer forever KEY
//       writes V<i> = 16 KiB of the byte i % 256 (REG_BINARY) for i = 0, 1, ...
//       and prints i on stdout after each write has been committed.
//   registry_writer hold MILLISECONDS
//       holds the store's write lock for that long (one open transaction),
//       printing "locked" once it has it and "released" after.
//   registry_writer sets SECTION
//       writes 40 values S0..S39 = i into the profile section SECTION of
//       company "Test", application "Sets", all in one WriteProfileInts, for
//       i = 0, 1, ..., and prints i after each set has been committed.
#include "platform/settings/profile.h"
#include "platform/settings/reg_key.h"
#include "platform/settings/registry_store.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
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
        if (profile.WriteProfileInts(section, set) != ERROR_SUCCESS)
            return 1;
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

int Hold(int milliseconds) {
    const LONG r =
        zk3x::settings::RegistryStore::Instance().Write([&](zk3x::settings::StoreTransaction& t) {
            zk3x::settings::KeyId root = 0, key = 0;
            bool created = false;
            t.Root("HKEY_CURRENT_USER", root);
            t.CreateKey(root, "Software\\Holder", key, created);
            t.SetValue(key, "Held", REG_DWORD, std::string_view("\1\0\0\0", 4));
            std::printf("locked\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return static_cast<LONG>(ERROR_SUCCESS);
        });
    std::printf("released\n");
    std::fflush(stdout);
    return r == ERROR_SUCCESS ? 0 : 1;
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
    if (mode == "hold" && argc == 3)
        return Hold(std::atoi(argv[2]));
    std::fprintf(
        stderr,
        "usage: registry_writer values KEY PREFIX COUNT | forever KEY | sets SECTION | hold MS\n");
    return 2;
}
