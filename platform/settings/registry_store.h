// The registry's storage: one SQLite database per user,
// ConfigDir()/registry.db (0600), shared by every process of the user.
//
// Schema: `keys` (id, parent id, name as first written, case-folded name;
// roots have parent 0) with a unique index on (parent, folded name), and
// `vals` (id in creation order, key id, name, folded name, type, data) with a
// unique index on (key, folded name). String values are kept as UTF-8 without
// their NUL; other types as the bytes given.
//
// Every change runs in one IMMEDIATE transaction, so concurrent writers in
// other processes queue on SQLite's lock (WAL journal, busy time-out, and a
// retry of the whole transaction when the lock can't be had) instead of
// overwriting each other. A writer killed mid-transaction leaves only its
// uncommitted change behind, which SQLite discards. A store that can't be
// opened or is damaged is reported once on stderr, naming the file, and is
// never rewritten or replaced: every call then fails with an error code.
//
// The store follows XDG_CONFIG_HOME: when the variable changes (tests give
// each case its own folder) the next call opens the store of the new folder,
// and handles into the old one become invalid.
#pragma once

#include "platform/base/win_types.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace zk3x::settings {

using KeyId = std::int64_t;

struct StoredValue {
    std::string name; // as first written
    DWORD type = 0;
    std::string data; // string types: the UTF-8 text without its NUL
};

struct StoredKey {
    KeyId id = 0;
    std::string name;
};

// The limits of the registry: longer names and deeper keys are refused with
// ERROR_INVALID_PARAMETER (a key's depth counts its root as 0).
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
inline constexpr std::size_t kMaxKeyDepth = 512;

// True for REG_SZ and REG_EXPAND_SZ, whose data are text.
bool IsStringType(DWORD type);

// One open transaction on the store; handed to the bodies of Read and Write
// and valid only inside them. Paths are backslash-separated, relative to the
// key given; empty components are ignored. Results are ERROR_* codes.
class StoreTransaction {
public:
    // The key of a predefined root, by its full name ("HKEY_CURRENT_USER").
    LONG Root(std::string_view rootName, KeyId& out);
    // Changes when the store is reopened; handles remember it.
    std::uint64_t Generation() const { return generation_; }

    bool Exists(KeyId key);
    bool IsRoot(KeyId key);
    LONG FindKey(KeyId from, std::string_view path, KeyId& out);
    // Creates every missing key on the path; `created` tells whether the
    // last one was new.
    LONG CreateKey(KeyId from, std::string_view path, KeyId& out, bool& created);
    // Roots can't be deleted. Without `withSubkeys` a key that has subkeys
    // is refused with ERROR_ACCESS_DENIED.
    LONG DeleteKey(KeyId from, std::string_view path, bool withSubkeys);
    // Removes every value and subkey of the key, keeping the key.
    LONG ClearKey(KeyId key);
    LONG KeyName(KeyId key, std::string& out);
    // How many keys lie between the key and its root.
    LONG Depth(KeyId key, std::size_t& out);

    LONG SetValue(KeyId key, std::string_view name, DWORD type, std::string_view data);
    LONG GetValue(KeyId key, std::string_view name, StoredValue& out);
    LONG DeleteValue(KeyId key, std::string_view name);
    // In creation order.
    LONG Values(KeyId key, std::vector<StoredValue>& out);
    LONG ValueAt(KeyId key, DWORD index, StoredValue& out);
    // In case-insensitive name order.
    LONG Subkeys(KeyId key, std::vector<StoredKey>& out);
    LONG SubkeyAt(KeyId key, DWORD index, StoredKey& out);

private:
    friend class RegistryStore;
    StoreTransaction(sqlite3* db, std::uint64_t generation) : db_(db), generation_(generation) {}
    LONG Fail(int sqliteResult); // records the first failure, maps it to a code

    sqlite3* db_;
    std::uint64_t generation_;
    int failure_ = 0; // first SQLite error seen, 0 when none
};

class RegistryStore {
public:
    using Body = std::function<LONG(StoreTransaction&)>;

    static RegistryStore& Instance();

    // Runs `body` in a read transaction (a consistent snapshot).
    LONG Read(const Body& body);
    // Runs `body` in a write transaction, committed when it returns
    // ERROR_SUCCESS and rolled back otherwise: all or nothing.
    LONG Write(const Body& body);
    // As Write, but one attempt that never waits for another process's
    // write lock: ERROR_BUSY at once while the store is locked.
    LONG TryWrite(const Body& body);

    // Where the store is (or would be) for the current environment.
    static std::filesystem::path Location();

    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;
    ~RegistryStore();

private:
    RegistryStore();
    struct State;
    LONG Run(bool write, const Body& body, bool waitForLock = true);
    std::unique_ptr<State> state_;
};

} // namespace zk3x::settings
