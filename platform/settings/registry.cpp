/*
 * Implements the registry functions on top of RegistryStore, which holds names and text as UTF-8.
 * Each exported function drops the arguments it has no use for and calls a template with Narrow or
 * Wide, which supply the character type and the conversions. The template resolves the HKEY to a
 * predefined root or to an entry of the process-wide handle table, checks the access recorded
 * there where the operation needs it, and runs a transaction that first checks that the key still
 * exists. Results are gathered in locals and go to the caller's buffers after the transaction has
 * succeeded. Create and open add a handle to the table, and RegCloseKey takes it out.
 */
#include "platform/settings/registry.h"

#include "platform/base/wide_string.h"
#include "platform/settings/registry_store.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zk3x::settings {
namespace {

using base::FromUtf8;
using base::ToUtf8;

// An open key: which key, with what access, in which opening of the store.
struct OpenKey {
    // Has a meaning only together with generation; KeyOf compares that first, so an id is not
    // looked up in a store that was opened anew.
    KeyId id = 0;
    // The access asked for at opening. It is only recorded there; later calls such as SetValue are
    // checked against it.
    REGSAM access = 0;
    std::uint64_t generation = 0;
};

// What a handle argument stands for: a predefined root (by name) or an open key.
struct Target {
    // Points to a string literal for a predefined root, and key is then unused. Null means that
    // key holds the opened key.
    const char* root = nullptr;
    OpenKey key;
    // Full access for a root, otherwise a copy of the access in key, so that Allows need not tell
    // the two apart.
    REGSAM access = 0;
};

// Maps handle numbers to the keys they stand for. One mutex guards both the map and the counter,
// so handles may be opened, used and closed from several threads.
class HandleTable {
public:
    HKEY Add(const OpenKey& key) {
        std::lock_guard guard(lock_);
        // Handle values stay below the predefined roots and are not reused
        // soon, so a stale handle rarely names another key.
        std::uintptr_t value;
        // Skips numbers that are still open. The first handles are 0x1000, 0x1004 and 0x1008;
        // after kLast the count starts again at kFirst. The loop ends as long as one number in the
        // range is free.
        do {
            value = next_;
            next_ = next_ >= kLast ? kFirst : next_ + 4;
        } while (keys_.count(value) != 0);
        keys_[value] = key;
        return reinterpret_cast<HKEY>(value);
    }
    // Returns a copy, so another thread that closes the handle cannot pull the entry away while
    // the caller works with it.
    std::optional<OpenKey> Find(HKEY handle) {
        std::lock_guard guard(lock_);
        auto it = keys_.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == keys_.end())
            return std::nullopt;
        return it->second;
    }
    // False when the handle is not in the table, which is how a second close of the same handle
    // comes to report ERROR_INVALID_HANDLE.
    bool Remove(HKEY handle) {
        std::lock_guard guard(lock_);
        return keys_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
    }

private:
    // Starting above zero keeps the null handle from ever being given out.
    static constexpr std::uintptr_t kFirst = 0x1000;
    // A multiple of 4 like kFirst, so the steps of 4 land on it exactly before the count wraps.
    static constexpr std::uintptr_t kLast = 0x7FFFFFF0;
    std::mutex lock_;
    std::uintptr_t next_ = kFirst;
    std::unordered_map<std::uintptr_t, OpenKey> keys_;
};

// Allocated at the first call and never deleted, so that static objects which close their keys
// while the program exits still find the table.
HandleTable& Handles() {
    static HandleTable* table = new HandleTable();
    return *table;
}

RegistryStore& Store() {
    return RegistryStore::Instance();
}

// Null means that the handle is not predefined. The name returned is what KeyOf passes to the
// store to find the root.
const char* RootName(HKEY key) {
    if (key == HKEY_CLASSES_ROOT)
        return "HKEY_CLASSES_ROOT";
    if (key == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (key == HKEY_USERS)
        return "HKEY_USERS";
    if (key == HKEY_CURRENT_CONFIG)
        return "HKEY_CURRENT_CONFIG";
    return nullptr;
}

// Looks at the handle alone and not at the store; whether the key still exists is settled by KeyOf
// inside the transaction. On failure out is left as it was.
LONG Resolve(HKEY key, Target& out) {
    if (const char* root = RootName(key)) {
        out.root = root;
        out.access = KEY_ALL_ACCESS;
        return ERROR_SUCCESS;
    }
    auto open = Handles().Find(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    out.key = *open;
    out.access = open->access;
    return ERROR_SUCCESS;
}

// The key a target names, inside a transaction.
LONG KeyOf(StoreTransaction& tx, const Target& target, KeyId& out) {
    // A root is looked up by name in each transaction, so it has no generation that could go
    // stale.
    if (target.root != nullptr)
        return tx.Root(target.root, out);
    // Must come before the Exists test: in another opening of the store the same id could belong
    // to a different key.
    if (target.key.generation != tx.Generation())
        return ERROR_INVALID_HANDLE;
    // The key may have been deleted since it was opened. Testing inside the transaction means that
    // the work that follows sees the same state of the store.
    if (!tx.Exists(target.key.id))
        return ERROR_KEY_DELETED;
    out = target.key.id;
    return ERROR_SUCCESS;
}

// One common bit is enough. With kAnyWrite as needed, a handle opened with KEY_SET_VALUE alone
// passes, while one opened with KEY_READ shares no bit and is refused.
bool Allows(const Target& target, REGSAM needed) {
    return (target.access & needed) != 0;
}

// Either right will do, because Allows asks for any common bit; DeleteKey uses this mask.
constexpr REGSAM kAnyWrite = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

// The key a handle names, when the handle was opened with `needed`.
LONG ResolveFor(HKEY key, REGSAM needed, Target& out) {
    // The handle is judged before the rights, so an unknown handle gives ERROR_INVALID_HANDLE and
    // not ERROR_ACCESS_DENIED.
    if (LONG r = Resolve(key, out); r != ERROR_SUCCESS)
        return r;
    return Allows(out, needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// body(tx, id) on the target's key, in one read or one write transaction.
template <class Body> LONG ReadAt(const Target& target, Body&& body) {
    // An error from KeyOf ends the transaction before body runs. The cast gives both returns the
    // type LONG, whatever body returns.
    return Store().Read([&](StoreTransaction& tx) {
        KeyId id = 0;
        if (LONG e = KeyOf(tx, target, id); e != ERROR_SUCCESS)
            return e;
        return static_cast<LONG>(body(tx, id));
    });
}
template <class Body> LONG WriteAt(const Target& target, Body&& body) {
    // As in ReadAt, but under the write lock; if the key is gone, body does not run and nothing is
    // changed.
    return Store().Write([&](StoreTransaction& tx) {
        KeyId id = 0;
        if (LONG e = KeyOf(tx, target, id); e != ERROR_SUCCESS)
            return e;
        return static_cast<LONG>(body(tx, id));
    });
}

// The two text forms: the A functions pass UTF-8 through, the W functions
// convert. Sizes of string data are in bytes of the caller's form.
struct Narrow {
    using Char = char;
    // A null name becomes the empty one, which stands for the default value of a key or, as a
    // path, for the key itself.
    static std::string Name(LPCSTR s) { return s != nullptr ? std::string(s) : std::string(); }
    // Keeps the text before the first NUL: the bytes "ab\0cd" give "ab". Without a NUL, find
    // returns npos and the whole data is taken, so callers may leave the terminator out.
    static std::string DataToText(const BYTE* data, DWORD size) {
        std::string_view bytes(reinterpret_cast<const char*>(data), size);
        return std::string(bytes.substr(0, bytes.find('\0')));
    }
    // Reading one byte past size() is valid, since a std::string keeps a NUL there. "abc" becomes
    // 4 bytes.
    static std::string TextToData(const std::string& utf8) {
        return std::string(utf8.data(), utf8.size() + 1);
    }
    static std::string NameOut(const std::string& utf8) { return utf8; }
};

struct Wide {
    using Char = wchar_t;
    static std::string Name(LPCWSTR s) { return s != nullptr ? ToUtf8(s) : std::string(); }
    static std::string DataToText(const BYTE* data, DWORD size) {
        // The division drops an incomplete last character: 7 bytes with a two-byte wchar_t make 3
        // characters.
        std::wstring text(size / sizeof(wchar_t), L'\0');
        // Copied instead of cast, because the caller's bytes need not be aligned for wchar_t.
        std::memcpy(text.data(), data, text.size() * sizeof(wchar_t));
        return ToUtf8(std::wstring_view(text).substr(0, text.find(L'\0')));
    }
    // The size depends on the platform's wchar_t: "abc" with its terminator takes 8 bytes where
    // that has two bytes, and 16 where it has four.
    static std::string TextToData(const std::string& utf8) {
        const std::wstring text = FromUtf8(utf8);
        return std::string(reinterpret_cast<const char*>(text.c_str()),
                           (text.size() + 1) * sizeof(wchar_t));
    }
    static std::wstring NameOut(const std::string& utf8) { return FromUtf8(utf8); }
};

// The bytes a caller of the given form receives for a stored value.
template <class Form> std::string Outgoing(const StoredValue& value) {
    // Text is held as UTF-8 without a terminator and gets both its form and its terminator here.
    // Other types pass unchanged, so a REG_DWORD is the same for both kinds of caller.
    return IsStringType(value.type) ? Form::TextToData(value.data) : value.data;
}

// Hands data out by the capacity rules: size only for null data, and
// ERROR_MORE_DATA with the size needed when the buffer is too small.
LONG DeliverData(const std::string& bytes, LPBYTE data, LPDWORD size) {
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (size == nullptr)
        return ERROR_SUCCESS;
    // Saved before *size is overwritten, since the needed size is reported even on failure. For
    // "abc" and a narrow buffer of 2 bytes, *size becomes 4, nothing is copied and the result is
    // ERROR_MORE_DATA.
    const DWORD capacity = *size;
    *size = static_cast<DWORD>(bytes.size());
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (capacity < bytes.size())
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.data(), bytes.size());
    return ERROR_SUCCESS;
}

// Lengths are in characters here, not bytes, and mean different things on the way in and out: the
// capacity includes the terminator, the result does not. "abc" needs at least 4 and reports 3.
template <class Char>
LONG DeliverName(const std::basic_string<Char>& name, Char* out, LPDWORD length) {
    if (out == nullptr || length == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Unlike DeliverData, this leaves the length as it was, so the caller does not learn the size
    // needed; QueryInfo gives the longest one.
    if (*length < name.size() + 1)
        return ERROR_MORE_DATA;
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(Char));
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// Tries to find the key in a read transaction and turns to a write transaction only when it is
// missing. The handle is added to the table once either has succeeded, so a failed call leaves no
// entry behind.
template <class Form>
LONG CreateKey(HKEY key, const typename Form::Char* subKey, REGSAM access, PHKEY result,
               LPDWORD disposition) {
    // After this check the result is cleared, so the failures further down leave a null handle and
    // not an undefined one.
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target target;
    if (LONG r = Resolve(key, target); r != ERROR_SUCCESS)
        return r;
    const std::string path = Form::Name(subKey);
    OpenKey opened{0, access, 0};
    bool created = false;
    // Most calls find the key; only a missing one needs the write lock.
    LONG r = Store().Read([&](StoreTransaction& tx) {
        KeyId base = 0;
        if (LONG e = KeyOf(tx, target, base); e != ERROR_SUCCESS)
            return e;
        // Taken in the same transaction as the id, so that the two belong together.
        opened.generation = tx.Generation();
        return tx.FindKey(base, path, opened.id);
    });
    if (r == ERROR_FILE_NOT_FOUND) {
        // Checked only now, so a handle without this right can still be used to open a subkey that
        // exists.
        if (!Allows(target, KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        // Another process may have changed the store between the two transactions. The base key
        // and the generation are therefore fetched again, and created tells whether this call made
        // the key.
        r = Store().Write([&](StoreTransaction& tx) {
            KeyId base = 0;
            if (LONG e = KeyOf(tx, target, base); e != ERROR_SUCCESS)
                return e;
            opened.generation = tx.Generation();
            return tx.CreateKey(base, path, opened.id, created);
        });
    }
    if (r != ERROR_SUCCESS)
        return r;
    *result = Handles().Add(opened);
    if (disposition != nullptr)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// The reading half of CreateKey: a missing key stays ERROR_FILE_NOT_FOUND. The new handle carries
// the access asked for, not that of the parent. A null or empty subKey gives a second handle to
// the same key, which must be closed on its own.
template <class Form>
LONG OpenKeyAt(HKEY key, const typename Form::Char* subKey, REGSAM access, PHKEY result) {
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Target target;
    if (LONG r = Resolve(key, target); r != ERROR_SUCCESS)
        return r;
    const std::string path = Form::Name(subKey);
    OpenKey opened{0, access, 0};
    LONG r = Store().Read([&](StoreTransaction& tx) {
        KeyId base = 0;
        if (LONG e = KeyOf(tx, target, base); e != ERROR_SUCCESS)
            return e;
        opened.generation = tx.Generation();
        return tx.FindKey(base, path, opened.id);
    });
    if (r != ERROR_SUCCESS)
        return r;
    *result = Handles().Add(opened);
    return ERROR_SUCCESS;
}

template <class Form>
LONG SetValue(HKEY key, const typename Form::Char* name, DWORD type, const BYTE* data, DWORD size) {
    Target target;
    if (LONG r = ResolveFor(key, KEY_SET_VALUE, target); r != ERROR_SUCCESS)
        return r;
    // Null data is accepted with size 0 and stores an empty value.
    if (data == nullptr && size != 0)
        return ERROR_INVALID_PARAMETER;
    const std::string valueName = Form::Name(name);
    std::string bytes;
    // Text is brought to UTF-8 before it is stored, so a value written through a W function can be
    // read through an A function and the reverse. Other types keep their bytes exactly.
    if (IsStringType(type))
        bytes = data != nullptr ? Form::DataToText(data, size) : std::string();
    else if (data != nullptr)
        bytes.assign(reinterpret_cast<const char*>(data), size);
    return WriteAt(target, [&](StoreTransaction& tx, KeyId id) {
        return tx.SetValue(id, valueName, type, bytes);
    });
}

template <class Form>
LONG QueryValue(HKEY key, const typename Form::Char* name, LPDWORD type, LPBYTE data,
                LPDWORD size) {
    Target target;
    if (LONG r = ResolveFor(key, KEY_QUERY_VALUE, target); r != ERROR_SUCCESS)
        return r;
    if (data != nullptr && size == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::string valueName = Form::Name(name);
    // Filled inside the transaction; conversion and copying to the caller come after it, when the
    // store is no longer held.
    StoredValue value;
    LONG r = ReadAt(
        target, [&](StoreTransaction& tx, KeyId id) { return tx.GetValue(id, valueName, value); });
    if (r != ERROR_SUCCESS)
        return r;
    // Set before the data is delivered, so the type is known even when the buffer is too small.
    // QueryDefaultText depends on that after ERROR_MORE_DATA.
    if (type != nullptr)
        *type = value.type;
    return DeliverData(Outgoing<Form>(value), data, size);
}

// Deleting a value counts as a change to its key and needs KEY_SET_VALUE. A null name deletes the
// default value.
template <class Form> LONG DeleteValue(HKEY key, const typename Form::Char* name) {
    Target target;
    if (LONG r = ResolveFor(key, KEY_SET_VALUE, target); r != ERROR_SUCCESS)
        return r;
    const std::string valueName = Form::Name(name);
    return WriteAt(target,
                   [&](StoreTransaction& tx, KeyId id) { return tx.DeleteValue(id, valueName); });
}

template <class Form> LONG DeleteKey(HKEY key, const typename Form::Char* subKey, bool tree) {
    Target target;
    if (LONG r = ResolveFor(key, kAnyWrite, target); r != ERROR_SUCCESS)
        return r;
    // Null is allowed for a tree deletion alone, where it means the contents of the key and not
    // the key.
    if (subKey == nullptr && !tree)
        return ERROR_INVALID_PARAMETER;
    const std::string path = Form::Name(subKey);
    return WriteAt(target, [&](StoreTransaction& tx, KeyId id) {
        // Empties the key but keeps it, so the caller's handle stays usable.
        if (subKey == nullptr)
            return tx.ClearKey(id);
        // An empty path would name the key itself.
        KeyId found = 0;
        if (LONG e = tx.FindKey(id, path, found); e != ERROR_SUCCESS)
            return e;
        // Comparing ids instead of testing for an empty string catches whatever path leads back to
        // the key itself.
        if (found == id)
            return static_cast<LONG>(ERROR_INVALID_PARAMETER);
        return tx.DeleteKey(id, path, tree);
    });
}

template <class Form>
LONG QueryInfo(HKEY key, LPDWORD classLength, LPDWORD subKeys, LPDWORD maxSubKeyLength,
               LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
               LPDWORD maxValueLength, LPDWORD securityDescriptor) {
    Target target;
    if (LONG r = ResolveFor(key, KEY_QUERY_VALUE, target); r != ERROR_SUCCESS)
        return r;
    std::vector<StoredKey> keys;
    std::vector<StoredValue> stored;
    // Both lists come from one transaction, so the counts and the maxima describe the same state.
    LONG r = ReadAt(target, [&](StoreTransaction& tx, KeyId id) {
        if (LONG e = tx.Subkeys(id, keys); e != ERROR_SUCCESS)
            return e;
        return tx.Values(id, stored);
    });
    if (r != ERROR_SUCCESS)
        return r;
    // Measured in the caller's form. Names count characters without the terminator, so a buffer
    // for DeliverName needs one more; data counts bytes, with the terminator for text. A name made
    // of one accented letter that takes two bytes in UTF-8 counts 2 for Narrow and 1 for Wide.
    DWORD longestKey = 0, longestName = 0, longestData = 0;
    for (const StoredKey& k : keys)
        longestKey = std::max<DWORD>(longestKey, Form::NameOut(k.name).size());
    for (const StoredValue& v : stored) {
        longestName = std::max<DWORD>(longestName, Form::NameOut(v.name).size());
        longestData = std::max<DWORD>(longestData, Outgoing<Form>(v).size());
    }
    // Classes are not stored, so their lengths are reported as zero.
    if (classLength != nullptr)
        *classLength = 0;
    if (subKeys != nullptr)
        *subKeys = static_cast<DWORD>(keys.size());
    if (maxSubKeyLength != nullptr)
        *maxSubKeyLength = longestKey;
    if (maxClassLength != nullptr)
        *maxClassLength = 0;
    if (values != nullptr)
        *values = static_cast<DWORD>(stored.size());
    if (maxValueNameLength != nullptr)
        *maxValueNameLength = longestName;
    if (maxValueLength != nullptr)
        *maxValueLength = longestData;
    if (securityDescriptor != nullptr)
        *securityDescriptor = 0;
    return ERROR_SUCCESS;
}

template <class Form>
LONG EnumValue(HKEY key, DWORD index, typename Form::Char* name, LPDWORD nameLength, LPDWORD type,
               LPBYTE data, LPDWORD size) {
    Target target;
    if (LONG r = ResolveFor(key, KEY_QUERY_VALUE, target); r != ERROR_SUCCESS)
        return r;
    if (name == nullptr || nameLength == nullptr || (data != nullptr && size == nullptr))
        return ERROR_INVALID_PARAMETER;
    StoredValue value;
    // Each call is a transaction of its own, so an index is good only while no values are added or
    // removed between calls. A loop that deletes as it goes must allow for the shift.
    LONG r = ReadAt(target,
                    [&](StoreTransaction& tx, KeyId id) { return tx.ValueAt(id, index, value); });
    if (r != ERROR_SUCCESS)
        return r;
    // On success *nameLength drops from the capacity to the length of the name: 16 becomes 3 for
    // "abc", and a repeat with 3 would fail. Callers must set it back before each call. If the
    // name does not fit, type and data are left untouched.
    if (LONG e = DeliverName(Form::NameOut(value.name), name, nameLength); e != ERROR_SUCCESS)
        return e;
    if (type != nullptr)
        *type = value.type;
    return DeliverData(Outgoing<Form>(value), data, size);
}

// Asks for KEY_ENUMERATE_SUB_KEYS, while listing values needs KEY_QUERY_VALUE; KEY_READ contains
// both.
template <class Form>
LONG EnumKey(HKEY key, DWORD index, typename Form::Char* name, LPDWORD nameLength,
             LPDWORD classLength) {
    Target target;
    if (LONG r = ResolveFor(key, KEY_ENUMERATE_SUB_KEYS, target); r != ERROR_SUCCESS)
        return r;
    StoredKey found;
    LONG r = ReadAt(target,
                    [&](StoreTransaction& tx, KeyId id) { return tx.SubkeyAt(id, index, found); });
    if (r != ERROR_SUCCESS)
        return r;
    if (classLength != nullptr)
        *classLength = 0;
    return DeliverName(Form::NameOut(found.name), name, nameLength);
}

} // namespace
} // namespace zk3x::settings

using zk3x::settings::Narrow;
using zk3x::settings::Wide;
namespace s = zk3x::settings;

// The class, the options and the security attributes are accepted but have no effect on the key.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    return s::CreateKey<Narrow>(key, subKey, access, result, disposition);
}
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    return s::CreateKey<Wide>(key, subKey, access, result, disposition);
}
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return s::OpenKeyAt<Narrow>(key, subKey, access, result);
}
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result) {
    return s::OpenKeyAt<Wide>(key, subKey, access, result);
}
// Drops the table entry and does not touch the store, so other handles to the same key stay valid.
LSTATUS RegCloseKey(HKEY key) {
    if (s::RootName(key) != nullptr)
        return ERROR_SUCCESS; // predefined handles are never really open
    return s::Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return s::SetValue<Narrow>(key, name, type, data, size);
}
// The size is in bytes, not in characters, and should count the terminator.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return s::SetValue<Wide>(key, name, type, data, size);
}
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    return s::QueryValue<Narrow>(key, name, type, data, size);
}
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    return s::QueryValue<Wide>(key, name, type, data, size);
}
namespace {

// Reads the default value of a key, or of its subkey when one is named, as text. It is built on
// the exported functions, so their access checks and size rules apply here too.
template <typename Char>
LSTATUS QueryDefaultText(HKEY key, const Char* subKey, Char* data, LONG* size) {
    // Stays the caller's own handle unless a subkey is opened. hasSubKey records which case holds,
    // so that only a handle opened here is closed.
    HKEY opened = key;
    const bool hasSubKey = subKey != nullptr && subKey[0] != 0;
    if (hasSubKey) {
        LSTATUS status;
        // The branch not taken is discarded at compile time; it would not compile, since its
        // function expects the other character type.
        if constexpr (sizeof(Char) == 1)
            status = RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE, &opened);
        else
            status = RegOpenKeyExW(key, subKey, 0, KEY_QUERY_VALUE, &opened);
        if (status != ERROR_SUCCESS)
            return status;
    }
    DWORD type = 0;
    // The caller's size is signed. A negative one counts as no room: cast directly, -1 would
    // become a capacity of 4294967295 bytes.
    DWORD bytes = data != nullptr && size != nullptr && *size > 0 ? static_cast<DWORD>(*size) : 0;
    LSTATUS status;
    if constexpr (sizeof(Char) == 1)
        status = RegQueryValueExA(opened, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data),
                                  &bytes);
    else
        status = RegQueryValueExW(opened, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(data),
                                  &bytes);
    // Closed ahead of the checks below, so that none of their returns can leak the handle.
    if (hasSubKey)
        RegCloseKey(opened);
    // Can only mean a missing value here, because a missing subkey has already returned above.
    if (status == ERROR_FILE_NOT_FOUND) {
        // Never set: the empty string.
        if (size != nullptr) {
            // Even the empty string needs room for its terminator: 1 byte for char,
            // sizeof(wchar_t) for the wide form.
            if (data != nullptr && *size < static_cast<LONG>(sizeof(Char))) {
                *size = sizeof(Char);
                return ERROR_MORE_DATA;
            }
            *size = sizeof(Char);
        }
        if (data != nullptr)
            data[0] = 0;
        return ERROR_SUCCESS;
    }
    // ERROR_MORE_DATA goes on, because the type and the size needed are filled in by then and the
    // caller should get that size.
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA)
        return status;
    // A default value that holds, say, a REG_DWORD is no text and is refused before its size is
    // reported.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    if (size != nullptr)
        *size = static_cast<LONG>(bytes);
    return status;
}

} // namespace

LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LONG* size) {
    return QueryDefaultText(key, subKey, data, size);
}
LSTATUS RegQueryValueW(HKEY key, LPCWSTR subKey, LPWSTR data, LONG* size) {
    return QueryDefaultText(key, subKey, data, size);
}
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
    return s::DeleteValue<Narrow>(key, name);
}
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name) {
    return s::DeleteValue<Wide>(key, name);
}
// The last argument keeps this from being a tree deletion, so a null subKey is refused.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    return s::DeleteKey<Narrow>(key, subKey, false);
}
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return s::DeleteKey<Wide>(key, subKey, false);
}
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) {
    return s::DeleteKey<Narrow>(key, subKey, true);
}
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return s::DeleteKey<Wide>(key, subKey, true);
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptor, FILETIME*) {
    // Must come before QueryInfo, which sets *classLength to 0 and so wipes out the capacity
    // tested here.
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
        keyClass[0] = '\0';
    return s::QueryInfo<Narrow>(key, classLength, subKeys, maxSubKeyLength, maxClassLength, values,
                                maxValueNameLength, maxValueLength, securityDescriptor);
}
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptor, FILETIME*) {
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
        keyClass[0] = L'\0';
    return s::QueryInfo<Wide>(key, classLength, subKeys, maxSubKeyLength, maxClassLength, values,
                              maxValueNameLength, maxValueLength, securityDescriptor);
}
// nameLength counts characters and size counts bytes; the two differ for the wide form.
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD size) {
    return s::EnumValue<Narrow>(key, index, name, nameLength, type, data, size);
}
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD size) {
    return s::EnumValue<Wide>(key, index, name, nameLength, type, data, size);
}
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD,
                      LPSTR keyClass, LPDWORD classLength, FILETIME*) {
    // Done first because EnumKey overwrites *classLength with 0. The class is always the empty
    // string.
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
        keyClass[0] = '\0';
    return s::EnumKey<Narrow>(key, index, name, nameLength, classLength);
}
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD,
                      LPWSTR keyClass, LPDWORD classLength, FILETIME*) {
    if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
        keyClass[0] = L'\0';
    return s::EnumKey<Wide>(key, index, name, nameLength, classLength);
}
