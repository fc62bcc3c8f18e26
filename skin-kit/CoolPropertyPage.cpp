/*
 * Makes a property page a see-through step between its sheet and its controls. Requests for the
 * background picture and its origin climb to the parent, while colours, light point and render
 * mode travel downwards: OnInitDialog takes them from the parent, DefWindowProc takes later
 * changes, and both end in ApplySkinToChildren. The page's own state has to be set before that
 * call, because the children are sent what the page holds at that moment.
 */
#include "skin-kit/CoolPropertyPage.h"

#include "platform/window/window_messages.h"
#include "skin-kit/CoolBitmap.h"

CCoolPropertyPage::CCoolPropertyPage(UINT templateId, UINT captionId)
    : CPropertyPage(templateId, captionId) {}

BOOL CCoolPropertyPage::GetBackgroundBitmap(CCoolBitmap** bitmap) {
    if (bitmap == nullptr || m_hWnd == nullptr)
        return FALSE;
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return FALSE;
    // FromHandlePermanent finds a wrapper that already exists and makes no temporary one, so a
    // parent without a wrapper of this class falls through to the message below.
    if (auto* page = dynamic_cast<CCoolPropertyPage*>(CWnd::FromHandlePermanent(parent))) {
        page->GetBackgroundBitmap(bitmap);
        return TRUE;
    }
    return static_cast<BOOL>(
        ::SendMessageW(parent, WM_COOL_GETBACKGROUND, 0, reinterpret_cast<LPARAM>(bitmap)));
}

BOOL CCoolPropertyPage::GetBackgroundOrigin(RECT* origin) {
    if (origin == nullptr || m_hWnd == nullptr)
        return FALSE;
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr)
        return FALSE;
    return static_cast<BOOL>(
        ::SendMessageW(parent, WM_COOL_GETBKORIGIN, 0, reinterpret_cast<LPARAM>(origin)));
}

void CCoolPropertyPage::ApplySkinToChildren() {
    if (m_hWnd == nullptr)
        return;
    HFONT font = NormalFont();
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        SendSkinTo(child, ChildLightPoint(m_hWnd, LightPoint(), child));
        if (font != nullptr)
            ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        ::InvalidateRect(child, nullptr, TRUE);
    }
}

void CCoolPropertyPage::GetMessageString(UINT, std::wstring& text) const {
    text.clear();
}

CWnd* CCoolPropertyPage::GetMessageBar() {
    return nullptr;
}

void CCoolPropertyPage::InheritSkin(HWND parent) {
    TakeSkinFrom(parent);
}

BOOL CCoolPropertyPage::OnInitDialog() {
    CPropertyPage::OnInitDialog();
    HWND parent = ::GetParent(m_hWnd);
    InheritSkin(parent);
    if (CCoolAddOn* sheet = CCoolAddOn::FromHandle(parent)) {
        // The same spot on the screen, seen from the page. With the page's client area at 10, 30
        // in the parent, a light point of 100, 50 becomes 90, 20.
        POINT light = sheet->LightPoint();
        ::MapWindowPoints(parent, m_hWnd, &light, 1);
        SetLightPoint(light);
    }
    ApplySkinToChildren();
    return TRUE;
}

// BeginPaint validates the update region; without the pair WM_PAINT would keep coming back.
void CCoolPropertyPage::OnPaint() {
    // Nothing of the page's own: the sheet's picture shows through.
    PAINTSTRUCT ps{};
    ::BeginPaint(m_hWnd, &ps);
    ::EndPaint(m_hWnd, &ps);
}

// A non-zero answer says the erasing is done, so no brush covers the sheet's picture.
BOOL CCoolPropertyPage::OnEraseBkgnd(CDC*) {
    return TRUE;
}

LRESULT CCoolPropertyPage::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COOL_SETCOLOR:
    case WM_COOL_SETLIGHTPOINT:
    case WM_COOL_SETRENDERMODE:
    case WM_COOL_RESETCOLORS: {
        LRESULT result = 0;
        HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_WINDOW);
        Invalidate(TRUE);
        ApplySkinToChildren();
        return result;
    }
    case WM_COOL_GETCOLOR:
    case WM_COOL_GETRENDERMODE:
    case WM_COOL_GETBACKGROUND:
    case WM_COOL_GETBKORIGIN: {
        LRESULT result = 0;
        HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_WINDOW);
        return result;
    }
    // OnColorsChanged is empty in this class; the call matters to derived pages that override it.
    case WM_SIZE:
        OnColorsChanged();
        break;
    case WM_DISPLAYCHANGE:
        OnColorsChanged();
        Invalidate(TRUE);
        break;
    case WM_NOTIFY: {
        // The page's own kill-active handling has answered its sheet already;
        // a kill-active from anyone else is refused here.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->code == PSN_KILLACTIVE)
            return 1;
        break;
    }
    case WM_NCPAINT:
    case WM_KICKIDLE:
        return 0;
    default:
        break;
    }
    return CPropertyPage::DefWindowProc(message, wParam, lParam);
}
