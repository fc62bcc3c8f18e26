// What the control panel's sheet asks of the framework beyond dialogs: the
// service's notifications as WM_COPYDATA, the quit message ending the modal
// sheet, and topmost placement.
#include "platform/ui/dialogs/tests/stand_in_controls.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/dialog_template.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using zk3x::dialogs::test::AtNextIdle;

// Every test runs behind the same preparation, so a new test that creates windows belongs on this
// fixture rather than on a plain TEST.
class PanelCallsTest : public ::testing::Test {
protected:
    void SetUp() override { zk3x::dialogs::test::PrepareUiTests(); }
};

// One WM_COPYDATA as the window received it. The values are copied out because the sender's block
// may be read only while the message is being handled, and the test looks at them after
// SendMessageW has returned.
struct Notice {
    bool fromWindow = false;
    WPARAM code = 0;
    ULONG_PTR kind = 0;
    DWORD size = 0;
    std::uint32_t device = 0;
    std::uint32_t value = 0;
};

class CNotified : public CWnd {
public:
    BOOL OnCopyData(CWnd* wnd, COPYDATASTRUCT* data) override {
        Notice n;
        n.fromWindow = wnd != nullptr;
        // The raw wParam is read from the message being handled, because the wnd argument is null
        // whenever wParam is not a live window handle and the service's code would be lost.
        n.code = GetCurrentMessage()->wParam;
        n.kind = data->dwData;
        n.size = data->cbData;
        // An eight-byte block is read as two 32-bit words. Another size leaves device and value at
        // 0, so nothing is read beyond what the sender supplied.
        if (data->cbData == 8) {
            const auto* words = static_cast<const std::uint32_t*>(data->lpData);
            n.device = words[0];
            n.value = words[1];
        }
        notices.push_back(n);
        // This answer travels through OnWndMsg back to the sender, where it is the 1 that the
        // SendMessageW checks expect.
        return TRUE;
    }
    std::vector<Notice> notices;
};

TEST_F(PanelCallsTest, CopyDataCarriesTheServicesCodeAndPayloadAndAnswersTheSender) {
    CNotified sheet;
    ASSERT_TRUE(sheet.CreateEx(0, AfxRegisterWndClass(0), L"sheet", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr));
    CWnd sender;
    ASSERT_TRUE(sender.CreateEx(0, AfxRegisterWndClass(0), L"sender", WS_POPUP, 0, 0, 10, 10,
                                nullptr, nullptr));
    std::uint32_t payload[2] = {1, 0xC0};
    // The fields are dwData 5, cbData 2 * 4 = 8 and lpData, so the receiver takes its two-word
    // branch and reads device 1 and value 0xC0.
    COPYDATASTRUCT data{5, sizeof payload, payload};
    // The service puts the event code where a window handle would be.
    EXPECT_EQ(::SendMessageW(sheet.m_hWnd, WM_COPYDATA, 5, reinterpret_cast<LPARAM>(&data)), 1);
    // The second send passes a real handle. IsWindow accepts it, so OnCopyData gets a window
    // object, whereas the 5 of the first send arrives as null.
    EXPECT_EQ(::SendMessageW(sheet.m_hWnd, WM_COPYDATA, reinterpret_cast<WPARAM>(sender.m_hWnd),
                             reinterpret_cast<LPARAM>(&data)),
              1);
    // An ASSERT rather than an EXPECT, since the lines below index both entries.
    ASSERT_EQ(sheet.notices.size(), 2u);
    EXPECT_FALSE(sheet.notices[0].fromWindow);
    EXPECT_EQ(sheet.notices[0].code, 5u);
    EXPECT_EQ(sheet.notices[0].kind, 5u);
    EXPECT_EQ(sheet.notices[0].size, 8u);
    EXPECT_EQ(sheet.notices[0].device, 1u);
    EXPECT_EQ(sheet.notices[0].value, 0xC0u);
    EXPECT_TRUE(sheet.notices[1].fromWindow);
    sender.DestroyWindow();
    sheet.DestroyWindow();
}

// Encodes a captioned child page without controls. The caller has to keep the returned bytes alive
// for as long as a page uses them, because the pages are given a bare pointer into the vector.
std::vector<std::uint8_t> PageTemplate() {
    zk3x::shell::DialogTemplate t;
    t.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    t.title = L"Digital Mixer";
    t.pointSize = 8;
    t.typeface = L"MS Shell Dlg";
    t.cx = 120;
    t.cy = 60;
    return zk3x::shell::EncodeDialogTemplate(t);
}

class CQuittingSheet : public CPropertySheet {
public:
    CQuittingSheet() : CPropertySheet(L"ZK32 CONTROL PANEL") {}
    // As the panel's sheet: closing saves, posts the quit message, then lets
    // the framework close it.
    void OnSysCommand(UINT id, LPARAM lParam) override {
        // The system uses the low four bits of a WM_SYSCOMMAND id for itself, so they are masked
        // off before comparing: 0xF063 & 0xFFF0 gives 0xF060, which is SC_CLOSE.
        if ((id & 0xFFF0) == SC_CLOSE)
            ::PostQuitMessage(0);
        CPropertySheet::OnSysCommand(id, lParam);
    }
};

// Lets the actions below reach the sheet of the current case: they are plain function pointers, so
// their lambdas cannot capture it. It is meaningful only while that case runs.
CQuittingSheet* g_sheet = nullptr;

// However the quit message comes about, the modal sheet has to give up its windows and leave
// exactly one WM_QUIT in the queue for the program's own loop.
TEST_F(PanelCallsTest, TheQuitMessageEndsTheModalSheetAndStaysForTheProgram) {
    struct Case {
        const char* name;
        void (*action)();
    } cases[] = {
        {"the service ends", [] { ::PostQuitMessage(0); }},
        {"the close box", [] { g_sheet->SendMessage(WM_SYSCOMMAND, SC_CLOSE); }},
    };
    for (const auto& c : cases) {
        const auto binary = PageTemplate();
        // The bytes, the page and the sheet are declared in this order so that they are destroyed
        // in reverse: the sheet goes while its page still exists, and the page while its template
        // does.
        CPropertyPage page;
        page.m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary.data());
        CQuittingSheet sheet;
        sheet.AddPage(&page);
        g_sheet = &sheet;
        // Scheduled before DoModal, which does not return until the sheet has ended; an action
        // placed after it would come too late to end anything.
        AtNextIdle(c.action);
        sheet.DoModal();
        EXPECT_EQ(sheet.m_hWnd, nullptr) << c.name;
        EXPECT_EQ(page.m_hWnd, nullptr) << c.name;
        MSG msg{};
        // PM_REMOVE takes the quit message out, so that the second peek can detect a duplicate and
        // the next case does not start with its loop already told to end.
        ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.name;
        EXPECT_EQ(msg.wParam, 0u) << c.name;
        EXPECT_FALSE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
            << c.name << ": one quit message";
    }
}

// Counts how often the page is asked whether it may lose activation. The base class still gives
// the answer, so counting does not change the outcome.
class CCountingPage : public CPropertyPage {
public:
    explicit CCountingPage(const std::vector<std::uint8_t>& binary) {
        m_lpDialogTemplate = reinterpret_cast<const DLGTEMPLATE*>(binary.data());
    }
    BOOL OnKillActive() override {
        ++asked;
        return CPropertyPage::OnKillActive();
    }
    int asked = 0;
};

// A strip that decides on tab changes itself, as the skinned strip does.
class CDecidingStrip : public CTabCtrl {
public:
    // TRUE with a result of 1 answers TCN_SELCHANGING with a refusal, and the strip stays on its
    // tab. FALSE leaves the notification to the parent's own handling.
    BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override {
        if (header->code != static_cast<UINT>(TCN_SELCHANGING) || !refuse)
            return FALSE;
        *result = 1;
        return TRUE;
    }
    bool refuse = true;
};

TEST_F(PanelCallsTest, TheTabStripSeesTheChangeFirstAndCanRefuseItForTheSheet) {
    const auto binary = PageTemplate();
    CCountingPage mixer(binary), output(binary);
    CPropertySheet sheet(L"Sheet");
    sheet.AddPage(&mixer);
    sheet.AddPage(&output);
    ASSERT_TRUE(sheet.Create());
    CDecidingStrip strip;
    // Attaching succeeds only while no other object holds this handle. From here on the sheet's
    // reflection finds the strip by the handle and asks it first.
    ASSERT_TRUE(strip.SubclassWindow(sheet.GetTabControl()->m_hWnd));
    const HWND tab = strip.m_hWnd;
    ::SendMessageW(tab, zk3x::dialogs::test::kClickTab, 1, 0);
    // With refuse set, the click on tab 1 is answered by the strip, so the index stays 0 and the
    // page's count stays 0.
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(mixer.asked, 0) << "the sheet never saw the notification";
    strip.refuse = false;
    ::SendMessageW(tab, zk3x::dialogs::test::kClickTab, 1, 0);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_EQ(mixer.asked, 1) << "left to the sheet, which asks the page";
    // Gives the control its own procedure back before the sheet goes down, so the messages of its
    // destruction do not pass through the strip.
    strip.UnsubclassWindow();
    sheet.DestroyWindow();
}

TEST_F(PanelCallsTest, TheRunningPanelIsFoundByItsTitleAndTakesTheRestore) {
    class CRestored : public CWnd {
    public:
        void OnSysCommand(UINT id, LPARAM lParam) override {
            commands.push_back(id & 0xFFF0);
            CWnd::OnSysCommand(id, lParam);
        }
        std::vector<UINT> commands;
    } panel;
    ASSERT_TRUE(panel.CreateEx(0, AfxRegisterWndClass(0), L"ZK32 CONTROL PANEL",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 80, nullptr,
                               nullptr));
    CWnd* found = CWnd::FindWindow(nullptr, L"ZK32 CONTROL PANEL");
    // Comparing pointers proves that the lookup led back to the attached object and not to a
    // temporary one made for the same handle.
    ASSERT_EQ(found, &panel);
    EXPECT_EQ(CWnd::FindWindow(nullptr, L"ZK32 CONTROL"), nullptr) << "the whole title";
    // Posted, not sent, so the command reaches OnSysCommand only when the loop below empties the
    // queue.
    EXPECT_TRUE(found->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0));
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageW(&msg);
    EXPECT_EQ(panel.commands, std::vector<UINT>{SC_RESTORE});
    panel.SetCapture();
    EXPECT_EQ(CWnd::GetCapture(), &panel);
    ::ReleaseCapture();
    EXPECT_EQ(CWnd::GetCapture(), nullptr);
    panel.DestroyWindow();
}

TEST_F(PanelCallsTest, TopmostAndBackWithoutMovingOrSizing) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"panel", WS_POPUP | WS_VISIBLE, 30, 40,
                                200, 100, nullptr, nullptr));
    const UINT keep = SWP_NOMOVE | SWP_NOSIZE;
    // With both keep flags the four zeros are ignored and only the stacking order changes; the
    // position and width checks further down rely on that.
    EXPECT_TRUE(window.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, keep));
    EXPECT_NE(window.GetExStyle() & WS_EX_TOPMOST, 0u);
    EXPECT_TRUE(window.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, keep));
    EXPECT_EQ(window.GetExStyle() & WS_EX_TOPMOST, 0u);
    RECT rect{};
    window.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, 30);
    EXPECT_EQ(rect.top, 40);
    EXPECT_EQ(rect.right - rect.left, 200);
    EXPECT_EQ(CWnd::wndTop.m_hWnd, HWND_TOP);
    // A window parked off the screen comes back to its middle.
    window.MoveWindow(2000, 10, 200, 100);
    window.CenterWindow(CWnd::GetDesktopWindow());
    window.GetWindowRect(&rect);
    // Centring works from the window's own size. On a screen of 1024 by 768 the corner would be
    // (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334.
    EXPECT_EQ(rect.left, (::GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
    EXPECT_EQ(rect.top, (::GetSystemMetrics(SM_CYSCREEN) - 100) / 2);
    EXPECT_EQ(CWnd::wndBottom.m_hWnd, HWND_BOTTOM);
    window.DestroyWindow();
}

} // namespace
