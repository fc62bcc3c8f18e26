// The operating-system version and the wave devices of the sound system.
#include "platform/ui/shell/os_version.h"
#include "platform/ui/shell/wave_devices.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

using namespace zk3x::shell;
namespace fs = std::filesystem;

// Compares GetVersionExW with what uname reports for the running kernel, so the expected numbers
// come from the machine and are not fixed here.
TEST(OsVersion, NtFamilyWithTheKernelRelease) {
    OSVERSIONINFOW info{};
    // The size has to be set before the call, because it tells the function which structure it was
    // given.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const auto kernel = ParseKernelRelease(names.release);
    EXPECT_EQ(info.dwMajorVersion, kernel.major);
    EXPECT_EQ(info.dwMinorVersion, kernel.minor);
    EXPECT_EQ(info.dwBuildNumber, kernel.build);
    EXPECT_GE(info.dwMajorVersion, 2u);
    EXPECT_STREQ(info.szCSDVersion, L"");

    // The longer structure goes in through the plain pointer type; its size is what lets the
    // function fill wProductType as well.
    OSVERSIONINFOEXW ex{};
    ex.dwOSVersionInfoSize = sizeof ex;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&ex)));
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);
    OSVERSIONINFOA narrow{};
    narrow.dwOSVersionInfoSize = sizeof narrow;
    ASSERT_TRUE(GetVersionExA(&narrow));
    EXPECT_EQ(narrow.dwPlatformId, 2u);

    OSVERSIONINFOW wrong{};
    // 12 bytes matches none of the structures, so the call has to fail.
    wrong.dwOSVersionInfoSize = 12;
    EXPECT_FALSE(GetVersionExW(&wrong));
}

TEST(OsVersion, KernelReleases) {
    struct Case {
        const char* release;
        DWORD major, minor, build;
    };
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", 5, 15, 133},
        {"4.19", 4, 19, 0},
        {"6.8.0-rc3", 6, 8, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto v = ParseKernelRelease(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
        EXPECT_EQ(v.build, c.build) << c.release;
    }
}

TEST(OsVersion, DistributionNameFromOsRelease) {
    struct Case {
        const char* text;
        const wchar_t* name;
    };
    // PRETTY_NAME wins even when NAME comes first; without it NAME and VERSION are joined by a
    // space, or NAME stands alone. The cases also cover either kind of quotes, escapes, a CRLF
    // ending, UTF-8 and text with no name at all.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\n"
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         L"Debian GNU/Linux 12 (bookworm)"},
        {"# comment\nNAME=Fedora\nVERSION='39 (Workstation)'\n", L"Fedora 39 (Workstation)"},
        {"NAME=Alpine\n", L"Alpine"},
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\$HOME\"\r\n", L"Say \"hi\" $HOME"},
        {"PRETTY_NAME=\"Caf\xC3\xA9 OS\"", L"Caf\u00E9 OS"},
        {"ID=debian\n", L""},
        {"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDistributionName(c.text), c.name) << c.text;

    // The process id keeps test runs going on at the same time from sharing the file.
    const auto file =
        std::filesystem::temp_directory_path() / ("zk3x_os_release_" + std::to_string(::getpid()));
    // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
    // DistributionName reads it.
    std::ofstream(file) << "NAME=Test\nPRETTY_NAME=\"Test Linux 1\"\n";
    zk3x::shell::testing::SetOsReleaseFile(file);
    EXPECT_EQ(DistributionName(), L"Test Linux 1");
    std::filesystem::remove(file);
    EXPECT_EQ(DistributionName(), L"") << "no file, no name";
    zk3x::shell::testing::SetOsReleaseFile({});

    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(KernelRelease(),
              std::wstring(names.release, names.release + std::strlen(names.release)));
}

// Points the device functions at a private, empty folder, so that the results don't depend on the
// sound cards of the machine. Each test writes the files it needs.
class WaveDevices : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zk3x_asound_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        zk3x::shell::testing::SetSoundSystemFolder(folder_);
    }
    void TearDown() override {
        // The folder setting outlives the fixture, so it is put back before the folder is deleted.
        zk3x::shell::testing::SetSoundSystemFolder("/proc/asound");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(WaveDevices, NoSoundSystemMeansNoDevices) {
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    WAVEOUTCAPSW caps{};
    EXPECT_EQ(waveOutGetDevCapsW(0, &caps, sizeof caps), MMSYSERR_NODRIVER);
    // A cards file that lists no card must count the same as no file. It is written after the
    // first calls, so the count has to be read anew.
    std::ofstream(folder_ / "cards") << "--- no soundcards ---\n";
    EXPECT_EQ(waveOutGetNumDevs(), 0u);
}

TEST_F(WaveDevices, CardsBecomeDevicesNamedAfterThem) {
    std::ofstream(folder_ / "cards")
        << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
           "                      HDA Intel PCH at 0xf7f10000 irq 31\n"
           " 1 [HDMI           ]: HDA-Intel - HDA ATI HDMI\n"
           "                      HDA ATI HDMI at 0xf7e60000 irq 32\n"
           " 2 [Device         ]: USB-Audio - A USB Audio Device With A Very Long Name\n"
           "                      Generic USB at usb-0000:00:14.0-1, full speed\n";
    // The leading number is the card: card 0 plays and records, card 1 only plays, card 2 only
    // records. That makes outputs of cards 0 and 1 and inputs of cards 0 and 2.
    std::ofstream(folder_ / "pcm")
        << "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
           "01-03: HDMI 0 : HDMI 0 : playback 1\n"
           "02-00: USB Audio : USB Audio : capture 1\n";
    EXPECT_EQ(waveOutGetNumDevs(), 2u);
    EXPECT_EQ(waveInGetNumDevs(), 2u);

    WAVEOUTCAPSW out{};
    ASSERT_EQ(waveOutGetDevCapsW(0, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, L"HDA Intel PCH");
    EXPECT_EQ(out.wChannels, 2);
    ASSERT_EQ(waveOutGetDevCapsW(1, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, L"HDA ATI HDMI");
    // Two outputs have the numbers 0 and 1, so 2 is the first bad one.
    EXPECT_EQ(waveOutGetDevCapsW(2, &out, sizeof out), MMSYSERR_BADDEVICEID);
    ASSERT_EQ(waveOutGetDevCapsW(WAVE_MAPPER, &out, sizeof out), MMSYSERR_NOERROR);
    EXPECT_STREQ(out.szPname, L"HDA Intel PCH");

    WAVEINCAPSW in{};
    // Inputs are numbered on their own: input 1 is card 2, since card 1 has no capture.
    ASSERT_EQ(waveInGetDevCapsW(1, &in, sizeof in), MMSYSERR_NOERROR);
    // The card's name has 40 characters; 31 are left beside the terminator.
    EXPECT_EQ(std::wcslen(in.szPname), static_cast<std::size_t>(MAXPNAMELEN - 1)) << "cut";
    EXPECT_EQ(std::wstring(in.szPname).substr(0, 6), L"A USB ");
    EXPECT_EQ(waveInGetDevCapsW(0, nullptr, sizeof in), MMSYSERR_INVALPARAM);
}

TEST(WaveDeviceParsing, WithoutPcmListEveryCardPlaysAndRecords) {
    // The indented second line belongs to the same card and must not count as another.
    const auto cards = ParseSoundCards(" 0 [Audio]: USB-Audio - ZK32\n   more\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].name, L"ZK32");
    EXPECT_TRUE(cards[0].playback);
    EXPECT_TRUE(cards[0].capture);
}

} // namespace
