/*
 * Paints an edit field from two cached pictures, m_pBackground for the well and m_pText for what
 * the standard edit draws. OnColorsChanged drops both and the next OnPaint makes them again.
 * CtlColor and OnPaint depend on the same key colour: one has the standard edit fill with it, the
 * other leaves it out when copying. DefWindowProc wraps the messages at which the standard edit
 * would draw straight to the window.
 */
#include "skin-kit/CoolEdit.h"

#include "platform/ui/framework/dc.h"
#include "platform/window/window_messages.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolDC.h"

#include <algorithm>

using zk3x::skin::ParkedPictureContext;

CCoolEdit::CCoolEdit() {
    SetLookBits(1);
    // Made once and kept as a member, because CtlColor hands out the brush and it must outlive
    // that call.
    m_keyBrush.CreateSolidBrush(COOL_COLOR_KEY);
}

CCoolEdit::~CCoolEdit() = default;

void CCoolEdit::OnColorsChanged() {
    m_pBackground.reset();
    m_pText.reset();
}

BOOL CCoolEdit::OnEraseBkgnd(CDC*) {
    return TRUE;
}

// The system asks with CTLCOLOR_STATIC for a disabled or read-only edit, which therefore gets
// COOL_LUM instead of the lighter text colour.
HBRUSH CCoolEdit::CtlColor(CDC* dc, UINT ctlColor) {
    switch (ctlColor) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_MSGBOX:
        dc->SetTextColor(Color(COOL_LUM_LIGHTER));
        break;
    case CTLCOLOR_STATIC:
        dc->SetTextColor(Color(COOL_LUM));
        break;
    default:
        return nullptr;
    }
    dc->SetBkColor(COOL_COLOR_KEY);
    dc->SetBkMode(TRANSPARENT);
    return m_keyBrush;
}

void CCoolEdit::OnPaint() {
    CCoolPaintDC paint(m_hWnd);
    zk3x::skin::MeasureLayoutOnce(*this, m_hWnd);
    RECT client{};
    GetClientRect(&client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0)
        return;

    // Enabled or not, the edit's well looks the same.
    zk3x::skin::EnsureLuminousWell(*this, m_pBackground, client, true);
    zk3x::skin::KeepScreenPictureSize(m_pText, width, height);
    {
        // The standard edit draws into the picture; its background is the
        // key, which the copy below leaves out.
        ParkedPictureContext p(*m_pText);
        // With a context in wParam the standard edit draws there instead of beginning a paint on
        // the window.
        CEdit::DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(p.dc().m_hDC), 0);
    }

    // The well goes first, then the focus ring, then the text, so the ring never covers a
    // character.
    m_pBackground->Draw(paint, 0, 0);
    if (m_bFocus)
        paint.Draw3dRect(&client, Color(COOL_LUM), Color(COOL_LUM));
    m_pText->DrawTransparent(paint, 0, 0, COOL_COLOR_KEY);
}

void CCoolEdit::OnNcPaint() {
    RECT window{};
    GetWindowRect(&window);
    POINT origin{0, 0};
    ClientToScreen(&origin);
    // The border is the distance from the window's corner to the client's. A window at 100, 100
    // with its client at 102, 102 gets two rings; without a border nothing is drawn.
    const int border = std::max(origin.x - window.left, origin.y - window.top);
    if (border <= 0)
        return;
    // A window context has its origin at the window's corner, so the ring starts at 0, 0 and can
    // reach outside the client area.
    HDC dc = ::GetWindowDC(m_hWnd);
    if (dc == nullptr)
        return;
    CDC frame = CDC::Wrap(dc);
    RECT ring{0, 0, window.right - window.left, window.bottom - window.top};
    for (int i = 0; i < border; ++i)
        zk3x::skin::Ring(frame, ring, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
    ::ReleaseDC(m_hWnd, dc);
}

void CCoolEdit::OnMouseMove(UINT flags, CPoint point) {
    switch (zk3x::skin::TrackHoverByCapture(m_hWnd, flags, POINT{point.x, point.y}, m_bHover)) {
    case zk3x::skin::HoverChange::Entered:
        Invalidate(TRUE);
        zk3x::skin::SendHoverHelp(m_hWnd, *this);
        break;
    case zk3x::skin::HoverChange::Left:
        zk3x::skin::ClearHoverHelp();
        Invalidate(TRUE);
        break;
    case zk3x::skin::HoverChange::None:
        break;
    }
    // Passed on in every case, so that selecting text by dragging still works.
    CEdit::OnMouseMove(flags, point);
}

LRESULT CCoolEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL))
        return result;
    auto standard = [&] { return CEdit::DefWindowProc(message, wParam, lParam); };
    auto hiddenThenRefresh = [&] { return zk3x::skin::HiddenThenRefreshed(m_hWnd, standard); };
    switch (message) {
    case WM_DISPLAYCHANGE:
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pBackground.get(), wParam);
        return standard();
    case WM_SIZE:
        OnColorsChanged();
        return standard();
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // The standard handling runs before m_bFocus changes, and the refresh comes last so that
        // it paints the new state. While the left button is down the capture is kept, as it may
        // serve the press in progress.
        const LRESULT r = zk3x::skin::WithoutVisible(m_hWnd, standard);
        m_bFocus = message == WM_SETFOCUS;
        // The capture that watched the hover goes with it; kept, it would
        // take every later click, since only a hovered edit lets it go.
        if (m_bHover && ::GetCapture() == m_hWnd && (::GetKeyState(VK_LBUTTON) & 0x8000) == 0)
            ::ReleaseCapture();
        m_bHover = FALSE;
        zk3x::skin::RefreshControl(m_hWnd);
        return r;
    }
    case WM_SETTEXT:
        // This only marks the window; the paint follows later and finds the new text.
        Invalidate(TRUE);
        return standard();
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
    case WM_COMMAND:
        // Typing, clicks and capture changes can make the standard edit draw directly, past
        // OnPaint and over the well.
        return hiddenThenRefresh();
    default:
        return standard();
    }
}
