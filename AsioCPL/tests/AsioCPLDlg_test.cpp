// The latency dialog in this process, against the server program on the
// simulated unit (or with no server to be had), driven by input as the
// display reports it.
#include "AsioCPL/AsioCPLDlg.h"
#include "AsioCPL/tests/AsioTestSupport.h"
#include "platform/automation/dispatch_driver.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/wm/ui_testing.h"
#include "skin-kit/CoolColors.h"
#include "skin-kit/CoolMessages.h"

#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace asio_test {
namespace {

namespace ui = zk3x::ui::testing;

// ---- The choice and sample rules ----

TEST(LatencyRules, ChoiceShownForADriverBuffer) {
    // The cases bracket the points where the shown choice changes: each duration less 300. For
    // 4000 that is 3700, so 3699 still gives choice 0 and 3700 gives 1. Both 0 and 1699 lie below
    // even the first threshold of 1700 and fall back to choice 0.
    const struct {
        std::uint32_t microseconds;
        int choice;
    } cases[] = {
        {0, 0},     {1699, 0},  {1700, 0},  {3699, 0},       {3700, 1},  {5333, 1},
        {7699, 1},  {7700, 2},  {11700, 3}, {15700, 4},      {23700, 5}, {35699, 5},
        {35700, 6}, {36000, 6}, {99999, 6}, {0xFFFFFFFF, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAsioCPLDlg::ChoiceFor(c.microseconds), c.choice) << c.microseconds;
}

TEST(LatencyRules, SamplesAreTruncatedAndDoNotOverflow) {
    EXPECT_EQ(CAsioCPLDlg::SamplesFor(36000, 192000), 6912u); // 6.9e9 before the division
    // The product is 6,912,000,000. Kept in 32 bits it would wrap to 2,617,032,704 and give 2617
    // instead of 6912.
    EXPECT_EQ(CAsioCPLDlg::SamplesFor(5333, 48000), 255u);
    // 2000 * 44100 / 1000000 is 88.2, so the fraction is dropped.
    EXPECT_EQ(CAsioCPLDlg::SamplesFor(2000, 44100), 88u);
    // A dialog without a server holds a rate of 0. The rate is only a factor, never a divisor, so
    // the result is simply 0.
    EXPECT_EQ(CAsioCPLDlg::SamplesFor(36000, 0), 0u);
    EXPECT_EQ(CAsioCPLDlg::BufferText(6912), L"Buffer: 6912 Samples");
}

// ---- The dialog run modally, with a script ----

// Steps run one by one from the dialog's own loop, each once everything the
// previous one caused has been handled. The last step is expected to end the
// dialog; a dialog still open well after it is closed with Cancel.
class Script {
public:
    explicit Script(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}

    // Blocks until the dialog ends. The steps run inside DoModal, called from the timer, so they
    // must not count on anything the test does after this call.
    INT_PTR RunModal(CAsioCPLDlg& dialog) {
        current_ = this;
        dialog_ = &dialog;
        // A timer without a window belongs to the thread, so whichever message loop is running
        // delivers it. That lets a step answer a message box opened from OnInitDialog, before the
        // dialog's own loop has started. The system picks the id, which KillTimer needs later.
        timer_ = ::SetTimer(nullptr, 0, 15, &Script::Tick);
        const INT_PTR result = dialog.DoModal();
        ::KillTimer(nullptr, timer_);
        current_ = nullptr;
        return result;
    }
    // True only when every step has been started and the dialog closed without the forced Cancel.
    bool Finished() const { return next_ >= steps_.size() && !overran_; }

private:
    // A timer callback gets no pointer of the caller's, so the running script is found through the
    // static current_.
    static void Tick(HWND, UINT, UINT_PTR, DWORD) {
        Script* s = current_;
        if (s == nullptr)
            return;
        // The index moves on before the step runs, so a tick inside a nested loop takes the
        // following step instead of repeating this one.
        if (s->next_ < s->steps_.size()) {
            // Copied out: a step may start a nested loop that ticks again.
            auto step = s->steps_[s->next_++];
            step();
        } else if (++s->idleTicks_ > 100) {
            // Reached on the 101st tick after the last step, about 1.5 seconds at 15 ms. The flag
            // makes Finished() false even though the Cancel then ends the dialog.
            s->overran_ = true;
            if (s->dialog_->m_hWnd != nullptr)
                ::PostMessageW(s->dialog_->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        }
    }

    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
    int idleTicks_ = 0;
    bool overran_ = false;
    CAsioCPLDlg* dialog_ = nullptr;
    UINT_PTR timer_ = 0;
    // One slot for the process: scripts cannot be nested or run side by side.
    static inline Script* current_ = nullptr;
};

// In screen coordinates, which is what ui::Click is given throughout.
POINT CentreOf(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring TextOf(HWND hwnd) {
    // Zeroed first, so a window that yields no text reads as an empty string. Longer texts are cut
    // at 255 characters.
    wchar_t text[256] = {};
    ::GetWindowTextW(hwnd, text, 256);
    return text;
}

HWND Item(const CAsioCPLDlg& dialog, int id) {
    return ::GetDlgItem(dialog.m_hWnd, id);
}

int Selection(const CAsioCPLDlg& dialog) {
    return static_cast<int>(
        ::SendMessageW(Item(dialog, CAsioCPLDlg::IDC_LATENCY), CB_GETCURSEL, 0, 0));
}

// Opens the list with a click and clicks the item.
std::vector<std::function<void()>> ChooseByMouse(CAsioCPLDlg& dialog, int item) {
    // Two steps, because the list must have dropped before its items can be located. Each step
    // looks its windows up when it runs: the dialog has none yet when this vector is built.
    return {
        [&dialog] { ui::Click(CentreOf(Item(dialog, CAsioCPLDlg::IDC_LATENCY))); },
        [&dialog, item] {
            COMBOBOXINFO info{};
            // The size has to be filled in before the message is sent, as the structure's contract
            // demands.
            info.cbSize = sizeof info;
            HWND combo = Item(dialog, CAsioCPLDlg::IDC_LATENCY);
            ::SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
            // A failed ASSERT leaves only this lambda. The script still goes on to its later
            // steps.
            ASSERT_TRUE(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0)) << "the list did not drop";
            // The item's rectangle comes in the list's client coordinates and is converted to the
            // screen before the click.
            RECT r{};
            ::SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(item),
                           reinterpret_cast<LPARAM>(&r));
            POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            ::ClientToScreen(info.hwndList, &p);
            ui::Click(p);
        },
    };
}

std::function<void()> Press(CAsioCPLDlg& dialog, int id) {
    return [&dialog, id] { ui::Click(CentreOf(Item(dialog, id))); };
}

// The message box over the dialog, its text kept in `text`, answered with
// Enter; then the dialog, left without a connection, showing no buffer.
std::vector<std::function<void()>> AnswerTheBoxThenNoBuffer(CAsioCPLDlg& dialog,
                                                            std::wstring* text) {
    // The first step runs in the box's own loop, while OnInitDialog is still waiting for the
    // answer. The second runs after the box has closed and the settings have been read.
    return {
        [&dialog, text] {
            HWND box = ::GetActiveWindow();
            ASSERT_NE(box, nullptr);
            // Without a box the active window could be the dialog itself, and Enter would then go
            // to the wrong window.
            ASSERT_NE(box, dialog.m_hWnd);
            *text = TextOf(::GetDlgItem(box, zk3x::dialogs::kMessageBoxTextId));
            ui::Key(VK_RETURN, true);
            ui::Key(VK_RETURN, false);
        },
        [&dialog] {
            EXPECT_FALSE(dialog.IsConnected());
            // With no connection the status reads 0, so the list is filled all the same.
            // ChoiceFor(0) selects the first entry, and the sample count stays 0.
            EXPECT_EQ(Selection(dialog), 0);
            EXPECT_EQ(TextOf(Item(dialog, CAsioCPLDlg::IDC_BUFFER)), L"Buffer: 0 Samples");
        },
    };
}

class AsioDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ZK3X_UI", "headless", 1);
        ::unsetenv("ZK3X_SNAPSHOT");
        for (const char* program : {"ZK3xService", "zk3xctl"})
            if (!fs::exists(BinDir() / program))
                GTEST_SKIP() << program << " is not built in " << BinDir();
    }

    // Wraps one modal run and fails the test if the dialog had to be closed by force. The dialog
    // object outlives the run, so its values can still be checked afterwards.
    INT_PTR Run(CAsioCPLDlg& dialog, std::vector<std::function<void()>> steps) {
        Script script(std::move(steps));
        const INT_PTR result = script.RunModal(dialog);
        EXPECT_TRUE(script.Finished()) << "the dialog did not end after its script";
        return result;
    }

    // A call on the server as another client makes it.
    template <class R, class... A> R Call(bool property, DISPID dispid, A... args) {
        zk3x::automation::DispatchDriver driver;
        // An EXPECT, since an ASSERT returns without a value and cannot stand in a function that
        // may return R.
        EXPECT_TRUE(driver.CreateDispatch("ZK3XFW.Service"));
        // A void R means a property put, whatever `property` says. Otherwise `property` decides
        // between reading a property and calling a method.
        if constexpr (std::is_void_v<R>)
            driver.SetProperty(dispid, args...);
        else if (property)
            return driver.GetProperty<R>(dispid, args...);
        else
            return driver.Call<R>(dispid, args...);
    }
    void ClearRequests() { RunTool(scratch_, "zk3xctl", {"sim", "requests", "--clear"}); }

    Scratch scratch_;
};

class AsioDialogWithServer : public AsioDialogTest {
protected:
    void SetUp() override {
        AsioDialogTest::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only. Without this check the
        // server would be started even when its program is not built.
        if (IsSkipped())
            return;
        ASSERT_TRUE(server_.Start()) << ReadFile(scratch_.Root() / "server-output.txt");
    }
    // Holds on to the base fixture's scratch_, which is constructed earlier and destroyed later
    // than this member.
    Server server_{scratch_};
};

TEST_F(AsioDialogWithServer, OpensOnTheDriversBufferSkinnedAndOnTop) {
    // Status 0, step 32, duration 5333 and 256 samples: the starting state the checks below build
    // on.
    ASSERT_EQ(BufferSettings(scratch_), "0 32 5333 256");
    CAsioCPLDlg dialog;
    // Set at the very end of the first step, so an ASSERT that leaves the step early is also
    // noticed here.
    bool checked = false;
    const INT_PTR result = Run(
        dialog,
        {[&] {
             EXPECT_TRUE(dialog.IsConnected());
             EXPECT_EQ(dialog.SampleRateHz(), 48000u);
             EXPECT_EQ(dialog.InitialSize(), 5333u);
             EXPECT_EQ(TextOf(dialog.m_hWnd), L"ZK31/ZK32 ASIO");
             EXPECT_TRUE(::GetWindowLongW(dialog.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
             HWND combo = Item(dialog, CAsioCPLDlg::IDC_LATENCY);
             ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 7);
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(static_cast<std::uint32_t>(::SendMessageW(combo, CB_GETITEMDATA, i, 0)),
                           CAsioCPLDlg::kChoices[i].microseconds);
             // 5333 reaches 3700 but not 7700, so the 4000 entry is shown.
             EXPECT_EQ(Selection(dialog), 1) << "5.6 ms";
             // This is the driver's own count. Computing it from the duration would give 255, so
             // it also shows that opening does not recalculate.
             EXPECT_EQ(TextOf(Item(dialog, CAsioCPLDlg::IDC_BUFFER)), L"Buffer: 256 Samples");
             EXPECT_FALSE(::IsWindowVisible(Item(dialog, CAsioCPLDlg::IDC_SLIDER)));
             EXPECT_EQ(dialog.Color(COOL_BACK), 0x413938u);
             EXPECT_EQ(dialog.Color(COOL_TEXT), 0xFFFFFFu);
             EXPECT_EQ(dialog.Color(COOL_LUM), 0x8E6F33u);
             EXPECT_EQ(dialog.Color(COOL_PEAK_LOW), 0x000000u);
             EXPECT_EQ(dialog.Color(COOL_PEAK_HIGH), 0xFFC42Fu);
             EXPECT_EQ(dialog.GetRenderMode(), 9);
             EXPECT_NE(dialog.GetIcon(FALSE), nullptr);
             EXPECT_NE(dialog.GetIcon(FALSE), dialog.GetIcon(TRUE)) << "its own small icon";
             // Handed down to the kit controls.
             COLORREF listBack = 0;
             ::SendMessageW(combo, WM_COOL_GETCOLOR, COOL_BACK,
                            reinterpret_cast<LPARAM>(&listBack));
             EXPECT_EQ(listBack, 0x413938u);
             int listMode = 0;
             ::SendMessageW(combo, WM_COOL_GETRENDERMODE, 0, reinterpret_cast<LPARAM>(&listMode));
             EXPECT_EQ(listMode, 9);
             checked = true;
         },
         Press(dialog, IDCANCEL)});
    EXPECT_TRUE(checked);
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(AsioDialogWithServer, ChoosingTheLongestBufferAt192kHzAndOkSetsIt) {
    // Put before the dialog opens, because the dialog reads the rate once, in OnInitDialog.
    Call<void>(true, 5, std::uint32_t{192000});
    ClearRequests();
    CAsioCPLDlg dialog;
    auto steps = ChooseByMouse(dialog, 6);
    steps.push_back([&] {
        EXPECT_EQ(Selection(dialog), 6);
        EXPECT_EQ(TextOf(Item(dialog, CAsioCPLDlg::IDC_BUFFER)), L"Buffer: 6912 Samples");
        // A selection only changes the dialog's own fields; the request goes out from OnOK.
        EXPECT_TRUE(BufferSets(scratch_).empty()) << "nothing is set before OK";
    });
    steps.push_back(Press(dialog, IDOK));
    EXPECT_EQ(Run(dialog, steps), IDOK);
    EXPECT_EQ(dialog.CurrentSize(), 36000u);
    EXPECT_EQ(BufferSets(scratch_), std::vector<std::string>{"static SET_BUFFER 36000"});
    // Read back through zk3xctl, independently of the dialog's own connection.
    EXPECT_EQ(BufferSettings(scratch_), "0 32 36000 6912");
}

// The longest text the panel shows, read back from its pixels: the white
// text's last column lies inside the static's frame, as far out as the whole
// text reaches in the static's own font, so " Samples" is not cut off.
TEST_F(AsioDialogWithServer, TheLongestBufferTextShowsWholeInsideItsFrame) {
    Call<void>(true, 5, std::uint32_t{192000});
    CAsioCPLDlg dialog;
    auto steps = ChooseByMouse(dialog, 6);
    steps.push_back([&] {
        // Lets pending painting finish before pixels are read.
        ui::PumpMessages();
        HWND text = Item(dialog, CAsioCPLDlg::IDC_BUFFER);
        ASSERT_EQ(TextOf(text), L"Buffer: 6912 Samples");
        RECT frame{}, window{};
        ::GetWindowRect(text, &frame);
        ::GetWindowRect(dialog.m_hWnd, &window);
        ::OffsetRect(&frame, -window.left, -window.top);
        // The text is measured in the static's font, not the device context's default one, or the
        // width would not match what is drawn.
        HDC dc = ::GetDC(text);
        HGDIOBJ previous =
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(text, WM_GETFONT, 0, 0)));
        SIZE whole{};
        ::GetTextExtentPoint32W(dc, L"Buffer: 6912 Samples", 20, &whole);
        ::SelectObject(dc, previous);
        ::ReleaseDC(text, dc);
        // White on the dark background: every channel well lit.
        int lastInk = -1;
        // Scans 20 pixels beyond the right edge so that overflowing text is seen too. As x only
        // grows, lastInk ends as the rightmost lit column.
        for (int x = frame.left; x < frame.right + 20; ++x)
            for (int y = frame.top; y < frame.bottom; ++y) {
                const COLORREF c = ui::WindowPixel(dialog.m_hWnd, x, y);
                if (GetRValue(c) > 0xA0 && GetGValue(c) > 0xA0 && GetBValue(c) > 0xA0)
                    lastInk = x;
            }
        ASSERT_GE(lastInk, frame.left) << "no text drawn";
        EXPECT_LE(whole.cx, frame.right - frame.left) << "the text is wider than its static";
        EXPECT_LT(lastInk, frame.right - 1) << "the text runs into the static's edge";
        // Three pixels of leeway, since a measured width can include blank space after the last
        // glyph.
        EXPECT_GE(lastInk, frame.left + whole.cx - 3) << "the text stops short: it was cut";
    });
    steps.push_back(Press(dialog, IDCANCEL));
    EXPECT_EQ(Run(dialog, steps), IDCANCEL);
}

TEST_F(AsioDialogWithServer, OkWithoutAChangeAndCancelAfterAChoiceSendNothing) {
    ClearRequests();
    {
        CAsioCPLDlg dialog;
        // The list shows the 4000 entry, but currentSize stays 5333 until a selection changes it.
        // It therefore equals initialSize, and OK does not round the driver's buffer to a listed
        // duration.
        EXPECT_EQ(Run(dialog, {Press(dialog, IDOK)}), IDOK);
    }
    {
        CAsioCPLDlg dialog;
        auto steps = ChooseByMouse(dialog, 5);
        steps.push_back([&] { EXPECT_EQ(dialog.CurrentSize(), 24000u); });
        steps.push_back(Press(dialog, IDCANCEL));
        EXPECT_EQ(Run(dialog, steps), IDCANCEL);
    }
    EXPECT_TRUE(BufferSets(scratch_).empty());
    EXPECT_EQ(BufferSettings(scratch_), "0 32 5333 256");
}

TEST_F(AsioDialogWithServer, BufferTheDriverRejectsLeavesTheListEmpty) {
    // The server answers the query with a failure when the driver does.
    std::string out;
    ASSERT_EQ(
        RunTool(scratch_, "zk3xctl", {"sim", "fail", "static", "GET_BUFFER", "31", "5"}, &out), 0)
        << out;
    CAsioCPLDlg dialog;
    const INT_PTR result =
        Run(dialog,
            {[&] {
                 EXPECT_EQ(
                     ::SendMessageW(Item(dialog, CAsioCPLDlg::IDC_LATENCY), CB_GETCOUNT, 0, 0), 0);
                 // The template's text, still in place: a status other than 0 makes
                 // ReadBufferSettings return before it fills the list or writes the text.
                 EXPECT_EQ(TextOf(Item(dialog, CAsioCPLDlg::IDC_BUFFER)), L"xxx");
             },
             Press(dialog, IDOK)});
    EXPECT_EQ(result, IDOK);
    // initialSize is taken over before the status is checked, so the two sizes match and OK has
    // nothing to send.
    EXPECT_TRUE(BufferSets(scratch_).empty());
}

TEST_F(AsioDialogWithServer, AServerLostWhileOpeningIsReportedAndTheDialogGoesOnWithout) {
    // The buffer query waits in the driver until the server is gone.
    ASSERT_EQ(RunTool(scratch_, "zk3xctl", {"sim", "hold", "static", "GET_BUFFER"}), 0);
    // The kill needs its own thread, because this one is blocked in the query inside DoModal. The
    // delay gives the dialog time to connect and reach that query.
    std::thread crash([this] {
        std::this_thread::sleep_for(300ms);
        server_.Kill();
    });
    CAsioCPLDlg dialog;
    std::wstring boxText;
    auto steps = AnswerTheBoxThenNoBuffer(dialog, &boxText);
    steps.push_back(Press(dialog, IDOK));
    const INT_PTR result = Run(dialog, std::move(steps));
    // Joined before any ASSERT could leave the test: destroying a thread that is still joinable
    // ends the process.
    crash.join();
    // What the broken connection says, not the creation failure's text.
    EXPECT_FALSE(boxText.empty());
    EXPECT_NE(boxText, L"unknown error");
    EXPECT_EQ(result, IDOK);
}

// ---- No server to be had ----

TEST_F(AsioDialogTest, WithoutAServerTheUserIsToldAndTheDialogStillWorks) {
    // Nothing is registered in these folders and no server lies beside this
    // program, so the creation fails.
    CAsioCPLDlg dialog;
    // The steps keep this string's address, so it must outlive the run.
    std::wstring boxText;
    auto steps = AnswerTheBoxThenNoBuffer(dialog, &boxText);
    steps.push_back(Press(dialog, IDOK));
    const INT_PTR result = Run(dialog, std::move(steps));
    // The fallback for a failure with neither source nor description, which is what Connect passes
    // on.
    EXPECT_EQ(boxText, L"unknown error");
    // Both sizes are 0, so OK closes the dialog without trying a call.
    EXPECT_EQ(result, IDOK);
}

} // namespace
} // namespace asio_test
