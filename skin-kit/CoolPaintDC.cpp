// Painting a window through the kit's context; kept apart from the drawing so
// that contexts on pictures need no window system.
#include "skin-kit/CoolDC.h"

BOOL CCoolDC::BeginPaint(HWND hwnd) {
    if (m_hDC != nullptr || hwnd == nullptr)
        return FALSE;
    m_ps = PAINTSTRUCT{};
    HDC hdc = ::BeginPaint(hwnd, &m_ps);
    if (hdc == nullptr)
        return FALSE;
    m_hPaintWnd = hwnd;
    return Attach(hdc);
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
        throw CCoolResourceException();
}

CCoolPaintDC::~CCoolPaintDC() {
    EndPaint();
}
