/*
 * Paints a tab strip through a double buffer while the standard tab control goes on handling
 * items, selection and input. OnPaint builds the strip's background once and keeps it in
 * m_pBackground, then copies it into a fresh buffer, draws the tabs and any lent caption icon over
 * it, and sends the result to the screen in one blit. OnColorsChanged drops the kept background,
 * as do size and style changes, so the next paint builds it again. LendCaption records areas
 * during painting that DefWindowProc reads in hit tests, so these follow the last paint. Mouse
 * changes of tab go through OnReflectedNotify to RefuseMouseChange.
 */
#include "skin-kit/CoolYTabCtrl.h"

#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/resource.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/CoolYPropertySheet.h"

#include <algorithm>

using zk3x::skin::NewScreenPicture;
using zk3x::skin::PictureContext;

namespace {

// The program's icon at the small-icon size, or null when it has none.
HICON LoadProgramIcon() {
    // LR_SHARED leaves the icon to the system: LendCaption asks for it on each paint that reaches
    // its icon step, and nobody here destroys the handle.
    HANDLE icon = ::LoadImageW(
        static_cast<HINSTANCE>(AfxGetResourceHandle()), MAKEINTRESOURCEW(COOL_ID_APP_ICON),
        IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    return static_cast<HICON>(icon);
}

RECT MapRect(HWND from, HWND to, RECT rect) {
    ::MapWindowPoints(from, to, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

CCoolYTabCtrl::CCoolYTabCtrl() : m_szText{}, m_Item{} {
    m_Item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_STATE;
    m_Item.dwStateMask = TCIS_BUTTONPRESSED | TCIS_HIGHLIGHTED;
    m_Item.pszText = m_szText;
    m_Item.cchTextMax = static_cast<int>(std::size(m_szText));
}

CCoolYTabCtrl::~CCoolYTabCtrl() = default;

// m_DisabledTabs holds each disabled index once: it is added only when absent and erased only when
// present. A call that changes nothing returns before the repaint. The index is not checked
// against the tabs that exist, so a tab may be disabled before it is inserted.
void CCoolYTabCtrl::EnableTab(int index, BOOL enable) {
    auto at = std::find(m_DisabledTabs.begin(), m_DisabledTabs.end(), index);
    if (enable && at != m_DisabledTabs.end())
        m_DisabledTabs.erase(at);
    else if (!enable && at == m_DisabledTabs.end())
        m_DisabledTabs.push_back(index);
    else
        return;
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

BOOL CCoolYTabCtrl::IsTabEnabled(int index) const {
    return std::find(m_DisabledTabs.begin(), m_DisabledTabs.end(), index) == m_DisabledTabs.end();
}

void CCoolYTabCtrl::OnColorsChanged() {
    m_pBackground.reset();
}

void CCoolYTabCtrl::DrawBackground(CCoolDC& dc, const RECT& client) {
    if (CCoolAddOn::CopyParentBackground(m_hWnd, dc.m_hDC))
        return;
    zk3x::skin::FillKitBackground(dc, client, *this);
}

void CCoolYTabCtrl::DrawTab(CCoolDC& dc, int index, const RECT& client) {
    (void)client;
    RECT rect{};
    if (!GetItemRect(index, &rect))
        return;
    // Cleared first, so that a failing GetItem leaves an empty label, not the previous tab's. The
    // buffer takes 63 characters and the terminator.
    m_szText[0] = L'\0';
    m_Item.pszText = m_szText;
    m_Item.cchTextMax = static_cast<int>(std::size(m_szText));
    GetItem(index, &m_Item);
    const bool selected = index == GetCurSel();
    const bool showText = IsTabEnabled(index) != FALSE;
    const std::wstring text = m_szText;
    constexpr UINT kTextFormat = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    dc.SetBkMode(TRANSPARENT);

    if ((GetStyle() & TCS_BUTTONS) == 0) {
        // Standard tabs grow by two pixels above and below: an item from 4 to 20 is painted from 2
        // to 22.
        rect.top -= 2;
        rect.bottom += 2;
        if (selected) {
            if (IsFlat()) {
                dc.FillSolidRect(&rect, Color(COOL_LUM));
            } else {
                POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
                dc.DrawGradient(rect, Color(COOL_LUM_DARK), Color(COOL_LUM), &centre,
                                COOL_GRADIENT_RADIAL);
            }
            dc.Draw3dRect(&rect, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        } else {
            dc.FillSolidRect(&rect, Color(COOL_LUM_DARK));
            dc.Draw3dRect(&rect, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
        }
        if (showText) {
            dc.SetTextColor(Color(selected ? COOL_LUM_LIGHTER : COOL_LUM));
            RECT place = rect;
            dc.DrawText(text, &place, kTextFormat);
        }
        return;
    }

    // Button tabs lie on the strip's background.
    RECT ring = rect;
    if (selected) {
        zk3x::skin::Ring(dc, ring, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        zk3x::skin::Ring(dc, ring, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
    } else {
        zk3x::skin::Ring(dc, ring, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    }
    if (!showText)
        return;
    // Embossing draws the label three times: dark one pixel up and left, light one pixel down and
    // right, then the face at its own place. The face must come last so that it covers the middle
    // of both.
    if (IsEmbossed()) {
        RECT up = rect;
        ::OffsetRect(&up, -1, -1);
        dc.SetTextColor(Color(COOL_BACK_DARK));
        dc.DrawText(text, &up, kTextFormat);
        RECT down = rect;
        ::OffsetRect(&down, 1, 1);
        dc.SetTextColor(Color(COOL_BACK_LIGHT));
        dc.DrawText(text, &down, kTextFormat);
    }
    dc.SetTextColor(Color(selected ? COOL_TEXT : COOL_TEXT_DARK));
    RECT place = rect;
    dc.DrawText(text, &place, kTextFormat);
}

void CCoolYTabCtrl::LendCaption(CCoolDC& dc, const RECT& client) {
    // Cleared before any early return: an empty rectangle contains no point, so areas lent by an
    // earlier paint stop letting hits through.
    m_rcLentCaption = RECT{};
    m_rcLentIcon = RECT{};
    HWND parentHwnd = ::GetParent(m_hWnd);
    auto* sheet = dynamic_cast<CCoolYPropertySheet*>(CWnd::FromHandlePermanent(parentHwnd));
    if (sheet == nullptr || parentHwnd != zk3x::skin::MainWindow() || !sheet->HasNoCaption())
        return;
    const int count = GetItemCount();
    if (count <= 0)
        return;
    RECT last{};
    if (!GetItemRect(count - 1, &last))
        return;
    const RECT caption{last.right, last.top + 1, client.right, last.bottom};
    m_rcLentCaption = caption;
    sheet->SetCaptionRect(MapRect(m_hWnd, parentHwnd, caption));

    const DWORD sheetStyle = sheet->GetStyle();
    if ((sheetStyle & WS_SYSMENU) == 0)
        return;
    int n = 2; // the close button and the system menu
    if (sheetStyle & WS_MINIMIZEBOX)
        ++n;
    const int width = ::GetSystemMetrics(SM_CXSMICON);
    const int height = ::GetSystemMetrics(SM_CYSMICON);
    // The icon sits left of the room for n caption buttons. With client.right 400, SM_CXSMSIZE 17,
    // SM_CXDLGFRAME 3 and a minimize box, n is 3 and left is 400 - 5 - 20 * 3 + 3 = 338.
    const int left = client.right - 5 - (::GetSystemMetrics(SM_CXSMSIZE) + 3) * n +
                     ::GetSystemMetrics(SM_CXDLGFRAME);
    const RECT icon{left, last.top + 4, left + width, last.top + 4 + height};
    if (HICON program = LoadProgramIcon())
        dc.DrawIconEx(icon.left, icon.top, program, width, height);
    m_rcLentIcon = icon;
    sheet->SetIconRect(MapRect(m_hWnd, parentHwnd, icon));
}

void CCoolYTabCtrl::OnPaint() {
    zk3x::skin::MeasureLayoutOnce(*this, m_hWnd);
    if (!m_PaintDC.BeginPaint(m_hWnd))
        return;
    RECT client{};
    GetClientRect(&client);
    const int width = std::max<int>(client.right, 1);
    const int height = std::max<int>(client.bottom, 1);
    // WM_SIZE drops this picture, so one that is still here was made for the current client size.
    if (!m_pBackground) {
        m_pBackground = NewScreenPicture(width, height);
        zk3x::skin::ParkedPictureContext picture(*m_pBackground);
        DrawBackground(picture.dc(), client);
    }
    // Each paint draws the tabs afresh over the kept background.
    auto buffer = NewScreenPicture(width, height);
    {
        // The inner block ends the memory context before the buffer it draws in is destroyed and
        // before EndPaint.
        PictureContext memory(m_PaintDC.m_hDC, *buffer);
        CCoolDC& dc = memory.dc();
        m_pBackground->Draw(dc.m_hDC, 0, 0);
        HGDIOBJ previousFont = nullptr;
        if (HFONT font = GetFont())
            previousFont = dc.SelectObject(static_cast<HGDIOBJ>(font));
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
            DrawTab(dc, i, client);
        LendCaption(dc, client);
        if (previousFont != nullptr)
            dc.SelectObject(previousFont);
        m_PaintDC.BitBlt(0, 0, width, height, &dc, 0, 0, SRCCOPY);
    }
    m_PaintDC.EndPaint();
}

// Reports the background as erased: OnPaint covers the whole client area, and an erase before it
// would flicker.
BOOL CCoolYTabCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

BOOL CCoolYTabCtrl::RefuseMouseChange() {
    // The notification carries no mouse position, so that of the last retrieved message is
    // hit-tested instead. The GET_ macros keep the sign, which matters on a monitor left of or
    // above the primary one.
    const DWORD position = ::GetMessagePos();
    TCHITTESTINFO hit{};
    hit.pt = POINT{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    ::ScreenToClient(m_hWnd, &hit.pt);
    const int index = static_cast<int>(SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (index < 0)
        return FALSE; // not the mouse: the sheet decides
    if (!IsTabEnabled(index))
        return TRUE;
    HWND sheetHwnd = ::GetParent(m_hWnd);
    auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(sheetHwnd));
    if (sheet == nullptr)
        return FALSE;
    CPropertyPage* page = sheet->GetActivePage();
    if (page == nullptr || page->m_hWnd == nullptr)
        return FALSE;
    // Asks the active page the way a property sheet does, with the sheet as the sender, so that
    // the page's own check runs before the tab changes.
    PSHNOTIFY notify{};
    notify.hdr.hwndFrom = sheetHwnd;
    notify.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(sheetHwnd));
    notify.hdr.code = PSN_KILLACTIVE;
    return ::SendMessageW(page->m_hWnd, WM_NOTIFY, notify.hdr.idFrom,
                          reinterpret_cast<LPARAM>(&notify)) != 0;
}

// For TCN_SELCHANGING a TRUE in *result keeps the old tab. The return value is separate: FALSE
// says that the notification was not handled here.
BOOL CCoolYTabCtrl::OnReflectedNotify(NMHDR* header, LRESULT* result) {
    if (header == nullptr || header->code != TCN_SELCHANGING)
        return FALSE;
    if (!RefuseMouseChange())
        return FALSE;
    *result = TRUE;
    return TRUE;
}

LRESULT CCoolYTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (message) {
    case WM_COOL_SETCOLOR:
    case WM_COOL_SETLIGHTPOINT:
    case WM_COOL_SETRENDERMODE:
        HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL);
        Invalidate(FALSE);
        return result;
    case WM_SIZE:
    case WM_STYLECHANGED:
        OnColorsChanged();
        break;
    case WM_NCHITTEST: {
        // The sheet is dragged by the caption it borrowed from the strip.
        auto* sheet =
            dynamic_cast<CCoolYPropertySheet*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
        if (sheet != nullptr && sheet->DrawsOwnFrame()) {
            // lParam is in screen coordinates, the lent areas in the strip's client coordinates.
            // HTTRANSPARENT passes the hit on to the window underneath, here the sheet.
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(m_hWnd, &point);
            if (::PtInRect(&m_rcLentCaption, point) || ::PtInRect(&m_rcLentIcon, point))
                return HTTRANSPARENT;
        }
        break;
    }
    case WM_DISPLAYCHANGE:
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pBackground.get(), wParam);
        break;
    default:
        if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL))
            return result;
        break;
    }
    return CTabCtrl::DefWindowProc(message, wParam, lParam);
}
