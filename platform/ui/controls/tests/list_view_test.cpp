#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/ui_testing.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

// The colour-set list of the colour dialog: list mode, sorted, several
// items selectable.
constexpr DWORD kSetList = LVS_LIST | LVS_SORTASCENDING;

LRESULT Insert(HWND list, const wchar_t* text, LPARAM data = 0, int at = 0x7FFF) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<wchar_t*>(text);
    item.lParam = data;
    return ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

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
    rect.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&rect));
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

TEST(ListView, ASortedListPlacesEachNewItemAndTellsTheParent) {
    ItemParent parent;
    HWND list = parent.Child(WC_LISTVIEWW, kSetList, 21867, 10, 10, 200, 80);
    ASSERT_NE(list, nullptr);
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
        parent.Clear();
        EXPECT_EQ(::SendMessageW(list, LVM_DELETEITEM, 1, 0), TRUE);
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
        return reinterpret_cast<const NMLISTVIEW*>(header)->iItem == 1 ? TRUE : FALSE;
    };
    HWND list = parent.Child(WC_LISTVIEWW, LVS_REPORT, 5, 10, 10, 300, 200);
    for (const wchar_t* name : {L"a", L"b", L"c"})
        Insert(list, name);
    LVITEMW state{};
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
    EXPECT_EQ(first.right - first.left, 200);
    RECT label{};
    label.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    EXPECT_EQ(label.right - label.left, 120);
    LVHITTESTINFO hit{};
    hit.pt = POINT{30, second.top + 1};
    EXPECT_EQ(::SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_EQ(hit.flags, LVHT_ONITEMLABEL);
    hit.pt = POINT{30, 5};
    EXPECT_EQ(::SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    // A press on the second heading tells which column.
    parent.Clear();
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 5));
    std::vector<std::pair<int, int>> clicked;
    for (const auto& n : parent.notifications)
        if (n.code == LVN_COLUMNCLICK)
            clicked.push_back({n.item, n.subItem});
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
    HBRUSH green = ::CreateSolidBrush(RGB(0, 255, 0));
    ::FillRect(memory, &all, green);
    ::DeleteObject(green);
    for (UINT message : {WM_PAINT, WM_PRINTCLIENT}) {
        ::SetPixel(memory, 90, 50, RGB(0, 255, 0));
        ::SendMessageW(list, message, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
        EXPECT_EQ(::GetPixel(memory, 90, 50), back) << message;
    }
    // Some pixel of the label is in the text colour.
    RECT label{};
    label.left = LVIR_LABEL;
    ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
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
    ASSERT_EQ(Selected(list), std::vector<int>{1});
    ASSERT_EQ(GetFocus(), list);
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
        for (auto it = step.keys.rbegin(); it != step.keys.rend(); ++it)
            ui::testing::Key(*it, false);
        ui::testing::PumpMessages();
        EXPECT_EQ(Selected(list), step.selected) << step.keys.back();
        EXPECT_EQ(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED),
                  step.focused);
    }
}

} // namespace
} // namespace zk3x::controls::item_testing
