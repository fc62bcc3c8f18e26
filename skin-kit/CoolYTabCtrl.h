// CCoolYTabCtrl: the skinned tab strip that a CCoolYPropertySheet puts in
// place of its standard tab control. The standard control keeps the tabs,
// the selection, the keys and the notifications; the strip paints every tab
// itself, over the picture its parent hands out, in two styles: standard
// tabs (the selected one raised from the others by a gradient and a sunken
// frame) and button tabs (TCS_BUTTONS: double sunken frame, embossed text).
//
// The strip sees its own TCN_SELCHANGING before the sheet does: a mouse
// change to a disabled tab is refused, and one to any other tab is refused
// when the active page answers PSN_KILLACTIVE with non-zero. A change made
// elsewhere (the keyboard) is left to the sheet.
//
// In the application's main sheet with RM_NOCAPTION the strip lends the
// sheet its caption: the free space right of the last tab is where the
// sheet is dragged (the strip lets hit tests there through to the sheet),
// and shows the program's icon there.
//
// User-interface thread only.
#pragma once

#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <memory>
#include <vector>

// The program's icon that the strip shows where it lends the caption.
inline constexpr UINT COOL_ID_APP_ICON = 128;

class CCoolYTabCtrl : public CTabCtrl, public CCoolAddOn {
public:
    CCoolYTabCtrl();
    ~CCoolYTabCtrl() override;

    // A disabled tab shows no text and cannot be chosen with the mouse.
    void EnableTab(int index, BOOL enable = TRUE);
    BOOL IsTabEnabled(int index) const;

    // Drops the strip's picture, so that the next paint takes the parent's
    // background again.
    void OnColorsChanged() override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    // The strip's background: the parent's picture under it, else the skin
    // gradient or the flat fill.
    void DrawBackground(CCoolDC& dc, const RECT& client);
    void DrawTab(CCoolDC& dc, int index, const RECT& client);
    // Gives the parent sheet the free part of the strip as its caption (and
    // the icon area) when it asks for no caption of its own.
    void LendCaption(CCoolDC& dc, const RECT& client);
    // TRUE when the change to the tab under the mouse is refused.
    BOOL RefuseMouseChange();

    CCoolDC m_PaintDC;
    std::unique_ptr<CCoolBitmap> m_pBackground;
    wchar_t m_szText[64];
    TCITEMW m_Item;
    std::vector<int> m_DisabledTabs;

private:
    // The lent caption and icon areas in the strip's client coordinates:
    // there the strip lets hit tests through to the sheet.
    RECT m_rcLentCaption{};
    RECT m_rcLentIcon{};
};
