// The panel's sheet in this process on the headless display, on the
// recording fake of the server and the platform's manual clock: what it
// calls at start, what each notification does and what the timer then
// refreshes, what it stores when it closes (and when it doesn't), and how
// it answers the keys and system commands that would close or minimise it.
#include "SornaZ12Cpl/SornaZ12CplApp.h"
#include "SornaZ12Cpl/SornaZ12PropSheet.h"
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"
#include "platform/automation/dispatch_error.h"
#include "platform/base/clock.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/window/timer.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "skin-kit/CoolColors.h"
#include "skin-kit/colors/CoolColorDialog.h"
#include "skin-kit/colors/CoolColorSet.h"
#include "tests/support/private_run.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The initialiser calls the function while the file's statics are set up, before gtest runs a test
// body, so the private run is in place before a window is made or a setting stored. The variable
// exists to carry that call.
const bool isolated = zk3x::testing::UsePrivateHeadlessRun("zk32cp-sheet-test");

namespace ui = zk3x::ui::testing;
using namespace std::chrono_literals;

// Takes the quit out of the queue as well as reporting it, so a second call gives false until
// another quit is posted. The loops below rely on this to judge each round by itself. The filter
// leaves other messages queued. Tests call it after pumping, so ui::PumpMessages has to leave a
// quit in the queue.
bool QuitPosted() {
    MSG msg{};
    return ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
}

// The buffer starts zeroed, so a window without text gives an empty string. Text beyond 511
// characters is cut.
std::wstring TextOf(HWND hwnd) {
    wchar_t text[512] = {};
    ::GetWindowTextW(hwnd, text, 512);
    return text;
}

// The message boxes a step opens, answered with OK as they come, their
// texts kept.
class BoxAnswerer {
public:
    // A timer without a window belongs to the thread and fires from whatever loop dispatches its
    // messages. That includes the modal loop of a message box, which is how a box gets answered
    // while the call that opened it is still blocked. Create the answerer before the step that may
    // open a box.
    BoxAnswerer() {
        current = this;
        timer = ::SetTimer(nullptr, 0, 10, &BoxAnswerer::Tick);
    }
    ~BoxAnswerer() {
        ::KillTimer(nullptr, timer);
        current = nullptr;
    }
    std::vector<std::wstring> texts;

private:
    // A timer callback gets no user pointer, so it finds its object through the static current.
    // Two answerers alive at once would therefore clash: the later one takes over, and the first
    // to go clears the pointer for both.
    static void Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = ::GetActiveWindow();
        if (current == nullptr || box == nullptr)
            return;
        // The message box is recognised by its text control. When the sheet itself or another
        // window is active there is no such control, and the tick does nothing. OK is then posted
        // and not sent, so the callback has returned before the box starts to close.
        HWND text = ::GetDlgItem(box, zk3x::dialogs::kMessageBoxTextId);
        if (text == nullptr)
            return;
        current->texts.push_back(TextOf(text));
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    static inline BoxAnswerer* current = nullptr;
    // With no window, SetTimer ignores the requested id 0 and returns one of its own. KillTimer
    // needs that id.
    UINT_PTR timer = 0;
};

// The recording fake whose calls of one member fail as a server's would.
class FailingService final : public ServiceClient {
public:
    FailingService(RecordingServiceClient& inner, std::string member)
        : inner(inner), member(std::move(member)) {}
    bool IsConnected() const override { return inner.IsConnected(); }
    std::uint32_t SetNotificationHandle(std::uint32_t w) override {
        // The comma operator runs Check to its end first and yields the value of the right side.
        // When Check throws, the inner call is not reached, so a failed call leaves no entry in
        // the fake's list. The other members are built the same way.
        return Check("SetNotificationHandle"), inner.SetNotificationHandle(w);
    }
    std::uint32_t GetNumDevices() override { return Check("GetNumDevices"), inner.GetNumDevices(); }
    std::uint32_t GetHandle(std::uint32_t i) override {
        return Check("GetHandle"), inner.GetHandle(i);
    }
    std::uint32_t GetFamilyID(std::uint32_t h) override {
        return Check("GetFamilyID"), inner.GetFamilyID(h);
    }
    std::uint32_t SampleRate() override { return Check("SampleRate"), inner.SampleRate(); }
    void SetSampleRate(std::uint32_t hz) override {
        Check("SetSampleRate"), inner.SetSampleRate(hz);
    }
    std::int32_t Level(std::uint32_t h, std::uint32_t l) override {
        return Check("Level"), inner.Level(h, l);
    }
    void SetLevel(std::uint32_t h, std::uint32_t l, std::int32_t d) override {
        Check("SetLevel"), inner.SetLevel(h, l, d);
    }
    std::int8_t Mute(std::uint32_t h, std::uint32_t l) override {
        return Check("Mute"), inner.Mute(h, l);
    }
    void SetMute(std::uint32_t h, std::uint32_t l, std::int8_t s) override {
        Check("SetMute"), inner.SetMute(h, l, s);
    }
    std::uint32_t SourceForOutXX(std::uint32_t h, std::uint32_t d) override {
        return Check("SourceForOutXX"), inner.SourceForOutXX(h, d);
    }
    void SetSourceForOutXX(std::uint32_t h, std::uint32_t d, std::uint32_t s) override {
        Check("SetSourceForOutXX"), inner.SetSourceForOutXX(h, d, s);
    }
    std::uint32_t ClockSource(std::uint32_t h) override {
        return Check("ClockSource"), inner.ClockSource(h);
    }
    void SetClockSource(std::uint32_t h, std::uint32_t s) override {
        Check("SetClockSource"), inner.SetClockSource(h, s);
    }
    std::uint32_t GetFWVersion(std::uint32_t h) override {
        return Check("GetFWVersion"), inner.GetFWVersion(h);
    }
    std::int8_t GetStreamstate(std::uint32_t h) override {
        return Check("GetStreamstate"), inner.GetStreamstate(h);
    }
    std::uint32_t ForceSampleRate(std::uint32_t hz) override {
        return Check("ForceSampleRate"), inner.ForceSampleRate(hz);
    }
    void StoreMixerSettings(std::uint32_t h) override {
        Check("StoreMixerSettings"), inner.StoreMixerSettings(h);
    }
    std::int8_t GetSyncState(std::uint32_t h) override {
        return Check("GetSyncState"), inner.GetSyncState(h);
    }
    std::uint32_t SR12AnalogMono(std::uint32_t h) override {
        return Check("SR12AnalogMono"), inner.SR12AnalogMono(h);
    }
    void SetSR12AnalogMono(std::uint32_t h, std::uint32_t s) override {
        Check("SetSR12AnalogMono"), inner.SetSR12AnalogMono(h, s);
    }

    // Starts off so that a sheet can open normally on this service. A test turns it on for the
    // calls that should fail and off again to let the server recover.
    bool failing = false;

private:
    // Compares the bare member name, without arguments: with member "Level", Level fails for each
    // handle and line while SetLevel still works. The names passed in are plain strings, so a
    // misspelt one would silently never fail.
    void Check(const char* name) const {
        if (failing && member == name)
            throw zk3x::automation::DispatchError(zk3x::automation::status::kDisconnected, "",
                                                  "the server went away");
    }
    // Held by reference, so calls that get through are recorded in the same fake the test
    // inspects.
    RecordingServiceClient& inner;
    std::string member;
};

struct Reported {
    std::wstring text;
    UINT type;
};
// Global because the reporter is installed as a plain function and has nowhere else to keep its
// results. The contents outlive a test, so clear the list before installing Report.
std::vector<Reported> g_reported;
void Report(const std::wstring& text, UINT type) {
    g_reported.push_back({text, type});
}

class SheetTest : public ::testing::Test {
protected:
    SheetTest() {
        // Each test its own registry key: what one stores, the next doesn't see.
        const std::string name = Name();
        // Test names are C++ identifiers, so widening them character by character is enough. The
        // name is set before the registry key is chosen and before a sheet reads its settings.
        app.m_pszExeName = L"ZK32CP-" + std::wstring(name.begin(), name.end());
        app.SetRegistryKey(CSornaZ12CplApp::kCompanyKey);
    }
    ~SheetTest() override {
        // The window goes while app and fake still exist. Taking out a leftover quit afterwards
        // keeps it from reaching the next test, which shares this thread's queue.
        Close();
        QuitPosted();
    }
    static std::string Name() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Opens the sheet as the program does, but modeless, so the test runs its
    // messages.
    void Open() { Open(fake); }
    // The new sheet is constructed before the assignment releases the old one, so a test that
    // opens several in turn calls Close between them. A failed ASSERT here ends Open, not the test
    // that called it.
    void Open(ServiceClient& service) {
        sheet = std::make_unique<CSornaZ12PropSheet>(app, service);
        ASSERT_TRUE(sheet->Create(nullptr));
        ui::PumpMessages();
    }
    void Close() {
        // A test may already have closed the sheet through its own commands, or may not have
        // opened one. The checks cover both, and the object is released after its window.
        if (sheet && sheet->m_hWnd != nullptr && ::IsWindow(sheet->m_hWnd))
            sheet->DestroyWindow();
        sheet.reset();
    }
    HWND Sheet() const { return sheet->m_hWnd; }

    // Packs a notification as the panel receives it: the code in dwData and 8 bytes holding
    // {device, value}. Notify(3, 1, 0), for instance, sends code 3 with the words {1, 0}. The
    // block lives on the stack, which works because SendMessage returns after the handler is done;
    // posting it would leave a dangling pointer.
    LRESULT Notify(WPARAM code, std::uint32_t device, std::uint32_t value) {
        std::uint32_t words[2] = {device, value};
        COPYDATASTRUCT data{code, sizeof words, words};
        return ::SendMessageW(Sheet(), WM_COPYDATA, code, reinterpret_cast<LPARAM>(&data));
    }
    // One period of the refresh timer, and what it caused.
    void Tick() {
        // Moving the clock makes the timer due, but its handler runs when messages are pumped, so
        // both steps are needed.
        clock.Advance(1000ms);
        ui::PumpMessages();
    }
    // The default -12345 marks a value that was not stored. It differs from the -1 that one test
    // writes beforehand and from the colours and modes expected here.
    int Stored(const wchar_t* name) {
        return static_cast<int>(app.GetProfileInt(L"Settings", name, -12345));
    }

    // Members are destroyed in reverse order. The clock is declared before the override that
    // refers to it, and app and fake before the sheet that uses them; keep this order.
    zk3x::base::ManualClock clock;
    // Off for tests whose boxes are answered on a timer in real time.
    std::optional<zk3x::base::ScopedClockOverride> clockOverride{std::in_place, clock};
    CSornaZ12CplApp app;
    RecordingServiceClient fake = RecordingServiceClient::OneZk32();
    std::unique_ptr<CSornaZ12PropSheet> sheet;
};

// ---- Choosing the device ----

TEST(SelectDevice, OnlyTheFirstDeviceAndOnlyAZk32) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> families; // of handles 1, 2, ...
        int chosen;
        std::uint32_t current;
        std::vector<std::string> calls;
    };
    // The first device alone decides: {7, 8} gives 0 although the second is of family 8. If it
    // fits, a second pass reads the handles from index 0 again, up to four. Six devices thus make
    // 1 + 2 + 4 x 2 = 11 calls, while count still reports 6.
    const Case cases[] = {
        {"no device", {}, 0, 0, {"GetNumDevices"}},
        {"one ZK32",
         {8},
         1,
         1,
         {"GetNumDevices", "GetHandle 0", "GetFamilyID 1", "GetHandle 0", "GetFamilyID 1"}},
        {"the first of another family",
         {7, 8},
         0,
         0,
         {"GetNumDevices", "GetHandle 0", "GetFamilyID 1"}},
        {"six ZK32s: four handles kept",
         {8, 8, 8, 8, 8, 8},
         1,
         1,
         {"GetNumDevices", "GetHandle 0", "GetFamilyID 1", "GetHandle 0", "GetFamilyID 1",
          "GetHandle 1", "GetFamilyID 2", "GetHandle 2", "GetFamilyID 3", "GetHandle 3",
          "GetFamilyID 4"}},
    };
    for (const Case& c : cases) {
        RecordingServiceClient fake;
        fake.Answer("GetNumDevices", static_cast<std::int64_t>(c.families.size()));
        for (std::size_t i = 0; i < c.families.size(); ++i) {
            // Handles are the index plus one, so code that passed an index where a handle belongs
            // would show up in the recorded calls.
            fake.Answer("GetHandle " + std::to_string(i), static_cast<std::int64_t>(i + 1));
            fake.Answer("GetFamilyID " + std::to_string(i + 1), c.families[i]);
        }
        DeviceList devices;
        // A value no case expects, so the 0 in the cases without a chosen device must have been
        // written by SelectDevice and not left over.
        devices.currentDevice = 99;
        EXPECT_EQ(CSornaZ12CplApp::SelectDevice(fake, devices), c.chosen) << c.what;
        EXPECT_EQ(devices.currentDevice, c.current) << c.what;
        EXPECT_EQ(devices.count, static_cast<std::int32_t>(c.families.size())) << c.what;
        EXPECT_EQ(fake.calls, c.calls) << c.what;
    }
}

// ---- Start ----

TEST_F(SheetTest, StartSelectsTheDeviceBeforeThePagesAndRegistersTheWindowOnce) {
    Open();
    ASSERT_GE(fake.calls.size(), 5u);
    const std::vector<std::string> first(fake.calls.begin(), fake.calls.begin() + 5);
    EXPECT_EQ(first, (std::vector<std::string>{"GetNumDevices", "GetHandle 0", "GetFamilyID 1",
                                               "GetHandle 0", "GetFamilyID 1"}));
    // The service takes the window handle as 32 bits, so the expected text is built from the same
    // truncated value.
    const std::string registration =
        "SetNotificationHandle " +
        std::to_string(static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(Sheet())));
    // The two counts work together: the first finds this window registered once, the second shows
    // there was no further registration with some other value, such as 0.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), registration), 1);
    EXPECT_EQ(std::count_if(
                  fake.calls.begin(), fake.calls.end(),
                  [](const std::string& c) { return c.rfind("SetNotificationHandle", 0) == 0; }),
              1);
    EXPECT_EQ(app.ServiceConnection(), &fake);
    EXPECT_EQ(app.m_DeviceList.currentDevice, 1u);

    EXPECT_EQ(TextOf(Sheet()), L"ZK32 CONTROL PANEL");
    HWND tabs = ::GetDlgItem(Sheet(), AFX_IDC_TAB_CONTROL);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    // The templates' captions, in the order mixer, output, About.
    const wchar_t* captions[] = {L"Digital Mixer", L"Output && Settings", L"About"};
    for (int i = 0; i < 3; ++i) {
        wchar_t text[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 64;
        ::SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ(text, captions[i]) << i;
    }
    EXPECT_EQ(sheet->GetActivePage(), &sheet->MixerPage());
    EXPECT_NE(sheet->OutputPage().m_hWnd, nullptr) << "both pages are made at start";
    for (int id : {IDOK, IDCANCEL, IDHELP, ID_APPLY_NOW})
        EXPECT_EQ(::GetDlgItem(Sheet(), id), nullptr) << id;
    EXPECT_TRUE(::GetWindowLongW(Sheet(), GWL_STYLE) & WS_MINIMIZEBOX);
    EXPECT_FALSE(::GetWindowLongW(Sheet(), GWL_STYLE) & WS_CLIPCHILDREN);

    // Minimise is the system menu's last item. (A sheet without a sizing
    // frame has no Minimize item when the default is chosen, so Close stays
    // the default.)
    HMENU system = ::GetSystemMenu(Sheet(), FALSE);
    ASSERT_NE(system, nullptr);
    const int count = ::GetMenuItemCount(system);
    ASSERT_GT(count, 0);
    EXPECT_EQ(::GetMenuItemID(system, count - 1), static_cast<UINT>(SC_MINIMIZE));
    wchar_t text[32] = {};
    ::GetMenuStringW(system, count - 1, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Minimize");
}

TEST_F(SheetTest, WithoutAServerOneBoxThenASheetWithoutDeviceThatCloses) {
    fake.connected = false;
    // The box is answered by a timer, and under the manual clock that timer would not come due
    // while Open is blocked in the box. Real time therefore has to be back before Open.
    clockOverride.reset();
    BoxAnswerer boxes;
    Open();
    EXPECT_EQ(boxes.texts, std::vector<std::wstring>{L"unknown error"});
    EXPECT_EQ(app.m_DeviceList.currentDevice, 0u);
    EXPECT_TRUE(::IsWindowVisible(Sheet()));
    ::SendMessageW(Sheet(), WM_SYSCOMMAND, SC_CLOSE, 0);
    ui::PumpMessages();
    EXPECT_TRUE(QuitPosted());
    // Still the one text from the start: closing a sheet without a device opens no further box.
    EXPECT_EQ(boxes.texts.size(), 1u);
}

// ---- Notifications and the timer ----

TEST_F(SheetTest, NotificationsOnlyMarkWhatTheNextTickReads) {
    Open();
    struct Case {
        const char* what;
        WPARAM code;
        std::uint32_t device, value;
        bool full, levels, quits;
    };
    // Code 0 is told apart by its value: 0 and 3 ask for a full refresh, 4 quits, 1 and 2 do
    // nothing. Its device is not compared, as the removal of 7 shows. Codes 3 and 4 count for the
    // current device, 1, and not for 2. Code 5 asks for a full refresh even when it names another
    // device.
    const Case cases[] = {
        {"a unit arrived", 0, 0, 0, true, false, false},
        {"a unit was removed", 0, 7, 3, true, false, false},
        {"another interface went", 0, 0, 2, false, false, false},
        {"parameter 1", 0, 0, 1, false, false, false},
        {"power", 1, 1, 1, false, false, false},
        {"stream status of the unit", 2, 1, 1, false, false, false},
        {"an output level of the unit", 3, 1, 0, false, true, false},
        {"an output level of another unit", 3, 2, 0, false, false, false},
        {"a mute of the unit", 4, 1, 0, false, true, false},
        {"a mute of another unit", 4, 2, 0, false, false, false},
        {"the stream format of another unit", 5, 2, 0, true, false, false},
        {"unknown 6", 6, 1, 0, false, false, false},
        {"sync status of the unit", 7, 1, 1, false, false, false},
        {"unknown 9", 9, 1, 0, false, false, false},
        {"the server ends", 0, 0, 4, false, false, true},
    };
    for (const Case& c : cases) {
        // The manual clock stands still here, so no tick clears the marks. Each case resets them
        // itself, or a later one would see what an earlier one set.
        sheet->FullRefreshPending = 0;
        sheet->LevelRefreshPending = 0;
        fake.Clear();
        EXPECT_EQ(Notify(c.code, c.device, c.value), 1) << c.what;
        EXPECT_TRUE(fake.calls.empty()) << c.what << ": no call back into the server";
        EXPECT_EQ(sheet->FullRefreshPending != 0, c.full) << c.what;
        EXPECT_EQ(sheet->LevelRefreshPending != 0, c.levels) << c.what;
        EXPECT_EQ(QuitPosted(), c.quits) << c.what;
    }
    // A block that is not {device, value} is answered and dropped.
    COPYDATASTRUCT shortBlock{5, 4, nullptr};
    // The data pointer is null, so a handler that read the two words before checking the size
    // would crash here. Code 5 is one that otherwise has an effect.
    EXPECT_EQ(::SendMessageW(Sheet(), WM_COPYDATA, 5, reinterpret_cast<LPARAM>(&shortBlock)), 1);
}

TEST_F(SheetTest, ManyNotificationsWithinASecondCauseOneRefreshAtTheNextTick) {
    Open();
    fake.Clear();
    Tick();
    EXPECT_TRUE(fake.calls.empty()) << "nothing asked for, nothing read";

    Notify(ServiceEvent::StreamFormat, 1, 0);
    Tick();
    // What one full refresh calls, kept as the measure for the burst below.
    const std::vector<std::string> oneRefresh = fake.calls;
    ASSERT_GE(oneRefresh.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(oneRefresh.begin(), oneRefresh.begin() + 3),
              (std::vector<std::string>{"GetNumDevices", "GetHandle 0", "GetFamilyID 1"}))
        << "the device is chosen again first";

    fake.Clear();
    // Ten notifications over 5 x 100 ms. The earlier Tick ended on a timer period, so 500 ms have
    // passed here and the 500 ms after the loop land exactly on the next one. Changing either
    // number moves the tick.
    for (int i = 0; i < 5; ++i) {
        Notify(ServiceEvent::StreamFormat, 2, 0);
        Notify(ServiceEvent::DeviceList, 0, ServiceEvent::UnitArrived);
        clock.Advance(100ms);
        ui::PumpMessages();
    }
    EXPECT_TRUE(fake.calls.empty()) << "before the tick";
    clock.Advance(500ms);
    ui::PumpMessages();
    // An equal list means one refresh, however many notifications asked for it and whichever of
    // the two kinds they were.
    EXPECT_EQ(fake.calls, oneRefresh);
    fake.Clear();
    Tick();
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SheetTest, ALevelRefreshReadsTheOutputLinesOnly) {
    Open();
    fake.Clear();
    Notify(ServiceEvent::OutputLevel, 1, 0);
    Notify(ServiceEvent::MasterMute, 1, 0);
    Tick();
    for (const std::string& call : fake.calls) {
        unsigned handle = 0, line = 0;
        char member[16] = {};
        // Expects calls of the form "Level 1 12": a name, a handle and a line. A call without both
        // numbers, such as "GetNumDevices", gives fewer than three fields and fails. The width 15
        // leaves room for the terminator in member.
        ASSERT_EQ(std::sscanf(call.c_str(), "%15s %u %u", member, &handle, &line), 3) << call;
        EXPECT_TRUE(std::strcmp(member, "Level") == 0 || std::strcmp(member, "Mute") == 0) << call;
        EXPECT_GE(line, 12u) << call;
        EXPECT_LE(line, 16u) << call;
    }
    fake.Clear();
    Tick();
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SheetTest, ACallTheServerFailsEndsTheTickWithOneStopBoxAndThePanelGoesOn) {
    FailingService failing(fake, "GetNumDevices");
    Open(failing);
    g_reported.clear();
    zk3x::framework::SetExceptionReporter(&Report);
    // Turned on after Open, because opening the sheet calls GetNumDevices too and would fail
    // already.
    failing.failing = true;
    Notify(ServiceEvent::StreamFormat, 1, 0);
    Tick();
    // The second tick shows that the failed refresh was not left pending; otherwise the same
    // failure would be reported again.
    Tick();
    // Put back before the first ASSERT, which would leave the test at once and keep Report
    // installed for the tests after it.
    zk3x::framework::SetExceptionReporter(nullptr);
    ASSERT_EQ(g_reported.size(), 1u) << "once, not at every tick";
    EXPECT_EQ(g_reported[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_NE(g_reported[0].text.find(L"the server went away"), std::wstring::npos);
    EXPECT_EQ(sheet->FullRefreshPending, 0u);
    EXPECT_TRUE(::IsWindowVisible(Sheet()));
    // The panel still answers, and refreshes again once the server does.
    failing.failing = false;
    fake.Clear();
    Notify(ServiceEvent::StreamFormat, 1, 0);
    Tick();
    EXPECT_FALSE(fake.calls.empty());
}

// ---- Appearance and what is stored ----

TEST_F(SheetTest, TheStartColoursComeWithTheirShadesWhateverModeIsStored) {
    // The shades of the start colours, as the kit derives them.
    CCoolAddOn reference;
    // Five roles are set by hand, but the loop below compares all COOL_COLOR_COUNT of them; the
    // others are the shades this mode derives. The sheet must match them even when the stored mode
    // is 0.
    reference.SetRenderMode(RM_GRADIENT | RM_AUTOSHADES);
    for (auto [role, color] : {std::pair{COOL_BACK, 0x413938},
                               {COOL_TEXT, 0xFFFFFF},
                               {COOL_LUM, 0x8E6F33},
                               {COOL_PEAK_HIGH, 0xFFC42F},
                               {COOL_PEAK_LOW, 0x000000}})
        reference.SetColor(role, static_cast<COLORREF>(color));

    // A stored -1 means nothing is written, and mode 9 applies. That row has to come first, since
    // the values later rows write stay in the registry for the whole test. RM_FRAME is dropped
    // from a stored mode, while RM_NOCAPTION is kept.
    const struct {
        int stored;
        int applied;
    } cases[] = {{-1, 9},
                 {0, 0},
                 {9, 9},
                 {1, 1},
                 {9 | RM_FRAME, 9},
                 {RM_FRAME | RM_NOCAPTION, RM_NOCAPTION}};
    for (const auto& c : cases) {
        if (c.stored >= 0)
            app.WriteProfileInt(L"Settings", L"RenderMode", c.stored);
        Open();
        EXPECT_EQ(sheet->GetRenderMode(), c.applied) << c.stored;
        for (int role = 0; role < COOL_COLOR_COUNT; ++role)
            EXPECT_EQ(sheet->Color(role), reference.Color(role)) << c.stored << " role " << role;
        Close();
    }
}

TEST_F(SheetTest, TheCloseBoxAndTheTraysExitStoreTheSameValues) {
    const wchar_t* names[] = {L"ColBgrd",   L"ColText",  L"ColLum",
                              L"ColSelLow", L"ColSelHi", L"RenderMode"};
    // Matched to names by position. Going by the start colours in the test above, ColSelLow holds
    // the COOL_PEAK_HIGH colour, 0xFFC42F, and ColSelHi the COOL_PEAK_LOW colour, 0. Keep the
    // pairs crossed like this when editing either list.
    const int expected[] = {0x413938, 0xFFFFFF, 0x8E6F33, 0xFFC42F, 0x000000, 9};
    for (const bool tray : {false, true}) {
        // Overwrites what the first round stored, so the second can't pass on old values.
        // RenderMode then gets 9 again because the sheet reads it when it opens and stores the
        // mode it runs in.
        for (const wchar_t* name : names)
            app.WriteProfileInt(L"Settings", name, -1);
        app.WriteProfileInt(L"Settings", L"RenderMode", 9);
        Open();
        if (tray)
            ::SendMessageW(Sheet(), WM_COMMAND, ID_TRAY_EXIT, 0);
        else
            ::SendMessageW(Sheet(), WM_SYSCOMMAND, SC_CLOSE | 2, 0); // low bits don't matter
        ui::PumpMessages();
        EXPECT_TRUE(QuitPosted()) << tray;
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(Stored(names[i]), expected[i]) << tray << ' ' << names[i] << ' ' << i;
        Close();
    }
}

TEST_F(SheetTest, TheServerEndingClosesThePanelWithoutStoringAnything) {
    Open();
    Notify(ServiceEvent::DeviceList, 0, ServiceEvent::ServerTerminating);
    ui::PumpMessages();
    EXPECT_TRUE(QuitPosted());
    // The default coming back shows that these names were not written, neither the colours and
    // mode nor the pages' link settings.
    for (const wchar_t* name : {L"ColBgrd", L"RenderMode", L"StereoLink 0", L"StereoLinkOut 0"})
        EXPECT_EQ(Stored(name), -12345) << name;
}

// ---- Keys and system commands ----

TEST_F(SheetTest, EnterAndEscapeCloseNothingAndMinimiseOnlyHides) {
    Open();
    for (WPARAM id : {IDOK, IDCANCEL}) {
        ::SendMessageW(Sheet(), WM_COMMAND, id, 0);
        ui::PumpMessages();
    }
    // The commands above were sent directly. These keys take the longer way, from the focused page
    // through the sheet's own key handling, where a dialog would normally turn Enter into IDOK and
    // Escape into IDCANCEL.
    for (UINT vk : {VK_RETURN, VK_ESCAPE}) {
        ::SetFocus(sheet->MixerPage().m_hWnd);
        ui::Key(vk, true);
        ui::Key(vk, false);
        ui::PumpMessages();
    }
    ASSERT_TRUE(::IsWindow(Sheet()));
    EXPECT_TRUE(::IsWindowVisible(Sheet()));
    EXPECT_FALSE(QuitPosted());

    // The output page showing.
    ASSERT_TRUE(sheet->SetActivePage(1));
    ui::PumpMessages();
    const int shownIndex = sheet->GetActiveIndex();
    ::SendMessageW(Sheet(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ui::PumpMessages();
    EXPECT_FALSE(::IsWindowVisible(Sheet()));
    // Hidden and not iconic: minimising must not leave a minimised window behind, yet the window
    // has to live on so that it can be restored.
    EXPECT_FALSE(::IsIconic(Sheet()));
    EXPECT_TRUE(::IsWindow(Sheet()));
    // A second start's restore brings it back, on the page it showed.
    ::PostMessageW(Sheet(), WM_SYSCOMMAND, SC_RESTORE, 0);
    ui::PumpMessages();
    EXPECT_TRUE(::IsWindowVisible(Sheet()));
    EXPECT_EQ(sheet->GetActiveIndex(), shownIndex);
    EXPECT_EQ(sheet->GetActivePage(), &sheet->OutputPage());
    EXPECT_TRUE(::IsWindowVisible(sheet->OutputPage().m_hWnd));
    EXPECT_FALSE(QuitPosted());
}

TEST_F(SheetTest, ThePagesFitTheSheetBelowTheTallerTabStrip) {
    Open();
    RECT client{};
    ::GetClientRect(Sheet(), &client);
    // 495 x 210 dialog units are about 742 x 341 pixels.
    RECT page{};
    ::GetWindowRect(sheet->MixerPage().m_hWnd, &page);
    ::MapWindowPoints(nullptr, Sheet(), reinterpret_cast<POINT*>(&page), 2);
    // With base units of 6 x 13 pixels, 495 x 6 / 4 is about 742 and 210 x 13 / 8 about 341. The
    // limits allow 4 and 3 pixels less for rounding. Both rectangles were mapped from screen to
    // the sheet's client area, so they compare directly with client.
    EXPECT_GE(page.right - page.left, 738);
    EXPECT_GE(page.bottom - page.top, 338);
    EXPECT_LE(page.right, client.right);
    EXPECT_LE(page.bottom, client.bottom);
    RECT strip{};
    ::GetWindowRect(::GetDlgItem(Sheet(), AFX_IDC_TAB_CONTROL), &strip);
    ::MapWindowPoints(nullptr, Sheet(), reinterpret_cast<POINT*>(&strip), 2);
    EXPECT_LE(strip.bottom, client.bottom);
    // The tab control is expected to reach down around the page, not to end below its row of tabs.
    EXPECT_GE(strip.bottom, page.bottom);
}

// The user, in the colour dialog the output page opened, chooses "Green"
// and leaves with OK.
void ChooseGreenAndOk(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer starts before the dialog exists, so early ticks find nothing and wait for the
    // next. Once it is found, the timer is stopped first, so the choice is made a single time.
    HWND box = ::FindWindowW(nullptr, L"Color Settings");
    if (box == nullptr)
        return;
    ::KillTimer(nullptr, id);
    HWND presets = ::GetDlgItem(box, CCoolColorDialog::IDC_PRESETS);
    // Starting at -1 searches the list from its first entry. CB_SETCURSEL does not notify the
    // parent, so CBN_SELCHANGE is sent by hand; without it the dialog would not learn of the
    // choice.
    const auto index = ::SendMessageW(presets, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(L"Green"));
    ::SendMessageW(presets, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    ::SendMessageW(box, WM_COMMAND, MAKEWPARAM(CCoolColorDialog::IDC_PRESETS, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(presets));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// Reads what is actually drawn in the window, which can differ from the colours its object holds.
COLORREF PixelOf(HWND window, int x, int y) {
    HDC dc = ::GetDC(window);
    const COLORREF pixel = ::GetPixel(dc, x, y);
    ::ReleaseDC(window, dc);
    return pixel;
}

TEST_F(SheetTest, TheHiddenColorsCommandRecoloursTheSheetItsTabsBothPagesAndTheirFaders) {
    clockOverride.reset(); // the dialog is answered on a timer in real time
    Open();
    // Has to be the same set the dialog lists as "Green"; if the built-in sets are reordered, this
    // index must follow.
    const ColorSet green = zk3x::skin::colors::BuiltInSet(4);
    CSornaZ12PageMixer& mixer = sheet->MixerPage();
    CSornaZ12PageOutput& output = sheet->OutputPage();
    const COLORREF pageBefore = PixelOf(mixer.m_hWnd, 2, 2);
    // If the sheet already had the green background at the start, the comparisons below would
    // prove nothing, so the test stops here.
    ASSERT_NE(sheet->Color(COOL_BACK), green.background);

    // Set before the command, because sending it does not return until the dialog has closed.
    // Stopping it afterwards matters when the dialog did not appear, as the callback then has not
    // stopped it.
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &ChooseGreenAndOk);
    ::SendMessageW(output.m_hWnd, WM_COMMAND, 1065, 0);
    ::KillTimer(nullptr, timer);
    // Lets the repaints run, so that the pixel compared below is the new picture.
    ui::PumpMessages();

    EXPECT_EQ(sheet->Color(COOL_BACK), green.background);
    EXPECT_EQ(sheet->TabStrip().Color(COOL_BACK), green.background);
    EXPECT_EQ(mixer.Color(COOL_BACK), green.background);
    EXPECT_EQ(output.Color(COOL_BACK), green.background);
    // The fader is a control inside the page, so the new colours must pass from the sheet through
    // the page to it. The text colour shows that more than the background is handed on.
    EXPECT_EQ(mixer.Fader(0).Color(COOL_BACK), green.background);
    EXPECT_EQ(mixer.Fader(0).Color(COOL_TEXT), green.text);
    EXPECT_NE(PixelOf(mixer.m_hWnd, 2, 2), pageBefore) << "the page's picture was not redrawn";
    EXPECT_EQ(sheet->GetWindowText(), L"ZK32 CONTROL PANEL");
}

} // namespace
