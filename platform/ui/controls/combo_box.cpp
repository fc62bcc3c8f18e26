/*
 * Implements a drop-down list combo box as two windows: a field with an arrow button, painted
 * here, and a popup list box that stores the items. Most CB_ messages are handed to the list as
 * their LB_ counterparts through ToList. While the list is closed its selection is the combo
 * box's; while it is down, sel_ keeps the valid selection until Finish accepts or drops the list's
 * choice. The list reports through WM_COMMAND and ComboListFinished, and the combo box turns this
 * into CBN_ notifications for its parent. The window itself is kept at field height, and a height
 * given to it is stored for the list.
 */
#include "platform/ui/controls/combo_box.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"

#include <algorithm>
#include <string>

namespace zk3x::controls {

namespace {

// The list's identifier, as Windows gives it.
constexpr int kListId = 1000;

// State and message handling of one combo box. Drop and Finish are the only places that change
// dropped, and they keep the list's visibility, the mouse capture and sel_ in step with it.
class ComboBox final : public detail::ControlState {
public:
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Finish(bool accept);

    // Made in Create and destroyed in WM_DESTROY; null before and after, when ToList answers
    // CB_ERR.
    HWND list = nullptr;

    RECT FieldRect() const;
    RECT ButtonRect() const;
    bool dropped = false;

private:
    bool OwnerDraw() const {
        return (StyleNow() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    }
    // Owner-drawn items without CBS_HASSTRINGS are plain values, so there is no text to show or to
    // search.
    bool HasStrings() const { return !OwnerDraw() || (StyleNow() & CBS_HASSTRINGS) != 0; }
    // CB_ERR and LB_ERR are both -1, so results can be compared with either and returned to the
    // caller unchanged.
    LRESULT ToList(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return list != nullptr ? ::SendMessageW(list, message, wParam, lParam) : CB_ERR;
    }
    int Count() const { return static_cast<int>(ToList(LB_GETCOUNT)); }
    // While the list is down its own selection can be a choice not yet accepted, so sel_ answers
    // instead.
    int Current() const { return dropped ? sel_ : static_cast<int>(ToList(LB_GETCURSEL)); }
    std::wstring ItemText(int index) const;
    void Notify(WORD code) { detail::SendCommand(hwnd, code); }

    void Create(const CREATESTRUCTW* cs);
    // The 6 is the inset of 3 pixels above and below that FieldRect takes off again.
    int FieldHeight() const { return fieldItemHeight_ + 6; }
    void FitHeight();
    void Drop(bool byMouse);
    // Moves to another item as the user does (keyboard), with CBN_SELCHANGE.
    void Choose(int index);
    void Key(UINT vk, bool alt);
    void Char(wchar_t ch);
    void Paint(HDC hdc);

    int sel_ = -1; // the selection while the list is down
    // Height of field and list together, as given at creation or by a later resize.
    int dropHeight_ = 100;
    // Least width of the dropped list; 0 leaves it as wide as the combo box.
    int droppedWidth_ = 0;
    int fieldItemHeight_ = 15;
    // Set once the owner or CB_SETITEMHEIGHT has fixed the field height; a new font then no longer
    // changes it.
    bool customFieldHeight_ = false;
    HFONT font_ = nullptr;
    bool focus_ = false;
    bool extendedUI_ = false;
    bool holding_ = false; // the mouse is captured from the press that dropped the list
};

std::shared_ptr<ComboBox> Find(HWND hwnd) {
    return detail::StateOf<ComboBox>(hwnd);
}

// Fetches an item's text from the list, or an empty string for a bad index or items without
// strings.
std::wstring ComboBox::ItemText(int index) const {
    const LRESULT length = ToList(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR || !HasStrings())
        return {};
    // LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes, so \"Red\" needs 4
    // characters here and is cut back to 3 below.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ToList(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Runs once, from WM_CREATE: notes the dropped height, makes the hidden list with the matching
// styles and settles the field height, which the caller then applies with FitHeight.
void ComboBox::Create(const CREATESTRUCTW* cs) {
    dropHeight_ = cs->cy;
    fieldItemHeight_ = detail::Metrics(font_).tmHeight + 2;
    const DWORD style = StyleNow();
    DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_COMBOBOX | LBS_NOTIFY;
    if (style & CBS_SORT)
        listStyle |= LBS_SORT;
    if (style & CBS_OWNERDRAWFIXED)
        listStyle |= LBS_OWNERDRAWFIXED;
    if (style & CBS_OWNERDRAWVARIABLE)
        listStyle |= LBS_OWNERDRAWVARIABLE;
    if (style & CBS_HASSTRINGS)
        listStyle |= LBS_HASSTRINGS;
    if (style & CBS_DISABLENOSCROLL)
        listStyle |= LBS_DISABLENOSCROLL;
    if (style & CBS_NOINTEGRALHEIGHT)
        listStyle |= LBS_NOINTEGRALHEIGHT;
    // A popup rather than a child, so that the list can reach beyond the combo box and its parent.
    // The size is provisional; Drop sets the real one.
    list = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kComboListClass, L"", listStyle, 0,
                             0, std::max(cs->cx, 1), std::max(cs->cy, 1), hwnd, nullptr,
                             cs->hInstance, nullptr);
    if (list != nullptr) {
        // The identifier is set afterwards because for a popup the menu argument of
        // CreateWindowExW means a menu, not an identifier.
        detail::AttachListToCombo(list, hwnd);
        ::SetWindowLongPtrW(list, GWLP_ID, kListId);
    }
    if (style & CBS_OWNERDRAWFIXED) {
        // The owner also measures the field (item -1).
        MEASUREITEMSTRUCT mis{};
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = static_cast<UINT>(detail::ControlId(hwnd));
        mis.itemID = static_cast<UINT>(-1);
        mis.itemWidth = static_cast<UINT>(cs->cx);
        mis.itemHeight = static_cast<UINT>(fieldItemHeight_);
        detail::AskOwner(::GetParent(hwnd), WM_MEASUREITEM, mis.CtlID, &mis);
        // An answer of 0 keeps the height taken from the font.
        if (mis.itemHeight > 0) {
            fieldItemHeight_ = static_cast<int>(mis.itemHeight);
            customFieldHeight_ = true;
        }
    }
}

// Brings the window to field height. The size it asks for equals FieldHeight, so
// WM_WINDOWPOSCHANGING does not take it for a new dropped height.
void ComboBox::FitHeight() {
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    if (rect.bottom - rect.top != FieldHeight())
        ::SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, FieldHeight(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT ComboBox::ButtonRect() const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const int edge = 2;
    const int width = ::GetSystemMetrics(SM_CXVSCROLL);
    // For a client width of 100 and a scroll bar width of 17 the button runs from 81 to 98. In a
    // very narrow window the left side stops at the edge instead of passing it.
    return RECT{std::max<LONG>(client.left + edge, client.right - edge - width), client.top + edge,
                client.right - edge, client.bottom - edge};
}

RECT ComboBox::FieldRect() const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const RECT button = ButtonRect();
    return RECT{client.left + 3, client.top + 3, button.left - 1, client.bottom - 3};
}

// Opens the list; does nothing if it is already down. With byMouse the press goes on as a drag
// into the list.
void ComboBox::Drop(bool byMouse) {
    if (dropped || list == nullptr)
        return;
    // Sent before anything is measured, so an owner that fills the list in this notification gets
    // a list of the right size.
    Notify(CBN_DROPDOWN);
    sel_ = static_cast<int>(ToList(LB_GETCURSEL));
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    const int width = std::max<int>(droppedWidth_, window.right - window.left);
    // An empty list still opens one row high.
    const int count = std::max(Count(), 1);
    const int itemHeight = static_cast<int>(std::max<LRESULT>(ToList(LB_GETITEMHEIGHT, 0), 1));
    // With dropHeight_ 100, a field of 21 and items of 15, 79 pixels remain. Whole rows make that
    // (77 / 15) * 15 + 2 = 77, and three items need only 47. The 2 is the list's border.
    int height = std::max(dropHeight_ - FieldHeight(), itemHeight + 2);
    if ((StyleNow() & CBS_NOINTEGRALHEIGHT) == 0)
        height = std::max(1, (height - 2) / itemHeight) * itemHeight + 2;
    height = std::min(height, count * itemHeight + 2);
    int y = window.bottom;
    const int screen = ::GetSystemMetrics(SM_CYSCREEN);
    // The list flips above the field when it would pass the bottom of the screen, but only if it
    // fits there.
    if (screen > 0 && y + height > screen && window.top - height >= 0)
        y = window.top - height;
    ::SetWindowPos(list, HWND_TOPMOST, window.left, y, width, height,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (sel_ >= 0)
        ToList(LB_SETCARETINDEX, static_cast<WPARAM>(sel_));
    dropped = true;
    detail::BeginDropTracking(list, byMouse);
    if (byMouse) {
        // The capture stays with the combo box until the button is released, and Handle passes the
        // mouse on to the list meanwhile.
        holding_ = true;
        ::SetCapture(hwnd);
    }
    detail::Redraw(hwnd);
}

// Closes the list. With accept the list's choice becomes the selection; otherwise the one from
// before is restored. The parent hears CBN_SELCHANGE only for a real change, then CBN_SELENDOK or
// CBN_SELENDCANCEL, then CBN_CLOSEUP.
void ComboBox::Finish(bool accept) {
    if (!dropped)
        return;
    // Both flags are cleared before the capture is released: that sends WM_CAPTURECHANGED, which
    // would otherwise call Finish again and cancel.
    dropped = false;
    holding_ = false;
    if (::GetCapture() == hwnd)
        ::ReleaseCapture();
    detail::EndDropTracking(list);
    ::ShowWindow(list, SW_HIDE);
    const int chosen = static_cast<int>(ToList(LB_GETCURSEL));
    if (accept && chosen != sel_ && chosen >= 0) {
        sel_ = chosen;
        // The list tells the combo box as it tells any owner.
        detail::SendCommand(list, LBN_SELCHANGE, hwnd);
    } else if (!accept) {
        // Undoes whatever highlight the list was left with, since a closed combo box reads its
        // selection straight from the list.
        ToList(LB_SETCURSEL, static_cast<WPARAM>(sel_));
    }
    Notify(accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    Notify(CBN_CLOSEUP);
    detail::Redraw(hwnd);
}

void ComboBox::Choose(int index) {
    const int count = Count();
    if (count == 0)
        return;
    // Callers may pass any index, such as current - page; here it becomes the nearest valid one.
    index = std::clamp(index, 0, count - 1);
    if (index == Current())
        return;
    ToList(LB_SETCURSEL, static_cast<WPARAM>(index));
    // Moving sel_ along makes a keyboard choice final at once: a later Escape does not take it
    // back, and Finish does not report it a second time.
    if (dropped)
        sel_ = index;
    // LB_SETCURSEL notifies nobody, so the message is sent here; the WM_COMMAND branch of Handle
    // redraws and passes it on as CBN_SELCHANGE.
    detail::SendCommand(list, LBN_SELCHANGE, hwnd);
}

// Keys that open or close the list are tested first; what is left moves the selection, whether the
// list is up or down.
void ComboBox::Key(UINT vk, bool alt) {
    // With the list down, movement starts from the item highlighted in it, which can differ from
    // sel_.
    const int current = dropped ? static_cast<int>(ToList(LB_GETCURSEL)) : Current();
    const int page = 8;
    if (dropped && (vk == VK_RETURN || vk == VK_F4 || (alt && (vk == VK_UP || vk == VK_DOWN)))) {
        Finish(true);
        return;
    }
    if (dropped && vk == VK_ESCAPE) {
        Finish(false);
        return;
    }
    if (!dropped && (vk == VK_F4 || (alt && (vk == VK_UP || vk == VK_DOWN)) ||
                     (extendedUI_ && vk == VK_DOWN))) {
        Drop(false);
        return;
    }
    switch (vk) {
    case VK_UP:
    case VK_LEFT:
        // Without a selection the arrow keys pick the first item. At the top, current - 1 is
        // clamped back to 0 and nothing is sent.
        Choose(current < 0 ? 0 : current - 1);
        break;
    case VK_DOWN:
    case VK_RIGHT:
        Choose(current < 0 ? 0 : current + 1);
        break;
    case VK_PRIOR:
        Choose(current - page);
        break;
    case VK_NEXT:
        Choose(current + page);
        break;
    case VK_HOME:
        Choose(0);
        break;
    case VK_END:
        Choose(Count() - 1);
        break;
    default:
        break;
    }
}

// Jumps to the next item that begins with the typed character. The search starts after the current
// item and wraps round, so typing a letter again steps through all its items.
void ComboBox::Char(wchar_t ch) {
    // Enter, Escape, Tab and Backspace also arrive as characters, below the space.
    if (ch < L' ' || !HasStrings())
        return;
    const wchar_t prefix[2] = {ch, L'\0'};
    const LRESULT found =
        ToList(LB_FINDSTRING, static_cast<WPARAM>(Current()), reinterpret_cast<LPARAM>(prefix));
    if (found != LB_ERR)
        Choose(static_cast<int>(found));
}

// Draws edge, button and field. The item shown is Current(), so it does not follow the highlight
// while the list is down.
void ComboBox::Paint(HDC hdc) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const bool enabled = ::IsWindowEnabled(hwnd) != FALSE;
    const detail::FontSelection font(hdc, detail::FontOr(font_));
    HBRUSH brush = detail::ControlColors(hwnd, ::GetParent(hwnd),
                                         enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, hdc,
                                         enabled ? COLOR_WINDOW : COLOR_BTNFACE, COLOR_WINDOWTEXT);
    // Read back after ControlColors, because the parent may have chosen other colours in its
    // answer.
    const COLORREF text = ::GetTextColor(hdc);
    const COLORREF back = ::GetBkColor(hdc);
    ::FillRect(hdc, &client, brush);
    RECT edge = client;
    ::DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);

    RECT button = ButtonRect();
    ::FillRect(hdc, &button, ::GetSysColorBrush(COLOR_BTNFACE));
    RECT frame = button;
    if (dropped)
        ::FrameRect(hdc, &frame, ::GetSysColorBrush(COLOR_BTNSHADOW));
    else
        ::DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    // The arrow: a small triangle pointing down.
    {
        // The arrow moves one pixel right and down while the list is open, so the button looks
        // pressed.
        const int cx = (button.left + button.right) / 2 + (dropped ? 1 : 0);
        const int cy = (button.top + button.bottom) / 2 + (dropped ? 1 : 0);
        HPEN pen =
            ::CreatePen(PS_SOLID, 1, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        HGDIOBJ oldPen = ::SelectObject(hdc, pen);
        // LineTo leaves out its end point, so the rows are 7, 5, 3 and 1 pixels wide.
        for (int i = 0; i < 4; ++i) {
            ::MoveToEx(hdc, cx - 3 + i, cy - 1 + i, nullptr);
            ::LineTo(hdc, cx + 4 - i, cy - 1 + i);
        }
        ::SelectObject(hdc, oldPen);
        ::DeleteObject(pen);
    }

    const RECT field = FieldRect();
    const int current = Current();
    // While the list is down the highlight is shown there, not in the field.
    const bool highlight = focus_ && !dropped;
    if (OwnerDraw()) {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(detail::ControlId(hwnd));
        // Without a selection the owner gets item -1 and must be ready to draw an empty field.
        dis.itemID = static_cast<UINT>(current);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                        (enabled ? 0 : ODS_DISABLED);
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = field;
        dis.itemData = current >= 0 ? static_cast<ULONG_PTR>(ToList(LB_GETITEMDATA, current)) : 0;
        detail::AskOwner(::GetParent(hwnd), WM_DRAWITEM, dis.CtlID, &dis);
    } else {
        detail::SetItemColors(hdc, text, back, enabled, highlight);
        // The whole field is filled first, with no text, so that the highlight also covers the 2
        // pixels left of the label.
        const std::wstring label = current >= 0 ? ItemText(current) : std::wstring();
        RECT area = field;
        ::ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
        area.left += 2;
        ::DrawTextW(hdc, label.c_str(), static_cast<int>(label.size()), &area,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        if (highlight)
            ::DrawFocusRect(hdc, &field);
    }
}

// Answers every message once the state exists. Painting is tried first; what no branch takes goes
// to DefWindowProcW.
LRESULT ComboBox::Handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto painted = detail::PaintMessage(h, message, wParam, [this](HDC hdc) { Paint(hdc); }))
        return *painted;
    switch (message) {
    case WM_CREATE:
        Create(reinterpret_cast<const CREATESTRUCTW*>(lParam));
        FitHeight();
        return 0;
    case WM_DESTROY:
        if (list != nullptr) {
            // Cleared before the list is destroyed, so that messages arriving during the
            // destruction no longer reach a dying window.
            HWND l = list;
            list = nullptr;
            ::DestroyWindow(l);
        }
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // A height given to the window is the height of the dropped list.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Setting the height to 150 with a field of 21 stores 150 for the list and leaves the
        // window at 21. A height equal to the field's changes nothing, which lets FitHeight
        // through.
        if (pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 && pos->cy != FieldHeight()) {
            dropHeight_ = pos->cy;
            pos->cy = FieldHeight();
        }
        return ::DefWindowProcW(h, message, wParam, lParam);
    }

    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        const LRESULT index = message == CB_ADDSTRING ? ToList(LB_ADDSTRING, 0, lParam)
                                                      : ToList(LB_INSERTSTRING, wParam, lParam);
        // Closed, the list adjusts its own selection; sel_ is a copy and has to be kept on its
        // item separately.
        if (dropped && index >= 0)
            detail::FollowInsert(sel_, static_cast<int>(index));
        detail::Redraw(hwnd);
        return index;
    }
    case CB_DELETESTRING: {
        const LRESULT left = ToList(LB_DELETESTRING, wParam);
        // Read back from the list, because the deleted item may have been the selected one or
        // stood before it.
        if (dropped)
            sel_ = static_cast<int>(ToList(LB_GETCURSEL));
        detail::Redraw(hwnd);
        return left;
    }
    case CB_RESETCONTENT:
        ToList(LB_RESETCONTENT);
        sel_ = -1;
        detail::Redraw(hwnd);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(LB_GETCOUNT);
    case CB_GETCURSEL:
        return Current();
    case CB_SETCURSEL: {
        // A change made by the program sends no CBN_SELCHANGE. The index -1 clears the selection,
        // and the list answers LB_ERR for it as Windows does.
        const LRESULT result = ToList(LB_SETCURSEL, wParam);
        if (dropped)
            sel_ = static_cast<int>(ToList(LB_GETCURSEL));
        detail::Redraw(hwnd);
        return result;
    }
    case CB_GETLBTEXT:
        return ToList(LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(LB_GETTEXTLEN, wParam);
    case CB_GETITEMDATA:
        return ToList(LB_GETITEMDATA, wParam);
    case CB_SETITEMDATA:
        return ToList(LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING:
        return ToList(LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        const LRESULT found = ToList(LB_FINDSTRING, wParam, lParam);
        if (found == LB_ERR)
            return CB_ERR;
        ToList(LB_SETCURSEL, static_cast<WPARAM>(found));
        if (dropped)
            sel_ = static_cast<int>(found);
        detail::Redraw(hwnd);
        return found;
    }
    case CB_SHOWDROPDOWN:
        // Closing from the program accepts the highlighted item, unlike Escape or losing the
        // focus.
        if (wParam != 0)
            Drop(false);
        else
            Finish(true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr)
            return CB_ERR;
        ::GetWindowRect(hwnd, rect);
        rect->right = std::max<LONG>(rect->right, rect->left + droppedWidth_);
        // The rectangle covers field and list together, as if the list opened downwards, and uses
        // the stored height, not the one Drop fits to the items.
        rect->bottom = rect->top + std::max(dropHeight_, FieldHeight());
        return TRUE;
    }
    case CB_SETITEMHEIGHT: {
        const int height = static_cast<int>(lParam);
        if (height <= 0 || height > 255)
            return CB_ERR;
        // Item -1 means the field; other numbers go to the list.
        if (static_cast<int>(wParam) == -1) {
            fieldItemHeight_ = height;
            customFieldHeight_ = true;
            FitHeight();
            detail::Redraw(hwnd);
            return CB_OKAY;
        }
        return ToList(LB_SETITEMHEIGHT, wParam, MAKELPARAM(height, 0));
    }
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1)
            return fieldItemHeight_;
        return ToList(LB_GETITEMHEIGHT, wParam);
    case CB_SETEXTENDEDUI:
        extendedUI_ = wParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return extendedUI_ ? TRUE : FALSE;
    case CB_GETDROPPEDWIDTH: {
        RECT rect{};
        ::GetWindowRect(hwnd, &rect);
        return std::max<LONG>(droppedWidth_, rect.right - rect.left);
    }
    case CB_SETDROPPEDWIDTH:
        droppedWidth_ = static_cast<int>(wParam);
        return droppedWidth_;
    case CB_SETLOCALE:
        return ToList(LB_SETLOCALE, wParam);
    case CB_GETLOCALE:
        return ToList(LB_GETLOCALE);
    case CB_GETTOPINDEX:
        return ToList(LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
        return ToList(LB_SETTOPINDEX, wParam);
    case CB_GETHORIZONTALEXTENT:
        return ToList(LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT:
        return ToList(LB_SETHORIZONTALEXTENT, wParam);
    case CB_INITSTORAGE:
        return ToList(LB_INITSTORAGE, wParam, lParam);
    case CB_LIMITTEXT:
        return TRUE;
    // These need an edit control, which this combo box does not have, or a directory listing.
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
    case CB_DIR:
        return CB_ERR;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (info == nullptr)
            return FALSE;
        info->rcItem = FieldRect();
        info->rcButton = ButtonRect();
        info->stateButton = dropped ? STATE_SYSTEM_PRESSED : 0;
        info->hwndCombo = hwnd;
        // With no edit control the combo box names itself as the item window.
        info->hwndItem = hwnd;
        info->hwndList = list;
        return TRUE;
    }

    // The window text of a drop-down list is its current item.
    case WM_GETTEXT: {
        const int current = Current();
        const std::wstring text = current >= 0 ? ItemText(current) : std::wstring();
        return detail::CopyText(text, reinterpret_cast<wchar_t*>(lParam), static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH: {
        const int current = Current();
        return current >= 0 ? static_cast<LRESULT>(ItemText(current).size()) : 0;
    }
    case WM_SETTEXT: {
        // Setting the text selects the item that matches it exactly, searching from the top; an
        // unknown text leaves the selection as it is.
        const LRESULT found = ToList(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        if (found == LB_ERR)
            return CB_ERR;
        ToList(LB_SETCURSEL, static_cast<WPARAM>(found));
        detail::Redraw(hwnd);
        return TRUE;
    }

    // From the drop-down list.
    case WM_COMMAND:
        // Choose and Finish send this message too, so every change by the user reaches the parent
        // through this one place.
        if (list != nullptr && reinterpret_cast<HWND>(lParam) == list) {
            if (HIWORD(wParam) == LBN_SELCHANGE) {
                detail::Redraw(hwnd);
                Notify(CBN_SELCHANGE);
            } else if (HIWORD(wParam) == LBN_DBLCLK) {
                Notify(CBN_DBLCLK);
            }
            return 0;
        }
        return ::DefWindowProcW(h, message, wParam, lParam);
    // The list sends its colour, drawing, measuring and comparing questions to its owner, this
    // window; the real answers lie with the parent.
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
        if (HWND parent = ::GetParent(hwnd))
            return ::SendMessageW(parent, message, wParam, lParam);
        return 0;

    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        // A height fixed by the owner or the program outlives a change of font.
        if (!customFieldHeight_)
            fieldItemHeight_ = detail::Metrics(font_).tmHeight + 2;
        if (list != nullptr)
            ::SendMessageW(list, WM_SETFONT, wParam, 0);
        FitHeight();
        if (LOWORD(lParam) != 0)
            detail::Redraw(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_ENABLE:
        detail::Redraw(hwnd);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        // With the list down, a dialog must leave Enter and Escape to the combo box, or they would
        // press its default or cancel button instead of closing the list.
        if (dropped && msg != nullptr && msg->message == WM_KEYDOWN &&
            (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_SETFOCUS:
        focus_ = true;
        detail::Redraw(hwnd);
        Notify(CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Cleared before Finish redraws, so the field is not drawn highlighted once more.
        focus_ = false;
        if (dropped)
            Finish(false);
        detail::Redraw(hwnd);
        Notify(CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Taken before the list opens, because losing the focus closes it.
        if (::GetFocus() != hwnd)
            ::SetFocus(hwnd);
        // A click on the field while the list is open closes it without taking the highlighted
        // item. Double clicks count as presses, so quick clicks open and close in turn.
        if (dropped)
            Finish(false);
        else
            Drop(true);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (holding_ && list != nullptr) {
            // Until the press ends the list sees the mouse through the combo box.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::MapWindowPoints(hwnd, list, &at, 1);
            RECT inside{};
            ::GetClientRect(list, &inside);
            if (message == WM_MOUSEMOVE) {
                ::SendMessageW(list, WM_MOUSEMOVE, wParam, MAKELPARAM(at.x, at.y));
                return 0;
            }
            holding_ = false;
            // Releasing over an item lets the list choose it. Releasing elsewhere, as after a
            // plain click on the field, leaves the list open.
            if (::PtInRect(&inside, at))
                ::SendMessageW(list, WM_LBUTTONUP, wParam, MAKELPARAM(at.x, at.y));
            // Tested again because the release just passed on may have closed the list. If it is
            // still open, the list takes over the capture.
            if (dropped)
                ::SetCapture(list);
            return 0;
        }
        return 0;
    case WM_CAPTURECHANGED:
        if (holding_) {
            holding_ = false;
            // A capture that passes to the list is the normal handover; one lost to another window
            // cancels.
            if (dropped && reinterpret_cast<HWND>(lParam) != list)
                Finish(false);
        }
        return 0;
    case WM_KEYDOWN:
        Key(static_cast<UINT>(wParam), false);
        return 0;
    case WM_SYSKEYDOWN:
        // Other Alt combinations, Alt+F4 among them, keep their default meaning.
        if (wParam == VK_UP || wParam == VK_DOWN) {
            Key(static_cast<UINT>(wParam), true);
            return 0;
        }
        return ::DefWindowProcW(h, message, wParam, lParam);
    case WM_CHAR:
        Char(static_cast<wchar_t>(wParam));
        return 0;
    case WM_MOUSEWHEEL:
        if (!dropped) {
            // One item a notch.
            const int notches = detail::WheelNotches(wParam);
            // A positive count moves towards the first item; Choose stops at either end.
            if (notches != 0)
                Choose(Current() - notches);
        }
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(h, message, wParam, lParam);
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Done before the state handles its first message, so the window never gets scroll bars of its
    // own. Create gives the list WS_VSCROLL regardless.
    if (message == WM_NCCREATE) {
        // The scroll bars of a combo box's style are its list's; its own
        // frame keeps no room for them.
        const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE));
        if (style & (WS_VSCROLL | WS_HSCROLL))
            ::SetWindowLongW(hwnd, GWL_STYLE,
                             static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
    }
    return detail::StateProc<ComboBox>(hwnd, message, wParam, lParam);
}

} // namespace

namespace detail {
// Lets the list close its combo box, with or without taking the choice. A window without combo box
// state is ignored.
void ComboListFinished(HWND combo, bool accept) {
    if (auto state = Find(combo))
        state->Finish(accept);
}
} // namespace detail

void RegisterComboBoxClass() {
    // The list box classes come first because Create makes a list window as soon as a combo box is
    // created.
    RegisterListBoxClass();
    detail::RegisterControlClass(
        WC_COMBOBOXW, CS_DBLCLKS | CS_GLOBALCLASS | CS_VREDRAW | CS_HREDRAW, ComboBoxProc);
}

} // namespace zk3x::controls

// Works through the message, so the answer comes from the window procedure of the control itself.
BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
    if (info == nullptr)
        return FALSE;
    return static_cast<BOOL>(
        ::SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)));
}
