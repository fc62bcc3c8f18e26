/*
 * Draws a push button with a colour swatch at one end and lets the user change that colour through
 * the system's chooser. A click reaches OnReflectedCommand, which fills the custom colours from
 * the parent's skin and the system, runs the chooser and stores the result before the parent hears
 * of the click. Painting copies a cached face, one for the pressed and one for the raised state,
 * and adds the border and the caption. The swatch is part of the cached face, so a colour has to
 * be changed through SetButtonColor.
 */
#include "skin-kit/colors/CoolColorButton.h"

#include "platform/ui/gdi/system_colors.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"
#include "skin-kit/colors/CoolColorSet.h"

using zk3x::skin::EnsurePicture;
using zk3x::skin::PictureContext;

namespace {

// Made on first use and shared by the buttons; while it is empty, RunChooser calls the system's.
std::function<BOOL(CHOOSECOLORW*)>& Chooser() {
    static std::function<BOOL(CHOOSECOLORW*)> chooser;
    return chooser;
}

BOOL RunChooser(CHOOSECOLORW* choose) {
    if (Chooser())
        return Chooser()(choose);
    return ::ChooseColorW(choose);
}

} // namespace

namespace zk3x::skin::colors::testing {
void SetColorChooser(std::function<BOOL(CHOOSECOLORW*)> chooser) {
    Chooser() = std::move(chooser);
}
} // namespace zk3x::skin::colors::testing

CCoolColorButton::CCoolColorButton() : m_crColor(Color(COOL_BACK)) {
    SetLookBits(1);
}

CCoolColorButton::~CCoolColorButton() = default;

void CCoolColorButton::SetButtonColor(COLORREF color) {
    m_crColor = color;
    // The cached faces hold the old swatch; repainting alone would copy it back to the screen.
    OnColorsChanged();
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

void CCoolColorButton::CustomColors(COLORREF custom[16]) const {
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(255, 255, 255);
    // Without a window or a parent the first eight entries stay white.
    if (HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr) {
        for (std::size_t i = 0; i < zk3x::skin::colors::kSetRoles.size(); ++i) {
            COLORREF colour = RGB(255, 255, 255);
            if (::SendMessageW(parent, WM_COOL_GETCOLOR,
                               static_cast<WPARAM>(zk3x::skin::colors::kSetRoles[i]),
                               reinterpret_cast<LPARAM>(&colour)) != 0)
                custom[i] = colour;
        }
    }
    constexpr int kSystem[8] = {COLOR_BACKGROUND, COLOR_ACTIVECAPTION, COLOR_GRADIENTACTIVECAPTION,
                                COLOR_INFOBK,     COLOR_BTNHIGHLIGHT,  COLOR_3DLIGHT,
                                COLOR_BTNFACE,    COLOR_BTNSHADOW};
    for (int i = 0; i < 8; ++i)
        custom[8 + i] = ::GetSysColor(kSystem[i]);
}

BOOL CCoolColorButton::OnReflectedCommand(UINT code) {
    if (code != BN_CLICKED)
        return FALSE;
    COLORREF custom[16];
    CustomColors(custom);
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof(choose);
    // The top-level window is the owner, so the whole window and not just the parent control is
    // disabled while the chooser is open.
    choose.hwndOwner = ::GetAncestor(m_hWnd, GA_ROOT);
    choose.rgbResult = m_crColor;
    choose.lpCustColors = custom;
    choose.Flags = CC_FULLOPEN | CC_RGBINIT;
    if (!RunChooser(&choose))
        return TRUE; // nothing chosen: the parent doesn't hear of it
    // Stored before the parent is told, so that its handler can read the new colour with
    // GetButtonColor.
    SetButtonColor(choose.rgbResult);
    return FALSE;
}

RECT CCoolColorButton::SwatchRect(const RECT& client) const {
    // A square as high as the client area, less 3 pixels on each side: in a button of 184 by 20 it
    // spans 3 to 17 across at the left end or 167 to 181 at the right. Centred styles count as
    // left.
    const int side = client.bottom - client.top;
    RECT swatch = (GetStyle() & BS_CENTER) == BS_RIGHT
                      ? RECT{client.right - side, client.top, client.right, client.bottom}
                      : RECT{client.left, client.top, client.left + side, client.bottom};
    ::InflateRect(&swatch, -3, -3);
    return swatch;
}

void CCoolColorButton::DrawFace(CCoolDC& dc, const RECT& client, bool down) {
    RECT r = client;
    if (IsFlat()) {
        dc.FillSolidRect(&r, Color(COOL_BACK));
    } else {
        POINT at = LightPoint();
        if (down) {
            at = POINT{(client.left + client.right) / 2 - at.x,
                       (client.top + client.bottom) / 2 - at.y};
        }
        dc.DrawGradient(r, Color(COOL_BACK_DARK), Color(COOL_BACK), &at, COOL_GRADIENT_RADIAL);
    }
    ::InflateRect(&r, -1, -1);
    if (down) {
        zk3x::skin::Ring(dc, r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
        zk3x::skin::Ring(dc, r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    } else {
        zk3x::skin::Ring(dc, r, Color(COOL_BACK_LIGHT), Color(COOL_BACK_DARK));
    }
    RECT swatch = SwatchRect(client);
    if (IsFlat()) {
        dc.FillSolidRect(&swatch, m_crColor);
    } else {
        POINT centre{(swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2};
        dc.DrawGradient(swatch, ScaleColor(m_crColor, 0.75f), ScaleColor(m_crColor, 1.5f), &centre,
                        COOL_GRADIENT_RADIAL);
    }
    dc.Draw3dRect(&swatch, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
}

void CCoolColorButton::DrawPushButton(CCoolDC* dc) {
    RECT client{};
    GetClientRect(&client);
    const DWORD style = GetStyle();
    if ((style & BS_FLAT) == 0) {
        const bool down = IsDown();
        std::unique_ptr<CCoolBitmap>& face = down ? m_pDownPicture : m_pUpPicture;
        if (EnsurePicture(face, *dc, client.right, client.bottom)) {
            PictureContext picture(*dc, *face);
            DrawFace(picture.dc(), client, down);
        }
        CopyFace(dc, *face);
        // The border goes straight to dc and not into the cached face, so a change of focus needs
        // no new picture.
        const bool focus = HasFocus() != FALSE;
        const COLORREF light = Color(focus ? COOL_LUM_LIGHTER : COOL_BACK_LIGHT);
        const COLORREF dark = Color(focus ? COOL_LUM : COOL_BACK_DARK);
        if (down)
            dc->Draw3dRect(&client, dark, light);
        else
            dc->Draw3dRect(&client, light, dark);
    }
    if (style & BS_BITMAP)
        DrawImage(dc);
    // The caption starts beside the swatch rather than under it.
    RECT text = client;
    // With the swatch at 3 to 17 the caption starts at 20.
    const RECT swatch = SwatchRect(client);
    if ((style & BS_CENTER) == BS_RIGHT)
        text.right = swatch.left - 3;
    else
        text.left = swatch.right + 3;
    DrawCaption(dc, text, style, nullptr);
}
