/*
 * Drives a drop-down-list combo box through window messages and checks its replies, its rectangles
 * and the notifications that reach its parent. The tests create an ItemParent, put a combo on it
 * with Child, fill it through Add, and then act as either the program (CB_ messages) or the user
 * (key and mouse messages). That split matters, because changes by the program are expected to
 * stay silent while those by the user are reported. ListOf reaches the separate popup list window
 * where a test has to look at it or click in it.
 */
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/tests/item_test_support.h"
#include "platform/ui/gdi/wingdi.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zk3x::controls::item_testing {
namespace {

// This style has no edit field, so a typed character picks an item instead of entering text. The
// owner-drawn test spells out its own flags, as it needs CBS_OWNERDRAWFIXED.
constexpr DWORD kDropList = CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL;

// Returns the index at which the item landed, or a negative error code. With CBS_SORT that index
// depends on the text, so a caller that attaches data must use the returned value and not its own
// counter.
LRESULT Add(HWND combo, const wchar_t* text) {
    return ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Asks for the length first, so that the buffer fits whatever the item holds. A bad index yields
// the marker text, which makes a comparison fail readably.
std::wstring ItemText(HWND combo, int index) {
    const auto length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // This check must precede the cast to size_t: an error of -1 would give a buffer of -1 + 1 = 0
    // characters and then a resize to the largest size_t.
    if (length < 0)
        return L"<err>";
    // The extra character is room for the terminator that CB_GETLBTEXT writes; the resize below
    // drops it again, so that the string compares equal to a literal.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Reads at most 63 characters plus the terminator, enough for the short items used here. The
// zeroed buffer turns a failed read into an empty string.
std::wstring WindowText(HWND hwnd) {
    wchar_t buffer[64] = {};
    ::GetWindowTextW(hwnd, buffer, 64);
    return buffer;
}

HWND ListOf(HWND combo) {
    COMBOBOXINFO info{};
    // GetComboBoxInfo requires the caller to fill in the structure size and fails without it,
    // which would make this function return null.
    info.cbSize = sizeof(info);
    return ::GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

// The preset names of the colour dialog, added in their table order.
const wchar_t* const kPresets[] = {L"- Default -", L"- Random -", L"- Windows -", L"Midnight Blue",
                                   L"Green",       L"Grey 1",     L"Black/White", L"Grey 2",
                                   L"Hot Metal",   L"Producer",   L"RedStar"};

// Stores each preset's table index as its item data, then checks that sorting moved text and data
// together. "Midnight Blue", for instance, is entry 3 of the table but ends at position 8 of the
// list.
TEST(ComboBox, SortedComboKeepsItemDataWithItsItemWhateverPositionItTakes) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList | CBS_SORT, 21863, 18, 34, 184, 200);
    ASSERT_NE(combo, nullptr);
    for (int i = 0; i < 11; ++i) {
        // The position is valid just for this moment, as later additions shift items.
        // "Black/White" goes in at 3 and pushes "Green", "Grey 1" and "Midnight Blue" down by one,
        // and their data has to follow.
        const LRESULT index = Add(combo, kPresets[i]);
        ASSERT_GE(index, 0);
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), i);
    }
    const std::vector<std::wstring> expected = {
        L"- Default -", L"- Random -", L"- Windows -",   L"Black/White", L"Green",  L"Grey 1",
        L"Grey 2",      L"Hot Metal",  L"Midnight Blue", L"Producer",    L"RedStar"};
    ASSERT_EQ(::SendMessageW(combo, CB_GETCOUNT, 0, 0), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(ItemText(combo, i), expected[i]);
    // The data values are indexes into kPresets, not list positions: "Black/White" sits at
    // position 3 in the sorted list but must still carry 6.
    struct Case {
        const wchar_t* name;
        LPARAM data;
    } cases[] = {{L"Green", 4}, {L"Black/White", 6}, {L"- Default -", 0}, {L"RedStar", 10}};
    for (const auto& c : cases) {
        // A start of -1 means the search begins with the first item.
        const LRESULT index = ::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>(c.name));
        ASSERT_GE(index, 0);
        EXPECT_EQ(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0), c.data);
    }
    // An unsorted combo keeps the order of insertion.
    HWND plain = parent.Child(WC_COMBOBOXW, kDropList, 1008);
    for (const wchar_t* text : {L"DAW IN 1/2", L"DAW IN 3/4", L"ANALOG IN"})
        Add(plain, text);
    EXPECT_EQ(ItemText(plain, 2), L"ANALOG IN");
    // CB_INSERTSTRING takes the position as given and returns it; "DAW IN 3/4" and "ANALOG IN"
    // move down to 2 and 3.
    EXPECT_EQ(::SendMessageW(plain, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(L"X")), 1);
    EXPECT_EQ(ItemText(plain, 1), L"X");
    // The combo holds four items by now, so index 9 is out of range and has to give CB_ERR. No
    // text is expected, hence no buffer.
    EXPECT_EQ(::SendMessageW(plain, CB_GETLBTEXT, 9, 0), CB_ERR);
}

// Both searches begin at the item after the given start, wrap past the end and finish with the
// start item itself. They differ in that CB_FINDSTRING accepts a prefix while CB_FINDSTRINGEXACT
// wants the whole text.
TEST(ComboBox, FindAndSelectByStringSearchPrefixesWithoutRegardToCase) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1013);
    for (const wchar_t* text :
         {L"32000Hz", L"44100Hz", L"48000Hz", L"88200Hz", L"96000Hz", L"192000Hz"})
        Add(combo, text);
    // Two items begin with "4", at 1 and 2. Starting after 1 finds 2; starting after 2 passes 3,
    // 4, 5 and 0 and comes back to 1. Searching for "2" fails although several rates contain that
    // digit, because the match is tied to the beginning. Starting after 5, the last item, wraps
    // straight to 0.
    struct Case {
        int start;
        const wchar_t* text;
        LRESULT prefix;
        LRESULT exact;
    } cases[] = {{-1, L"4", 1, CB_ERR},  {1, L"4", 2, CB_ERR},  {2, L"4", 1, CB_ERR},
                 {-1, L"48000hz", 2, 2}, {-1, L"1", 5, CB_ERR}, {-1, L"2", CB_ERR, CB_ERR},
                 {5, L"32000HZ", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(::SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(c.start),
                                 reinterpret_cast<LPARAM>(c.text)),
                  c.prefix);
        EXPECT_EQ(::SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(c.start),
                                 reinterpret_cast<LPARAM>(c.text)),
                  c.exact);
    }
    // CB_SELECTSTRING searches by prefix like CB_FINDSTRING, so "88" is enough to select
    // "88200Hz", and it returns the index it selected.
    EXPECT_EQ(::SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(L"88")),
              3);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(WindowText(combo), L"88200Hz");
    // No match leaves the selection as it was.
    EXPECT_EQ(::SendMessageW(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(L"7")),
              CB_ERR);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 3);
    // Selecting by program notifies nobody.
    EXPECT_TRUE(parent.CommandCodes(1013).empty());
}

// Sends keys to a closed combo and checks after every step both the selection and the running
// number of notifications. A key that cannot move the selection further must add none.
TEST(ComboBox, TheUserChangingTheSelectionNotifiesOncePerChange) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1009);
    for (const wchar_t* text : {L"a", L"b", L"c"})
        Add(combo, text);
    EXPECT_EQ(::SendMessageW(combo, CB_SETCURSEL, 0, 0), 0);
    // The failed call must leave item 0 selected: the first step below expects VK_DOWN to arrive
    // at 1, which it would not do from an empty selection.
    EXPECT_EQ(::SendMessageW(combo, CB_SETCURSEL, 7, 0), CB_ERR);
    // The steps build on one another, so their order matters. The second VK_DOWN reaches the last
    // item, the third has nowhere to go, and VK_UP after VK_HOME is stuck at the top in the same
    // way. The character 'C' finds "c" regardless of case, and VK_LEFT moves back one item like
    // VK_UP.
    struct Step {
        UINT message;
        WPARAM key;
        LRESULT selection;
        bool notifies;
    } steps[] = {{WM_KEYDOWN, VK_DOWN, 1, true},  {WM_KEYDOWN, VK_DOWN, 2, true},
                 {WM_KEYDOWN, VK_DOWN, 2, false}, {WM_KEYDOWN, VK_HOME, 0, true},
                 {WM_KEYDOWN, VK_UP, 0, false},   {WM_CHAR, L'C', 2, true},
                 {WM_KEYDOWN, VK_LEFT, 1, true}};
    // The parent's record is not cleared between steps, so this is a running total: it ends at 5
    // for the seven steps.
    std::size_t expectedNotes = 0;
    for (const auto& step : steps) {
        ::SendMessageW(combo, step.message, step.key, 0);
        EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), step.selection);
        if (step.notifies)
            ++expectedNotes;
        EXPECT_EQ(parent.CommandCodes(1009).size(), expectedNotes);
    }
    // With the list closed, a key is expected to produce CBN_SELCHANGE alone, without the
    // CBN_SELENDOK and CBN_CLOSEUP that end a dropped list. The messages go straight to the combo,
    // so no focus notification appears either.
    for (WORD code : parent.CommandCodes(1009))
        EXPECT_EQ(code, CBN_SELCHANGE);
    EXPECT_EQ(WindowText(combo), L"b");
}

// The height given at creation does not size the closed control, which follows its field height
// instead. It is kept as the height of field and list together, and a later resize is read in the
// same way.
TEST(ComboBox, TheCreationHeightIsTheDroppedHeight) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 21863, 18, 34, 184, 200);
    RECT window{};
    ::GetWindowRect(combo, &window);
    RECT dropped{};
    ::SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // Index -1 asks for the height of the selection field; indexes from 0 up refer to items of the
    // list.
    const auto field = ::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    // Expressed relative to the field height, so that the check does not depend on the font. The
    // frame around the field accounts for the other 6 pixels.
    EXPECT_EQ(window.bottom - window.top, field + 6);
    EXPECT_EQ(window.right - window.left, 184);
    EXPECT_EQ(dropped.bottom - dropped.top, 200);
    // The dropped rectangle starts at the top of the combo itself, not below it, so the list gets
    // 200 minus the closed height.
    EXPECT_EQ(dropped.top, window.top);
    // A new height is the dropped height again.
    ::SetWindowPos(combo, nullptr, 0, 0, 184, 90, SWP_NOMOVE | SWP_NOZORDER);
    ::GetWindowRect(combo, &window);
    ::SendMessageW(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(window.bottom - window.top, field + 6);
    EXPECT_EQ(dropped.bottom - dropped.top, 90);
}

// Puts a spy procedure in front of the combo, makes the list paint once into a bitmap, and counts
// the colour requests seen by the combo and by the parent. One paint must give exactly one request
// at each of them.
TEST(ComboBox, TheDroppedListIsARealListThatAsksTheComboBoxForItsColours) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1010, 10, 10, 120, 150);
    for (const wchar_t* text : {L"one", L"two", L"three"})
        Add(combo, text);
    HWND list = ListOf(combo);
    ASSERT_NE(list, nullptr);
    wchar_t name[32] = {};
    ::GetClassNameW(list, name, 32);
    EXPECT_STREQ(name, L"ComboLBox");
    EXPECT_EQ(::SendMessageW(list, LB_GETCOUNT, 0, 0), 3);

    // The combo box sees the list's colour request first (a kit class that
    // subclasses it answers there); left unanswered it goes on to the parent.
    std::vector<std::pair<HWND, UINT>> colourRequests;
    // The spy has to be a plain function pointer, so its lambda cannot capture anything; these
    // statics carry its state instead. They are assigned separately below because a static
    // initialiser runs just once, while the test may be repeated in one process.
    static std::vector<std::pair<HWND, UINT>>* seen = nullptr;
    static WNDPROC original = nullptr;
    seen = &colourRequests;
    original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(combo, GWLP_WNDPROC));
    // The unary plus turns the captureless lambda into a function pointer that can be installed as
    // a window procedure.
    auto spy = +[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // For this message lParam holds the window that wants the colours, which should be the
        // list and not the combo.
        if (message == WM_CTLCOLORLISTBOX)
            seen->push_back({reinterpret_cast<HWND>(lParam), message});
        // The call must go on to the combo's own procedure, since that is what passes the request
        // to the parent.
        return ::CallWindowProcW(original, hwnd, message, wParam, lParam);
    };
    ::SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(spy));
    int parentRequests = 0;
    parent.onMessage = [&](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_CTLCOLORLISTBOX)
            ++parentRequests;
        return std::nullopt;
    };

    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    // The bitmap is made to match the screen. A new memory context holds a 1 by 1 monochrome
    // bitmap, so one made to match that would be monochrome too.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 120, 100);
    // The previous bitmap is kept to be selected back later, because a bitmap cannot be deleted
    // properly while a context still holds it.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ::SetWindowLongPtrW(combo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));

    // The combo's own procedure is back in place before this point. A failing ASSERT leaves the
    // test at once, and the spy would otherwise keep a pointer to a vector that no longer exists.
    ASSERT_EQ(colourRequests.size(), 1u);
    EXPECT_EQ(colourRequests[0].first, list);
    EXPECT_EQ(parentRequests, 1);
}

// Opens the list with F4, moves down one item and accepts with Return, then opens it again and
// leaves with Escape. The exact sequence of notification codes is compared, not just their
// presence.
TEST(ComboBox, DroppingAndChoosingWithTheKeyboardNotifiesInWindowsOrder) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1013, 10, 10, 120, 150);
    for (const wchar_t* text : {L"one", L"two", L"three"})
        Add(combo, text);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    HWND list = ListOf(combo);

    ::SendMessageW(combo, WM_KEYDOWN, VK_F4, 0);
    EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    EXPECT_TRUE(::IsWindowVisible(list));
    RECT comboRect{};
    RECT listRect{};
    ::GetWindowRect(combo, &comboRect);
    ::GetWindowRect(list, &listRect);
    // GetWindowRect gives screen coordinates for both windows, so they compare directly: the list
    // hangs from the combo's lower edge, aligned to its left side.
    EXPECT_EQ(listRect.top, comboRect.bottom);
    EXPECT_EQ(listRect.left, comboRect.left);
    ::SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageW(combo, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_FALSE(::IsWindowVisible(list));
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    // The initial CB_SETCURSEL is missing from this sequence because it came from the program.
    // CBN_SELENDOK has to arrive before CBN_CLOSEUP, so a parent knows the outcome by the time the
    // list closes.
    EXPECT_EQ(parent.CommandCodes(1013),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // Escape closes without a choice.
    parent.Clear();
    ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ::SendMessageW(combo, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(parent.CommandCodes(1013),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

// Follows the mouse capture through a full click on the combo and a second click on an item: first
// the combo holds it, then the list, and after the choice the list no longer does.
TEST(ComboBox, AClickDropsTheListAndReleasingOnAnItemChoosesIt) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1008, 10, 10, 120, 150);
    for (const wchar_t* text : {L"one", L"two", L"three"})
        Add(combo, text);
    HWND list = ListOf(combo);
    ::SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    // The combo box keeps the mouse until the button is released (a skin
    // draws it pressed meanwhile); released over itself, the list stays
    // open and takes the mouse.
    EXPECT_EQ(::GetCapture(), combo);
    ::SendMessageW(combo, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    EXPECT_EQ(::GetCapture(), list);
    RECT item{};
    ::SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    // LB_GETITEMRECT answers in the list's client coordinates, which the mouse messages sent to
    // the list also use, so no conversion is needed. The point lies halfway down the third item.
    const LPARAM at = MAKELPARAM(item.left + 5, (item.top + item.bottom) / 2);
    ::SendMessageW(list, WM_MOUSEMOVE, 0, at);
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(list, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_NE(::GetCapture(), list);
    // The real click also brings the keyboard focus, so CBN_SETFOCUS comes first here, unlike in
    // the keyboard test.
    EXPECT_EQ(
        parent.CommandCodes(1008),
        (std::vector<WORD>{CBN_SETFOCUS, CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
}

// Covers the single gesture of pressing on the field, dragging into the list and releasing there,
// with the combo receiving all of the mouse messages.
TEST(ComboBox, PressingOnTheComboAndReleasingOverAnItemChoosesIt) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1008, 10, 10, 120, 150);
    for (const wchar_t* text : {L"one", L"two", L"three"})
        Add(combo, text);
    HWND list = ListOf(combo);
    ::SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    RECT item{};
    ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // The combo holds the capture, so the drag must be reported in its client coordinates. The
    // point is taken inside the second item of the list and then mapped from the list to the
    // combo.
    POINT at{item.left + 5, (item.top + item.bottom) / 2};
    ::MapWindowPoints(list, combo, &at, 1);
    ::SendMessageW(combo, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ::SendMessageW(combo, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE);
    EXPECT_EQ(::SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST(ComboBox, TheDroppedListClosesWhenAnotherWindowTakesTheMouse) {
    ItemParent parent;
    HWND combo = parent.Child(WC_COMBOBOXW, kDropList, 1008, 10, 10, 120, 150);
    Add(combo, L"one");
    HWND other = parent.Child(WC_LISTBOXW, 0, 2, 10, 60, 50, 50);
    // Runs the check for a list opened by the program and for one opened by pressing the button,
    // as the capture starts out differently in the two cases.
    for (bool byMouse : {false, true}) {
        parent.Clear();
        if (byMouse)
            ::SendMessageW(combo, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        else
            ::SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
        ASSERT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), TRUE);
        ::SetCapture(other);
        EXPECT_EQ(::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0), FALSE) << byMouse;
        EXPECT_FALSE(::IsWindowVisible(ListOf(combo)));
        const auto codes = parent.CommandCodes(1008);
        // Calling back() on an empty vector is undefined, so the test has to stop here if nothing
        // was recorded.
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), CBN_CLOSEUP);
        ::ReleaseCapture();
    }
}

TEST(ComboBox, AnOwnerDrawnComboAsksItsParentToMeasureAndDrawTheField) {
    ItemParent parent;
    std::vector<UINT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    // The handler must be in place before the combo is created, because the measuring requests
    // arrive during creation.
    parent.onMessage = [&](UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            measured.push_back(mis->itemID);
            // The parent's answer decides both heights, which is why CB_GETITEMHEIGHT must report
            // 18 for the field and for the items.
            mis->itemHeight = 18;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            // The structure is copied since the pointer is good just for the duration of the
            // message.
            drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return std::nullopt;
    };
    HWND combo = parent.Child(WC_COMBOBOXW, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                              21863, 10, 10, 120, 150);
    EXPECT_EQ(measured.size(), 2u); // the list's items and the field (-1)
    EXPECT_EQ(::SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
    EXPECT_EQ(::SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 18);
    Add(combo, L"one");
    ::SendMessageW(combo, CB_SETITEMDATA, 0, 77);
    ::SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // Forgets drawing caused by the messages above, so that the count below belongs to the
    // WM_PRINTCLIENT request alone.
    drawn.clear();
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 120, 30);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::SendMessageW(combo, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].CtlType, ODT_COMBOBOX);
    EXPECT_EQ(drawn[0].CtlID, 21863u);
    EXPECT_EQ(drawn[0].itemID, 0u);
    EXPECT_EQ(drawn[0].itemData, 77u);
    // This flag tells the parent that it is drawing the selection field and not a row of the list.
    EXPECT_NE(drawn[0].itemState & ODS_COMBOBOXEDIT, 0u);
    EXPECT_EQ(drawn[0].hwndItem, combo);
}

} // namespace
} // namespace zk3x::controls::item_testing
