/*
 * Implements the tab control's window class: it keeps a list of tabs, lays them out in rows,
 * paints them and answers the tab messages of the common controls. Messages enter through Handle,
 * which offers them to the paint helper first and then reads or edits the list and the selection.
 * Tab rectangles are derived data, so code that needs them runs Layout first, and changes that
 * affect sizes go through Changed, which lays out and redraws. A tab picked by mouse or key passes
 * through Choose, where the parent can veto it, while TCM_SETCURSEL writes the selection directly.
 */
#include "platform/ui/controls/tab_control.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zk3x::controls {

namespace {

// One tab as the caller described it, together with the place Layout gave it. The rect and row are
// out of date after a size change until Layout runs again.
struct Tab {
    std::wstring text;
    // -1 means no image: TabWidth then adds no icon space and HitTest reports the whole tab as
    // label.
    int image = -1;
    DWORD state = 0;
    // The caller's own value, handed back unchanged by TCM_GETITEMW and passed to the parent as
    // itemData when it draws the tabs itself.
    LPARAM data = 0;
    RECT rect{}; // laid out, client coordinates
    int row = 0;
};

// Where the first tab starts and how far the selected tab stands out.
constexpr int kTabInset = 2;
// Space to the right of a button and below a row of buttons. Plain tabs touch each other and use
// no gap.
constexpr int kButtonGap = 3;

// cur_ and focusItem_ are either -1 or an index into tabs_, so code that inserts or erases tabs
// must move both along with the list.
class TabControl final : public detail::ControlState {
public:
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool Buttons() const { return (StyleNow() & TCS_BUTTONS) != 0; }
    int Count() const { return static_cast<int>(tabs_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    RECT Client() const {
        RECT r{};
        ::GetClientRect(hwnd, &r);
        return r;
    }

    int ItemHeight() const;
    int TabWidth(const Tab& tab) const;
    void Layout();
    int Rows() const;
    int HitTest(POINT pt, UINT* flags);
    void AdjustRect(bool larger, RECT* rect);
    // The user chooses a tab: the parent may refuse.
    bool Choose(int index);
    void Key(UINT vk);
    void Paint(HDC hdc);
    // For changes that can alter sizes or positions. A change of look alone, such as selection or
    // focus, calls Redraw without a new layout.
    void Changed() {
        Layout();
        detail::Redraw(hwnd);
    }

    std::vector<Tab> tabs_;
    // -1: nothing is selected, which is also the state after the selected tab has been deleted.
    int cur_ = -1;
    // With TCS_BUTTONS the arrow keys move this apart from cur_. For plain tabs, Choose and
    // TCM_SETCURSEL set both together.
    int focusItem_ = -1;
    int minWidth_ = -1; // -1: the default
    // Takes effect as a width under TCS_FIXEDWIDTH; otherwise tabs are measured from their text.
    int fixedWidth_ = 96;
    int fixedHeight_ = 0; // 0: from the font
    int padX_ = 6;
    int padY_ = 3;
    HFONT font_ = nullptr;
    bool focus_ = false;
    HANDLE imageList_ = nullptr;
    HWND tooltips_ = nullptr;
    DWORD extended_ = 0;
};

// A height set by TCM_SETITEMSIZE wins over the font. Otherwise a font 13 pixels high with the
// default padding gives 13 + 2 * 3 + 1 = 20.
int TabControl::ItemHeight() const {
    if (fixedHeight_ > 0)
        return fixedHeight_;
    return detail::Metrics(font_).tmHeight + 2 * padY_ + 1;
}

// A label 40 pixels wide with the default padding gives 40 + 2 * 6 = 52, and 52 + 16 + 6 = 74 with
// an icon. TCS_FIXEDWIDTH skips both the measuring and the minimum.
int TabControl::TabWidth(const Tab& tab) const {
    if (StyleNow() & TCS_FIXEDWIDTH)
        return fixedWidth_;
    // Measured as drawn: the label's prefix marks take no room.
    int width = detail::LabelExtent(font_, tab.text).cx + 2 * padX_;
    if (tab.image >= 0 && imageList_ != nullptr)
        width += 16 + padX_;
    // Zero is a valid minimum set by the caller; a negative value selects the default, 18 with
    // padding 6.
    const int minimum = minWidth_ >= 0 ? minWidth_ : 2 * padX_ + 6;
    return std::max(width, minimum);
}

// Works in two passes: the first gives each tab its x range and row, the second turns rows into
// vertical positions. It depends on the style, font, padding, image list and client width, so a
// change to one of them makes the old rectangles wrong.
void TabControl::Layout() {
    const RECT client = Client();
    const int height = ItemHeight();
    const bool buttons = Buttons();
    const int start = buttons ? 0 : kTabInset;
    const int limit = static_cast<int>(client.right) - (buttons ? 0 : kTabInset);
    const bool multiline = (StyleNow() & TCS_MULTILINE) != 0;
    int x = start;
    int row = 0;
    for (auto& tab : tabs_) {
        const int width = TabWidth(tab);
        // The test x > start keeps a tab wider than the whole control on its row instead of
        // leaving an empty row before it. In a client 200 wide, tabs of 90, 90 and 60 start at 2,
        // 92 and then 182; 182 + 60 passes the limit of 198, so the third begins row 1.
        if (multiline && x > start && x + width > limit) {
            x = start;
            ++row;
        }
        tab.row = row;
        tab.rect = RECT{x, 0, x + width, height};
        x += width + (buttons ? kButtonGap : 0);
    }
    // Rows are stacked from the top; the tabs of a row sit at its height.
    const int rowStep = height + (buttons ? kButtonGap : 0);
    for (auto& tab : tabs_) {
        // With a height of 20, row 1 starts at 2 + 20 = 22 for tabs and at 20 + 3 = 23 for
        // buttons.
        const int top = (buttons ? 0 : kTabInset) + tab.row * rowStep;
        tab.rect.top = top;
        tab.rect.bottom = top + height;
    }
}

// Reads the row numbers the last Layout stored, so callers lay out first. An empty control counts
// as one row, which makes AdjustRect reserve the strip before there are tabs.
int TabControl::Rows() const {
    int rows = tabs_.empty() ? 1 : 0;
    for (const auto& tab : tabs_)
        rows = std::max(rows, tab.row + 1);
    return rows;
}

// Returns the index of the tab under a client point, or -1. The flags pointer is written without a
// check and must not be null.
int TabControl::HitTest(POINT pt, UINT* flags) {
    Layout();
    *flags = TCHT_NOWHERE;
    for (int i = 0; i < Count(); ++i) {
        // PtInRect leaves out the right and bottom edges, so the border between two touching tabs
        // belongs to the right one.
        if (::PtInRect(&tabs_[i].rect, pt)) {
            const bool icon = tabs_[i].image >= 0 && imageList_ != nullptr &&
                              pt.x < tabs_[i].rect.left + padX_ + 16;
            *flags = icon ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
            return i;
        }
    }
    return -1;
}

// Converts between the window rectangle and the display area under the tabs. With one row 20 high
// the band is 22, so a 380 by 200 window gives {4, 24, 376, 196}. The larger direction applies the
// same amounts with opposite signs and undoes this exactly while the row count stays the same.
void TabControl::AdjustRect(bool larger, RECT* rect) {
    Layout();
    const int rows = Rows();
    if (Buttons()) {
        const int band = rows * (ItemHeight() + kButtonGap);
        rect->top += larger ? -band : band;
        return;
    }
    const int band = kTabInset + rows * ItemHeight();
    if (larger) {
        rect->left -= 4;
        rect->right += 4;
        rect->bottom += 4;
        rect->top -= band + 2;
    } else {
        rect->left += 4;
        rect->right -= 4;
        rect->bottom -= 4;
        rect->top += band + 2;
    }
}

// Returns true when the selection moved. cur_ still holds the old index during TCN_SELCHANGING and
// already holds the new one during TCN_SELCHANGE, so the parent can read either with
// TCM_GETCURSEL. Picking the current tab sends nothing.
bool TabControl::Choose(int index) {
    if (!Valid(index) || index == cur_)
        return false;
    if (detail::SendNotify(hwnd, TCN_SELCHANGING) != 0)
        return false;
    // The parent's handler may have deleted tabs while it was asked, so the index is checked again
    // before it is stored.
    if (!Valid(index))
        return false;
    cur_ = index;
    focusItem_ = index;
    detail::Redraw(hwnd);
    detail::SendNotify(hwnd, TCN_SELCHANGE);
    return true;
}

void TabControl::Key(UINT vk) {
    NMTCKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(vk);
    detail::SendNotify(hwnd, &nm.hdr, TCN_KEYDOWN);
    // Read after TCN_KEYDOWN has been sent, so a change the parent makes in its handler counts.
    // Buttons step from the focus, plain tabs from the selection.
    const int from = Buttons() ? focusItem_ : cur_;
    int to = from;
    switch (vk) {
    case VK_LEFT:
    case VK_UP:
        to = from - 1;
        break;
    case VK_RIGHT:
    case VK_DOWN:
        to = from + 1;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = Count() - 1;
        break;
    case VK_SPACE:
    case VK_RETURN:
        // Buttons separate moving from choosing: the arrows move the focus, and space or return
        // selects the focused button.
        if (Buttons() && Valid(focusItem_))
            Choose(focusItem_);
        return;
    default:
        return;
    }
    // Must come before the clamp, whose upper bound would be -1 and lie below the lower one.
    if (Count() == 0)
        return;
    // Moves stop at the ends without wrapping. With nothing selected, from is -1, and both left
    // (-2) and right (0) end at tab 0.
    to = std::clamp(to, 0, Count() - 1);
    if (Buttons()) {
        focusItem_ = to;
        detail::Redraw(hwnd);
    } else {
        Choose(to);
    }
}

void TabControl::Paint(HDC hdc) {
    Layout();
    const RECT client = Client();
    const detail::FontSelection font(hdc, detail::FontOr(font_));
    ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
    if (!Buttons()) {
        // Takes the display area and gives back the 4 and 2 pixel margins, which leaves the pane's
        // top edge directly under the last row of tabs.
        RECT pane = client;
        AdjustRect(false, &pane);
        pane.left -= 4;
        pane.right += 4;
        pane.bottom += 4;
        pane.top -= 2;
        ::DrawEdge(hdc, &pane, EDGE_RAISED, BF_RECT);
    }
    ::SetBkMode(hdc, TRANSPARENT);
    ::SetTextColor(hdc, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // The selected tab is drawn last, over its neighbours.
    std::vector<int> order;
    for (int i = 0; i < Count(); ++i)
        if (i != cur_)
            order.push_back(i);
    if (Valid(cur_))
        order.push_back(cur_);
    for (int i : order) {
        const Tab& tab = tabs_[i];
        const bool selected = i == cur_;
        RECT rect = tab.rect;
        // The parent gets the rectangle as laid out, without the growth of a selected tab, and
        // draws everything in it; the continue skips edges, text and focus ring.
        if (StyleNow() & TCS_OWNERDRAWFIXED) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_TAB;
            dis.CtlID = static_cast<UINT>(detail::ControlId(hwnd));
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = selected ? ODS_SELECTED : 0;
            dis.hwndItem = hwnd;
            dis.hDC = hdc;
            dis.rcItem = rect;
            dis.itemData = static_cast<ULONG_PTR>(tab.data);
            detail::AskOwner(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, &dis);
            continue;
        }
        if (Buttons()) {
            RECT edge = rect;
            const bool pressed = selected || (tab.state & TCIS_BUTTONPRESSED);
            if (pressed)
                ::FillRect(hdc, &edge, ::GetSysColorBrush(COLOR_3DLIGHT));
            ::DrawEdge(hdc, &edge, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            // Moves the label one pixel down and right with the sunken edge; the edge itself was
            // drawn from the copy taken before.
            if (pressed)
                ::OffsetRect(&rect, 1, 1);
        } else {
            // The selected tab grows over its neighbours and one pixel down into the pane's top
            // edge. Filling that area erases the line between them, so tab and pane look joined.
            if (selected) {
                rect.left -= kTabInset;
                rect.right += kTabInset;
                rect.top -= kTabInset;
                rect.bottom += 1;
                ::FillRect(hdc, &rect, ::GetSysColorBrush(COLOR_BTNFACE));
            }
            RECT edge = rect;
            ::DrawEdge(hdc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        }
        if (tab.state & TCIS_HIGHLIGHTED) {
            RECT inner = rect;
            ::InflateRect(&inner, -2, -2);
            ::FillRect(hdc, &inner, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        // DrawText handles prefix marks here, so "&&" shows as one ampersand. TabWidth measures
        // the label the same way, and the two have to stay in step.
        RECT text = rect;
        ::DrawTextW(hdc, tab.text.c_str(), static_cast<int>(tab.text.size()), &text,
                    DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        const bool focusHere = focus_ && (Buttons() ? i == focusItem_ : selected);
        if (focusHere && !(StyleNow() & TCS_FOCUSNEVER)) {
            RECT ring = rect;
            ::InflateRect(&ring, -3, -3);
            ::DrawFocusRect(hdc, &ring);
        }
    }
}

LRESULT TabControl::Handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto painted = detail::PaintMessage(h, message, wParam, [this](HDC hdc) { Paint(hdc); }))
        return *painted;
    switch (message) {
    case TCM_GETITEMCOUNT:
        return Count();
    case TCM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const TCITEMW*>(lParam);
        if (in == nullptr || static_cast<int>(wParam) < 0)
            return -1;
        Tab tab;
        if ((in->mask & TCIF_TEXT) && in->pszText != nullptr)
            tab.text = in->pszText;
        if (in->mask & TCIF_IMAGE)
            tab.image = in->iImage;
        if (in->mask & TCIF_PARAM)
            tab.data = in->lParam;
        if (in->mask & TCIF_STATE)
            tab.state = in->dwState & in->dwStateMask;
        // A position past the end appends, and the index actually used is what the caller gets
        // back.
        const int index = std::min(static_cast<int>(wParam), Count());
        tabs_.insert(tabs_.begin() + index, std::move(tab));
        // Keeps both indexes on the same tabs as before: after an insertion at 0, a selection of 1
        // becomes 2.
        detail::FollowInsert(cur_, index);
        detail::FollowInsert(focusItem_, index);
        // The first tab of an empty control becomes the selected one.
        if (Count() == 1) {
            cur_ = 0;
            focusItem_ = 0;
        }
        Changed();
        return index;
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
        const int index = static_cast<int>(wParam);
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (item == nullptr || !Valid(index))
            return FALSE;
        Tab& tab = tabs_[index];
        if (message == TCM_GETITEMW) {
            if (item->mask & TCIF_TEXT)
                detail::CopyText(tab.text, item->pszText, item->cchTextMax);
            if (item->mask & TCIF_IMAGE)
                item->iImage = tab.image;
            if (item->mask & TCIF_PARAM)
                item->lParam = tab.data;
            if (item->mask & TCIF_STATE)
                item->dwState = tab.state & item->dwStateMask;
            return TRUE;
        }
        // A null text pointer leaves the old label in place, even with TCIF_TEXT set.
        if ((item->mask & TCIF_TEXT) && item->pszText != nullptr)
            tab.text = item->pszText;
        if (item->mask & TCIF_IMAGE)
            tab.image = item->iImage;
        if (item->mask & TCIF_PARAM)
            tab.data = item->lParam;
        // Replaces the bits named in the mask and keeps the others: state 1 with mask 2 and new
        // value 2 becomes 3.
        if (item->mask & TCIF_STATE)
            tab.state = (tab.state & ~item->dwStateMask) | (item->dwState & item->dwStateMask);
        Changed();
        return TRUE;
    }
    case TCM_DELETEITEM: {
        const int index = static_cast<int>(wParam);
        if (!Valid(index))
            return FALSE;
        tabs_.erase(tabs_.begin() + index);
        // cur_ has to be updated before focusItem_, which falls back to the new value of cur_.
        // Deleting a tab that is both selected and focused thus leaves both at -1.
        detail::FollowErase(cur_, index, -1);
        // The focus of a deleted tab goes to the selection.
        detail::FollowErase(focusItem_, index, cur_);
        Changed();
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        tabs_.clear();
        cur_ = -1;
        focusItem_ = -1;
        Changed();
        return TRUE;
    case TCM_GETCURSEL:
        return cur_;
    case TCM_SETCURSEL: {
        const int index = static_cast<int>(wParam);
        if (!Valid(index))
            return -1;
        const int previous = cur_;
        // A selection made by program sends no notifications, unlike Choose. The positions do not
        // depend on the selection, so a redraw is enough.
        cur_ = index;
        focusItem_ = index;
        detail::Redraw(hwnd);
        return previous;
    }
    case TCM_GETCURFOCUS:
        return focusItem_;
    case TCM_SETCURFOCUS: {
        const int index = static_cast<int>(wParam);
        if (!Valid(index))
            return 0;
        // Buttons can hold the focus without being selected. For plain tabs the two go together,
        // so this is a real choice that the parent may refuse.
        if (Buttons()) {
            focusItem_ = index;
            detail::Redraw(hwnd);
        } else {
            Choose(index);
        }
        return 0;
    }
    case TCM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr || !Valid(static_cast<int>(wParam)))
            return FALSE;
        Layout();
        *rect = tabs_[wParam].rect;
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        return HitTest(info->pt, &info->flags);
    }
    case TCM_ADJUSTRECT:
        if (lParam != 0)
            AdjustRect(wParam != 0, reinterpret_cast<RECT*>(lParam));
        return 0;
    case TCM_SETMINTABWIDTH: {
        // Reports the minimum in force, so the caller sees 18 and not the -1 that stands for the
        // default.
        const int previous = minWidth_ >= 0 ? minWidth_ : 2 * padX_ + 6;
        minWidth_ = static_cast<int>(lParam);
        Changed();
        return previous;
    }
    case TCM_SETITEMSIZE: {
        // ItemHeight must be read before fixedHeight_ changes, or the caller would get the new
        // height back as the old one.
        const LRESULT previous =
            MAKELONG(static_cast<WORD>(fixedWidth_), static_cast<WORD>(ItemHeight()));
        // A zero half leaves that dimension as it was, so a caller can set the height alone.
        if (LOWORD(lParam) > 0)
            fixedWidth_ = LOWORD(lParam);
        if (HIWORD(lParam) > 0)
            fixedHeight_ = HIWORD(lParam);
        Changed();
        return previous;
    }
    case TCM_SETPADDING:
        padX_ = LOWORD(lParam);
        padY_ = HIWORD(lParam);
        Changed();
        return 0;
    case TCM_GETROWCOUNT:
        Layout();
        return Rows();
    case TCM_SETITEMEXTRA:
        return wParam <= sizeof(LPARAM) && tabs_.empty() ? TRUE : FALSE;
    case TCM_DESELECTALL:
        for (auto& tab : tabs_)
            tab.state &= ~TCIS_BUTTONPRESSED;
        detail::Redraw(hwnd);
        return 0;
    case TCM_HIGHLIGHTITEM:
        if (!Valid(static_cast<int>(wParam)))
            return FALSE;
        if (LOWORD(lParam) != 0)
            tabs_[wParam].state |= TCIS_HIGHLIGHTED;
        else
            tabs_[wParam].state &= ~TCIS_HIGHLIGHTED;
        detail::Redraw(hwnd);
        return TRUE;
    case TCM_SETIMAGELIST: {
        HANDLE previous = imageList_;
        imageList_ = reinterpret_cast<HANDLE>(lParam);
        // Icons add to the width of tabs that have an image, so setting or removing the list moves
        // the tabs after them.
        Changed();
        return reinterpret_cast<LRESULT>(previous);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(imageList_);
    case TCM_SETTOOLTIPS:
        tooltips_ = reinterpret_cast<HWND>(wParam);
        return 0;
    case TCM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(tooltips_);
    case TCM_SETEXTENDEDSTYLE:
        return detail::SetMaskedBits(extended_, wParam, lParam);
    case TCM_GETEXTENDEDSTYLE:
        return extended_;

    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        // Without the redraw flag the new layout waits; queries such as TCM_GETITEMRECT run Layout
        // themselves and already use the new font.
        if (LOWORD(lParam) != 0)
            Changed();
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        Changed();
        return 0;
    case WM_STYLECHANGED:
        // TCS_BUTTONS, TCS_MULTILINE and TCS_FIXEDWIDTH all feed into Layout.
        Changed();
        return 0;
    case WM_ENABLE:
        detail::Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Asks a dialog to leave the arrow keys to the control instead of using them to move
        // between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        focus_ = true;
        detail::Redraw(hwnd);
        return 0;
    case WM_KILLFOCUS:
        focus_ = false;
        detail::Redraw(hwnd);
        return 0;
    case WM_LBUTTONDOWN: {
        UINT flags = 0;
        // The tab is found before SetFocus, which can run other windows' handlers; Choose checks
        // the index again afterwards.
        const int index = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        if (!(StyleNow() & TCS_FOCUSNEVER) && ::GetFocus() != hwnd)
            ::SetFocus(hwnd);
        if (index >= 0)
            Choose(index);
        return 0;
    }
    case WM_LBUTTONUP:
        detail::SendNotify(hwnd, NM_CLICK);
        return 0;
    case WM_RBUTTONUP:
        detail::SendNotify(hwnd, NM_RCLICK);
        return 0;
    case WM_KEYDOWN:
        Key(static_cast<UINT>(wParam));
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(h, message, wParam, lParam);
}

} // namespace

// Has to run before a window of this class can be created. The redraw styles repaint the whole
// control when its size changes.
void RegisterTabControlClass() {
    detail::RegisterControlClass(WC_TABCONTROLW,
                                 CS_DBLCLKS | CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW,
                                 detail::StateProc<TabControl>);
}

} // namespace zk3x::controls
