// The output page and the mixer page in a sheet of the test's own, on the
// headless display in this process, against the server program on the
// simulated ZK32: driven by input as the display reports it, and checked in
// the server's own trace of the calls this process made, and in the files.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "SornaZ12Cpl/DispatchServiceClient.h"
#include "SornaZ12Cpl/DlgScenes.h"
#include "SornaZ12Cpl/SceneFile.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/SornaZ12PageOutput.h"
#include "SornaZ12Cpl/tests/OutputTestSupport.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/environment.h"
#include "platform/base/wide_string.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"
#include "tests/support/desktop_test.h"

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace {

using namespace output_test;
using namespace std::chrono_literals;
namespace ui = zk3x::ui::testing;
namespace desktop = zk3x::testing::desktop;
namespace fs = std::filesystem;
using Page = CSornaZ12PageOutput;

// One id serves two places: the simulated unit is created under it in SharedScratch, and the
// streaming test names it to zk3xctl. The two must agree or the control program addresses a unit
// that isn't there.
constexpr const char* kUnitId = "0001A2B3C4D5E6F7";

// The sheet's part in the panel: it hands the server's notifications to the
// pages as the panel's sheet does, and runs the deferred refreshes when the
// test says the timer ticked.
class HostSheet : public CPropertySheet {
public:
    // Keeps references only, so the device list and both pages have to outlive the sheet; the
    // fixture declares them before it for that reason.
    HostSheet(DeviceList& devices, CSornaZ12PageOutput& output, CSornaZ12PageMixer& mixer)
        : CPropertySheet(L"ZK32 CONTROL PANEL"), devices_(devices), output_(output), mixer_(mixer) {
    }

    std::vector<DWORD> kinds;
    // Set by a stream format notice and cleared by Tick, so a test can look at the page in the
    // time between the server's notice and the refresh.
    bool fullRefreshPending = false;

    void Tick() {
        if (fullRefreshPending) {
            // Cleared before the two refreshes, so a notice handled while they run sets it again
            // and waits for the next Tick instead of being wiped out.
            fullRefreshPending = false;
            output_.FullRefresh();
            mixer_.FullRefresh();
        }
    }

    // Notifications come as WM_COPYDATA with the kind in wParam and the payload in the copied
    // block. Other messages go on to the framework's sheet.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
        if (message != WM_COPYDATA)
            return CPropertySheet::OnWndMsg(message, wParam, lParam, result);
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Starts as zeros and is filled only from a block of exactly the right size. With a wrong
        // size the device stays 0, which doesn't match a connected unit, so the two status kinds
        // are dropped, while a format notice still counts.
        SornaFWServiceInterface::NotificationPayload payload{};
        if (data != nullptr && data->cbData == sizeof payload)
            std::memcpy(&payload, data->lpData, sizeof payload);
        const auto kind = static_cast<DWORD>(wParam);
        kinds.push_back(kind);
        const bool current = payload.device == devices_.currentDevice;
        namespace notify = SornaFWServiceInterface::Notify;
        // The status kinds matter only for the unit on show. The stream format is taken whatever
        // the device, as the rate is written without a unit handle ("SampleRate put 96000") and so
        // isn't tied to one unit.
        if (kind == notify::STREAM_STATUS && current)
            output_.OnStreamStatus(payload.value);
        else if (kind == notify::SYNC_STATUS && current)
            output_.OnSyncStatus(payload.value);
        else if (kind == notify::STREAM_FORMAT)
            fullRefreshPending = true;
        *result = 1;
        return TRUE;
    }

private:
    DeviceList& devices_;
    CSornaZ12PageOutput& output_;
    CSornaZ12PageMixer& mixer_;
};

// Runs a fresh server process, client connection and pair of pages for each test. Input goes in
// through the controls, and the result is read from the server's trace file, the scene files and
// the settings record the pages share.
class OutputPageOnServer : public ::testing::Test {
protected:
    // The order matters: the server must answer before Connect, the device list must be filled
    // before the sheet creates the pages that read it, and the window must exist before its handle
    // can be given to the server.
    void SetUp() override {
        // A skip here leaves SetUp at once, but TearDown still runs, so it has to cope with a
        // server, folder and window that were never set up.
        for (const char* program : {"ZK3xService", "zk3xctl", "ZK3XAsio"})
            if (!fs::exists(desktop::BinDir() / program))
                GTEST_SKIP() << program << " is not built in " << desktop::BinDir();
        // Each test starts with no stored settings and a server of its own.
        for (const char* kept : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            for (const auto& entry : fs::directory_iterator(scratch_.Root() / kept))
                fs::remove_all(entry.path());
        // Numbers the trace, the server log and the panel folder, such as calls-1.txt and panel-1,
        // so a test in the shared scratch folder doesn't read what an earlier one left.
        const std::string run = std::to_string(++runs_);
        trace_ = scratch_.Root() / ("calls-" + run + ".txt");
        desktop::StartOptions options;
        options.output = options.errors = scratch_.Root() / ("server-" + run + ".txt");
        options.environment = {{"ZK3X_TRACE_CALLS", trace_.string()}};
        ASSERT_TRUE(server_.Start(scratch_, desktop::BinDir() / "ZK3xService", {}, options));
        // A started process isn't yet one that answers. If it never does, its log, which takes
        // both output and errors, becomes the failure message.
        ASSERT_TRUE(WaitForServer()) << desktop::ReadFile(options.output);

        // Remembered only now, just before the folder changes; an empty path tells TearDown that
        // there is nothing to go back to.
        old_ = fs::current_path();
        const fs::path panel = scratch_.Root() / ("panel-" + run);
        fs::create_directories(panel / "Scenes");
        // The scene files are reached by relative paths such as "Scenes/Live.sce", so the current
        // folder decides which scenes a test sees.
        fs::current_path(panel);

        app_.m_pszExeName = L"ZK32CP";
        app_.SetRegistryKey(L"KORVEL Corporation");
        ASSERT_TRUE(service_.Connect());
        devices_.count = static_cast<std::int32_t>(service_.GetNumDevices());
        ASSERT_EQ(devices_.count, 1);
        const std::uint32_t first = service_.GetHandle(0);
        ASSERT_EQ(service_.GetFamilyID(first), kPanelFamily);
        // The single unit's handle is 1, which is the first number after "put" or "call" in the
        // expected trace lines.
        devices_.handles[0] = devices_.currentDevice = first;

        output_.SetMixerPage(&mixer_);
        // The order gives the mixer index 0 and the output page index 1, the one activated below.
        sheet_.AddPage(&mixer_);
        sheet_.AddPage(&output_);
        ASSERT_TRUE(sheet_.Create());
        sheet_.SetActivePage(1);
        sheet_.ShowWindow(SW_SHOW);
        Pump();
        service_.SetNotificationHandle(
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(sheet_.m_hWnd)));
        // Leaves the calls of connecting and of the first refresh out of what the tests compare.
        Mark();
    }
    // Undoes SetUp from the window back to the server: the pages go while the client is still
    // connected, and the server is asked to end only after the client has left it.
    void TearDown() override {
        if (sheet_.m_hWnd != nullptr)
            sheet_.DestroyWindow();
        service_.Disconnect();
        if (!old_.empty())
            fs::current_path(old_);
        if (server_.Running()) {
            // Asks first, waits up to ten seconds and then kills, so no old server is left in the
            // runtime folder that the next test's server shares.
            Ctl({"terminate"});
            if (!server_.Wait(10s))
                server_.Kill();
        }
    }

    // Runs zk3xctl to its end and returns its result, 0 for success. Its calls come from another
    // process and so don't show up in AllCalls.
    int Ctl(const std::vector<std::string>& args, std::string* out = nullptr) {
        return desktop::Run(scratch_, desktop::BinDir() / "zk3xctl", args, out, out);
    }
    // Tries up to 400 times with 25 ms between, so at least ten seconds, and gives up at once when
    // the server has exited. Both commands must succeed in the same round, the device list and the
    // simulator's list of units.
    bool WaitForServer() {
        for (int i = 0; i < 400; ++i) {
            if (!server_.Running())
                return false;
            if (Ctl({"devices"}) == 0 && Ctl({"sim", "units"}) == 0)
                return true;
            std::this_thread::sleep_for(25ms);
        }
        return false;
    }

    // The calls this process made since the last mark, as "member kind
    // arguments", without time, process and result.
    void Mark() { mark_ = AllCalls().size(); }
    // Reads the whole trace again on each call and keeps the lines of this process, in the order
    // the server wrote them.
    std::vector<std::string> AllCalls() {
        std::vector<std::string> calls;
        std::istringstream in(desktop::ReadFile(trace_));
        // The space at the end keeps one process number from matching a longer one: "pid=12 "
        // isn't found in "pid=123 ".
        const std::string me = "pid=" + std::to_string(::getpid()) + " ";
        for (std::string line; std::getline(in, line);) {
            const std::size_t at = line.find(me);
            if (at == std::string::npos)
                continue;
            std::string call = line.substr(at + me.size());
            // Cuts the result at the last " = ", so "Level put 1 0 -100 = 0" becomes "Level put 1
            // 0 -100". A line without a result stays whole, as substr takes npos as its full
            // length.
            call = call.substr(0, call.rfind(" = "));
            calls.push_back(call);
        }
        return calls;
    }
    std::vector<std::string> CallsSinceMark() {
        std::vector<std::string> all = AllCalls();
        // The mark is an index into AllCalls. It is held to the list's size, since an iterator
        // past the end would be undefined should the trace be shorter than before.
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }
    // Only what changes the unit or the stored settings.
    std::vector<std::string> WritesSinceMark() {
        // Setters carry " put " between name and arguments. Storing the settings and forcing the
        // rate are plain calls without it, so those two are recognised by how the line begins.
        std::vector<std::string> writes;
        for (const std::string& call : CallsSinceMark())
            if (call.find(" put ") != std::string::npos ||
                call.rfind("StoreMixerSettings", 0) == 0 || call.rfind("ForceSampleRate", 0) == 0)
                writes.push_back(call);
        return writes;
    }

    // The condition is tested before the first wait and again after each pump, before the time is
    // looked at, so a result that arrives with the last pump still counts. The 20 ms limit on a
    // wait also lets it notice things that send no message, such as another program's window.
    template <class Predicate>
    bool PumpUntil(Predicate done, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Messages other processes send (the notifications) are handled
            // inside the wait.
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Pump();
        }
        return true;
    }
    void Click(CWnd& control) {
        ui::Click(CentreOf(control.m_hWnd));
        Pump();
    }
    void Choose(CCoolComboBox& list, std::uint32_t data) {
        // SetCurSel sends no CBN_SELCHANGE, so the command a user's choice would bring is sent by
        // hand afterwards. Data the list doesn't have leaves the selection alone, and the command
        // still goes out.
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == data)
                list.SetCurSel(i);
        ::SendMessageW(output_.m_hWnd, WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list.m_hWnd));
        Pump();
    }
    // Opens the scenes dialog with the Scenes button and runs the steps in it.
    void WithScenesDialog(std::vector<std::function<void()>> steps) {
        Script script(std::move(steps));
        // The click doesn't come back until the modal dialog has closed, so the steps can't simply
        // follow it and are run by the script while the dialog is open.
        script.Run([&] { Click(output_.ScenesButton()); });
        EXPECT_FALSE(script.Overran());
    }
    static bool Enabled(CWnd& w) { return ::IsWindowEnabled(w.m_hWnd) != FALSE; }

    // One set of folders for the whole test program. The servers share this
    // process's runtime folder: its windows live there from its first
    // window on, and the notifications must find them.
    static desktop::Scratch& SharedScratch() {
        // Built at the first use and kept to the end of the process, so the environment set here
        // holds for each server and each zk3xctl run.
        static desktop::Scratch* scratch = [] {
            (void)kPrivateRun;
            auto* made = new desktop::Scratch("zk32cp-output");
            made->Set("ZK3X_SIM_UNITS", std::string("zk32:") + kUnitId);
            if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
                made->Set("XDG_RUNTIME_DIR", runtime);
            return made;
        }();
        return *scratch;
    }
    // Static because the test framework builds a new fixture object for each test; an ordinary
    // member would start at 0 every time.
    static inline int runs_ = 0;
    desktop::Scratch& scratch_ = SharedScratch();
    desktop::Process server_;
    fs::path trace_;
    fs::path old_;
    std::size_t mark_ = 0;
    CWinApp app_{L"ZK32CP"};
    DispatchServiceClient service_;
    CQVLocalize texts_;
    PanelSettings settings_;
    DeviceList devices_;
    // Holds references to the four members above, the pages take the context, and the sheet takes
    // the pages. Members are built in the order declared and destroyed in reverse, so moving one
    // up or down can leave a reference to something not yet built.
    PanelContext context_{texts_, settings_, devices_, service_};
    CSornaZ12PageMixer mixer_{context_};
    CSornaZ12PageOutput output_{context_};
    HostSheet sheet_{devices_, output_, mixer_};
};

TEST_F(OutputPageOnServer, SavingASceneWritesTheUnitsValuesAndStoresTheMixerSettings) {
    WithScenesDialog({[] {
        HWND dialog = ::GetActiveWindow();
        ::SetWindowTextW(::GetDlgItem(dialog, CDlgScenes::IDC_NAME), L"Live");
        ui::Click(CentreOf(::GetDlgItem(dialog, CDlgScenes::IDC_SAVE)));
    }});
    // The record was filled from the unit by the refresh, so formatting it again must give the
    // file byte for byte.
    EXPECT_EQ(ReadBytes("Scenes/Live.sce"), zk3x::base::ToUtf8(scene::FormatScene(settings_)));
    EXPECT_NE(ReadBytes("Scenes/Live.sce").find("\r\n0 48000\r\n"), std::string::npos)
        << "internal clock at the unit's rate";
    // Saving changes nothing on the unit, so the one entry is the request to store, for unit 1.
    EXPECT_EQ(WritesSinceMark(), (std::vector<std::string>{"StoreMixerSettings call 1"}));
}

TEST_F(OutputPageOnServer, LoadingAnEditedSceneWritesOutputsRoutingMixerAndMonoButNoClock) {
    std::string levels;
    for (int line = 0; line < 17; ++line)
        levels +=
            std::to_string(line == 0 ? -200 : -(line + 1)) + " " + std::to_string(line % 2) + " ";
    // Lines end in a bare \n here, while a saved scene has \r\n, so the load has to accept both.
    WriteBytes("Scenes/Edited.sce", "Begin settings: ZK32CP\n" + levels +
                                        "\n3 1 9 \n0 1\n1 96000\n" + "End settings: ZK32CP\n");
    WithScenesDialog({[] {
        HWND dialog = ::GetActiveWindow();
        ::SendMessageW(::GetDlgItem(dialog, CDlgScenes::IDC_LIST), LB_SETCURSEL, 0, 0);
        ui::Click(CentreOf(::GetDlgItem(dialog, CDlgScenes::IDC_LOAD)));
    }});
    std::vector<std::string> expected;
    auto strip = [&](int line, int level) {
        expected.push_back("Level put 1 " + std::to_string(line) + " " + std::to_string(level));
        expected.push_back("Mute put 1 " + std::to_string(line) + " " + std::to_string(line % 2));
    };
    for (int line = 12; line <= 16; ++line)
        strip(line, -(line + 1));
    // Digital Out's 9 is no source: the unit's own stays.
    const std::string digitalOut = std::to_string(output_.Device() != 0 ? settings_.routing[2] : 0);
    expected.insert(expected.end(), {"SourceForOutXX put 1 0 3", "SourceForOutXX put 1 1 1",
                                     "SourceForOutXX put 1 2 " + digitalOut});
    // The edited -200 arrives as -100, so the level is limited on the way from the file to the
    // unit.
    strip(0, -100);
    for (int line = 1; line <= 11; ++line)
        strip(line, -(line + 1));
    expected.insert(expected.end(), {"SR12AnalogMono put 1 1", "StoreMixerSettings call 1"});
    EXPECT_EQ(WritesSinceMark(), expected);
    EXPECT_EQ(output_.LevelText(0).GetWindowText(), L"-13dB") << "read back from the unit";
    EXPECT_EQ(settings_.sampleRate, 48000u) << "the scene's rate never reached the unit";
}

TEST_F(OutputPageOnServer, CancelAndTheRateInForceSendNothing) {
    WithScenesDialog({[] { ui::Click(CentreOf(::GetDlgItem(::GetActiveWindow(), IDCANCEL))); }});
    // The list sends its change command even when the same entry is picked again, so it is the
    // page that has to see that the rate is already in force.
    Choose(output_.RateList(), 48000);
    EXPECT_TRUE(WritesSinceMark().empty());
    // Had the page disabled itself here, no notice of a new format would come to enable it again.
    EXPECT_TRUE(Enabled(output_.RoutingList(0)));
}

TEST_F(OutputPageOnServer, AnotherRateDisablesThePageUntilTheRefreshAfterTheServersNotice) {
    Choose(output_.RateList(), 96000);
    EXPECT_EQ(WritesSinceMark(), (std::vector<std::string>{"SampleRate put 96000"}));
    EXPECT_FALSE(Enabled(output_.RoutingList(0)));
    // The notice crosses from the server's process to the sheet as a WM_COPYDATA message, so it
    // arrives only while messages are being handled.
    ASSERT_TRUE(PumpUntil([&] { return sheet_.fullRefreshPending; }))
        << "the server tells of the new stream format";
    EXPECT_FALSE(Enabled(output_.RoutingList(0))) << "until the timer's refresh";
    sheet_.Tick();
    EXPECT_TRUE(Enabled(output_.RoutingList(0)));
    // 96000 is the fifth entry after 32000, 44100, 48000 and 88200, so its index is 4.
    EXPECT_EQ(output_.RateList().GetCurSel(), 4);
    EXPECT_EQ(settings_.sampleRate, 96000u);
}

TEST_F(OutputPageOnServer, ExternalWhileStreamingShowsTheRateUntilTheStreamStops) {
    // The simulated unit streams from the start.
    ASSERT_NE(service_.GetStreamstate(devices_.currentDevice), 0);
    ASSERT_TRUE(Enabled(output_.ExternalButton()));
    Mark();
    Click(output_.ExternalButton());
    EXPECT_EQ(WritesSinceMark(), (std::vector<std::string>{"ClockSource put 1 1"}));
    output_.FullRefresh(); // the refresh the server's notice brings
    EXPECT_EQ(output_.ExternalButton().GetCheck(), BST_CHECKED);
    EXPECT_FALSE(Enabled(output_.RateList()));
    // The driver's rate (48000 at first; the simulated driver keeps what an
    // earlier test of this program set).
    ASSERT_NE(settings_.sampleRate, 0u);
    EXPECT_EQ(output_.RateDisplay().GetWindowText(), std::to_wstring(settings_.sampleRate) + L"Hz");

    // Stops the stream from outside the panel, so the display can change only through the server's
    // notification and the sheet's OnStreamStatus.
    ASSERT_EQ(Ctl({"sim", "stream", kUnitId, "1", "0"}), 0);
    EXPECT_TRUE(PumpUntil([&] { return output_.RateDisplay().GetWindowText() == L"------"; }))
        << "a stream status of 0 from the server";
}

TEST_F(OutputPageOnServer, NonAudioMutesDawIn56BeforeTheRoutingIsWritten) {
    Choose(output_.RoutingList(OutputId::DigitalOut), SourceCode::NonAudio);
    const std::vector<std::string> writes = WritesSinceMark();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes.back(), "SourceForOutXX put 1 2 6");
    // The search leaves out the last entry, which is the routing, so a mute found here must have
    // been written before it. The size check above keeps end() - 1 valid.
    EXPECT_NE(std::find(writes.begin(), writes.end() - 1, "Mute put 1 8 1"), writes.end() - 1);
    EXPECT_NE(std::find(writes.begin(), writes.end() - 1, "Mute put 1 9 1"), writes.end() - 1);

    Mark();
    Choose(output_.RoutingList(OutputId::DigitalOut), SourceCode::DawIn12);
    const std::vector<std::string> back = WritesSinceMark();
    ASSERT_GE(back.size(), 3u);
    EXPECT_EQ(back.back(), "SourceForOutXX put 1 2 0");
    EXPECT_NE(std::find(back.begin(), back.end(), "Mute put 1 8 0"), back.end())
        << "the earlier, sounding state comes back";
}

TEST_F(OutputPageOnServer, TheAsioButtonStartsTheInstalledAsioPanel) {
    // The installation's layout: the panel under the common program files
    // folder, which a variable of that name points to here.
    const fs::path common = scratch_.Root() / "common-files";
    const fs::path folder = common / "KORVEL" / "ZK3X" / "common";
    fs::create_directories(folder);
    fs::create_symlink(desktop::BinDir() / "ZK3XAsio", folder / "ZK3XAsio");
    ::SetEnvironmentVariableW(L"CommonProgramFiles", common.wstring().c_str());
    Click(*output_.GetDlgItem(Page::IDC_ASIO));
    HWND asio = nullptr;
    // The predicate also stores the window it finds. The longer limit allows for another program
    // to start.
    EXPECT_TRUE(PumpUntil([&] { return (asio = ::FindWindowW(nullptr, L"ZK31/ZK32 ASIO")); }, 10s));
    if (asio != nullptr)
        ::PostMessageW(asio, WM_CLOSE, 0, 0);
    ::SetEnvironmentVariableW(L"CommonProgramFiles", nullptr);
    // Waits for the panel to be gone, so its window isn't left on the display for a later test to
    // find.
    PumpUntil([&] { return ::FindWindowW(nullptr, L"ZK31/ZK32 ASIO") == nullptr; }, 10s);
}

} // namespace
