#include "skin-kit/CoolControlBehaviour.h"

#include "platform/window/window.h"
#include "skin-kit/CoolAddOn.h"

#include <algorithm>

namespace zk3x::skin {

// The bit is changed in the style word, not with ShowWindow, so nothing is hidden or uncovered on
// screen. Objects may nest: an inner one finds the bit already gone, records false and leaves
// restoring it to the outer one.
HiddenForDefault::HiddenForDefault(HWND hwnd)
    : m_hwnd(hwnd),
      m_wasVisible(hwnd != nullptr && (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0) {
    if (m_wasVisible)
        ::SetWindowLongW(m_hwnd, GWL_STYLE,
                         static_cast<LONG>(::GetWindowLongW(m_hwnd, GWL_STYLE) & ~WS_VISIBLE));
}

// The style is read afresh and the bit ORed in, so other style changes made during the handling
// survive.
HiddenForDefault::~HiddenForDefault() {
    // The window may have gone during the default handling.
    if (m_wasVisible && ::IsWindow(m_hwnd))
        ::SetWindowLongW(m_hwnd, GWL_STYLE,
                         static_cast<LONG>(::GetWindowLongW(m_hwnd, GWL_STYLE) | WS_VISIBLE));
}

void RefreshControl(HWND control) {
    if (control == nullptr)
        return;
    if ((::GetWindowLongW(control, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0) {
        if (HWND parent = ::GetParent(control)) {
            // The two corners of the rectangle are mapped as two points from screen to parent
            // coordinates, as InvalidateRect expects.
            RECT area{};
            ::GetWindowRect(control, &area);
            ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
            ::InvalidateRect(parent, &area, TRUE);
        }
    }
    ::InvalidateRect(control, nullptr, TRUE);
}

void FollowDisplayDepth(CCoolAddOn& skin, HWND control, CCoolBitmap* picture, WPARAM depth) {
    if (picture != nullptr && picture->BitsPixel() != static_cast<int>(depth)) {
        skin.OnColorsChanged();
        ::InvalidateRect(control, nullptr, TRUE);
    }
}

void FollowStyle(CCoolAddOn& skin, HWND control, DWORD& knownStyle) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(control, GWL_STYLE));
    // The whole style word is compared, WS_VISIBLE included, so a call made while HiddenForDefault
    // is in force would count as a change. A starting value of all ones, as in CCoolComboBox,
    // normally differs at the first call.
    if (style != knownStyle) {
        knownStyle = style;
        skin.OnColorsChanged();
    }
}

void ShowHover(HWND control, const CCoolAddOn& skin) {
    RefreshControl(control);
    SendHoverHelp(control, skin);
}

void EndHover(HWND control) {
    RefreshControl(control);
    ClearHoverHelp();
}

void SendHoverHelp(HWND control, const CCoolAddOn& skin) {
    HWND main = MainWindow();
    if (main == nullptr)
        return;
    if (const wchar_t* text = skin.GetHelpText())
        ::SendMessageW(main, WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(text));
    else
        ::SendMessageW(main, WM_SETMESSAGESTRING,
                       static_cast<WPARAM>(static_cast<UINT>(::GetWindowLongW(control, GWLP_ID))),
                       0);
}

void ClearHoverHelp() {
    if (HWND main = MainWindow())
        ::SendMessageW(main, WM_SETMESSAGESTRING, 0, 0);
}

bool CursorOutsideWindow(HWND hwnd) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    // Both values are in screen coordinates. PtInRect leaves out the right and bottom edges: for a
    // window from 10 to 110, x = 109 is inside and x = 110 outside.
    return !::PtInRect(&window, cursor);
}

HoverChange TrackHoverByCapture(HWND control, WPARAM keyFlags, POINT client, BOOL& hover) {
    constexpr WPARAM anyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
    if ((keyFlags & anyButton) != 0)
        return HoverChange::None;
    RECT area{};
    ::GetClientRect(control, &area);
    // Leaving can be seen here only because of the capture, which keeps moves coming with points
    // beyond the client area, negative ones included.
    const bool inside = ::PtInRect(&area, client) != 0;
    if (inside && !hover) {
        if (::GetCapture() != control)
            ::SetCapture(control);
        hover = TRUE;
        return HoverChange::Entered;
    }
    if (!inside && hover) {
        // Cleared first: releasing the capture tells the control at once.
        hover = FALSE;
        // Checked first so that a capture another window has taken meanwhile is not released.
        if (::GetCapture() == control)
            ::ReleaseCapture();
        return HoverChange::Left;
    }
    return HoverChange::None;
}

PictureContext::PictureContext(HDC compatible, CCoolBitmap& picture) {
    m_dc.CreateCompatibleDC(compatible);
    // Must come before the selection, because m_hObject is read straight afterwards and the pixels
    // may have been parked.
    picture.Acquire();
    m_previous = m_dc.SelectObject(static_cast<HGDIOBJ>(picture.m_hObject));
}

PictureContext::~PictureContext() {
    if (m_previous != nullptr)
        m_dc.SelectObject(m_previous);
}

ParkedPictureContext::ParkedPictureContext(CCoolBitmap& picture)
    : m_picture(picture), m_context(std::in_place, nullptr, picture) {}

// The context is ended by hand because a member is destroyed only after this body, when Release
// would already have run.
ParkedPictureContext::~ParkedPictureContext() {
    // Parking needs the picture out of every context.
    m_context.reset();
    m_picture.Release(TRUE);
}

std::unique_ptr<CCoolBitmap> NewScreenPicture(int width, int height) {
    auto picture = std::make_unique<CCoolBitmap>();
    HDC screen = ::GetDC(nullptr);
    // The screen's context is used because a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with it would be monochrome too.
    picture->CreateCompatibleBitmap(screen, std::max(width, 1), std::max(height, 1));
    ::ReleaseDC(nullptr, screen);
    return picture;
}

bool KeepScreenPictureSize(std::unique_ptr<CCoolBitmap>& picture, int width, int height) {
    if (picture && (picture->Width() != width || picture->Height() != height))
        picture.reset();
    if (picture)
        return false;
    picture = NewScreenPicture(width, height);
    return true;
}

void EnsureLuminousWell(const CCoolAddOn& skin, std::unique_ptr<CCoolBitmap>& picture,
                        const RECT& client, bool enabled) {
    // Only presence is tested. After a change of size, flatness or enabled state the caller has to
    // drop the picture to get a new well.
    if (picture)
        return;
    const int width = client.right;
    const int height = client.bottom;
    picture = NewScreenPicture(width, height);
    ParkedPictureContext p(*picture);
    if (skin.IsFlat()) {
        p.dc().FillSolidRect(&client, skin.Color(COOL_BACK));
    } else if (enabled) {
        // A local point is passed because DrawGradient may move it. A 200 x 20 client gives (100,
        // 10).
        POINT centre{width / 2, height / 2};
        p.dc().DrawGradient(client, skin.Color(COOL_LUM_DARK), skin.Color(COOL_LUM), &centre,
                            COOL_GRADIENT_RADIAL);
    } else {
        p.dc().FillSolidRect(&client, skin.Color(COOL_LUM_DARK));
    }
}

bool EnsurePicture(std::unique_ptr<CCoolBitmap>& picture, HDC compatible, int width, int height) {
    if (picture != nullptr) {
        picture->Acquire(); // pixels parked between paints come back
        // Without a bitmap handle after Acquire the picture is made anew. An existing one is kept
        // whatever its size.
        if (picture->m_hObject != nullptr)
            return false;
    }
    picture = std::make_unique<CCoolBitmap>();
    picture->CreateCompatibleBitmap(compatible, width < 1 ? 1 : width, height < 1 ? 1 : height);
    return true;
}

void FillKitBackground(CCoolDC& dc, const RECT& rect, const CCoolAddOn& skin) {
    if (skin.IsFlat()) {
        dc.FillSolidRect(&rect, skin.Color(COOL_BACK));
        return;
    }
    POINT light = skin.LightPoint();
    dc.DrawGradient(rect, skin.Color(COOL_BACK_DARK), skin.Color(COOL_BACK_LIGHT), &light,
                    COOL_GRADIENT_RADIAL);
}

void Ring(CDC& dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight) {
    dc.Draw3dRect(&rect, topLeft, bottomRight);
    ::InflateRect(&rect, -1, -1);
}

void MeasureLayoutOnce(CCoolAddOn& skin, HWND control) {
    if ((skin.GetLayoutRecord().flags & COOL_LAYOUT_UNMEASURED) != 0)
        skin.MeasureLayout(control);
}

} // namespace zk3x::skin
