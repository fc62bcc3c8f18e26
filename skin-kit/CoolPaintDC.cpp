// Painting a window through the kit's context; kept apart from the drawing so
// that contexts on pictures need no window system.
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/wnd.h"
#include "skin-kit/CoolDC.h"

BOOL CCoolDC::BeginPaint(HWND hwnd) {
    if (m_hDC != nullptr || hwnd == nullptr)
        return FALSE;
    m_ps = PAINTSTRUCT{};
    HDC hdc = ::BeginPaint(hwnd, &m_ps);
    if (hdc == nullptr)
        return FALSE;
    m_hPaintWnd = hwnd;
    m_hDC = m_hAttribDC = hdc; // borrowed: EndPaint gives it back
    return TRUE;
}

void CCoolDC::EndPaint() {
    if (m_hPaintWnd == nullptr)
        return;
    ::EndPaint(m_hPaintWnd, &m_ps);
    Detach();
    m_hPaintWnd = nullptr;
    m_ps = PAINTSTRUCT{};
}

CCoolPaintDC::CCoolPaintDC(HWND hwnd) {
    if (!BeginPaint(hwnd))
        AfxThrowResourceException();
}

CCoolPaintDC::CCoolPaintDC(CWnd* wnd) : CCoolPaintDC(wnd ? wnd->m_hWnd : nullptr) {}

CCoolPaintDC::~CCoolPaintDC() {
    EndPaint();
}
