// CCoolDialog: the kit's dialog, where a skin lives. It composes its
// background once (gradient or plain fill, an optional background image and,
// shown top-level with RM_FRAME, its own frame: a rounded border with
// see-through corners, a caption bar with title and grip lines, its icon and
// its own close and minimise buttons) and hands that picture to its kit
// children, which copy the part under themselves. The dialog can be dragged
// by its own caption bar, lays its children out again when it is resized,
// and shows the hover help of its controls in a message bar (the descendant
// with identifier 0xE801) when it has one.
//
// A dialog takes its colours and render mode from its parent when it is
// made; it does not pass later colour changes on by itself: whoever changes
// them calls ApplySkinToChildren afterwards.
//
// User-interface thread only.
#pragma once

#include "platform/ui/framework/dialog.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolDC.h"
#include "skin-kit/CoolFrameWindow.h"

#include <memory>
#include <string>

class CCoolDialog : public CDialog, public CCoolAddOn {
public:
    explicit CCoolDialog(CWnd* parent = nullptr);
    CCoolDialog(UINT templateId, CWnd* parent = nullptr);
    ~CCoolDialog() override;

    // Loads the bitmap file at `path` as the background (relative paths
    // against the current folder); with `resize` the client area takes the
    // image's size. FALSE when it cannot be loaded: the dialog is then
    // without image. A null path only recomposes the picture.
    BOOL SetBackgroundImage(const wchar_t* path, BOOL resize);
    bool HasBackgroundImage() const { return m_pBackgroundImage != nullptr; }

    CoolWindowKind GetCoolWindowKind() const override { return CoolWindowKind::Dialog; }
    // The background image when there is one, else the composed picture
    // (null before the first paint).
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override;
    // The client rectangle in screen coordinates.
    BOOL GetBackgroundOrigin(RECT* origin) override;
    // Layers the window with the kit's colour key and the alpha, or makes it
    // opaque again.
    BOOL SetTransparency(BYTE alpha) override;
    // Drops the composed picture; the background image stays.
    void OnColorsChanged() override;

    // The text of a string resource for the message bar: at most 255
    // characters, up to its first line feed.
    virtual void GetMessageString(UINT id, std::wstring& text) const;
    // The descendant with identifier 0xE801, or null.
    virtual CWnd* GetMessageBar();

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;

    // The hit-test areas of the own frame, in client coordinates (empty
    // until the frame has been drawn).
    const RECT& GetCaptionRect() const { return m_rcCaption; }
    const RECT& GetIconRect() const { return m_rcIcon; }
    CCoolButton& CloseButton() { return m_btnClose; }
    CCoolButton& MinimizeButton() { return m_btnMinimize; }

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    HCURSOR OnQueryDragIcon() override;
    // WM_SETMESSAGESTRING: shows the text or string in the message bar and
    // answers the identifier shown before.
    LRESULT OnSetMessageString(WPARAM id, LPARAM text);

    // Roles 0, 8, 4, 10, 11 and the render mode from the parent, where it
    // answers.
    void InheritSkin(HWND parent);
    bool DrawsOwnFrame() const;

    UINT m_nIDLastMessage = 0;
    UINT m_nIDTracking = 0;
    CCoolDC m_PaintDC;
    std::unique_ptr<CCoolBitmap> m_pComposed;
    std::unique_ptr<CCoolBitmap> m_pBackgroundImage;

private:
    void TakeOwnFrame();
    void Compose(const RECT& client);
    void DrawOwnFrame(CCoolDC& dc, const RECT& client);

    // The buttons' glyphs, alive as long as the buttons show them.
    CBitmap m_closeGlyph;
    CBitmap m_minimizeGlyph;
    CCoolButton m_btnClose;
    CCoolButton m_btnMinimize;
    RECT m_rcIcon{};
    RECT m_rcCaption{};
};
