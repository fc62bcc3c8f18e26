// CCoolStatic: the kit's static, for labels, value displays, titled group
// frames and pictures. Text statics paint through a client-sized buffer over
// a background picture of their look: 0 a panel in the back colours, 1 (the
// default) an accent panel in the luminous colours, 2 see-through (the
// parent's picture under the control). A text that needs more lines than
// fit scrolls while the mouse is over the control, faster towards the top
// and bottom edges, and jumps back when the mouse leaves. SS_BLACKFRAME is a
// titled frame, SS_BITMAP a picture with a see-through colour, SS_ICON an
// icon stretched over the control.
//
// Like the standard static, a static without SS_NOTIFY lets the mouse pass
// to what lies under it; hover help and scrolling need SS_NOTIFY.
#pragma once

#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <cstdint>
#include <memory>

// The scrolling timer's identifier.
inline constexpr UINT_PTR COOL_STATIC_SCROLL_TIMER = 777;
// State bits.
inline constexpr std::uint32_t COOL_STATIC_KEEP_BACKGROUND = 0x1; // through colour changes
inline constexpr std::uint32_t COOL_STATIC_OVERFLOW = 0x2;        // the text does not fit
inline constexpr std::uint32_t COOL_STATIC_HOVER = 0x4;           // the mouse is over it

class CCoolStatic : public CStatic, public CCoolAddOn {
public:
    CCoolStatic();
    ~CCoolStatic() override;

    // The see-through colour of the bitmap of an SS_BITMAP static; read at
    // every paint.
    COLORREF m_crTransparent;

    // Looks 0 to 2.
    BOOL SetLook(int look) override;
    // Drops the paint buffer and, unless they are kept, the backgrounds.
    void OnColorsChanged() override;

    std::uint32_t GetState() const { return m_dwState; }
    bool TextOverflows() const { return (m_dwState & COOL_STATIC_OVERFLOW) != 0; }
    bool IsHovered() const { return (m_dwState & COOL_STATIC_HOVER) != 0; }
    int ScrollOffset() const { return m_nScrollOffset; }
    int ScrollStep() const { return m_nScrollStep; }
    UINT_PTR ScrollTimer() const { return m_nScrollTimer; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;

protected:
    // The background picture of the current state, made when first needed;
    // null for a see-through static whose parent has no picture.
    CCoolBitmap* BackgroundPicture(HDC compatible, const RECT& client);
    void PaintText(HDC windowDc, const RECT& client, DWORD style);
    void PaintFrame(CCoolDC& dc, const RECT& client, DWORD style);
    void PaintBitmap(CCoolDC& dc, const RECT& client);
    // Icon and other statics: their caption at the top left.
    void PaintPlainCaption(CCoolDC& dc, const RECT& client);
    COLORREF TextColor() const;
    void OnMouseOver(WPARAM keyFlags, POINT point);
    void StopScrolling();

    std::unique_ptr<CCoolBitmap> m_pBackground;
    std::unique_ptr<CCoolBitmap> m_pDisabledBackground;
    std::unique_ptr<CCoolBitmap> m_pPaintBuffer;
    std::uint32_t m_dwState;
    UINT_PTR m_nScrollTimer;
    int m_nScrollOffset;
    int m_nScrollStep;
    BOOL m_bHover; // mirrors COOL_STATIC_HOVER for the capture tracking
};
