/*
 * Exercises the profile layer against a scratch store: what is written through Profile is read
 * back through Profile and, as a cross-check, through the raw Reg calls. The fixture gives one
 * shared Profile a company and an application name, so its sections lie under Software, company,
 * application in HKEY_CURRENT_USER. The last test leaves Profile aside and checks how RegKey owns
 * a handle.
 */
#include "platform/settings/profile.h"
#include "platform/settings/tests/scratch_config.h"

#include <gtest/gtest.h>

namespace {

using zk3x::settings::Profile;
using zk3x::settings::RegKey;

constexpr LONG kOk = ERROR_SUCCESS;

class ProfileTest : public zk3x::settings::testing::ScratchConfig {
protected:
    // The base fixture is set up before the profile gets its names. Both names are part of the
    // paths the tests open directly, so changing one here breaks those literals.
    void SetUp() override {
        ScratchConfig::SetUp();
        profile.SetApplicationName("SornaFWService");
        profile.SetRegistryKey("KORVEL Corporation");
    }
    Profile profile;
};

TEST_F(ProfileTest, MissingKeysValuesAndOtherTypesGiveTheDefault) {
    EXPECT_EQ(profile.GetProfileInt("Settings", "CurrentSamplerate", 48000), 48000u);
    EXPECT_EQ(profile.GetProfileString("Settings", "LogFile", "none"), "none");
    EXPECT_EQ(profile.GetProfileString(L"Settings", L"LogFile", L"none"), L"none");
    // Reading created nothing.
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, "Software\\KORVEL Corporation", KEY_READ),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));

    ASSERT_TRUE(profile.WriteProfileString("Settings", "AsText", "12"));
    ASSERT_TRUE(profile.WriteProfileInt("Settings", "AsNumber", 12));
    // The types must match: the text "12" is not parsed as a number, so the default 7 comes back.
    EXPECT_EQ(profile.GetProfileInt("Settings", "AsText", 7), 7u);
    EXPECT_EQ(profile.GetProfileString("Settings", "AsNumber", "d"), "d");
    // A DWORD of another size is not an integer.
    RegKey settings = profile.GetSectionKey("Settings");
    const BYTE twoBytes[2] = {1, 2};
    ASSERT_EQ(RegSetValueExA(settings.Get(), "Short", 0, REG_DWORD, twoBytes, 2), kOk);
    EXPECT_EQ(profile.GetProfileInt("Settings", "Short", 5), 5u);

    Profile unnamed; // no company: nothing is stored
    EXPECT_FALSE(unnamed.WriteProfileInt("Settings", "X", 1));
    EXPECT_EQ(unnamed.GetProfileInt("Settings", "X", 3), 3u);
}

TEST_F(ProfileTest, WrittenValuesLiveUnderCompanyAndApplication) {
    ASSERT_TRUE(profile.WriteProfileInt("Settings", "CurrentSamplerate", 96000));
    ASSERT_TRUE(profile.WriteProfileInt("Settings\\abc123", "Level LineOut 1", -12));
    ASSERT_TRUE(profile.WriteProfileString(L"Settings", L"LogFile", L"/tmp/zk3x ü.log"));

    EXPECT_EQ(profile.GetProfileInt("Settings", "CurrentSamplerate", 48000), 96000u);
    // GetProfileInt returns an unsigned number, so -12 comes back as 4294967284 and needs the cast
    // to compare equal.
    EXPECT_EQ(static_cast<int>(profile.GetProfileInt(L"Settings\\abc123", L"Level LineOut 1", 0)),
              -12);
    // Written through the wide form, read through the narrow one, and with other letter case in
    // both names.
    EXPECT_EQ(profile.GetProfileString("settings", "logfile"), "/tmp/zk3x ü.log");

    RegKey raw;
    ASSERT_EQ(raw.Open(HKEY_CURRENT_USER, "Software\\KORVEL Corporation\\SornaFWService\\Settings",
                       KEY_READ),
              kOk);
    DWORD type = 0, value = 0, size = sizeof(value);
    ASSERT_EQ(RegQueryValueExA(raw.Get(), "CurrentSamplerate", nullptr, &type,
                               reinterpret_cast<BYTE*>(&value), &size),
              kOk);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 96000u);

    RegKey app = profile.GetAppRegistryKey();
    DWORD subKeys = 0;
    ASSERT_EQ(RegQueryInfoKeyA(app.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              kOk);
    // The backslash in "Settings\\abc123" nests, so the application key has one subkey, not two.
    EXPECT_EQ(subKeys, 1u);

    EXPECT_TRUE(profile.DeleteProfileEntry("Settings", "LogFile"));
    EXPECT_EQ(profile.GetProfileString("Settings", "LogFile", "gone"), "gone");
    EXPECT_TRUE(profile.DeleteProfileSection("Settings"));
    // Deleting a section takes its nested sections too: -12 is gone and the default 0 answers.
    EXPECT_EQ(profile.GetProfileInt("Settings\\abc123", "Level LineOut 1", 0), 0u);
}

TEST_F(ProfileTest, RegKeyClosesItsKeyAndMovesOwnership) {
    HKEY raw = nullptr;
    {
        RegKey key;
        ASSERT_EQ(key.Create(HKEY_CURRENT_USER, "Software\\RegKeyTest", KEY_ALL_ACCESS), kOk);
        // A plain copy of the handle, kept to test it after its owner is gone.
        raw = key.Get();
        RegKey moved(std::move(key));
        EXPECT_FALSE(key);
        EXPECT_EQ(moved.Get(), raw);
    }
    // Closing again must fail, which shows that `moved` closed the handle when the block ended.
    EXPECT_EQ(RegCloseKey(raw), static_cast<LONG>(ERROR_INVALID_HANDLE));
}

} // namespace
