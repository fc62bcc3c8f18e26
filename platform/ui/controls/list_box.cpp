/*
 * Implements the list box window, both as a control of its own and as the list part of a combo
 * box. Handle receives the messages; programs' LB_ requests and the user's keys and mouse meet in
 * the same state: the items, the caret or selection, the anchor and the top row. Changes pass
 * through Changed, which refreshes the scroll bar and asks for a repaint, and selection changes by
 * the user are then notified to the owner. Once a combo box is attached, it takes the parent's
 * place as the receiver of notifications and owner-draw requests.
 */
#include "platform/ui/controls/list_box.h"

#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zk3x::controls {

namespace {

// In a list without strings, data is the item itself, taken from lParam when it is inserted, and
// text stays empty. The selected flag counts only in multiple-selection lists; a single-selection
// list marks its item through cur_ alone.
struct ListItem {
    std::wstring text;
    ULONG_PTR data = 0;
    bool selected = false;
    int height = 0; // owner-drawn lists of variable height only
};

// Styles are read from the window at each question and not cached, apart from the vertical bar's,
// so most style changes take effect at the next message. Rows are addressed by index, and -1 in
// cur_ or anchor_ means none; code that inserts or erases items must move both along with them.
class ListBox final : public detail::ControlState {
public:
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Set for a list that belongs to a combo box. It redirects Target and Owned, keeps the list
    // from taking the focus on a click, and suppresses the focus rectangle.
    HWND combo = nullptr;

    // Drop-down tracking for the combo box.
    bool dropTracking = false;
    // These two record whether the mouse has been pressed or moved over an item since the list
    // dropped down; MouseUp accepts a choice only after one of them.
    bool pressedInside = false;
    bool movedInside = false;

private:
    // True for extended selection as well, so code meant for plain multiple selection has to test
    // Multi() && !Extended().
    bool Multi() const { return (StyleNow() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    bool Extended() const { return (StyleNow() & LBS_EXTENDEDSEL) != 0; }
    bool OwnerDraw() const {
        return (StyleNow() & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    }
    bool Variable() const { return (StyleNow() & LBS_OWNERDRAWVARIABLE) != 0; }
    // An owner-drawn list stores texts only with LBS_HASSTRINGS. The answer decides how lParam is
    // read on insertion and search: as a string pointer or as the item's data.
    bool HasStrings() const { return !OwnerDraw() || (StyleNow() & LBS_HASSTRINGS) != 0; }
    bool Sorted() const { return (StyleNow() & LBS_SORT) != 0; }
    bool Notifying() const { return combo != nullptr || (StyleNow() & LBS_NOTIFY) != 0; }
    HWND Target() const { return combo != nullptr ? combo : ::GetParent(hwnd); }
    // What the owner-draw records name: the combo box of a drop-down list.
    HWND Owned() const { return combo != nullptr ? combo : hwnd; }
    UINT OwnedType() const { return combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX; }
    UINT OwnedId() const { return static_cast<UINT>(detail::ControlId(Owned())); }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }

    void Create(const CREATESTRUCTW* cs);
    void Notify(WORD code) {
        if (Notifying())
            detail::SendCommand(hwnd, code, Target());
    }
    // The scroll bar follows the items even while WM_SETREDRAW has drawing switched off; only the
    // repaint is held back until it is switched on again.
    void Changed() {
        UpdateScroll();
        if (redraw_)
            detail::Redraw(hwnd);
    }

    // Items.
    LRESULT Insert(int index, LPARAM lParam, bool sort);
    LRESULT Delete(int index);
    void Reset();
    void ForgetItem(int index);
    int SortedPosition(LPARAM lParam);
    LRESULT Find(int start, LPARAM lParam, bool exact) const;
    LRESULT GetText(int index, LPARAM buffer) const;

    // Selection.
    LRESULT SetCurSel(int index);
    LRESULT SetSel(bool select, int index);
    void SelectRange(int first, int last, bool select);
    void SelectOnly(int index);
    // A multiple-selection list flips one item; the caret and the anchor go
    // to it.
    void Toggle(int index);
    void MoveCaret(int index, bool shift, bool control, bool notify);

    // Geometry.
    int ItemHeight(int index) const;
    int VisibleRows() const;
    RECT ItemRect(int index) const;
    int ItemAt(POINT pt, bool* outside) const;
    void SetTop(int top);
    void EnsureVisible(int index);
    void UpdateScroll();
    void Scroll(WORD code, int thumb);

    // Input and painting.
    void MouseDown(POINT pt, WPARAM keys);
    void MouseMove(POINT pt, WPARAM keys);
    void MouseUp(POINT pt);
    void Key(UINT vk);
    void Char(wchar_t ch);
    void Paint(HDC hdc);
    void DrawItem(HDC hdc, int index, COLORREF text, COLORREF back);

    std::vector<ListItem> items_;
    int cur_ = -1; // the selection of a single-selection list, the caret of the others
    // The fixed end of a Shift selection. It stays put while the caret moves, so the range can
    // grow, shrink or turn round it.
    int anchor_ = -1;
    int top_ = 0;
    int itemHeight_ = 13;
    // Set once the owner or LB_SETITEMHEIGHT has given a height; WM_SETFONT then leaves
    // itemHeight_ alone.
    bool customHeight_ = false;
    // The handle from WM_SETFONT is borrowed: the list does not delete it, and the program has to
    // keep the font alive while it is set.
    HFONT font_ = nullptr;
    bool focus_ = false;
    bool tracking_ = false;
    bool redraw_ = true;
    int horizontalExtent_ = 0;
    std::vector<int> tabs_;
    // Passed to the owner in WM_COMPAREITEM; the ordering of texts does not consult it.
    DWORD locale_ = 0x0409;
    // The bar was asked for at creation; it hides itself while nothing scrolls.
    bool verticalBar_ = false;
};

std::shared_ptr<ListBox> Find(HWND hwnd) {
    return detail::StateOf<ListBox>(hwnd);
}

void ListBox::Create(const CREATESTRUCTW* cs) {
    (void)cs;
    // Taken once, because hiding a scroll bar also clears WS_VSCROLL from the style. UpdateScroll
    // would otherwise stop updating a hidden bar, and it could not come back when the list grows.
    verticalBar_ = (StyleNow() & WS_VSCROLL) != 0;
    // This has to precede the measuring below, since Target, OwnedType and OwnedId depend on
    // combo.
    if ((StyleNow() & LBS_COMBOBOX) != 0 && combo == nullptr)
        combo = ::GetParent(hwnd);
    itemHeight_ = detail::Metrics(font_).tmHeight;
    if ((StyleNow() & LBS_OWNERDRAWFIXED) != 0) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = OwnedType();
        mis.CtlID = OwnedId();
        mis.itemID = 0;
        mis.itemHeight = static_cast<UINT>(itemHeight_);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        mis.itemWidth = static_cast<UINT>(client.right);
        detail::AskOwner(Target(), WM_MEASUREITEM, mis.CtlID, &mis);
        // An answer of 0 keeps the height of the font. Any other answer, even the proposed height
        // left as it was, counts as the owner's choice and outlasts later font changes.
        if (mis.itemHeight > 0) {
            itemHeight_ = static_cast<int>(mis.itemHeight);
            customHeight_ = true;
        }
    }
}

// Finds the place after the last item that does not sort behind the new one, so equal items keep
// the order of their insertion. Adding "pear" to "apple", "Pear" gives 2. Both branches are binary
// searches and rely on the items being in order already; LB_INSERTSTRING, which places items
// freely, can break that order.
int ListBox::SortedPosition(LPARAM lParam) {
    if (HasStrings()) {
        const std::wstring_view text = detail::TextParam(lParam);
        const auto it = std::upper_bound(items_.begin(), items_.end(), text,
                                         [](std::wstring_view t, const ListItem& item) {
                                             return detail::CompareNoCase(t, item.text) < 0;
                                         });
        return static_cast<int>(it - items_.begin());
    }
    // Owner-drawn items without texts: the owner orders them.
    HWND target = Target();
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        COMPAREITEMSTRUCT cis{};
        cis.CtlType = OwnedType();
        cis.CtlID = OwnedId();
        cis.hwndItem = Owned();
        // The new item has no index yet, so the owner gets -1 here and must compare by itemData1.
        cis.itemID1 = static_cast<UINT>(-1);
        cis.itemData1 = static_cast<ULONG_PTR>(lParam);
        cis.itemID2 = static_cast<UINT>(mid);
        cis.itemData2 = items_[mid].data;
        cis.dwLocaleId = locale_;
        const LRESULT order =
            target ? detail::AskOwner(target, WM_COMPAREITEM, cis.CtlID, &cis) : 1;
        // A tie moves to the right, as in the text branch. Without an owner to ask, each step
        // counts as 1 and the item lands at the end.
        if (order < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Positions from 0 to Count() are accepted, and -1 appends. Only LB_ADDSTRING passes sort, so
// LB_INSERTSTRING keeps its position even in a sorted list.
LRESULT ListBox::Insert(int index, LPARAM lParam, bool sort) {
    if (index < -1 || index > Count())
        return LB_ERR;
    if (sort && Sorted())
        index = SortedPosition(lParam);
    else if (index == -1)
        index = Count();
    ListItem item;
    if (HasStrings())
        item.text = std::wstring(detail::TextParam(lParam));
    else
        item.data = static_cast<ULONG_PTR>(lParam);
    item.height = itemHeight_;
    items_.insert(items_.begin() + index, std::move(item));
    // The item is already in the list when its owner is asked for the height, so index and data in
    // the request match what the list answers to queries.
    if (Variable()) {
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = OwnedType();
        mis.CtlID = OwnedId();
        mis.itemID = static_cast<UINT>(index);
        mis.itemHeight = static_cast<UINT>(itemHeight_);
        mis.itemData = items_[index].data;
        detail::AskOwner(Target(), WM_MEASUREITEM, mis.CtlID, &mis);
        items_[index].height = static_cast<int>(mis.itemHeight);
    }
    // A caret at 2 moves to 3 when an item is inserted at 2, and stays when it is inserted at 3. A
    // position of -1 is below every index and stays -1.
    detail::FollowInsert(cur_, index);
    detail::FollowInsert(anchor_, index);
    Changed();
    return index;
}

// Tells the owner that an item is going away, so that it can release what the data refers to. It
// reads the item from the vector and therefore must run before the erase or clear. Items of a list
// that is not owner-drawn are reported only if their data is not 0.
void ListBox::ForgetItem(int index) {
    const ListItem& item = items_[index];
    if (!OwnerDraw() && item.data == 0)
        return;
    DELETEITEMSTRUCT dis{};
    dis.CtlType = OwnedType();
    dis.CtlID = OwnedId();
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = Owned();
    dis.itemData = item.data;
    detail::AskOwner(Target(), WM_DELETEITEM, dis.CtlID, &dis);
}

LRESULT ListBox::Delete(int index) {
    if (!Valid(index))
        return LB_ERR;
    ForgetItem(index);
    // The positions below are adjusted after the erase, so Count() there is already the new count.
    // In a multiple-selection list of five, deleting item 4 puts a caret that was on it at min(4,
    // 3) = 3; a single-selection list loses its selection instead.
    items_.erase(items_.begin() + index);
    // The caret of a multiple-selection list stays at the place of the item.
    detail::FollowErase(cur_, index, Multi() && Count() > 0 ? std::min(index, Count() - 1) : -1);
    detail::FollowErase(anchor_, index, -1);
    // Fewer items may lower the largest top row: with ten items, four visible rows and top 6,
    // deleting one makes the limit 5. SetTop clamps the present value to it.
    SetTop(top_);
    Changed();
    return Count();
}

void ListBox::Reset() {
    for (int i = 0; i < Count(); ++i)
        ForgetItem(i);
    items_.clear();
    cur_ = -1;
    anchor_ = -1;
    top_ = 0;
    Changed();
}

// Starts after the given item and ends with it, so the same item is found again if no other
// matches. With five items and start 2 the order is 3, 4, 0, 1, 2; a start of 4 gives first 5,
// which wraps to 0. Lists without strings compare the data itself and ignore exact. No match gives
// -1, which is LB_ERR.
LRESULT ListBox::Find(int start, LPARAM lParam, bool exact) const {
    const int n = Count();
    // The search always goes round to the item it started after.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    const std::wstring_view text = HasStrings() ? detail::TextParam(lParam) : std::wstring_view();
    return detail::SearchFrom(first, n, true, [&](int i) {
        if (!HasStrings())
            return items_[i].data == static_cast<ULONG_PTR>(lParam);
        return detail::MatchesNoCase(items_[i].text, text, !exact);
    });
}

// The message carries no buffer size, so the caller must have room for LB_GETTEXTLEN characters
// and a terminator, or for one ULONG_PTR in a list without strings. A null buffer only yields the
// length.
LRESULT ListBox::GetText(int index, LPARAM buffer) const {
    if (!Valid(index))
        return LB_ERR;
    if (!HasStrings()) {
        if (buffer != 0)
            std::memcpy(reinterpret_cast<void*>(buffer), &items_[index].data, sizeof(ULONG_PTR));
        return sizeof(ULONG_PTR);
    }
    return detail::CopyWholeText(items_[index].text, reinterpret_cast<wchar_t*>(buffer));
}

// Sends no notification, since the program itself asked for the change. Clearing with -1 returns
// LB_ERR even though it succeeds, so that result alone does not mean failure.
LRESULT ListBox::SetCurSel(int index) {
    if (Multi())
        return LB_ERR;
    if (index == -1) {
        if (cur_ != -1) {
            cur_ = -1;
            Changed();
        }
        return LB_ERR;
    }
    if (!Valid(index))
        return LB_ERR;
    if (cur_ != index) {
        cur_ = index;
        EnsureVisible(index);
        Changed();
    }
    return index;
}

LRESULT ListBox::SetSel(bool select, int index) {
    if (!Multi())
        return LB_ERR;
    // Index -1 means every item; caret and anchor then stay where they are. A single item takes
    // both along, so a following Shift selection starts from it.
    if (index == -1) {
        for (auto& item : items_)
            item.selected = select;
    } else {
        if (!Valid(index))
            return LB_ERR;
        items_[index].selected = select;
        cur_ = index;
        anchor_ = index;
    }
    Changed();
    return LB_OKAY;
}

// Accepts the ends in either order and outside the list: 7 and 3 in a list of five become 3 to 4.
// In an empty list last becomes -1 and the loop does nothing. Redrawing is left to the caller.
void ListBox::SelectRange(int first, int last, bool select) {
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    for (int i = first; i <= last; ++i)
        items_[i].selected = select;
}

// An index of -1 equals no item and so clears the whole selection, which MoveCaret uses before it
// selects a range.
void ListBox::SelectOnly(int index) {
    for (int i = 0; i < Count(); ++i)
        items_[i].selected = (i == index);
}

void ListBox::Toggle(int index) {
    items_[index].selected = !items_[index].selected;
    cur_ = index;
    anchor_ = index;
    Changed();
    Notify(LBN_SELCHANGE);
}

// Keyboard and mouse moves of the caret; a single-selection list selects
// the item at the caret.
void ListBox::MoveCaret(int index, bool shift, bool control, bool notify) {
    if (Count() == 0)
        return;
    index = std::clamp(index, 0, Count() - 1);
    if (!Multi()) {
        const bool changed = cur_ != index;
        cur_ = index;
        EnsureVisible(index);
        if (changed) {
            Changed();
            if (notify)
                Notify(LBN_SELCHANGE);
        }
        return;
    }
    // The flags are kept for comparison at the end, because clearing and selecting again often
    // restores the same selection, which must not be notified.
    std::vector<bool> before;
    for (const auto& item : items_)
        before.push_back(item.selected);
    if (Extended()) {
        // With the anchor at 2 and the caret at 5, Shift+Up clears everything and selects 2 to 4,
        // so item 5 drops out. Control held as well skips the clearing and adds the range to what
        // is selected. Control alone moves the caret and leaves selection and anchor untouched.
        if (shift) {
            if (anchor_ < 0)
                anchor_ = cur_ >= 0 ? cur_ : index;
            if (!control)
                SelectOnly(-1);
            SelectRange(anchor_, index, true);
        } else if (!control) {
            SelectOnly(index);
            anchor_ = index;
        }
    }
    cur_ = index;
    EnsureVisible(index);
    Changed();
    bool changed = false;
    for (int i = 0; i < Count(); ++i)
        changed = changed || before[i] != items_[i].selected;
    if (changed && notify)
        Notify(LBN_SELCHANGE);
}

// An invalid index falls back to the common height; an empty list of variable height relies on
// this when LB_GETITEMRECT asks for row 0.
int ListBox::ItemHeight(int index) const {
    if (Variable() && Valid(index))
        return items_[index].height;
    return itemHeight_;
}

// Counts rows that fit completely: 100 pixels with rows of 13 give 7. The result is at least 1, so
// a window lower than one row can still page and scroll. With variable heights the count starts at
// top_ and changes as the list scrolls.
int ListBox::VisibleRows() const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    if (Variable()) {
        int rows = 0;
        int y = 0;
        for (int i = top_; i < Count() && y + ItemHeight(i) <= client.bottom; ++i, ++rows)
            y += ItemHeight(i);
        return std::max(rows, 1);
    }
    return std::max(1, static_cast<int>(client.bottom) / std::max(1, itemHeight_));
}

// Coordinates are relative to the client area, so rows above top_ get a negative y. With rows of
// 13 and top 3, item 5 starts at 26 and item 1 at -26. A horizontal extent wider than the client
// widens the rectangle.
RECT ListBox::ItemRect(int index) const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    int y = 0;
    if (Variable()) {
        if (index >= top_)
            for (int i = top_; i < index; ++i)
                y += ItemHeight(i);
        else
            for (int i = index; i < top_; ++i)
                y -= ItemHeight(i);
    } else {
        y = (index - top_) * itemHeight_;
    }
    const int width = std::max<int>(client.right, horizontalExtent_);
    return RECT{0, y, width, y + ItemHeight(index)};
}

// Gives an index even for points off the list, with outside set, so that a drag can go on beyond
// the edges: above the client it is the row before top_, below the last item it is the last item.
// Only y picks the row. With rows of 13 and top 3, y = 30 falls in item 5. An empty list gives -1.
int ListBox::ItemAt(POINT pt, bool* outside) const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    *outside = !::PtInRect(&client, pt);
    if (Count() == 0)
        return -1;
    int y = 0;
    int i = top_;
    if (pt.y < 0)
        return std::max(top_ - 1, 0);
    for (; i < Count(); ++i) {
        const int h = ItemHeight(i);
        if (pt.y < y + h)
            return i;
        y += h;
    }
    *outside = true;
    return Count() - 1;
}

void ListBox::SetTop(int top) {
    // The last page stays filled: 20 items with 7 visible rows allow a top row up to 13.
    const int maxTop = std::max(0, Count() - VisibleRows());
    top = std::clamp(top, 0, maxTop);
    if (top != top_) {
        top_ = top;
        UpdateScroll();
        if (redraw_)
            detail::Redraw(hwnd);
    }
}

void ListBox::EnsureVisible(int index) {
    if (!Valid(index))
        return;
    if (index < top_)
        SetTop(index);
    else if (index >= top_ + VisibleRows())
        SetTop(index - VisibleRows() + 1);
}

void ListBox::UpdateScroll() {
    if (!verticalBar_)
        return;
    detail::SetVerticalScroll(hwnd, Count(), VisibleRows(), top_,
                              (StyleNow() & LBS_DISABLENOSCROLL) != 0);
}

void ListBox::Scroll(WORD code, int thumb) {
    // SB_BOTTOM yields Count(), which is past the last valid top row; SetTop clamps it.
    if (const auto top = detail::ScrollTarget(code, thumb, top_, 1, VisibleRows(), Count()))
        SetTop(*top);
}

void ListBox::MouseDown(POINT pt, WPARAM keys) {
    bool outside = false;
    const int index = ItemAt(pt, &outside);
    // In a dropped list a press only highlights the item; the choice is made on release. A press
    // outside closes the list without a choice.
    if (dropTracking) {
        if (outside) {
            detail::ComboListFinished(combo, false);
            return;
        }
        pressedInside = true;
        if (index >= 0 && index != cur_) {
            cur_ = index;
            Changed();
        }
        return;
    }
    if (combo == nullptr && ::GetFocus() != hwnd)
        ::SetFocus(hwnd);
    if (index < 0 || outside)
        return;
    // Capture keeps the moves and the release coming to this window when the pointer leaves it,
    // and tracking_ marks them as part of this drag.
    tracking_ = true;
    ::SetCapture(hwnd);
    if (!Multi()) {
        MoveCaret(index, false, false, true);
        return;
    }
    const bool shift = (keys & MK_SHIFT) != 0;
    const bool control = (keys & MK_CONTROL) != 0;
    // Plain multiple selection flips the item at each click; extended selection does so only with
    // Control and without Shift.
    if (!Extended() || (control && !shift)) {
        Toggle(index);
        return;
    }
    MoveCaret(index, shift, control, true);
}

void ListBox::MouseMove(POINT pt, WPARAM keys) {
    bool outside = false;
    if (dropTracking) {
        const int index = ItemAt(pt, &outside);
        if (!outside && index >= 0) {
            // Merely hovering highlights items in a dropped list and makes a later release count
            // as a choice, without any notification on the way.
            movedInside = true;
            if (index != cur_) {
                cur_ = index;
                Changed();
            }
        }
        return;
    }
    if (!tracking_)
        return;
    const int index = ItemAt(pt, &outside);
    if (index < 0)
        return;
    // The outside flag is ignored here, so dragging past an edge moves to hidden rows and
    // EnsureVisible scrolls them in. Extended selection passes shift as true, which stretches the
    // range from the anchor set by the press.
    if (!Multi())
        MoveCaret(index, false, false, true);
    else if (Extended())
        MoveCaret(index, true, (keys & MK_CONTROL) != 0, true);
}

void ListBox::MouseUp(POINT pt) {
    if (dropTracking) {
        bool outside = false;
        const int index = ItemAt(pt, &outside);
        // The release of the click that opened the list arrives too; without a press or move over
        // an item first, it must not choose whatever lies under the pointer.
        if (!outside && index >= 0 && (pressedInside || movedInside)) {
            // Stored before the combo box is told, so that LB_GETCURSEL already answers with the
            // chosen item.
            cur_ = index;
            detail::ComboListFinished(combo, true);
        }
        return;
    }
    if (tracking_) {
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // back into Handle.
        tracking_ = false;
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
    }
}

void ListBox::Key(UINT vk) {
    const bool shift = host::IsKeyDown(VK_SHIFT);
    const bool control = host::IsKeyDown(VK_CONTROL);
    if (vk == VK_SPACE) {
        // In extended selection a plain Space does nothing here; Control+Space flips the item at
        // the caret.
        if (Multi() && Valid(cur_) && (!Extended() || control))
            Toggle(cur_);
        return;
    }
    // A page is one row less than what is visible, so a row of context remains: with 7 visible
    // rows, Page Down from 0 goes to 6.
    const auto target = detail::NavigationTarget(vk, cur_, std::max(1, VisibleRows() - 1), Count());
    if (!target)
        return;
    const int to = *target;
    if (Multi() && !Extended()) {
        // Multiple selection moves only the caret; Space selects.
        if (Count() > 0) {
            cur_ = std::clamp(to, 0, Count() - 1);
            EnsureVisible(cur_);
            Changed();
        }
        return;
    }
    MoveCaret(to, shift, control, true);
}

// Searching from the current item makes a repeated letter step through the items that begin with
// it. In "Ash", "Birch", "Beech" with "Birch" current, b selects "Beech", and b again wraps round
// to "Birch".
void ListBox::Char(wchar_t ch) {
    if (ch < L' ' || !HasStrings())
        return;
    const wchar_t prefix[2] = {ch, L'\0'};
    const LRESULT found = Find(cur_, reinterpret_cast<LPARAM>(prefix), false);
    if (found != LB_ERR)
        MoveCaret(static_cast<int>(found), false, false, true);
}

void ListBox::DrawItem(HDC hdc, int index, COLORREF text, COLORREF back) {
    const RECT rect = ItemRect(index);
    const bool selected = Multi() ? items_[index].selected : index == cur_;
    const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
    // The owner draws the complete item, with selection, focus and disabled look taken from
    // itemState; nothing is painted over it afterwards.
    if (OwnerDraw()) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = OwnedType();
        dis.CtlID = OwnedId();
        dis.itemID = static_cast<UINT>(index);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (selected ? ODS_SELECTED : 0) | (focus_ && index == cur_ ? ODS_FOCUS : 0) |
                        (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = Owned();
        dis.hDC = hdc;
        dis.rcItem = rect;
        dis.itemData = items_[index].data;
        detail::AskOwner(Target(), WM_DRAWITEM, dis.CtlID, &dis);
        return;
    }
    detail::SetItemColors(hdc, text, back, enabled, selected);
    const std::wstring& label = items_[index].text;
    // TabbedTextOutW does not fill the whole row, so an empty opaque ExtTextOutW lays the
    // background first. Tab positions count from the same two-pixel indent as the text.
    if ((StyleNow() & LBS_USETABSTOPS) != 0) {
        ::ExtTextOutW(hdc, 0, rect.top, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
        ::TabbedTextOutW(hdc, rect.left + 2, rect.top, label.c_str(),
                         static_cast<int>(label.size()), static_cast<int>(tabs_.size()),
                         tabs_.empty() ? nullptr : tabs_.data(), rect.left + 2);
    } else {
        ::ExtTextOutW(hdc, rect.left + 2, rect.top, ETO_OPAQUE | ETO_CLIPPED, &rect, label.c_str(),
                      static_cast<UINT>(label.size()), nullptr);
    }
    if (focus_ && index == cur_ && combo == nullptr)
        ::DrawFocusRect(hdc, &rect);
}

void ListBox::Paint(HDC hdc) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const detail::FontSelection font(hdc, detail::FontOr(font_));
    HBRUSH brush = detail::ControlColors(hwnd, Target(), WM_CTLCOLORLISTBOX, hdc, COLOR_WINDOW,
                                         COLOR_WINDOWTEXT);
    // Read before the first item is drawn, because SetItemColors overwrites the colours in the
    // context and each item needs the ones the owner chose.
    const COLORREF text = ::GetTextColor(hdc);
    const COLORREF back = ::GetBkColor(hdc);
    ::FillRect(hdc, &client, brush);
    for (int i = top_; i < Count(); ++i) {
        const RECT rect = ItemRect(i);
        if (rect.top >= client.bottom)
            break;
        DrawItem(hdc, i, text, back);
    }
    // An empty list has no item to carry the focus rectangle, so one row at the top shows it.
    if (focus_ && combo == nullptr && Count() == 0) {
        RECT caret{0, 0, client.right, itemHeight_};
        ::DrawFocusRect(hdc, &caret);
    }
}

LRESULT ListBox::Handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto painted = detail::PaintMessage(h, message, wParam, [this](HDC hdc) { Paint(hdc); }))
        return *painted;
    switch (message) {
    case WM_CREATE:
        Create(reinterpret_cast<const CREATESTRUCTW*>(lParam));
        UpdateScroll();
        return 0;
    case WM_DESTROY:
        // The owner hears of each item while the window still exists. Reset is not used, as it
        // would also update the bar and redraw a window that is going away.
        for (int i = 0; i < Count(); ++i)
            ForgetItem(i);
        items_.clear();
        return 0;

    case LB_ADDSTRING:
        return Insert(-1, lParam, true);
    case LB_INSERTSTRING:
        return Insert(static_cast<int>(wParam), lParam, false);
    case LB_DELETESTRING:
        return Delete(static_cast<int>(wParam));
    case LB_RESETCONTENT:
        Reset();
        return LB_OKAY;
    case LB_GETCOUNT:
        return Count();
    case LB_GETTEXT:
        return GetText(static_cast<int>(wParam), lParam);
    case LB_GETTEXTLEN:
        if (!Valid(static_cast<int>(wParam)))
            return LB_ERR;
        return HasStrings() ? static_cast<LRESULT>(items_[wParam].text.size())
                            : static_cast<LRESULT>(sizeof(ULONG_PTR));
    case LB_GETITEMDATA:
        if (!Valid(static_cast<int>(wParam)))
            return LB_ERR;
        return static_cast<LRESULT>(items_[wParam].data);
    case LB_SETITEMDATA:
        if (!Valid(static_cast<int>(wParam)))
            return LB_ERR;
        items_[wParam].data = static_cast<ULONG_PTR>(lParam);
        return LB_OKAY;
    case LB_FINDSTRING:
        return Find(static_cast<int>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT:
        return Find(static_cast<int>(wParam), lParam, true);
    case LB_SELECTSTRING: {
        const LRESULT found = Find(static_cast<int>(wParam), lParam, false);
        if (found == LB_ERR)
            return LB_ERR;
        // Multiple selection adds the found item to those already selected and moves the caret to
        // it; the anchor stays.
        if (Multi()) {
            items_[found].selected = true;
            cur_ = static_cast<int>(found);
            EnsureVisible(cur_);
            Changed();
        } else {
            SetCurSel(static_cast<int>(found));
        }
        return found;
    }
    case LB_SETCURSEL:
        return SetCurSel(static_cast<int>(wParam));
    case LB_GETCURSEL:
        // In a multiple-selection list this reports the caret, or row 0 while there is none. The
        // -1 of a single-selection list without a selection is LB_ERR itself.
        if (Multi())
            return Count() > 0 && cur_ >= 0 ? cur_ : (Count() > 0 ? 0 : LB_ERR);
        return cur_;
    case LB_SETSEL:
        return SetSel(wParam != 0, static_cast<int>(lParam));
    case LB_GETSEL:
        if (!Valid(static_cast<int>(wParam)))
            return LB_ERR;
        return Multi() ? (items_[wParam].selected ? 1 : 0)
                       : (static_cast<int>(wParam) == cur_ ? 1 : 0);
    case LB_GETSELCOUNT: {
        if (!Multi())
            return LB_ERR;
        return std::count_if(items_.begin(), items_.end(),
                             [](const ListItem& i) { return i.selected; });
    }
    case LB_GETSELITEMS: {
        if (!Multi())
            return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // Fills in ascending order and stops after wParam entries, the capacity of the caller's
        // array.
        for (int i = 0; i < Count() && n < static_cast<int>(wParam); ++i)
            if (items_[i].selected && out != nullptr)
                out[n++] = i;
        return n;
    }
    case LB_SELITEMRANGE:
        if (!Multi())
            return LB_ERR;
        SelectRange(LOWORD(lParam), HIWORD(lParam), wParam != 0);
        Changed();
        return LB_OKAY;
    case LB_SELITEMRANGEEX: {
        if (!Multi())
            return LB_ERR;
        const int first = static_cast<int>(wParam);
        const int last = static_cast<int>(lParam);
        // The order of the ends carries the command: 2 and 5 select items 2 to 5, while 5 and 2
        // deselect the same items.
        SelectRange(first, last, first <= last);
        Changed();
        return LB_OKAY;
    }
    case LB_SETANCHORINDEX:
        if (!Valid(static_cast<int>(wParam)))
            return LB_ERR;
        anchor_ = static_cast<int>(wParam);
        return LB_OKAY;
    case LB_GETANCHORINDEX:
        return anchor_;
    case LB_SETCARETINDEX:
        if (!Valid(static_cast<int>(wParam)))
            return LB_ERR;
        // In a single-selection list caret and selection are the same thing, so moving the caret
        // selects the item.
        if (Multi())
            cur_ = static_cast<int>(wParam);
        else
            SetCurSel(static_cast<int>(wParam));
        EnsureVisible(static_cast<int>(wParam));
        Changed();
        return LB_OKAY;
    case LB_GETCARETINDEX:
        return cur_ >= 0 ? cur_ : (Count() > 0 ? 0 : LB_ERR);
    case LB_GETTOPINDEX:
        return top_;
    case LB_SETTOPINDEX:
        if (Count() > 0 && !Valid(static_cast<int>(wParam)))
            return LB_ERR;
        SetTop(static_cast<int>(wParam));
        return LB_OKAY;
    case LB_GETITEMRECT: {
        const int index = static_cast<int>(wParam);
        auto* rect = reinterpret_cast<RECT*>(lParam);
        // Row 0 of an empty list is answered as well, with the rectangle a first item would take.
        if (rect == nullptr || (!Valid(index) && !(index == 0 && Count() == 0)))
            return LB_ERR;
        *rect = ItemRect(index);
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        bool outside = false;
        const int index = ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        // The low word holds the index and the high word the outside flag. A point below the last
        // of five items gives 4 and 1, that is 0x10004.
        return MAKELONG(static_cast<WORD>(std::max(index, 0)), outside ? 1 : 0);
    }
    case LB_SETITEMHEIGHT: {
        const int height = LOWORD(lParam);
        if (height <= 0 || height > 255)
            return LB_ERR;
        // Variable lists change the one item named by wParam; other lists ignore wParam and change
        // every row.
        if (Variable()) {
            if (!Valid(static_cast<int>(wParam)))
                return LB_ERR;
            items_[wParam].height = height;
        } else {
            itemHeight_ = height;
            customHeight_ = true;
        }
        Changed();
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return ItemHeight(static_cast<int>(wParam));
    case LB_SETTABSTOPS: {
        tabs_.clear();
        const auto* stops = reinterpret_cast<const int*>(lParam);
        const int avg = std::max(1, static_cast<int>(detail::Metrics(font_).tmAveCharWidth));
        // Tab stops come in dialog template units: a quarter of the average
        // character width each.
        if (wParam == 0)
            tabs_.push_back(2 * avg);
        for (WPARAM i = 0; stops != nullptr && i < wParam; ++i)
            tabs_.push_back(stops[i] * avg / 4);
        return TRUE;
    }
    case LB_GETHORIZONTALEXTENT:
        return horizontalExtent_;
    case LB_SETHORIZONTALEXTENT:
        horizontalExtent_ = static_cast<int>(wParam);
        return 0;
    case LB_SETLOCALE: {
        const DWORD previous = locale_;
        locale_ = static_cast<DWORD>(wParam);
        return previous;
    }
    case LB_GETLOCALE:
        return locale_;
    case LB_INITSTORAGE:
        items_.reserve(items_.size() + wParam);
        return Count() + static_cast<LRESULT>(wParam);
    case LB_SETCOUNT:
    case LB_DIR:
    case LB_ADDFILE:
    case LB_SETCOLUMNWIDTH:
        return LB_ERR;

    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        if (!customHeight_)
            itemHeight_ = detail::Metrics(font_).tmHeight;
        if (LOWORD(lParam) != 0)
            Changed();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETREDRAW:
        redraw_ = wParam != 0;
        // Changes made while drawing was off are shown now, in a single repaint.
        if (redraw_)
            Changed();
        return 0;
    case WM_SIZE:
        // A taller window lowers the largest top row: 20 items at top 15 go back to 10 when 10
        // rows fit. UpdateScroll follows separately, because SetTop returns early when the top row
        // is unchanged although the page size is not.
        SetTop(top_);
        UpdateScroll();
        return 0;
    case WM_ENABLE:
        detail::Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        focus_ = true;
        detail::Redraw(hwnd);
        Notify(LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focus_ = false;
        detail::Redraw(hwnd);
        Notify(LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        MouseDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
        return 0;
    case WM_LBUTTONUP:
        MouseUp(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_LBUTTONDBLCLK: {
        // The class has CS_DBLCLKS, so a quick second press arrives as this message in place of
        // WM_LBUTTONDOWN; a dropped list treats it as an ordinary press.
        if (dropTracking) {
            MouseDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
            return 0;
        }
        bool outside = false;
        const int index = ItemAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &outside);
        if (index >= 0 && !outside)
            Notify(LBN_DBLCLK);
        return 0;
    }
    case WM_CAPTURECHANGED:
        tracking_ = false;
        // A drop-down list that loses the mouse to another window closes.
        if (dropTracking && reinterpret_cast<HWND>(lParam) != combo)
            detail::ComboListFinished(combo, false);
        return 0;
    case WM_KEYDOWN:
        Key(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        Char(static_cast<wchar_t>(wParam));
        return 0;
    case WM_VSCROLL:
        Scroll(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        // One notch away from the user is positive and scrolls up: top 10 becomes 7.
        SetTop(top_ - detail::kWheelLines * detail::WheelNotches(wParam));
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(h, message, wParam, lParam);
}

} // namespace

namespace detail {

// From here on the list reports to the combo box and names it in owner-draw records.
void AttachListToCombo(HWND list, HWND combo) {
    if (auto state = Find(list))
        state->combo = combo;
}

// Starts each opening with both flags cleared, so that mouse activity from an earlier opening
// cannot turn a release into a choice.
void BeginDropTracking(HWND list, bool buttonDown) {
    auto state = Find(list);
    if (!state)
        return;
    state->dropTracking = true;
    state->pressedInside = false;
    state->movedInside = false;
    // With the button still down the combo box holds the mouse until it is
    // released and hands it over then.
    if (!buttonDown)
        ::SetCapture(list);
}

void EndDropTracking(HWND list) {
    auto state = Find(list);
    if (!state)
        return;
    // Must be cleared before the capture is released: WM_CAPTURECHANGED would otherwise find
    // tracking still on and report the list to the combo box as cancelled.
    state->dropTracking = false;
    if (::GetCapture() == list)
        ::ReleaseCapture();
}

} // namespace detail

// Registers the stand-alone list and the combo box's drop-down list with one procedure; their
// different behaviour comes from the combo member and dropTracking. CS_DBLCLKS is what lets
// LBN_DBLCLK arise at all.
void RegisterListBoxClass() {
    detail::RegisterControlClass(WC_LISTBOXW, CS_DBLCLKS | CS_GLOBALCLASS,
                                 detail::StateProc<ListBox>);
    // The drop-down list saves what it covers.
    detail::RegisterControlClass(kComboListClass, CS_DBLCLKS | CS_GLOBALCLASS | CS_SAVEBITS,
                                 detail::StateProc<ListBox>);
}

} // namespace zk3x::controls
