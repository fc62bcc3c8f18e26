/*
 * Paints a combo box in the kit's colours on top of the standard control, which keeps the
 * behaviour. DefWindowProc offers each message to the add-on first, then updates the focus and
 * press flags before the standard handling runs. OnPaint lets the standard control paint and calls
 * PaintSkin, which puts a cached face, a border and the text together in a client-sized buffer and
 * copies that to the window. The buffer and the two faces are made on demand and dropped together
 * by OnColorsChanged. The hover timer's identifier doubles as the flag that hovering is being
 * watched.
 */
#include "skin-kit/CoolComboBox.h"

#include "platform/ui/framework/dc.h"
#include "platform/window/window_messages.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolDC.h"

#include <algorithm>

namespace {

using zk3x::skin::NewScreenPicture;
using zk3x::skin::ParkedPictureContext;
using zk3x::skin::Ring;

POINT CentreOf(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

} // namespace

CCoolComboBox::CCoolComboBox() = default;

CCoolComboBox::~CCoolComboBox() = default;

// Colours, look and size are baked into the pictures, so dropping them is enough: the next
// PaintSkin finds null pointers and makes them again. WM_SIZE takes the same route.
void CCoolComboBox::OnColorsChanged() {
    m_pBuffer.reset();
    m_pPressed.reset();
    m_pNormal.reset();
}

// Left empty for derived classes. PaintSkin calls it for owner-drawn styles, so without an
// override such a box shows its face and border but no item.
void CCoolComboBox::DrawItem(LPDRAWITEMSTRUCT) {}

// Claims the background as erased, since PaintSkin covers the whole client area anyway and an
// erase before it would flicker.
BOOL CCoolComboBox::OnEraseBkgnd(CDC*) {
    return TRUE;
}

// Draws one cached face. The pressed flag does nothing when the face is plain, and in the accent
// look it changes only the arrow button's gradient, not the body.
void CCoolComboBox::MakeFace(CCoolBitmap& picture, bool pressed, int width, int height) {
    ParkedPictureContext p(picture);
    CCoolDC& dc = p.dc();
    const RECT client{0, 0, width, height};
    const bool plain = IsFlat() || !IsWindowEnabled();
    const bool accent = GetLook() == 1;
    const COLORREF plainColor = Color(accent ? COOL_LUM_DARK : COOL_BACK);

    if (plain) {
        dc.FillSolidRect(&client, plainColor);
    } else if (accent) {
        POINT centre = CentreOf(client);
        dc.DrawGradient(client, Color(COOL_LUM_DARK), Color(COOL_LUM), &centre,
                        COOL_GRADIENT_RADIAL);
    } else {
        POINT light = LightPoint();
        dc.DrawGradient(client, Color(pressed ? COOL_BACK : COOL_BACK_DARK),
                        Color(pressed ? COOL_BACK_LIGHT : COOL_BACK), &light, COOL_GRADIENT_RADIAL);
    }

    const int edge = std::max(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
    const int arrow = ::GetSystemMetrics(SM_CXVSCROLL);
    // The outermost pixel is left out because PaintSkin draws the border there at every paint; a
    // focus change therefore needs no new face.
    RECT rest = client;
    ::InflateRect(&rest, -1, -1);
    // Together with the ring after it this makes edge - 1 rings, the last with its colours
    // swapped. An edge of 2 skips the loop and draws just the last ring; an edge of 3 draws one of
    // each.
    for (int i = 0; i < edge - 2; ++i)
        Ring(dc, rest, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
    if (edge > 1)
        Ring(dc, rest, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));

    RECT text = rest;
    text.right -= arrow;
    dc.Draw3dRect(&text, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));

    // The button takes the strip cut from the text area. If rest ends at 98 and the arrow is 17
    // wide, the text ends at 81 and the button spans 81 to 98.
    RECT button{text.right, text.top, text.right + arrow, text.bottom};
    for (int i = 0; i < edge; ++i)
        Ring(dc, button, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    dc.FillSolidRect(&button, Color(COOL_BACK));
    ::InflateRect(&button, -2, -2);
    if (plain) {
        dc.FillSolidRect(&button, plainColor);
    } else {
        POINT centre = CentreOf(button);
        dc.DrawGradient(button, Color(pressed ? COOL_LUM : COOL_LUM_DARK),
                        Color(pressed ? COOL_LUM_LIGHTER : COOL_LUM), &centre,
                        COOL_GRADIENT_RADIAL);
    }
}

void CCoolComboBox::PaintSkin(HDC target) {
    RECT client{};
    GetClientRect(&client);
    const int width = client.right;
    const int height = client.bottom;
    // An empty client area has nothing to show, and no picture is made for it.
    if (width <= 0 || height <= 0)
        return;
    if (!m_pBuffer)
        m_pBuffer = NewScreenPicture(width, height);
    if (!m_pNormal) {
        m_pNormal = NewScreenPicture(width, height);
        MakeFace(*m_pNormal, false, width, height);
    }
    if (!m_pPressed) {
        m_pPressed = NewScreenPicture(width, height);
        MakeFace(*m_pPressed, true, width, height);
    }

    {
        ParkedPictureContext p(*m_pBuffer);
        CCoolDC& dc = p.dc();
        (m_bPressed ? m_pPressed : m_pNormal)->Draw(dc, 0, 0);
        if (m_bFocus)
            dc.Draw3dRect(&client, Color(COOL_LUM_LIGHTER), Color(COOL_LUM));
        else
            dc.Draw3dRect(&client, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));

        // PaintSkin's own text area: a client 100 wide with a 17 pixel arrow gives 1 to 82.
        RECT text = client;
        ::InflateRect(&text, -1, -1);
        text.right -= ::GetSystemMetrics(SM_CXVSCROLL);
        HGDIOBJ previousFont = nullptr;
        if (HFONT font = GetFont())
            previousFont = dc.SelectObject(font);
        const bool enabled = IsWindowEnabled() != FALSE;
        const DWORD style = GetStyle();
        if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
            DRAWITEMSTRUCT item{};
            item.CtlType = ODT_COMBOBOX;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID());
            // With no selection GetCurSel gives -1, so itemID becomes 0xFFFFFFFF and itemData
            // stays 0. An override of DrawItem must expect that.
            item.itemID = static_cast<UINT>(GetCurSel());
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = ODS_DEFAULT;
            item.hwndItem = m_hWnd;
            // The item is drawn into the buffer, not the window, so it reaches the screen together
            // with the face.
            item.hDC = dc.m_hDC;
            item.rcItem = text;
            item.itemData = GetCurSel() >= 0 ? GetItemData(GetCurSel()) : 0;
            DrawItem(&item);
        } else if (GetCount() >= 1) {
            // Room for 256 characters and the terminator; longer text is cut.
            wchar_t buffer[257] = {};
            const int length = GetWindowText(buffer, 257);
            constexpr UINT format = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX;
            dc.SetBkMode(TRANSPARENT);
            const bool accent = GetLook() == 1;
            // Embossing needs this order: a light copy one pixel up and left, a dark one down and
            // right, then the real text over both.
            if (IsEmbossed() && !accent) {
                RECT shifted = text;
                ::OffsetRect(&shifted, -1, -1);
                dc.SetTextColor(Color(COOL_BACK_LIGHT));
                dc.DrawText(buffer, length, &shifted, format);
                shifted = text;
                ::OffsetRect(&shifted, 1, 1);
                dc.SetTextColor(Color(COOL_BACK_DARK));
                dc.DrawText(buffer, length, &shifted, format);
            }
            COLORREF color;
            if (accent)
                color = Color(enabled ? COOL_LUM_LIGHTER : COOL_LUM);
            else if (!enabled)
                color = Color(COOL_TEXT_DARK);
            else
                color = Color(IsHovering() ? COOL_TEXT_LIGHT : COOL_TEXT);
            dc.SetTextColor(color);
            dc.DrawText(buffer, length, &text, format);
        }
        // The font belongs to the control, so it must leave the context before the context goes
        // away.
        if (previousFont != nullptr)
            dc.SelectObject(previousFont);
    }
    // This runs after the block above has closed, because a bitmap can be selected into only one
    // device context at a time.
    CDC window = CDC::Wrap(target);
    CCoolDC source;
    source.CreateCompatibleDC(target);
    m_pBuffer->Acquire();
    HGDIOBJ previous = source.SelectObject(static_cast<HGDIOBJ>(m_pBuffer->m_hObject));
    window.BitBlt(0, 0, width, height, &source, 0, 0, SRCCOPY);
    // The buffer has to be deselected before it is released.
    source.SelectObject(previous);
    m_pBuffer->Release(FALSE);
}

void CCoolComboBox::OnPaint() {
    if (!IsWindowVisible()) {
        Default();
        return;
    }
    zk3x::skin::MeasureLayoutOnce(*this, m_hWnd);
    zk3x::skin::FollowStyle(*this, m_hWnd, m_dwStyle);
    // The standard control paints (and validates) first; the kit's picture
    // then covers it.
    Default();
    // Default has already validated the window, so BeginPaint would clip everything away here;
    // GetDC still reaches the whole client area.
    HDC dc = ::GetDC(m_hWnd);
    PaintSkin(dc);
    ::ReleaseDC(m_hWnd, dc);
}

// The brush is a member because the edit or list part goes on using the handle after this returns.
// It is remade on each call, so a colour change is picked up without further work.
HBRUSH CCoolComboBox::PartColors(HDC dc) {
    const bool accent = GetLook() == 1;
    const COLORREF text = Color(accent ? COOL_LUM_LIGHTER : COOL_TEXT);
    const COLORREF back = Color(accent ? COOL_LUM_DARK : COOL_BACK);
    ::SetTextColor(dc, text);
    ::SetBkColor(dc, back);
    m_brush.DeleteObject();
    m_brush.CreateSolidBrush(back);
    return m_brush;
}

// Both mouse-move handlers call this only while the identifier is 0, so one stay of the mouse
// starts one timer. If SetTimer fails, the next move tries again.
void CCoolComboBox::StartHover() {
    m_nHoverTimer = SetTimer(kHoverTimer, kHoverPeriod);
    zk3x::skin::ShowHover(m_hWnd, *this);
}

void CCoolComboBox::OnMouseMove(UINT flags, CPoint point) {
    if (m_nHoverTimer == 0)
        StartHover();
    CComboBox::OnMouseMove(flags, point);
}

void CCoolComboBox::OnNcMouseMove(UINT hitTest, CPoint point) {
    if (m_nHoverTimer == 0)
        StartHover();
    CComboBox::OnNcMouseMove(hitTest, point);
}

// Polls for the mouse leaving; clearing the identifier lets the next move start hovering again.
// Other timers, and a late tick after the kill, go to the base class.
void CCoolComboBox::OnTimer(UINT_PTR id) {
    if (id != kHoverTimer || m_nHoverTimer == 0) {
        CComboBox::OnTimer(id);
        return;
    }
    if (zk3x::skin::CursorOutsideWindow(m_hWnd)) {
        KillTimer(m_nHoverTimer);
        m_nHoverTimer = 0;
        zk3x::skin::EndHover(m_hWnd);
    }
}

void CCoolComboBox::OnDestroy() {
    if (m_nHoverTimer != 0) {
        KillTimer(m_nHoverTimer);
        m_nHoverTimer = 0;
    }
    CComboBox::OnDestroy();
}

// The flags change before the standard handling, so a paint it causes already sees the new state.
LRESULT CCoolComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL))
        return result;
    auto standard = [&] { return CComboBox::DefWindowProc(message, wParam, lParam); };
    auto hiddenThenRefresh = [&] { return zk3x::skin::HiddenThenRefreshed(m_hWnd, standard); };
    switch (message) {
    case WM_DISPLAYCHANGE:
        // The buffer pointer is null if nothing has been painted since the pictures were last
        // dropped.
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pBuffer.get(), wParam);
        return standard();
    case WM_SIZE:
        OnColorsChanged();
        return standard();
    // Keeps the standard non-client frame from being drawn.
    case WM_NCPAINT:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_bFocus = message == WM_SETFOCUS;
        return hiddenThenRefresh();
    case WM_COMMAND:
        if (HIWORD(wParam) == 1)
            return hiddenThenRefresh();
        return standard();
    case CB_SELECTSTRING:
    case CB_SETCURSEL:
        return hiddenThenRefresh();
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        m_bPressed = message == WM_LBUTTONDOWN;
        return standard();
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        return reinterpret_cast<LRESULT>(PartColors(reinterpret_cast<HDC>(wParam)));
    default:
        return standard();
    }
}
