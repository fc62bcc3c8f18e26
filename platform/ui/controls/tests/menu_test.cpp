/*
 * Checks the Win32 menu functions, first as plain data and then while a menu is open on the
 * screen. The first three tests build menus and read back items, states, styles and bitmaps. The
 * later ones call TrackPopupMenu or ShowSystemMenu, which return once the menu has closed, so
 * input must be arranged before the call. Timers do that: their callbacks run inside the menu's
 * own loop, wait for its window and then send mouse or key input. The outcome is read afterwards,
 * either as the returned id or as messages left in the owner's queue.
 */
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/window/timer.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

constexpr UINT kShowHide = 34111;
constexpr UINT kExit = 34112;

// Reads an item's text by id or by position, as `flags` says. The buffer starts zeroed, so a
// failed lookup yields an empty string, and a text longer than 63 characters comes back cut.
std::wstring ItemString(HMENU menu, UINT item, UINT flags) {
    wchar_t buffer[64] = {};
    GetMenuStringW(menu, item, buffer, 64, flags);
    return buffer;
}

TEST(Menu, ItemsKeepTheirTextsChecksStatesAndDefault) {
    HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(IsMenu(menu));
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, kShowHide, L"&Hide"));
    EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
    EXPECT_TRUE(AppendMenuW(menu, MF_STRING, kExit, L"&Exit"));
    // Inserting at position 0 pushes the others down one place, so the order is now 7, kShowHide,
    // separator, kExit. The position checks below rely on it.
    EXPECT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 7, L"First"));
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 7u);
    EXPECT_EQ(GetMenuItemID(menu, 1), kShowHide);
    EXPECT_EQ(GetMenuItemID(menu, 2), 0u);
    EXPECT_EQ(ItemString(menu, kExit, MF_BYCOMMAND), L"&Exit");
    EXPECT_EQ(ItemString(menu, 1, MF_BYPOSITION), L"&Hide");
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);

    // CheckMenuItem returns the state from before the call, so the first call reports unchecked
    // and the same call repeated reports checked.
    EXPECT_EQ(CheckMenuItem(menu, kExit, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, kExit, MF_BYCOMMAND | MF_CHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, kExit, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // An id that no item has gives -1, which cannot be mistaken for a previous state.
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND), static_cast<DWORD>(-1));
    // EnableMenuItem also answers with the previous state: graying an enabled item returns
    // MF_ENABLED, and enabling it again returns MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(menu, 7, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(menu, 7, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND), -1);

    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
    EXPECT_TRUE(SetMenuDefaultItem(menu, kShowHide, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), kShowHide);
    // With TRUE the default is reported as a position: kShowHide stands second, after the inserted
    // item, hence 1.
    EXPECT_EQ(GetMenuDefaultItem(menu, TRUE, 0), 1u);
    // A failed call must leave the earlier default in place, which the next line checks.
    EXPECT_FALSE(SetMenuDefaultItem(menu, 4242, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), kShowHide);
    // A disabled default counts only when asked for.
    EnableMenuItem(menu, kShowHide, MF_BYCOMMAND | MF_GRAYED);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, GMDI_USEDISABLED), kShowHide);

    // ModifyMenuW replaces the id along with the text, so position 0 goes from 7 to 8 and the item
    // is then found by command 8.
    EXPECT_TRUE(ModifyMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 8, L"Changed"));
    EXPECT_EQ(GetMenuItemID(menu, 0), 8u);
    EXPECT_EQ(ItemString(menu, 8, MF_BYCOMMAND), L"Changed");
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
    EXPECT_EQ(GetMenuItemCount(menu), -1);
}

// Runs the same steps through RemoveMenu and DeleteMenu, which share a signature and so fit one
// function pointer. They differ in the fate of the sub-menu: RemoveMenu detaches it and leaves it
// alive, DeleteMenu destroys it with its item.
TEST(Menu, RemoveKeepsTheSubMenuAndDeleteDestroysIt) {
    struct Case {
        BOOL (*take)(HMENU, UINT, UINT);
        bool subMenuLives;
    } cases[] = {{&RemoveMenu, true}, {&DeleteMenu, false}};
    for (const auto& c : cases) {
        HMENU menu = CreatePopupMenu();
        HMENU sub = CreatePopupMenu();
        AppendMenuW(sub, MF_STRING, 501, L"Inner");
        AppendMenuW(menu, MF_STRING, 1, L"Plain");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"More");
        EXPECT_EQ(GetSubMenu(menu, 1), sub);
        // An item that opens a sub-menu has no command id to report, so the answer is -1 although
        // the item exists.
        EXPECT_EQ(GetMenuItemID(menu, 1), static_cast<UINT>(-1));
        // For a sub-menu item the high byte of the state holds the item count and the low byte the
        // flags, so the shift by 8 leaves 1 for the lone "Inner".
        EXPECT_EQ(GetMenuState(menu, 1, MF_BYPOSITION) >> 8, 1u); // items of the sub-menu
        // By command, items of sub-menus are found too.
        EXPECT_EQ(CheckMenuItem(menu, 501, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
        EXPECT_EQ(GetMenuState(sub, 501, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
        // The tray menu empties itself from the last item to the first.
        for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i)
            EXPECT_TRUE(c.take(menu, static_cast<UINT>(i), MF_BYPOSITION));
        EXPECT_EQ(GetMenuItemCount(menu), 0);
        EXPECT_EQ(IsMenu(sub) != FALSE, c.subMenuLives);
        EXPECT_FALSE(c.take(menu, 0, MF_BYPOSITION));
        DestroyMenu(menu);
        // After RemoveMenu the sub-menu no longer belongs to `menu`, so destroying `menu` does not
        // reach it and it has to be destroyed here.
        if (c.subMenuLives)
            DestroyMenu(sub);
    }
}

TEST(Menu, MenuAndItemInformationCarryStyleAndBitmaps) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kShowHide, L"&Show");
    AppendMenuW(menu, MF_STRING, kExit, L"&Exit");
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    info.dwStyle = MNS_CHECKORBMP;
    EXPECT_TRUE(SetMenuInfo(menu, &info));
    MENUINFO read{};
    read.cbSize = sizeof(read);
    read.fMask = MIM_STYLE;
    EXPECT_TRUE(GetMenuInfo(menu, &read));
    EXPECT_EQ(read.dwStyle, MNS_CHECKORBMP);

    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = HBMMENU_POPUP_RESTORE;
    // The third argument picks the lookup: TRUE takes 0 as a position, FALSE in the next calls
    // takes the value as a command id. fMask names the bitmap alone, so the texts and ids stay as
    // they were, as the read below confirms for the exit item.
    EXPECT_TRUE(SetMenuItemInfoW(menu, 0, TRUE, &item));
    item.hbmpItem = HBMMENU_POPUP_CLOSE;
    EXPECT_TRUE(SetMenuItemInfoW(menu, kExit, FALSE, &item));
    EXPECT_FALSE(SetMenuItemInfoW(menu, 77, FALSE, &item));
    MENUITEMINFOW got{};
    got.cbSize = sizeof(got);
    wchar_t text[16] = {};
    got.fMask = MIIM_BITMAP | MIIM_STRING | MIIM_ID | MIIM_STATE;
    got.dwTypeData = text;
    // cch goes in as the capacity of the buffer and comes out as the length of the text: 16
    // becomes 5 for "&Exit", with the ampersand counted and the terminator not.
    got.cch = 16;
    EXPECT_TRUE(GetMenuItemInfoW(menu, 1, TRUE, &got));
    EXPECT_EQ(got.hbmpItem, HBMMENU_POPUP_CLOSE);
    EXPECT_EQ(got.wID, kExit);
    EXPECT_STREQ(text, L"&Exit");
    EXPECT_EQ(got.cch, 5u);
    DestroyMenu(menu);
}

// Runs `step` from the tracked menu's own loop, shortly after it is shown.
struct WhileTracking {
    // Static because a timer callback receives no context pointer. One step can therefore be
    // pending at a time, and a second object would overwrite it.
    static inline std::function<void()> step;
    // Polls until the menu's window exists. While it does not, the timer keeps running and tries
    // again at the next tick; once it does, the timer is stopped first so that the step runs once.
    static void Tick(HWND, UINT, UINT_PTR id, DWORD) {
        if (TrackedMenuWindow(0) == nullptr)
            return;
        KillTimer(nullptr, id);
        // The step is moved to a local and the static cleared before it runs, since a moved-from
        // std::function is not guaranteed to be empty.
        auto run = std::move(step);
        step = nullptr;
        if (run)
            run();
    }
    // A menu that the test's input did not close is left after a while,
    // so that a fault fails the test instead of hanging it.
    static void Watchdog(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        EndMenu();
    }
    // Must be constructed before the tracking call, which blocks until the menu closes. Without a
    // window SetTimer ignores the id passed and makes a new one, so Tick learns its id from its
    // argument while the watchdog's is kept for the destructor.
    explicit WhileTracking(std::function<void()> s) {
        step = std::move(s);
        SetTimer(nullptr, 0, 10, &Tick);
        watchdog = SetTimer(nullptr, 0, 3000, &Watchdog);
    }
    // Stops the watchdog when the test leaves the scope, so that it cannot end a menu opened by a
    // later test.
    ~WhileTracking() { KillTimer(nullptr, watchdog); }
    UINT_PTR watchdog = 0;
};

// Builds the two-command menu that several tests share: kShowHide as default, a separator, then
// kExit, with a bitmap on both commands. The caller owns the handle and destroys it.
HMENU TrayMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, kShowHide, L"&Hide");
    // Has to follow the append, because setting a default fails for an id that is not in the menu
    // yet.
    SetMenuDefaultItem(menu, kShowHide, FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kExit, L"&Exit");
    MENUINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = MIM_STYLE;
    info.dwStyle = MNS_CHECKORBMP;
    SetMenuInfo(menu, &info);
    MENUITEMINFOW item{};
    item.cbSize = sizeof(item);
    item.fMask = MIIM_BITMAP;
    item.hbmpItem = HBMMENU_POPUP_MINIMIZE;
    SetMenuItemInfoW(menu, 0, TRUE, &item);
    item.hbmpItem = HBMMENU_POPUP_CLOSE;
    SetMenuItemInfoW(menu, kExit, FALSE, &item);
    return menu;
}

// Takes the messages of one kind out of the owner's queue and returns the low words of their
// wParam, in order. It removes what it reads, so a second call would not see the same commands
// again.
std::vector<UINT> CommandsPosted(HWND owner, UINT message) {
    std::vector<UINT> ids;
    MSG msg{};
    while (PeekMessageW(&msg, owner, message, message, PM_REMOVE))
        ids.push_back(LOWORD(msg.wParam));
    return ids;
}

TEST(Menu, ARightAlignedTrayMenuIsAnsweredWithTheRightButton) {
    ItemParent owner;
    HMENU menu = TrayMenu();
    const POINT cursor{500, 400};
    ui::testing::MouseMove(cursor);
    ui::testing::PumpMessages();
    RECT shown{};
    // The rectangle is taken inside the step because the menu's window is gone once TrackPopupMenu
    // returns. The captured locals outlive the call, so capturing by reference holds.
    WhileTracking during([&] {
        GetWindowRect(TrackedMenuWindow(0), &shown);
        // The pointer goes down to the last item, the exit item, and the
        // right button is pressed and released there.
        const POINT exit{shown.left + 30, shown.bottom - 8};
        ui::testing::MouseMove(exit);
        ui::testing::MouseButton(1, true, exit);
        ui::testing::MouseButton(1, false, exit);
    });
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                               owner.hwnd(), nullptr));
    // TPM_RIGHTALIGN puts the right edge, not the left, at the given x of 500, while the top stays
    // at y 400.
    EXPECT_EQ(shown.right, cursor.x);
    EXPECT_EQ(shown.top, cursor.y);
    EXPECT_EQ(TrackedMenuWindow(0), nullptr);
    EXPECT_EQ(CommandsPosted(owner.hwnd(), WM_COMMAND), std::vector<UINT>{kExit});
    DestroyMenu(menu);
}

// Each case plays its keys into a fresh owner and menu. Nothing is lit at first, so Down lights
// the first item and Up wraps to the last. With Down, Down, Enter the second Down passes the
// separator and lands on kExit. Escape closes the menu without a choice, which gives 0.
TEST(Menu, TheKeyboardMovesOverSeparatorsAndChoosesWithEnterOrAMnemonic) {
    struct Case {
        std::vector<std::pair<UINT, wchar_t>> keys;
        UINT chosen;
    } cases[] = {
        {{{VK_DOWN, 0}, {VK_RETURN, 0}}, kShowHide},
        {{{VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, kExit}, // over the separator
        {{{VK_UP, 0}, {VK_RETURN, 0}}, kExit},
        {{{'E', L'e'}}, kExit},
        {{{VK_DOWN, 0}, {VK_ESCAPE, 0}}, 0},
    };
    for (const auto& c : cases) {
        ItemParent owner;
        SetFocus(owner.hwnd());
        HMENU menu = TrayMenu();
        WhileTracking during([&] {
            // The press carries the character as well as the virtual key, because the mnemonic
            // case needs the 'e' that matches "&Exit".
            for (const auto& [vk, ch] : c.keys) {
                ui::testing::Key(vk, true, ch);
                ui::testing::Key(vk, false);
            }
        });
        // With TPM_RETURNCMD the BOOL is really the chosen id, or 0 for none, so it is cast before
        // the comparison.
        const BOOL result =
            TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 200, 200, 0, owner.hwnd(), nullptr);
        EXPECT_EQ(static_cast<UINT>(result), c.chosen);
        // A returned command is not also sent.
        EXPECT_TRUE(CommandsPosted(owner.hwnd(), WM_COMMAND).empty());
        DestroyMenu(menu);
    }
}

TEST(Menu, APressOutsideTheMenuLeavesItWithoutACommand) {
    ItemParent owner;
    HMENU menu = TrayMenu();
    // The menu opens to the right of and below (600, 500), so a press at (20, 20) is outside it.
    WhileTracking during([] {
        ui::testing::MouseMove(POINT{20, 20});
        ui::testing::MouseButton(0, true, POINT{20, 20});
        ui::testing::MouseButton(0, false, POINT{20, 20});
    });
    // Without TPM_RETURNCMD the result tells that tracking worked, not that something was chosen,
    // so it is true here although no command follows.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 600, 500, 0, owner.hwnd(), nullptr));
    EXPECT_TRUE(CommandsPosted(owner.hwnd(), WM_COMMAND).empty());
    DestroyMenu(menu);
}

TEST(Menu, ASubMenuOpensWithTheRightArrowAndItsItemIsChosen) {
    ItemParent owner;
    SetFocus(owner.hwnd());
    HMENU menu = CreatePopupMenu();
    HMENU languages = CreatePopupMenu();
    AppendMenuW(languages, MF_STRING, 0x0407, L"Deutsch");
    AppendMenuW(languages, MF_STRING, 0x0409, L"English");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(languages), L"&Language");
    AppendMenuW(menu, MF_STRING, kExit, L"&Exit");
    std::vector<HMENU> opened;
    // WM_INITMENUPOPUP carries the handle of the menu about to open in wParam. Recording it shows
    // that the owner hears of the outer menu first and then of the sub-menu; TPM_NONOTIFY must
    // stay out of the flags below for that.
    owner.onMessage = [&](UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_INITMENUPOPUP)
            opened.push_back(reinterpret_cast<HMENU>(wParam));
        return std::nullopt;
    };
    WhileTracking during([&] {
        // Down to the sub-menu item, Right opens it with its first item lit.
        for (UINT vk : {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}) {
            ui::testing::Key(vk, true);
            ui::testing::Key(vk, false);
        }
    });
    const BOOL result = TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner.hwnd(), nullptr);
    EXPECT_EQ(static_cast<UINT>(result), 0x0409u);
    EXPECT_EQ(opened, (std::vector<HMENU>{menu, languages}));
    DestroyMenu(menu);
    // Destroying the outer menu takes the attached sub-menu with it, so `languages` needs no call
    // of its own.
    EXPECT_FALSE(IsMenu(languages));
}

TEST(Menu, TheSystemMenuOfAWindowTakesAddedItemsAndPostsTheChosenCommand) {
    ItemParent owner;
    HMENU system = GetSystemMenu(owner.hwnd(), FALSE);
    ASSERT_NE(system, nullptr);
    // Asking again without reverting must give the same handle, so that items added through one
    // call are seen by the next.
    EXPECT_EQ(GetSystemMenu(owner.hwnd(), FALSE), system);
    EXPECT_EQ(GetMenuDefaultItem(system, FALSE, 0), static_cast<UINT>(SC_CLOSE));
    // What the control panel's sheet does: a default that is not there yet
    // fails; then the item is appended at the end.
    EXPECT_FALSE(SetMenuDefaultItem(system, SC_MINIMIZE, FALSE));
    // The new bit is combined with the style just read, so the window's other style bits survive.
    SetWindowLongPtrW(owner.hwnd(), GWL_STYLE,
                      GetWindowLongPtrW(owner.hwnd(), GWL_STYLE) | WS_MINIMIZEBOX);
    EXPECT_TRUE(AppendMenuW(system, MF_STRING, SC_MINIMIZE, L"Minimize"));
    EXPECT_TRUE(SetMenuDefaultItem(system, SC_MINIMIZE, FALSE));
    const int count = GetMenuItemCount(system);
    EXPECT_EQ(GetMenuItemID(system, count - 1), static_cast<UINT>(SC_MINIMIZE));
    SetFocus(owner.hwnd());
    WhileTracking during([] {
        ui::testing::Key(VK_UP, true);
        ui::testing::Key(VK_UP, false);
        ui::testing::Key(VK_RETURN, true);
        ui::testing::Key(VK_RETURN, false);
    });
    // Opened from the keyboard the first item is lit; Up wraps to the last.
    const UINT chosen = ShowSystemMenu(owner.hwnd(), POINT{120, 130}, true);
    EXPECT_EQ(chosen, static_cast<UINT>(SC_MINIMIZE));
    // Here the command is posted to the window as well as returned, unlike TPM_RETURNCMD above.
    // The mask matches the low word that CommandsPosted extracts.
    EXPECT_EQ(CommandsPosted(owner.hwnd(), WM_SYSCOMMAND), std::vector<UINT>{SC_MINIMIZE & 0xFFFF});
    // Reverting drops the window's copy.
    EXPECT_EQ(GetSystemMenu(owner.hwnd(), TRUE), nullptr);
    EXPECT_FALSE(IsMenu(system));
}

} // namespace
} // namespace zk3x::controls::item_testing

namespace zk3x::controls::item_testing {
namespace {

// Hovering an item with a sub-menu opens it beside the item; a click in the
// sub-menu chooses there.
TEST(Menu, TheMouseOpensASubMenuAndChoosesInIt) {
    ItemParent owner;
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 21, L"Deutsch");
    AppendMenuW(sub, MF_STRING, 22, L"English");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"&Language");
    AppendMenuW(menu, MF_STRING, kExit, L"&Exit");
    // Static so that the member functions of the local struct can reach them; they are plain timer
    // callbacks and cannot capture.
    static RECT first{};
    static RECT second{};
    struct Steps {
        // First of two chained timers: it waits for the outer menu, moves the pointer over the
        // sub-menu item and then starts Choose.
        static void Open(HWND, UINT, UINT_PTR id, DWORD) {
            HWND level0 = TrackedMenuWindow(0);
            if (level0 == nullptr)
                return;
            KillTimer(nullptr, id);
            GetWindowRect(level0, &first);
            ui::testing::MouseMove(POINT{first.left + 20, first.top + 8}); // over "Language"
            SetTimer(nullptr, 0, 10, &Choose);
        }
        static void Choose(HWND, UINT, UINT_PTR id, DWORD) {
            HWND level1 = TrackedMenuWindow(1);
            // The sub-menu does not have to be open at the first tick after the hover; until level
            // 1 has a window the timer just tries again.
            if (level1 == nullptr)
                return;
            KillTimer(nullptr, id);
            GetWindowRect(level1, &second);
            const POINT english{second.left + 20, second.bottom - 8};
            ui::testing::MouseMove(english);
            ui::testing::MouseButton(0, true, english);
            ui::testing::MouseButton(0, false, english);
        }
    };
    SetTimer(nullptr, 0, 10, &Steps::Open);
    WhileTracking guard([] {}); // only its watchdog
    const BOOL result = TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, owner.hwnd(), nullptr);
    EXPECT_EQ(static_cast<UINT>(result), 22u);
    EXPECT_EQ(first.left, 300);
    EXPECT_EQ(first.top, 200);
    // The sub-menu may overlap the outer menu's right edge by up to 4 pixels, and its top may lie
    // at most 4 pixels below the outer top.
    EXPECT_GE(second.left, first.right - 4); // beside the first menu
    EXPECT_LE(second.top, first.top + 4);
    DestroyMenu(menu);
}

} // namespace
} // namespace zk3x::controls::item_testing

namespace zk3x::controls::item_testing {
namespace {

// The tray menu of a sheet hidden in the notification area: the owner is
// not shown, the menu is, and the owner still gets the command.
TEST(Menu, AHiddenOwnerStillGetsTheCommandOfItsMenu) {
    ItemParent owner;
    ShowWindow(owner.hwnd(), SW_HIDE);
    ui::testing::PumpMessages();
    HMENU menu = TrayMenu();
    bool shown = false;
    WhileTracking during([&] {
        HWND window = TrackedMenuWindow(0);
        // Visibility is sampled while tracking, since there is no menu window to ask about
        // afterwards.
        shown = IsWindowVisible(window) != FALSE;
        RECT rect{};
        GetWindowRect(window, &rect);
        const POINT first{rect.left + 30, rect.top + 8};
        ui::testing::MouseMove(first);
        ui::testing::MouseButton(1, true, first);
        ui::testing::MouseButton(1, false, first);
    });
    EXPECT_TRUE(
        TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, 700, 500, 0, owner.hwnd(), nullptr));
    EXPECT_TRUE(shown);
    EXPECT_EQ(CommandsPosted(owner.hwnd(), WM_COMMAND), std::vector<UINT>{kShowHide});
    DestroyMenu(menu);
}

TEST(Menu, AQuitMessageEndsTheTrackingAndIsPostedAgainForTheProgramsLoop) {
    ItemParent owner;
    HMENU menu = TrayMenu();
    // The quit message is queued before tracking starts, so the menu's loop meets it without
    // further input and gives up with 0.
    PostQuitMessage(7);
    EXPECT_EQ(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 200, 200, 0, owner.hwnd(), nullptr), 0);
    MSG msg{};
    // The exit code 7 must survive the second posting. PM_REMOVE also matters: left in the queue,
    // the message would end the next tracking as well.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    // The menu is closed: the next one tracks as usual.
    WhileTracking during([] {
        ui::testing::Key(VK_DOWN, true);
        ui::testing::Key(VK_DOWN, false);
        ui::testing::Key(VK_RETURN, true);
        ui::testing::Key(VK_RETURN, false);
    });
    EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, 200, 200, 0,
                                               owner.hwnd(), nullptr)),
              kShowHide);
    DestroyMenu(menu);
}

} // namespace
} // namespace zk3x::controls::item_testing
