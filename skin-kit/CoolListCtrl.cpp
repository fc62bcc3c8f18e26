/*
 * Draws a list view in three layers: the kit's gradient, a ring that shows the focus, and the
 * standard list's rows. A paint first gives the list the skin's colours, then has it draw into
 * m_pItems, and last copies both pictures to the window. Notifications of deleted items set
 * m_bClearItems, which the next paint uses up. A resize or colour change drops both pictures, and
 * the paint after it makes them anew.
 */
#include "skin-kit/CoolListCtrl.h"

#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/framework/dc.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/window/window_messages.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolDC.h"

using zk3x::skin::ParkedPictureContext;

CCoolListCtrl::CCoolListCtrl() {
    SetLookBits(1);
}

CCoolListCtrl::~CCoolListCtrl() = default;

void CCoolListCtrl::OnColorsChanged() {
    m_pBackground.reset();
    m_pItems.reset();
}

// OnPaint covers the whole client area, so an erase before it would only flicker.
BOOL CCoolListCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

BOOL CCoolListCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
    if (header == nullptr)
        return FALSE;
    switch (header->code) {
    // Marks the picture instead of clearing it, so a run of deletions costs one fill at the next
    // paint.
    case LVN_DELETEITEM:
    case LVN_DELETEALLITEMS:
        m_bClearItems = TRUE;
        *result = 0;
        return TRUE;
    case LVN_INSERTITEM:
        *result = 0;
        return TRUE;
    default:
        return CListCtrl::OnReflectedNotify(header, result);
    }
}

void CCoolListCtrl::OnPaint() {
    zk3x::skin::MeasureLayoutOnce(*this, m_hWnd);
    zk3x::skin::FollowStyle(*this, m_hWnd, m_dwStyle);
    // The list's colours follow the skin at every paint. The list redraws
    // itself when told a new colour, so only changes are told, and before
    // painting begins, which then covers that redraw too.
    const bool enabled = IsWindowEnabled() != FALSE;
    // This colour is the key of the last copy, so the list's background, its text background and
    // both fills of m_pItems have to use exactly it.
    const COLORREF back = enabled ? Color(COOL_LUM) : ::GetSysColor(COLOR_BTNFACE);
    const COLORREF text = Color(enabled ? COOL_LUM_LIGHTER : COOL_LUM);
    if (static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)) != back)
        SetBkColor(back);
    if (static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR)) != back)
        SetTextBkColor(back);
    if (static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR)) != text)
        SetTextColor(text);
    CCoolPaintDC paint(m_hWnd);

    RECT client{};
    GetClientRect(&client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0)
        return;

    zk3x::skin::EnsureLuminousWell(*this, m_pBackground, client, enabled);
    if (zk3x::skin::KeepScreenPictureSize(m_pItems, width, height))
        m_bClearItems = TRUE;
    {
        ParkedPictureContext p(*m_pItems);
        if (m_bClearItems) {
            p.dc().FillSolidRect(&client, back);
            m_bClearItems = FALSE;
        }
        // Given a context in wParam, the standard list draws there instead of on the window.
        CListCtrl::DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(p.dc().m_hDC), 0);
        if (GetItemCount() > 0) {
            RECT row{LVIR_BOUNDS, 0, 0, 0};
            SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
            const int rowHeight = row.bottom - row.top;
            if (rowHeight > 0) {
                // With a height of 105 and rows of 20, the strip is the lowest 5 pixels, where no
                // whole row fits; blanked in the key colour, it shows the gradient.
                const int strip = height % rowHeight;
                p.dc().FillSolidRect(0, height - strip, width, strip, back);
            }
        }
    }

    m_pBackground->Draw(paint, 0, 0, width, height, 0, 0, 0, 0, SRCCOPY);
    const COLORREF ring = Color(m_bFocus ? COOL_LUM_LIGHT : COOL_LUM_DARK);
    paint.Draw3dRect(&client, ring, ring);
    m_pItems->DrawTransparent(paint, 0, 0, back);
}

LRESULT CCoolListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL)) {
        if (message == WM_COOL_SETCOLOR)
            Invalidate(TRUE);
        return result;
    }
    auto standard = [&] { return CListCtrl::DefWindowProc(message, wParam, lParam); };
    switch (message) {
    case WM_DISPLAYCHANGE:
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pBackground.get(), wParam);
        return standard();
    case WM_SIZE: {
        OnColorsChanged();
        const LRESULT r = standard();
        ::EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);
        ::EnableScrollBar(m_hWnd, SB_BOTH, ESB_ENABLE_BOTH);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT r = standard();
        m_bFocus = message == WM_SETFOCUS;
        Invalidate(TRUE);
        return r;
    }
    case WM_KEYDOWN:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        // The rows move but the gradient must stay in place, so the whole window is repainted.
        Invalidate(TRUE);
        return standard();
    default:
        return standard();
    }
}
