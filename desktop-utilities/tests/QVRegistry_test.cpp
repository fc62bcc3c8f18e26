/*
 * Exercises CQVRegistry on a real key: choosing the key, then writing, reading, counting, deleting
 * and enumerating values. The fixture points registry_ at one fixed key before each test, and
 * calls may name a subkey below it as their last argument. Several expectations start from absent
 * subkeys or an empty value list, so the key must hold nothing left over from elsewhere.
 */
#include "desktop-utilities/QVRegistry.h"
#include "tests/support/private_run.h"

#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-registry-test");

constexpr const wchar_t* kColors = L"Software\\Quorvin Electronic GmbH\\Cool Colors";

class QVRegistry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(registry_.SetKey(HKEY_CURRENT_USER, kColors)); }
    CQVRegistry registry_;
};

TEST_F(QVRegistry, StartsUnderTheProgramsOwnKeyAndRefusesForeignRoots) {
    CQVRegistry fresh;
    EXPECT_EQ(fresh.Root(), HKEY_CURRENT_USER);
    EXPECT_EQ(fresh.Path(), L"Software\\Quorvin Electronic GmbH\\desktop_utilities_tests");

    EXPECT_FALSE(registry_.SetKey(HKEY_PERFORMANCE_DATA, L"Other"));
    EXPECT_FALSE(registry_.SetKey(reinterpret_cast<HKEY>(0x1234), L"Other"));
    EXPECT_FALSE(registry_.SetKey(HKEY_LOCAL_MACHINE, nullptr));
    // The three refused calls must leave the earlier root and path in place, so the object still
    // works on its old key.
    EXPECT_EQ(registry_.Root(), HKEY_CURRENT_USER);
    EXPECT_EQ(registry_.Path(), kColors);

    // An overlong path is accepted and cut to 258 characters here, unlike the overlong subkey in
    // WriteBinary, which fails.
    EXPECT_TRUE(registry_.SetKey(HKEY_CURRENT_CONFIG, std::wstring(300, L'k').c_str()));
    EXPECT_EQ(registry_.Path().size(), 258u);
}

TEST_F(QVRegistry, WritesIntoANewSubkeyAndReadsBack) {
    const std::array<BYTE, 24> set{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // 0xFFFFFFFF means the key can't be opened; a key that exists without values gives 0, as after
    // the deletion below.
    EXPECT_EQ(registry_.GetValueCount(L"Sets"), 0xFFFFFFFFu);
    ASSERT_TRUE(registry_.WriteBinary(L"Night", set.data(), 24, L"Sets"));
    EXPECT_EQ(registry_.GetValueCount(L"Sets"), 1u);
    EXPECT_EQ(registry_.GetKeyInfo(1), 1u); // the new subkey
    EXPECT_EQ(registry_.GetKeyInfo(7), 0u);

    std::array<BYTE, 24> back{};
    DWORD size = 24;
    // Value names ignore case. The size goes in as the room available and comes back as the bytes
    // read.
    ASSERT_TRUE(registry_.ReadBinary(L"NIGHT", back.data(), &size, L"Sets"));
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(back, set);

    EXPECT_TRUE(registry_.DeleteValue(L"night", L"Sets"));
    EXPECT_FALSE(registry_.ReadBinary(L"Night", back.data(), 24, L"Sets"));
    EXPECT_EQ(registry_.GetValueCount(L"Sets"), 0u);
}

TEST_F(QVRegistry, ReadsOnlyValuesThatFitTheGivenSize) {
    struct Case {
        DWORD stored;
        bool read;
    };
    // Against a room of 24 bytes, 24 stored bytes just fit, 25 fail as a whole with no partial
    // copy, and 12 succeed and reduce the size to 12.
    for (const Case c : {Case{24, true}, Case{25, false}, Case{12, true}}) {
        SCOPED_TRACE(c.stored);
        std::array<BYTE, 32> data{};
        data.fill(0x5A);
        ASSERT_TRUE(registry_.WriteBinary(L"Set", data.data(), c.stored));
        std::array<BYTE, 32> back{};
        DWORD size = 24;
        EXPECT_EQ(registry_.ReadBinary(L"Set", back.data(), &size) != FALSE, c.read);
        if (c.read) {
            EXPECT_EQ(size, c.stored);
            EXPECT_EQ(back[c.stored - 1], 0x5A);
        }
        // The array has 32 bytes, so this index stays inside it even for 25. After a failed read
        // it must still be zero as well.
        EXPECT_EQ(back[c.stored], 0) << "nothing beyond the value is written";
        EXPECT_EQ(registry_.ReadBinary(L"Set", back.data(), DWORD{24}) != FALSE, c.read);
    }
    DWORD none = 0;
    BYTE byte = 0;
    // "Set" exists at this point with 12 bytes, so these three fail because of their arguments: no
    // buffer, no room, no size.
    EXPECT_FALSE(registry_.ReadBinary(L"Set", nullptr, DWORD{24}));
    EXPECT_FALSE(registry_.ReadBinary(L"Set", &byte, &none));
    EXPECT_FALSE(registry_.ReadBinary(L"Set", &byte, nullptr));
}

TEST_F(QVRegistry, MissingKeysFailEveryOperation) {
    BYTE data[4] = {};
    wchar_t name[64];
    EXPECT_EQ(registry_.GetValueCount(L"Nowhere"), 0xFFFFFFFFu);
    EXPECT_EQ(registry_.GetKeyInfo(1, L"Nowhere"), 0xFFFFFFFFu);
    for (int index : {0, 1, -1, 100})
        EXPECT_FALSE(registry_.EnumValueName(index, name, 64, L"Nowhere")) << index;
    EXPECT_FALSE(registry_.ReadBinary(L"Set", data, DWORD{4}, L"Nowhere"));
    EXPECT_FALSE(registry_.DeleteValue(L"Set", L"Nowhere"));
    EXPECT_FALSE(registry_.WriteBinary(L"Set", data, 4, std::wstring(300, L'x').c_str()))
        << "a composed name past 259 characters";
}

TEST_F(QVRegistry, EnumeratesValueNamesUntilTheIndexRunsOut) {
    const BYTE data[2] = {1, 2};
    for (const wchar_t* set : {L"Default", L"Ocean", L"A rather long colour set name"})
        ASSERT_TRUE(registry_.WriteBinary(set, data, 2));
    std::vector<std::wstring> names;
    wchar_t name[64];
    // The first index past the end returns false, which is what ends the loop.
    for (int i = 0; registry_.EnumValueName(i, name, 64); ++i)
        names.emplace_back(name);
    // Names come back in the order they were written, not sorted.
    EXPECT_EQ(names,
              (std::vector<std::wstring>{L"Default", L"Ocean", L"A rather long colour set name"}));
    EXPECT_FALSE(registry_.EnumValueName(-1, name, 64));
    EXPECT_FALSE(registry_.EnumValueName(2, name, 10)) << "a name that doesn't fit";
    // "Ocean" needs exactly 6 characters with its terminator; the 29-character name at index 2
    // can't fit in 10 and fails instead of being cut.
    EXPECT_TRUE(registry_.EnumValueName(1, name, 6));
}

} // namespace
