/*
 * Draws push buttons, check boxes, radio buttons and group boxes in the skin's colours and tracks
 * focus and hover for them. DefWindowProc offers each message to the add-on first, then updates
 * state or drops pictures around the standard button's own handling. OnPaint composes the parent's
 * background, a cached face and the caption in a buffer and copies that to the window; a group box
 * is drawn straight onto the window. The faces are cached by up and down state and live until
 * OnColorsChanged, so anything that alters their look or size has to go through it.
 */
#include "skin-kit/CoolButton.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"

#include <string>

using zk3x::skin::EnsurePicture;
using zk3x::skin::PictureContext;
using zk3x::skin::Ring;

namespace {

// Fills x → y at a point: a plain fill of y in flat mode, else the radial
// skin gradient from x at the rim to y at the point.
void FillFace(const CCoolAddOn& skin, CCoolDC& dc, const RECT& rect, COLORREF outer,
              COLORREF centre, POINT at) {
    if (skin.IsFlat())
        dc.FillSolidRect(&rect, centre);
    else
        dc.DrawGradient(rect, outer, centre, &at, COOL_GRADIENT_RADIAL);
}

POINT Centre(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The two bits of a vertical or horizontal alignment field, compared whole
// so that BS_VCENTER and BS_CENTER (both bits) are not read as one of them.
DWORD VerticalField(DWORD style) {
    return style & BS_VCENTER;
}
DWORD HorizontalField(DWORD style) {
    return style & BS_CENTER;
}

} // namespace

CCoolButton::CCoolButton()
    : m_crTransparent(COOL_COLOR_KEY), m_bDrawCaptionWithImage(FALSE), m_bFocus(FALSE),
      m_bHover(FALSE), m_nHoverTimer(0) {
    m_nPictureAlpha = 255;
    // Also runs OnColorsChanged, so the button starts without any picture and the first paint
    // makes them.
    SetLookBits(0);
}

CCoolButton::~CCoolButton() = default;

// The pictures depend on one another's inputs (colours, size, background), so all four go
// together. OnPaint and the drawing methods make them again on demand.
void CCoolButton::OnColorsChanged() {
    m_pPaintBuffer.reset();
    m_pDownPicture.reset();
    m_pUpPicture.reset();
    m_pBackground.reset();
}

void CCoolButton::Refresh() {
    zk3x::skin::RefreshControl(m_hWnd);
}

// Combines the momentary press with the lasting check, so a push-like box stays down while
// checked. The indeterminate check state alone does not count as down.
bool CCoolButton::IsDown() const {
    return (GetState() & (BST_PUSHED | BST_CHECKED)) != 0;
}

COLORREF CCoolButton::StateTextColor() const {
    // Disabled is tested first, so a disabled button does not light up even if the hover or focus
    // flag is still set.
    if (!IsWindowEnabled())
        return Color(COOL_TEXT_DARK);
    if (m_bHover || m_bFocus)
        return Color(COOL_TEXT_LIGHT);
    return Color(COOL_TEXT);
}

LRESULT CCoolButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    // Kit messages are answered here and do not reach the standard button.
    if (HandleCoolMessage(message, wParam, lParam, &answer, COOL_ANSWER_CONTROL))
        return answer;
    auto standard = [&] { return CButton::DefWindowProc(message, wParam, lParam); };
    // The standard button may paint itself while handling some messages. Those are run through
    // this wrapper and followed or preceded by a repaint of the skinned face.
    auto hidden = [&] { return zk3x::skin::WithoutVisible(m_hWnd, standard); };
    switch (message) {
    case WM_SIZE:
        // The pictures have the size of the client area, so a new size makes them useless.
        OnColorsChanged();
        return standard();
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_bFocus = message == WM_SETFOCUS;
        // A focus change ends the highlight but leaves the hover timer running, so OnMouseMove
        // does not light the button again until the mouse has left and come back.
        m_bHover = FALSE;
        Refresh();
        return hidden();
    case WM_ENABLE: {
        // The indicator pictures contain the enabled or disabled colours, so a repaint alone would
        // show the old state.
        OnColorsChanged();
        const LRESULT result = hidden();
        Invalidate(TRUE);
        return result;
    }
    case WM_SETTEXT:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_UPDATEUISTATE:
    // The standard button draws these at once too: a dialog moving its
    // default look, a new font or image would show its face otherwise.
    case BM_SETSTYLE:
    case WM_SETFONT:
    case BM_SETIMAGE: {
        const LRESULT result = hidden();
        Invalidate(TRUE);
        return result;
    }
    case WM_CONTEXTMENU: {
        const LRESULT result = standard();
        // The help ends here; the timer stops itself once the mouse is out.
        if (m_bHover) {
            m_bHover = FALSE;
            zk3x::skin::ClearHoverHelp();
            Invalidate(TRUE);
        }
        return result;
    }
    case WM_DISPLAYCHANGE:
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pPaintBuffer.get(), wParam);
        return standard();
    case WM_NCPAINT:
        // Nothing is drawn outside the client area; the skin draws its edges inside it.
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // With BS_NOTIFY the parent hears of the raw press and release. SendMessageW returns only
        // after the parent has handled it, so the parent acts before the standard button does.
        if ((GetStyle() & BS_NOTIFY) != 0) {
            const WORD code = message == WM_LBUTTONDOWN ? COOL_BN_LBUTTONDOWN : COOL_BN_LBUTTONUP;
            if (HWND parent = ::GetParent(m_hWnd))
                ::SendMessageW(parent, WM_COMMAND,
                               MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                               reinterpret_cast<LPARAM>(m_hWnd));
        }
        return standard();
    default:
        return standard();
    }
}

BOOL CCoolButton::OnEraseBkgnd(CDC*) {
    // Claims the erasing is done, so no plain background flashes up before OnPaint.
    return TRUE;
}

void CCoolButton::OnMouseMove(UINT flags, CPoint point) {
    // The timer identifier doubles as the mark that the mouse is inside: the first move starts the
    // hover and later moves skip this. A timer that could not be created leaves 0, and the next
    // move tries again.
    if (m_nHoverTimer == 0) {
        m_nHoverTimer = SetTimer(COOL_BUTTON_HOVER_TIMER, 100, &CCoolButton::HoverTimerProc);
        m_bHover = TRUE;
        zk3x::skin::ShowHover(m_hWnd, *this);
    }
    CButton::OnMouseMove(flags, point);
}

// A timer callback receives just the window, so the object is found through the handle. The
// identifier check drops a tick that belongs to no running hover timer.
void CCoolButton::HoverTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    auto* button = dynamic_cast<CCoolButton*>(CWnd::FromHandlePermanent(hwnd));
    if (button != nullptr && id == button->m_nHoverTimer && button->m_nHoverTimer != 0)
        button->OnHoverTimer();
}

void CCoolButton::OnHoverTimer() {
    // Polled every 100 milliseconds; while the cursor is still over the window the timer simply
    // goes on.
    if (!zk3x::skin::CursorOutsideWindow(m_hWnd))
        return;
    StopHoverTimer();
    m_bHover = FALSE;
    zk3x::skin::EndHover(m_hWnd);
}

void CCoolButton::StopHoverTimer() {
    if (m_nHoverTimer != 0 && m_hWnd != nullptr)
        KillTimer(m_nHoverTimer);
    // Cleared even without a window, so that a later mouse move can start a new hover.
    m_nHoverTimer = 0;
}

void CCoolButton::OnDestroy() {
    // Has to run while the window handle is still valid, because KillTimer needs it.
    StopHoverTimer();
    CButton::OnDestroy();
}

void CCoolButton::OnPaint() {
    zk3x::skin::PaintThroughWindowDC(*this, m_hWnd, [&](HDC windowDc, const RECT& client) {
        const DWORD style = GetStyle();
        const DWORD type = style & BS_TYPEMASK;
        EnsurePicture(m_pPaintBuffer, windowDc, client.right, client.bottom);
        HFONT font = GetFont();
        // A group box gets neither background nor buffer: it draws its frame and title only and
        // leaves its interior alone, where other controls may sit.
        if (type == BS_GROUPBOX) {
            CCoolDC window;
            window.m_hDC = windowDc; // borrowed
            HGDIOBJ previousFont = font != nullptr ? window.SelectObject(font) : nullptr;
            DrawGroupBox(&window);
            if (previousFont != nullptr)
                window.SelectObject(previousFont);
            // The context is borrowed, so it is taken back out before the wrapper's destructor
            // could dispose of it.
            window.m_hDC = nullptr;
        } else {
            {
                PictureContext buffer(windowDc, *m_pPaintBuffer);
                CCoolDC& dc = buffer.dc();
                // The background is taken once and kept until OnColorsChanged. A BS_FLAT button,
                // which shows the background instead of a face, takes it anew at each paint.
                if (m_pBackground == nullptr || (style & BS_FLAT) != 0) {
                    EnsurePicture(m_pBackground, windowDc, client.right, client.bottom);
                    bool taken = false;
                    {
                        // The inner scope ends the snapshot's context before the bitmap may be
                        // deleted below.
                        PictureContext snapshot(windowDc, *m_pBackground);
                        taken = CCoolAddOn::CopyParentBackground(m_hWnd, snapshot.dc());
                    }
                    // A null background is the sign that the parent gave none: the drawing code
                    // then fills with COOL_BACK, and the next paint asks again.
                    if (!taken)
                        m_pBackground.reset();
                }
                if (m_pBackground != nullptr)
                    m_pBackground->Draw(dc, 0, 0);
                HGDIOBJ previousFont = font != nullptr ? dc.SelectObject(font) : nullptr;
                switch (type) {
                case BS_PUSHBUTTON:
                case BS_DEFPUSHBUTTON:
                    DrawPushButton(&dc);
                    break;
                case BS_CHECKBOX:
                case BS_AUTOCHECKBOX:
                    if ((style & BS_PUSHLIKE) != 0)
                        DrawPushLike(&dc);
                    else
                        DrawCheckBox(&dc);
                    break;
                case BS_RADIOBUTTON:
                case BS_AUTORADIOBUTTON:
                    if ((style & BS_PUSHLIKE) != 0)
                        DrawPushLike(&dc);
                    else
                        DrawRadioButton(&dc);
                    break;
                default:
                    // Other types show what lies behind them.
                    if (m_pBackground == nullptr)
                        dc.FillSolidRect(&client, Color(COOL_BACK));
                    break;
                }
                // The button's font must leave the buffer's context before that context ends.
                if (previousFont != nullptr)
                    dc.SelectObject(previousFont);
                ::BitBlt(windowDc, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
            }
            // Comes after the buffer's scope, when the bitmap is no longer selected. TRUE copies
            // the pixels again, because this paint has changed them.
            m_pPaintBuffer->Release(TRUE);
        }
    });
}

void CCoolButton::CopyFace(CCoolDC* dc, CCoolBitmap& face) {
    // The target already holds the background, so an alpha below 255 lets it shine through the
    // face; 255 is a plain copy.
    if (m_nPictureAlpha == 255)
        face.Draw(*dc, 0, 0);
    else
        face.DrawAlpha(*dc, m_nPictureAlpha, 0, 0);
}

// Draws the body under caption or image. The face is rendered once for each state and afterwards
// copied, while the focus edge is drawn on top of the copy and never enters the cached picture.
void CCoolButton::DrawPushFace(CCoolDC* dc, const RECT& client, bool pushLike) {
    // A flat button has no face; without a background picture the area still needs a fill, or the
    // buffer's old content would show.
    if ((GetStyle() & BS_FLAT) != 0) {
        if (m_pBackground == nullptr)
            dc->FillSolidRect(&client, Color(COOL_BACK));
        return;
    }
    const bool down = IsDown();
    std::unique_ptr<CCoolBitmap>& face = down ? m_pDownPicture : m_pUpPicture;
    // The result says whether the picture was made anew and has to be drawn; otherwise the cached
    // one is used as it is.
    if (EnsurePicture(face, *dc, client.right, client.bottom)) {
        PictureContext picture(*dc, *face);
        RECT r = client;
        if (!down) {
            FillFace(*this, picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_BACK), LightPoint());
            Ring(picture.dc(), r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
            Ring(picture.dc(), r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
        } else if (pushLike) {
            // A checked push-like box glows from its centre.
            FillFace(*this, picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_PEAK_HIGH),
                     Centre(client));
            Ring(picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
            Ring(picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        } else {
            // A pressed button is lit from opposite its light point.
            const POINT centre = Centre(client);
            const POINT at{centre.x - LightPoint().x, centre.y - LightPoint().y};
            FillFace(*this, picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_BACK), at);
            Ring(picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
            Ring(picture.dc(), r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
            Ring(picture.dc(), r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
        }
    }
    CopyFace(dc, *face);
    // Focus can thus come and go without rebuilding a face. The two edge colours swap when the
    // button is down, so the edge looks sunken instead of raised.
    if (m_bFocus) {
        if (down)
            dc->Draw3dRect(&client, Color(COOL_LUM), Color(COOL_LUM_LIGHTER));
        else
            dc->Draw3dRect(&client, Color(COOL_LUM_LIGHTER), Color(COOL_LUM));
    }
}

void CCoolButton::DrawPushButton(CCoolDC* dc) {
    RECT client{};
    GetClientRect(&client);
    const DWORD style = GetStyle();
    const bool flatStyle = (style & BS_FLAT) != 0;
    DrawPushFace(dc, client, false);
    // An image takes the place of the caption unless m_bDrawCaptionWithImage asks for both.
    if ((style & BS_BITMAP) != 0) {
        DrawImage(dc);
        if (m_bDrawCaptionWithImage)
            DrawCaption(dc, client, style, nullptr);
    } else if (flatStyle && (m_bHover || m_bFocus)) {
        // A flat button shows that it is live by underlining its caption.
        HFONT current = dc->GetCurrentFont();
        LOGFONTW description{};
        // Declared outside the selection below so that it lives until the previous font is back in
        // the context. If the current font cannot be described, it stays empty and the caption is
        // drawn without the underline.
        CFont underlined;
        if (current != nullptr && ::GetObjectW(current, sizeof(description), &description) != 0) {
            description.lfUnderline = TRUE;
            underlined.CreateFontIndirect(&description);
        }
        HGDIOBJ previous =
            underlined.m_hObject != nullptr ? dc->SelectObject(&underlined) : nullptr;
        DrawCaption(dc, client, style, nullptr);
        if (previous != nullptr)
            dc->SelectObject(previous);
    } else {
        DrawCaption(dc, client, style, nullptr);
    }
}

void CCoolButton::DrawPushLike(CCoolDC* dc) {
    RECT client{};
    GetClientRect(&client);
    const DWORD style = GetStyle();
    DrawPushFace(dc, client, true);
    if ((style & BS_BITMAP) != 0)
        DrawImage(dc);
    else
        DrawCaption(dc, client, style, nullptr);
}

// Gives the box or circle a side equal to the height of a text line. With a client height of 20
// and a line height of 13 the square is {1, 3, 14, 16} when centred and {1, 6, 14, 19} with
// BS_BOTTOM. Without a caption the indicator fills the client area.
RECT CCoolButton::IndicatorRect(CCoolDC* dc, const RECT& client, DWORD style,
                                bool hasCaption) const {
    if (!hasCaption)
        return client;
    const int side = dc->GetTextExtent(L"X", 1).cy;
    int top = (client.bottom - side) / 2;
    if (VerticalField(style) == BS_TOP)
        top = 1;
    else if (VerticalField(style) == BS_BOTTOM)
        top = client.bottom - side - 1;
    return RECT{1, top, 1 + side, top + side};
}

// Draws one complete picture of client size, background included, because DrawIndicatorFace copies
// it whole. The enabled state decides the colours here, which is why WM_ENABLE drops the pictures.
void CCoolButton::MakeIndicatorPicture(CCoolDC* dc, CCoolBitmap& face, const RECT& indicator,
                                       bool checked, bool checkBox) {
    RECT client{};
    GetClientRect(&client);
    const DWORD style = GetStyle();
    PictureContext picture(*dc, face);
    CCoolDC& p = picture.dc();
    if ((style & BS_FLAT) != 0) {
        if (m_pBackground != nullptr)
            m_pBackground->Draw(p, 0, 0);
        else
            p.FillSolidRect(&client, Color(COOL_BACK));
    } else {
        zk3x::skin::FillKitBackground(p, client, *this);
    }
    const bool enabled = IsWindowEnabled() != FALSE;
    // Unchecked runs from dim to mid and checked from mid to bright, so the same three colours
    // serve both states. Disabled buttons take them from the background family.
    const COLORREF dim = Color(enabled ? COOL_LUM_DARK : COOL_BACK_DARK);
    const COLORREF mid = Color(enabled ? COOL_LUM : COOL_BACK);
    const COLORREF bright = Color(enabled ? COOL_LUM_LIGHTER : COOL_BACK_LIGHT);
    RECT inside = indicator;
    if (!checked) {
        Ring(p, inside, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
        FillFace(*this, p, inside, dim, mid, Centre(indicator));
    } else {
        Ring(p, inside, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        FillFace(*this, p, inside, mid, bright, Centre(indicator));
    }
    if (checkBox) {
        RECT cross = inside;
        ::InflateRect(&cross, -2, -2);
        // Shrinking by two pixels on each side leaves nothing of a box four pixels wide or less;
        // no cross is drawn then.
        if (cross.right > cross.left && cross.bottom > cross.top) {
            // The cross is drawn in both states and in a darker shade than the centre of the fill,
            // so checking changes the brightness and not the shape.
            CPen pen(PS_SOLID, 2, checked ? mid : dim);
            HGDIOBJ previous = p.SelectObject(&pen);
            p.MoveTo(cross.left, cross.top);
            p.LineTo(cross.right, cross.bottom);
            // Right and bottom edges are exclusive, so the second stroke is shifted by one to
            // mirror the first. For a cross from 2 to 12 the first runs 2 to 12 and the second 11
            // to 1, ten columns each.
            p.MoveTo(cross.right - 1, cross.top);
            p.LineTo(cross.left - 1, cross.bottom);
            p.SelectObject(previous);
        }
    }
    if ((style & BS_FLAT) == 0)
        p.Draw3dRect(&client, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
}

// Shared by check boxes and radio buttons. It picks the indicator's place, makes missing pictures,
// copies the one for the check state and adds edge and caption.
void CCoolButton::DrawIndicatorFace(CCoolDC* dc, bool checkBox) {
    RECT client{};
    GetClientRect(&client);
    const DWORD style = GetStyle();
    const bool hasCaption = GetWindowTextLength() > 0;
    // A radio button keeps its small indicator even without a caption; only a check box without
    // one grows to the full client area.
    const RECT indicator = IndicatorRect(dc, client, style, hasCaption || !checkBox);
    // Compared whole, so an indeterminate box is drawn like an unchecked one.
    const bool checked = GetCheck() == BST_CHECKED;
    if (checkBox) {
        std::unique_ptr<CCoolBitmap>& face = checked ? m_pDownPicture : m_pUpPicture;
        if (EnsurePicture(face, *dc, client.right, client.bottom))
            MakeIndicatorPicture(dc, *face, indicator, checked, true);
    } else {
        // Both results are stored before they are tested, so that the second picture is also made
        // when the first one was new; both are drawn into below.
        const bool madeUp = EnsurePicture(m_pUpPicture, *dc, client.right, client.bottom);
        const bool madeDown = EnsurePicture(m_pDownPicture, *dc, client.right, client.bottom);
        if (madeUp || madeDown) {
            MakeIndicatorPicture(dc, *m_pUpPicture, indicator, false, false);
            MakeIndicatorPicture(dc, *m_pDownPicture, indicator, true, false);
        }
    }
    CopyFace(dc, checked ? *m_pDownPicture : *m_pUpPicture);
    if (m_bFocus)
        dc->Draw3dRect(&client, Color(COOL_LUM_LIGHTER), Color(COOL_LUM));
    else if ((style & BS_FLAT) == 0)
        dc->Draw3dRect(&client, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    RECT caption = client;
    // For a check box without caption this starts beyond the client's right edge, which does no
    // harm because DrawCaption returns on empty text.
    caption.left = indicator.right + 1;
    DrawCaption(dc, caption, style, nullptr);
}

void CCoolButton::DrawCheckBox(CCoolDC* dc) {
    DrawIndicatorFace(dc, true);
}

void CCoolButton::DrawRadioButton(CCoolDC* dc) {
    DrawIndicatorFace(dc, false);
}

void CCoolButton::DrawGroupBox(CCoolDC* dc) {
    RECT client{};
    GetClientRect(&client);
    const DWORD style = GetStyle();
    if ((GetExStyle() & WS_EX_STATICEDGE) != 0) {
        CPen pen(PS_SOLID, 1, Color(COOL_BACK_LIGHT));
        HGDIOBJ previousPen = dc->SelectObject(&pen);
        // RoundRect fills with the current brush; the null brush keeps what lies inside the frame.
        HGDIOBJ previousBrush = dc->SelectStockObject(NULL_BRUSH);
        dc->RoundRect(client.left, client.top, client.right, client.bottom, 7, 7);
        dc->SelectObject(previousBrush);
        dc->SelectObject(previousPen);
    } else {
        RECT r = client;
        Ring(*dc, r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        if ((style & BS_FLAT) != 0)
            Ring(*dc, r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    }
    // Clears both vertical bits before setting BS_TOP, so the title sits at the top whatever
    // alignment the button has.
    const DWORD titleStyle = (style & ~BS_VCENTER) | BS_TOP;
    RECT shadow = client;
    ::OffsetRect(&shadow, 1, 1);
    const COLORREF dark = Color(COOL_BACK_DARK);
    // The dark copy, one pixel right and down, goes first so that the title covers it. Its
    // explicit colour overrides the state colour.
    DrawCaption(dc, shadow, titleStyle, &dark);
    DrawCaption(dc, client, titleStyle, nullptr);
}

void CCoolButton::DrawImage(CCoolDC* dc) {
    HBITMAP handle = GetBitmap();
    if (handle == nullptr)
        return;
    RECT client{};
    GetClientRect(&client);
    // The wrapper owns what is attached to it, so the bitmap is only lent here: every path after
    // Attach must reach the Detach at the end, or the caller's bitmap would be deleted.
    CCoolBitmap image(TRUE);
    image.Attach(handle);
    const int width = image.Width();
    const int height = image.Height();
    // An image larger than the button gets a negative offset and loses the same amount on both
    // sides: 32 pixels in a width of 20 start at -6.
    const int x = (client.right - width) / 2;
    const int y = (client.bottom - height) / 2;
    if (image.BitsPixel() == 1) {
        // A glyph: its set bits take the state colour, the rest stays.
        COLORREF glyph = Color(COOL_TEXT);
        if (!IsWindowEnabled())
            glyph = Color(COOL_TEXT_DARK);
        else if (m_bHover || m_bFocus)
            glyph = Color(COOL_TEXT_LIGHT);
        // When a one-bit bitmap is copied to a colour context, set bits take the background colour
        // and clear bits the text colour. Here set bits become black and clear bits white, so
        // SRCAND blackens the glyph's pixels and keeps the others.
        const COLORREF previousBack = dc->SetBkColor(RGB(0, 0, 0));
        const COLORREF previousText = dc->SetTextColor(RGB(255, 255, 255));
        image.Draw(*dc, x, y, width, height, 0, 0, width, height, SRCAND);
        // The second pass turns set bits into the glyph colour and clear bits into black. SRCPAINT
        // then colours just the pixels blackened before.
        dc->SetBkColor(glyph);
        dc->SetTextColor(RGB(0, 0, 0));
        image.Draw(*dc, x, y, width, height, 0, 0, width, height, SRCPAINT);
        dc->SetBkColor(previousBack);
        dc->SetTextColor(previousText);
    } else if (m_nPictureAlpha != 255) {
        // AC_SRC_ALPHA applies the bitmap's own alpha channel together with the picture alpha.
        image.DrawAlpha(*dc, m_nPictureAlpha, x, y, width, height, 0, 0, width, height,
                        AC_SRC_ALPHA);
    } else {
        image.DrawTransparent(*dc, x, y, m_crTransparent);
    }
    image.Detach(); // the button's owner keeps the bitmap
}

// Draws the window text by the button's alignment bits. The rectangle is a copy because the method
// shifts it; a null colour means the colour of the current state.
void CCoolButton::DrawCaption(CCoolDC* dc, RECT rect, DWORD style, const COLORREF* color) {
    const std::wstring text = GetWindowText();
    if (text.empty())
        return;
    dc->SetBkMode(TRANSPARENT);
    const bool multiLine = (style & BS_MULTILINE) != 0;
    const DWORD vertical = VerticalField(style);
    UINT format = 0;
    // DrawText honours DT_VCENTER and DT_BOTTOM only for a single line, so multi-line text is
    // placed by hand further down. No vertical bits means centred.
    if (!multiLine) {
        format = DT_SINGLELINE;
        if (vertical == BS_BOTTOM)
            format |= DT_BOTTOM;
        else if (vertical != BS_TOP)
            format |= DT_VCENTER;
    } else {
        format = DT_WORDBREAK;
    }
    const DWORD type = style & BS_TYPEMASK;
    switch (HorizontalField(style)) {
    case BS_RIGHT:
        format |= DT_RIGHT;
        break;
    case BS_LEFT:
        format |= DT_LEFT;
        break;
    case BS_CENTER:
        format |= DT_CENTER;
        break;
    // Without alignment bits, push buttons and push-like boxes centre their text and all others
    // start at the left. The extra 5 pixels for a multi-line check box add to the margin of 4
    // below.
    default:
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
            format |= DT_CENTER;
        } else if ((style & BS_PUSHLIKE) != 0 &&
                   (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                    type == BS_AUTORADIOBUTTON)) {
            format |= DT_CENTER;
        } else {
            format |= DT_LEFT;
            if (multiLine && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX))
                rect.left += 5;
        }
        break;
    }
    RECT r{rect.left + 4, rect.top + 1, rect.right - 4, rect.bottom - 1};
    if (multiLine) {
        RECT measured = r;
        // DT_CALCRECT measures without drawing. With 40 pixels of height and 26 of text the room
        // is 14, so centred text moves down by 7 and bottom text by 14.
        dc->DrawText(text.c_str(), static_cast<int>(text.size()), &measured, format | DT_CALCRECT);
        const int room = (r.bottom - r.top) - (measured.bottom - measured.top);
        if (vertical == BS_BOTTOM)
            ::OffsetRect(&r, 0, room);
        else if (vertical != BS_TOP && room / 2 > 0)
            ::OffsetRect(&r, 0, room / 2);
    }
    const int length = static_cast<int>(text.size());
    // The relief is a light copy up and left and a dark one down and right; both must be drawn
    // before the text itself, which covers their middle.
    if (IsEmbossed()) {
        RECT light = r;
        ::OffsetRect(&light, -1, -1);
        dc->SetTextColor(Color(COOL_BACK_LIGHT));
        dc->DrawText(text.c_str(), length, &light, format);
        RECT dark = r;
        ::OffsetRect(&dark, 1, 1);
        dc->SetTextColor(Color(COOL_BACK_DARK));
        dc->DrawText(text.c_str(), length, &dark, format);
    }
    dc->SetTextColor(color != nullptr ? *color : StateTextColor());
    dc->DrawText(text.c_str(), length, &r, format);
}
