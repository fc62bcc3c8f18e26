/*
 * Keeps the skin state of a window (colours, mode and look bits, light point, alphas) and lets
 * other windows read or change it by message. HandleCoolMessage unpacks a kit message and calls
 * the same methods that code in the process calls directly. Changes to colours, mode, look or
 * light point end in OnColorsChanged, the hook where a derived class throws away pictures drawn
 * with the old values. The fonts and the layered-window entry are shared: the first live add-on
 * sets them up and the last one clears them. A window leads back to its add-on through a window
 * property or its framework object.
 */
#include "skin-kit/CoolAddOn.h"

#include "platform/ui/framework/win_app.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/layered_windows.h"
#include "platform/window/message_queue.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolBitmap.h"

#include <algorithm>
#include <cstring>
#include <optional>

int CCoolAddOn::s_nLiveCount = 0;
std::unique_ptr<CFont> CCoolAddOn::s_pBoldFont;
std::unique_ptr<CFont> CCoolAddOn::s_pNormalFont;

namespace zk3x::skin {

namespace {

constexpr wchar_t kAddOnProperty[] = L"zk3x.skin.CCoolAddOn";

HWND g_mainWindow = nullptr;
SetLayeredWindowAttributesFunction g_layeredEntry = nullptr;
// Optional around a pointer, so that an injected null (no entry at all) differs from nothing
// injected.
std::optional<SetLayeredWindowAttributesFunction> g_injectedLayeredEntry;

SetLayeredWindowAttributesFunction SystemLayeredEntry() {
    if (g_injectedLayeredEntry)
        return *g_injectedLayeredEntry;
    return ui::LayeredWindowEntry();
}

// The faces tried for the shared fonts, in order; "Arial Unicode MS" draws
// larger at the same nominal size, so it gets its own height.
constexpr const wchar_t* kFaces[] = {L"MS Shell Dlg 2", L"Arial Unicode MS", L"Tahoma"};

// Returns the first face for which a font can be created. A negative lfHeight asks for a character
// height and a positive one for a cell height, so 18 and -14 are measured differently.
std::unique_ptr<CFont> MakeSharedFont(bool bold) {
    for (const wchar_t* face : kFaces) {
        const bool arialUnicode = std::wcscmp(face, L"Arial Unicode MS") == 0;
        LOGFONTW font{};
        font.lfWeight = bold ? 700 : 400;
        font.lfHeight = bold ? (arialUnicode ? 18 : -14) : (arialUnicode ? 16 : -11);
        font.lfQuality = 3;
        // Copies at most LF_FACESIZE - 1 characters; the zeroed LOGFONTW supplies the terminator.
        std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
        auto made = std::make_unique<CFont>();
        if (made->CreateFontIndirect(&font))
            return made;
    }
    return nullptr;
}

} // namespace

// A window set with SetMainWindow wins; setting null there returns the choice to the framework's
// main window.
HWND MainWindow() {
    if (g_mainWindow != nullptr)
        return g_mainWindow;
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

void SetMainWindow(HWND hwnd) {
    g_mainWindow = hwnd;
}

SetLayeredWindowAttributesFunction LayeredWindowEntry() {
    return g_layeredEntry;
}

namespace testing {
void SetLayeredWindowEntry(SetLayeredWindowAttributesFunction entry) {
    g_injectedLayeredEntry = entry;
    // With add-ons alive the shared entry is already chosen, so it is swapped here; otherwise the
    // next first add-on picks up the injected one.
    if (CCoolAddOn::LiveCount() > 0)
        g_layeredEntry = entry;
}
void ClearLayeredWindowEntry() {
    g_injectedLayeredEntry.reset();
    if (CCoolAddOn::LiveCount() > 0)
        g_layeredEntry = SystemLayeredEntry();
}
} // namespace testing

} // namespace zk3x::skin

using namespace zk3x;

// COOL_FLAG_AUTOSHADES must be set before the body runs, because the SetColor calls rely on it to
// fill the shade roles. Virtual calls made here reach this class's own versions, so no derived
// OnColorsChanged runs yet.
CCoolAddOn::CCoolAddOn()
    : m_dwCoolFlags(COOL_FLAG_AUTOSHADES),
      m_Layout{COOL_ANCHOR_DEFAULT | COOL_LAYOUT_UNMEASURED, -1, -1, -1, -1, -1, -1}, m_Colors{},
      m_ptLight{0, 0}, m_nPictureAlpha(255), m_nWindowAlpha(255) {
    // The count was 0 before this add-on, so it is the first and creates the shared state. The
    // same happens again if all add-ons go and a new one comes.
    if (s_nLiveCount++ == 0) {
        if (skin::g_layeredEntry == nullptr)
            skin::g_layeredEntry = skin::SystemLayeredEntry();
        s_pBoldFont = skin::MakeSharedFont(true);
        s_pNormalFont = skin::MakeSharedFont(false);
    }
    // Midnight Blue; the shades follow from the primaries.
    SetColor(COOL_BACK, RGB(55, 68, 89));
    SetColor(COOL_TEXT, RGB(250, 182, 107));
    SetColor(COOL_LUM, RGB(0, 120, 180));
    SetColor(COOL_PEAK_HIGH, RGB(255, 0, 0));
    SetColor(COOL_PEAK_LOW, RGB(0, 255, 0));
}

CCoolAddOn::~CCoolAddOn() {
    // The window property holds a raw pointer to this object, so it has to go before the object
    // does.
    DetachSkinWindow();
    if (--s_nLiveCount == 0) {
        s_pBoldFont.reset();
        s_pNormalFont.reset();
        // Forgetting the entry makes the next first add-on look it up afresh.
        skin::g_layeredEntry = nullptr;
    }
}

// Works in 16 bits so that a channel can pass 255 before the excess is shared. RGB(0, 120, 180)
// times 3 gives 0, 360 and 540; the excess is 105 + 285 = 390, a share of 130, and the result is
// RGB(130, 255, 255).
COLORREF CCoolAddOn::ScaleColor(COLORREF color, float factor) {
    const BYTE channels[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    std::uint16_t scaled[3];
    int excess = 0;
    for (int i = 0; i < 3; ++i) {
        scaled[i] = static_cast<std::uint16_t>(channels[i] * factor + 0.5f);
        if (scaled[i] > 255)
            excess += scaled[i] - 255;
    }
    const int share = excess / 3;
    BYTE out[3];
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<BYTE>(std::min(255, scaled[i] + share));
    return RGB(out[0], out[1], out[2]);
}

void CCoolAddOn::SetColor(int role, COLORREF color) {
    if (role >= 0 && role < COOL_COLOR_COUNT)
        m_Colors[role] = color;
    // A primary overwrites its shades, so a shade chosen by hand must be set after its primary or
    // with the flag off. Setting a shade role changes that role alone.
    if (m_dwCoolFlags & COOL_FLAG_AUTOSHADES) {
        switch (role) {
        case COOL_BACK:
            m_Colors[COOL_BACK_DARK] = ScaleColor(color, 0.5f);
            m_Colors[COOL_BACK_LIGHT] = ScaleColor(color, 1.7f);
            break;
        case COOL_LUM:
            m_Colors[COOL_LUM_DARK] = ScaleColor(color, 0.5f);
            m_Colors[COOL_LUM_LIGHT] = ScaleColor(color, 1.5f);
            m_Colors[COOL_LUM_LIGHTER] = ScaleColor(color, 3.0f);
            break;
        case COOL_TEXT:
            m_Colors[COOL_TEXT_DARK] = ScaleColor(color, 0.5f);
            m_Colors[COOL_TEXT_LIGHT] = ScaleColor(color, 2.0f);
            break;
        default:
            break;
        }
    }
    OnColorsChanged();
}

void CCoolAddOn::GetColor(int role, COLORREF* color) const {
    if (color != nullptr && role >= 0 && role < COOL_COLOR_COUNT)
        *color = m_Colors[role];
}

COLORREF CCoolAddOn::Color(int role) const {
    return role >= 0 && role < COOL_COLOR_COUNT ? m_Colors[role] : 0;
}

// The gradient is stored inverted as COOL_FLAG_FLAT, so a mode without RM_GRADIENT is flat.
// Turning RM_AUTOSHADES on recomputes nothing; shades follow at the next SetColor of a primary.
void CCoolAddOn::SetRenderMode(int mode) {
    m_dwCoolFlags &= ~COOL_FLAG_MODE_MASK;
    if (!(mode & RM_GRADIENT))
        m_dwCoolFlags |= COOL_FLAG_FLAT;
    if (mode & RM_EMBOSSED)
        m_dwCoolFlags |= COOL_FLAG_EMBOSSED;
    if (mode & RM_AUTOSHADES)
        m_dwCoolFlags |= COOL_FLAG_AUTOSHADES;
    if (mode & RM_FRAME)
        m_dwCoolFlags |= COOL_FLAG_FRAME;
    if (mode & RM_NOCAPTION)
        m_dwCoolFlags |= COOL_FLAG_NOCAPTION;
    OnColorsChanged();
}

int CCoolAddOn::GetRenderMode() const {
    int mode = (m_dwCoolFlags & COOL_FLAG_FLAT) ? 0 : RM_GRADIENT;
    if (m_dwCoolFlags & COOL_FLAG_EMBOSSED)
        mode += RM_EMBOSSED;
    if (m_dwCoolFlags & COOL_FLAG_AUTOSHADES)
        mode += RM_AUTOSHADES;
    if (m_dwCoolFlags & COOL_FLAG_FRAME)
        mode += RM_FRAME;
    if (m_dwCoolFlags & COOL_FLAG_NOCAPTION)
        mode += RM_NOCAPTION;
    return mode;
}

BOOL CCoolAddOn::SetLook(int) {
    return FALSE;
}

void CCoolAddOn::SetLookBits(int look) {
    // Replaces the look field alone; bits of the look that do not fit the mask are cut off and the
    // other flags stay.
    m_dwCoolFlags = (m_dwCoolFlags & ~COOL_FLAG_LOOK_MASK) |
                    ((static_cast<std::uint32_t>(look) << COOL_LOOK_SHIFT) & COOL_FLAG_LOOK_MASK);
    OnColorsChanged();
}

BOOL CCoolAddOn::ChangeLook(int look, int maxLook) {
    // Tested before the range, so choosing the current look again keeps the cached pictures.
    if (look == GetLook())
        return TRUE;
    if (look < 0 || look > maxLook)
        return FALSE;
    SetLookBits(look);
    return TRUE;
}

BOOL CCoolAddOn::GetBackgroundBitmap(CCoolBitmap** bitmap) {
    if (bitmap != nullptr)
        *bitmap = nullptr;
    return FALSE;
}

BOOL CCoolAddOn::GetBackgroundOrigin(RECT*) {
    return FALSE;
}

BOOL CCoolAddOn::SetTransparency(BYTE alpha) {
    m_nWindowAlpha = alpha;
    return FALSE;
}

void CCoolAddOn::OnColorsChanged() {}

void CCoolAddOn::SetLightPoint(POINT point) {
    m_ptLight = point;
    OnColorsChanged();
}

void CCoolAddOn::GetLightPoint(POINT* point) const {
    if (point != nullptr)
        *point = m_ptLight;
}

void CCoolAddOn::ResetToSystemColors() {
    const std::uint32_t autoShades = m_dwCoolFlags & COOL_FLAG_AUTOSHADES;
    // Automatic shades are suspended, because each primary would otherwise overwrite shades.
    // COOL_LUM comes last below and would replace the three caption shades set just before it.
    m_dwCoolFlags &= ~COOL_FLAG_AUTOSHADES;
    SetColor(COOL_BACK, ::GetSysColor(15));
    SetColor(COOL_BACK_DARK, ::GetSysColor(16));
    SetColor(COOL_BACK_LIGHT, ::GetSysColor(20));
    SetColor(COOL_TEXT, ::GetSysColor(18));
    SetColor(COOL_TEXT_DARK, ::GetSysColor(17));
    SetColor(COOL_TEXT_LIGHT, ::GetSysColor(14));
    const COLORREF caption = ::GetSysColor(2);
    SetColor(COOL_LUM_LIGHTER, ScaleColor(caption, 6.0f));
    SetColor(COOL_LUM_LIGHT, ScaleColor(caption, 3.0f));
    SetColor(COOL_LUM_DARK, ScaleColor(caption, 0.75f));
    SetColor(COOL_LUM, ScaleColor(caption, 1.5f));
    // Puts the flag back as it was; a skin that had it off keeps it off.
    m_dwCoolFlags |= autoShades;
    OnColorsChanged();
}

BOOL CCoolAddOn::IsTransparent() const {
    return skin::g_layeredEntry != nullptr && m_nWindowAlpha != 255;
}

BOOL CCoolAddOn::ApplyWindowAlpha(HWND hwnd, BYTE alpha) {
    // Stored first, since IsTransparent below judges by the new value.
    m_nWindowAlpha = alpha;
    if (hwnd == nullptr)
        return IsTransparent();
    const auto exStyle = static_cast<DWORD>(::GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
    // Alpha 255 or a missing entry makes the window opaque again by removing the layered style,
    // which is written only if present.
    if (!IsTransparent()) {
        if (exStyle & WS_EX_LAYERED)
            ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, exStyle & ~WS_EX_LAYERED);
        return FALSE;
    }
    // The window must carry WS_EX_LAYERED before the attributes can be set. Pixels in
    // COOL_COLOR_KEY become fully see-through, the rest take the alpha.
    if (!(exStyle & WS_EX_LAYERED))
        ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    skin::g_layeredEntry(hwnd, COOL_COLOR_KEY, alpha, 0x3); // LWA_COLORKEY | LWA_ALPHA
    return TRUE;
}

BOOL CCoolAddOn::AnswerClientOrigin(HWND hwnd, RECT* origin) {
    // The rectangle is mapped as two points, turning client into screen coordinates in place. The
    // answer is TRUE even when nothing could be written.
    if (origin != nullptr && hwnd != nullptr) {
        ::GetClientRect(hwnd, origin);
        ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(origin), 2);
    }
    return TRUE;
}

BOOL CCoolAddOn::HandleCoolMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
                                   unsigned answers) {
    // Messages answer 1 unless the background cases below put the result of their virtual method
    // here.
    LRESULT answer = 1;
    switch (message) {
    case WM_COOL_SETCOLOR:
        // A message the class does not list returns FALSE before anything changes, leaving it to
        // the caller's default handling.
        if (!(answers & COOL_ANSWER_SETCOLOR))
            return FALSE;
        SetColor(static_cast<int>(wParam), static_cast<COLORREF>(lParam));
        break;
    case WM_COOL_GETCOLOR:
        if (!(answers & COOL_ANSWER_GETCOLOR))
            return FALSE;
        // A role out of range leaves the sender's variable untouched although the message still
        // counts as answered, so senders should initialise it.
        GetColor(static_cast<int>(wParam), reinterpret_cast<COLORREF*>(lParam));
        break;
    case WM_COOL_SETLIGHTPOINT:
        if (!(answers & COOL_ANSWER_SETLIGHTPOINT))
            return FALSE;
        if (lParam != 0)
            SetLightPoint(*reinterpret_cast<const POINT*>(lParam));
        break;
    case WM_COOL_SETRENDERMODE:
        if (!(answers & COOL_ANSWER_SETRENDERMODE))
            return FALSE;
        SetRenderMode(static_cast<int>(lParam));
        break;
    case WM_COOL_GETRENDERMODE:
        if (!(answers & COOL_ANSWER_GETRENDERMODE))
            return FALSE;
        if (lParam != 0)
            *reinterpret_cast<int*>(lParam) = GetRenderMode();
        break;
    case WM_COOL_RESETCOLORS:
        if (!(answers & COOL_ANSWER_RESETCOLORS))
            return FALSE;
        ResetToSystemColors();
        break;
    case WM_COOL_GETBACKGROUND:
        if (!(answers & COOL_ANSWER_GETBACKGROUND))
            return FALSE;
        answer = GetBackgroundBitmap(reinterpret_cast<CCoolBitmap**>(lParam));
        break;
    case WM_COOL_GETBKORIGIN:
        if (!(answers & COOL_ANSWER_GETBACKGROUND))
            return FALSE;
        answer = GetBackgroundOrigin(reinterpret_cast<RECT*>(lParam));
        break;
    case WM_COOL_GETLAYOUT:
        if (!(answers & COOL_ANSWER_GETLAYOUT))
            return FALSE;
        // Copies the record as it stands, so the receiver has to check COOL_LAYOUT_UNMEASURED
        // before using the positions.
        if (lParam != 0)
            std::memcpy(reinterpret_cast<void*>(lParam), &m_Layout, sizeof(m_Layout));
        break;
    default:
        return FALSE;
    }
    if (result != nullptr)
        *result = answer;
    return TRUE;
}

void CCoolAddOn::AttachSkinWindow(HWND hwnd) {
    // An add-on is attached to one window at a time; passing null therefore just detaches.
    DetachSkinWindow();
    m_hSkinWnd = hwnd;
    if (hwnd != nullptr)
        ::SetPropW(hwnd, skin::kAddOnProperty, this);
}

void CCoolAddOn::DetachSkinWindow() {
    // The window may be gone already, or its property may since have been taken by another add-on;
    // the property is removed only if it still points here.
    if (m_hSkinWnd != nullptr && ::IsWindow(m_hSkinWnd) &&
        ::GetPropW(m_hSkinWnd, skin::kAddOnProperty) == this)
        ::RemovePropW(m_hSkinWnd, skin::kAddOnProperty);
    m_hSkinWnd = nullptr;
}

CCoolAddOn* CCoolAddOn::FromHandle(HWND hwnd) {
    if (hwnd == nullptr || !::IsWindow(hwnd))
        return nullptr;
    // The property was stored as a CCoolAddOn pointer and must be read back as exactly that type,
    // since the add-on is a second base and its address can differ from the framework object's.
    if (auto* attached = static_cast<CCoolAddOn*>(::GetPropW(hwnd, skin::kAddOnProperty)))
        return attached;
    // A cross cast from the CWnd side to the add-on side; it gives null for framework windows that
    // have no skin.
    return dynamic_cast<CCoolAddOn*>(CWnd::FromHandlePermanent(hwnd));
}

HWND CCoolAddOn::GetSkinHwnd() const {
    if (m_hSkinWnd != nullptr)
        return m_hSkinWnd;
    const auto* wnd = dynamic_cast<const CWnd*>(this);
    return wnd != nullptr ? wnd->m_hWnd : nullptr;
}

HFONT CCoolAddOn::BoldFont() {
    return s_pBoldFont ? static_cast<HFONT>(*s_pBoldFont) : nullptr;
}

HFONT CCoolAddOn::NormalFont() {
    return s_pNormalFont ? static_cast<HFONT>(*s_pNormalFont) : nullptr;
}

HICON GetAppIcon() {
    // The stored handle may outlive its window, hence the IsWindow test before sending.
    if (HWND main = skin::MainWindow(); main != nullptr && ::IsWindow(main)) {
        if (auto icon = reinterpret_cast<HICON>(::SendMessageW(main, WM_GETICON, ICON_SMALL, 0)))
            return icon;
    }
    return ::LoadIconW(nullptr, IDI_APPLICATION);
}
