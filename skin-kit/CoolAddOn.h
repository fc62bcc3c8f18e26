// CCoolAddOn: what makes a framework window or control part of one skin. It
// is mixed in as a second base of every skinned class and carries twelve
// colour roles, the render mode, the light point (the centre of the
// background gradient), a look variant, the picture and window alphas, the
// layout record that anchors a control in its parent and the control's
// message-bar help. It also carries the protocol by which a window hands its
// skin to its children (ApplySkinToChildren) and a child asks its parent for
// the picture behind it (CopyParentBackground).
//
// The add-on works on the window of the framework object it is mixed into
// (the object's CWnd side); an add-on on a window without a framework object
// is attached to it with AttachSkinWindow. FromHandle finds the add-on of a
// window either way, which is how a control recognises a parent that hands
// out its background directly.
//
// Everything here runs on the user-interface thread; the state shared by all
// add-ons (live count, fonts, the layered-window entry) is not locked.
#pragma once

#include "platform/ui/framework/gdi_objects.h"
#include "platform/ui/gdi/wingdi.h"
#include "skin-kit/CoolColors.h"
#include "skin-kit/CoolMessages.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CCoolBitmap;

// Where a control sits in its parent, measured at its first paint.
struct LayoutRecord {
    std::int32_t flags; // anchor flags; COOL_LAYOUT_UNMEASURED until measured
    std::int32_t left;  // in the parent's client coordinates
    std::int32_t right; // distance from the parent's client right edge
    std::int32_t top;
    std::int32_t bottom; // distance from the parent's client bottom edge
    std::int32_t width;
    std::int32_t height;
};
static_assert(sizeof(LayoutRecord) == 7 * sizeof(std::int32_t));

// What kind of kit window an add-on belongs to, for the places where kit code
// treats dialogs and pages apart from other windows.
enum class CoolWindowKind { Control, Dialog, PropertyPage, Window };

// Which kit messages a class answers (HandleCoolMessage).
inline constexpr unsigned COOL_ANSWER_SETCOLOR = 0x001;
inline constexpr unsigned COOL_ANSWER_GETCOLOR = 0x002;
inline constexpr unsigned COOL_ANSWER_SETLIGHTPOINT = 0x004;
inline constexpr unsigned COOL_ANSWER_SETRENDERMODE = 0x008;
inline constexpr unsigned COOL_ANSWER_GETRENDERMODE = 0x010;
inline constexpr unsigned COOL_ANSWER_RESETCOLORS = 0x020;
inline constexpr unsigned COOL_ANSWER_GETBACKGROUND = 0x040; // and WM_COOL_GETBKORIGIN
inline constexpr unsigned COOL_ANSWER_GETLAYOUT = 0x080;
// Every control: the colour, light-point and mode messages and the layout.
inline constexpr unsigned COOL_ANSWER_CONTROL = 0x09F;
// Dialogs, pages and sheets: everything but the layout.
inline constexpr unsigned COOL_ANSWER_WINDOW = 0x07F;

// How a background snapshot judges the parent's answer to
// WM_COOL_GETBKORIGIN: most controls need exactly 1, the slider any
// non-zero answer.
enum class CoolOriginAnswer { One, NonZero };

class CCoolAddOn {
public:
    CCoolAddOn();
    virtual ~CCoolAddOn();
    CCoolAddOn(const CCoolAddOn&) = delete;
    CCoolAddOn& operator=(const CCoolAddOn&) = delete;

    // Stores the colour of a role 0..11; with RM_AUTOSHADES a primary also
    // sets its shades. Then OnColorsChanged, also for a role out of range.
    virtual void SetColor(int role, COLORREF color);
    virtual void SetRenderMode(int mode);
    // FALSE: no look variants. Classes with variants answer with ChangeLook.
    virtual BOOL SetLook(int look);
    // Stores null and returns FALSE: only windows hand out a background.
    virtual BOOL GetBackgroundBitmap(CCoolBitmap** bitmap);
    virtual BOOL GetBackgroundOrigin(RECT* origin);
    // Stores the window alpha and returns FALSE; windows apply it with
    // ApplyWindowAlpha.
    virtual BOOL SetTransparency(BYTE alpha);
    // Drops cached pictures so that the next paint rebuilds them.
    virtual void OnColorsChanged();

    // The window this skin belongs to: the attached one, else that of the
    // framework window it is mixed into (null while none).
    virtual HWND GetSkinHwnd() const;
    // Dialogs answer Dialog and pages PropertyPage: a control's background
    // snapshot then asks them directly instead of by message.
    virtual CoolWindowKind GetCoolWindowKind() const { return CoolWindowKind::Control; }

    // Writes only for a role 0..11 and a non-null pointer.
    void GetColor(int role, COLORREF* color) const;
    // The colour of a role, 0 for a role out of range.
    COLORREF Color(int role) const;
    void SetLightPoint(POINT point);
    void GetLightPoint(POINT* point) const;
    POINT LightPoint() const { return m_ptLight; }
    int GetRenderMode() const;
    bool IsFlat() const { return (m_dwCoolFlags & COOL_FLAG_FLAT) != 0; }
    bool IsEmbossed() const { return (m_dwCoolFlags & COOL_FLAG_EMBOSSED) != 0; }
    bool HasOwnFrame() const { return (m_dwCoolFlags & COOL_FLAG_FRAME) != 0; }
    bool HasNoCaption() const { return (m_dwCoolFlags & COOL_FLAG_NOCAPTION) != 0; }
    int GetLook() const {
        return static_cast<int>((m_dwCoolFlags & COOL_FLAG_LOOK_MASK) >> COOL_LOOK_SHIFT);
    }
    // The system's classic colours for roles 0 to 9; roles 10 and 11 stay.
    void ResetToSystemColors();
    // The layered-window entry exists and the window alpha is not 255.
    BOOL IsTransparent() const;
    // Scales each channel; what a channel gains over 255 is shared among
    // all three, so bright colours drift to white rather than clip.
    static COLORREF ScaleColor(COLORREF color, float factor);

    BYTE GetPictureAlpha() const { return m_nPictureAlpha; }
    void SetPictureAlpha(BYTE alpha) { m_nPictureAlpha = alpha; }
    BYTE GetWindowAlpha() const { return m_nWindowAlpha; }
    const LayoutRecord& GetLayoutRecord() const { return m_Layout; }

    // The message-bar help; without one the control identifier stands for it.
    void SetHelpText(std::wstring text) { m_helpText = std::move(text); }
    void ClearHelpText() { m_helpText.reset(); }
    const wchar_t* GetHelpText() const { return m_helpText ? m_helpText->c_str() : nullptr; }

    // Answers the kit messages named in `answers` as the add-on does; FALSE
    // for any other message, which then belongs to the default handling.
    BOOL HandleCoolMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
                           unsigned answers);

    // The skin's window, and how kit code finds the add-on of a window.
    void AttachSkinWindow(HWND hwnd);
    void DetachSkinWindow();
    static CCoolAddOn* FromHandle(HWND hwnd);

    // Window operations on GetSkinHwnd().
    // Every direct child gets the twelve colours, its light point and the
    // render mode, and is invalidated.
    void ApplySkinToChildren();
    // Moves every measured kit child by its anchors after a resize.
    void ArrangeChildren();
    // The light point of `child` seen from `window` with light point
    // `light`: the child's point towards it, scaled by the child's share of
    // the window, in the child's coordinates.
    static POINT ChildLightPoint(HWND window, POINT light, HWND child);
    // The twelve colours, `childLight` and the render mode, as messages.
    void SendSkinTo(HWND child, POINT childLight) const;
    // The other way, for a dialog or page taking its owner's skin: each of
    // the five primary colours and the render mode that `parent` answers
    // (WM_COOL_GETCOLOR, WM_COOL_GETRENDERMODE) is set. Nothing without one.
    void TakeSkinFrom(HWND parent);
    // At a control's first paint: clears the unmeasured bit and fills the
    // record from the control's place in its parent.
    void MeasureLayout(HWND control);
    // Applies the window alpha to `hwnd` as a layered window, or makes it
    // opaque when the skin is not transparent; the result is IsTransparent.
    // Without a window yet it only stores the alpha.
    BOOL ApplyWindowAlpha(HWND hwnd, BYTE alpha);
    // A window's answer to the background-origin request: its client area
    // in screen coordinates.
    static BOOL AnswerClientOrigin(HWND hwnd, RECT* origin);

    // Copies the parent's picture under `control` into `dest` at (0, 0), a
    // block of the control's client size; false when the parent has none.
    static bool CopyParentBackground(HWND control, HDC dest,
                                     CoolOriginAnswer rule = CoolOriginAnswer::One);

    // The shared fonts, or null where no face could make them.
    static HFONT BoldFont();
    static HFONT NormalFont();
    static int LiveCount() { return s_nLiveCount; }

    // Made with the first add-on of the process, deleted with the last; null
    // where no face could make them.
    static std::unique_ptr<CFont> s_pBoldFont;
    static std::unique_ptr<CFont> s_pNormalFont;

protected:
    // For classes with look variants: stores the look and drops the caches.
    void SetLookBits(int look);
    // Their SetLook: the same look is TRUE at once, a look outside
    // 0..maxLook FALSE, any other is stored.
    BOOL ChangeLook(int look, int maxLook);

    std::uint32_t m_dwCoolFlags;
    LayoutRecord m_Layout;
    std::optional<std::wstring> m_helpText;
    COLORREF m_Colors[COOL_COLOR_COUNT];
    POINT m_ptLight;
    BYTE m_nPictureAlpha;
    BYTE m_nWindowAlpha;

private:
    HWND m_hSkinWnd = nullptr;
    static int s_nLiveCount;
};

// The icon kit windows show: the main window's small icon when it has one,
// else the system's application icon.
HICON GetAppIcon();

using SetLayeredWindowAttributesFunction = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

namespace zk3x::skin {

// The application's main window (the framework application's, unless one
// was set here); kit windows take their icon from it and send it their
// hover help.
HWND MainWindow();
void SetMainWindow(HWND hwnd);

// The layered-window entry the add-ons found (null when the system lacks
// it).
SetLayeredWindowAttributesFunction LayeredWindowEntry();

namespace testing {
// Replaces what the first add-on finds as the layered-window entry (null:
// none); ClearLayeredWindowEntry goes back to the system's.
void SetLayeredWindowEntry(SetLayeredWindowAttributesFunction entry);
void ClearLayeredWindowEntry();
} // namespace testing

} // namespace zk3x::skin
