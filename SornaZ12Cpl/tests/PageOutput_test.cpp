// The output and settings page in a plain framework property sheet on the
// headless display, over the recording fake of the server.
#include "SornaZ12Cpl/DlgScenes.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/SornaZ12PageOutput.h"
#include "SornaZ12Cpl/tests/OutputTestSupport.h"
#include "platform/base/environment.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/framework/property_sheet.h"

#include <chrono>
#include <thread>

namespace {

using namespace output_test;
namespace ui = zk3x::ui::testing;
using Page = CSornaZ12PageOutput;

// The page with the scenes dialog's result and the colour dialog's opening
// under the test's control.
class OutputPage : public CSornaZ12PageOutput {
public:
    using CSornaZ12PageOutput::CSornaZ12PageOutput;
    // Cancel by default, so a test that doesn't set a result can't cause a scene to be written.
    INT_PTR scenesResult = IDCANCEL;
    std::function<void()> duringScenes;
    int colorDialogs = 0;

protected:
    // Returns at once in place of a modal dialog, so OnScenesClicked can be called directly and
    // its handling of each result checked without input.
    INT_PTR RunScenesDialog() override {
        if (duringScenes)
            duringScenes();
        return scenesResult;
    }
    void OpenColorDialog() override { ++colorDialogs; }
};

// Has the output page alone in the sheet, with no mixer page set, so the writes seen here are
// those of the output page itself.
class OutputPageTest : public ::testing::Test {
protected:
    // Gives the three outputs different sources and each line its own level, so a value shown on
    // the wrong control is noticed.
    void SetUp() override {
        RecordingServiceClient& fake = panel.service;
        fake.Answer("SourceForOutXX 1 0", SourceCode::AnalogIn);
        fake.Answer("SourceForOutXX 1 1", SourceCode::DigitalMixer);
        fake.Answer("SourceForOutXX 1 2", SourceCode::DawIn56);
        fake.Answer("GetStreamstate 1", 1);
        for (int line = 12; line <= 16; ++line)
            fake.Answer("Level 1 " + std::to_string(line), -(line - 10));
        fake.Answer("Mute 1 14", 1);
    }
    // Called by each test after it has set what the page should find at its start, such as no
    // current device. Clearing the calls leaves out those of the first refresh.
    void Open() {
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create());
        sheet.ShowWindow(SW_SHOW);
        ui::PumpMessages();
        ASSERT_NE(page.m_hWnd, nullptr);
        panel.service.Clear();
    }
    void TearDown() override {
        if (sheet.m_hWnd != nullptr)
            sheet.DestroyWindow();
    }

    // Takes the control's id and not the list, as the command needs the id. For a routing list the
    // output is the distance from IDC_ROUTING, so IDC_ROUTING + 2 is Digital Out.
    void Choose(int listId, std::uint32_t data) {
        CCoolComboBox& list = listId == Page::IDC_RATE
                                  ? page.RateList()
                                  : page.RoutingList(listId - Page::IDC_ROUTING);
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == data)
                list.SetCurSel(i);
        ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list.m_hWnd));
        ui::PumpMessages();
    }
    void Click(CWnd& button) {
        ui::Click(CentreOf(button.m_hWnd));
        ui::PumpMessages();
    }
    static std::vector<std::uint32_t> DataOf(CCoolComboBox& list) {
        std::vector<std::uint32_t> data;
        for (int i = 0; i < list.GetCount(); ++i)
            data.push_back(static_cast<std::uint32_t>(list.GetItemData(i)));
        return data;
    }
    static std::uint32_t SelectedData(CCoolComboBox& list) {
        const int i = list.GetCurSel();
        // No selection gives -1, which has no item data to ask for. The value returned instead
        // belongs to no entry of these lists.
        return i < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(list.GetItemData(i));
    }
    bool Enabled(CWnd& w) const { return ::IsWindowEnabled(w.m_hWnd) != FALSE; }

    FakePanel panel;
    CPropertySheet sheet{L"ZK32 CONTROL PANEL"};
    // The page keeps the context inside panel, so panel is declared first and destroyed last.
    OutputPage page{panel.context};
};

TEST_F(OutputPageTest, TheRefreshShowsTheUnitAndKeepsItInTheRecord) {
    Open();
    EXPECT_EQ(DataOf(page.RoutingList(0)), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(DataOf(page.RoutingList(1)), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    // Digital Out has two codes more, 5 and 6, and 5 stands between 1 and 2. Position and code
    // therefore differ, which is why the helpers go by item data.
    EXPECT_EQ(DataOf(page.RoutingList(2)), (std::vector<std::uint32_t>{0, 1, 5, 2, 3, 4, 6}));
    EXPECT_EQ(DataOf(page.RateList()),
              (std::vector<std::uint32_t>{32000, 44100, 48000, 88200, 96000, 192000}));
    EXPECT_EQ(page.RateList().GetLBText(5), L"192000Hz");

    EXPECT_EQ(SelectedData(page.RoutingList(0)), SourceCode::AnalogIn);
    EXPECT_EQ(SelectedData(page.RoutingList(1)), SourceCode::DigitalMixer);
    EXPECT_EQ(SelectedData(page.RoutingList(2)), SourceCode::DawIn56);
    EXPECT_EQ(SelectedData(page.RateList()), 48000u);
    // The record holds the codes the unit answered and not list positions: 5 is at index 2 of its
    // list.
    EXPECT_EQ(panel.settings.routing, (std::array<std::uint32_t, 3>{2, 4, 5}));
    EXPECT_EQ(panel.settings.sampleRate, 48000u);

    // No clock source was prepared, so the page starts on the internal clock. The rate display
    // then shows dashes, as the rate is chosen in the list.
    EXPECT_EQ(page.InternalButton().GetCheck(), BST_CHECKED);
    EXPECT_EQ(page.ExternalButton().GetCheck(), BST_UNCHECKED);
    EXPECT_TRUE(Enabled(page.ExternalButton())) << "the unit streams";
    EXPECT_TRUE(Enabled(page.RateList()));
    EXPECT_EQ(page.RateDisplay().GetWindowText(), L"------");
    EXPECT_TRUE(page.ShowsSynced());

    // Lines 12..16 on the five faders, the hidden master's included.
    for (int i = 0; i < Page::kFaders; ++i) {
        EXPECT_EQ(page.Fader(i).m_nLineID, 12u + i);
        EXPECT_EQ(page.LevelText(i).GetWindowText(), std::to_wstring(-(i + 2)) + L"dB");
        EXPECT_EQ(panel.settings.levels[12 + i], -(i + 2));
    }
    EXPECT_EQ(page.MuteButton(2).GetCheck(), BST_CHECKED);
    EXPECT_EQ(panel.settings.mutes[14], 1);
    // The pairs are faders 0 with 1 and 2 with 3. The fifth has none, so moving it writes one
    // line.
    EXPECT_EQ(page.Fader(4).m_pPartner, nullptr);
    EXPECT_FALSE(::IsWindowVisible(page.Fader(4).m_hWnd)) << "the master strip stays hidden";
    // Pairs start linked without a stored state.
    EXPECT_EQ(page.LinkButton(0).GetCheck(), BST_CHECKED);
    EXPECT_EQ(page.Fader(3).m_nLinked, 1);
    EXPECT_EQ(page.MuteButton(1).m_nLinked, 1);
}

TEST_F(OutputPageTest, CodesAndRatesTheListsDontHaveKeepTheSelectionButAreKept) {
    Open();
    panel.service.Answer("SourceForOutXX 1 2", 9);
    panel.service.Answer("SampleRate", 50000);
    page.FullRefresh();
    // With no entry for code 9 the list stays on its last choice, while the record takes the 9.
    // What is shown and what is kept can therefore differ after a refresh.
    EXPECT_EQ(SelectedData(page.RoutingList(2)), SourceCode::DawIn56);
    EXPECT_EQ(panel.settings.routing[2], 9u);
    EXPECT_EQ(SelectedData(page.RateList()), 48000u);
    EXPECT_EQ(panel.settings.sampleRate, 50000u);
}

// The refresh shows the external rate also when the unit doesn't stream;
// the stream notification shows it only while the unit streams.
TEST_F(OutputPageTest, ClockDisplayAfterTheRefreshAndAfterStreamNotifications) {
    // Each row is a unit state and what the refresh must make of it. The display and the rate list
    // follow the clock alone; External is enabled only while the unit streams.
    const struct {
        int clock;
        int streaming;
        const wchar_t* display;
        bool externalEnabled;
        bool rateEnabled;
    } cases[] = {
        {1, 1, L"48000Hz", true, false},
        {1, 0, L"48000Hz", false, false},
        {0, 1, L"------", true, true},
        {0, 0, L"------", false, true},
    };
    Open();
    // The page stays open through all rows, so each refresh must also undo what the row before it
    // left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock << " streaming " << c.streaming);
        panel.service.Answer("ClockSource 1", c.clock);
        panel.service.Answer("GetStreamstate 1", c.streaming);
        page.FullRefresh();
        EXPECT_EQ(page.RateDisplay().GetWindowText(), c.display);
        EXPECT_EQ(Enabled(page.ExternalButton()), c.externalEnabled);
        EXPECT_EQ(Enabled(page.RateList()), c.rateEnabled);
        EXPECT_EQ(page.ExternalButton().GetCheck(), c.clock == 1 ? BST_CHECKED : BST_UNCHECKED);
    }

    panel.service.Answer("ClockSource 1", 1);
    panel.service.Answer("GetStreamstate 1", 1);
    page.FullRefresh();
    // The notification carries the stream state as its value. With 0 the display goes to dashes,
    // although the refresh in the second row above shows 48000Hz without a stream.
    page.OnStreamStatus(0);
    EXPECT_EQ(page.RateDisplay().GetWindowText(), L"------");
    EXPECT_TRUE(Enabled(page.ExternalButton())) << "with the external clock it stays";
    page.OnStreamStatus(1);
    EXPECT_EQ(page.RateDisplay().GetWindowText(), L"48000Hz");

    panel.service.Answer("ClockSource 1", 0);
    page.FullRefresh();
    page.OnStreamStatus(0);
    // On the internal clock a stopped stream takes External away, and the next status of 1 brings
    // it back without a refresh.
    EXPECT_FALSE(Enabled(page.ExternalButton()));
    EXPECT_EQ(page.RateDisplay().GetWindowText(), L"------");
    page.OnStreamStatus(1);
    EXPECT_TRUE(Enabled(page.ExternalButton()));
    // Showing a state mustn't send it back to the unit.
    EXPECT_TRUE(panel.service.Writes().empty());
}

TEST_F(OutputPageTest, SyncLampFollowsTheNotificationAndShowsNotSyncedWhileDisabled) {
    Open();
    EXPECT_EQ(page.SyncLampKey(), Page::kLampKey);
    page.OnSyncStatus(0);
    EXPECT_FALSE(page.ShowsSynced());
    page.OnSyncStatus(1);
    EXPECT_TRUE(page.ShowsSynced());
    page.EnablePage(FALSE);
    // The last status was 1, but a disabled page shows the lamp as not synced whatever it was told
    // before.
    EXPECT_FALSE(page.ShowsSynced());
    EXPECT_FALSE(Enabled(page.ExternalButton()));
    EXPECT_FALSE(Enabled(page.Fader(0)));
    EXPECT_FALSE(Enabled(page.RoutingList(2)));
    page.EnablePage(TRUE);
    EXPECT_FALSE(Enabled(page.ExternalButton())) << "enabling leaves External to the stream";
    EXPECT_TRUE(Enabled(page.Fader(0)));
}

TEST_F(OutputPageTest, TheRateInForceWritesNothingAnotherDisablesThePageUntilTheRefresh) {
    Open();
    // The list sends its command again for the entry already chosen; the page compares the rate
    // and leaves the unit alone.
    Choose(Page::IDC_RATE, 48000);
    EXPECT_TRUE(panel.service.Writes().empty());
    EXPECT_TRUE(Enabled(page.RoutingList(0)));
    EXPECT_EQ(page.FocusTarget(), &page.RateList());

    Choose(Page::IDC_RATE, 96000);
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"SetSampleRate 96000"}));
    // The record takes the new rate with the write, before the server has confirmed it.
    EXPECT_EQ(panel.settings.sampleRate, 96000u);
    EXPECT_FALSE(Enabled(page.RoutingList(0)));
    EXPECT_FALSE(Enabled(page.RateList()));

    // The server's notification brings the full refresh.
    page.FullRefresh();
    EXPECT_TRUE(Enabled(page.RoutingList(0)));
    // The fake answers with the rate written before, so the refresh finds 96000 without a new
    // answer being prepared.
    EXPECT_EQ(SelectedData(page.RateList()), 96000u);
    // A disabled control can't hold the focus, so the page remembers the control last used and
    // returns to it once it is enabled again.
    EXPECT_EQ(::GetFocus(), page.RateList().m_hWnd) << "the rate list gets the focus back";
}

TEST_F(OutputPageTest, ClockButtonsWriteOnlyAChangeAndDisableThePageButThemselves) {
    Open();
    Click(page.InternalButton());
    EXPECT_TRUE(panel.service.Writes().empty()) << "internal already";

    Click(page.ExternalButton());
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"SetClockSource 1 1"}));
    EXPECT_EQ(panel.settings.clockSource, 1);
    EXPECT_FALSE(Enabled(page.RateList()));
    EXPECT_FALSE(Enabled(page.RoutingList(0)));
    // The rest of the page waits for the refresh, but the clock buttons stay usable, so a choice
    // of External can be taken back without one.
    EXPECT_TRUE(Enabled(page.InternalButton()));
    EXPECT_TRUE(Enabled(page.ExternalButton()));
    EXPECT_EQ(page.FocusTarget(), &page.ExternalButton());

    // Back to internal: streaming, so the rate isn't forced.
    panel.service.Clear();
    Click(page.InternalButton());
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"SetClockSource 1 0"}));

    // Not streaming: the stored rate is forced.
    panel.service.Answer("GetStreamstate 1", 0);
    panel.service.Answer("ClockSource 1", 1);
    // Reads the changed answers, so the page knows of the stopped stream and the external clock
    // before the handler is called.
    page.FullRefresh();
    panel.service.Clear();
    page.OnInternalClicked();
    // The clock is switched first and the rate from the record forced after it. With no stream
    // running the extra call is needed; while streaming, as above, it is left out.
    EXPECT_EQ(panel.service.Writes(),
              (std::vector<std::string>{"SetClockSource 1 0", "ForceSampleRate 48000"}));
    EXPECT_EQ(page.FocusTarget(), &page.InternalButton());
}

TEST_F(OutputPageTest, RoutingIsWrittenAndKeptAndLinkedOutputFadersWritePlainLineIds) {
    Open();
    Choose(Page::IDC_ROUTING + 0, SourceCode::DigitalMixer);
    Choose(Page::IDC_ROUTING + 2, SourceCode::NonAudio);
    EXPECT_EQ(panel.service.Writes(),
              (std::vector<std::string>{"SetSourceForOutXX 1 0 4", "SetSourceForOutXX 1 2 6"}));
    EXPECT_EQ(panel.settings.routing[0], 4u);
    EXPECT_EQ(panel.settings.routing[2], 6u);

    panel.service.Clear();
    // SetPos only moves the thumb, so the scroll message a drag would send follows by hand.
    // Position 10 stands for -5 dB.
    page.Fader(0).SetPos(10);
    ::SendMessageW(page.m_hWnd, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 10),
                   reinterpret_cast<LPARAM>(page.Fader(0).m_hWnd));
    EXPECT_EQ(panel.service.Writes(),
              (std::vector<std::string>{"SetLevel 1 12 -5", "SetLevel 1 13 -5"}));
    EXPECT_EQ(page.LevelText(1).GetWindowText(), L"-5dB");
}

TEST_F(OutputPageTest, ApplyWritesOutputLevelsMutesAndRoutingButNoClockThenRefreshes) {
    Open();
    PanelSettings& s = panel.settings;
    for (int line = 12; line <= 16; ++line) {
        s.levels[line] = -line;
        s.mutes[line] = line % 2;
    }
    s.routing = {1, 3, 6};
    // Clock and rate are set unlike the unit's on purpose: they must be missing from the writes,
    // and the refresh at the end must replace them.
    s.clockSource = 1;
    s.sampleRate = 32000;
    page.ApplySettings();
    EXPECT_EQ(panel.service.Writes(),
              (std::vector<std::string>{"SetLevel 1 12 -12", "SetMute 1 12 0", "SetLevel 1 13 -13",
                                        "SetMute 1 13 1", "SetLevel 1 14 -14", "SetMute 1 14 0",
                                        "SetLevel 1 15 -15", "SetMute 1 15 1", "SetLevel 1 16 -16",
                                        "SetMute 1 16 0", "SetSourceForOutXX 1 0 1",
                                        "SetSourceForOutXX 1 1 3", "SetSourceForOutXX 1 2 6"}));
    // The refresh put the unit's clock and rate back into the record.
    EXPECT_EQ(s.clockSource, 0);
    EXPECT_EQ(s.sampleRate, 48000u);
    EXPECT_EQ(page.LevelText(4).GetWindowText(), L"-16dB");
}

TEST_F(OutputPageTest, ScenesResultsDecideWhatIsWrittenAndStored) {
    Open();
    page.scenesResult = CDlgScenes::kSaved;
    page.OnScenesClicked();
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"StoreMixerSettings 1"}));

    panel.service.Clear();
    page.scenesResult = IDCANCEL;
    page.OnScenesClicked();
    // Looks at all calls, so a needless refresh after Cancel would fail here as well.
    EXPECT_TRUE(panel.service.calls.empty()) << "Cancel leaves the unit alone";

    panel.service.Clear();
    page.scenesResult = CDlgScenes::kLoaded;
    page.OnScenesClicked();
    const std::vector<std::string> writes = panel.service.Writes();
    // Five strips with a level and a mute each, three routings and the store make 14. Without a
    // mixer page there are no mixer lines and no mono among them.
    ASSERT_EQ(writes.size(), 5u * 2 + 3 + 1);
    EXPECT_EQ(writes.front(), "SetLevel 1 12 -2");
    // Entries 0 to 9 are the strips and 10 to 12 the routings, so 12 is Digital Out, still with
    // the 5 read from the unit.
    EXPECT_EQ(writes[12], "SetSourceForOutXX 1 2 5");
    EXPECT_EQ(writes.back(), "StoreMixerSettings 1");
}

TEST_F(OutputPageTest, WithoutADeviceEverythingIsDisabledAndNothingWritten) {
    // Set before Open, so the page's very first refresh already finds no device.
    panel.devices.currentDevice = 0;
    Open();
    EXPECT_FALSE(Enabled(page.RoutingList(0)));
    EXPECT_FALSE(Enabled(page.Fader(0)));
    EXPECT_FALSE(page.ShowsSynced());
    // The commands go straight to the page, past the disabled controls, so these calls test the
    // handlers' own check for a device.
    Choose(Page::IDC_ROUTING + 1, SourceCode::AnalogIn);
    Choose(Page::IDC_RATE, 96000);
    page.OnExternalClicked();
    page.OnMuteClicked(0);
    page.ApplySettings();
    EXPECT_TRUE(panel.service.Writes().empty());
    EXPECT_EQ(page.FocusTarget(), &page.RateList());
}

TEST_F(OutputPageTest, HiddenColorsScenesMovedAndTheHelpLineFollowsTheMouse) {
    Open();
    EXPECT_FALSE(::IsWindowVisible(page.ColorsButton().m_hWnd));
    // Only the left and top of each rectangle are turned into page coordinates, as the cast covers
    // a single point. The comparison below uses left alone.
    RECT scenes{};
    ::GetWindowRect(page.ScenesButton().m_hWnd, &scenes);
    ::ScreenToClient(page.m_hWnd, reinterpret_cast<POINT*>(&scenes));
    RECT asio{};
    ::GetWindowRect(::GetDlgItem(page.m_hWnd, Page::IDC_ASIO), &asio);
    ::ScreenToClient(page.m_hWnd, reinterpret_cast<POINT*>(&asio));
    // 137 and 17 dialog units apart in the template, less the 20 pixels.
    EXPECT_EQ(scenes.left - asio.left, (137 - 17) * 6 / 4 - 20);

    const struct {
        CWnd* control;
        const wchar_t* help;
    } cases[] = {
        {&page.Fader(0), L"Sets level for ANALOG OUT 1"},
        {&page.MuteButton(0), L""},
        {&page.RoutingList(2), L"Selects the source of DIGITAL OUT"},
        {&page.Fader(3), L"Sets level for ANALOG OUT 4"},
    };
    // The rows build on each other: the mute button after the fader must clear the help text the
    // fader had set.
    for (const auto& c : cases) {
        HoverOver(c.control->m_hWnd);
        EXPECT_EQ(page.HelpLine().GetWindowText(), c.help) << c.control->GetDlgCtrlID();
    }

    ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(Page::IDC_COLORS, BN_CLICKED),
                   reinterpret_cast<LPARAM>(page.ColorsButton().m_hWnd));
    EXPECT_EQ(page.colorDialogs, 1);
}

// The ASIO panel is found under the common program files folder, which a
// variable of that name points to here.
TEST_F(OutputPageTest, AsioStartsThePanelWithItsSwitchAndWithoutAPanelShowsNothing) {
    // A writable array, because mkdtemp puts the folder's final name over the X characters.
    char pattern[] = "/tmp/zk32cp-common-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path common = pattern;
    const std::filesystem::path folder = common / "KORVEL" / "ZK3X" / "common";
    std::filesystem::create_directories(folder);
    ::SetEnvironmentVariableW(L"CommonProgramFiles", common.wstring().c_str());
    Open();
    EXPECT_EQ(Page::AsioPanelPath(), common.wstring() + L"\\KORVEL\\ZK3X\\common\\ZK3XAsio.exe");

    testing::internal::CaptureStderr();
    // The folder exists but no program is in it yet, so this first click takes the path for a
    // missing panel.
    Click(*page.GetDlgItem(Page::IDC_ASIO));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("ASIO panel"), std::string::npos) << "a missing panel is logged";

    const std::filesystem::path record = common / "started.txt";
    {
        // The inner block closes the file before it is started: the text has to be written out,
        // and a program file still open for writing can't be run.
        std::ofstream script(folder / "ZK3XAsio");
        script << "#!/bin/sh\necho \"$@\" > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(folder / "ZK3XAsio", std::filesystem::perms::owner_all);
    // Not a second click at the same place, which would be a double click.
    ::SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(Page::IDC_ASIO, BN_CLICKED), 0);
    // The program runs in its own time, so the test looks for its record file for up to about five
    // seconds.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string args;
    std::getline(std::ifstream(record), args);
    // The script writes the arguments it was given, so the line must hold this switch and nothing
    // else.
    EXPECT_EQ(args, "-SORNA12");
    ::SetEnvironmentVariableW(L"CommonProgramFiles", nullptr);
    std::filesystem::remove_all(common);
}

} // namespace
