/*
 * Draws and runs the standard button window class: push buttons, check boxes, radio buttons, group
 * boxes and owner-drawn buttons, told apart by the type bits of the window style. ButtonProc keeps
 * a ButtonState per window; input goes through Press, SetPushed and Release, and a completed press
 * ends in Clicked, which updates the automatic types and then tells the parent. State changes are
 * sent as BM_ messages to the window itself, whose handlers store the value and call DrawNow. Both
 * DrawNow and WM_PAINT end in PaintButton, which picks the painter from the style.
 */
#include "platform/ui/controls/button.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>

namespace zk3x::controls {
namespace {

using namespace button;
using util::StateOf;
using util::StyleOf;

constexpr UINT kUpdateUiState = 0x0128;

// The part of a button that its window style does not hold. The font and image are handles given
// by the program; nothing here deletes them.
struct ButtonState : window::WindowExtension {
    // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; BM_SETCHECK reduces what it is given
    // to these before storing it.
    LRESULT check = BST_UNCHECKED;
    bool pushed = false;   // drawn pressed (BM_SETSTATE)
    // Stays true while a held mouse button is dragged off the control, whereas pushed then turns
    // false. Release does nothing unless this is set, so a stray button-up makes no click.
    bool tracking = false; // a press by mouse or space is under way
    // Tells which input began the press, so that mouse messages do not end a press made with
    // space, nor the key one made with the mouse.
    bool byKey = false;
    bool focus = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
};

DWORD TypeOf(DWORD style) {
    return style & BS_TYPEMASK;
}
bool IsCheckType(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}
bool IsRadioType(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}
// True for the types with a raised face, including check and radio types that carry BS_PUSHLIKE.
// PaintButton must ask this before IsCheckType and IsRadioType, since a push-like check box
// matches both.
bool LooksPushed(DWORD style) {
    const DWORD type = TypeOf(style);
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX ||
           ((IsCheckType(type) || IsRadioType(type)) && (style & BS_PUSHLIKE));
}

// ---- Painting ----

UINT TextFormat(DWORD style, bool centredByDefault) {
    UINT format = 0;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the two bits are compared as one value. With
    // neither set the default is the caller's: centred on a push face, left beside an indicator.
    switch (style & BS_CENTER) {
    case BS_LEFT:
        format |= DT_LEFT;
        break;
    case BS_RIGHT:
        format |= DT_RIGHT;
        break;
    case BS_CENTER:
        format |= DT_CENTER;
        break;
    default:
        format |= centredByDefault ? DT_CENTER : DT_LEFT;
        break;
    }
    // The vertical flags go only with single lines, because DrawText ignores them otherwise;
    // DrawCaption places wrapped text itself. With neither BS_TOP nor BS_BOTTOM, or with both, a
    // single line is centred vertically.
    if (style & BS_MULTILINE)
        format |= DT_WORDBREAK;
    else
        format |= DT_SINGLELINE | ((style & BS_VCENTER) == BS_TOP      ? DT_TOP
                                   : (style & BS_VCENTER) == BS_BOTTOM ? DT_BOTTOM
                                                                       : DT_VCENTER);
    return format;
}

// Draws the caption in `area`; returns the rectangle the text took.
RECT DrawCaption(HDC hdc, const std::wstring& text, RECT area, DWORD style, bool centred) {
    const UINT format = TextFormat(style, centred);
    RECT box = area;
    if (style & BS_MULTILINE) {
        // DrawText places only single lines vertically: measure first.
        RECT measure = area;
        DrawTextW(hdc, text.c_str(), -1, &measure, format | DT_CALCRECT);
        // In an area 40 high, text 26 high leaves a room of 14 and starts 7 down. Text taller than
        // the area stays at the top when centred, so its first line remains visible; with
        // BS_BOTTOM it is the last line that does.
        const int height = measure.bottom - measure.top;
        const int room = (area.bottom - area.top) - height;
        if ((style & BS_VCENTER) == BS_BOTTOM)
            box.top = area.bottom - height;
        else if ((style & BS_VCENTER) != BS_TOP && room > 0)
            box.top = area.top + room / 2;
        box.bottom = box.top + height;
    }
    SetBkMode(hdc, TRANSPARENT);
    DrawTextW(hdc, text.c_str(), -1, &box, format);
    RECT used = box;
    DrawTextW(hdc, text.c_str(), -1, &used, format | DT_CALCRECT);
    // DT_CALCRECT gives the size of a single line but not its aligned place, so the rectangle is
    // moved to where the text was drawn. For a box from 10 to 110 and text 40 wide, centring gives
    // 40 to 80. PaintCheckOrRadio puts its focus rectangle around this result.
    if (!(style & BS_MULTILINE)) {
        const int width = used.right - used.left, height = used.bottom - used.top;
        used = box;
        if (format & DT_CENTER)
            used.left = box.left + (box.right - box.left - width) / 2;
        else if (format & DT_RIGHT)
            used.left = box.right - width;
        used.right = used.left + width;
        if (format & DT_VCENTER)
            used.top = box.top + (box.bottom - box.top - height) / 2;
        else if (format & DT_BOTTOM)
            used.top = box.bottom - height;
        used.bottom = used.top + height;
    }
    return used;
}

// Centres the image in the area without scaling it. With offset set it moves one pixel right and
// down, as the caption of a pressed button does.
void DrawImage(HDC hdc, const ButtonState& s, const RECT& area, bool offset) {
    if (!s.image)
        return;
    const int dx = offset ? 1 : 0;
    if (s.imageType == IMAGE_ICON) {
        // The centring takes an icon to be 32 by 32.
        const int w = 32, h = 32;
        DrawIconEx(hdc, (area.left + area.right - w) / 2 + dx,
                   (area.top + area.bottom - h) / 2 + dx, static_cast<HICON>(s.image), 0, 0, 0,
                   nullptr, DI_NORMAL);
        return;
    }
    BITMAP bm{};
    // GetObject returns 0 for a handle that is not a usable object, and nothing is drawn then.
    if (!GetObjectW(s.image, sizeof bm, &bm))
        return;
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(memory, s.image);
    BitBlt(hdc, (area.left + area.right - bm.bmWidth) / 2 + dx,
           (area.top + area.bottom - bm.bmHeight) / 2 + dx, bm.bmWidth, bm.bmHeight, memory, 0, 0,
           SRCCOPY);
    // The bitmap is taken out of the memory DC before that is deleted, which leaves it free to be
    // selected into another DC at the next paint.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintPushFace(HWND hwnd, HDC hdc, const ButtonState& s, DWORD style, const RECT& client,
                   bool enabled) {
    HBRUSH brush = detail::AskBrush(hwnd, hdc, WM_CTLCOLORBTN);
    if (brush)
        FillRect(hdc, &client, brush);
    RECT r = client;
    const bool isDefault = TypeOf(style) == BS_DEFPUSHBUTTON;
    // A push-like check or radio button stays down while it is checked, as well as during the
    // press itself.
    const bool down = s.pushed || ((style & BS_PUSHLIKE) && s.check != BST_UNCHECKED);
    if (isDefault) {
        zk3x::gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_WINDOWFRAME),
                              GetSysColor(COLOR_WINDOWFRAME));
        // The default button's frame takes one pixel on each side, and the edges, content and
        // focus rectangle are laid out inside what remains.
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    zk3x::gdi::FillSolidRect(hdc, r, GetSysColor(COLOR_BTNFACE));
    if (down) {
        zk3x::gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    } else {
        zk3x::gdi::Draw3dRect(hdc, r, GetSysColor(COLOR_BTNHIGHLIGHT),
                              GetSysColor(COLOR_3DDKSHADOW));
        const RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        zk3x::gdi::Draw3dRect(hdc, inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    RECT content{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    // An image gets its pressed shift from DrawImage through the last argument, so the content
    // rectangle is moved only for text; moving it for both would shift an image twice.
    if (style & (BS_BITMAP | BS_ICON)) {
        DrawImage(hdc, s, content, down);
    } else {
        if (down)
            content =
                RECT{content.left + 1, content.top + 1, content.right + 1, content.bottom + 1};
        SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawCaption(hdc, util::WindowText(hwnd), content, style, true);
    }
    if (s.focus) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        DrawFocusRect(hdc, &focus);
    }
}

void PaintIndicator(HDC hdc, const ButtonState& s, DWORD type, const RECT& box) {
    const bool radio = IsRadioType(type);
    // The well turns grey while pressed, which shows the press before the check itself changes,
    // and also for the indeterminate state.
    const COLORREF inside =
        GetSysColor((s.pushed || s.check == BST_INDETERMINATE) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (radio) {
        HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HBRUSH fill = CreateSolidBrush(inside);
        HGDIOBJ oldPen = SelectObject(hdc, shadow);
        HGDIOBJ oldBrush = SelectObject(hdc, fill);
        Ellipse(hdc, box.left, box.top, box.right, box.bottom);
        if (s.check) {
            HBRUSH dot = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
            HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
            SelectObject(hdc, dot);
            SelectObject(hdc, none);
            Ellipse(hdc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
            // A GDI object must not be deleted while selected, so the dot brush is swapped out
            // first; the pen and the fill brush are likewise replaced by the old ones before they
            // are deleted below.
            SelectObject(hdc, fill);
            DeleteObject(dot);
        }
        SelectObject(hdc, oldPen);
        SelectObject(hdc, oldBrush);
        DeleteObject(shadow);
        DeleteObject(fill);
        return;
    }
    // Two one-pixel rings, dark at the top left and light at the bottom right, make the box look
    // sunken. The well is what they leave inside.
    zk3x::gdi::Draw3dRect(hdc, box, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    const RECT inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    zk3x::gdi::Draw3dRect(hdc, inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    const RECT well{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
    zk3x::gdi::FillSolidRect(hdc, well, inside);
    if (s.check) {
        // A tick three pixels thick.
        const COLORREF mark =
            GetSysColor(s.check == BST_INDETERMINATE ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
        // One column per step, 3 pixels high. The tops run 2, 3, 4, 3, 2, 1, 0: a short stroke
        // down to the third column and a longer one up to the right, 7 by 7 pixels in all.
        for (int i = 0; i < 7; ++i) {
            const int top = i <= 2 ? 2 + i : 6 - i;
            zk3x::gdi::FillSolidRect(hdc, well.left + 1 + i, well.top + 1 + top, 1, 3, mark);
        }
    }
}

void PaintCheckOrRadio(HWND hwnd, HDC hdc, const ButtonState& s, DWORD style, const RECT& client,
                       bool enabled) {
    HBRUSH brush = detail::AskBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
    // With a brush from the parent the text colour in the DC is left alone, so one set while
    // answering is kept. Without a brush the system colours are used. A disabled button overrides
    // either with grey further down.
    if (brush)
        FillRect(hdc, &client, brush);
    else {
        zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(COLOR_BTNFACE));
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    }
    // The indicator shrinks to the client height, so it is not cut off in a very low control.
    const int side = std::min<int>(kIndicatorSize, client.bottom - client.top);
    RECT box{};
    const bool rightSide = style & BS_LEFTTEXT;
    box.left = rightSide ? client.right - side : client.left;
    box.right = box.left + side;
    switch (style & BS_VCENTER) {
    case BS_TOP:
        box.top = client.top;
        break;
    case BS_BOTTOM:
        box.top = client.bottom - side;
        break;
    default:
        // With a client 20 high and a side of 12 the box starts 4 down. This also serves styles
        // with neither or both vertical bits.
        box.top = client.top + (client.bottom - client.top - side) / 2;
        break;
    }
    box.bottom = box.top + side;
    PaintIndicator(hdc, s, TypeOf(style), box);
    RECT text = client;
    if (rightSide)
        text.right = box.left - kIndicatorGap;
    else
        text.left = box.right + kIndicatorGap;
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    const std::wstring caption = util::WindowText(hwnd);
    if (style & (BS_BITMAP | BS_ICON)) {
        DrawImage(hdc, s, text, false);
        return;
    }
    RECT used = DrawCaption(hdc, caption, text, style, false);
    // The focus rectangle lies one pixel outside the text but is held within the client area. An
    // empty caption gets none, as there is no text to surround.
    if (s.focus && !caption.empty()) {
        used =
            RECT{std::max(used.left - 1, client.left), std::max(used.top - 1, client.top),
                 std::min(used.right + 1, client.right), std::min(used.bottom + 1, client.bottom)};
        DrawFocusRect(hdc, &used);
    }
}

// Draws the frame and the strip behind the caption but does not fill the inside, where the dialog
// and the controls within the group are seen.
void PaintGroupBox(HWND hwnd, HDC hdc, DWORD style, const RECT& client, bool enabled) {
    HBRUSH brush = detail::AskBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
    if (!brush)
        SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    RECT frame = client;
    // Starting half a text height down makes the top line run through the middle of the caption.
    frame.top += tm.tmHeight / 2;
    // Etched: a shadow ring with a highlight ring one pixel in.
    const RECT outer{frame.left, frame.top, frame.right - 1, frame.bottom - 1};
    const RECT inner{frame.left + 1, frame.top + 1, frame.right, frame.bottom};
    // The highlight ring goes first because the two rings cross near the corners, where the shadow
    // ring has to stay on top.
    zk3x::gdi::Draw3dRect(hdc, inner, GetSysColor(COLOR_BTNHIGHLIGHT),
                          GetSysColor(COLOR_BTNHIGHLIGHT));
    zk3x::gdi::Draw3dRect(hdc, outer, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
    const std::wstring caption = util::WindowText(hwnd);
    if (caption.empty())
        return;
    RECT text{client.left + 8, client.top, client.right - 8, client.top + tm.tmHeight};
    DrawTextW(hdc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_CALCRECT);
    // The measured rectangle starts 8 pixels in and is moved as a whole. For a client 200 wide and
    // text from 8 to 58, BS_RIGHT shifts by 134 to give 142 to 192, and BS_CENTER by 67 to give 75
    // to 125.
    int shift = 0;
    if ((style & BS_CENTER) == BS_RIGHT)
        shift = client.right - 8 - text.right;
    else if ((style & BS_CENTER) == BS_CENTER)
        shift = (client.right - client.left - (text.right - text.left)) / 2 - text.left;
    text.left += shift;
    text.right += shift;
    // Wipes the frame line behind the caption with two pixels to spare at either end. It must
    // follow the frame and precede the text.
    RECT erase{text.left - 2, text.top, text.right + 2, text.bottom};
    if (brush)
        FillRect(hdc, &erase, brush);
    else
        zk3x::gdi::FillSolidRect(hdc, erase, GetSysColor(COLOR_BTNFACE));
    if (!enabled)
        SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(hdc, TRANSPARENT);
    DrawTextW(hdc, caption.c_str(), -1, &text, DT_SINGLELINE);
}

// Leaves the drawing to the parent through WM_DRAWITEM; without a parent nothing is drawn. The
// action is ODA_DRAWENTIRE even when just the focus or pressed state changed, so the parent reads
// what to show from itemState.
void PaintOwnerDrawn(HWND hwnd, HDC hdc, const ButtonState& s, const RECT& client, bool enabled) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = util::ControlId(hwnd);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState =
        (s.pushed ? ODS_SELECTED : 0) | (s.focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = hdc;
    dis.rcItem = client;
    if (HWND parent = GetParent(hwnd))
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

void PaintButton(HWND hwnd, HDC hdc) {
    if (!hdc)
        return;
    auto s = StateOf<ButtonState>(hwnd);
    const DWORD style = StyleOf(hwnd);
    const RECT client = host::ClientRect(hwnd);
    const bool enabled = host::IsEnabled(hwnd);
    // The painters change the font, text colour and background mode. Saving and restoring undoes
    // this in one step, which matters when the DC belongs to the caller, as with WM_PRINTCLIENT.
    const int saved = SaveDC(hdc);
    SelectObject(hdc, detail::FontOr(s->font));
    const DWORD type = TypeOf(style);
    // A type that matches no branch, such as BS_USERBUTTON, draws nothing.
    if (type == BS_OWNERDRAW)
        PaintOwnerDrawn(hwnd, hdc, *s, client, enabled);
    else if (type == BS_GROUPBOX)
        PaintGroupBox(hwnd, hdc, style, client, enabled);
    else if (LooksPushed(style))
        PaintPushFace(hwnd, hdc, *s, style, client, enabled);
    else if (IsCheckType(type) || IsRadioType(type))
        PaintCheckOrRadio(hwnd, hdc, *s, style, client, enabled);
    RestoreDC(hdc, saved);
}

// What Windows draws at once, it draws only while the button can be seen.
void DrawNow(HWND hwnd) {
    // Skipping the drawing loses nothing: the state is already stored, and WM_PAINT draws from it
    // once the window is shown.
    if (!host::IsVisible(hwnd))
        return;
    if (HDC hdc = host::GetClientDC(hwnd)) {
        PaintButton(hwnd, hdc);
        host::ReleaseClientDC(hwnd, hdc);
    }
}

// ---- Behaviour ----

void SetPushed(HWND hwnd, ButtonState& s, bool pushed) {
    // Sent as a message instead of written to the field, so that a subclass procedure sees the
    // change too. The BM_SETSTATE handler sets the field and redraws.
    if (s.pushed != pushed)
        SendMessageW(hwnd, BM_SETSTATE, pushed, 0);
}

// Automatic radio buttons of the same group lose their check.
void UncheckGroup(HWND hwnd) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // The group starts at the nearest WS_GROUP sibling at or before the button
    // and runs to the next one.
    HWND first = hwnd;
    // For siblings A, B, C and D with WS_GROUP on A and D, a click on C walks back to A, then
    // forward over A and B, skips C itself and stops at D. With no WS_GROUP before the button the
    // walk ends at the first sibling.
    for (HWND w = hwnd; w; w = GetWindow(w, GW_HWNDPREV)) {
        first = w;
        if (StyleOf(w) & WS_GROUP)
            break;
    }
    for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
        // The first window usually carries WS_GROUP itself, so it must not count as the start of
        // the next group.
        if (w != first && (StyleOf(w) & WS_GROUP))
            break;
        if (w == hwnd)
            continue;
        // The dialog code is asked first because siblings may be of other classes, whose low style
        // bits mean something else and could look like BS_AUTORADIOBUTTON.
        if ((SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
            TypeOf(StyleOf(w)) == BS_AUTORADIOBUTTON &&
            SendMessageW(w, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
            SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Runs after a completed press. The check is changed before BN_CLICKED goes out, so a parent that
// asks for it in its handler gets the new value. The types that are not automatic keep their check
// here and leave it to the parent.
void Clicked(HWND hwnd) {
    const DWORD style = StyleOf(hwnd);
    const LRESULT check = SendMessageW(hwnd, BM_GETCHECK, 0, 0);
    switch (TypeOf(style)) {
    case BS_AUTOCHECKBOX:
        SendMessageW(hwnd, BM_SETCHECK, check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Goes from unchecked (0) to checked (1) to indeterminate (2) and back to 0.
        SendMessageW(hwnd, BM_SETCHECK, (check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroup(hwnd);
        break;
    default:
        break;
    }
    detail::SendCommand(hwnd, BN_CLICKED);
}

void Press(HWND hwnd, ButtonState& s, bool byKey) {
    // The focus is moved before the press is recorded, so messages caused by the move do not find
    // a press under way.
    if (host::GetFocus() != hwnd)
        host::SetFocus(hwnd);
    s.tracking = true;
    s.byKey = byKey;
    // The capture keeps mouse messages coming when the pointer leaves the button, which lets
    // WM_MOUSEMOVE lift and lower the face and WM_LBUTTONUP end the press anywhere.
    host::SetCapture(hwnd);
    SetPushed(hwnd, s, true);
}

void Release(HWND hwnd, ButtonState& s, bool inside) {
    if (!s.tracking)
        return;
    // Cleared before the capture is released, so that WM_CAPTURECHANGED does not take this for a
    // cancelled press. The pushed state is noted first because SetPushed resets it.
    s.tracking = false;
    const bool wasPushed = s.pushed;
    SetPushed(hwnd, s, false);
    if (host::GetCapture() == hwnd)
        host::ReleaseCapture();
    // The messages sent above may have led to the window being destroyed, hence the check. A
    // button whose pushed state was taken away during the press does not click.
    if (inside && wasPushed && IsWindow(hwnd))
        Clicked(hwnd);
}

// Tells the dialog manager how to treat the button, for instance which one can become the default.
// UncheckGroup relies on DLGC_RADIOBUTTON from here to recognise its siblings.
LRESULT DialogCode(DWORD style) {
    switch (TypeOf(style)) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Answered before the state is looked up, so the window's last message does not touch it.
    if (message == WM_NCDESTROY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto state = StateOf<ButtonState>(hwnd);
    ButtonState& s = *state;
    const DWORD style = StyleOf(hwnd);
    const DWORD type = TypeOf(style);
    switch (message) {
    case BM_GETCHECK:
        return (IsCheckType(type) || IsRadioType(type)) ? s.check : BST_UNCHECKED;
    case BM_SETCHECK: {
        if (!IsCheckType(type) && !IsRadioType(type))
            return 0;
        // The two low bits can give 0 to 3. The value 3 becomes checked, and so does indeterminate
        // on a type that has no third state.
        LRESULT check = static_cast<LRESULT>(wParam) & 3;
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
            check = BST_CHECKED;
        if (check == 3)
            check = BST_CHECKED;
        // The tab stop follows the check, so the Tab key enters a radio group at its checked
        // button. This is done even when the check stays the same.
        if (IsRadioType(type))
            util::SetStyleBits(hwnd, WS_TABSTOP, check == BST_CHECKED);
        if (check != s.check) {
            s.check = check;
            DrawNow(hwnd);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The check fills the two low bits and the flags lie above them: checked with the focus
        // gives 1 | 8 = 9.
        return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if (s.pushed != (wParam != 0)) {
            s.pushed = wParam != 0;
            DrawNow(hwnd);
        }
        return 0;
    case BM_SETSTYLE: {
        // Only the type bits are replaced; alignment, BS_NOTIFY and the window style bits stay as
        // they were.
        const DWORD changed = (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(changed));
        if (lParam)
            DrawNow(hwnd);
        return 0;
    }
    case BM_CLICK:
        if (host::IsEnabled(hwnd)) {
            // Plays a whole mouse press, so focus, pressed look and notification come as with a
            // real one. The zero lParam is the point (0, 0), the client's corner, which makes the
            // release count as inside.
            SendMessageW(hwnd, WM_LBUTTONDOWN, host::kMkLButton, 0);
            SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
        }
        return 0;
    case BM_SETIMAGE: {
        HANDLE previous = s.image;
        s.image = reinterpret_cast<HANDLE>(lParam);
        s.imageType = static_cast<UINT>(wParam);
        DrawNow(hwnd);
        // The previous handle goes back to the caller, who can then delete it.
        return reinterpret_cast<LRESULT>(previous);
    }
    case BM_GETIMAGE:
        return static_cast<UINT>(wParam) == s.imageType ? reinterpret_cast<LRESULT>(s.image) : 0;
    case WM_GETDLGCODE:
        return DialogCode(style);
    case WM_NCHITTEST:
        if (type == BS_GROUPBOX)
            return host::kHitTransparent;
        break;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            DrawNow(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
        // The text must be stored before drawing, since the painters read the caption from the
        // window.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        DrawNow(hwnd);
        return result;
    }
    case WM_ENABLE:
    case kUpdateUiState:
        DefWindowProcW(hwnd, message, wParam, lParam);
        DrawNow(hwnd);
        return 0;
    case WM_LBUTTONDBLCLK:
        // No press is started here, so the button-up that follows finds tracking false and does
        // nothing. For the other types the second press is an ordinary one, and two quick clicks
        // toggle a check box twice.
        if ((style & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON ||
            type == BS_OWNERDRAW) {
            detail::SendCommand(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type != BS_GROUPBOX)
            Press(hwnd, s, false);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && !s.byKey && host::GetCapture() == hwnd) {
            const RECT client = host::ClientRect(hwnd);
            // Leaving the button lifts it without ending the press; coming back pushes it down
            // again.
            SetPushed(hwnd, s, util::Contains(client, util::XOf(lParam), util::YOf(lParam)));
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking && !s.byKey) {
            const RECT client = host::ClientRect(hwnd);
            Release(hwnd, s, util::Contains(client, util::XOf(lParam), util::YOf(lParam)));
        }
        return 0;
    case WM_KEYDOWN:
        if (static_cast<int>(wParam) == host::kVkSpace && type != BS_GROUPBOX) {
            // A held key repeats WM_KEYDOWN; the repeats are swallowed here and do not start the
            // press anew.
            if (!s.tracking)
                Press(hwnd, s, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (static_cast<int>(wParam) == host::kVkSpace && s.tracking && s.byKey) {
            Release(hwnd, s, true);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the press is dropped without a click.
        if (s.tracking && reinterpret_cast<HWND>(lParam) != hwnd) {
            s.tracking = false;
            SetPushed(hwnd, s, false);
        }
        return 0;
    case WM_SETFOCUS:
        s.focus = true;
        DrawNow(hwnd);
        if (style & BS_NOTIFY)
            detail::SendCommand(hwnd, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        if (s.tracking) {
            // Losing the focus cancels a press. The flag goes first, so the capture message caused
            // by the release below finds nothing left to cancel.
            s.tracking = false;
            if (host::GetCapture() == hwnd)
                host::ReleaseCapture();
            SetPushed(hwnd, s, false);
        }
        DrawNow(hwnd);
        if (style & BS_NOTIFY)
            detail::SendCommand(hwnd, BN_KILLFOCUS);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, which avoids a flicker before the painters fill their
        // own areas.
        return 1;
    case WM_PRINTCLIENT:
        PaintButton(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        // A DC in wParam means the caller wants the button drawn there, so the paint cycle of the
        // window itself is left out.
        if (wParam) {
            PaintButton(hwnd, reinterpret_cast<HDC>(wParam));
        } else {
            host::PaintScope paint(hwnd);
            PaintButton(hwnd, paint.hdc);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

void RegisterButtonClass() {
    // CS_DBLCLKS is needed for the WM_LBUTTONDBLCLK case above. The two redraw styles repaint the
    // whole button on a size change, since edges and centred content move with the size.
    detail::RegisterControlClass(
        WC_BUTTONW, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_PARENTDC,
        ButtonProc);
}

} // namespace zk3x::controls
