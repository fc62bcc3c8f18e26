// CCoolListCtrl: a list view drawn over the skin. The standard list paints
// its rows into a picture of the kit in the list's own background colour;
// the kit copies its gradient to the window and the rows on top with that
// colour see-through. Deleting items marks the picture to be cleared before
// the next drawing, so no stale rows remain.
//
// Constructed with look 1; it offers no other look. User-interface thread
// only.
#pragma once

#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"

#include <memory>

class CCoolListCtrl : public CListCtrl, public CCoolAddOn {
public:
    CCoolListCtrl();
    ~CCoolListCtrl() override;

    void OnColorsChanged() override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnReflectedNotify(NMHDR* header, LRESULT* result) override;

    bool HasFocus() const { return m_bFocus != FALSE; }
    // Set when items went away or the items picture is new; the next paint
    // clears the picture first.
    bool ClearsItems() const { return m_bClearItems != FALSE; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

private:
    std::unique_ptr<CCoolBitmap> m_pBackground;
    std::unique_ptr<CCoolBitmap> m_pItems;
    BOOL m_bFocus = FALSE;
    BOOL m_bClearItems = FALSE;
    DWORD m_dwStyle = static_cast<DWORD>(-1);
};
