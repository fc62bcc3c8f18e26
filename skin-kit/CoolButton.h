// CCoolButton: the kit's button. One class for push buttons, check boxes,
// radio buttons, their push-like forms and group boxes, chosen by the usual
// button styles. The kit paints every face itself from pictures made once
// per state and colour set, through a client-sized buffer; the standard
// button keeps the behaviour (clicks, checks, keys, notifications) but never
// paints, because its WS_VISIBLE bit is taken away whenever it would.
//
// While the mouse is over the button its help (the mix-in's help text, else
// the control identifier as a string identifier) is in the main window's
// message bar; a 100 ms timer notices the mouse leaving. With BS_FLAT
// (0x8000) the button draws no face and shows what lies behind it, taken
// from the parent at every paint; other buttons take the parent's picture
// once. With BS_NOTIFY the parent also hears the left button going down
// (code 0x201) and up (0x202) before the button handles it.
//
// Three-state check boxes, user, push-box and owner-drawn buttons get no
// face of their own: they show the parent's picture under them.
#pragma once

#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <memory>

// WM_COMMAND codes a BS_NOTIFY button sends around a press.
inline constexpr WORD COOL_BN_LBUTTONDOWN = 0x201;
inline constexpr WORD COOL_BN_LBUTTONUP = 0x202;
// The hover timer's identifier.
inline constexpr UINT_PTR COOL_BUTTON_HOVER_TIMER = 676;

class CCoolButton : public CButton, public CCoolAddOn {
public:
    CCoolButton();
    ~CCoolButton() override;

    // The see-through colour of a colour image (BM_SETIMAGE).
    COLORREF m_crTransparent;

    // A bitmap push button also draws its caption when set.
    void SetDrawCaptionWithImage(BOOL draw) { m_bDrawCaptionWithImage = draw; }
    BOOL GetDrawCaptionWithImage() const { return m_bDrawCaptionWithImage; }
    BOOL HasFocus() const { return m_bFocus; }
    BOOL IsHovered() const { return m_bHover; }
    UINT_PTR HoverTimer() const { return m_nHoverTimer; }

    // Drops the face pictures, the paint buffer and the background snapshot.
    void OnColorsChanged() override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnDestroy() override;

    // The faces, each drawn into the paint buffer's context (group boxes
    // straight onto the window's). A derived class may replace any of them.
    virtual void DrawImage(CCoolDC* dc);
    virtual void DrawPushButton(CCoolDC* dc);
    virtual void DrawRadioButton(CCoolDC* dc);
    virtual void DrawCheckBox(CCoolDC* dc);
    virtual void DrawPushLike(CCoolDC* dc);
    virtual void DrawGroupBox(CCoolDC* dc);
    // The caption in `rect`, aligned by `style`; `color` overrides the state
    // colour when not null.
    virtual void DrawCaption(CCoolDC* dc, RECT rect, DWORD style, const COLORREF* color);

protected:
    // Invalidates the button, and the parent under it with WS_EX_TRANSPARENT.
    void Refresh();
    // Pressed (BST_PUSHED) or checked.
    bool IsDown() const;
    // The picture for the current state copied into dc, or blended with the
    // picture alpha.
    void CopyFace(CCoolDC* dc, CCoolBitmap& face);
    // The face of a push button (pushLike false) or a push-like box with its
    // focus ring; a BS_FLAT one only fills COOL_BACK where no background
    // snapshot lies under it.
    void DrawPushFace(CCoolDC* dc, const RECT& client, bool pushLike);
    // The state colour of captions and glyphs.
    COLORREF StateTextColor() const;
    // Check box and radio button: indicator square and the two pictures.
    RECT IndicatorRect(CCoolDC* dc, const RECT& client, DWORD style, bool hasCaption) const;
    void DrawIndicatorFace(CCoolDC* dc, bool checkBox);
    void MakeIndicatorPicture(CCoolDC* dc, CCoolBitmap& picture, const RECT& indicator,
                              bool checked, bool checkBox);
    void StopHoverTimer();
    void OnHoverTimer();
    static void HoverTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

    BOOL m_bDrawCaptionWithImage;
    BOOL m_bFocus;
    BOOL m_bHover;
    UINT_PTR m_nHoverTimer;
    std::unique_ptr<CCoolBitmap> m_pPaintBuffer;
    std::unique_ptr<CCoolBitmap> m_pDownPicture;
    std::unique_ptr<CCoolBitmap> m_pUpPicture;
    std::unique_ptr<CCoolBitmap> m_pBackground;
};
