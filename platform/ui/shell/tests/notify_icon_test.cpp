/*
 * Checks the notification-area icons by driving Shell_NotifyIconW against a real window and
 * reading the resulting list through the testing hooks. The fixture creates an owner window and
 * clears the list and the recorded callbacks before each test. A simulated click posts a message
 * to the owner; once the queue is pumped, the window procedure stores it in a global list for the
 * test to inspect. Callbacks therefore can't be examined before the pending messages are
 * dispatched.
 */
#include "platform/ui/shell/notify_icon.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

#include <cwchar>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Lies in the range from WM_USER up that a window class may use for itself: 1024 + 244 = 1268.
constexpr UINT kTrayNotify = WM_USER + 244;

struct Callback {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because the window procedure is a plain function with no access to the fixture.
std::vector<Callback> g_callbacks;

LRESULT IconOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayNotify) {
        g_callbacks.push_back({hwnd, message, wParam, lParam});
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class NotifyIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        zk3x::ui::testing::ResetNotifyIcons();
        g_callbacks.clear();
        // A class name can be registered once per process, while SetUp runs for each test. The
        // static runs the lambda the first time and keeps its result for later tests.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = IconOwnerProc;
            wc.lpszClassName = L"NotifyIconOwner";
            return RegisterClassW(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        owner_ = CreateWindowExW(0, L"NotifyIconOwner", L"Owner", 0, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override {
        // A test may have destroyed the window itself.
        if (IsWindow(owner_))
            DestroyWindow(owner_);
        zk3x::ui::testing::ResetNotifyIcons();
    }

    // The record as the control panel fills it: size 952, identifier 1, message + icon + tip.
    NOTIFYICONDATAW Data(UINT id, const wchar_t* tip,
                         UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP) {
        NOTIFYICONDATAW data{};
        data.cbSize = 952;
        data.hWnd = owner_;
        data.uID = id;
        data.uFlags = flags;
        data.uCallbackMessage = kTrayNotify;
        // Just a recognisable value to compare later; no icon is loaded.
        data.hIcon = reinterpret_cast<HICON>(static_cast<ULONG_PTR>(0x1234));
        // The record starts zeroed and the last place is never written, so a tip that is too long
        // is cut and still terminated.
        std::wcsncpy(data.szTip, tip, std::size(data.szTip) - 1);
        return data;
    }

    // PeekMessageW returns at once when the queue is empty, where GetMessageW would wait.
    void DispatchPending() {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    HWND owner_ = nullptr;
};

TEST_F(NotifyIconTest, AddModifyDeleteFollowTheIconsExistence) {
    NOTIFYICONDATAW data = Data(1, L"ZK32");
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data)); // nothing to change yet
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // An icon is identified by its window and uID together, so this repeat is refused while the
    // next one, with uID 2, is accepted.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)); // the same window and identifier twice

    NOTIFYICONDATAW second = Data(2, L"other");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &second)); // another identifier of the same window

    auto icons = zk3x::ui::testing::NotifyIcons();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].hwnd, owner_);
    EXPECT_EQ(icons[0].id, 1u);
    EXPECT_EQ(icons[0].tip, L"ZK32");
    EXPECT_EQ(icons[0].icon, data.hIcon);
    EXPECT_EQ(icons[0].callbackMessage, kTrayNotify);

    // A change touches only what its flags name.
    NOTIFYICONDATAW tipOnly = Data(1, L"New tip", NIF_TIP);
    // With only NIF_TIP set, the null icon and zero message must be ignored; the checks below
    // would show them if they were copied.
    tipOnly.hIcon = nullptr;
    tipOnly.uCallbackMessage = 0;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &tipOnly));
    icons = zk3x::ui::testing::NotifyIcons();
    EXPECT_EQ(icons[0].tip, L"New tip");
    EXPECT_EQ(icons[0].icon, data.hIcon);
    EXPECT_EQ(icons[0].callbackMessage, kTrayNotify);

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
    icons = zk3x::ui::testing::NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].id, 2u);
}

TEST_F(NotifyIconTest, RejectsRecordsThatCannotHoldTheTipAndWindowsThatDoNotExist) {
    NOTIFYICONDATAW data = Data(1, L"tip");
    // A record of 24 bytes ends before the tip text, so its size can't be accepted.
    data.cbSize = 24;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
    // Filled afresh so that the missing window is the one thing wrong with it.
    data = Data(1, L"tip");
    data.hWnd = nullptr;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_TRUE(zk3x::ui::testing::NotifyIcons().empty());
}

TEST_F(NotifyIconTest, AClickReachesTheWindowAsItsCallbackMessage) {
    NOTIFYICONDATAW data = Data(1, L"ZK32");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));

    for (UINT mouse : {WM_RBUTTONUP, WM_LBUTTONDOWN}) {
        g_callbacks.clear();
        ASSERT_TRUE(zk3x::ui::testing::ClickNotifyIcon(owner_, 1, mouse));
        EXPECT_TRUE(g_callbacks.empty()); // it comes through the queue, as from the shell
        DispatchPending();
        ASSERT_EQ(g_callbacks.size(), 1u);
        EXPECT_EQ(g_callbacks[0].hwnd, owner_);
        // The callback carries the icon's identifier in wParam and the mouse message in lParam, so
        // one message number can serve several icons.
        EXPECT_EQ(g_callbacks[0].wParam, 1u);
        EXPECT_EQ(g_callbacks[0].lParam, static_cast<LPARAM>(mouse));
    }
    EXPECT_FALSE(zk3x::ui::testing::ClickNotifyIcon(owner_, 7, WM_RBUTTONUP));

    // Without a callback message the shell has nothing to tell the window.
    NOTIFYICONDATAW silent = Data(3, L"", NIF_ICON);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &silent));
    EXPECT_FALSE(zk3x::ui::testing::ClickNotifyIcon(owner_, 3, WM_RBUTTONUP));
}

TEST_F(NotifyIconTest, TheIconsOfADestroyedWindowGoWithIt) {
    NOTIFYICONDATAW data = Data(1, L"ZK32");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    ASSERT_EQ(zk3x::ui::testing::NotifyIcons().size(), 1u);
    // No NIM_DELETE is sent: destroying the window must be enough to drop its icons. The later
    // calls still use the old handle and must find nothing to change or delete.
    ASSERT_TRUE(DestroyWindow(owner_));

    EXPECT_TRUE(zk3x::ui::testing::NotifyIcons().empty());
    EXPECT_FALSE(zk3x::ui::testing::ClickNotifyIcon(owner_, 1, WM_RBUTTONUP));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
}

} // namespace
