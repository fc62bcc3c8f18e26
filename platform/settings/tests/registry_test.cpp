/*
 * Checks the Reg functions within one process, in their narrow and wide forms, against the
 * behaviour callers expect of the Windows registry: name matching, ordering, types, buffer sizes,
 * access rights, limits, deletion and handle errors. The fixture's Create makes a key below
 * HKEY_CURRENT_USER, the Set helpers write to its handle, and the tests read back through the
 * query and enumeration calls. Many of those take a size that is capacity on entry and length on
 * return, so the tests set it anew before a call that depends on it.
 */
#include "platform/settings/reg_key.h"
#include "platform/settings/registry.h"
#include "platform/settings/tests/scratch_config.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using zk3x::settings::RegKey;

// Typed LONG like the results these are compared with, so the comparisons don't mix signed and
// unsigned.
constexpr LONG kOk = ERROR_SUCCESS;
constexpr LONG kNotFound = ERROR_FILE_NOT_FOUND;
constexpr LONG kMoreData = ERROR_MORE_DATA;
constexpr LONG kNoMore = ERROR_NO_MORE_ITEMS;
constexpr LONG kDenied = ERROR_ACCESS_DENIED;
constexpr LONG kBadHandle = ERROR_INVALID_HANDLE;

class Registry : public zk3x::settings::testing::ScratchConfig {
protected:
    // Uses EXPECT because ASSERT needs a function returning void; after a failure the test goes on
    // with whatever `key` holds. Callers that drop the result just want the key to exist.
    RegKey Create(const char* path, DWORD* disposition = nullptr) {
        RegKey key;
        EXPECT_EQ(key.Create(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS, disposition), kOk) << path;
        return key;
    }
    // Returns the code instead of checking it, so that tests can also expect a refusal.
    static LONG SetDword(HKEY key, const char* name, DWORD value) {
        return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                              sizeof(value));
    }
    // The size counts the closing NUL, so "x" is sent as 2 bytes.
    static LONG SetText(HKEY key, const char* name, const std::string& text, DWORD type = REG_SZ) {
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    // Walks the indexes from 0 until the call reports an error, and returns the names in the order
    // given.
    static std::vector<std::string> ValueNames(HKEY key) {
        std::vector<std::string> names;
        for (DWORD i = 0;; ++i) {
            char name[256];
            // Reset on each round, since the call replaces the capacity with the length of the
            // name.
            DWORD length = sizeof(name);
            const LONG r = RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (r != kOk) {
                // An end for another reason than running out of values fails the test, but the
                // loop stops either way.
                EXPECT_EQ(r, kNoMore);
                break;
            }
            // The length on return leaves out the NUL, although the capacity must have room for
            // it.
            EXPECT_EQ(length, std::strlen(name));
            names.emplace_back(name);
        }
        return names;
    }
};

// One call creates the whole chain of keys; the disposition speaks of the last key on the path.
TEST_F(Registry, CreateMakesParentsAndTellsWhetherTheKeyExisted) {
    DWORD disposition = 0;
    RegKey first = Create("Software\\KORVEL Corporation\\SornaFWService\\Settings", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    Create("Software\\KORVEL Corporation\\SornaFWService\\Settings", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    RegKey parent;
    EXPECT_EQ(parent.Open(HKEY_CURRENT_USER, "Software\\KORVEL Corporation", KEY_READ), kOk);
    RegKey missing;
    EXPECT_EQ(missing.Open(HKEY_CURRENT_USER, "Software\\Nobody", KEY_READ), kNotFound);
    // A failed Open leaves the RegKey empty.
    EXPECT_FALSE(missing);
    // The same path under another root is another key.
    EXPECT_EQ(missing.Open(HKEY_LOCAL_MACHINE, "Software\\KORVEL Corporation", KEY_READ),
              kNotFound);

    struct stat info {};
    ASSERT_EQ(::stat(StorePath().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// RegQueryValue knows no value names or types: it reads the default value of a key, and fails when
// that value isn't text.
TEST_F(Registry, TheOldQueryReadsADefaultValueAsText) {
    // A file class and its open command, as a browser registers them.
    RegKey htm;
    ASSERT_EQ(htm.Create(HKEY_CLASSES_ROOT, ".htm", KEY_ALL_ACCESS), kOk);
    const std::wstring cls = L"htmlfile";
    // A null name addresses the default value. The size is in bytes and includes the NUL.
    ASSERT_EQ(RegSetValueExW(htm.Get(), nullptr, 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(cls.c_str()),
                             static_cast<DWORD>((cls.size() + 1) * sizeof(wchar_t))),
              kOk);
    RegKey bare = Create("Software\\Bare");
    // The empty name is the default value too; here it gets a number, which the old query must
    // refuse.
    ASSERT_EQ(SetDword(bare.Get(), "", 7), kOk);
    // Has no default value at all, which the old query reports as an empty string and not as an
    // error.
    RegKey empty = Create("Software\\Empty");

    // Sizes are bytes of the platform's wide characters.
    constexpr LONG w = sizeof(wchar_t);
    // `size` is what the call must leave behind: the bytes needed on success or when the buffer is
    // too small, and the 260 passed in when the key is missing or the value isn't text. A null
    // `text` means that the buffer isn't compared.
    struct Case {
        HKEY key;
        const wchar_t* subKey;
        LONG capacity; // bytes; 0: ask for the size
        LSTATUS status;
        const wchar_t* text;
        LONG size;
    } cases[] = {
        {HKEY_CLASSES_ROOT, L".htm", 260, kOk, L"htmlfile", 9 * w},
        {HKEY_CLASSES_ROOT, L".HTM", 0, kOk, nullptr, 9 * w},
        {HKEY_CLASSES_ROOT, L".htm", 4 * w, kMoreData, nullptr, 9 * w},
        {htm.Get(), nullptr, 260, kOk, L"htmlfile", 9 * w},
        {HKEY_CLASSES_ROOT, L".missing", 260, kNotFound, nullptr, 260},
        {HKEY_CURRENT_USER, L"Software\\Empty", 260, kOk, L"", w},
        {HKEY_CURRENT_USER, L"Software\\Bare", 260, ERROR_INVALID_DATA, nullptr, 260},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so that the row expecting an empty text shows that the call really
        // wrote one.
        wchar_t buffer[130] = L"unchanged";
        LONG size = c.capacity;
        // Capacity 0 is passed as a null buffer, which asks for the size and succeeds. A real
        // buffer of 4 characters for the 9 needed gives ERROR_MORE_DATA instead.
        EXPECT_EQ(RegQueryValueW(c.key, c.subKey, c.capacity ? buffer : nullptr, &size), c.status)
            << (c.subKey ? c.subKey : L"(key)");
        EXPECT_EQ(size, c.size) << (c.subKey ? c.subKey : L"(key)");
        if (c.text != nullptr) {
            EXPECT_STREQ(buffer, c.text);
        }
    }
    char narrow[32] = {};
    LONG size = sizeof narrow;
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, ".htm", narrow, &size), kOk);
    EXPECT_STREQ(narrow, "htmlfile");
    // The narrow form counts bytes of narrow text: 8 letters and the NUL.
    EXPECT_EQ(size, 9);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    RegKey key = Create("Software\\Korvel\\Settings");
    RegKey same;
    // Opens through another spelling, so `same` and `key` are two handles on one key.
    ASSERT_EQ(same.Open(HKEY_CURRENT_USER, "SOFTWARE\\korvel\\SETTINGS", KEY_ALL_ACCESS), kOk);
    ASSERT_EQ(SetDword(same.Get(), "CurrentSamplerate", 44100), kOk);
    ASSERT_EQ(SetDword(key.Get(), "CURRENTSAMPLERATE", 96000), kOk);
    // Two writes in different case made one value, and the second didn't change how the name is
    // spelled.
    EXPECT_EQ(ValueNames(key.Get()), std::vector<std::string>{"CurrentSamplerate"});
    DWORD value = 0, size = sizeof(value);
    ASSERT_EQ(RegQueryValueExA(key.Get(), "currentsamplerate", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&value), &size),
              kOk);
    EXPECT_EQ(value, 96000u);

    RegKey software;
    ASSERT_EQ(software.Open(HKEY_CURRENT_USER, "software", KEY_READ), kOk);
    char name[64];
    DWORD length = sizeof(name);
    ASSERT_EQ(RegEnumKeyExA(software.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              kOk);
    // Enumeration gives the spelling from the key's creation, not the one it was last opened with.
    EXPECT_STREQ(name, "Korvel");
    // Letters beyond ASCII fold too.
    ASSERT_EQ(SetText(key.Get(), "Größe", "x"), kOk);
    // Folding goes letter by letter: Ö matches ö, but ß doesn't become SS, so this is a different
    // name while the next one matches.
    EXPECT_EQ(RegQueryValueExA(key.Get(), "GRÖSSE", nullptr, nullptr, nullptr, nullptr), kNotFound);
    EXPECT_EQ(RegQueryValueExA(key.Get(), "GRÖßE", nullptr, nullptr, nullptr, nullptr), kOk);
}

TEST_F(Registry, ValuesEnumerateInCreationOrder) {
    RegKey key = Create("Order");
    for (const char* name : {"Zeta", "alpha", "Mid", "Beta"})
        ASSERT_EQ(SetDword(key.Get(), name, 1), kOk);
    ASSERT_EQ(SetDword(key.Get(), "ALPHA", 2), kOk); // rewriting keeps the place
    ASSERT_EQ(RegDeleteValueA(key.Get(), "Mid"), kOk);
    ASSERT_EQ(SetDword(key.Get(), "mid", 3), kOk); // a new value goes last
    // "alpha" kept its place and its spelling through the rewrite. "mid" was deleted first, so it
    // counts as new: it goes last, in its new spelling.
    EXPECT_EQ(ValueNames(key.Get()), (std::vector<std::string>{"Zeta", "alpha", "Beta", "mid"}));
    EXPECT_EQ(RegDeleteValueA(key.Get(), "Mid"), kOk);
    // The first delete found "mid" under another spelling; the second has nothing left to delete.
    EXPECT_EQ(RegDeleteValueA(key.Get(), "Mid"), kNotFound);
}

// Writes the whole table before reading any of it, so an entry that disturbed another would show.
TEST_F(Registry, EveryTypeReadsBackAsWritten) {
    RegKey key = Create("Types");
    struct Case {
        const char* name;
        DWORD type;
        std::string bytes; // as written
        std::string read;  // as read back
    };
    // The length is given because a string built from the literal alone would end at the first
    // zero byte. These are the bytes of 10, lowest first.
    const std::string dword("\x0a\x00\x00\x00", 4);
    const std::vector<Case> cases = {
        {"Dword", REG_DWORD, dword, dword},
        {"Text", REG_SZ, std::string("Midnight Blue\0", 14), std::string("Midnight Blue\0", 14)},
        // A string written without its NUL reads back with one.
        {"Bare", REG_SZ, "abc", std::string("abc\0", 4)},
        {"Empty", REG_SZ, "", std::string("\0", 1)},
        {"Expand", REG_EXPAND_SZ, std::string("%systemroot%\\notepad.exe\0", 25),
         std::string("%systemroot%\\notepad.exe\0", 25)},
        {"Binary", REG_BINARY, std::string("\x00\x01\xff\x00", 4),
         std::string("\x00\x01\xff\x00", 4)},
        {"NoBytes", REG_BINARY, "", ""},
        {"Nothing", REG_NONE, "", ""},
        {"", REG_SZ, std::string("default\0", 8), std::string("default\0", 8)},
    };
    // The sizes come from the byte strings, so a string type can be written with or without its
    // NUL.
    for (const Case& c : cases)
        ASSERT_EQ(RegSetValueExA(key.Get(), c.name, 0, c.type,
                                 reinterpret_cast<const BYTE*>(c.bytes.data()),
                                 static_cast<DWORD>(c.bytes.size())),
                  kOk)
            << c.name;
    for (const Case& c : cases) {
        // 99 is none of the types in the table, so a call that left the type unset would be
        // noticed.
        DWORD type = 99, size = 0;
        // Without a data buffer the call just reports type and size, and succeeds.
        ASSERT_EQ(RegQueryValueExA(key.Get(), c.name, nullptr, &type, nullptr, &size), kOk);
        EXPECT_EQ(type, c.type) << c.name;
        // The size already counts a NUL that had to be added: "abc" was written as 3 bytes and is
        // announced as 4.
        ASSERT_EQ(size, c.read.size()) << c.name;
        // Exactly as large as announced, so the second query also proves that the announced size
        // is enough.
        std::string data(size, '?');
        ASSERT_EQ(RegQueryValueExA(key.Get(), c.name, nullptr, &type,
                                   reinterpret_cast<BYTE*>(data.data()), &size),
                  kOk);
        EXPECT_EQ(data, c.read) << c.name;
    }
    // The unnamed default value answers to null and to the empty name.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key.Get(), nullptr, nullptr, nullptr, nullptr, &size), kOk);
    // "default" has 7 letters, and its NUL makes 8.
    EXPECT_EQ(size, 8u);
}

// Both forms work on the same stored text, so sizes differ between them: each form counts in bytes
// of its own encoding.
TEST_F(Registry, WideFormsReadWhatTheNarrowFormsWroteAndBack) {
    RegKey key = Create("Software\\Wide");
    ASSERT_EQ(SetText(key.Get(), "Caption", "Lautstärke"), kOk);
    HKEY wide = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\wide", 0, KEY_ALL_ACCESS, &wide), kOk);
    RegKey owner(wide);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueExW(wide, L"caption", nullptr, &type, nullptr, &size), kOk);
    EXPECT_EQ(type, REG_SZ);
    // 10 letters and the NUL, times the size of a wide character: 44 bytes when that is 4. As
    // UTF-8 the same text takes 12, since ä needs two bytes.
    EXPECT_EQ(size, (std::wcslen(L"Lautstärke") + 1) * sizeof(wchar_t));
    std::wstring text(size / sizeof(wchar_t), L'?');
    ASSERT_EQ(RegQueryValueExW(wide, L"caption", nullptr, &type,
                               reinterpret_cast<BYTE*>(text.data()), &size),
              kOk);
    // The length 11 takes in the literal's NUL, because the call has written one into `text` as
    // well.
    EXPECT_EQ(text, std::wstring(L"Lautstärke", 11));

    const std::wstring written = L"Ω mixer";
    ASSERT_EQ(RegSetValueExW(wide, L"Wide name ü", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(written.c_str()),
                             static_cast<DWORD>((written.size() + 1) * sizeof(wchar_t))),
              kOk);
    char narrow[64];
    DWORD narrowSize = sizeof(narrow);
    // The name was written in wide letters and in other case; it is found from UTF-8 all the same.
    ASSERT_EQ(RegQueryValueExA(key.Get(), "WIDE NAME Ü", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(narrow), &narrowSize),
              kOk);
    EXPECT_STREQ(narrow, "Ω mixer");
    // strlen counts bytes: Ω takes two, so the text has 8 and the size is 9.
    EXPECT_EQ(narrowSize, std::strlen("Ω mixer") + 1);

    wchar_t name[8];
    // Name lengths count characters, not bytes. Index 1 has an 11-letter name and needs 12 with
    // its NUL, so 8 is too few and 16 is enough.
    DWORD nameLength = 8;
    EXPECT_EQ(RegEnumValueW(wide, 1, name, &nameLength, nullptr, nullptr, nullptr, nullptr),
              kMoreData);
    wchar_t longName[16];
    nameLength = 16;
    ASSERT_EQ(RegEnumValueW(wide, 1, longName, &nameLength, nullptr, nullptr, nullptr, nullptr),
              kOk);
    EXPECT_EQ(std::wstring(longName), L"Wide name ü");
    EXPECT_EQ(nameLength, 11u);
}

TEST_F(Registry, WideFormsForKeys) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Quorvin Electronic GmbH\\Cool Colors",
                              0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              kOk);
    RegKey colors(key);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    // Created in an order that isn't alphabetical, so the enumeration below can't pass by giving
    // back creation order.
    for (const wchar_t* name : {L"User sets", L"Default sets", L"Ünicode"}) {
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExW(key, name, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
                  kOk);
        RegCloseKey(sub);
    }
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[32];
        DWORD length = 32;
        // The loop ends at the first error of whatever kind; a wrong end shows in the comparison
        // of the names.
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != kOk)
            break;
        EXPECT_EQ(length, std::wcslen(name));
        names.emplace_back(name);
    }
    // Subkeys come in name order, letter case aside.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Default sets", L"User sets", L"Ünicode"}));
    DWORD maxKey = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, &maxKey, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              kOk);
    // The longest name is "Default sets" with 12 characters, the NUL not counted.
    EXPECT_EQ(maxKey, 12u);
    EXPECT_EQ(RegDeleteKeyW(key, L"ünicode"), kOk);
    // "User sets" and "Default sets" are still there, so the plain delete would be refused; the
    // tree delete takes them along.
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, L"software\\quorvin electronic gmbh"), kOk);
    EXPECT_EQ(
        RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quorvin Electronic GmbH", 0, KEY_READ, &key),
        kNotFound);
}

// Covers the edges of the capacity rules: one too small, exactly enough, and no size at all.
TEST_F(Registry, SmallBuffersGetMoreDataWithTheSizeNeeded) {
    RegKey key = Create("Capacity");
    const std::string set(24, '\x5a');
    ASSERT_EQ(RegSetValueExA(key.Get(), "Set", 0, REG_BINARY,
                             reinterpret_cast<const BYTE*>(set.data()), 24),
              kOk);
    BYTE buffer[32];
    // A capacity of 0 with a real buffer is a buffer that is too small, not a question for the
    // size. In the three cases the call reports the 24 bytes needed.
    for (DWORD capacity : {0u, 12u, 23u}) {
        DWORD size = capacity;
        EXPECT_EQ(RegQueryValueExA(key.Get(), "Set", nullptr, nullptr, buffer, &size), kMoreData);
        EXPECT_EQ(size, 24u);
    }
    DWORD size = 24;
    EXPECT_EQ(RegQueryValueExA(key.Get(), "Set", nullptr, nullptr, buffer, &size), kOk);
    // A data buffer without a size is refused, since the call couldn't know how much fits.
    EXPECT_EQ(RegQueryValueExA(key.Get(), "Set", nullptr, nullptr, buffer, nullptr),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));

    // A name of 3 characters needs room for 4.
    char name[4];
    DWORD length = 3;
    EXPECT_EQ(RegEnumValueA(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              kMoreData);
    length = 4;
    // The name now fits, but its data don't: 10 bytes for the 24 needed.
    size = 10;
    EXPECT_EQ(RegEnumValueA(key.Get(), 0, name, &length, nullptr, nullptr, buffer, &size),
              kMoreData);
    EXPECT_EQ(size, 24u);
    length = 4;
    // The key has one value, so index 1 is already past the end.
    EXPECT_EQ(RegEnumValueA(key.Get(), 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              kNoMore);

    RegKey sub = Create("Capacity\\Subkey");
    // "Subkey" has 6 letters, so 6 leaves no room for the NUL and 7 is just enough.
    length = 6;
    char keyName[8];
    EXPECT_EQ(RegEnumKeyExA(key.Get(), 0, keyName, &length, nullptr, nullptr, nullptr, nullptr),
              kMoreData);
    length = 7;
    EXPECT_EQ(RegEnumKeyExA(key.Get(), 0, keyName, &length, nullptr, nullptr, nullptr, nullptr),
              kOk);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(RegEnumKeyExA(key.Get(), 1, keyName, &length, nullptr, nullptr, nullptr, nullptr),
              kNoMore);
}

TEST_F(Registry, InfoCountsSubkeysAndValuesWithTheLongestNames) {
    // The names and data below are chosen so that the longest of each kind is known.
    RegKey key = Create("Info");
    Create("Info\\Short");
    Create("Info\\A longer name");
    ASSERT_EQ(SetDword(key.Get(), "Level LineMaster Left", 0), kOk);
    ASSERT_EQ(SetText(key.Get(), "Text", "0123456789"), kOk);
    DWORD subKeys = 0, maxKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, &maxKey, nullptr,
                               &values, &maxName, &maxData, nullptr, nullptr),
              kOk);
    EXPECT_EQ(subKeys, 2u);
    // "A longer name" has 13 characters; "Short" has 5.
    EXPECT_EQ(maxKey, 13u);
    EXPECT_EQ(values, 2u);
    // "Level LineMaster Left" has 21 characters, without a NUL.
    EXPECT_EQ(maxName, 21u);
    // Data sizes do count the NUL: 10 digits and 1 make 11, more than the 4 bytes of the number.
    EXPECT_EQ(maxData, 11u);
    ASSERT_EQ(RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, &maxData, nullptr, nullptr),
              kOk);
    // The wide form reports the size its own callers need, so the same 11 characters are counted
    // in wide ones.
    EXPECT_EQ(maxData, 11 * sizeof(wchar_t));
}

// The rights asked for at opening stay with the handle and limit what it can do, even though the
// key itself was created with full access.
TEST_F(Registry, ReadOnlyKeysRefuseWrites) {
    Create("Guarded");
    RegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, "Guarded", KEY_READ), kOk);
    EXPECT_EQ(SetDword(key.Get(), "X", 1), kDenied);
    // "X" doesn't exist, yet the answer is denied and not missing: the rights are checked first.
    EXPECT_EQ(RegDeleteValueA(key.Get(), "X"), kDenied);
    HKEY child = nullptr;
    EXPECT_EQ(RegCreateKeyExA(key.Get(), "Child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                              nullptr),
              kDenied);
    // A refused create must leave the caller's handle untouched.
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(RegDeleteTreeA(key.Get(), nullptr), kDenied);
    RegKey writeOnly;
    ASSERT_EQ(writeOnly.Open(HKEY_CURRENT_USER, "Guarded", KEY_WRITE), kOk);
    // KEY_WRITE doesn't include reading, so the query is refused in the same way, again for a
    // value that doesn't exist.
    EXPECT_EQ(RegQueryValueExA(writeOnly.Get(), "X", nullptr, nullptr, nullptr, nullptr), kDenied);
}

// Tests both sides of each limit: the largest allowed size works and one more is refused.
TEST_F(Registry, NamesAndNestingHaveTheLimitsOfTheRegistry) {
    RegKey key;
    const std::string longest(255, 'k');
    // The limit of 255 holds for one key name, not for the path: "Software\" in front doesn't
    // count towards it.
    EXPECT_EQ(key.Create(HKEY_CURRENT_USER, ("Software\\" + longest).c_str(), KEY_ALL_ACCESS), kOk);
    RegKey tooLong;
    EXPECT_EQ(
        tooLong.Create(HKEY_CURRENT_USER, ("Software\\" + longest + "k").c_str(), KEY_ALL_ACCESS),
        static_cast<LONG>(ERROR_INVALID_PARAMETER));
    const DWORD one = 1;
    const auto* data = reinterpret_cast<const BYTE*>(&one);
    EXPECT_EQ(RegSetValueExA(key.Get(), std::string(16383, 'v').c_str(), 0, REG_DWORD, data, 4),
              kOk);
    // 16383 characters are the most a value name can have.
    EXPECT_EQ(RegSetValueExA(key.Get(), std::string(16384, 'v').c_str(), 0, REG_DWORD, data, 4),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));

    // 512 levels below the root, and not one more, in one call or step by step.
    std::string path = "Software";
    // "Software" is level 1, and the loop adds 511 more, which makes 512.
    for (int level = 2; level <= 512; ++level)
        path += "\\d";
    RegKey deepest;
    ASSERT_EQ(deepest.Create(HKEY_CURRENT_USER, path.c_str(), KEY_ALL_ACCESS), kOk);
    RegKey deeper;
    // The new name is a single step, but the depth is counted from the root and not from the
    // handle, so this would be level 513.
    EXPECT_EQ(deeper.Create(deepest.Get(), "one-more", KEY_ALL_ACCESS),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(deeper.Create(HKEY_CURRENT_USER, (path + "\\x").c_str(), KEY_ALL_ACCESS),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
}

// Follows one handle, `leaf`, through the deletion and re-creation of its key, and then compares
// the plain delete with the tree delete.
TEST_F(Registry, DeletingKeys) {
    RegKey top = Create("Tree");
    RegKey leaf = Create("Tree\\Branch\\Leaf");
    ASSERT_EQ(SetDword(leaf.Get(), "V", 1), kOk);
    // A key with subkeys needs the tree delete.
    EXPECT_EQ(RegDeleteKeyA(top.Get(), "Branch"), kDenied);
    // The path may lead through several levels; just the last key on it is deleted, and "Branch"
    // stays.
    EXPECT_EQ(RegDeleteKeyA(top.Get(), "Branch\\Leaf"), kOk);
    EXPECT_EQ(SetDword(leaf.Get(), "V", 2), static_cast<LONG>(ERROR_KEY_DELETED));
    // A new key of the same name is not the old handle's key.
    RegKey again = Create("Tree\\Branch\\Leaf");
    // The re-created key starts empty; the old value V didn't come back with the name.
    EXPECT_EQ(RegQueryValueExA(again.Get(), "V", nullptr, nullptr, nullptr, nullptr), kNotFound);
    // A handle stands for the key it was opened on, not for its path, so it stays dead although
    // the path exists again.
    EXPECT_EQ(SetDword(leaf.Get(), "V", 2), static_cast<LONG>(ERROR_KEY_DELETED));

    ASSERT_EQ(SetDword(top.Get(), "Own", 1), kOk);
    // Deletes "Branch" itself together with "Leaf" below it, unlike the call with a null name
    // further down.
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "TREE\\branch"), kOk);
    RegKey gone;
    EXPECT_EQ(gone.Open(HKEY_CURRENT_USER, "Tree\\Branch", KEY_READ), kNotFound);
    // The tree delete stopped at the key named: the parent's own value is still there.
    EXPECT_EQ(RegQueryValueExA(top.Get(), "Own", nullptr, nullptr, nullptr, nullptr), kOk);
    Create("Tree\\Other");
    EXPECT_EQ(RegDeleteTreeA(top.Get(), nullptr), kOk); // empties the key, keeps it
    // Start at 9, so that the zeros below must come from the call.
    DWORD subKeys = 9, values = 9;
    ASSERT_EQ(RegQueryInfoKeyA(top.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               &values, nullptr, nullptr, nullptr, nullptr),
              kOk);
    EXPECT_EQ(subKeys + values, 0u);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Tree\\Missing"), kNotFound);
}

TEST_F(Registry, BadHandlesAreRefused) {
    HKEY key = nullptr;
    // This root has a handle value of its own but no key in the store, so opening, creating and
    // writing are refused as a bad handle.
    EXPECT_EQ(RegOpenKeyExA(HKEY_PERFORMANCE_DATA, nullptr, 0, KEY_READ, &key), kBadHandle);
    EXPECT_EQ(RegCreateKeyExA(HKEY_PERFORMANCE_DATA, "X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              kBadHandle);
    EXPECT_EQ(RegSetValueExA(HKEY_PERFORMANCE_DATA, "X", 0, REG_NONE, nullptr, 0), kBadHandle);
    // Release takes the raw handle out of the RegKey, so that the test can close it itself and
    // then go on using it.
    HKEY stale = Create("Closed").Release();
    ASSERT_EQ(RegCloseKey(stale), kOk);
    // A closed handle is no longer known, so closing it again is an error with no other effect.
    EXPECT_EQ(RegCloseKey(stale), kBadHandle);
    EXPECT_EQ(RegQueryValueExA(stale, "X", nullptr, nullptr, nullptr, nullptr), kBadHandle);
    EXPECT_EQ(RegQueryValueExA(nullptr, "X", nullptr, nullptr, nullptr, nullptr), kBadHandle);
    // Every root is there, and can't be deleted.
    for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS,
                      HKEY_CURRENT_CONFIG}) {
        // Writing straight to the predefined handle shows that the root exists without having been
        // created or opened first.
        EXPECT_EQ(SetDword(root, "RootValue", 1), kOk);
        EXPECT_EQ(RegDeleteValueA(root, "RootValue"), kOk);
    }
}

// The threads race to create the same key as well, and each of them must get it, whichever comes
// first.
TEST_F(Registry, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kThreads = 4, kValues = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread has its own handle; what they share is the key and the store behind it.
            RegKey key;
            ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Threads", KEY_ALL_ACCESS), kOk);
            for (int i = 0; i < kValues; ++i)
                ASSERT_EQ(SetDword(key.Get(),
                                   ("T" + std::to_string(t) + "." + std::to_string(i)).c_str(),
                                   static_cast<DWORD>(i)),
                          kOk);
        });
    // Joined before counting, so that the writes are finished.
    for (auto& th : threads)
        th.join();
    RegKey key = Create("Threads");
    // 4 threads with 50 values each make 200. The prefixes T0 to T3 keep the names apart, so a
    // smaller number would mean a lost write.
    EXPECT_EQ(ValueNames(key.Get()).size(), static_cast<std::size_t>(kThreads * kValues));
}

} // namespace
