// CCoolYPropertySheet: the skinned property sheet, the window in which the
// skin of a whole tabbed panel lives. It composes the picture of its client
// area once (the skin gradient or a flat fill, an optional background image
// and, shown top-level with RM_FRAME, a frame and caption of its own) and
// hands it to its pages and their controls, which copy the part under
// themselves. It answers the kit's window messages, puts a CCoolYTabCtrl
// in place of its tab control and kit buttons in place of its standard
// buttons, and pushes colours, light point, render mode and the kit's font
// down to its pages and children (ApplySkinToPages).
//
// The kit setters only store what they are given and drop the composed
// picture; whoever changes the skin calls ApplySkinToPages afterwards.
//
// In frame mode the window loses the system's caption and frame for a
// rounded border (8 × 8 corners), a caption bar with title and grip lines,
// the icon and two caption buttons (close, command 8: ends the sheet with
// IDOK; minimise, command 1023); only the tab strip and the standard
// buttons move to make room. With RM_NOCAPTION the caption bar is left out
// and the tab strip lends the sheet its free space as the caption.
//
// User-interface thread only.
#pragma once

#include "platform/ui/framework/property_sheet.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolDC.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/CoolFrameWindow.h"
#include "skin-kit/CoolYTabCtrl.h"

#include <array>
#include <memory>
#include <string>

class CCoolYPropertySheet : public CPropertySheet, public CCoolAddOn {
public:
    CCoolYPropertySheet() = default;
    explicit CCoolYPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
    explicit CCoolYPropertySheet(const wchar_t* caption, CWnd* parent = nullptr,
                                 UINT selectPage = 0);
    ~CCoolYPropertySheet() override;

    // With a path: loads the bitmap file (relative paths against the current
    // folder) as the background; with `sizeToImage` the client area (in
    // frame mode the whole window) takes the image's size. 0 when it can't
    // be loaded: the sheet is then without image. A null path only drops the
    // composed picture. The result is 1 otherwise.
    BOOL SetBackgroundImage(const wchar_t* path, BOOL sizeToImage);
    bool HasBackgroundImage() const { return m_pBackgroundImage != nullptr; }
    // Drawn in place of the title in frame mode; null: the title.
    void SetCaptionImage(std::unique_ptr<CCoolBitmap> image);

    // Hands colour roles 0..11, the light point seen from each, the render
    // mode and the kit's normal font to every skinned page and every child
    // of the sheet, and invalidates them.
    virtual void ApplySkinToPages();
    // The sheet's context menu at a point of the screen; the kit's sheet has
    // none. Nothing calls it on its own: a derived sheet's OnContextMenu may.
    virtual void ShowContextMenu(CPoint point);
    // The string-table entry of `id` up to its first line feed, for the
    // message bar.
    virtual void GetMessageString(UINT id, std::wstring& text) const;
    // The descendant with identifier 0xE801, or null.
    virtual CWnd* GetMessageBar();

    // A modal window of the sheet's own runs: the sheet is disabled meanwhile.
    virtual void BeginModalState();
    virtual void EndModalState();

    CoolWindowKind GetCoolWindowKind() const override { return CoolWindowKind::Window; }
    // The composed picture (null before the first paint, or after it was
    // dropped).
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override;
    // The client area in screen coordinates.
    BOOL GetBackgroundOrigin(RECT* origin) override;
    BOOL SetTransparency(BYTE alpha) override;
    // Drops the composed picture; the background image stays.
    void OnColorsChanged() override;
    bool HasFramePicture() const { return m_pFramePicture != nullptr; }

    BOOL OnInitDialog() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;
    virtual void DoDataExchange(CDataExchange*) {}

    // Painting and hit testing look at the render mode when they run: a
    // top-level sheet whose mode has RM_FRAME draws the frame ring, whether
    // or not initialisation took the frame (TookOwnFrame).
    bool DrawsOwnFrame() const;
    bool TookOwnFrame() const { return m_bOwnFrame; }

    // The hit-test areas of the own frame, in client coordinates; the tab
    // strip sets them where it lends the caption.
    const RECT& GetCaptionRect() const { return m_rcCaption; }
    const RECT& GetIconRect() const { return m_rcIcon; }
    void SetCaptionRect(const RECT& rect) { m_rcCaption = rect; }
    void SetIconRect(const RECT& rect) { m_rcIcon = rect; }

    CCoolYTabCtrl& TabStrip() { return m_wndTab; }
    CCoolButton& CloseButton() { return m_btnClose; }
    CCoolButton& MinimizeButton() { return m_btnMinimize; }
    // The kit button that replaced the standard button `id`, or null.
    CCoolButton* StandardButton(int id);

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HCURSOR OnQueryDragIcon() override;
    // WM_SETMESSAGESTRING: the text or string in the message bar.
    LRESULT OnSetMessageString(WPARAM id, LPARAM text);

    CCoolYTabCtrl m_wndTab;
    // OK, Cancel, Apply, Help, Back, Next, Finish.
    std::array<CCoolButton, 7> m_btnStandard;
    CCoolButton m_btnClose;
    CCoolButton m_btnMinimize;
    std::unique_ptr<CCoolBitmap> m_pFramePicture;
    std::unique_ptr<CCoolBitmap> m_pBackgroundImage;
    std::unique_ptr<CCoolBitmap> m_pCaptionImage;
    RECT m_rcIcon{};
    RECT m_rcCaption{};
    CCoolDC m_PaintDC;
    UINT m_nIDLastMessage = 0;

private:
    void ReplaceStandardButtons();
    void TakeOwnFrame();
    void Compose(const RECT& client);
    void DrawOwnFrame(CCoolDC& dc, const RECT& client);

    CBitmap m_closeGlyph;
    CBitmap m_minimizeGlyph;
    bool m_bOwnFrame = false;
};
