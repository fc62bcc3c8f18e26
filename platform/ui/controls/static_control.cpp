/*
 * Implements the static control: a window that shows text, an icon, a bitmap, a plain rectangle,
 * frame or etched line, or leaves the drawing to its parent. StaticProc receives the messages and
 * keeps the font and image handles in a StaticState attached to the window. Images arrive either
 * from the creation text at WM_CREATE or later by message, and may resize the window to fit.
 * Painting runs through PaintStatic, which reads style, state and window text afresh each time, so
 * a change only has to be stored and the window invalidated.
 */
#include "platform/ui/controls/static_control.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

#include <string>

namespace zk3x::controls {
namespace {

using util::StateOf;
using util::StyleOf;

// Per-window data. The handles start as null: a null font leaves the choice to FontOr, and a null
// icon or bitmap paints just the background.
struct StaticState : window::WindowExtension {
    HFONT font = nullptr;
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr;
};

// The type is a number within the masked bits, not a set of flags, so it must be compared whole.
// SS_CENTER is 1, SS_RIGHT is 2 and SS_ICON is 3; testing single bits would take an icon for
// centred text.
DWORD TypeOf(DWORD style) {
    return style & SS_TYPEMASK;
}

bool IsTextType(DWORD type) {
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

// Gives 0 by 0 for a null icon or a failed query, which FitToImage then ignores.
SIZE IconSize(HICON icon) {
    ICONINFO info{};
    SIZE size{0, 0};
    if (!icon || !GetIconInfo(icon, &info))
        return size;
    BITMAP bm{};
    // A colour icon has a colour bitmap of the true size. Without one, the mask holds both halves
    // stacked, so a 32 by 64 mask means a 32 by 32 icon.
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bm, &bm)) {
        size = SIZE{bm.bmWidth, bm.bmHeight};
    } else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof bm, &bm)) {
        size = SIZE{bm.bmWidth, bm.bmHeight / 2}; // monochrome: AND over XOR
    }
    // GetIconInfo creates both bitmaps for the caller, so they must be deleted here or each paint
    // of an icon would leak two GDI objects.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return size;
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm))
        return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// Resizes the window to its image, unless the style centres the image in the window or stretches
// it to the window's size; in those cases the given size must stay. An empty size, from a missing
// image, changes nothing.
void FitToImage(HWND hwnd, SIZE size) {
    const DWORD style = StyleOf(hwnd);
    if ((style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) || size.cx <= 0 || size.cy <= 0)
        return;
    host::SetBounds(hwnd, 0, 0, size.cx, size.cy, false);
}

// The resource an icon or bitmap static names with its creation text.
LPCWSTR ResourceName(LPCWSTR text, std::wstring& keep) {
    // An integer resource id travels in the pointer itself, so it must be passed on before
    // anything dereferences it.
    if (!text || IS_INTRESOURCE(text))
        return text;
    // Dialog templates write an ordinal as 0xFFFF followed by the id: the units 0xFFFF, 101 give
    // resource 101.
    if (text[0] == 0xFFFF)
        return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(text[1])));
    if (text[0] == L'\0')
        return nullptr;
    // "#101" also means resource 101. A number that is zero or above 0xFFFF, such as "#70000",
    // falls through and is looked up as a literal name.
    if (text[0] == L'#') {
        const unsigned long id = std::wcstoul(text + 1, nullptr, 10);
        if (id > 0 && id <= 0xFFFF)
            return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id));
    }
    // The returned pointer refers to the caller's string, so `keep` has to outlive the use of the
    // name.
    keep = text;
    return keep.c_str();
}

// Runs once, from WM_CREATE; text set later doesn't load another image. A load that fails leaves a
// null handle and the window's size as it was.
void LoadImageFromText(HWND hwnd, StaticState& s, const CREATESTRUCTW& cs) {
    const DWORD type = TypeOf(static_cast<DWORD>(cs.style));
    if (type != SS_ICON && type != SS_BITMAP)
        return;
    std::wstring keep;
    LPCWSTR name = ResourceName(cs.lpszName, keep);
    if (!name)
        return;
    if (type == SS_ICON) {
        s.icon = LoadIconW(cs.hInstance, name);
        FitToImage(hwnd, IconSize(s.icon));
    } else {
        s.bitmap = static_cast<HBITMAP>(LoadImageW(cs.hInstance, name, IMAGE_BITMAP, 0, 0, 0));
        FitToImage(hwnd, BitmapSize(s.bitmap));
    }
}

// Turns the style into DrawTextW flags. Later steps override earlier ones: SS_CENTER with
// SS_CENTERIMAGE first gets DT_WORDBREAK, then loses it for DT_SINGLELINE and DT_VCENTER.
UINT TextFormat(DWORD style) {
    UINT format = DT_EXPANDTABS;
    switch (TypeOf(style)) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
        // Assigns instead of adding, so simple text also drops the tab expansion set above.
        format = DT_SINGLELINE | DT_NOCLIP;
        break;
    case SS_LEFTNOWORDWRAP:
        break;
    default:
        format |= DT_WORDBREAK;
        break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DT_VCENTER takes effect only together with DT_SINGLELINE, hence the two are set as a pair
    // and word breaking goes.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // The ellipsis choice is a number in its own bit field too: the word form has the bits of both
    // others, so it needs the mask and an exact comparison.
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_END_ELLIPSIS;
        break;
    case SS_PATHELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_PATH_ELLIPSIS;
        break;
    case SS_WORDELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_WORD_ELLIPSIS;
        break;
    default:
        break;
    }
    return format;
}

// The parent's brush over the client; the default colours without one.
void Background(HWND hwnd, HDC hdc, const RECT& client) {
    // The parent may set text colours in the context while it answers, so this has to run before
    // the text is drawn, and its colours are left alone when it returns a brush.
    HBRUSH brush = detail::AskBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
    if (brush) {
        FillRect(hdc, &client, brush);
        return;
    }
    zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
}

void PaintIcon(HDC hdc, HICON icon, DWORD style, const RECT& client) {
    if (!icon)
        return;
    const SIZE size = IconSize(icon);
    if (style & SS_REALSIZECONTROL) {
        DrawIconEx(hdc, 0, 0, icon, client.right, client.bottom, 0, nullptr, DI_NORMAL);
    } else if (style & SS_CENTERIMAGE) {
        // A 32-pixel icon in a 100-pixel client starts at 34. The zero width and height make
        // DrawIconEx use the icon's own size.
        DrawIconEx(hdc, (client.right - size.cx) / 2, (client.bottom - size.cy) / 2, icon, 0, 0, 0,
                   nullptr, DI_NORMAL);
    } else {
        DrawIconEx(hdc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    }
}

// A null bitmap has size 0 and draws nothing. When centred, one larger than the client gets a
// negative origin and loses both edges: 32 pixels in 20 start at -6.
void PaintBitmap(HDC hdc, HBITMAP bitmap, DWORD style, const RECT& client) {
    const SIZE size = BitmapSize(bitmap);
    if (size.cx <= 0)
        return;
    HDC memory = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (style & SS_REALSIZECONTROL) {
        StretchBlt(hdc, 0, 0, client.right, client.bottom, memory, 0, 0, size.cx, size.cy, SRCCOPY);
    } else if (style & SS_CENTERIMAGE) {
        // What the bitmap doesn't cover takes the colour of its top-left pixel.
        zk3x::gdi::FillSolidRect(hdc, client, GetPixel(memory, 0, 0));
        BitBlt(hdc, (client.right - size.cx) / 2, (client.bottom - size.cy) / 2, size.cx, size.cy,
               memory, 0, 0, SRCCOPY);
    } else {
        BitBlt(hdc, 0, 0, size.cx, size.cy, memory, 0, 0, SRCCOPY);
    }
    // The bitmap must be out of the memory context before that is deleted; it stays owned outside
    // this function and is selected again on the next paint.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void PaintStatic(HWND hwnd, HDC hdc) {
    if (!hdc)
        return;
    auto s = StateOf<StaticState>(hwnd);
    const DWORD style = StyleOf(hwnd);
    const DWORD type = TypeOf(style);
    const RECT client = host::ClientRect(hwnd);
    // Font, colours and background mode changed below, by the parent's handlers as well, are
    // undone by the matching RestoreDC, since the context may belong to a caller.
    const int saved = SaveDC(hdc);
    SelectObject(hdc, detail::FontOr(s->font));
    auto frame = [&](int color) {
        zk3x::gdi::Draw3dRect(hdc, client, GetSysColor(color), GetSysColor(color));
    };
    switch (type) {
    case SS_ICON:
        Background(hwnd, hdc, client);
        PaintIcon(hdc, s->icon, style, client);
        break;
    case SS_BITMAP:
        Background(hwnd, hdc, client);
        PaintBitmap(hdc, s->bitmap, style, client);
        break;
    case SS_BLACKRECT:
        zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(COLOR_3DDKSHADOW));
        break;
    case SS_GRAYRECT:
        zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(COLOR_BTNSHADOW));
        break;
    case SS_WHITERECT:
        zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(COLOR_BTNHIGHLIGHT));
        break;
    case SS_BLACKFRAME:
        frame(COLOR_3DDKSHADOW);
        break;
    case SS_GRAYFRAME:
        frame(COLOR_BTNSHADOW);
        break;
    case SS_WHITEFRAME:
        frame(COLOR_BTNHIGHLIGHT);
        break;
    case SS_ETCHEDHORZ:
        zk3x::gdi::FillSolidRect(hdc, 0, 0, client.right, 1, GetSysColor(COLOR_BTNSHADOW));
        zk3x::gdi::FillSolidRect(hdc, 0, 1, client.right, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
        break;
    case SS_ETCHEDVERT:
        zk3x::gdi::FillSolidRect(hdc, 0, 0, 1, client.bottom, GetSysColor(COLOR_BTNSHADOW));
        zk3x::gdi::FillSolidRect(hdc, 1, 0, 1, client.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
        break;
    case SS_ETCHEDFRAME: {
        const RECT inner{1, 1, client.right, client.bottom};
        const RECT outer{0, 0, client.right - 1, client.bottom - 1};
        // The highlight goes first, shifted by one pixel, and the shadow over it, so the shadow
        // wins where the two outlines cross.
        zk3x::gdi::Draw3dRect(hdc, inner, GetSysColor(COLOR_BTNHIGHLIGHT),
                              GetSysColor(COLOR_BTNHIGHLIGHT));
        zk3x::gdi::Draw3dRect(hdc, outer, GetSysColor(COLOR_BTNSHADOW),
                              GetSysColor(COLOR_BTNSHADOW));
        break;
    }
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_STATIC;
        dis.CtlID = util::ControlId(hwnd);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = host::IsEnabled(hwnd) ? 0 : ODS_DISABLED;
        dis.hwndItem = hwnd;
        dis.hDC = hdc;
        dis.rcItem = client;
        // SendMessageW returns only after the parent has drawn, so the structure can live on the
        // stack.
        if (HWND parent = GetParent(hwnd))
            SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        break;
    }
    default:
        if (IsTextType(type)) {
            Background(hwnd, hdc, client);
            // Comes after Background so that grey replaces whatever text colour the parent chose.
            if (!host::IsEnabled(hwnd))
                SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
            SetBkMode(hdc, TRANSPARENT);
            const std::wstring text = util::WindowText(hwnd);
            RECT box = client;
            DrawTextW(hdc, text.c_str(), -1, &box, TextFormat(style));
        }
        break;
    }
    RestoreDC(hdc, saved);
}

LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled ahead of the StateOf call, so the window's last message doesn't touch its state.
    if (message == WM_NCDESTROY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto state = StateOf<StaticState>(hwnd);
    StaticState& s = *state;
    const DWORD style = StyleOf(hwnd);
    switch (message) {
    case WM_NCCREATE:
        if (style & SS_SUNKEN)
            SetWindowLongW(hwnd, GWL_EXSTYLE,
                           static_cast<LONG>(util::ExStyleOf(hwnd) | WS_EX_STATICEDGE));
        break;
    case WM_CREATE:
        LoadImageFromText(hwnd, s, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    case STM_SETICON: {
        // The replaced handle goes back to the sender and isn't destroyed here.
        HICON previous = s.icon;
        s.icon = reinterpret_cast<HICON>(wParam);
        FitToImage(hwnd, IconSize(s.icon));
        host::Invalidate(hwnd, true);
        return reinterpret_cast<LRESULT>(previous);
    }
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(s.icon);
    case STM_SETIMAGE: {
        LRESULT previous = 0;
        if (wParam == IMAGE_BITMAP) {
            previous = reinterpret_cast<LRESULT>(s.bitmap);
            s.bitmap = reinterpret_cast<HBITMAP>(lParam);
            // Either kind of image is stored whatever the type, but only the kind that this type
            // displays may resize the window.
            if (TypeOf(style) == SS_BITMAP)
                FitToImage(hwnd, BitmapSize(s.bitmap));
        } else if (wParam == IMAGE_ICON) {
            previous = reinterpret_cast<LRESULT>(s.icon);
            s.icon = reinterpret_cast<HICON>(lParam);
            if (TypeOf(style) == SS_ICON)
                FitToImage(hwnd, IconSize(s.icon));
        } else {
            return 0;
        }
        host::Invalidate(hwnd, true);
        return previous;
    }
    case STM_GETIMAGE:
        if (wParam == IMAGE_BITMAP)
            return reinterpret_cast<LRESULT>(s.bitmap);
        if (wParam == IMAGE_ICON)
            return reinterpret_cast<LRESULT>(s.icon);
        return 0;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse passes through to what lies beneath, so a label doesn't
        // block clicks.
        return (style & SS_NOTIFY) ? host::kHitClient : host::kHitTransparent;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        if (style & SS_NOTIFY)
            detail::SendCommand(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            detail::SendCommand(hwnd, STN_DBLCLK);
        return 0;
    case WM_ENABLE:
        if (style & SS_NOTIFY)
            detail::SendCommand(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        host::Invalidate(hwnd, true);
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            host::Invalidate(hwnd, true);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT: {
        // The default procedure stores the text first; painting reads it back from the window.
        const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
        host::Invalidate(hwnd, true);
        return result;
    }
    case WM_ERASEBKGND:
        // Reports the background as done, because PaintStatic fills it itself; erasing separately
        // would flicker.
        return 1;
    case WM_PRINTCLIENT:
        PaintStatic(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        // A context passed in wParam is drawn on directly; otherwise PaintScope supplies one for
        // the length of the block.
        if (wParam) {
            PaintStatic(hwnd, reinterpret_cast<HDC>(wParam));
        } else {
            host::PaintScope paint(hwnd);
            PaintStatic(hwnd, paint.hdc);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// CS_DBLCLKS is what makes the double-click messages arrive, and with them STN_DBLCLK.
void RegisterStaticClass() {
    detail::RegisterControlClass(WC_STATICW, CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC, StaticProc);
}

} // namespace zk3x::controls
