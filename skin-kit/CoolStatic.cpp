/*
 * Paints a static control in the kit's look and scrolls text too tall for it. OnPaint picks a
 * painter from the style's type bits; the text painter composes over a cached background in a
 * cached buffer, while the others draw straight to the window DC. A size change drops those
 * pictures, and a new size or text clears the overflow state before the control is refreshed.
 * Painting and mouse handling meet in m_dwState and the scroll fields: a paint finds that the
 * wrapped text is too tall, a later mouse move starts the timer, and each tick moves the offset
 * that the next paint draws with.
 */
#include "skin-kit/CoolStatic.h"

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

// Expects a value already masked with SS_TYPEMASK, since any other style bit would defeat the
// comparisons. SS_LEFT is zero, so a static created without a type counts as text.
bool IsTextType(DWORD type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

// The style bit that gives a titled frame its second, inner ring.
constexpr DWORD kDoubleFrame = 0x8000;

// Selects a font for the life of the object (none for a null font).
class FontScope {
public:
    // A null font leaves previous_ null, which also tells the destructor that there is nothing to
    // put back.
    FontScope(CDC& dc, HFONT font)
        : dc_(dc), previous_(font != nullptr ? dc.SelectObject(font) : nullptr) {}
    ~FontScope() {
        if (previous_ != nullptr)
            dc_.SelectObject(previous_);
    }
    // A copy would select the previous font back a second time.
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    CDC& dc_;
    HGDIOBJ previous_;
};

} // namespace

CCoolStatic::CCoolStatic()
    : m_crTransparent(COOL_COLOR_KEY), m_dwState(0), m_nScrollTimer(0), m_nScrollOffset(0),
      m_nScrollStep(0), m_bHover(FALSE) {
    SetLookBits(1);
}

CCoolStatic::~CCoolStatic() = default;

// The paint code reads the looks as 0 for the kit's background, 1 for a panel in the COOL_LUM
// colours and 2 for the parent's background showing through.
BOOL CCoolStatic::SetLook(int look) {
    return ChangeLook(look, 2);
}

// Also runs on WM_SIZE, because the pictures are made at the client's size.
// COOL_STATIC_KEEP_BACKGROUND spares both backgrounds, but the paint buffer always goes; PaintText
// makes it again.
void CCoolStatic::OnColorsChanged() {
    if ((m_dwState & COOL_STATIC_KEEP_BACKGROUND) == 0) {
        m_pBackground.reset();
        m_pDisabledBackground.reset();
    }
    m_pPaintBuffer.reset();
}

LRESULT CCoolStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT answer = 0;
    if (HandleCoolMessage(message, wParam, lParam, &answer,
                          COOL_ANSWER_CONTROL | COOL_ANSWER_GETBACKGROUND)) {
        // Controls placed inside a static take its skin.
        if (message == WM_COOL_SETCOLOR || message == WM_COOL_SETLIGHTPOINT ||
            message == WM_COOL_SETRENDERMODE)
            ApplySkinToChildren();
        return answer;
    }
    // A callable, because some cases hand the standard handling to HiddenThenRefreshed instead of
    // running it here.
    auto standard = [&] { return CStatic::DefWindowProc(message, wParam, lParam); };
    switch (message) {
    case WM_DISPLAYCHANGE:
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pBackground.get(), wParam);
        return standard();
    case WM_SIZE: {
        OnColorsChanged();
        // Whether the text fits is decided again for the new size.
        m_dwState &= ~COOL_STATIC_OVERFLOW;
        return zk3x::skin::HiddenThenRefreshed(m_hWnd, standard);
    }
    case WM_SETTEXT:
        // ... and for a new text.
        m_dwState &= ~COOL_STATIC_OVERFLOW;
        // A new text starts at its top, not where the old one had scrolled to.
        m_nScrollOffset = 0;
        [[fallthrough]];
    // Enabling changes the text colour and may change the background picture, so the control is
    // refreshed here too.
    case WM_ENABLE:
    case WM_UPDATEUISTATE: {
        return zk3x::skin::HiddenThenRefreshed(m_hWnd, standard);
    }
    case WM_NCPAINT:
        // Skipping the standard handling keeps the system from drawing its own edge; PaintFrame
        // reads WS_EX_STATICEDGE and draws an outline inside the client area instead.
        return 0;
    case WM_MOUSEMOVE:
        // The coordinates are signed, since a captured mouse can be left of or above the client:
        // 0xFFFB must arrive as -5, not 65531.
        OnMouseOver(wParam,
                    POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return standard();
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the control counts as left.
        if (m_bHover && reinterpret_cast<HWND>(lParam) != m_hWnd) {
            // lParam names the window gaining the capture, so this control capturing the mouse
            // itself does not end the hover.
            m_bHover = FALSE;
            m_dwState &= ~COOL_STATIC_HOVER;
            StopScrolling();
            zk3x::skin::ClearHoverHelp();
            zk3x::skin::RefreshControl(m_hWnd);
        }
        return standard();
    default:
        return standard();
    }
}

void CCoolStatic::OnMouseOver(WPARAM keyFlags, POINT point) {
    switch (zk3x::skin::TrackHoverByCapture(m_hWnd, keyFlags, point, m_bHover)) {
    case zk3x::skin::HoverChange::Entered:
        m_dwState |= COOL_STATIC_HOVER;
        Invalidate(TRUE);
        zk3x::skin::SendHoverHelp(m_hWnd, *this);
        break;
    case zk3x::skin::HoverChange::Left:
        m_dwState &= ~COOL_STATIC_HOVER;
        StopScrolling();
        zk3x::skin::ClearHoverHelp();
        zk3x::skin::RefreshControl(m_hWnd);
        return;
    case zk3x::skin::HoverChange::None:
        break;
    }
    // The overflow state comes from an earlier paint, so a control whose text fits never starts
    // the timer.
    if (m_bHover && TextOverflows()) {
        RECT client{};
        GetClientRect(&client);
        // Pixels per tick, growing with the distance from the middle. At height 40, y = 0 gives
        // -20 * 8 / 40 = -4, y = 39 gives 3, and less than five pixels from the middle the integer
        // division gives 0, so the text rests. The check avoids dividing by zero.
        if (client.bottom > 0)
            m_nScrollStep = ((point.y - client.bottom / 2) * 8) / client.bottom;
        // Started once per hover; setting it again on every move would restart the 100 ms wait and
        // hold back the ticks while the mouse moves.
        if (m_nScrollTimer == 0)
            m_nScrollTimer = SetTimer(COOL_STATIC_SCROLL_TIMER, 100);
    }
}

// May be called with no timer running. It also returns the text to its top, but does not repaint;
// the callers do that where it matters.
void CCoolStatic::StopScrolling() {
    if (m_nScrollTimer != 0 && m_hWnd != nullptr)
        KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
    m_nScrollOffset = 0;
}

void CCoolStatic::OnTimer(UINT_PTR id) {
    // KillTimer does not remove a WM_TIMER already queued, so a late tick can arrive with
    // m_nScrollTimer at 0 and must not move the text again.
    if (id != COOL_STATIC_SCROLL_TIMER || m_nScrollTimer == 0) {
        CStatic::OnTimer(id);
        return;
    }
    // The offset may run past the text here; PaintText wraps it around, as only it knows the
    // text's height.
    m_nScrollOffset += m_nScrollStep;
    zk3x::skin::RefreshControl(m_hWnd);
}

void CCoolStatic::OnDestroy() {
    StopScrolling();
    // Releases only a capture this window holds, so another window's is left alone. The release
    // sends WM_CAPTURECHANGED, whose case above then clears the hover state.
    if (m_bHover && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    CStatic::OnDestroy();
}

BOOL CCoolStatic::OnEraseBkgnd(CDC*) {
    // TRUE reports the erase as done, which avoids a flash of plain background before the paint.
    return TRUE;
}

// Look 1 takes its text from the same COOL_LUM family as its panel. Only PaintText asks here;
// frame titles and plain captions choose between the COOL_TEXT colours themselves.
COLORREF CCoolStatic::TextColor() const {
    const bool enabled = IsWindowEnabled() != FALSE;
    if (GetLook() == 1)
        return Color(enabled ? COOL_LUM_LIGHTER : COOL_LUM);
    return Color(enabled ? COOL_TEXT : COOL_TEXT_DARK);
}

// Keeps one picture for the enabled and one for the disabled state, or a single one for both under
// COOL_STATIC_KEEP_BACKGROUND. May return null, which PaintText takes as a sign to draw straight
// onto the window.
CCoolBitmap* CCoolStatic::BackgroundPicture(HDC compatible, const RECT& client) {
    const bool enabled = IsWindowEnabled() != FALSE;
    std::unique_ptr<CCoolBitmap>& picture =
        (enabled || (m_dwState & COOL_STATIC_KEEP_BACKGROUND) != 0) ? m_pBackground
                                                                    : m_pDisabledBackground;
    // Only a true answer leads to drawing; otherwise the picture goes back as it stands.
    if (!EnsurePicture(picture, compatible, client.right, client.bottom))
        return picture.get();
    bool made = true;
    {
        // The inner block closes this context before the picture may be dropped below, so the
        // bitmap is not destroyed while still in use.
        PictureContext context(compatible, *picture);
        CCoolDC& dc = context.dc();
        RECT r = client;
        switch (GetLook()) {
        case 0:
            if (!enabled)
                dc.FillSolidRect(&r, Color(COOL_BACK));
            else
                zk3x::skin::FillKitBackground(dc, r, *this);
            Ring(dc, r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
            break;
        case 1:
            if (!enabled) {
                dc.FillSolidRect(&r, Color(COOL_LUM_DARK));
            } else if (IsFlat()) {
                dc.FillSolidRect(&r, Color(COOL_LUM));
            } else {
                POINT centre{client.right / 2, client.bottom / 2};
                dc.DrawGradient(r, Color(COOL_LUM_DARK), Color(COOL_LUM), &centre,
                                COOL_GRADIENT_RADIAL);
            }
            Ring(dc, r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
            break;
        default:
            made = CCoolAddOn::CopyParentBackground(m_hWnd, dc);
            break;
        }
    }
    // Without a parent picture to copy nothing is cached, so the next paint asks the parent again.
    if (!made)
        picture.reset();
    return picture.get();
}

void CCoolStatic::OnPaint() {
    zk3x::skin::PaintThroughWindowDC(*this, m_hWnd, [&](HDC windowDc, const RECT& client) {
        const DWORD style = GetStyle();
        const DWORD type = style & SS_TYPEMASK;
        if (IsTextType(type)) {
            PaintText(windowDc, client, style);
        } else {
            CCoolDC window;
            window.m_hDC = windowDc; // borrowed
            switch (type) {
            case SS_ICON:
                // The icon is stretched to the client area, and any window text is then drawn over
                // it.
                if (auto icon = reinterpret_cast<HICON>(SendMessage(STM_GETICON)))
                    window.DrawIconEx(0, 0, icon, client.right, client.bottom);
                PaintPlainCaption(window, client);
                break;
            case SS_BLACKFRAME:
                PaintFrame(window, client, style);
                break;
            case SS_BITMAP:
                PaintBitmap(window, client);
                break;
            default:
                PaintPlainCaption(window, client);
                break;
            }
            // Gives up the borrowed DC before the wrapper goes out of scope, so it never ends
            // holding a handle it does not own.
            window.m_hDC = nullptr;
        }
    });
}

void CCoolStatic::PaintText(HDC windowDc, const RECT& client, DWORD style) {
    const DWORD type = style & SS_TYPEMASK;
    CCoolBitmap* background = BackgroundPicture(windowDc, client);
    // A see-through static over a parent without a picture draws its text
    // straight onto the window, over whatever the parent painted.
    std::unique_ptr<PictureContext> buffer;
    CCoolDC window;
    CCoolDC* dc = &window;
    if (background != nullptr) {
        EnsurePicture(m_pPaintBuffer, windowDc, client.right, client.bottom);
        buffer = std::make_unique<PictureContext>(windowDc, *m_pPaintBuffer);
        dc = &buffer->dc();
        background->Draw(*dc, 0, 0);
    } else {
        window.m_hDC = windowDc; // borrowed
    }
    {
        // The block around this scope ends before the buffer's context is released, so the old
        // font is selected back while the DC still exists.
        FontScope font(*dc, GetFont());
        const std::wstring text = GetWindowText();
        const int length = static_cast<int>(text.size());
        // The width between the four-pixel margins, equal to that of textRect: a client 100 wide
        // leaves 92.
        const int room = client.right - 8;
        const RECT textRect{4, 2, client.right - 4, client.bottom - 2};

        // An empty text is measured as a single "X", so the call always has a character to work
        // on.
        const wchar_t* measured = text.empty() ? L"X" : text.c_str();
        const int width =
            LOWORD(::GetTabbedTextExtentW(*dc, measured, text.empty() ? 1 : length, 0, nullptr));

        UINT format = DT_END_ELLIPSIS;
        if ((style & SS_NOPREFIX) != 0)
            format |= DT_NOPREFIX;
        if ((style & SS_CENTERIMAGE) != 0) {
            format |= DT_SINGLELINE | DT_VCENTER;
        } else {
            // Wrapping is asked for only when the text is wider than the room: with 92 pixels, a
            // width of 93 wraps and 92 does not. SS_CENTERIMAGE, SS_SIMPLE and SS_LEFTNOWORDWRAP
            // never wrap and so never scroll.
            format |= DT_EXPANDTABS;
            if (width > room && type != SS_SIMPLE && type != SS_LEFTNOWORDWRAP)
                format |= DT_WORDBREAK;
        }
        if (type == SS_CENTER)
            format |= DT_CENTER;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT;

        // Whether the text fits: its height as it really wraps. Only a text
        // that wraps can overflow; a single line is cut with the ellipsis.
        if ((format & DT_WORDBREAK) != 0) {
            // DT_CALCRECT keeps the width and extends the bottom. In a client 30 high 26 pixels
            // are free, so two 13-pixel lines fit and a third, making 39, sets the flag. Nothing
            // here clears it; WM_SIZE and WM_SETTEXT do.
            RECT wrapped{0, 0, room, 0};
            dc->DrawText(text.c_str(), length, &wrapped, (format & ~DT_END_ELLIPSIS) | DT_CALCRECT);
            if (wrapped.bottom - wrapped.top > client.bottom - 4)
                m_dwState |= COOL_STATIC_OVERFLOW;
        }

        RECT r = textRect;
        int saved = 0;
        if (TextOverflows()) {
            RECT whole = textRect;
            dc->DrawText(text.c_str(), length, &whole, format | DT_CALCRECT);
            const int textHeight = whole.bottom - whole.top;
            // The text re-enters from below once it has left at the top, and
            // from above once it has left at the bottom.
            if (m_nScrollOffset > textHeight)
                m_nScrollOffset = -client.bottom;
            else if (m_nScrollOffset < -client.bottom)
                m_nScrollOffset = textHeight;
            // The font was selected before this save, so RestoreDC leaves it in place for
            // FontScope to take out.
            saved = dc->SaveDC();
            // Keeps the moving text off the margins and the ring around the background.
            dc->IntersectClipRect(textRect.left, textRect.top, textRect.right, textRect.bottom);
            // A positive offset moves the text up. With a client 30 high and text 39 high, offset
            // 40 wraps to -30 and puts the top at 32, just below the clip; offset -31 wraps to 39
            // and puts the bottom at 2, just above it.
            r.top = textRect.top - m_nScrollOffset;
            r.bottom = r.top + textHeight;
        }
        dc->SetBkMode(TRANSPARENT);
        auto draw = [&](int dx, int dy, COLORREF color) {
            // Shifts a copy, so that each of the embossed passes starts from the same place.
            RECT at = r;
            ::OffsetRect(&at, dx, dy);
            dc->SetTextColor(color);
            dc->DrawText(text.c_str(), length, &at, format);
        };
        if (!text.empty()) {
            if (IsEmbossed()) {
                // Engraved: the dark copy at the place, the light one below
                // right, the text between.
                draw(0, 0, Color(COOL_BACK_DARK));
                draw(2, 2, Color(COOL_BACK_LIGHT));
                draw(1, 1, TextColor());
            } else {
                draw(0, 0, TextColor());
            }
        }
        if (saved != 0)
            dc->RestoreDC(saved);
    }
    if (buffer != nullptr) {
        ::BitBlt(windowDc, 0, 0, client.right, client.bottom, *dc, 0, 0, SRCCOPY);
        // Released only after the blit, which still reads from its DC.
        buffer.reset();
    }
    window.m_hDC = nullptr;
}

void CCoolStatic::PaintFrame(CCoolDC& dc, const RECT& client, DWORD style) {
    if ((GetExStyle() & WS_EX_STATICEDGE) != 0) {
        CPen pen(PS_SOLID, 1, Color(COOL_BACK_LIGHT));
        HGDIOBJ previousPen = dc.SelectObject(&pen);
        // The null brush leaves the inside of the outline unfilled, so what the frame surrounds is
        // not painted over.
        HGDIOBJ previousBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.RoundRect(client.left, client.top, client.right, client.bottom, 7, 7);
        // The old objects go back before pen is destroyed at the end of this block; GDI does not
        // delete a pen that is still selected.
        dc.SelectObject(previousBrush);
        dc.SelectObject(previousPen);
    } else {
        RECT r = client;
        Ring(dc, r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        if ((style & kDoubleFrame) != 0)
            Ring(dc, r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    }
    const std::wstring text = GetWindowText();
    if (text.empty())
        return;
    FontScope font(dc, GetFont());
    const int textWidth = dc.GetTextExtent(text).cx;
    const int width = client.right;
    RECT title{};
    // Here the two style bits place the title, and right wins if both are set. With width 200 and
    // text 60 wide, right gives 135 to 198, centred 66 to 130 and left 4 to 68; DT_CENTER then
    // centres the text within that box.
    if ((style & SS_RIGHTJUST) != 0)
        title = RECT{client.right - textWidth - 5, 2, client.right - 2, client.bottom};
    else if ((style & SS_CENTERIMAGE) != 0)
        title = RECT{((width - textWidth) / 2) - 4, 2, client.right - (width - textWidth) / 2,
                     client.bottom};
    else
        title = RECT{4, 2, textWidth + 8, client.bottom};
    UINT format = DT_CENTER | DT_TOP | DT_SINGLELINE;
    if ((style & SS_NOPREFIX) != 0)
        format |= DT_NOPREFIX;
    dc.SetBkMode(TRANSPARENT);
    // The shadow lies one pixel to the right and is drawn first, so the title covers it. When
    // disabled, both copies have the same colour.
    RECT shadow = title;
    ::OffsetRect(&shadow, 1, 0);
    dc.SetTextColor(Color(COOL_TEXT_DARK));
    dc.DrawText(text, &shadow, format);
    dc.SetTextColor(Color(IsWindowEnabled() ? COOL_TEXT : COOL_TEXT_DARK));
    dc.DrawText(text, &title, format);
}

void CCoolStatic::PaintBitmap(CCoolDC& dc, const RECT&) {
    // Look 2 needs the parent's background underneath, as it shows wherever DrawTransparent leaves
    // out the key colour.
    if (GetLook() == 2)
        CCoolAddOn::CopyParentBackground(m_hWnd, dc);
    HBITMAP handle = GetBitmap();
    if (handle == nullptr)
        return;
    CCoolBitmap image(TRUE);
    // Nothing between Attach and Detach may return early, or image would be destroyed while still
    // holding the owner's bitmap.
    image.Attach(handle);
    image.DrawTransparent(dc, 0, 0, m_crTransparent);
    image.Detach(); // the owner keeps the bitmap
}

void CCoolStatic::PaintPlainCaption(CCoolDC& dc, const RECT& client) {
    const std::wstring text = GetWindowText();
    if (text.empty())
        return;
    FontScope font(dc, GetFont());
    RECT r = client;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(Color(IsWindowEnabled() ? COOL_TEXT : COOL_TEXT_DARK));
    // Without DT_WORDBREAK a long line is cut at the client's edge, though line breaks within the
    // text still start new lines.
    dc.DrawText(text, &r, DT_LEFT | DT_TOP | ((GetStyle() & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0));
}
