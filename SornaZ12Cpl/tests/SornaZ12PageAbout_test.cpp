// The About page in a plain framework sheet behind the mixer page, on the
// headless display with the recording server: the report is built at the
// first visit only, in its exact layout and formats, with the driver and
// ASIO lines found or not, the firmware or "no device", fields shown as
// they stand; and the home-page link from the setting.
#include "SornaZ12Cpl/SornaZ12PageAbout.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/tests/PanelTestSupport.h"
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/automation/dispatch_error.h"
#include "platform/automation/dispatch_types.h"
#include "platform/base/clock.h"
#include "platform/base/environment.h"
#include "platform/settings/registry.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/wave_devices.h"
#include "platform/ui/wm/ui_testing.h"
#include "skin-kit/CoolColors.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace ui = zk3x::ui::testing;
namespace fs = std::filesystem;
using panel_test::CentreOf;
using panel_test::Pump;
using Page = CSornaZ12PageAbout;

// The rich edit's text ends its lines with CR LF.
std::vector<std::wstring> Lines(const std::wstring& text) {
    // Starting with one empty line means that empty text gives one empty string, not none, and
    // that text ending in a break gives an empty last line.
    std::vector<std::wstring> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF pair is passed over and the LF makes the break, so "a\r\nb" gives two
        // lines, not three. A lone CR or LF breaks the line too.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            continue;
        if (text[i] == L'\r' || text[i] == L'\n')
            lines.emplace_back();
        else
            lines.back() += text[i];
    }
    return lines;
}

int Count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// The null file name asks for the running program. Report lines are compared with this text, so
// the first test also checks that it holds a dot: two empty versions would match each other.
std::wstring OwnVersion() {
    wchar_t version[64] = {};
    CQVSystemInfo::GetFileVersionString(version, 64, nullptr);
    return version;
}

// The recording fake whose firmware query fails as a server's call does.
class FirmwareFails final : public ServiceClient {
public:
    explicit FirmwareFails(RecordingServiceClient& inner) : in(inner) {}
    bool IsConnected() const override { return in.IsConnected(); }
    // The failure is logged under a text of its own before the throw, so a test can see that the
    // query was made although no answer came back.
    std::uint32_t GetFWVersion(std::uint32_t) override {
        in.calls.push_back("GetFWVersion failed");
        throw zk3x::automation::DispatchError(zk3x::automation::status::kDisconnected, "",
                                              "the server went away");
    }
    // The remaining calls go to the inner fake unchanged, so they land in the same log and use the
    // same answers as without the wrapper.
    std::uint32_t SetNotificationHandle(std::uint32_t w) override {
        return in.SetNotificationHandle(w);
    }
    std::uint32_t GetNumDevices() override { return in.GetNumDevices(); }
    std::uint32_t GetHandle(std::uint32_t i) override { return in.GetHandle(i); }
    std::uint32_t GetFamilyID(std::uint32_t h) override { return in.GetFamilyID(h); }
    std::uint32_t SampleRate() override { return in.SampleRate(); }
    void SetSampleRate(std::uint32_t hz) override { in.SetSampleRate(hz); }
    std::int32_t Level(std::uint32_t h, std::uint32_t l) override { return in.Level(h, l); }
    void SetLevel(std::uint32_t h, std::uint32_t l, std::int32_t d) override {
        in.SetLevel(h, l, d);
    }
    std::int8_t Mute(std::uint32_t h, std::uint32_t l) override { return in.Mute(h, l); }
    void SetMute(std::uint32_t h, std::uint32_t l, std::int8_t m) override { in.SetMute(h, l, m); }
    std::uint32_t SourceForOutXX(std::uint32_t h, std::uint32_t d) override {
        return in.SourceForOutXX(h, d);
    }
    void SetSourceForOutXX(std::uint32_t h, std::uint32_t d, std::uint32_t s) override {
        in.SetSourceForOutXX(h, d, s);
    }
    std::uint32_t ClockSource(std::uint32_t h) override { return in.ClockSource(h); }
    void SetClockSource(std::uint32_t h, std::uint32_t s) override { in.SetClockSource(h, s); }
    std::int8_t GetStreamstate(std::uint32_t h) override { return in.GetStreamstate(h); }
    std::uint32_t ForceSampleRate(std::uint32_t hz) override { return in.ForceSampleRate(hz); }
    void StoreMixerSettings(std::uint32_t h) override { in.StoreMixerSettings(h); }
    std::int8_t GetSyncState(std::uint32_t h) override { return in.GetSyncState(h); }
    std::uint32_t SR12AnalogMono(std::uint32_t h) override { return in.SR12AnalogMono(h); }
    void SetSR12AnalogMono(std::uint32_t h, std::uint32_t s) override {
        in.SetSR12AnalogMono(h, s);
    }

private:
    RecordingServiceClient& in;
};

// The environment the report reads (folders, sound system, registry),
// private to each case and put back afterwards.
class AboutPageTest : public panel_test::PageTest {
protected:
    void SetUp() override {
        for (const char* name :
             {"SystemRoot", "CommonProgramFiles", "CommonProgramFiles(x86)", "PATH"}) {
            const char* value = std::getenv(name);
            // An empty optional records a variable that was not set, which TearDown must unset
            // again; setting it to an empty string would leave it defined.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // Asked while SystemRoot still names the installed folder, since winhlp32.exe is copied
        // from there into the private one.
        wchar_t installed[MAX_PATH] = {};
        ::GetWindowsDirectoryW(installed, MAX_PATH);
        char pattern[] = "/tmp/zk3x-about-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // "asound" stays empty, so the report finds no wave device, and "bin/calls" collects the
        // files that the link test's xdg-open script writes.
        for (const char* sub : {"windows", "common", "common86", "asound", "bin/calls"})
            fs::create_directories(folder_ / sub);
        // The help program with the hand cursor, as the installation has it.
        std::error_code missing;
        fs::copy_file(fs::path(installed) / "winhlp32.exe", folder_ / "windows" / "winhlp32.exe",
                      missing);
        ::setenv("SystemRoot", (folder_ / "windows").c_str(), 1);
        ::setenv("CommonProgramFiles", (folder_ / "common").c_str(), 1);
        ::unsetenv("CommonProgramFiles(x86)");
        zk3x::shell::testing::SetSoundSystemFolder(folder_ / "asound");
        // The registry outlives a case, so the playback name that one test stores is removed here
        // before the next report is built.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Multimedia\\Sound Mapper");
        PageTest::SetUp();
        fake.Answer("GetFWVersion 1", 0x01020304);
    }
    void TearDown() override {
        // The window goes while the pages and the sheet still exist as members; Pump then handles
        // what its end left in the queue.
        if (sheet.m_hWnd != nullptr)
            sheet.DestroyWindow();
        Pump();
        zk3x::shell::testing::SetSoundSystemFolder("/proc/asound");
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // The mixer page first, as in the panel; the About page is made when
    // it is first shown.
    void Open() {
        // The order fixes the indexes used below: the mixer is page 0 and shows at the start, and
        // the About page is page 1.
        sheet.AddPage(&mixer);
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create());
        Pump();
    }
    void Visit() {
        sheet.SetActivePage(1);
        Pump();
        ASSERT_NE(page.m_hWnd, nullptr);
    }
    // A copy of this program (which has a version of its own) as `name`.
    void VersionedFile(const fs::path& folder, const char* name) {
        // /proc/self/exe leads to the running test program, so the version read from the copy
        // equals OwnVersion(). The folder is made first, as copy_file does not create it.
        fs::create_directories(folder);
        fs::copy_file("/proc/self/exe", folder / name, fs::copy_options::overwrite_existing);
    }
    std::vector<std::wstring> ReportLines() { return Lines(page.Report().GetWindowText()); }

    // Members are destroyed in reverse order, so the sheet, which was given pointers to both
    // pages, goes before them.
    CSornaZ12PageMixer mixer{context};
    Page page{context};
    CPropertySheet sheet{L"ZK32 CONTROL PANEL"};
    fs::path folder_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(AboutPageTest, TheReportIsBuiltAtTheFirstVisitOnlyInItsLayout) {
    Open();
    EXPECT_EQ(page.m_hWnd, nullptr) << "not made at start";
    EXPECT_EQ(Count(fake.calls, "GetFWVersion 1"), 0);
    Visit();
    EXPECT_EQ(fake.calls.back(), "GetFWVersion 1");
    EXPECT_EQ(Count(fake.calls, "GetFWVersion 1"), 1);
    // A second query would now get another answer. The count staying at 1 after leaving and
    // returning shows that the page keeps its first report.
    fake.Answer("GetFWVersion 1", 0x05060708);
    sheet.SetActivePage(0);
    Pump();
    sheet.SetActivePage(1);
    Pump();
    EXPECT_EQ(Count(fake.calls, "GetFWVersion 1"), 1) << "never refreshed";
    EXPECT_EQ(fake.Writes(), std::vector<std::string>{}) << "the page writes nothing";

    const std::wstring b(12, L' ');
    // No driver or ASIO file was put in the private folders, which is why both show as not found.
    // The tabs are part of the text and must match too.
    const std::vector<std::wstring> expected = {
        L"",
        b + L"ZK32",
        L"",
        b + L"Control Panel: \tVERSION " + OwnVersion() + L"\t(ZK32CP.EXE)",
        b + L"Driver:     \t\tVERSION unknown. (ZK3XWDM.SYS not found.)",
        b + L"Asio:       \t\tVERSION unknown. (ZK3XASIO.DLL not found.)",
        b + L"Firmware:   \t\tVERSION 1.02.03.04",
        L"",
        b + L"System Information",
        L"",
    };
    const auto lines = ReportLines();
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(std::vector<std::wstring>(lines.begin(), lines.begin() + 10), expected);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the system's name open.
    EXPECT_EQ(lines[10].rfind(b + L"Windows:    \tLinux", 0), 0u) << lines[10];
    EXPECT_EQ(lines[11], b + L"DirectX:    \t\tVERSION ") << "no DirectX value: empty";
    EXPECT_EQ(lines[12], b + L"Wave Mapper:\tNo Wave Out device installed\t(Playback)");
    EXPECT_EQ(lines[13], b + L"Wave Mapper:\tNo Wave In device installed\t(Record)");
    EXPECT_EQ(lines[14], L"");
    EXPECT_EQ(page.GetWindowText(), L"SETTINGS") << "text 171";
    EXPECT_NE(OwnVersion().find(L'.'), std::wstring::npos) << "the program's own version";
}

// A 32-bit system has no %CommonProgramFiles(x86)%; ours always has it.
std::wstring ThirtyTwoBitSystem(const wchar_t* variable) {
    // Returning the name unexpanded is how Windows treats a variable that is not set. That answer
    // must make CommonFilesFolder turn to %CommonProgramFiles%.
    const std::wstring name = variable;
    if (name == L"%CommonProgramFiles(x86)%")
        return name;
    return name == L"%CommonProgramFiles%" ? L"/the/common/files" : L"";
}

TEST_F(AboutPageTest, DriverAndAsioAreFoundWhereTheSystemKeepsThem) {
    EXPECT_EQ(Page::CommonFilesFolder(&ThirtyTwoBitSystem), L"/the/common/files");

    const std::wstring own = OwnVersion();
    ::setenv("CommonProgramFiles(x86)", (folder_ / "common86").c_str(), 1);
    VersionedFile(folder_ / "windows" / "system32" / "drivers", "ZK3XWDM.SYS");
    // The file lies only in the plain common folder while the (x86) variable is set, so the first
    // lookup has to fail; the copy into common86 makes the second one succeed.
    VersionedFile(folder_ / "common" / "KORVEL/ZK3X/common", "ZK3XASIO.DLL");
    const std::wstring b(12, L' ');
    // The lambda works the line out afresh at each call, so it sees files added in between. The
    // file is asked for as ZK3XAsio.dll but shown in capitals.
    auto asioLine = [&] {
        return Page::FileLine(Page::CommonFilesFolder() + L"\\KORVEL\\ZK3X\\common",
                              L"ZK3XAsio.dll");
    };
    EXPECT_EQ(asioLine(), L"unknown. (ZK3XASIO.DLL not found.)")
        << "the (x86) folder first, and only it when it exists";
    VersionedFile(folder_ / "common86" / "KORVEL/ZK3X/common", "ZK3XASIO.DLL");
    EXPECT_EQ(asioLine(), own + L"\t(ZK3XASIO.DLL)");

    Open();
    Visit();
    const auto lines = ReportLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], b + L"Driver:     \t\tVERSION " + own + L"\t(ZK3XWDM.SYS)");
    EXPECT_EQ(lines[5], b + L"Asio:       \t\tVERSION " + own + L"\t(ZK3XASIO.DLL)");
}

TEST_F(AboutPageTest, FieldsShowAsTheyStandAndNoDeviceAsksNothing) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Multimedia\\Sound Mapper",
                              0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The per cent signs would be taken as conversions if the name were ever used as a format
    // string; they have to reach the report unchanged.
    const std::wstring speakers = L"Speakers %s %n 100%";
    RegSetValueExW(key, L"Playback", 0, REG_SZ, reinterpret_cast<const BYTE*>(speakers.c_str()),
                   static_cast<DWORD>((speakers.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    // Zero means that there is no current device, so the firmware is not asked for. It is set
    // before the visit because the report is built only then.
    devices.currentDevice = 0;
    Open();
    Visit();
    EXPECT_EQ(Count(fake.calls, "GetFWVersion 1"), 0);
    const auto lines = ReportLines();
    ASSERT_GE(lines.size(), 13u);
    EXPECT_EQ(lines[6], std::wstring(12, L' ') + L"Firmware:   \t\tVERSION no device");
    EXPECT_EQ(lines[12], std::wstring(12, L' ') + L"Wave Mapper:\tSpeakers %s %n 100%\t(Playback)");
}

TEST_F(AboutPageTest, AFailedFirmwareQueryLeavesItsFieldEmptyAndThePageOpens) {
    FirmwareFails failing(fake);
    PanelContext failingContext{texts, settings, devices, failing};
    Page alone{failingContext};
    // As the sheet's only page it is shown at once, so the report is built during Create and no
    // Visit is needed.
    sheet.AddPage(&alone);
    ASSERT_TRUE(sheet.Create());
    Pump();
    ASSERT_NE(alone.m_hWnd, nullptr);
    EXPECT_EQ(Count(fake.calls, "GetFWVersion failed"), 1);
    const auto lines = Lines(alone.Report().GetWindowText());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[6], std::wstring(12, L' ') + L"Firmware:   \t\tVERSION ");
    EXPECT_EQ(lines[8], std::wstring(12, L' ') + L"System Information") << "the rest is there";
}

TEST_F(AboutPageTest, TheReportsFormatsAndThePagesControls) {
    Open();
    Visit();
    CRichEditCtrl& report = page.Report();
    EXPECT_TRUE(report.GetStyle() & ES_READONLY);
    LONG start = -1, end = -1;
    report.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);

    // One selected character at the line's start is enough to read both formats. The structures
    // are cleared for each line, and cbSize is set before the call because the control uses it to
    // tell which version of the structure it was given.
    auto lineFormat = [&](int line, CHARFORMAT2W& character, PARAFORMAT2& paragraph) {
        report.SetSel(report.LineIndex(line), report.LineIndex(line) + 1);
        character = CHARFORMAT2W{};
        character.cbSize = sizeof character;
        report.GetSelectionCharFormat(character);
        paragraph = PARAFORMAT2{};
        paragraph.cbSize = sizeof paragraph;
        report.GetParaFormat(paragraph);
    };
    CCoolStatic& skin = page.ColourSource();
    for (int line : {1, 3, 8, 10}) {
        SCOPED_TRACE(line);
        CHARFORMAT2W character;
        PARAFORMAT2 paragraph;
        lineFormat(line, character, paragraph);
        const bool heading = line == 1 || line == 8;
        EXPECT_EQ((character.dwEffects & CFE_BOLD) != 0, heading);
        EXPECT_EQ(paragraph.wAlignment, heading ? PFA_CENTER : PFA_LEFT);
        EXPECT_EQ(character.yHeight, Page::kTextSize);
        EXPECT_EQ(character.crTextColor, skin.Color(COOL_LUM_LIGHTER));
        ASSERT_EQ(paragraph.cTabCount, 2);
        EXPECT_EQ(paragraph.rgxTabs[0], 2100);
        EXPECT_EQ(paragraph.rgxTabs[1], 3500);
        EXPECT_EQ(paragraph.dxStartIndent, 0);
    }
    // The colour is read by replacing it, since SetBackgroundColor returns the previous one. The
    // report keeps the new colour, so no later check may rely on its background.
    const COLORREF background = report.SetBackgroundColor(FALSE, RGB(1, 2, 3));
    EXPECT_EQ(background, skin.Color(COOL_LUM_DARK));

    EXPECT_FALSE(skin.IsWindowVisible());
    EXPECT_FALSE(page.HiddenMark().IsWindowVisible());
    EXPECT_EQ(page.Mark().m_crTransparent, RGB(166, 166, 166));
    RECT hidden{}, moved{};
    page.HiddenMark().GetWindowRect(&hidden);
    page.Mark().GetWindowRect(&moved);
    // Template places 20 units right of and 9 units above the hidden mark.
    const RECT units{20, -9, 0, 0};
    // MapDialogRect converts in place, so it works on a copy. The page itself moves the mark 60
    // pixels left and 14 down from its template place, which the two checks below take into
    // account.
    RECT pixels = units;
    ::MapDialogRect(page.m_hWnd, &pixels);
    EXPECT_EQ(moved.left - hidden.left, pixels.left - 60);
    EXPECT_EQ(moved.top - hidden.top, pixels.top + 14);
    EXPECT_EQ(moved.right - moved.left, hidden.right - hidden.left) << "size kept";
}

TEST_F(AboutPageTest, TheLinkOpensTheHomePageSettingAndNothingWithoutIt) {
    // The script writes its argument count and then each argument on a line of its own. It writes
    // under a .tmp name and renames, so a half-written file is not read; the process number keeps
    // calls apart.
    std::ofstream(folder_ / "bin" / "xdg-open")
        << "#!/bin/sh\nout=\"$(dirname \"$0\")/calls/$$\"\n"
           "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
    ::chmod((folder_ / "bin" / "xdg-open").c_str(), 0755);
    // The private folder goes first, so its xdg-open is found before an installed one; the rest of
    // PATH stays for the dirname and mv that the script uses.
    const char* path = std::getenv("PATH");
    ::setenv("PATH", ((folder_ / "bin").string() + ":" + (path ? path : "")).c_str(), 1);

    Open();
    Visit();
    CQVHyperLink& link = page.HomePageLink();
    EXPECT_EQ(link.GetURL(), L"") << "not the template's text";
    EXPECT_EQ(link.GetWindowText(), L"Visit the KORVEL Homepage");
    CCoolStatic& skin = page.ColourSource();
    EXPECT_EQ(CQVHyperLink::NormalColour(), skin.Color(COOL_TEXT));
    EXPECT_EQ(CQVHyperLink::ActiveColour(), skin.Color(COOL_TEXT));
    EXPECT_EQ(CQVHyperLink::VisitedColour(), skin.Color(COOL_TEXT));
    EXPECT_EQ(CQVHyperLink::HoverColour(), skin.Color(COOL_TEXT_LIGHT));
    RECT place{}, page_{};
    link.GetWindowRect(&place);
    page.GetWindowRect(&page_);
    EXPECT_LE(std::abs((place.left + place.right) - (page_.left + page_.right)), 4)
        << "centred on the page";

    ui::MouseMove(CentreOf(link.m_hWnd));
    Pump();
    EXPECT_EQ(::GetCapture(), link.m_hWnd);
    EXPECT_EQ(::GetCursor(), CQVHyperLink::SharedCursor());
    EXPECT_EQ(link.CurrentColour(), skin.Color(COOL_TEXT)) << "hover keeps the text colour";
    ui::Click(CentreOf(link.m_hWnd));
    Pump();
    EXPECT_FALSE(link.IsVisited()) << "no address, nothing opened";
    sheet.DestroyWindow();
    Pump();

    // The space and the semicolon would split the address or end the command if a shell read it
    // unquoted. The script's count of 1 below shows that it arrives whole.
    app.WriteProfileString(L"Settings", L"HomePage", L"https://www.korvel.example/zk32 a;b");
    Page second{context};
    CPropertySheet another{L"ZK32 CONTROL PANEL"};
    another.AddPage(&second);
    ASSERT_TRUE(another.Create());
    Pump();
    EXPECT_EQ(second.HomePageLink().GetURL(), L"https://www.korvel.example/zk32 a;b");
    ui::Click(CentreOf(second.HomePageLink().m_hWnd));
    Pump();
    std::vector<fs::path> calls;
    // The opener runs as a process of its own, so the test looks up to 500 times with 10 ms
    // between, about five seconds in all, and stops once a finished file is there.
    for (int i = 0; i < 500 && calls.empty(); ++i) {
        for (const auto& entry : fs::directory_iterator(folder_ / "bin" / "calls"))
            if (entry.path().extension() != ".tmp")
                calls.push_back(entry.path());
        if (calls.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(calls.size(), 1u);
    std::ifstream in(calls[0]);
    std::string count, argument;
    std::getline(in, count);
    std::getline(in, argument);
    EXPECT_EQ(count, "1") << "one argument";
    EXPECT_EQ(argument, "https://www.korvel.example/zk32 a;b");
    another.DestroyWindow();
    Pump();
}

} // namespace
