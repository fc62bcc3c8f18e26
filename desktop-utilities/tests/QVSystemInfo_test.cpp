// The version report's facts: file versions of our own programs and their
// failure text (a translation shown as it stands), the operating-system
// table, the DirectX value and the wave devices with their fallbacks.
#include "desktop-utilities/QVSystemInfo.h"
#include "platform/settings/registry.h"
#include "platform/ui/shell/wave_devices.h"
#include "tests/support/private_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-system-info-test");

namespace fs = std::filesystem;

// Creates the key if needed and stores a string value. A failed ASSERT here leaves only this
// helper, so the calling test goes on.
void SetString(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The registry counts bytes, and the stored string includes its terminator, hence the added 1.
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// A program folder of its own (language files) and an empty sound system.
class SystemInfo : public ::testing::Test {
protected:
    void SetUp() override {
        (void)isolated;
        // With the locale variables unset the language is English, which is why LanguageFile
        // writes English.lng.
        for (const char* name : {"ZK3X_PREFIX", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        char pattern[] = "/tmp/zk3x-sysinfo-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        prefix_ = pattern;
        fs::create_directories(prefix_ / "share" / "zk3x");
        fs::create_directories(prefix_ / "asound");
        ::setenv("ZK3X_PREFIX", prefix_.c_str(), 1);
        // Device names are now read from files in this folder instead of /proc/asound, so the
        // machine's own sound cards don't affect the results. TearDown must set the real path
        // again, because the setting outlives the fixture.
        zk3x::shell::testing::SetSoundSystemFolder(prefix_ / "asound");
        // Clears what an earlier test may have stored in these two keys. A key that isn't there
        // only yields an error code, which is ignored.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Multimedia\\Sound Mapper");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\DirectX");
    }
    void TearDown() override {
        zk3x::shell::testing::SetSoundSystemFolder("/proc/asound");
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(prefix_, ignored);
    }
    void LanguageFile(const std::string& content) {
        std::ofstream(prefix_ / "share" / "zk3x" / "English.lng", std::ios::binary) << content;
    }
    // Writes the two lists the sound system normally offers: cards with their names, and pcm with
    // the direction of each device. Both are replaced on each call.
    void SoundCards(const std::string& cards, const std::string& pcm) {
        std::ofstream(prefix_ / "asound" / "cards") << cards;
        std::ofstream(prefix_ / "asound" / "pcm") << pcm;
    }
    // On failure the buffer still holds a replacement text, so it is returned behind a "<failed>"
    // mark and both the result and the text can be compared.
    static std::wstring VersionString(const wchar_t* path, int capacity = 520) {
        std::vector<wchar_t> buffer(static_cast<std::size_t>(capacity) + 1, L'#');
        if (CQVSystemInfo::GetFileVersionString(buffer.data(), capacity, path) != 1)
            return L"<failed> " + std::wstring(buffer.data());
        return buffer.data();
    }

    fs::path prefix_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SystemInfo, FileVersionsOfTheProgramAndOfAnotherFile) {
    // Four numbers take 16 bytes; the fifth element is a guard that must still be 77 afterwards.
    DWORD version[5] = {9, 9, 9, 9, 77};
    // A null path means the running program itself.
    ASSERT_EQ(CQVSystemInfo::GetFileVersion(version, 16, nullptr), 1);
    EXPECT_EQ(std::vector<DWORD>(version, version + 5), (std::vector<DWORD>{1, 2, 3, 4, 77}));
    const std::wstring other = fs::path(ZK3X_TEST_VERSIONED_FILE).wstring();
    ASSERT_EQ(CQVSystemInfo::GetFileVersion(version, 16, other.c_str()), 1);
    EXPECT_EQ(std::vector<DWORD>(version, version + 4), (std::vector<DWORD>{6, 1, 20, 7}));

    // One byte short of four DWORDs is refused outright, not filled in part.
    EXPECT_EQ(CQVSystemInfo::GetFileVersion(version, 15, nullptr), 0) << "array too small";
    EXPECT_EQ(CQVSystemInfo::GetFileVersion(nullptr, 16, nullptr), 0);
    EXPECT_EQ(CQVSystemInfo::GetFileVersion(version, 16, L"/no/such/file.sys"), 0);
    EXPECT_EQ(CQVSystemInfo::GetFileVersion(version, 16, L"/bin/sh"), 0) << "no version block";

    // The first number is printed as it is and the other three with at least two digits: 1, 2, 3,
    // 4 gives 1.02.03.04.
    EXPECT_EQ(VersionString(nullptr), L"1.02.03.04");
    EXPECT_EQ(VersionString(other.c_str()), L"6.01.20.07");
    // The full text has 10 characters, so a capacity of 10 loses the last one to the terminator.
    EXPECT_EQ(VersionString(nullptr, 10), L"1.02.03.0") << "cut to the capacity";
}

TEST_F(SystemInfo, AFileWithoutVersionGivesTheUnknownTextAsItStands) {
    EXPECT_EQ(VersionString(L"/no/such/file.sys"), L"<failed> unknown");
    // The percent signs must come through unchanged: the translated text is copied, never used as
    // a format string, where %n would write to memory.
    LanguageFile("[Strings]\n54466=%s%d%n unbekannt\n");
    EXPECT_EQ(VersionString(L"/no/such/file.sys"), L"<failed> %s%d%n unbekannt");
    LanguageFile("[Strings]\n54466=a much longer text than fits\n");
    // The replacement text is cut like a version would be, to nine characters and a terminator.
    EXPECT_EQ(VersionString(L"/no/such/file.sys", 10), L"<failed> a much lo");

    wchar_t small[9] = {L'x', 0};
    // This capacity is refused before anything is written, so not even the replacement text
    // appears, although the program does have a version.
    EXPECT_EQ(CQVSystemInfo::GetFileVersionString(small, 9, nullptr), 0);
    EXPECT_EQ(small[0], L'x') << "nothing written below a capacity of 10";
    EXPECT_EQ(CQVSystemInfo::GetFileVersionString(nullptr, 100, nullptr), 0);
}

TEST(SystemInfoText, WindowsVersionTable) {
    struct Case {
        DWORD platform, major, minor, build;
        const wchar_t* csd;
        std::optional<std::wstring> text;
    };
    const Case cases[] = {
        {1, 4, 0, 0x040003B6, L" B", L"Windows 95 B (4.0.950)"},
        {1, 4, 10, 0x0A0A0A0A, L"", L"Windows 98 (4.10.2570)"},
        {1, 4, 90, 3000, L"", L"Windows ME (4.90.3000)"},
        {2, 4, 0, 1381, L"Service Pack 6", L"Windows NT 4.0.1381 Service Pack 6"},
        {2, 5, 0, 2195, L"Service Pack 4", L"Windows 2000 Service Pack 4 (5.0 Build 2195)"},
        {2, 5, 1, 2600, L"Service Pack 2", L"Windows XP Service Pack 2 (5.1 Build 2600)"},
        {2, 5, 2, 3790, L"", L"Windows Server 2003  (5.2 Build 3790)"},
        {2, 5, 3, 1, L"SP", L"Windows ??? (SP)"},
        {2, 6, 1, 0, L"", L"Linux, Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)"},
        {0, 3, 1, 0, L"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The structure puts the platform after the build, unlike Case, where it comes first.
        OSVERSIONINFOW info{sizeof(OSVERSIONINFOW), c.major, c.minor, c.build, c.platform, {}};
        // Copies at most 127 of the 128 characters; the last stays zero from the initializer, so
        // the text is terminated.
        std::wcsncpy(info.szCSDVersion, c.csd, 127);
        EXPECT_EQ(CQVSystemInfo::WindowsVersionText(info, L"Debian GNU/Linux 12 (bookworm)",
                                                    L"6.1.0-18-amd64"),
                  c.text)
            << c.major << "." << c.minor;
    }
    // An empty distribution name also drops the comma before the kernel part.
    OSVERSIONINFOW kernelOnly{sizeof(OSVERSIONINFOW), 6, 8, 0, 2, {}};
    EXPECT_EQ(CQVSystemInfo::WindowsVersionText(kernelOnly, L"", L"6.8.0"),
              L"Linux (kernel 6.8.0)");

    wchar_t buffer[520] = {};
    ASSERT_EQ(CQVSystemInfo::GetWindowsVersionString(buffer, 520), 1);
    EXPECT_EQ(std::wstring(buffer).rfind(L"Linux", 0), 0u) << "this system";
    wchar_t cut[6] = {};
    // A cut text still counts as success; six characters just hold "Linux" and its terminator.
    ASSERT_EQ(CQVSystemInfo::GetWindowsVersionString(cut, 6), 1);
    EXPECT_STREQ(cut, L"Linux");
}

TEST_F(SystemInfo, DirectXVersionFromTheRegistry) {
    // Starts with a non-empty text to show that a failing call clears the buffer.
    wchar_t buffer[520] = {L'x', 0};
    EXPECT_EQ(CQVSystemInfo::GetDirectXVersionString(buffer, 520), 0);
    EXPECT_STREQ(buffer, L"") << "no value: an empty field";

    struct Case {
        const wchar_t* value;
        const wchar_t* text;
    };
    // The letter depends on the exact stored string, the rest on the parsed numbers: a trailing
    // space turns "9.0c" into "9.0" while the bracketed version stays the same. The last part
    // loses its leading zero, 0904 to 904. Text without numbers counts as zeros and still
    // succeeds.
    const Case cases[] = {
        {L"4.09.00.0904", L"9.0c (4.09.00.904)"}, {L"4.09.00.0902", L"9.0b (4.09.00.902)"},
        {L"4.08.01.0881", L"8.1 (4.08.01.881)"},  {L"4.09.00.0904 ", L"9.0 (4.09.00.904)"},
        {L"garbage", L"0.0 (0.00.00.00)"},
    };
    for (const auto& c : cases) {
        SetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\DirectX", L"Version", c.value);
        ASSERT_EQ(CQVSystemInfo::GetDirectXVersionString(buffer, 520), 1) << c.value;
        EXPECT_STREQ(buffer, c.text);
    }
    SetString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\DirectX", L"Version",
              std::wstring(600, L'4'));
    // A value too long to read is a failure with an empty text, not a shortened version.
    EXPECT_EQ(CQVSystemInfo::GetDirectXVersionString(buffer, 520), 0) << "longer than the buffer";
    EXPECT_STREQ(buffer, L"");
}

TEST_F(SystemInfo, WaveDevicesFromTheSoundMapperThenTheSoundSystem) {
    wchar_t playback[520], record[520];
    // With neither registry values nor sound files, each direction gets its own replacement text
    // and the call still returns 1.
    EXPECT_EQ(CQVSystemInfo::GetWaveDeviceNames(playback, 520, record, 520), 1);
    EXPECT_STREQ(playback, L"No Wave Out device installed");
    EXPECT_STREQ(record, L"No Wave In device installed");
    wchar_t small[8];
    // A null recording buffer with no capacity is accepted, and the playback text is still
    // delivered, cut to seven characters.
    CQVSystemInfo::GetWaveDeviceNames(small, 8, nullptr, 0);
    EXPECT_STREQ(small, L"No Wave");

    // The leading number in pcm points to the card: 00 can only play and 01 can only record, so
    // each direction must pick a different card. The name shown is the part after the dash in the
    // card's first line.
    SoundCards(" 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
               "                      HDA Intel PCH at 0xf7f10000 irq 31\n"
               " 1 [Mic            ]: USB-Audio - USB Microphone\n"
               "                      USB at usb-1\n",
               "00-00: ALC892 Analog : ALC892 Analog : playback 1\n"
               "01-00: USB Audio : USB Audio : capture 1\n");
    CQVSystemInfo::GetWaveDeviceNames(playback, 520, record, 520);
    EXPECT_STREQ(playback, L"HDA Intel PCH");
    EXPECT_STREQ(record, L"USB Microphone");

    const wchar_t* mapper = L"Software\\Microsoft\\Multimedia\\Sound Mapper";
    // A registry value wins for its own direction only; playback still falls back to the sound
    // card.
    SetString(HKEY_CURRENT_USER, mapper, L"Record", L"Preferred Mic");
    CQVSystemInfo::GetWaveDeviceNames(playback, 520, record, 520);
    EXPECT_STREQ(playback, L"HDA Intel PCH") << "only the recording device is set";
    EXPECT_STREQ(record, L"Preferred Mic");
    SetString(HKEY_CURRENT_USER, mapper, L"Playback", L"Preferred Speakers");
    // With the card list gone, both names can come only from the registry.
    fs::remove(prefix_ / "asound" / "cards");
    CQVSystemInfo::GetWaveDeviceNames(playback, 520, record, 520);
    EXPECT_STREQ(playback, L"Preferred Speakers");
    EXPECT_STREQ(record, L"Preferred Mic");
}

} // namespace
