// A static text control turned into a web link: link colours, a hand cursor
// and a tooltip with the address, a size that fits its text, and the
// address opened with the desktop's opener on a click or the space key.
//
// The link paints see-through (the parent's background shows), so it sets
// WS_EX_TRANSPARENT: the window system then redraws what lay under it when
// it hides or moves. User-interface thread only.
#pragma once

#include "platform/ui/framework/controls.h"
#include "platform/ui/framework/gdi_objects.h"
#include "platform/ui/framework/tooltip_ctrl.h"

#include <cstdint>
#include <string>

class CQVHyperLink : public CStatic {
public:
    enum LinkStyle : DWORD {
        LinkUnderline = 0x01,
        LinkHoverColour = 0x02,
        LinkAutoSize = 0x04,
        LinkOpenOnPress = 0x08,
        LinkTakeFocus = 0x10,
        LinkNoHandCursor = 0x20,
        LinkNoActiveColour = 0x40,
    };
    static constexpr DWORD kDefaultStyle = LinkUnderline | LinkAutoSize | LinkTakeFocus;
    static constexpr int kHandCursorId = 106;

    CQVHyperLink();
    ~CQVHyperLink() override;

    void SetURL(const std::wstring& url);
    const std::wstring& GetURL() const { return m_strURL; }
    // Only when the window exists.
    void SetLinkText(const std::wstring& text);
    // FALSE (nothing changed) when a bit is both removed and added.
    BOOL ModifyLinkStyle(DWORD remove, DWORD add, BOOL apply = TRUE);
    DWORD GetLinkStyle() const { return m_dwStyle; }

    // For every link of the program; repainting is the caller's business.
    static void SetLinkColours(COLORREF normal, COLORREF active, COLORREF visited, COLORREF hover);
    static COLORREF NormalColour();
    static COLORREF ActiveColour();
    static COLORREF VisitedColour();
    static COLORREF HoverColour();
    // The hand cursor the links share, null when none is loaded.
    static HCURSOR SharedCursor();

    // Above 32 on success, else the error code. The address is only ever one
    // argument of the program that opens it.
    static int OpenURL(const wchar_t* address, int show);
    // "Can't open link:" with the explanation of `code`, in a warning box.
    void ReportOpenError(int code);
    static std::wstring OpenErrorText(int code);

    BOOL IsActive() const { return m_bActive; }
    BOOL IsHovering() const { return m_bHover; }
    BOOL IsVisited() const { return m_bVisited; }
    // The colour the text is drawn in now.
    COLORREF CurrentColour() const;
    CToolTipCtrl& ToolTip() { return m_ToolTip; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    HBRUSH CtlColor(CDC* dc, UINT ctlColor) override;
    LRESULT OnNcHitTest(CPoint point) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnKeyDown(UINT ch, UINT repeat, UINT flags) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnKillFocus(CWnd* newWnd) override;

private:
    void FitToText();
    void UpdateLinkFont();
    void OpenLink();
    // Redraws the link over what lies under it, so a colour change leaves
    // nothing of the old text.
    void Repaint();

    BOOL m_bActive = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bVisited = FALSE;
    DWORD m_dwStyle = kDefaultStyle;
    std::wstring m_strURL;
    CFont m_Font;
    CToolTipCtrl m_ToolTip;
};
