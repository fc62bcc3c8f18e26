// CCoolPropertyPage: the kit's property page. It paints nothing of its own:
// what the sheet paints behind it stays visible, and its children take the
// sheet's picture, because the page hands every background request on to
// its parent. It takes colours and render mode from the sheet when it is
// made, and the sheet's light point seen from the page, and passes colour,
// light-point and mode changes on to its children together with the kit's
// normal font.
//
// User-interface thread only.
#pragma once

#include "platform/ui/framework/property_sheet.h"
#include "skin-kit/CoolAddOn.h"

#include <string>

class CCoolPropertyPage : public CPropertyPage, public CCoolAddOn {
public:
    CCoolPropertyPage() = default;
    explicit CCoolPropertyPage(UINT templateId, UINT captionId = 0);

    CoolWindowKind GetCoolWindowKind() const override { return CoolWindowKind::PropertyPage; }
    // The parent's picture and its origin: a parent page is asked directly,
    // any other parent by message. FALSE without a parent.
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override;
    BOOL GetBackgroundOrigin(RECT* origin) override;
    void OnColorsChanged() override {}

    // As the add-on's, and every child also gets the kit's normal font.
    void ApplySkinToChildren();

    // A page has no message bar: no string, no bar.
    virtual void GetMessageString(UINT id, std::wstring& text) const;
    virtual CWnd* GetMessageBar();

    BOOL OnInitDialog() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    // Roles 0, 8, 4, 10, 11 and the render mode from the parent, where it
    // answers.
    void InheritSkin(HWND parent);
};
