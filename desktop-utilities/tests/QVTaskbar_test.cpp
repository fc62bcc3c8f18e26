/*
 * Drives a CQVTaskbar against a simulated desktop and checks what a user would see: the icon list,
 * the popup menu, and the owner window's visibility and place. The fixture puts up an owner window
 * and its icon, and the tests then feed mouse messages to OnTrayNotify or menu ids to
 * OnTrayCommand. A right press tracks a menu, so a timer has to be running beforehand to close it
 * again. The icon list and the thread locale outlast a single test, so SetUp clears the one and
 * TearDown restores the other.
 */
#include "desktop-utilities/QVTaskbar.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/shell/locale.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/timer.h"
#include "tests/support/private_run.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Initialised at namespace scope, so it runs before main() and therefore before a test creates its
// first window.
const bool isolated = zk3x::testing::UsePrivateHeadlessRun("qv-taskbar-test");

struct MenuRow {
    UINT id;
    std::wstring text;
    HBITMAP bitmap;
    bool isDefault;
};

// The rows of the popup menu, read while it is tracked; the menu is then
// left without a choice.
void ReadTrackedMenu(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer can fire before the menu is up; returning with it still running lets the next
    // tick, 10 ms later, try again.
    if (zk3x::controls::TrackedMenuWindow(0) == nullptr)
        return;
    KillTimer(nullptr, id);
    EndMenu();
}

// A window that notes where each change of its place in the z-order put it.
class RecordingWnd : public CWnd {
public:
    std::vector<HWND> insertedAfter;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_WINDOWPOSCHANGING) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            // With SWP_NOZORDER set, hwndInsertAfter is ignored by the window manager and may hold
            // anything, so such changes are not noted.
            if ((pos->flags & SWP_NOZORDER) == 0)
                insertedAfter.push_back(pos->hwndInsertAfter);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class Taskbar : public ::testing::Test {
protected:
    void SetUp() override {
        zk3x::ui::testing::ResetNotifyIcons();
        ASSERT_TRUE(owner_.CreateEx(0, AfxRegisterWndClass(0), L"ZK32 CONTROL PANEL",
                                    WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                                    nullptr));
        ASSERT_TRUE(tray_.AddTrayIcon(nullptr, 0, &owner_));
    }
    void TearDown() override {
        tray_.RemoveTrayIcon();
        owner_.DestroyWindow();
        // The locale belongs to the thread, not to the fixture; left changed, it would set the
        // menu language for the tests that follow.
        SetThreadLocale(MAKELCID(0x0409, SORT_DEFAULT));
    }
    // A right press on the icon; the rows of the menu it opened.
    std::vector<MenuRow> RightPress() {
        // With a null window SetTimer ignores the id passed in and returns a new one, which
        // KillTimer needs. It is set before the press because the callback has to run while the
        // menu is being tracked.
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, &ReadTrackedMenu);
        tray_.OnTrayNotify(1, WM_RBUTTONDOWN);
        // Needed when no menu was tracked and the callback never stopped the timer; otherwise the
        // timer is already gone and this call merely fails.
        KillTimer(nullptr, timer);
        std::vector<MenuRow> rows;
        const HMENU menu = tray_.GetTrayMenu().GetSafeHmenu();
        const UINT defaultId = GetMenuDefaultItem(menu, FALSE, 0);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            MENUITEMINFOW info{};
            // The structure is filled afresh for each row because GetMenuItemInfoW overwrites cch
            // with the length of the text it found.
            info.cbSize = sizeof(info);
            info.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP;
            info.dwTypeData = text;
            info.cch = 64;
            GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
            // Separators have id 0, so the second test keeps one from ever counting as the default
            // row.
            rows.push_back({info.wID, text, info.hbmpItem, info.wID == defaultId && info.wID != 0});
        }
        return rows;
    }

    RecordingWnd owner_;
    CQVTaskbar tray_;
};

TEST_F(Taskbar, TheIconCarriesTheOwnersTitleAndCallback) {
    const auto icons = zk3x::ui::testing::NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hwnd, owner_.GetSafeHwnd());
    EXPECT_EQ(icons[0].id, 1u);
    EXPECT_EQ(icons[0].callbackMessage, 0x4F4u);
    EXPECT_EQ(icons[0].tip, L"ZK32 CONTROL PANEL");
    EXPECT_EQ(tray_.GetTrayIconData().cbSize, 952u);
    EXPECT_TRUE(tray_.RemoveTrayIcon());
    EXPECT_TRUE(zk3x::ui::testing::NotifyIcons().empty());

    // The two sources of the tip have different limits: an 80-character title is cut to 63, while
    // a 200-character tip passed in is cut to 127.
    owner_.SetWindowText(std::wstring(80, L't').c_str());
    ASSERT_TRUE(tray_.AddTrayIcon(nullptr, 0, &owner_));
    EXPECT_EQ(zk3x::ui::testing::NotifyIcons()[0].tip, std::wstring(63, L't'));
    tray_.RemoveTrayIcon();
    ASSERT_TRUE(tray_.AddTrayIcon(std::wstring(200, L'g').c_str(), 0, &owner_));
    EXPECT_EQ(zk3x::ui::testing::NotifyIcons()[0].tip, std::wstring(127, L'g'));
}

TEST_F(Taskbar, TheIconOutlivesItsHelperUntilTheOwnerRemovesIt) {
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"Other", WS_POPUP, 0, 0, 10, 10, nullptr,
                               nullptr));
    {
        CQVTaskbar helper;
        ASSERT_TRUE(helper.AddTrayIcon(L"Other tip", 0, &other));
    }
    // The helper was destroyed at the brace above, yet its icon is still listed, second after the
    // fixture's own.
    const auto icons = zk3x::ui::testing::NotifyIcons();
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[1].hwnd, other.GetSafeHwnd());
    EXPECT_EQ(icons[1].tip, L"Other tip");
    other.DestroyWindow();
}

TEST_F(Taskbar, TheMenuSpeaksTheThreadLocalesLanguage) {
    struct Case {
        LANGID language;
        bool visible;
        const wchar_t* first;
        const wchar_t* exit;
    };
    // Language goes by the low ten bits of the id: 0x0407 and 0x0807 both give 0x007 and share the
    // German texts, 0x0804 and 0x0404 both give 0x004. 0x0412 has no texts of its own and gets the
    // English ones.
    const Case cases[] = {
        {0x0407, true, L"&Verbergen", L"&Beenden"},
        {0x0807, false, L"&Anzeigen", L"&Beenden"},
        {0x0804, true, L"\u9690\u85CF", L"\u9000\u51FA"},
        {0x0404, false, L"\u663E\u793A", L"\u9000\u51FA"},
        {0x040C, true, L"&Masquer", L"&Quitter"},
        {0x0413, false, L"&Weergeven", L"&Afsluiten"},
        {0x0412, true, L"&Hide", L"&Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(SetThreadLocale(MAKELCID(c.language, SORT_DEFAULT)));
        owner_.ShowWindow(c.visible ? SW_SHOW : SW_HIDE);
        const auto rows = RightPress();
        ASSERT_EQ(rows.size(), 3u) << "rebuilt, not added to";
        EXPECT_EQ(rows[0].id, ID_TRAY_SHOWHIDE);
        EXPECT_EQ(rows[0].text, c.first);
        EXPECT_TRUE(rows[0].isDefault);
        EXPECT_EQ(rows[0].bitmap, c.visible ? HBMMENU_POPUP_MINIMIZE : HBMMENU_POPUP_RESTORE);
        EXPECT_EQ(rows[1].id, 0u);
        EXPECT_EQ(rows[2].id, ID_TRAY_EXIT);
        EXPECT_EQ(rows[2].text, c.exit);
        EXPECT_EQ(rows[2].bitmap, HBMMENU_POPUP_CLOSE);
    }
}

TEST_F(Taskbar, AnExtraMenuIsCopiedAndItsSubmenuSurvivesTheRebuild) {
    CMenu extra;
    extra.CreatePopupMenu();
    extra.AppendMenu(MF_STRING | MF_CHECKED, 500, L"Deutsch");
    extra.AppendMenu(MF_SEPARATOR);
    CMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 501, L"Inner");
    extra.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.GetSafeHmenu()), L"More");
    tray_.SetExtraMenu(&extra);
    auto rows = RightPress();
    // The second press makes the helper rebuild a menu that already holds the submenu. Deleting
    // that row instead of detaching it would destroy the submenu, and the count below would be -1
    // rather than 1.
    rows = RightPress();
    // Three rows of the helper's own and three copied ones make six; the extra menu brings one
    // more. The copies start at row 2, which puts the submenu at position 4.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].text, L"Deutsch");
    const HMENU menu = tray_.GetTrayMenu().GetSafeHmenu();
    EXPECT_EQ(GetMenuState(menu, 500, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetSubMenu(menu, 4), sub.GetSafeHmenu());
    EXPECT_EQ(GetMenuItemCount(sub.GetSafeHmenu()), 1) << "the submenu is still alive";
    tray_.SetExtraMenu(nullptr);
    // RemoveMenu detaches the submenu without destroying it. Otherwise both extra and sub would
    // own the same handle when they are destroyed.
    extra.RemoveMenu(2, MF_BYPOSITION);
}

TEST_F(Taskbar, LeftPressesHideAndShowTheOwner) {
    CWnd cover;
    // Spans 50 to 550 by 50 to 450 and so hides the whole owner, which spans 100 to 400 by 100 to
    // 300.
    ASSERT_TRUE(cover.CreateEx(0, AfxRegisterWndClass(0), L"Cover", WS_POPUP | WS_VISIBLE, 50, 50,
                               500, 400, nullptr, nullptr));
    tray_.OnTrayNotify(1, WM_LBUTTONDOWN);
    EXPECT_FALSE(owner_.IsWindowVisible()) << "hidden though covered";

    // Moved while hidden, so that the press has to do the centring: on a screen 1920 wide the left
    // edge must come to (1920 - 300) / 2 = 810. The record is cleared afterwards to hold only what
    // the press does.
    owner_.SetWindowPos(nullptr, 2000, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    owner_.insertedAfter.clear();
    tray_.OnTrayNotify(1, WM_LBUTTONDOWN);
    EXPECT_TRUE(owner_.IsWindowVisible());
    EXPECT_EQ(GetForegroundWindow(), owner_.GetSafeHwnd());
    RECT rect{};
    owner_.GetWindowRect(&rect);
    EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 300) / 2) << "centred from x = 2000";
    for (HWND after : owner_.insertedAfter)
        EXPECT_NE(after, HWND_TOPMOST) << "a left press does not pass through topmost";

    tray_.OnTrayNotify(1, WM_LBUTTONUP);
    tray_.OnTrayNotify(1, WM_MOUSEMOVE);
    EXPECT_TRUE(owner_.IsWindowVisible()) << "only presses act";
    cover.DestroyWindow();
}

TEST_F(Taskbar, MenuCommandsShowAboveOthersAndCloseThroughTheSystemMenu) {
    owner_.ShowWindow(SW_HIDE);
    CWnd cover;
    ASSERT_TRUE(cover.CreateEx(0, AfxRegisterWndClass(0), L"Cover", WS_POPUP | WS_VISIBLE, 50, 50,
                               500, 400, nullptr, nullptr));
    owner_.insertedAfter.clear();
    EXPECT_EQ(tray_.OnTrayCommand(ID_TRAY_SHOWHIDE), 1);
    EXPECT_TRUE(owner_.IsWindowVisible());
    ASSERT_GE(owner_.insertedAfter.size(), 2u);
    // Going topmost and straight back lifts the window over the others without leaving it pinned
    // there. Only the last two changes are compared, since showing the window may add earlier
    // ones.
    EXPECT_EQ(owner_.insertedAfter[owner_.insertedAfter.size() - 2], HWND_TOPMOST);
    EXPECT_EQ(owner_.insertedAfter.back(), HWND_NOTOPMOST);
    EXPECT_EQ(WindowFromPoint(POINT{150, 150}), owner_.GetSafeHwnd()) << "above the cover";
    EXPECT_EQ(GetWindowLongW(owner_.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0)
        << "not left topmost";

    EXPECT_EQ(tray_.OnTrayCommand(ID_TRAY_EXIT), 1);
    MSG msg{};
    // The close request is posted, so it waits in the queue; taking it out here keeps it from
    // being dispatched, and the owner lives on for the checks below.
    ASSERT_TRUE(PeekMessageW(&msg, owner_.GetSafeHwnd(), WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, SC_CLOSE);
    EXPECT_EQ(tray_.OnTrayCommand(12345), 1);
    EXPECT_EQ(tray_.OnTrayCommand(ID_TRAY_SHOWHIDE), 1);
    EXPECT_FALSE(owner_.IsWindowVisible());
    cover.DestroyWindow();
}

} // namespace
