/*
 * Drives list boxes through window messages and checks their replies, their state and the commands
 * the parent logs. Each test makes an ItemParent, adds strings with Add, and then sends selection,
 * search, scroll, key or mouse messages. Many checks run as tables whose rows share one list, so a
 * row starts from the state the row before it left, and reordering rows changes the expected
 * values. Text and Texts read the content back for comparison.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/tests/item_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

LRESULT Add(HWND list, const wchar_t* text) {
    return ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Asks for the length first, then reads into a buffer with one more character for the terminator
// and cuts it off again: "Grey 1" has length 6, is read into 7 characters and resized to 6. A
// negative length means a bad index and gives a marker text.
std::wstring Text(HWND list, int index) {
    const auto length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return L"<err>";
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::vector<std::wstring> Texts(HWND list) {
    std::vector<std::wstring> all;
    const auto count = ::SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
        all.push_back(Text(list, i));
    return all;
}

TEST(ListBox, SortedListsOrderWithoutRegardToCaseAndReportWhereEachItemWent) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTBOXW, LBS_SORT | LBS_NOTIFY, 1007);
    ASSERT_NE(list, nullptr);
    // Each index is the place the new string takes among those already there. After "Green", "-
    // Default -" and "black/White", the string "Grey 1" goes to 3. "GREEN" equals "Green" when
    // case is ignored and lands behind it, also at 3, which pushes "Grey 1" to 4.
    struct Step {
        const wchar_t* text;
        LRESULT index;
    } steps[] = {{L"Green", 0},  {L"- Default -", 0}, {L"black/White", 1},
                 {L"Grey 1", 3}, {L"GREEN", 3},       {L"alpha", 1}};
    for (const auto& step : steps)
        EXPECT_EQ(Add(list, step.text), step.index) << std::wstring(step.text).size();
    EXPECT_EQ(Texts(list), (std::vector<std::wstring>{L"- Default -", L"alpha", L"black/White",
                                                      L"Green", L"GREEN", L"Grey 1"}));
    // An insert at a place is not sorted.
    EXPECT_EQ(::SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"zz")), 0);
    EXPECT_EQ(Text(list, 0), L"zz");
}

TEST(ListBox, PrefixSearchIgnoresCaseStartsAfterTheGivenItemAndWraps) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTBOXW, 0, 1007);
    for (const wchar_t* text : {L"Scene", L"scene two", L"Other", L"SC"})
        Add(list, text);
    // The search begins at start + 1 and examines the start item last. With start 2, "scene" skips
    // "SC" at 3, wraps and finds 0; "other" from 2 goes all the way round and finds 2 itself. A
    // start of 99 lies outside the list and is expected to search from the top. The exact search
    // needs the whole string, so "sc" gives 3 and not 0.
    struct Case {
        int start;
        const wchar_t* prefix;
        LRESULT found;
        LRESULT exact;
    } cases[] = {
        {-1, L"sc", 0, 3},     {0, L"sc", 1, 3},     {1, L"SC", 3, 3},
        {3, L"sc", 0, 3},      {2, L"scene", 0, 0},  {-1, L"zz", LB_ERR, LB_ERR},
        {-1, L"other", 2, 2},  {2, L"other", 2, 2},  {-1, L"scene two!", LB_ERR, LB_ERR},
        {99, L"o", 2, LB_ERR}, {-1, L"", 0, LB_ERR},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(::SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(c.start),
                                 reinterpret_cast<LPARAM>(c.prefix)),
                  c.found)
            << c.start << " prefix of length " << std::wstring(c.prefix).size();
        EXPECT_EQ(::SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(c.start),
                                 reinterpret_cast<LPARAM>(c.prefix)),
                  c.exact)
            << c.start;
    }
    HWND empty = parent.Child(WC_LISTBOXW, 0, 1008);
    EXPECT_EQ(::SendMessageW(empty, LB_FINDSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(L"a")),
              LB_ERR);
}

TEST(ListBox, SelectionChangesByTheUserNotifyOnlyANotifyingList) {
    ItemParent parent;
    HWND notifying = parent.Child(WC_LISTBOXW, LBS_NOTIFY, 1);
    HWND quiet = parent.Child(WC_LISTBOXW, 0, 2);
    for (HWND list : {notifying, quiet})
        for (const wchar_t* text : {L"a", L"b", L"c"})
            Add(list, text);
    // Both lists go through the same steps, but only the first has LBS_NOTIFY. Its two
    // notifications come from the Down key that moves 1 to 2 and from typing A, which selects item
    // 0. The Down at the end changes nothing, and changes made by LB_SETCURSEL or LB_SELECTSTRING
    // are not reported.
    for (HWND list : {notifying, quiet}) {
        EXPECT_EQ(::SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
        ::SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
        ::SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0); // at the end: no change
        ::SendMessageW(list, WM_CHAR, L'A', 0);
        EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(::SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(L"C")),
                  2);
        // Clearing the selection with -1 succeeds although the reply is LB_ERR; the next line
        // confirms that nothing is selected.
        EXPECT_EQ(::SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
        EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    }
    EXPECT_EQ(parent.CommandCodes(1), (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE}));
    EXPECT_TRUE(parent.CommandCodes(2).empty());
}

TEST(ListBox, MultipleSelectionKeepsASelectionPerItem) {
    ItemParent parent;
    HWND multi = parent.Child(WC_LISTBOXW, LBS_MULTIPLESEL | LBS_NOTIFY, 1);
    HWND single = parent.Child(WC_LISTBOXW, 0, 2);
    for (HWND list : {multi, single})
        for (const wchar_t* text : {L"a", L"b", L"c", L"d"})
            Add(list, text);
    EXPECT_EQ(::SendMessageW(multi, LB_SETSEL, TRUE, 1), LB_OKAY);
    EXPECT_EQ(::SendMessageW(multi, LB_SETSEL, TRUE, 3), LB_OKAY);
    EXPECT_EQ(::SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 2);
    int selected[4] = {-1, -1, -1, -1};
    // The reply is the number of indexes written, in ascending order; the remaining places keep
    // their -1.
    EXPECT_EQ(::SendMessageW(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
    EXPECT_EQ(selected[0], 1);
    EXPECT_EQ(selected[1], 3);
    EXPECT_GT(::SendMessageW(multi, LB_GETSEL, 3, 0), 0);
    EXPECT_EQ(::SendMessageW(multi, LB_GETSEL, 2, 0), 0);
    // Space toggles the item at the caret.
    ::SendMessageW(multi, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(::SendMessageW(multi, LB_GETSEL, 3, 0), 0);
    // One notification in total: the two LB_SETSEL calls are the program's own changes, and just
    // the space key counts as the user's. The caret is at item 3 because that item was set last.
    EXPECT_EQ(parent.CommandCodes(1), std::vector<WORD>{LBN_SELCHANGE});
    // An index of -1 applies the change to the whole list.
    EXPECT_EQ(::SendMessageW(multi, LB_SETSEL, FALSE, static_cast<LPARAM>(-1)), LB_OKAY);
    EXPECT_EQ(::SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 0);
    // A single-selection list refuses what only multiple selection has.
    EXPECT_EQ(::SendMessageW(single, LB_SETSEL, TRUE, 1), LB_ERR);
    EXPECT_EQ(::SendMessageW(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST(ListBox, ClicksInMultipleAndExtendedListsToggleOrExtendFromTheAnchor) {
    // The expected state after a click: the selected items, and the anchor from which Shift
    // extends. With LBS_MULTIPLESEL a click toggles its item and Shift makes no difference. With
    // LBS_EXTENDEDSEL, Control on 3 moves the anchor there, so Shift on 0 selects 0 to 3 and
    // leaves the anchor at 3; Control on 2 then takes 2 out and becomes the anchor.
    struct Click {
        int item;
        WPARAM keys;
        std::vector<int> selected;
        LRESULT anchor;
    };
    struct Case {
        DWORD style;
        std::vector<Click> clicks;
    } cases[] = {
        {LBS_MULTIPLESEL,
         {{1, 0, {1}, 1}, {3, 0, {1, 3}, 3}, {1, 0, {3}, 1}, {3, MK_SHIFT, {}, 3}}},
        {LBS_EXTENDEDSEL,
         {{1, 0, {1}, 1},
          {3, MK_CONTROL, {1, 3}, 3},
          {0, MK_SHIFT, {0, 1, 2, 3}, 3},
          {2, MK_CONTROL, {0, 1, 3}, 2},
          {3, 0, {3}, 3}}},
    };
    for (const auto& c : cases) {
        ItemParent parent;
        HWND list = parent.Child(WC_LISTBOXW, c.style | LBS_NOTIFY, 3);
        for (const wchar_t* text : {L"a", L"b", L"c", L"d"})
            Add(list, text);
        ::SetFocus(list);
        for (const auto& click : c.clicks) {
            // The list already has the focus, so LBN_SETFOCUS was logged earlier. Clearing here
            // leaves just what this click sends, which must be a single LBN_SELCHANGE.
            parent.Clear();
            RECT rect{};
            ::SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(click.item),
                           reinterpret_cast<LPARAM>(&rect));
            const LPARAM at = MAKELPARAM(rect.left + 5, (rect.top + rect.bottom) / 2);
            ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | click.keys, at);
            ::SendMessageW(list, WM_LBUTTONUP, click.keys, at);
            std::vector<int> selected(4, -1);
            // The message fills the four places before the vector is cut to the number it
            // returned.
            selected.resize(static_cast<std::size_t>(::SendMessageW(
                list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected.data()))));
            EXPECT_EQ(selected, click.selected) << c.style << " item " << click.item;
            EXPECT_EQ(::SendMessageW(list, LB_GETANCHORINDEX, 0, 0), click.anchor);
            EXPECT_EQ(::SendMessageW(list, LB_GETCARETINDEX, 0, 0), click.item);
            EXPECT_EQ(parent.CommandCodes(3), std::vector<WORD>{LBN_SELCHANGE});
        }
    }
}

TEST(ListBox, ItemDataFollowsItsItemAndDeletedItemsWithDataAreReported) {
    ItemParent parent;
    std::vector<ULONG_PTR> deleted;
    // Records the data of each WM_DELETEITEM and leaves other messages to the default procedure.
    parent.onMessage = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_DELETEITEM)
            return std::nullopt;
        deleted.push_back(reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)->itemData);
        return TRUE;
    };
    HWND list = parent.Child(WC_LISTBOXW, LBS_SORT, 1);
    Add(list, L"b");
    ::SendMessageW(list, LB_SETITEMDATA, 0, 22);
    // "a" sorts in front of "b", so "b" moves from 0 to 1 and must take its 22 along; "c" then
    // goes to 2 and gets 33.
    Add(list, L"a");
    Add(list, L"c");
    ::SendMessageW(list, LB_SETITEMDATA, 2, 33);
    ::SendMessageW(list, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 1, 0), 22);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETITEMDATA, 5, 0), LB_ERR);
    // The reply is the number of items left, not the index.
    EXPECT_EQ(::SendMessageW(list, LB_DELETESTRING, 1, 0), 2);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 1); // "c" moved up
    EXPECT_EQ(deleted, std::vector<ULONG_PTR>{22});
    EXPECT_EQ(::SendMessageW(list, LB_DELETESTRING, 7, 0), LB_ERR);
    ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    // "a" never had data set, so emptying the list reports "c" alone.
    EXPECT_EQ(deleted, (std::vector<ULONG_PTR>{22, 33}));
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST(ListBox, ItemRectanglesFollowTheTopIndexAndClicksSelectTheRowUnderTheMouse) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTBOXW, LBS_NOTIFY, 1, 10, 10, 150, 60);
    for (int i = 0; i < 10; ++i)
        Add(list, (L"item " + std::to_wstring(i)).c_str());
    const auto height = static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(height, 0);
    RECT rect{};
    ASSERT_EQ(::SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect)), LB_OKAY);
    EXPECT_EQ(rect.top, 2 * height);
    EXPECT_EQ(rect.bottom, 3 * height);
    ::SendMessageW(list, LB_SETTOPINDEX, 2, 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
    ::SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect));
    EXPECT_EQ(rect.top, 0);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, height + height / 2));
    ::SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(20, height + height / 2));
    // With item 2 at the top, a click one and a half rows down falls in the second visible row,
    // which is item 3.
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(parent.CommandCodes(1), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE}));
    // Moving the selection below the last visible row scrolls it into view.
    ::SendMessageW(list, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), 9);
    const auto top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    // The last item has to sit in the last full row. With rows 15 pixels high, for example, 60 /
    // 15 = 4 rows fit and the top becomes 6.
    EXPECT_EQ(top, 10 - 60 / height);
}

TEST(ListBox, ScrollRequestsTheWheelAndPageKeysStayWithinTheList) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTBOXW, WS_VSCROLL, 1009);
    for (int i = 0; i < 20; ++i)
        Add(list, (L"item " + std::to_wstring(i)).c_str());
    RECT client{};
    ::GetClientRect(list, &client);
    const int rows = static_cast<int>(client.bottom) /
                     static_cast<int>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GE(rows, 2);
    // Keeps a line and a page down from the top short of the end, so that clamping does not hide a
    // wrong step. With 8 rows, for example, 9 is below 12: the table then expects 1, 9, 8, 5, 5
    // and 12, after which further requests stay at 12.
    ASSERT_LT(rows + 1, 20 - rows);
    const int last = 20 - rows;
    struct Scroll {
        WORD code;
        WORD thumb;
        LRESULT top;
    } scrolls[] = {
        {SB_LINEDOWN, 0, 1},      {SB_PAGEDOWN, 0, 1 + rows}, {SB_LINEUP, 0, rows},
        {SB_THUMBPOSITION, 5, 5}, {SB_ENDSCROLL, 0, 5},       {SB_BOTTOM, 0, last},
        {SB_PAGEDOWN, 0, last},   {SB_THUMBTRACK, 99, last},  {SB_TOP, 0, 0},
        {SB_PAGEUP, 0, 0},        {SB_LINEUP, 0, 0},
    };
    for (const auto& s : scrolls) {
        ::SendMessageW(list, WM_VSCROLL, MAKEWPARAM(s.code, s.thumb), 0);
        EXPECT_EQ(::SendMessageW(list, LB_GETTOPINDEX, 0, 0), s.top) << "code " << s.code;
    }
    // Three rows a notch; a notch towards the user scrolls down.
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    // The delta is the signed high word of wParam. The next message turns two notches back, which
    // would be 3 - 6 = -3, and has to stop at 0.
    EXPECT_EQ(::SendMessageW(list, LB_GETTOPINDEX, 0, 0), 3);
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(::SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);

    // A key moves the selection by a row, by a page less one row, or to an end.
    struct Press {
        // No item is selected at first, so the first Down selects 0 and the second 1. Page down
        // then adds rows - 1 and reaches rows, and page up returns to 1. At both ends the
        // selection stays put, and Left is expected to leave it alone.
        UINT vk;
        LRESULT selected;
    } presses[] = {
        {VK_DOWN, 0},  {VK_DOWN, 1},  {VK_NEXT, rows},     {VK_PRIOR, 1},
        {VK_END, 19},  {VK_NEXT, 19}, {VK_DOWN, 19},       {VK_HOME, 0},
        {VK_PRIOR, 0}, {VK_UP, 0},    {VK_NEXT, rows - 1}, {VK_LEFT, rows - 1},
    };
    for (const auto& p : presses) {
        ::SendMessageW(list, WM_KEYDOWN, p.vk, 0);
        EXPECT_EQ(::SendMessageW(list, LB_GETCURSEL, 0, 0), p.selected) << "key " << p.vk;
    }
}

} // namespace
} // namespace zk3x::controls::item_testing
