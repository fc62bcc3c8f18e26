#include "skin-kit/CoolDialog.h"

#include "platform/ui/framework/string_format.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"

namespace {

// 8 × 8 glyphs, one bit per pixel, rows padded to two bytes.
constexpr BYTE kCloseGlyph[16] = {0xC3, 0, 0xE7, 0, 0x7E, 0, 0x3C, 0,
                                  0x3C, 0, 0x7E, 0, 0xE7, 0, 0xC3, 0};
constexpr BYTE kMinimizeGlyph[16] = {0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0,
                                     0x00, 0, 0x7E, 0, 0x7E, 0, 0x00, 0};

// The frame's own layout: the border is 7 pixels wide, the caption bar 16
// high, the buttons 16 square.
constexpr int kFrame = 7;
constexpr int kCaptionHeight = 16;
constexpr int kButton = 16;

} // namespace

CCoolDialog::CCoolDialog(CWnd* parent) {
    m_pParentWnd = parent;
}

CCoolDialog::CCoolDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CCoolDialog::~CCoolDialog() = default;

void CCoolDialog::DoDataExchange(CDataExchange*) {}

void CCoolDialog::OnColorsChanged() {
    m_pComposed.reset();
}

// The bitmap handed out still belongs to the dialog and is gone once OnColorsChanged or
// SetBackgroundImage drops it, so it must be fetched anew for each use. TRUE does not promise a
// picture: *bitmap can be null.
BOOL CCoolDialog::GetBackgroundBitmap(CCoolBitmap** bitmap) {
    if (bitmap != nullptr)
        *bitmap = m_pBackgroundImage ? m_pBackgroundImage.get() : m_pComposed.get();
    return TRUE;
}

BOOL CCoolDialog::GetBackgroundOrigin(RECT* origin) {
    return AnswerClientOrigin(m_hWnd, origin);
}

BOOL CCoolDialog::SetTransparency(BYTE alpha) {
    return ApplyWindowAlpha(m_hWnd, alpha);
}

BOOL CCoolDialog::SetBackgroundImage(const wchar_t* path, BOOL resize) {
    if (path == nullptr) {
        OnColorsChanged();
        if (m_hWnd != nullptr)
            Invalidate(TRUE);
        return TRUE;
    }
    auto image = std::make_unique<CCoolBitmap>();
    if (!image->LoadImage(path, LR_LOADFROMFILE)) {
        // The picture without the image replaces the one with it.
        m_pBackgroundImage.reset();
        OnColorsChanged();
        if (m_hWnd != nullptr)
            Invalidate(TRUE);
        return FALSE;
    }
    m_pBackgroundImage = std::move(image);
    // The composed picture holds the image, so a new image needs a new one.
    OnColorsChanged();
    if (m_hWnd != nullptr) {
        if (resize) {
            RECT window{}, client{};
            GetWindowRect(&window);
            GetClientRect(&client);
            // The window has to exceed the image by whatever surrounds the client area. With a
            // window 316 wide around a client 300 wide, an image 400 wide gives 400 + 316 - 300 =
            // 416.
            const int width = m_pBackgroundImage->Width() + (window.right - window.left) -
                              (client.right - client.left);
            const int height = m_pBackgroundImage->Height() + (window.bottom - window.top) -
                               (client.bottom - client.top);
            SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Still needed after the resize step: if the size stays the same or `resize` is FALSE, no
        // WM_SIZE comes to invalidate the window.
        Invalidate(TRUE);
    }
    return TRUE;
}

void CCoolDialog::InheritSkin(HWND parent) {
    TakeSkinFrom(parent);
}

// A child dialog gets no frame, whatever HasOwnFrame says. The handle is tested before GetStyle,
// which needs a window.
bool CCoolDialog::DrawsOwnFrame() const {
    return HasOwnFrame() && m_hWnd != nullptr && (GetStyle() & WS_CHILD) == 0;
}

// The order matters. The skin comes first because it brings the render mode. Transparency precedes
// TakeOwnFrame, which asks IsTransparent whether to cut a window region. The children come last so
// that the close and minimise buttons made by TakeOwnFrame get the skin too.
BOOL CCoolDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    InheritSkin(::GetParent(m_hWnd));
    const HICON icon = GetAppIcon();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    SetTransparency(GetWindowAlpha());
    if (DrawsOwnFrame())
        TakeOwnFrame();
    ApplySkinToChildren();
    return TRUE;
}

// Works out the rectangle inside the system frame, grows it by the kit's own frame and shifts the
// children to match. It must run once per window, since a second run would shift the children
// again.
void CCoolDialog::TakeOwnFrame() {
    RECT rect{};
    GetWindowRect(&rect);
    const DWORD style = GetStyle();
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits are compared; a dialog with
    // just a border does not count as captioned.
    const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
    if (captioned)
        ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    if (GetExStyle() & WS_EX_DLGMODALFRAME)
        ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);
    if (captioned)
        rect.top += ::GetSystemMetrics(SM_CYCAPTION);

    // The system frame goes by the style the dialog had; a captioned dialog
    // has both the dialog frame and the border, and both are taken off.
    int dx = 0, dy = 0;
    if (style & WS_DLGFRAME) {
        dx += ::GetSystemMetrics(SM_CXDLGFRAME);
        dy += ::GetSystemMetrics(SM_CYDLGFRAME);
    }
    if (style & WS_BORDER) {
        dx += ::GetSystemMetrics(SM_CXBORDER);
        dy += ::GetSystemMetrics(SM_CYBORDER);
    }
    if (style & WS_THICKFRAME) {
        dx += ::GetSystemMetrics(SM_CXFRAME);
        dy += ::GetSystemMetrics(SM_CYFRAME);
    }
    ::InflateRect(&rect, -dx, -dy);
    // These 18 pixels plus kFrame make 25 at the top, against 7 on the other sides. A rectangle of
    // 300 × 200 becomes 314 × 232. The children's shift below uses the same 7 and 25, so the
    // numbers must change together.
    rect.top -= 18;
    ::InflateRect(&rect, kFrame, kFrame);
    MoveWindow(rect, TRUE);

    // Runs before the own buttons are created; they are placed in final coordinates and would
    // otherwise be shifted as well.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT place{};
        ::GetWindowRect(child, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
        ::SetWindowPos(child, nullptr, place.left + kFrame, place.top + 25, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }

    RECT client{};
    GetClientRect(&client);
    constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_BITMAP;
    // In a client area 314 wide that starts at 0, the close button spans 291 to 307 across and 7
    // to 23 down.
    RECT close{client.right - kFrame - kButton, client.top + kFrame, client.right - kFrame,
               client.top + kFrame + kButton};
    if (m_btnClose.Create(L"", buttonStyle, close, this, COOL_ID_CLOSE)) {
        m_closeGlyph.CreateBitmap(8, 8, 1, 1, kCloseGlyph);
        m_btnClose.SetBitmap(m_closeGlyph);
    }
    if (style & WS_MINIMIZEBOX) {
        // A shift of 18 for a button 16 wide leaves a gap of 2: 273 to 289 beside a close button
        // at 291.
        RECT minimize = close;
        ::OffsetRect(&minimize, -18, 0);
        if (m_btnMinimize.Create(L"", buttonStyle, minimize, this, COOL_ID_MINIMIZE)) {
            m_minimizeGlyph.CreateBitmap(8, 8, 1, 1, kMinimizeGlyph);
            m_btnMinimize.SetBitmap(m_minimizeGlyph);
        }
    }

    // An opaque window gets its rounded corners from a region, a transparent one from the colour
    // key painted in DrawOwnFrame. The system owns the region once SetWindowRgn has accepted it,
    // hence the Detach.
    if (!IsTransparent()) {
        CRgn region;
        if (region.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3,
                                      client.bottom - 3, 3, 3))
            SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    }
}

// Draws into the composed picture and sets m_rcCaption and m_rcIcon on the way, so the hit-test
// areas are as recent as the last Compose.
void CCoolDialog::DrawOwnFrame(CCoolDC& dc, const RECT& client) {
    const DWORD style = GetStyle();
    if (IsTransparent()) {
        // The corners outside the rounded border become see-through.
        CRgn outline;
        // The outline lies 3 pixels outside the client area and is framed 7 thick, so about 4
        // pixels of key colour fall inside each edge. The border line is drawn afterwards, 3
        // pixels in, and so stays on top of the key.
        outline.CreateRoundRectRgn(client.left - 3, client.top - 3, client.right + 3,
                                   client.bottom + 3, 8, 8);
        CBrush key(COOL_COLOR_KEY);
        dc.FrameRgn(&outline, &key, kFrame, kFrame);
    }
    {
        CPen pen(PS_SOLID, 1, Color(COOL_BACK_DARK));
        HGDIOBJ previousPen = dc.SelectObject(static_cast<HGDIOBJ>(pen));
        // RoundRect fills its inside with the current brush; the null brush keeps the background
        // already drawn there.
        HGDIOBJ previousBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.RoundRect(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, 8, 8);
        dc.SelectObject(previousBrush);
        dc.SelectObject(previousPen);
    }

    m_rcCaption.left = client.left + kFrame + ((style & WS_SYSMENU) ? 16 : 0);
    m_rcCaption.top = client.top + kFrame;
    // The bar ends 2 pixels before the leftmost button. At a client width of 314 that is 271 with
    // a minimise button at 273, or 289 with the close button alone at 291.
    m_rcCaption.right = client.right - ((style & WS_MINIMIZEBOX) ? 43 : 25);
    m_rcCaption.bottom = m_rcCaption.top + kCaptionHeight;

    // The title in the context's own font, measured first so that the grip
    // lines start just after it.
    const std::wstring title = GetWindowText();
    dc.SetBkMode(TRANSPARENT);
    RECT titleRect{m_rcCaption.left + 2, m_rcCaption.top - 2, m_rcCaption.right,
                   m_rcCaption.bottom};
    // DT_CALCRECT draws nothing; it sets titleRect to the extent of the text, and the grip lines
    // start from its right edge.
    dc.DrawText(title, &titleRect, DT_SINGLELINE | DT_CALCRECT);
    // A bar 16 high gives 4 grips, at 2, 6, 10 and 14 pixels below its top.
    const int grips = (m_rcCaption.bottom - m_rcCaption.top) / 4;
    for (int k = 0; k < grips; ++k) {
        const int top = m_rcCaption.top + 2 + 4 * k;
        RECT grip{titleRect.right + 2, top, m_rcCaption.right, top - 1};
        dc.Draw3dRect(&grip, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
    }
    dc.SetTextColor(Color(COOL_TEXT));
    dc.DrawText(title, &titleRect, DT_SINGLELINE);

    // Without a system menu m_rcIcon stays empty and the hit test never finds it. The icon itself
    // is not part of the picture; OnPaint draws it on top.
    if (style & WS_SYSMENU)
        m_rcIcon = RECT{client.left + kFrame, client.top + kFrame, client.left + kFrame + 16,
                        client.top + kFrame + 16};
}

void CCoolDialog::Compose(const RECT& client) {
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    HDC screen = ::GetDC(nullptr);
    m_pComposed = std::make_unique<CCoolBitmap>();
    m_pComposed->CreateCompatibleBitmap(screen, width > 0 ? width : 1, height > 0 ? height : 1);
    CCoolDC dc;
    dc.CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    m_pComposed->Acquire();
    HGDIOBJ previous = dc.SelectObject(static_cast<HGDIOBJ>(m_pComposed->m_hObject));

    if (GetPictureAlpha() < 255 || !m_pBackgroundImage)
        zk3x::skin::FillKitBackground(dc, client, *this);
    if (m_pBackgroundImage) {
        if (GetPictureAlpha() == 255)
            m_pBackgroundImage->Draw(dc, 0, 0, width, height);
        else
            m_pBackgroundImage->DrawAlpha(dc, static_cast<BYTE>(255 - GetPictureAlpha()), 0, 0,
                                          width, height);
    }
    if (DrawsOwnFrame())
        DrawOwnFrame(dc, client);

    dc.SelectObject(previous);
    m_pComposed->Release(TRUE);
}

void CCoolDialog::OnPaint() {
    // A minimised window has no picture to show, but the update region must still be validated, or
    // WM_PAINT would keep coming.
    if (IsIconic()) {
        PAINTSTRUCT ps{};
        ::BeginPaint(m_hWnd, &ps);
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    if (!m_PaintDC.BeginPaint(m_hWnd))
        return;
    RECT client{};
    GetClientRect(&client);
    // The one place where a dropped picture is rebuilt, so several changes between two paints cost
    // one Compose.
    if (!m_pComposed)
        Compose(client);
    m_pComposed->Draw(m_PaintDC, 0, 0);
    if (DrawsOwnFrame() && (GetStyle() & WS_SYSMENU)) {
        if (HICON icon = GetIcon(FALSE))
            m_PaintDC.DrawIconEx(m_rcIcon.left, m_rcIcon.top, icon, 16, 16);
    }
    m_PaintDC.EndPaint();
    // The own buttons take their background from the new picture.
    if (m_btnClose.m_hWnd != nullptr)
        ::InvalidateRect(m_btnClose.m_hWnd, nullptr, TRUE);
    if (m_btnMinimize.m_hWnd != nullptr)
        ::InvalidateRect(m_btnMinimize.m_hWnd, nullptr, TRUE);
}

// Reports the background as erased; OnPaint covers the whole client area, and erasing first would
// flicker.
BOOL CCoolDialog::OnEraseBkgnd(CDC*) {
    return TRUE;
}

HCURSOR CCoolDialog::OnQueryDragIcon() {
    return cool_frame::QueryDragIcon(*this);
}

// A resource such as "Opens a file\nOpen" yields "Opens a file".
void CCoolDialog::GetMessageString(UINT id, std::wstring& text) const {
    text = zk3x::framework::LoadResourceString(id);
    if (text.size() > 255)
        text.resize(255);
    if (const auto feed = text.find(L'\n'); feed != std::wstring::npos)
        text.resize(feed);
}

CWnd* CCoolDialog::GetMessageBar() {
    return cool_frame::FindMessageBar(*this);
}

LRESULT CCoolDialog::OnSetMessageString(WPARAM id, LPARAM text) {
    const UINT previous = m_nIDLastMessage;
    cool_frame::ShowInMessageBar(
        GetMessageBar(), id, text,
        [this](UINT message, std::wstring& shown) { GetMessageString(message, shown); });
    m_nIDLastMessage = static_cast<UINT>(id);
    m_nIDTracking = static_cast<UINT>(id);
    return static_cast<LRESULT>(previous);
}

BOOL CCoolDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_SETMESSAGESTRING) {
        *result = OnSetMessageString(wParam, lParam);
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

BOOL CCoolDialog::OnCmdMsg(UINT nID, int nCode) {
    if (cool_frame::HandleFrameButton(*this, nID, nCode, [this](int code) { EndDialog(code); }))
        return TRUE;
    return CDialog::OnCmdMsg(nID, nCode);
}

// Cases that break go on to the base class after their own work; those that return have answered
// the message themselves.
LRESULT CCoolDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (message) {
    case WM_DESTROY:
        OnColorsChanged();
        break;
    case WM_SIZE:
        OnColorsChanged();
        Invalidate(FALSE);
        // Holds back drawing so that the children are not seen moving one by one. Windows allows
        // one locked window at a time, so the unlock must follow on every path.
        LockWindowUpdate();
        ArrangeChildren();
        UnlockWindowUpdate();
        break;
    case WM_DISPLAYCHANGE:
        // For this message wParam is the new colour depth in bits per pixel. A change of
        // resolution alone keeps the picture.
        if (m_pComposed && m_pComposed->BitsPixel() != static_cast<int>(wParam)) {
            OnColorsChanged();
            Invalidate(TRUE);
        }
        break;
    case WM_NCHITTEST: {
        result = CDialog::DefWindowProc(message, wParam, lParam);
        if (HasOwnFrame()) {
            // The casts to short keep negative screen coordinates, found on monitors left of or
            // above the primary one: 0xFFF6 becomes -10, not 65526.
            POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ::ScreenToClient(m_hWnd, &point);
            // HTSYSMENU lets the system open its menu from the drawn icon, and HTCAPTION lets it
            // drag the window by the drawn bar.
            if (::PtInRect(&m_rcIcon, point))
                return HTSYSMENU;
            if (::PtInRect(&m_rcCaption, point))
                return HTCAPTION;
        }
        return result;
    }
    case WM_COOL_SETCOLOR:
    case WM_COOL_SETLIGHTPOINT:
    case WM_COOL_SETRENDERMODE:
    case WM_COOL_RESETCOLORS:
        // The answer is 1 whatever HandleCoolMessage leaves in result.
        HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_WINDOW);
        OnColorsChanged();
        return 1;
    default:
        if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_WINDOW))
            return result;
        break;
    }
    return CDialog::DefWindowProc(message, wParam, lParam);
}
