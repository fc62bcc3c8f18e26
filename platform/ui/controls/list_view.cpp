/*
 * Implements the list-view window class in two layouts: report rows under a column header, and
 * columns of labels side by side for the other view types. Messages enter through Handle, which
 * edits the item and column vectors or turns input into calls to MoveFocus, SelectOnly and
 * SetState. Selection and focus changes pass through SetState, where the parent may refuse them.
 * Painting, hit testing and the rectangle queries share the geometry that Bounds derives from the
 * font, the client size and the scroll position. Changed then brings scroll bars and screen up to
 * date. RegisterListViewClass has to run before a window of this class can be created.
 */
#include "platform/ui/controls/list_view.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zk3x::controls {

namespace {

// The text of sub-item 0 is kept apart from the others, because sorting, searching and the list
// layout use it alone.
struct Item {
    std::wstring text;
    // Sub-item n sits at index n - 1. The vector grows only when SetItem writes to it, so it can
    // be shorter than the number of columns; TextOf covers the gap.
    std::vector<std::wstring> subItems; // column 1 onwards
    LPARAM data = 0;
    UINT state = 0;
    int image = -1;
    int indent = 0;
};

// The order in columns_ is the order on screen, while subItem picks the text a column shows. A
// column at position 0 with subItem 2 draws subItems[1] of each row.
struct Column {
    std::wstring text;
    int width = 60;
    int format = LVCFMT_LEFT;
    int subItem = 0;
};

constexpr int kTextMargin = 2;
// Label measurements add this twice, once per side, so a text 70 pixels wide needs 82.
constexpr int kCellMargin = 6;

class ListView final : public detail::ControlState {
public:
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // View types other than LVS_REPORT share the side-by-side layout, so a false result means that
    // layout throughout the class.
    bool Report() const { return (StyleNow() & LVS_TYPEMASK) == LVS_REPORT; }
    bool Single() const { return (StyleNow() & LVS_SINGLESEL) != 0; }
    int Count() const { return static_cast<int>(items_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    HWND Parent() const { return ::GetParent(hwnd); }

    // Notifications.
    LRESULT NotifyItem(UINT code, int item, UINT changed = 0, UINT oldState = 0, UINT newState = 0,
                       POINT at = POINT{0, 0});
    void NotifyActivate(UINT code, int item, POINT at);

    // Items.
    int SortedPosition(const std::wstring& text) const;
    LRESULT Insert(const LVITEMW* item);
    BOOL Delete(int index);
    BOOL DeleteAll();
    BOOL SetItem(const LVITEMW* item);
    BOOL GetItem(LVITEMW* item) const;
    std::wstring TextOf(int index, int subItem) const;
    bool SetState(int index, UINT state, UINT mask);
    void SelectOnly(int index);
    void SelectRange(int from, int to);
    // The index must be valid: the current state is read here before SetState makes its own check.
    void ToggleSelected(int index) {
        SetState(index, (items_[index].state & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    }
    void Focus(int index);
    int Focused() const;
    LRESULT NextItem(int start, UINT flags) const;
    LRESULT FindItem(int start, const LVFINDINFOW* info) const;

    // Geometry.
    int RowHeight() const;
    int HeaderHeight() const;
    int ListColumnWidth() const;
    int RowsPerColumn() const;
    int TotalWidth() const;
    // The list view's columns of items side by side.
    int ListWidth() const;
    RECT Client() const {
        RECT r{};
        ::GetClientRect(hwnd, &r);
        return r;
    }
    RECT Bounds(int index) const;
    RECT Label(int index) const;
    RECT Part(int index, int code) const;
    int HitTest(POINT pt, UINT* flags) const;
    int CountPerPage() const;
    void EnsureVisible(int index);
    void ScrollBy(int dx, int dy);
    void UpdateScroll();
    void Changed();

    // Input and painting.
    void Click(POINT pt, WPARAM keys, bool right);
    void Key(UINT vk);
    void MoveFocus(int to, bool shift, bool control);
    void Paint(HDC hdc);
    // CLR_DEFAULT is kept in the members and looked up at each use, so a default colour follows
    // the system palette without being stored again.
    COLORREF Resolve(COLORREF color, int fallback) const {
        return color == CLR_DEFAULT ? ::GetSysColor(fallback) : color;
    }

    std::vector<Item> items_;
    std::vector<Column> columns_;
    COLORREF back_ = CLR_DEFAULT;
    COLORREF text_ = CLR_DEFAULT;
    COLORREF textBack_ = CLR_DEFAULT;
    HFONT font_ = nullptr;
    bool focus_ = false;
    // -1 means there is no mark. LVM_SETSELECTIONMARK stores its value unchecked, so MoveFocus
    // tests the mark before building a range from it.
    int mark_ = -1; // the selection mark: where Shift ranges start
    // Counted in rows, not pixels, so report view scrolls vertically in whole rows.
    int top_ = 0;   // report view: the first row shown
    // Counted in pixels in both layouts.
    int scrollX_ = 0;
    int listColumnWidth_ = 0; // 0: from the widest label
    DWORD extended_ = 0;
    // While false, changes are stored and scroll bars still follow, but nothing is invalidated.
    // WM_SETREDRAW sets it.
    bool redraw_ = true;
};

// Returns the parent's answer, which SetState reads as a veto and DeleteAll as a wish to skip the
// single notifications. The header is the first member of NMLISTVIEW, so the receiver can cast its
// pointer back to the whole structure.
LRESULT ListView::NotifyItem(UINT code, int item, UINT changed, UINT oldState, UINT newState,
                             POINT at) {
    NMLISTVIEW nm{};
    nm.iItem = item;
    nm.iSubItem = 0;
    nm.uChanged = changed;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.ptAction = at;
    // Notices about no particular item pass -1, which must not index the vector.
    nm.lParam = Valid(item) ? items_[item].data : 0;
    return detail::SendNotify(hwnd, &nm.hdr, code);
}

// Reads the modifier keys at the time of sending. The item can be -1 for a click on empty space,
// and lParam is then 0.
void ListView::NotifyActivate(UINT code, int item, POINT at) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.ptAction = at;
    nm.lParam = Valid(item) ? items_[item].data : 0;
    if (host::IsKeyDown(VK_SHIFT))
        nm.uKeyFlags |= 0x0004;
    if (host::IsKeyDown(VK_CONTROL))
        nm.uKeyFlags |= 0x0001;
    detail::SendNotify(hwnd, &nm.hdr, code);
}

// Common last step after a change to contents, sizes or scroll position. Scroll bars are updated
// even while redrawing is off; only the invalidation is held back.
void ListView::Changed() {
    UpdateScroll();
    if (redraw_)
        detail::Redraw(hwnd);
}

// Binary search for the insertion point, which relies on the items already being in this order.
// upper_bound places a new text after its equals: adding "b" to "a", "b", "b", "c" gives 3, so
// equal labels keep their order of arrival. If both sort styles are set, descending wins.
int ListView::SortedPosition(const std::wstring& text) const {
    if (StyleNow() & LVS_SORTDESCENDING) {
        const auto it = std::upper_bound(items_.begin(), items_.end(), text,
                                         [](const std::wstring& t, const Item& item) {
                                             return detail::CompareNoCase(t, item.text) > 0;
                                         });
        return static_cast<int>(it - items_.begin());
    }
    const auto it = std::upper_bound(items_.begin(), items_.end(), text,
                                     [](const std::wstring& t, const Item& item) {
                                         return detail::CompareNoCase(t, item.text) < 0;
                                     });
    return static_cast<int>(it - items_.begin());
}

// Returns the index where the item really landed, which can differ from the requested one, or -1
// for a null pointer, a sub-item or a negative index.
LRESULT ListView::Insert(const LVITEMW* in) {
    if (in == nullptr || in->iSubItem != 0 || in->iItem < 0)
        return -1;
    Item item;
    // LPSTR_TEXTCALLBACKW is a marker value and not an address of text, so it must be ruled out
    // before the string is read. Such an item starts with empty text.
    if ((in->mask & LVIF_TEXT) && in->pszText != nullptr && in->pszText != LPSTR_TEXTCALLBACKW)
        item.text = in->pszText;
    if (in->mask & LVIF_PARAM)
        item.data = in->lParam;
    if (in->mask & LVIF_IMAGE)
        item.image = in->iImage;
    if (in->mask & LVIF_INDENT)
        item.indent = in->iIndent;
    // A position past the end appends: with 3 items, a request for 10 gives 3. A sort style then
    // overrides the requested position altogether.
    int index = std::min(in->iItem, Count());
    if (StyleNow() & (LVS_SORTASCENDING | LVS_SORTDESCENDING))
        index = SortedPosition(item.text);
    // The starting state is held back until the item is in the list, then applied through SetState
    // so that the notifications and the single-selection rule cover it too.
    const UINT state = (in->mask & LVIF_STATE) ? (in->state & in->stateMask) : 0;
    items_.insert(items_.begin() + index, std::move(item));
    // The mark is an index, and the insertion has just shifted the items from this position
    // onwards.
    detail::FollowInsert(mark_, index);
    NotifyItem(LVN_INSERTITEM, index);
    if (state != 0)
        SetState(index, state, state);
    Changed();
    return index;
}

// The parent is told before the item is erased, so it can still read the item's text and data from
// its handler.
BOOL ListView::Delete(int index) {
    if (!Valid(index))
        return FALSE;
    NotifyItem(LVN_DELETEITEM, index);
    // The handler may have changed the list itself, so the index is checked a second time before
    // erasing.
    if (!Valid(index))
        return FALSE;
    items_.erase(items_.begin() + index);
    detail::FollowErase(mark_, index, -1);
    // Deleting at the end can leave the top row past the last item: with 6 rows and top_ at 5, one
    // deletion leaves 5 rows and moves top_ to 4.
    top_ = std::clamp(top_, 0, std::max(0, Count() - 1));
    Changed();
    return TRUE;
}

// An empty list succeeds without any notification. Otherwise the notifications go out while the
// items are still in place, and the vector is cleared afterwards.
BOOL ListView::DeleteAll() {
    if (items_.empty())
        return TRUE;
    // A parent that answers TRUE does not want a notification per item.
    const bool each = NotifyItem(LVN_DELETEALLITEMS, -1) == 0;
    if (each)
        for (int i = 0; i < Count(); ++i)
            NotifyItem(LVN_DELETEITEM, i);
    items_.clear();
    mark_ = -1;
    top_ = 0;
    scrollX_ = 0;
    Changed();
    return TRUE;
}

// Returns a copy, and an empty string for a bad index or a sub-item that was never set. With one
// stored sub-text, sub-item 2 tests 1 < 1 and comes back empty.
std::wstring ListView::TextOf(int index, int subItem) const {
    if (!Valid(index))
        return {};
    if (subItem <= 0)
        return items_[index].text;
    const auto& sub = items_[index].subItems;
    return static_cast<std::size_t>(subItem - 1) < sub.size() ? sub[subItem - 1] : std::wstring();
}

// Sub-items carry text only; data, image, indent and state are applied just when iSubItem is 0. A
// null or callback text pointer clears the text.
BOOL ListView::SetItem(const LVITEMW* in) {
    if (in == nullptr || !Valid(in->iItem) || in->iSubItem < 0)
        return FALSE;
    Item& item = items_[in->iItem];
    if (in->mask & LVIF_TEXT) {
        std::wstring text = (in->pszText != nullptr && in->pszText != LPSTR_TEXTCALLBACKW)
                                ? std::wstring(in->pszText)
                                : std::wstring();
        if (in->iSubItem == 0) {
            item.text = std::move(text);
        } else {
            // Writing sub-item 3 of an item without sub-texts grows the vector to 3 and fills
            // index 2; sub-items 1 and 2 become empty strings.
            if (item.subItems.size() < static_cast<std::size_t>(in->iSubItem))
                item.subItems.resize(static_cast<std::size_t>(in->iSubItem));
            item.subItems[in->iSubItem - 1] = std::move(text);
        }
    }
    if (in->iSubItem == 0) {
        if (in->mask & LVIF_PARAM)
            item.data = in->lParam;
        if (in->mask & LVIF_IMAGE)
            item.image = in->iImage;
        if (in->mask & LVIF_INDENT)
            item.indent = in->iIndent;
        // State goes last because SetState calls into the parent, which could change items_ and
        // invalidate the reference held above. A veto there does not alter the TRUE result.
        if (in->mask & LVIF_STATE)
            SetState(in->iItem, in->state, in->stateMask);
    }
    Changed();
    return TRUE;
}

// Fills only the fields named in the caller's mask. The text is that of the requested sub-item,
// while the remaining fields describe the whole item.
BOOL ListView::GetItem(LVITEMW* out) const {
    if (out == nullptr || !Valid(out->iItem))
        return FALSE;
    const Item& item = items_[out->iItem];
    if (out->mask & LVIF_TEXT)
        detail::CopyText(TextOf(out->iItem, out->iSubItem), out->pszText, out->cchTextMax);
    if (out->mask & LVIF_PARAM)
        out->lParam = item.data;
    if (out->mask & LVIF_IMAGE)
        out->iImage = item.image;
    if (out->mask & LVIF_INDENT)
        out->iIndent = item.indent;
    if (out->mask & LVIF_STATE)
        out->state = item.state & out->stateMask;
    return TRUE;
}

// Changes the state bits of one item as the parent allows, with the
// changing and changed notifications.
bool ListView::SetState(int index, UINT state, UINT mask) {
    if (!Valid(index))
        return false;
    // Only bits in mask change. Selecting a focused item computes (1 & ~2) | (2 & 2) = 3, so the
    // focus bit survives. When nothing changes the call succeeds silently, which lets callers ask
    // for a state without checking it first.
    const UINT oldState = items_[index].state;
    const UINT newState = (oldState & ~mask) | (state & mask);
    if (newState == oldState)
        return true;
    // Any nonzero answer from the parent vetoes the change, and the item keeps its old state.
    if (NotifyItem(LVN_ITEMCHANGING, index, LVIF_STATE, oldState, newState) != 0)
        return false;
    // The parent's handler can delete items, so the index is checked again.
    if (!Valid(index))
        return false;
    // With single selection the others are cleared before this item is set, each with its own
    // notifications. The nested calls only remove the bit, so they do not enter this loop again.
    if ((newState & LVIS_SELECTED) && !(oldState & LVIS_SELECTED) && Single())
        for (int i = 0; i < Count(); ++i)
            if (i != index && (items_[i].state & LVIS_SELECTED))
                SetState(i, 0, LVIS_SELECTED);
    // Focus moves to one item at a time in every style, unlike selection.
    if ((newState & LVIS_FOCUSED) && !(oldState & LVIS_FOCUSED))
        for (int i = 0; i < Count(); ++i)
            if (i != index && (items_[i].state & LVIS_FOCUSED))
                SetState(i, 0, LVIS_FOCUSED);
    items_[index].state = newState;
    NotifyItem(LVN_ITEMCHANGED, index, LVIF_STATE, oldState, newState);
    // A state change leaves sizes and scroll range alone, so repainting this one row or label cell
    // is enough and Changed is not needed.
    if (redraw_) {
        const RECT rect = Bounds(index);
        detail::Redraw(hwnd, &rect);
    }
    return true;
}

// Clears the others first, then selects the item. An invalid index such as -1 simply clears the
// selection, which Click uses for empty space.
void ListView::SelectOnly(int index) {
    for (int i = 0; i < Count(); ++i)
        if (i != index && (items_[i].state & LVIS_SELECTED))
            SetState(i, 0, LVIS_SELECTED);
    if (Valid(index))
        SetState(index, LVIS_SELECTED, LVIS_SELECTED);
}

// Makes the selection equal to the range, so items outside it are deselected. The ends may come in
// either order: 5 and 2 select items 2 to 5. Items already in the right state cause no
// notification.
void ListView::SelectRange(int from, int to) {
    if (from > to)
        std::swap(from, to);
    for (int i = 0; i < Count(); ++i) {
        const bool inside = i >= from && i <= to;
        SetState(i, inside ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

void ListView::Focus(int index) {
    if (Valid(index))
        SetState(index, LVIS_FOCUSED, LVIS_FOCUSED);
}

// Returns -1 when no item has the focus; callers have to allow for that.
int ListView::Focused() const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].state & LVIS_FOCUSED)
            return i;
    return -1;
}

// An item matches when it has all the requested state bits; with none requested, every item
// matches. The LVNI_ state flags have the same values as the LVIS_ bits, so they can be compared
// directly.
LRESULT ListView::NextItem(int start, UINT flags) const {
    const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) { return (items_[i].state & wanted) == wanted; };
    int step = 1;
    // Directional searches need a valid start. Left and right jump a whole column in the list
    // layout: with 10 rows per column, going left from item 23 tries 13, then 3.
    if (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)) {
        if (!Valid(start))
            return -1;
        const int perColumn = RowsPerColumn();
        if (flags & LVNI_ABOVE)
            step = -1;
        else if (flags & LVNI_BELOW)
            step = 1;
        else if (flags & LVNI_TOLEFT)
            step = Report() ? 0 : -perColumn;
        else
            step = Report() ? 0 : perColumn;
        // Report rows have no neighbours to the side. Leaving here also keeps the loop below from
        // running forever on a step of 0.
        if (step == 0)
            return -1;
        for (int i = start + step; Valid(i); i += step)
            if (matches(i))
                return i;
        return -1;
    }
    // The search begins after start, so passing -1 includes item 0.
    for (int i = std::max(start + 1, 0); i < Count(); ++i)
        if (matches(i))
            return i;
    return -1;
}

// Looks from the item after start, with -1 meaning the beginning. LVFI_PARAM takes precedence and
// compares only the item data; without it, a missing string or string flag matches nothing. Only
// the item's own text is compared, not its sub-items.
LRESULT ListView::FindItem(int start, const LVFINDINFOW* info) const {
    if (info == nullptr)
        return -1;
    const bool wrap = (info->flags & LVFI_WRAP) != 0;
    return detail::SearchFrom(std::max(start + 1, 0), Count(), wrap, [&](int i) {
        if (info->flags & LVFI_PARAM)
            return items_[i].data == info->lParam;
        return (info->flags & (LVFI_STRING | LVFI_PARTIAL)) != 0 && info->psz != nullptr &&
               detail::MatchesNoCase(items_[i].text, info->psz, (info->flags & LVFI_PARTIAL) != 0);
    });
}

// Both layouts build on this height. A font of height 16 gives rows of 20 pixels.
int ListView::RowHeight() const {
    return detail::Metrics(font_).tmHeight + 4;
}

// Returns 0 when no header is shown, so callers can add or subtract it without checking the view.
int ListView::HeaderHeight() const {
    if (!Report() || (StyleNow() & LVS_NOCOLUMNHEADER))
        return 0;
    return detail::Metrics(font_).tmHeight + 7;
}

// A width set by message wins; otherwise the widest label decides, with a floor of 40 pixels. It
// is measured afresh on each call, so changes of text or font need no cached value to be reset.
int ListView::ListColumnWidth() const {
    if (listColumnWidth_ > 0)
        return listColumnWidth_;
    int widest = 40;
    for (const auto& item : items_)
        widest = std::max<int>(widest, detail::Extent(font_, item.text).cx + 2 * kCellMargin);
    return widest;
}

// Counts full rows only: a client height of 205 with rows of 20 gives 10. The minimum of 1 matters
// because Bounds and ListWidth divide by the result.
int ListView::RowsPerColumn() const {
    const RECT client = Client();
    return std::max(1, static_cast<int>(client.bottom) / RowHeight());
}

int ListView::TotalWidth() const {
    int width = 0;
    for (const auto& column : columns_)
        width += column.width;
    return width;
}

// Rounds up so that a partly filled last column counts: 23 items at 10 per column give (23 + 9) /
// 10 = 3 columns.
int ListView::ListWidth() const {
    const int columns = (Count() + RowsPerColumn() - 1) / RowsPerColumn();
    return columns * ListColumnWidth();
}

// The result is in client coordinates with scrolling already applied, so it can lie outside the
// window.
RECT ListView::Bounds(int index) const {
    const int h = RowHeight();
    if (Report()) {
        // With a header of 23, rows of 20 and top_ at 2, row 5 starts at 23 + 3 * 20 = 83. Rows
        // above top_ get positions that overlap the header or are negative.
        const int y = HeaderHeight() + (index - top_) * h;
        return RECT{-scrollX_, y, TotalWidth() - scrollX_, y + h};
    }
    const int perColumn = RowsPerColumn();
    const int width = ListColumnWidth();
    // Items run down a column first, then across. With 10 rows, a width of 82 and scrollX_ at 82,
    // item 23 is in column 2, row 3, at x = 2 * 82 - 82 = 82 and y = 60.
    const int x = (index / perColumn) * width - scrollX_;
    const int y = (index % perColumn) * h;
    return RECT{x, y, x + width, y + h};
}

// In report view the label is the whole cell of the first column on screen. In the list layout it
// is the text plus its margins, cut off at the column width.
RECT ListView::Label(int index) const {
    RECT bounds = Bounds(index);
    if (Report()) {
        const int first = columns_.empty() ? 0 : columns_[0].width;
        bounds.right = bounds.left + first;
    } else {
        const int text = detail::Extent(font_, items_[index].text).cx + 2 * kCellMargin;
        bounds.right = std::min<LONG>(bounds.right, bounds.left + text);
    }
    return bounds;
}

// Maps an LVIR_ code to a rectangle. Paint uses it for the highlight and HitTest for the clickable
// area, so a change here affects both.
RECT ListView::Part(int index, int code) const {
    switch (code) {
    case LVIR_ICON: {
        RECT r = Bounds(index);
        // No icon is drawn, so its rectangle has zero width at the left edge.
        r.right = r.left;
        return r;
    }
    case LVIR_LABEL:
    case LVIR_SELECTBOUNDS:
        // Full-row selection widens the selection area only in report view; otherwise it is the
        // label.
        if (code == LVIR_SELECTBOUNDS && Report() && (extended_ & LVS_EX_FULLROWSELECT))
            return Bounds(index);
        return Label(index);
    default: {
        RECT r = Bounds(index);
        if (!Report())
            r = Label(index);
        return r;
    }
    }
}

// Writes through flags without a check, so the pointer must not be null. Outside the client area
// the vertical test comes first: a point beyond a corner is reported as above or below, not as
// left or right.
int ListView::HitTest(POINT pt, UINT* flags) const {
    const RECT client = Client();
    *flags = LVHT_NOWHERE;
    if (pt.y < 0)
        *flags = LVHT_ABOVE;
    else if (pt.y >= client.bottom)
        *flags = LVHT_BELOW;
    else if (pt.x < 0)
        *flags = LVHT_TOLEFT;
    else if (pt.x >= client.right)
        *flags = LVHT_TORIGHT;
    if (*flags != LVHT_NOWHERE)
        return -1;
    // Rows scrolled off the top can have rectangles under the header: with a header of 23, rows of
    // 20 and top_ at 2, row 1 starts at y = 3. Without this test a press on the heading could hit
    // them.
    if (Report() && pt.y < HeaderHeight())
        return -1;
    for (int i = 0; i < Count(); ++i) {
        // Without full-row selection only the first column of a report row can be hit; a point
        // further right counts as empty space.
        const RECT label =
            Part(i, (Report() && (extended_ & LVS_EX_FULLROWSELECT)) ? LVIR_BOUNDS : LVIR_LABEL);
        if (::PtInRect(&label, pt)) {
            *flags = LVHT_ONITEMLABEL;
            return i;
        }
    }
    return -1;
}

// Counts only fully visible rows or columns but never less than one, which keeps page steps and
// the scroll limit meaningful in a tiny window.
int ListView::CountPerPage() const {
    const RECT client = Client();
    if (Report())
        return std::max(1, static_cast<int>(client.bottom - HeaderHeight()) / RowHeight());
    const int columns = std::max(1, static_cast<int>(client.right) / ListColumnWidth());
    return columns * RowsPerColumn();
}

void ListView::EnsureVisible(int index) {
    if (!Valid(index))
        return;
    const RECT client = Client();
    if (Report()) {
        const int page = CountPerPage();
        // Moves the least distance needed. With top_ at 0 and 10 rows per page, row 12 gives top_
        // = 3, so it becomes the last full row.
        if (index < top_)
            top_ = index;
        else if (index >= top_ + page)
            top_ = index - page + 1;
    } else {
        const RECT bounds = Bounds(index);
        // Bounds already includes the scroll offset, so a negative left edge is exactly the
        // distance to scroll back.
        if (bounds.left < 0)
            scrollX_ += bounds.left;
        else if (bounds.right > client.right && bounds.right - bounds.left <= client.right)
            scrollX_ += bounds.right - client.right;
        scrollX_ = std::max(0, scrollX_);
    }
    Changed();
}

// Both distances are in pixels, and the results are clamped to the content, so callers may
// overshoot. The list layout ignores dy.
void ListView::ScrollBy(int dx, int dy) {
    if (Report()) {
        // The last page stays full: 50 rows at 10 per page stop at top row 40.
        const int maxTop = std::max(0, Count() - CountPerPage());
        // The division drops part rows: with rows of 20, a dy of 30 moves one row and a dy of 10
        // moves none.
        top_ = std::clamp(top_ + dy / std::max(1, RowHeight()), 0, maxTop);
        scrollX_ = std::clamp(scrollX_ + dx, 0,
                              std::max(0, TotalWidth() - static_cast<int>(Client().right)));
    } else {
        scrollX_ = std::clamp(scrollX_ + dx, 0,
                              std::max(0, ListWidth() - static_cast<int>(Client().right)));
    }
    Changed();
}

void ListView::UpdateScroll() {
    if (StyleNow() & LVS_NOSCROLL)
        return;
    // Report view gives its vertical bar rows as units; the list layout gives its horizontal bar
    // pixels. WM_VSCROLL and WM_HSCROLL must read positions in the same units.
    if (Report()) {
        detail::SetVerticalScroll(hwnd, Count(), CountPerPage(), top_, false);
    } else {
        detail::SetHorizontalScroll(hwnd, ListWidth(), Client().right, scrollX_, false);
    }
}

// Shared by mouse, keyboard and typing. Plain moves select the target and set the mark; Shift
// selects from the mark to the target and leaves the mark, so the range can grow or shrink;
// Control moves the focus alone. Single-selection lists ignore both modifiers.
void ListView::MoveFocus(int to, bool shift, bool control) {
    if (Count() == 0)
        return;
    // Callers pass raw sums such as the focused item minus a column, so the target may be negative
    // or too large.
    to = std::clamp(to, 0, Count() - 1);
    if (shift && !Single()) {
        // The first Shift move without a usable mark starts from the focused item, or from item 0
        // if there is none.
        if (!Valid(mark_))
            mark_ = std::max(Focused(), 0);
        SelectRange(mark_, to);
    } else if (!control || Single()) {
        SelectOnly(to);
        mark_ = to;
    }
    Focus(to);
    EnsureVisible(to);
}

// Takes the keyboard focus first, then updates selection and focus item, and notifies the parent
// last, so its handler sees the new state.
void ListView::Click(POINT pt, WPARAM keys, bool right) {
    if (::GetFocus() != hwnd)
        ::SetFocus(hwnd);
    if (!right && Report() && pt.y >= 0 && pt.y < HeaderHeight()) {
        // A press on a column heading.
        int x = -scrollX_;
        // Walks the headings from the scrolled left edge. With widths 100 and 60 and scrollX_ at
        // 30, the first covers -30 to 69 and the second 70 to 129, so x = 80 hits the second. The
        // parent receives the sub-item number, not the position on screen.
        for (const auto& column : columns_) {
            if (pt.x >= x && pt.x < x + column.width) {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                nm.iSubItem = column.subItem;
                nm.ptAction = pt;
                detail::SendNotify(hwnd, &nm.hdr, LVN_COLUMNCLICK);
                break;
            }
            x += column.width;
        }
        return;
    }
    UINT flags = 0;
    const int index = HitTest(pt, &flags);
    const bool shift = (keys & MK_SHIFT) != 0;
    const bool control = (keys & MK_CONTROL) != 0;
    // A press on empty space clears the selection unless a modifier is held. The focused item and
    // the mark stay as they were.
    if (index < 0) {
        if (!shift && !control)
            SelectOnly(-1);
    } else if (right) {
        // A right press on an item that is already selected keeps the whole selection, so a
        // context menu can act on all of it.
        if (!(items_[index].state & LVIS_SELECTED))
            SelectOnly(index);
        Focus(index);
    } else if (control && !shift && !Single()) {
        ToggleSelected(index);
        Focus(index);
        mark_ = index;
    } else {
        // Control reaches this branch only together with Shift or in a single-selection list. It
        // is passed as false so that the press still selects instead of only moving the focus.
        MoveFocus(index, shift, false);
    }
    NotifyActivate(right ? NM_RCLICK : NM_CLICK, index, pt);
}

// The parent hears of the key before it acts. Focus and layout are read after that, because the
// handler may have changed the list.
void ListView::Key(UINT vk) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    detail::SendNotify(hwnd, &nm.hdr, LVN_KEYDOWN);
    const bool shift = host::IsKeyDown(VK_SHIFT);
    const bool control = host::IsKeyDown(VK_CONTROL);
    const int focused = Focused();
    const int from = focused < 0 ? 0 : focused;
    const int perColumn = RowsPerColumn();
    // A report page is one row short of the visible count, so a row stays in view as context: 10
    // visible rows move by 9. The list layout moves by one column.
    const int page = std::max(1, Report() ? CountPerPage() - 1 : perColumn);
    // Keys that give no target here fall through to the switch below.
    if (const auto to = detail::NavigationTarget(vk, focused, page, Count())) {
        MoveFocus(*to, shift, control);
        return;
    }
    switch (vk) {
    case VK_LEFT:
        // In the list layout the arrow jumps to the same row of the next column over. In report
        // view it scrolls sideways by a row's height and leaves the focus alone.
        if (!Report())
            MoveFocus(from - perColumn, shift, control);
        else
            ScrollBy(-RowHeight(), 0);
        break;
    case VK_RIGHT:
        if (!Report())
            MoveFocus(from + perColumn, shift, control);
        else
            ScrollBy(RowHeight(), 0);
        break;
    case VK_SPACE:
        // Without Control, Space adds the focused item to the selection and leaves other selected
        // items alone, unless the style allows only one.
        if (Valid(focused)) {
            if (control && !Single())
                ToggleSelected(focused);
            else
                SetState(focused, LVIS_SELECTED, LVIS_SELECTED);
            mark_ = focused;
        }
        break;
    case VK_RETURN:
        // NM_RETURN goes out even when no item has the focus; the activation needs a focused item.
        detail::SendNotify(hwnd, NM_RETURN);
        if (Valid(focused))
            NotifyActivate(LVN_ITEMACTIVATE, focused, POINT{0, 0});
        break;
    default:
        break;
    }
}

// Draws the background, then the visible items, then the header over them. A CLR_NONE background
// is not filled at all.
void ListView::Paint(HDC hdc) {
    const RECT client = Client();
    const detail::FontSelection font(hdc, detail::FontOr(font_));
    const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
    if (back_ != CLR_NONE)
        detail::FillSolid(hdc, client, Resolve(back_, COLOR_WINDOW));
    const COLORREF text =
        enabled ? Resolve(text_, COLOR_WINDOWTEXT) : ::GetSysColor(COLOR_GRAYTEXT);
    // Without keyboard focus the selection is hidden unless LVS_SHOWSELALWAYS asks for it, and
    // then it uses the button colours instead of the highlight.
    const bool showSelection = focus_ || (StyleNow() & LVS_SHOWSELALWAYS);
    const int headerHeight = HeaderHeight();
    // Report rows run strictly downwards, so drawing starts at the top row and stops at the first
    // one below the window. In the list layout off-screen items are skipped one by one.
    for (int i = Report() ? top_ : 0; i < Count(); ++i) {
        const RECT bounds = Bounds(i);
        if (Report() && bounds.top >= client.bottom)
            break;
        if (bounds.right < 0 || bounds.left >= client.right || bounds.bottom <= headerHeight)
            continue;
        const bool selected = (items_[i].state & LVIS_SELECTED) != 0 && showSelection;
        // The highlight and the focus rectangle share this area, so they match with and without
        // full-row selection.
        const RECT selection = Part(i, LVIR_SELECTBOUNDS);
        COLORREF fore = text;
        if (selected) {
            HBRUSH brush = ::GetSysColorBrush(focus_ ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
            ::FillRect(hdc, &selection, brush);
            fore = focus_ ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ::GetSysColor(COLOR_BTNTEXT);
            ::SetBkMode(hdc, TRANSPARENT);
        } else if (textBack_ == CLR_NONE) {
            ::SetBkMode(hdc, TRANSPARENT);
        } else {
            ::SetBkMode(hdc, OPAQUE);
            ::SetBkColor(hdc, Resolve(textBack_, COLOR_WINDOW));
        }
        ::SetTextColor(hdc, fore);
        if (Report()) {
            int x = bounds.left;
            for (std::size_t c = 0; c < columns_.size(); ++c) {
                const Column& column = columns_[c];
                RECT cell{x, bounds.top, x + column.width, bounds.bottom};
                x += column.width;
                // The text is chosen by the column's sub-item, not by its position, so columns can
                // be shown in any order.
                const std::wstring label = TextOf(i, column.subItem);
                // Without full-row selection only the first column shows it.
                if (c > 0 && selected && !(extended_ & LVS_EX_FULLROWSELECT)) {
                    ::SetTextColor(hdc, text);
                    ::SetBkMode(hdc, TRANSPARENT);
                }
                RECT inner = cell;
                // The first column uses the smaller left margin: at x = 0 and 100 wide, its text
                // runs from 2 to 94.
                inner.left += c == 0 ? kTextMargin : kCellMargin;
                inner.right -= kCellMargin;
                UINT align = DT_LEFT;
                if ((column.format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
                    align = DT_RIGHT;
                else if ((column.format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
                    align = DT_CENTER;
                ::DrawTextW(hdc, label.c_str(), static_cast<int>(label.size()), &inner,
                            align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            if (columns_.empty()) {
                RECT inner = bounds;
                inner.left += kTextMargin;
                ::DrawTextW(hdc, items_[i].text.c_str(), static_cast<int>(items_[i].text.size()),
                            &inner, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
            if (extended_ & LVS_EX_GRIDLINES) {
                // The line takes the last pixel of the row itself, so grid lines do not change the
                // row height.
                RECT line{bounds.left, bounds.bottom - 1, bounds.right, bounds.bottom};
                ::FillRect(hdc, &line, ::GetSysColorBrush(COLOR_BTNFACE));
            }
        } else {
            RECT inner = Label(i);
            inner.left += kCellMargin;
            ::DrawTextW(hdc, items_[i].text.c_str(), static_cast<int>(items_[i].text.size()),
                        &inner,
                        DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (focus_ && (items_[i].state & LVIS_FOCUSED))
            ::DrawFocusRect(hdc, &selection);
    }
    // The header follows horizontal scrolling but always sits at y = 0. Painting it after the rows
    // keeps them from covering it.
    if (headerHeight > 0) {
        RECT header{0, 0, client.right, headerHeight};
        ::FillRect(hdc, &header, ::GetSysColorBrush(COLOR_BTNFACE));
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, ::GetSysColor(COLOR_BTNTEXT));
        int x = -scrollX_;
        for (const auto& column : columns_) {
            RECT cell{x, 0, x + column.width, headerHeight};
            RECT edge = cell;
            ::DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
            RECT inner = cell;
            inner.left += kCellMargin;
            inner.right -= kCellMargin;
            ::DrawTextW(hdc, column.text.c_str(), static_cast<int>(column.text.size()), &inner,
                        DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += column.width;
        }
        // When the columns end before the window does, an empty raised cell fills the rest of the
        // bar.
        if (x < client.right) {
            RECT rest{x, 0, client.right, headerHeight};
            ::DrawEdge(hdc, &rest, EDGE_RAISED, BF_RECT);
        }
    }
}

// Painting is offered to PaintMessage first, and messages not handled in the switch end in
// DefWindowProcW.
LRESULT ListView::Handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto painted = detail::PaintMessage(h, message, wParam, [this](HDC hdc) { Paint(hdc); }))
        return *painted;
    switch (message) {
    case WM_CREATE:
        UpdateScroll();
        return 0;
    // Clearing the list here gives the parent its delete notifications, the moment to release
    // whatever the item data refers to. Redrawing is off meanwhile because the window is going
    // away.
    case WM_DESTROY: {
        const bool was = redraw_;
        redraw_ = false;
        DeleteAll();
        redraw_ = was;
        return 0;
    }

    case LVM_GETITEMCOUNT:
        return Count();
    case LVM_INSERTITEMW:
        return Insert(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM:
        return Delete(static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAll();
    case LVM_SETITEMW:
        return SetItem(reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return GetItem(reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr)
            return FALSE;
        // Works on a copy, since the index comes from wParam and only the text may be applied
        // whatever the caller's mask says; the caller's structure stays untouched.
        LVITEMW item = *in;
        item.iItem = static_cast<int>(wParam);
        item.mask = LVIF_TEXT;
        return SetItem(&item);
    }
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (out == nullptr || !Valid(static_cast<int>(wParam)))
            return 0;
        return detail::CopyText(TextOf(static_cast<int>(wParam), out->iSubItem), out->pszText,
                                out->cchTextMax);
    }
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr)
            return FALSE;
        const int index = static_cast<int>(wParam);
        // An index of -1 addresses all items. The answer is then TRUE even if the parent refused
        // some of the changes.
        if (index == -1) {
            for (int i = 0; i < Count(); ++i)
                SetState(i, in->state, in->stateMask);
            return TRUE;
        }
        return Valid(index) && SetState(index, in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
        return Valid(static_cast<int>(wParam)) ? (items_[wParam].state & static_cast<UINT>(lParam))
                                               : 0;
    case LVM_GETNEXTITEM:
        return NextItem(static_cast<int>(wParam), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(items_.begin(), items_.end(),
                             [](const Item& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_GETSELECTIONMARK:
        return mark_;
    case LVM_SETSELECTIONMARK: {
        const int previous = mark_;
        mark_ = static_cast<int>(lParam);
        return previous;
    }
    case LVM_FINDITEMW:
        return FindItem(static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_GETITEMRECT: {
        // The rectangle is both input and output: its left field holds the LVIR_ code on entry and
        // is read before the result overwrites it.
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int index = static_cast<int>(wParam);
        if (rect == nullptr || !Valid(index))
            return FALSE;
        *rect = Part(index, rect->left);
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        const int index = static_cast<int>(wParam);
        if (rect == nullptr || !Valid(index) || !Report())
            return FALSE;
        // On entry top holds the sub-item and left the part code, so both are read before the
        // rectangle is written.
        const int sub = rect->top;
        RECT bounds = Bounds(index);
        if (sub == 0) {
            *rect = Part(index, rect->left);
            return TRUE;
        }
        int x = bounds.left;
        // Looks for the column that shows the sub-item, adding up widths on the way to find its
        // left edge. If no column shows it, the answer is FALSE.
        for (const auto& column : columns_) {
            if (column.subItem == sub) {
                *rect = RECT{x, bounds.top, x + column.width, bounds.bottom};
                return TRUE;
            }
            x += column.width;
        }
        return FALSE;
    }
    case LVM_GETITEMPOSITION: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (point == nullptr || !Valid(static_cast<int>(wParam)))
            return FALSE;
        const RECT bounds = Bounds(static_cast<int>(wParam));
        *point = POINT{bounds.left, bounds.top};
        return TRUE;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        info->iItem = HitTest(info->pt, &info->flags);
        info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        EnsureVisible(static_cast<int>(wParam));
        return TRUE;
    case LVM_SCROLL:
        ScrollBy(static_cast<int>(wParam), static_cast<int>(lParam));
        return TRUE;
    case LVM_GETTOPINDEX: {
        if (Report())
            return top_;
        // Gives the first item of the leftmost column in view, even if that column is partly
        // scrolled away: scrollX_ 164, width 82 and 10 rows give 2 * 10 = 20.
        return (scrollX_ / std::max(1, ListColumnWidth())) * RowsPerColumn();
    }
    case LVM_GETCOUNTPERPAGE:
        return CountPerPage();
    case LVM_GETORIGIN: {
        auto* point = reinterpret_cast<POINT*>(lParam);
        if (point == nullptr)
            return FALSE;
        *point = POINT{scrollX_, 0};
        // The point is filled in for both layouts, but the result is FALSE in report view.
        return !Report();
    }
    case LVM_GETVIEWRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr)
            return FALSE;
        *rect = RECT{0, 0, 0, 0};
        // Spans the first to the last item. In the list layout the last item may sit near the top
        // of its column, so the height comes from the row count: 4 items of 20 give 80, while 23
        // items at 10 per column give 200.
        if (Count() > 0) {
            const RECT last = Bounds(Count() - 1);
            const RECT first = Bounds(0);
            *rect = RECT{first.left, first.top, last.right,
                         Report() ? last.bottom
                                  : std::min<LONG>(first.top + RowsPerColumn() * RowHeight(),
                                                   RowHeight() * Count())};
        }
        return TRUE;
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
    case LVM_ARRANGE:
        Changed();
        return TRUE;
    case LVM_SETITEMCOUNT:
        // Only reserves storage; the number of items does not change.
        items_.reserve(wParam);
        return TRUE;

    case LVM_INSERTCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (in == nullptr)
            return -1;
        Column column;
        if ((in->mask & LVCF_TEXT) && in->pszText != nullptr)
            column.text = in->pszText;
        if (in->mask & LVCF_WIDTH)
            column.width = std::max(0, in->cx);
        if (in->mask & LVCF_FMT)
            column.format = in->fmt;
        const int index =
            std::clamp(static_cast<int>(wParam), 0, static_cast<int>(columns_.size()));
        // Without an explicit sub-item the column shows the one matching its position. Inserting a
        // column does not move the items' stored texts.
        column.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : index;
        columns_.insert(columns_.begin() + index, std::move(column));
        Changed();
        return index;
    }
    case LVM_DELETECOLUMN:
        if (wParam >= columns_.size())
            return FALSE;
        // The items keep the texts this column showed, and the other columns keep their sub-item
        // numbers.
        columns_.erase(columns_.begin() + static_cast<std::ptrdiff_t>(wParam));
        Changed();
        return TRUE;
    case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (out == nullptr || wParam >= columns_.size())
            return FALSE;
        const Column& column = columns_[wParam];
        if (out->mask & LVCF_TEXT)
            detail::CopyText(column.text, out->pszText, out->cchTextMax);
        if (out->mask & LVCF_WIDTH)
            out->cx = column.width;
        if (out->mask & LVCF_FMT)
            out->fmt = column.format;
        if (out->mask & LVCF_SUBITEM)
            out->iSubItem = column.subItem;
        return TRUE;
    }
    case LVM_SETCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (in == nullptr || wParam >= columns_.size())
            return FALSE;
        Column& column = columns_[wParam];
        if ((in->mask & LVCF_TEXT) && in->pszText != nullptr)
            column.text = in->pszText;
        if (in->mask & LVCF_WIDTH)
            column.width = std::max(0, in->cx);
        if (in->mask & LVCF_FMT)
            column.format = in->fmt;
        if (in->mask & LVCF_SUBITEM)
            column.subItem = in->iSubItem;
        Changed();
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        if (!Report())
            return ListColumnWidth();
        return wParam < columns_.size() ? columns_[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH: {
        // The width is the low word read as a signed value, because the LVSCW_ codes are negative:
        // 0xFFFF must become -1 and not 65535.
        int width = static_cast<int>(static_cast<short>(LOWORD(lParam)));
        if (!Report()) {
            // Zero or a negative width returns to measuring the widest label.
            listColumnWidth_ = width > 0 ? width : 0;
            Changed();
            return TRUE;
        }
        if (wParam >= columns_.size())
            return FALSE;
        // Both codes fit the widest cell text plus margins; the header variant starts from the
        // heading's width. A heading of 50 and a longest cell of 80 give max(62, 92) = 92.
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            int widest = width == LVSCW_AUTOSIZE_USEHEADER
                             ? detail::Extent(font_, columns_[wParam].text).cx + 2 * kCellMargin
                             : 0;
            for (int i = 0; i < Count(); ++i)
                widest = std::max<int>(
                    widest, detail::Extent(font_, TextOf(i, columns_[wParam].subItem)).cx +
                                2 * kCellMargin);
            width = widest;
        }
        columns_[wParam].width = std::max(0, width);
        Changed();
        return TRUE;
    }
    case LVM_GETSTRINGWIDTHW:
        return detail::Extent(font_, detail::TextParam(lParam)).cx;

    case LVM_GETBKCOLOR:
        return static_cast<LRESULT>(Resolve(back_, COLOR_WINDOW));
    case LVM_SETBKCOLOR:
        back_ = static_cast<COLORREF>(lParam);
        Changed();
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return static_cast<LRESULT>(Resolve(text_, COLOR_WINDOWTEXT));
    case LVM_SETTEXTCOLOR:
        text_ = static_cast<COLORREF>(lParam);
        Changed();
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return static_cast<LRESULT>(textBack_ == CLR_NONE ? CLR_NONE
                                                          : Resolve(textBack_, COLOR_WINDOW));
    case LVM_SETTEXTBKCOLOR:
        textBack_ = static_cast<COLORREF>(lParam);
        Changed();
        return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD previous = detail::SetMaskedBits(extended_, wParam, lParam);
        Changed();
        return previous;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return extended_;

    case WM_SETFONT:
        // The control keeps the handle but never deletes it, so the font must outlive its use
        // here. Row and label sizes are derived from it on demand.
        font_ = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0)
            Changed();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SETREDRAW:
        // Turning redraw back on refreshes everything, because invalidations were skipped in the
        // meantime.
        redraw_ = wParam != 0;
        if (redraw_)
            Changed();
        return 0;
    case WM_SIZE:
        // A zero scroll clamps the position to the new window size, then updates the scroll bars
        // and repaints.
        ScrollBy(0, 0);
        return 0;
    case WM_ENABLE:
        detail::Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Lets the arrow keys and typed letters reach the control inside a dialog, instead of
        // being used for moving between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        focus_ = true;
        detail::Redraw(hwnd);
        detail::SendNotify(hwnd, NM_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focus_ = false;
        detail::Redraw(hwnd);
        detail::SendNotify(hwnd, NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        Click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam, message == WM_RBUTTONDOWN);
        return 0;
    // The second press of a double click arrives here and not as WM_LBUTTONDOWN, so selection
    // stays as the first press left it. On empty space the parent gets NM_DBLCLK with -1 and no
    // activation.
    case WM_LBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        const int index = HitTest(pt, &flags);
        NotifyActivate(NM_DBLCLK, index, pt);
        if (index >= 0)
            NotifyActivate(LVN_ITEMACTIVATE, index, pt);
        return 0;
    }
    case WM_KEYDOWN:
        Key(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR: {
        // Typing a letter moves to the next item that begins with it.
        const wchar_t ch = static_cast<wchar_t>(wParam);
        // Control codes such as Enter, Tab and Backspace also arrive as characters and must not
        // start a search.
        if (ch < L' ')
            return 0;
        const wchar_t prefix[2] = {ch, L'\0'};
        LVFINDINFOW info{};
        info.flags = LVFI_PARTIAL | LVFI_WRAP;
        info.psz = prefix;
        // Starting after the focused item and wrapping round lets repeated presses of one letter
        // step through all its matches.
        const LRESULT found = FindItem(Focused(), &info);
        if (found >= 0)
            MoveFocus(static_cast<int>(found), false, false);
        return 0;
    }
    case WM_VSCROLL: {
        // Rows scroll by whole rows.
        const auto top =
            detail::ScrollTarget(LOWORD(wParam), HIWORD(wParam), top_, 1, CountPerPage(), Count());
        // ScrollBy expects pixels and divides by the row height again, so moving from row 3 to 7
        // passes 80 with rows of 20 and comes back as 4 rows. No target means no movement.
        ScrollBy(0, (top.value_or(top_) - top_) * RowHeight());
        return 0;
    }
    case WM_HSCROLL: {
        // One line step is a row's height in pixels in report view and a full column in the list
        // layout.
        const int line = Report() ? RowHeight() : ListColumnWidth();
        const auto x = detail::ScrollTarget(LOWORD(wParam), HIWORD(wParam), scrollX_, line,
                                            Client().right, Report() ? TotalWidth() : ListWidth());
        ScrollBy(x.value_or(scrollX_) - scrollX_, 0);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        const int notches = detail::WheelNotches(wParam);
        // A positive notch count moves towards the start of the list, hence the negated distances.
        // The list layout turns the wheel into horizontal steps of one column.
        if (Report())
            ScrollBy(0, -detail::kWheelLines * notches * RowHeight());
        else
            ScrollBy(-notches * ListColumnWidth(), 0);
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(h, message, wParam, lParam);
}

} // namespace

void RegisterListViewClass() {
    // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK, which item activation by mouse
    // depends on. CS_GLOBALCLASS makes the class available to all modules in the process.
    detail::RegisterControlClass(WC_LISTVIEWW, CS_DBLCLKS | CS_GLOBALCLASS,
                                 detail::StateProc<ListView>);
}

} // namespace zk3x::controls
