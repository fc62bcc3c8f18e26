// CCoolComboBox: the kit's drop-down list. It paints its own face and arrow
// button over the standard control from two cached pictures (normal and
// pressed), draws the current text centred in the skin's text colour (lighter
// while the mouse is over it), colours its drop-down list itself and puts its
// help into the main window's message bar while the mouse is over it.
//
// Look 0 is the plain face on COOL_BACK, look 1 the accent face on COOL_LUM.
// User-interface thread only.
#pragma once

#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"

#include <memory>

class CCoolComboBox : public CComboBox, public CCoolAddOn {
public:
    // The hover timer; it runs while the mouse is over the control.
    static constexpr UINT_PTR kHoverTimer = 666;
    static constexpr UINT kHoverPeriod = 100;

    CCoolComboBox();
    ~CCoolComboBox() override;

    BOOL SetLook(int look) override { return ChangeLook(look, 1); }
    void OnColorsChanged() override;

    // Owner-drawn combo boxes draw their current item here, into the kit's
    // picture; the default draws nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool IsHovering() const { return m_nHoverTimer != 0; }
    bool IsPressed() const { return m_bPressed != FALSE; }
    bool HasFocus() const { return m_bFocus != FALSE; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnNcMouseMove(UINT hitTest, CPoint point) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

private:
    void StartHover();
    void PaintSkin(HDC target);
    void MakeFace(CCoolBitmap& picture, bool pressed, int width, int height);
    HBRUSH PartColors(HDC dc);

    BOOL m_bFocus = FALSE;
    BOOL m_bPressed = FALSE;
    UINT_PTR m_nHoverTimer = 0;
    DWORD m_dwStyle = static_cast<DWORD>(-1);
    std::unique_ptr<CCoolBitmap> m_pBuffer;
    std::unique_ptr<CCoolBitmap> m_pPressed;
    std::unique_ptr<CCoolBitmap> m_pNormal;
    CBrush m_brush;
};
