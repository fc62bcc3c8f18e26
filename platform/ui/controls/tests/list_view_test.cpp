/*
 * Drives list views in list and report mode through messages and simulated input, and compares
 * replies, selection, pixels and the notifications the parent logged. Insert, Text, Selected and
 * Centre wrap the structures the messages need, and the tests build on them. Parents that must
 * refuse or decline something do so through onNotify, which runs while the list waits for the
 * answer. Table rows usually share one list and depend on the rows before them, so their order
 * matters.
 */
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

// The colour-set list of the colour dialog: list mode, sorted, several
// items selectable.
constexpr DWORD kSetList = LVS_LIST | LVS_SORTASCENDING;

// The default position lies far beyond the end, so an unsorted list appends the item; a sorted
// list chooses the place by the text. The reply is the index the item received.
LRESULT Insert(HWND list, const wchar_t* text, LPARAM data = 0, int at = 0x7FFF) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<wchar_t*>(text);
    item.lParam = data;
    return ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// The buffer holds 63 characters and a terminator, and longer text would be cut. It starts out
// zeroed, so a message that writes nothing gives an empty string.
std::wstring Text(HWND list, int index, int subItem = 0) {
    wchar_t buffer[64] = {};
    LVITEMW item{};
    item.iSubItem = subItem;
    item.pszText = buffer;
    item.cchTextMax = 64;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// Each reply is the next selected item after the one passed in, so the walk starts at -1 and ends
// when -1 comes back. With 1 and 3 selected the replies are 1, 3 and -1.
std::vector<int> Selected(HWND list) {
    std::vector<int> selected;
    for (int i = -1;;) {
        i = static_cast<int>(
            ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
        if (i < 0)
            return selected;
        selected.push_back(i);
    }
}

POINT Centre(HWND list, int index) {
    RECT rect{};
    // The left field is input as well as output: it names the part wanted, and the message
    // overwrites it with a coordinate. It must therefore be set again before each request.
    rect.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST(ListView, ASortedListPlacesEachNewItemAndTellsTheParent) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, kSetList, 21867, 10, 10, 200, 80);
    ASSERT_NE(list, nullptr);
    // The index is where the item lands at that moment. "evening" goes between "Dawn" and "night"
    // at 1, "zebra" to the end at 3, and "apple" in front at 0, which shifts the others by one.
    // "Dawn" after "apple" shows that case is ignored, since capitals would otherwise come first.
    struct Step {
        const wchar_t* name;
        LRESULT index;
    } steps[] = {{L"night", 0}, {L"Dawn", 0}, {L"evening", 1}, {L"zebra", 3}, {L"apple", 0}};
    for (const auto& step : steps)
        EXPECT_EQ(Insert(list, step.name, 100 + static_cast<LPARAM>(step.index)), step.index);
    EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 5);
    const wchar_t* order[] = {L"apple", L"Dawn", L"evening", L"night", L"zebra"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(list, i), order[i]);
    std::vector<int> inserted;
    for (const auto& n : parent.notifications)
        if (n.code == LVN_INSERTITEM)
            inserted.push_back(n.item);
    // The notifications carry the same places as the replies, in the order of insertion and not in
    // the final order.
    EXPECT_EQ(inserted, (std::vector<int>{0, 0, 1, 3, 0}));
    LVFINDINFOW find{};
    find.flags = LVFI_STRING;
    find.psz = L"NIGHT";
    EXPECT_EQ(::SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(&find)),
              3);
}

TEST(ListView, ClicksWithControlAndShiftSelectSeveralItemsAndGetNextItemWalksThem) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, kSetList, 21867, 10, 10, 300, 200);
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f"})
        Insert(list, name);
    // Control toggles an item and makes it the mark even when it removes it: the second click on 3
    // leaves 1 and 4, yet Shift on 5 then selects 3 to 5 and drops 1. The plain click on 0 moves
    // the mark, so Shift on 2 gives 0 to 2. The clicked item takes the focus each time.
    struct Step {
        int item;
        WPARAM keys;
        std::vector<int> selected;
    } steps[] = {
        {1, 0, {1}},
        {3, MK_CONTROL, {1, 3}},
        {4, MK_CONTROL, {1, 3, 4}},
        {3, MK_CONTROL, {1, 4}},
        {5, MK_SHIFT, {3, 4, 5}}, // from the last item clicked with Control
        {0, 0, {0}},
        {2, MK_SHIFT, {0, 1, 2}},
    };
    for (const auto& step : steps) {
        const POINT at = Centre(list, step.item);
        ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON | step.keys, MAKELPARAM(at.x, at.y));
        ::SendMessageW(list, WM_LBUTTONUP, step.keys, MAKELPARAM(at.x, at.y));
        EXPECT_EQ(Selected(list), step.selected) << "click on " << step.item;
        EXPECT_EQ(::SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0),
                  static_cast<LRESULT>(step.selected.size()));
        EXPECT_EQ(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED),
                  step.item);
    }
    // A click on no item clears the selection.
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290, 190));
    EXPECT_TRUE(Selected(list).empty());
    // The keyboard: Shift+Down extends from the focused item.
    LVITEMW state{};
    // The mask says which bits to change and the state gives their values, so equal fields switch
    // both bits on. Item 1 gets selection and focus, and the Down key then moves the selection to
    // item 2 alone.
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(Selected(list), std::vector<int>{2});
    // A single-selection list keeps one item.
    HWND single = parent.Child(WC_LISTVIEWW, LVS_LIST | LVS_SINGLESEL, 2, 10, 10, 300, 200);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        Insert(single, name);
    ::SendMessageW(single, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(single, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(Selected(single), std::vector<int>{2});
}

TEST(ListView, DeletingReportsEachItemUnlessTheParentDeclinesAfterDeleteAll) {
    // The parent's answer to LVN_DELETEALLITEMS decides whether single reports follow: 0 asks for
    // one per item and TRUE declines them. The first report comes from deleting item 1, whose data
    // is 12; the remaining 11 and 13 follow only in the first case. The 0 belongs to the
    // delete-all notice, which names no item.
    struct Case {
        LRESULT answerToDeleteAll;
        std::vector<UINT> codes;
        std::vector<LPARAM> data;
    } cases[] = {
        {0, {LVN_DELETEITEM, LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM}, {12, 0, 11, 13}},
        {TRUE, {LVN_DELETEITEM, LVN_DELETEALLITEMS}, {12, 0}},
    };
    for (const auto& c : cases) {
        ItemParent parent;
        parent.onNotify = [&](const NMHDR* header) -> LRESULT {
            return header->code == LVN_DELETEALLITEMS ? c.answerToDeleteAll : 0;
        };
        HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 5, 10, 10, 300, 200);
        Insert(list, L"one", 11, 0);
        Insert(list, L"two", 12, 1);
        Insert(list, L"three", 13, 2);
        // Drops the notifications the three inserts caused, so the comparison starts with the
        // deletions.
        parent.Clear();
        EXPECT_EQ(::SendMessageW(list, LVM_DELETEITEM, 1, 0), TRUE);
        // An index past the end fails and must not add a notification, or the lists of codes below
        // would differ.
        EXPECT_EQ(::SendMessageW(list, LVM_DELETEITEM, 9, 0), FALSE);
        EXPECT_EQ(::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0), TRUE);
        EXPECT_EQ(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
        std::vector<UINT> codes;
        std::vector<LPARAM> data;
        for (const auto& n : parent.notifications) {
            codes.push_back(n.code);
            data.push_back(n.itemData);
        }
        EXPECT_EQ(codes, c.codes) << "answer " << c.answerToDeleteAll;
        EXPECT_EQ(data, c.data);
        // Entry 1 is the delete-all notice, as entry 0 came from the single deletion.
        EXPECT_EQ(parent.notifications[1].item, -1);
        // An empty list deletes nothing and says nothing.
        parent.Clear();
        ::SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
        EXPECT_TRUE(parent.notifications.empty());
    }
}

TEST(ListView, AParentCanRefuseAStateChange) {
    ItemParent parent;
    parent.onNotify = [](const NMHDR* header) -> LRESULT {
        if (header->code != LVN_ITEMCHANGING)
            return 0;
        // LVN_ITEMCHANGING comes before the change, and TRUE forbids it. The cast is valid because
        // the code was checked first.
        return reinterpret_cast<const NMLISTVIEW*>(header)->iItem == 1 ? TRUE : FALSE;
    };
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 5, 10, 10, 300, 200);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        Insert(list, name);
    LVITEMW state{};
    // The index of -1 sent below applies the state to all items, so one message asks about 0, 1
    // and 2. Item 1 is refused, stays unselected and gets no LVN_ITEMCHANGED.
    state.state = state.stateMask = LVIS_SELECTED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&state));
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 2}));
    std::vector<int> changed;
    for (const auto& n : parent.notifications)
        if (n.code == LVN_ITEMCHANGED)
            changed.push_back(n.item);
    EXPECT_EQ(changed, (std::vector<int>{0, 2}));
}

TEST(ListView, ReportRowsAndColumnsGiveTheItemRectangles) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 5, 10, 10, 300, 200);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<wchar_t*>(L"Name");
    column.cx = 120;
    EXPECT_EQ(::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
    column.pszText = const_cast<wchar_t*>(L"Value");
    column.cx = 80;
    // The structure is reused with a new text and width; the reply is the index of the new column.
    EXPECT_EQ(::SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column)), 1);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        Insert(list, name);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<wchar_t*>(L"42");
    ::SendMessageW(list, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&sub));
    EXPECT_EQ(Text(list, 1, 1), L"42");
    EXPECT_EQ(Text(list, 0, 1), L"");
    RECT first{};
    RECT second{};
    first.left = second.left = LVIR_BOUNDS;
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    ::SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    const LONG height = first.bottom - first.top;
    EXPECT_GT(height, 0);
    EXPECT_GT(first.top, 0); // below the header
    EXPECT_EQ(second.top, first.bottom);
    // The bounds cover both columns, 120 + 80 = 200, whereas the label measured below is the first
    // column's 120.
    EXPECT_EQ(first.right - first.left, 200);
    RECT label{};
    label.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    EXPECT_EQ(label.right - label.left, 120);
    LVHITTESTINFO hit{};
    hit.pt = POINT{30, second.top + 1};
    EXPECT_EQ(::SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    // This point lies in the header strip above the first row, so no item is hit.
    hit.pt = POINT{30, 5};
    EXPECT_EQ(::SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    // A press on the second heading tells which column.
    parent.Clear();
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
    std::vector<std::pair<int, int>> clicked;
    for (const auto& n : parent.notifications)
        if (n.code == LVN_COLUMNCLICK)
            clicked.push_back({n.item, n.subItem});
    // x = 150 lies between 120, where the second column begins, and 200, where it ends, so subItem
    // is 1. A heading belongs to no row, hence the item of -1.
    EXPECT_EQ(clicked, (std::vector<std::pair<int, int>>{{-1, 1}}));
}

TEST(ListView, PaintsItsColoursIntoTheContextItIsGiven) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, kSetList, 21867, 10, 10, 100, 60);
    Insert(list, L"Set");
    const COLORREF back = RGB(5, 0, 5);
    ::SendMessageW(list, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(back));
    ::SendMessageW(list, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(back));
    ::SendMessageW(list, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(RGB(255, 255, 255)));
    EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(list, LVM_GETBKCOLOR, 0, 0)), back);
    EXPECT_EQ(static_cast<COLORREF>(::SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0)),
              RGB(255, 255, 255));
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 60);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    RECT all{0, 0, 100, 60};
    // Fills the bitmap with a colour the list does not use, so a pixel that changes must have been
    // painted by the list. The brush is not selected into the context and can be deleted right
    // after the fill.
    HBRUSH green = ::CreateSolidBrush(RGB(0, 255, 0));
    ::FillRect(memory, &all, green);
    ::DeleteObject(green);
    // The probe pixel is set to green again before each message, so the second pass cannot succeed
    // on what the first one painted. Both messages carry the memory context in wParam, and the
    // list must draw there.
    for (UINT message : {WM_PAINT, WM_PRINTCLIENT}) {
        ::SetPixel(memory, 90, 50, RGB(0, 255, 0));
        ::SendMessageW(list, message, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        EXPECT_EQ(::GetPixel(memory, 90, 50), back) << message;
    }
    // Some pixel of the label is in the text colour.
    RECT label{};
    label.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    // Counts exact matches, as smoothed edges may blend the text with the background; one pure
    // white pixel is enough.
    int white = 0;
    for (int y = label.top; y < label.bottom; ++y)
        for (int x = label.left; x < label.right; ++x)
            white += ::GetPixel(memory, x, y) == RGB(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 0);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

} // namespace
} // namespace zk3x::controls::item_testing

namespace zk3x::controls::item_testing {
namespace {

TEST(ListView, ShiftWithTheArrowKeysExtendsTheSelectionFromTheMark) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 5, 10, 10, 300, 200);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 100;
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e"})
        Insert(list, name);
    SetFocus(list);
    const POINT at = Centre(list, 1);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    ASSERT_EQ(Selected(list), std::vector<int>{1});
    ui::testing::PumpMessages();
    // Checked again because the messages that waited in the queue must not disturb the selection
    // made by the click.
    ASSERT_EQ(Selected(list), std::vector<int>{1});
    // The simulated keys go to the window with the focus, so the steps below would mean nothing
    // without it.
    ASSERT_EQ(GetFocus(), list);
    // The click on 1 set the mark, and Shift selects from there to the focused item: down to 2,
    // down to 3, then back to 2. Control with Down moves the focus to 3 and keeps 1 and 2; Control
    // with Space then adds 3. Home selects 0 and moves the mark there, so Shift with End takes in
    // all five.
    struct Step {
        std::vector<UINT> keys; // pressed in order, released in reverse
        std::vector<int> selected;
        int focused;
    } steps[] = {
        {{VK_SHIFT, VK_DOWN}, {1, 2}, 2},
        {{VK_SHIFT, VK_DOWN}, {1, 2, 3}, 3},
        {{VK_SHIFT, VK_UP}, {1, 2}, 2},
        {{VK_CONTROL, VK_DOWN}, {1, 2}, 3}, // Control moves only the focus
        {{VK_CONTROL, VK_SPACE}, {1, 2, 3}, 3},
        {{VK_HOME}, {0}, 0},
        {{VK_SHIFT, VK_END}, {0, 1, 2, 3, 4}, 4},
    };
    for (const auto& step : steps) {
        for (UINT vk : step.keys)
            ui::testing::Key(vk, true, vk == VK_SPACE ? L' ' : 0);
        // Reverse order keeps Shift or Control down until the other key is released.
        for (auto it = step.keys.rbegin(); it != step.keys.rend(); ++it)
            ui::testing::Key(*it, false);
        ui::testing::PumpMessages();
        EXPECT_EQ(Selected(list), step.selected) << step.keys.back();
        EXPECT_EQ(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED),
                  step.focused);
    }
}

TEST(ListView, ScrollRequestsAndTheWheelMoveTheReportWithinItsRowsAndColumns) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 6, 10, 10, 300, 200);
    for (int c = 0; c < 5; ++c) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = 100;
        ::SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c),
                       reinterpret_cast<LPARAM>(&column));
    }
    // An explicit index keeps the rows in counting order.
    for (int i = 0; i < 30; ++i)
        Insert(list, (L"row " + std::to_wstring(i)).c_str(), 0, i);
    const int page = static_cast<int>(::SendMessageW(list, LVM_GETCOUNTPERPAGE, 0, 0));
    ASSERT_GE(page, 2);
    // Leaves room for a line and a page down before the end, so those steps are not clamped. With
    // 10 rows a page, for example, 11 is below 20 and the table expects 1, 11, 10, 4, 4 and 20.
    ASSERT_LT(page + 1, 30 - page);
    auto top = [&] { return ::SendMessageW(list, LVM_GETTOPINDEX, 0, 0); };
    struct Scroll {
        WORD code;
        WORD thumb;
        LRESULT top;
    } scrolls[] = {
        {SB_LINEDOWN, 0, 1},         {SB_PAGEDOWN, 0, 1 + page},
        {SB_LINEUP, 0, page},        {SB_THUMBPOSITION, 4, 4},
        {SB_ENDSCROLL, 0, 4},        {SB_BOTTOM, 0, 30 - page},
        {SB_LINEDOWN, 0, 30 - page}, {SB_TOP, 0, 0},
        {SB_PAGEUP, 0, 0},
    };
    for (const auto& s : scrolls) {
        ::SendMessageW(list, WM_VSCROLL, MAKEWPARAM(s.code, s.thumb), 0);
        EXPECT_EQ(top(), s.top) << "code " << s.code;
    }
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    // One notch moves three rows, and one notch back returns to the top.
    EXPECT_EQ(top(), 3);
    ::SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), 0);
    EXPECT_EQ(top(), 0);

    // Sideways the columns move by pixels, up to where the last one ends.
    auto left = [&] {
        // Starts at -1, a value no row of the table expects, so a message that fills nothing in
        // cannot pass for position 0.
        POINT origin{-1, -1};
        ::SendMessageW(list, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
        return origin.x;
    };
    RECT client{};
    ::GetClientRect(list, &client);
    // Five columns of 100 pixels make 500, and scrolling ends when the last one touches the right
    // edge. A client width of 284, for example, gives 216.
    const LONG widest = 500 - client.right;
    // The thumb position of 50 must lie inside the range, or it would be clamped.
    ASSERT_GT(widest, 50);
    // The vertical codes have the same values as the sideways ones, so SB_BOTTOM means the far
    // right and SB_TOP the far left. A page is the client width, limited by the widest position,
    // which is why the expected value takes the smaller of the two.
    struct Sideways {
        WORD code;
        WORD thumb;
        LONG x;
    } sideways[] = {
        {SB_THUMBTRACK, 50, 50}, {SB_ENDSCROLL, 0, 50},
        {SB_BOTTOM, 0, widest},  {SB_PAGEDOWN, 0, widest},
        {SB_TOP, 0, 0},          {SB_PAGEDOWN, 0, std::min<LONG>(client.right, widest)},
        {SB_PAGEUP, 0, 0},
    };
    for (const auto& s : sideways) {
        ::SendMessageW(list, WM_HSCROLL, MAKEWPARAM(s.code, s.thumb), 0);
        EXPECT_EQ(left(), s.x) << "code " << s.code;
    }
}

TEST(ListView, FindItemWrapsOnlyWhenAskedAndTheMarkFollowsItsItem) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 7, 10, 10, 300, 200);
    int at = 0;
    for (const wchar_t* name : {L"Alpha", L"beta", L"alpine", L"gamma"}) {
        Insert(list, name, 100 + at, at);
        ++at;
    }
    // The search starts after the given item and stops at the end unless LVFI_WRAP is set. "al"
    // from 0 finds "alpine" at 2; from 2 it finds nothing, or 0 with wrapping. "beta" from 1 finds
    // itself only by wrapping. LVFI_PARTIAL works without LVFI_STRING, LVFI_PARAM compares the
    // data and ignores the text, and no flags at all find nothing.
    struct Case {
        int start;
        UINT flags;
        const wchar_t* text;
        LPARAM data;
        LRESULT found;
    } cases[] = {
        {-1, LVFI_PARTIAL, L"al", 0, 0},   {0, LVFI_PARTIAL, L"AL", 0, 2},
        {2, LVFI_PARTIAL, L"al", 0, -1},   {2, LVFI_PARTIAL | LVFI_WRAP, L"al", 0, 0},
        {99, LVFI_PARTIAL, L"al", 0, -1},  {99, LVFI_PARTIAL | LVFI_WRAP, L"al", 0, 0},
        {-1, LVFI_STRING, L"alp", 0, -1},  {-1, LVFI_STRING, L"BETA", 0, 1},
        {1, LVFI_STRING, L"beta", 0, -1},  {1, LVFI_STRING | LVFI_WRAP, L"beta", 0, 1},
        {-1, LVFI_PARAM, nullptr, 103, 3}, {3, LVFI_PARAM | LVFI_WRAP, nullptr, 101, 1},
        {-1, 0, L"beta", 0, -1},
    };
    for (const auto& c : cases) {
        LVFINDINFOW info{};
        info.flags = c.flags;
        info.psz = c.text;
        info.lParam = c.data;
        EXPECT_EQ(::SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(c.start),
                                 reinterpret_cast<LPARAM>(&info)),
                  c.found)
            << c.start << " flags " << c.flags;
    }

    auto mark = [&] { return ::SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0); };
    ::SendMessageW(list, LVM_SETSELECTIONMARK, 0, 2);
    Insert(list, L"first", 0, 0);
    // The mark stays with "alpine": an insert in front moves it from 2 to 3, and one at the end
    // leaves it. Deleting item 0 brings it back to 2, and deleting "gamma" behind it changes
    // nothing.
    EXPECT_EQ(mark(), 3);
    Insert(list, L"last", 0, 0x7FFF);
    EXPECT_EQ(mark(), 3);
    ::SendMessageW(list, LVM_DELETEITEM, 0, 0);
    EXPECT_EQ(mark(), 2);
    ::SendMessageW(list, LVM_DELETEITEM, 3, 0);
    EXPECT_EQ(mark(), 2);
    ::SendMessageW(list, LVM_DELETEITEM, 2, 0);
    // The marked item itself was deleted, so there is no mark any more.
    EXPECT_EQ(mark(), -1);

    // Extended styles change the masked bits only; a mask of 0 is all bits.
    auto setExtended = [&](DWORD mask, DWORD value) {
        // The reply is the style before the change, so each expectation below shows the effect of
        // the call before it.
        return ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, mask, value);
    };
    constexpr auto kGrid = static_cast<LRESULT>(LVS_EX_GRIDLINES);
    constexpr auto kFullRow = static_cast<LRESULT>(LVS_EX_FULLROWSELECT);
    EXPECT_EQ(setExtended(0, LVS_EX_GRIDLINES), 0);
    // Only the full-row bit is in the mask; the grid bit was on already and would stay as it was
    // whatever the value said. The next call clears the grid bit and leaves full-row selection
    // alone.
    EXPECT_EQ(setExtended(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES), kGrid);
    EXPECT_EQ(setExtended(LVS_EX_GRIDLINES, 0), kGrid | kFullRow);
    EXPECT_EQ(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), kFullRow);
}

} // namespace
} // namespace zk3x::controls::item_testing
