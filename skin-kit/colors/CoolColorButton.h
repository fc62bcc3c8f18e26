// CCoolColorButton: a kit push button that shows one colour in a swatch at
// its left (BS_LEFT) or right (BS_RIGHT) end and opens the colour chooser
// when clicked. The parent hears the click only when a colour was chosen.
#pragma once

#include "platform/ui/controls/color_chooser.h"
#include "skin-kit/CoolButton.h"

#include <functional>

class CCoolColorButton : public CCoolButton {
public:
    CCoolColorButton();
    ~CCoolColorButton() override;

    // Stores the colour, drops the cached faces and repaints.
    void SetButtonColor(COLORREF color);
    COLORREF GetButtonColor() const { return m_crColor; }

    // The chooser's sixteen custom colours: the parent's roles 0, 8, 4, 11,
    // 10 (white where it doesn't answer), three whites, then the system
    // colours of the desktop, caption, caption gradient, tooltip, button
    // highlight, 3-D light, button face and button shadow.
    void CustomColors(COLORREF custom[16]) const;

    void DrawPushButton(CCoolDC* dc) override;
    BOOL OnReflectedCommand(UINT code) override;

protected:
    // The up or down face with its swatch, drawn into `picture`.
    void DrawFace(CCoolDC& dc, const RECT& client, bool down);
    RECT SwatchRect(const RECT& client) const;

    COLORREF m_crColor;
};

namespace zk3x::skin::colors::testing {
// Replaces the colour chooser the buttons open (null: the platform's).
void SetColorChooser(std::function<BOOL(CHOOSECOLORW*)> chooser);
} // namespace zk3x::skin::colors::testing
