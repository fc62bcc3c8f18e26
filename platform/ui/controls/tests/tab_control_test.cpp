/*
 * Tests the tab control from outside, by sending it window messages and reading back results,
 * rectangles, pixels and the notifications its parent records. The helpers fill a control with
 * tabs, fetch a tab's rectangle and find where its text was drawn. Expected positions come mostly
 * from rectangles the control reports, so the tests do not depend on the font's exact size. Tests
 * that check notifications clear the parent's record after the setup, so that just the action
 * under test is counted.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/wingdi.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

// The sheet's tab strip.
constexpr int kTabId = 12320;

// Expects an empty control, since the positions count up from 0. Tab n carries 100 + n as its
// data, which lets a test tell data from index.
void AddTabs(HWND tab, std::initializer_list<const wchar_t*> names) {
    int i = 0;
    for (const wchar_t* name : names) {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        // The structure wants a writable pointer, but an insertion only copies from it.
        item.pszText = const_cast<wchar_t*>(name);
        item.lParam = 100 + i;
        ::SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(i++),
                       reinterpret_cast<LPARAM>(&item));
    }
}

// The rectangle stays all zero when the control refuses the index.
RECT ItemRect(HWND tab, int index) {
    RECT rect{};
    ::SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&rect));
    return rect;
}

// The points sit on the edges on purpose: left and top belong to a tab, right and bottom do not.
// So r1.left hits tab 1 although it equals r0.right, and r1.right - 1 is the last column of tab 1.
// No image list is set, so hits report the label.
TEST(TabControl, HitTestFindsTheTabUnderAPoint) {
    ItemParent parent;
    HWND tab = parent.Child(WC_TABCONTROLW, 0, kTabId, 0, 0, 380, 200);
    AddTabs(tab, {L"MIXER", L"OUTPUT & SETTINGS", L"ABOUT"});
    const RECT r0 = ItemRect(tab, 0);
    const RECT r1 = ItemRect(tab, 1);
    const RECT r2 = ItemRect(tab, 2);
    EXPECT_EQ(r0.right, r1.left);
    EXPECT_EQ(r1.right, r2.left);
    EXPECT_GT(r1.right - r1.left, r0.right - r0.left); // the longer text is wider
    struct Case {
        POINT pt;
        LRESULT index;
        UINT flags;
    } cases[] = {
        {{r0.left + 2, r0.top + 2}, 0, TCHT_ONITEMLABEL},
        {{r1.left, (r1.top + r1.bottom) / 2}, 1, TCHT_ONITEMLABEL},
        {{r1.right - 1, r1.bottom - 1}, 1, TCHT_ONITEMLABEL},
        {{r2.left + 1, r2.top}, 2, TCHT_ONITEMLABEL},
        {{r2.right + 5, r2.top + 2}, -1, TCHT_NOWHERE},
        {{r0.left + 2, r0.bottom + 20}, -1, TCHT_NOWHERE},
    };
    for (const auto& c : cases) {
        // The flags start at 0 and are compared afterwards, so a miss must also write its result.
        TCHITTESTINFO info{c.pt, 0};
        EXPECT_EQ(::SendMessageW(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.index)
            << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(info.flags, c.flags);
    }
    // A minimum width widens the narrow tabs only.
    ::SendMessageW(tab, TCM_SETMINTABWIDTH, 0, 90);
    // A tab whose text already needs more than 90 keeps its width, hence the maximum of the two.
    EXPECT_EQ(ItemRect(tab, 0).right - ItemRect(tab, 0).left,
              std::max<LONG>(90, r0.right - r0.left));
    EXPECT_EQ(ItemRect(tab, 1).right - ItemRect(tab, 1).left,
              std::max<LONG>(90, r1.right - r1.left));
}

// The columns of a tab that hold text (anything darker than the face), in
// the tab control's client coordinates.
std::pair<int, int> InkColumns(HWND tab, const RECT& item) {
    // Draws the control into a bitmap through WM_PRINTCLIENT, so the result does not depend on
    // what the screen shows. Returns {-1, -1} when no dark pixel is found.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    RECT client{};
    ::GetClientRect(tab, &client);
    // Made from the screen and not from the memory context, which starts with a monochrome bitmap
    // and would yield another one.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(tab, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    int first = -1, last = -1;
    // The margins keep the tab's drawn edges out of the scan, since their dark lines would count
    // as text.
    for (int x = item.left + 3; x < item.right - 3; ++x)
        for (int y = item.top + 3; y < item.bottom - 2; ++y)
            if (GetRValue(::GetPixel(memory, x, y)) < 100) {
                // Columns are visited from left to right, so the first hit stays fixed while last
                // moves on. One dark pixel settles a column.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return {first, last};
}

// Compares against the text as it should appear, with one ampersand. Measuring the raw label would
// make the first tab too wide by one character, and the equal padding check would fail.
TEST(TabControl, ADoubledAmpersandShowsAsOneAndTheTabFitsWhatShows) {
    ItemParent parent;
    HWND tab = parent.Child(WC_TABCONTROLW, 0, kTabId, 0, 0, 380, 60);
    AddTabs(tab, {L"Output && Settings", L"About"});
    HFONT font = reinterpret_cast<HFONT>(::SendMessageW(tab, WM_GETFONT, 0, 0));
    HDC dc = ::CreateCompatibleDC(nullptr);
    // The control may report no font of its own; the measurement then uses the default GUI font.
    HGDIOBJ previous =
        ::SelectObject(dc, font != nullptr ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE shown{}, about{};
    ::GetTextExtentPoint32W(dc, L"Output & Settings", 17, &shown);
    ::GetTextExtentPoint32W(dc, L"About", 5, &about);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    const RECT first = ItemRect(tab, 0);
    const RECT second = ItemRect(tab, 1);
    // Both tabs have the same padding around what they show.
    EXPECT_EQ((first.right - first.left) - shown.cx, (second.right - second.left) - about.cx);
    // The text drawn is "Output & Settings", centred in its tab.
    const auto [left, right] = InkColumns(tab, first);
    // -1 would mean that nothing was drawn, and the distances below would have no meaning.
    ASSERT_GE(left, 0);
    // The ink of the outer letters can be slightly narrower than the measured advance, so a small
    // difference is allowed.
    EXPECT_NEAR(right - left + 1, shown.cx, 2);
    EXPECT_NEAR(left - first.left, first.right - 1 - right, 3);
}

// Runs mouse and keyboard against a parent that agrees and one that refuses. A refusal must end
// the sequence after TCN_SELCHANGING, and the keyboard adds TCN_KEYDOWN in front because it is
// sent before the move.
TEST(TabControl, AParentThatRefusesTheChangeKeepsTheCurrentTab) {
    struct Case {
        bool refuse;
        bool byKeyboard;
        LRESULT selection;
        std::vector<UINT> codes;
    } cases[] = {
        {false, false, 1, {TCN_SELCHANGING, TCN_SELCHANGE}},
        {true, false, 0, {TCN_SELCHANGING}},
        {false, true, 1, {TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}},
        {true, true, 0, {TCN_KEYDOWN, TCN_SELCHANGING}},
    };
    for (const auto& c : cases) {
        ItemParent parent;
        // -2 is neither an index nor the -1 of an empty selection, so the later check also proves
        // that the handler ran.
        int selectionWhenAsked = -2;
        // Declared before the handler, which captures it by reference and needs the value assigned
        // after creation.
        HWND tab = nullptr;
        parent.onNotify = [&](const NMHDR* header) -> LRESULT {
            if (header->code != TCN_SELCHANGING)
                return 0;
            // Asked from inside the notification, the control must still report the old tab.
            selectionWhenAsked = static_cast<int>(::SendMessageW(tab, TCM_GETCURSEL, 0, 0));
            return c.refuse ? TRUE : FALSE;
        };
        tab = parent.Child(WC_TABCONTROLW, 0, kTabId, 0, 0, 380, 200);
        AddTabs(tab, {L"MIXER", L"OUTPUT", L"ABOUT"});
        EXPECT_EQ(::SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
        parent.Clear();
        if (c.byKeyboard) {
            ::SendMessageW(tab, WM_KEYDOWN, VK_RIGHT, 0);
        } else {
            // A press alone selects; NM_CLICK belongs to the release and so is missing from the
            // expected codes.
            const RECT r = ItemRect(tab, 1);
            ::SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
        }
        EXPECT_EQ(::SendMessageW(tab, TCM_GETCURSEL, 0, 0), c.selection)
            << "refuse " << c.refuse << " keyboard " << c.byKeyboard;
        EXPECT_EQ(selectionWhenAsked, 0);
        EXPECT_EQ(parent.NotifyCodes(), c.codes);
        for (const auto& n : parent.notifications)
            EXPECT_EQ(n.id, static_cast<UINT_PTR>(kTabId));
    }
}

// TCM_SETCURSEL returns the previous index, 0 here. Index 7 does not exist, so it returns -1 and
// leaves tab 2 selected.
TEST(TabControl, SelectingByProgramAsksNobody) {
    ItemParent parent;
    HWND tab = parent.Child(WC_TABCONTROLW, 0, kTabId, 0, 0, 380, 200);
    AddTabs(tab, {L"A", L"B", L"C"});
    parent.Clear();
    EXPECT_EQ(::SendMessageW(tab, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(::SendMessageW(tab, TCM_SETCURSEL, 7, 0), -1);
    EXPECT_EQ(::SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(parent.notifications.empty());
    // Clicking the current tab changes nothing.
    const RECT r = ItemRect(tab, 2);
    ::SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 3, r.top + 3));
    EXPECT_TRUE(parent.notifications.empty());
    TCITEMW item{};
    wchar_t text[16] = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = 16;
    ASSERT_TRUE(::SendMessageW(tab, TCM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, L"B");
    // Tab 1 got 100 + 1 from AddTabs.
    EXPECT_EQ(item.lParam, 101);
}

// Shrinking and then enlarging the same rectangle must give back {0, 0, 380, 200} for both styles,
// though tabs take margins on four sides and buttons only a band at the top.
TEST(TabControl, TheDisplayAreaLiesBelowTheTabsAndAdjustingBackGivesTheWindow) {
    for (DWORD style : {TCS_TABS, TCS_BUTTONS}) {
        ItemParent parent;
        HWND tab = parent.Child(WC_TABCONTROLW, style, kTabId, 0, 0, 380, 200);
        AddTabs(tab, {L"MIXER", L"OUTPUT"});
        const RECT item = ItemRect(tab, 0);
        RECT rect{0, 0, 380, 200};
        ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rect));
        EXPECT_GE(rect.top, item.bottom) << style;
        ::SendMessageW(tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right, 380);
        EXPECT_EQ(rect.bottom, 200);
        // Buttons start at the left edge, tabs a little inside it.
        EXPECT_EQ(item.left, style == TCS_BUTTONS ? 0 : 2);
        // A taller item size makes the tabs taller.
        ::SendMessageW(tab, TCM_SETITEMSIZE, 0, MAKELPARAM(0, 32));
        // The high word is the height; the zero low word leaves the width setting alone.
        EXPECT_EQ(ItemRect(tab, 0).bottom - ItemRect(tab, 0).top, 32);
    }
}

// Follows the pair of selection and focus through edits: (1, 3) becomes (2, 4) after an insertion
// at 0 and (1, 3) again after that tab is deleted. Deleting the focused tab 3 gives (1, 1), and
// deleting tab 1 leaves (-1, -1).
TEST(TabControl, TheSelectionAndTheFocusFollowTheirTabsAndADeletedFocusGoesToTheSelection) {
    ItemParent parent;
    // Buttons are needed here: with plain tabs TCM_SETCURFOCUS would move the selection too.
    HWND tab = parent.Child(WC_TABCONTROLW, TCS_BUTTONS, kTabId + 1, 0, 0, 400, 200);
    AddTabs(tab, {L"a", L"b", L"c", L"d"});
    ::SendMessageW(tab, TCM_SETCURSEL, 1, 0);
    ::SendMessageW(tab, TCM_SETCURFOCUS, 3, 0);
    auto state = [&] {
        return std::pair<LRESULT, LRESULT>(::SendMessageW(tab, TCM_GETCURSEL, 0, 0),
                                           ::SendMessageW(tab, TCM_GETCURFOCUS, 0, 0));
    };
    ASSERT_EQ(state(), std::make_pair(LRESULT{1}, LRESULT{3}));
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(L"new");
    ::SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(state(), std::make_pair(LRESULT{2}, LRESULT{4}));
    ::SendMessageW(tab, TCM_DELETEITEM, 0, 0);
    EXPECT_EQ(state(), std::make_pair(LRESULT{1}, LRESULT{3}));
    ::SendMessageW(tab, TCM_DELETEITEM, 3, 0);
    EXPECT_EQ(state(), std::make_pair(LRESULT{1}, LRESULT{1}));
    ::SendMessageW(tab, TCM_DELETEITEM, 1, 0);
    EXPECT_EQ(state(), std::make_pair(LRESULT{-1}, LRESULT{-1}));

    // A mask of 0 sets the whole value. With mask 0x1 just that bit changes, so 0x3 becomes 0x2,
    // and each call returns the value before it.
    EXPECT_EQ(::SendMessageW(tab, TCM_SETEXTENDEDSTYLE, 0, 0x3), 0);
    EXPECT_EQ(::SendMessageW(tab, TCM_SETEXTENDEDSTYLE, 0x1, 0x0), 0x3);
    EXPECT_EQ(::SendMessageW(tab, TCM_GETEXTENDEDSTYLE, 0, 0), 0x2);
}

} // namespace
} // namespace zk3x::controls::item_testing
