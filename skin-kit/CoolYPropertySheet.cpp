#include "skin-kit/CoolYPropertySheet.h"

#include "platform/ui/framework/string_format.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolPropertyPage.h"

#include <algorithm>

namespace {

// The standard buttons a sheet may have, in the order of m_btnStandard.
constexpr int kStandardIds[7] = {IDOK,       IDCANCEL,   ID_APPLY_NOW, IDHELP,
                                 ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH};

// 8 × 8 glyphs, one bit per pixel, rows padded to two bytes.
constexpr BYTE kCloseGlyph[16] = {0xC3, 0, 0xE7, 0, 0x7E, 0, 0x3C, 0,
                                  0x3C, 0, 0x7E, 0, 0xE7, 0, 0xC3, 0};
constexpr BYTE kMinimizeGlyph[16] = {0x00, 0, 0x00, 0, 0x00, 0, 0x00, 0,
                                     0x00, 0, 0x7E, 0, 0x7E, 0, 0x00, 0};

// The frame's layout: a 7-pixel border, a 16-pixel caption bar, 16-pixel
// square buttons, corners of 8 × 8.
constexpr int kFrame = 7;
constexpr int kCaptionHeight = 16;
constexpr int kButton = 16;
constexpr int kCorner = 8;

} // namespace

CCoolYPropertySheet::CCoolYPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : CPropertySheet(captionId, parent, selectPage) {}

CCoolYPropertySheet::CCoolYPropertySheet(const wchar_t* caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage) {}

CCoolYPropertySheet::~CCoolYPropertySheet() = default;

// ---- The kit's side ----

void CCoolYPropertySheet::OnColorsChanged() {
    m_pFramePicture.reset();
}

BOOL CCoolYPropertySheet::GetBackgroundBitmap(CCoolBitmap** bitmap) {
    if (bitmap != nullptr)
        *bitmap = m_pFramePicture.get();
    return TRUE;
}

BOOL CCoolYPropertySheet::GetBackgroundOrigin(RECT* origin) {
    return AnswerClientOrigin(m_hWnd, origin);
}

BOOL CCoolYPropertySheet::SetTransparency(BYTE alpha) {
    return ApplyWindowAlpha(m_hWnd, alpha);
}

bool CCoolYPropertySheet::DrawsOwnFrame() const {
    return HasOwnFrame() && m_hWnd != nullptr && (GetStyle() & WS_CHILD) == 0;
}

CCoolButton* CCoolYPropertySheet::StandardButton(int id) {
    for (std::size_t i = 0; i < std::size(kStandardIds); ++i)
        if (kStandardIds[i] == id)
            return m_btnStandard[i].m_hWnd != nullptr ? &m_btnStandard[i] : nullptr;
    return nullptr;
}

void CCoolYPropertySheet::SetCaptionImage(std::unique_ptr<CCoolBitmap> image) {
    m_pCaptionImage = std::move(image);
    OnColorsChanged();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

BOOL CCoolYPropertySheet::SetBackgroundImage(const wchar_t* path, BOOL sizeToImage) {
    if (path == nullptr) {
        OnColorsChanged();
        if (m_hWnd != nullptr)
            Invalidate(TRUE);
        return TRUE;
    }
    auto image = std::make_unique<CCoolBitmap>();
    if (!image->LoadImage(path, LR_LOADFROMFILE)) {
        image->Delete();
        // The picture without the image replaces the one with it.
        m_pBackgroundImage.reset();
        OnColorsChanged();
        if (m_hWnd != nullptr)
            Invalidate(TRUE);
        return FALSE;
    }
    m_pBackgroundImage = std::move(image);
    OnColorsChanged();
    if (m_hWnd != nullptr) {
        if (sizeToImage) {
            int width = m_pBackgroundImage->Width();
            int height = m_pBackgroundImage->Height();
            if (!DrawsOwnFrame()) {
                // The client area takes the image's size; the frame stays.
                RECT window{}, client{};
                GetWindowRect(&window);
                GetClientRect(&client);
                width += (window.right - window.left) - client.right;
                height += (window.bottom - window.top) - client.bottom;
            }
            SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Invalidate(TRUE);
    }
    return TRUE;
}

void CCoolYPropertySheet::ApplySkinToPages() {
    const int mode = GetRenderMode();
    std::vector<HWND> pageWindows;
    for (int i = 0; i < GetPageCount(); ++i) {
        auto* page = dynamic_cast<CCoolPropertyPage*>(GetPage(i));
        if (page == nullptr)
            continue;
        // The roles are copied as they are: no shades derived on the way.
        page->SetRenderMode(mode & ~RM_AUTOSHADES);
        for (int role = 0; role < COOL_COLOR_COUNT; ++role)
            page->SetColor(role, Color(role));
        page->SetRenderMode(mode);
        if (page->m_hWnd != nullptr && m_hWnd != nullptr) {
            POINT light = LightPoint();
            ::MapWindowPoints(m_hWnd, page->m_hWnd, &light, 1);
            page->SetLightPoint(light);
            page->ApplySkinToChildren();
            page->Invalidate(TRUE);
            pageWindows.push_back(page->m_hWnd);
        }
    }
    if (m_hWnd == nullptr)
        return;
    HFONT font = NormalFont();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The pages have their light point already, translated rather than
        // scaled.
        if (std::find(pageWindows.begin(), pageWindows.end(), child) != pageWindows.end())
            continue;
        SendSkinTo(child, ChildLightPoint(m_hWnd, LightPoint(), child));
        if (font != nullptr)
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ::InvalidateRect(child, nullptr, TRUE);
    }
}

void CCoolYPropertySheet::ShowContextMenu(CPoint) {}

void CCoolYPropertySheet::GetMessageString(UINT id, std::wstring& text) const {
    text = zk3x::framework::LoadResourceString(id);
    if (const auto feed = text.find(L'\n'); feed != std::wstring::npos)
        text.resize(feed);
}

CWnd* CCoolYPropertySheet::GetMessageBar() {
    return cool_frame::FindMessageBar(*this);
}

void CCoolYPropertySheet::BeginModalState() {
    EnableWindow(FALSE);
}

void CCoolYPropertySheet::EndModalState() {
    EnableWindow(TRUE);
}

LRESULT CCoolYPropertySheet::OnSetMessageString(WPARAM id, LPARAM text) {
    const UINT previous = m_nIDLastMessage;
    cool_frame::ShowInMessageBar(
        GetMessageBar(), id, text,
        [this](UINT message, std::wstring& shown) { GetMessageString(message, shown); });
    m_nIDLastMessage = static_cast<UINT>(id);
    return static_cast<LRESULT>(previous);
}

// ---- Initialisation ----

void CCoolYPropertySheet::ReplaceStandardButtons() {
    HFONT font = NormalFont();
    for (std::size_t i = 0; i < std::size(kStandardIds); ++i) {
        HWND old = ::GetDlgItem(m_hWnd, kStandardIds[i]);
        if (old == nullptr || m_btnStandard[i].m_hWnd != nullptr)
            continue;
        RECT place{};
        ::GetWindowRect(old, &place);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&place), 2);
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(old, GWL_STYLE));
        const bool enabled = ::IsWindowEnabled(old) != FALSE;
        // A wizard shows Next or Finish in one place: what was hidden stays so.
        const bool visible = (style & WS_VISIBLE) != 0;
        HWND owner = ::GetParent(old);
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(old)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            ::GetWindowTextW(old, text.data(), static_cast<int>(text.size()))));
        CCoolButton& button = m_btnStandard[i];
        if (!button.Create(text.c_str(), (style & ~(WS_VISIBLE | WS_DISABLED)) | WS_CHILD, place,
                           CWnd::FromHandle(owner), static_cast<UINT>(kStandardIds[i])))
            continue;
        // The new button takes the old one's place in the tab order.
        ::SetWindowPos(button.m_hWnd, old, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
        const bool hadFocus = ::GetFocus() == old;
        ::DestroyWindow(old);
        if (font != nullptr)
            button.SetFont(font, FALSE);
        button.EnableWindow(enabled);
        if (visible)
            button.ShowWindow(SW_SHOW);
        if (hadFocus)
            button.SetFocus();
    }
}

BOOL CCoolYPropertySheet::OnInitDialog() {
    if (!IsWizard() && ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL) != nullptr &&
        m_wndTab.m_hWnd == nullptr)
        m_wndTab.SubclassDlgItem(AFX_IDC_TAB_CONTROL, this);
    // The sheet is not clipped by its children: its pages paint nothing of
    // their own and show what the sheet paints beneath them.
    const BOOL result = CPropertySheet::OnInitDialog();

    if (HWND parent = ::GetParent(m_hWnd))
        TakeSkinFrom(parent);
    ReplaceStandardButtons();

    const HICON icon = GetAppIcon();
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    if (HFONT font = NormalFont())
        SetFont(font, FALSE);
    SetTransparency(GetWindowAlpha());

    if (DrawsOwnFrame())
        TakeOwnFrame();
    ApplySkinToPages();
    return result;
}

void CCoolYPropertySheet::TakeOwnFrame() {
    m_bOwnFrame = true;
    const DWORD style = GetStyle();
    const DWORD exStyle = GetExStyle();
    ModifyStyle(WS_CAPTION | WS_THICKFRAME, 0);
    ModifyStyleEx(WS_EX_DLGMODALFRAME, 0);

    // Where the client area was, judged by the styles the window had.
    RECT rect{};
    GetWindowRect(&rect);
    if ((style & WS_CAPTION) == WS_CAPTION)
        rect.top += ::GetSystemMetrics(SM_CYCAPTION);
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
    if (exStyle & WS_EX_DLGMODALFRAME) {
        dx += ::GetSystemMetrics(SM_CXDLGFRAME);
        dy += ::GetSystemMetrics(SM_CYDLGFRAME);
    }
    ::InflateRect(&rect, -dx, -dy);
    const bool caption = !HasNoCaption();
    if (caption) {
        rect.top -= 18;
        if (exStyle & WS_EX_DLGMODALFRAME)
            ::InflateRect(&rect, kFrame, kFrame);
    }
    MoveWindow(rect, TRUE);

    if (caption) {
        constexpr UINT kQuietMove = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
        if (m_wndTab.m_hWnd != nullptr)
            m_wndTab.SetWindowPos(nullptr, kFrame, 25, 0, 0, kQuietMove);
        for (CCoolButton& button : m_btnStandard) {
            if (button.m_hWnd == nullptr)
                continue;
            RECT place{};
            button.GetWindowRect(&place);
            ScreenToClient(&place);
            button.SetWindowPos(nullptr, place.left, place.top + 20, 0, 0, kQuietMove);
        }
    }

    RECT client{};
    GetClientRect(&client);
    constexpr DWORD buttonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER | BS_BITMAP;
    const RECT close{client.right - kFrame - kButton, client.top + kFrame, client.right - kFrame,
                     client.top + kFrame + kButton};
    if (m_btnClose.Create(L"", buttonStyle, close, this, COOL_ID_CLOSE)) {
        m_closeGlyph.CreateBitmap(8, 8, 1, 1, kCloseGlyph);
        m_btnClose.SetBitmap(m_closeGlyph);
    }
    if (style & WS_MINIMIZEBOX) {
        RECT minimize = close;
        ::OffsetRect(&minimize, -18, 0);
        if (m_btnMinimize.Create(L"", buttonStyle, minimize, this, COOL_ID_MINIMIZE)) {
            m_minimizeGlyph.CreateBitmap(8, 8, 1, 1, kMinimizeGlyph);
            m_btnMinimize.SetBitmap(m_minimizeGlyph);
        }
    }

    // Over the tab strip, which a sheet without caption leaves at the top.
    for (CCoolButton* button : {&m_btnClose, &m_btnMinimize})
        if (button->m_hWnd != nullptr)
            ::SetWindowPos(button->m_hWnd, HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    if (!IsTransparent()) {
        CRgn region;
        if (region.CreateRoundRectRgn(client.left + 3, client.top + 3, client.right - 3,
                                      client.bottom - 3, kCorner, kCorner))
            SetWindowRgn(static_cast<HRGN>(region.Detach()), TRUE);
    }

    // The current page again, where the moved tab strip now has it.
    if (CPropertyPage* page = GetActivePage(); page != nullptr && page->m_hWnd != nullptr) {
        const RECT area = PageArea();
        ::SetWindowPos(page->m_hWnd, nullptr, area.left, area.top, area.right - area.left,
                       area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SetActivePage(page);
    }
}

// ---- Painting ----

void CCoolYPropertySheet::DrawOwnFrame(CCoolDC& dc, const RECT& client) {
    const DWORD style = GetStyle();
    if (IsTransparent()) {
        // Outside the rounded border everything is see-through.
        CRgn outline;
        outline.CreateRoundRectRgn(client.left - 3, client.top - 3, client.right + 3,
                                   client.bottom + 3, kCorner, kCorner);
        CBrush key(COOL_COLOR_KEY);
        dc.FrameRgn(&outline, &key, kFrame, kFrame);
    }
    {
        CPen pen(PS_SOLID, 1, Color(COOL_BACK_DARK));
        HGDIOBJ previousPen = dc.SelectObject(static_cast<HGDIOBJ>(pen));
        HGDIOBJ previousBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.RoundRect(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3, kCorner,
                     kCorner);
        dc.SelectObject(previousBrush);
        dc.SelectObject(previousPen);
    }
    if (HasNoCaption())
        return;

    const bool systemMenu = (style & WS_SYSMENU) != 0;
    m_rcCaption = RECT{client.left + (systemMenu ? 23 : kFrame), client.top + kFrame,
                       client.right - ((style & WS_MINIMIZEBOX) ? 43 : 25),
                       client.top + kFrame + kCaptionHeight};
    if (systemMenu)
        m_rcIcon = RECT{client.left + kFrame, client.top + kFrame, client.left + kFrame + 16,
                        client.top + kFrame + 16};

    RECT titleRect{m_rcCaption.left + 2, m_rcCaption.top - 2, m_rcCaption.right,
                   m_rcCaption.bottom};
    if (m_pCaptionImage) {
        const int width = std::min<int>(m_pCaptionImage->Width(), titleRect.right - titleRect.left);
        m_pCaptionImage->Draw(dc.m_hDC, titleRect.left, m_rcCaption.top, width,
                              std::min<int>(m_pCaptionImage->Height(), kCaptionHeight));
        titleRect.right = titleRect.left + width;
    } else {
        const std::wstring title = GetWindowText();
        HGDIOBJ previousFont = nullptr;
        if (HFONT bold = BoldFont())
            previousFont = dc.SelectObject(static_cast<HGDIOBJ>(bold));
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(title, &titleRect, DT_SINGLELINE | DT_CALCRECT);
        dc.SetTextColor(Color(COOL_TEXT));
        dc.DrawText(title, &titleRect, DT_SINGLELINE);
        if (previousFont != nullptr)
            dc.SelectObject(previousFont);
    }
    // Grip lines from just after the title to the caption's right edge.
    const int left = titleRect.right + 4;
    if (left < m_rcCaption.right) {
        const int lines = (m_rcCaption.bottom - m_rcCaption.top) / 4;
        for (int k = 0; k < lines; ++k)
            dc.Draw3dRect(left, m_rcCaption.top + 2 + 4 * k, m_rcCaption.right - left, 2,
                          Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
    }
}

void CCoolYPropertySheet::Compose(const RECT& client) {
    const int width = std::max<int>(client.right - client.left, 1);
    const int height = std::max<int>(client.bottom - client.top, 1);
    HDC screen = ::GetDC(nullptr);
    m_pFramePicture = std::make_unique<CCoolBitmap>();
    m_pFramePicture->CreateCompatibleBitmap(screen, width, height);
    CCoolDC dc;
    dc.CreateCompatibleDC(screen);
    ::ReleaseDC(nullptr, screen);
    m_pFramePicture->Acquire();
    HGDIOBJ previous = dc.SelectObject(static_cast<HGDIOBJ>(m_pFramePicture->m_hObject));

    const bool imageCovers = m_pBackgroundImage && GetPictureAlpha() == 255;
    if (!imageCovers)
        zk3x::skin::FillKitBackground(dc, client, *this);
    if (m_pBackgroundImage) {
        if (GetPictureAlpha() == 255)
            m_pBackgroundImage->Draw(dc.m_hDC, 0, 0, width, height);
        else
            m_pBackgroundImage->DrawAlpha(dc.m_hDC, static_cast<BYTE>(255 - GetPictureAlpha()), 0,
                                          0, width, height);
    }
    if (DrawsOwnFrame())
        DrawOwnFrame(dc, client);

    dc.SelectObject(previous);
    m_pFramePicture->Release(TRUE);
}

void CCoolYPropertySheet::OnPaint() {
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
    if (!m_pFramePicture)
        Compose(client);
    m_pFramePicture->Draw(m_PaintDC.m_hDC, 0, 0);
    if (DrawsOwnFrame() && (GetStyle() & WS_SYSMENU)) {
        if (HICON icon = GetIcon(FALSE))
            m_PaintDC.DrawIconEx(m_rcIcon.left, m_rcIcon.top, icon, 16, 16);
    }
    m_PaintDC.EndPaint();
    if (m_btnClose.m_hWnd != nullptr)
        ::InvalidateRect(m_btnClose.m_hWnd, nullptr, TRUE);
    if (m_btnMinimize.m_hWnd != nullptr)
        ::InvalidateRect(m_btnMinimize.m_hWnd, nullptr, TRUE);
}

BOOL CCoolYPropertySheet::OnEraseBkgnd(CDC*) {
    return TRUE;
}

HCURSOR CCoolYPropertySheet::OnQueryDragIcon() {
    return cool_frame::QueryDragIcon(*this);
}

// ---- Messages ----

BOOL CCoolYPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_SETMESSAGESTRING) {
        *result = OnSetMessageString(wParam, lParam);
        return TRUE;
    }
    return CPropertySheet::OnWndMsg(message, wParam, lParam, result);
}

BOOL CCoolYPropertySheet::OnCmdMsg(UINT nID, int nCode) {
    if (cool_frame::HandleFrameButton(*this, nID, nCode, [this](int code) { EndDialog(code); }))
        return TRUE;
    return CPropertySheet::OnCmdMsg(nID, nCode);
}

LRESULT CCoolYPropertySheet::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (message) {
    case WM_SIZE:
        OnColorsChanged();
        break;
    case WM_SETTEXT:
        result = CPropertySheet::DefWindowProc(message, wParam, lParam);
        if (DrawsOwnFrame()) {
            OnColorsChanged();
            Invalidate(FALSE);
        }
        return result;
    case WM_NCACTIVATE:
        result = CPropertySheet::DefWindowProc(message, wParam, lParam);
        if (DrawsOwnFrame())
            Invalidate(FALSE);
        return result;
    case WM_DISPLAYCHANGE:
        if (m_pFramePicture && m_pFramePicture->BitsPixel() != static_cast<int>(wParam)) {
            OnColorsChanged();
            Invalidate(TRUE);
        }
        break;
    case WM_NCHITTEST: {
        result = CPropertySheet::DefWindowProc(message, wParam, lParam);
        if (DrawsOwnFrame()) {
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(m_hWnd, &point);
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
        HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_WINDOW);
        OnColorsChanged();
        return 1;
    default:
        if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_WINDOW))
            return result;
        break;
    }
    return CPropertySheet::DefWindowProc(message, wParam, lParam);
}
