// CCoolEdit: an edit field drawn over the skin. The standard edit paints its
// contents into a picture of the kit with the colour key RGB(5, 0, 5) as its
// background; the kit copies its gradient to the window and the contents on
// top with the key see-through, so typing never rebuilds the gradient. Its
// border is drawn as sunken rings in the skin's colours, and its help goes
// to the main window's message bar while the mouse is over it.
//
// Looks 0 and 1 are accepted and drawn alike. User-interface thread only.
#pragma once

#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"

#include <memory>

class CCoolEdit : public CEdit, public CCoolAddOn {
public:
    CCoolEdit();
    ~CCoolEdit() override;

    BOOL SetLook(int look) override { return ChangeLook(look, 1); }
    void OnColorsChanged() override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;

    bool HasFocus() const { return m_bFocus != FALSE; }
    bool IsHovering() const { return m_bHover != FALSE; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnNcPaint() override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    BOOL m_bFocus = FALSE;
    BOOL m_bHover = FALSE;
    std::unique_ptr<CCoolBitmap> m_pBackground;
    std::unique_ptr<CCoolBitmap> m_pText;
    CBrush m_keyBrush;
};
