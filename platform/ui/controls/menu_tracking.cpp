// Pop-up menu windows ("#32768") and the loop that tracks them, the system
// menu of a window and the menu bar a window keeps.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/menu_model.h"
#include "platform/ui/controls/modal_messages.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/non_client_handlers.h"
#include "platform/ui/wm/winuser.h"

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace zk3x::controls {

namespace {

// Shows pop-up menus in small topmost windows and runs a modal message loop until the user chooses
// or leaves. Track puts a Tracker on its stack and publishes it through Current. OpenLevel copies
// a menu, measures it and pushes a Level with its window. The loop turns mouse and key messages
// into changes of the lit item, further levels, or a final choice, which goes back to the caller
// as a command id. The rest keeps a system menu and a bar handle for a window, and the public menu
// functions sit on top.
constexpr const wchar_t* kMenuClass = L"#32768";
constexpr int kBorder = 3;
constexpr int kArrowWidth = 14;
constexpr int kSeparatorHeight = 9;
constexpr int kGlyph = 16;
constexpr UINT kNoItem = static_cast<UINT>(-1);

using detail::Menu;
using detail::MenuItem;

// One shown menu: a pop-up window and where its items lie.
struct Level {
    // Kept for messages to the owner. Drawing and hit testing use the copy in menu, so a change to
    // the real menu while it is shown doesn't reach this level.
    HMENU handle = nullptr;
    Menu menu;
    HWND window = nullptr;
    // Measure leaves only the size here, with the origin at 0,0. OpenLevel then replaces it with
    // the real screen position, which hit testing relies on.
    RECT screen{};
    // Runs parallel to menu.items: entry i is the rectangle of item i, separators included.
    std::vector<RECT> items; // client coordinates
    int checkWidth = 0;
    int bitmapWidth = 0;
    int textLeft = 0;
    // Index of the lit item, or -1 for none. Separators are stepped over by the mouse and key
    // code, so they don't light up.
    int hot = -1;
    int parentItem = -1; // the item of the level above that opened it
};

// State of one tracking run. The levels form a stack, with the root menu at index 0 and the
// deepest sub-menu last. They are held by unique_ptr so that a Level keeps its address when the
// vector grows, since menu windows and callers hold plain pointers and references to it.
struct Tracker {
    HWND owner = nullptr;
    UINT flags = 0;
    bool system = false;
    std::vector<std::unique_ptr<Level>> levels;
    // Ends the loop in Track at its next test. Set together with chosen, where 0 means that the
    // menu was left without a command.
    bool done = false;
    UINT chosen = 0;
    bool pressed = false; // a button went down inside a menu
    bool moved = false;   // the mouse moved over an item since the menu opened
    // Cursor position when tracking began. A mouse move reported at this same point doesn't count
    // as the user moving.
    POINT start{};
};

// One slot per thread, so each thread can track its own menu. It points into Track's stack frame
// and must be cleared before Track returns.
Tracker*& Current() {
    static thread_local Tracker* tracker = nullptr;
    return tracker;
}

// Ties a menu window to the level it paints. The pointer doesn't own the level: it is null until
// OpenLevel fills it in, and CloseLevelsFrom clears it before the level is freed.
struct MenuWindow final : zk3x::window::WindowExtension {
    Level* level = nullptr;
};

// Ownership depends on the argument: the normal font is a stock object and is not to be deleted,
// while the bold one is created on each call and the caller must delete it.
HFONT MenuFont(bool bold) {
    auto* normal = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    if (!bold)
        return normal;
    LOGFONTW lf{};
    ::GetObjectW(normal, sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    return ::CreateFontIndirectW(&lf);
}

// Small integers and -1 in a bitmap field are predefined picture codes, not GDI handles, so they
// must not be passed to GDI as bitmaps. For example 8 is a glyph and 12 is treated as a handle.
bool IsGlyph(HBITMAP bitmap) {
    const auto value = reinterpret_cast<LONG_PTR>(bitmap);
    return value == -1 || (value >= 1 && value <= 11);
}

// Text before the first tab, or the whole text when there is none: "&Close\tAlt+F4" gives "&Close"
// here and "Alt+F4" from AcceleratorPart.
std::wstring LabelPart(const std::wstring& text) {
    const auto tab = text.find(L'\t');
    return tab == std::wstring::npos ? text : text.substr(0, tab);
}

std::wstring AcceleratorPart(const std::wstring& text) {
    const auto tab = text.find(L'\t');
    return tab == std::wstring::npos ? std::wstring() : text.substr(tab + 1);
}

// Falls back to a 16 by 16 square for null, for a glyph code and for a handle that GDI can't
// describe, so layout has a usable size in those cases.
SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    if (bitmap == nullptr || IsGlyph(bitmap) || ::GetObjectW(bitmap, sizeof(bm), &bm) == 0)
        return SIZE{kGlyph, kGlyph};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

// Lays out the level in client coordinates in two passes: the first finds the widest label, the
// widest accelerator and the height of each item, the second builds the rectangles. The rectangles
// have to wait because they share one width that is known only after the last item.
void Measure(Level& level, HWND owner) {
    const Menu& menu = level.menu;
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HFONT bold = MenuFont(true);
    HGDIOBJ old = ::SelectObject(hdc, MenuFont(false));
    TEXTMETRICW tm{};
    ::GetTextMetricsW(hdc, &tm);
    // A text row is the font height plus 6, but at least 18 so that a 16 pixel glyph fits with a
    // pixel above and below.
    const int textHeight = std::max<int>(tm.tmHeight + 6, kGlyph + 2);
    bool anyBitmap = false;
    for (const auto& item : menu.items)
        if (item.bitmap != nullptr && !(item.type & MFT_BITMAP))
            anyBitmap = true;
    // With a system check width of 13 this gives 13 + 4 = 17 pixels. MNS_NOCHECK drops the column.
    const int check =
        (menu.style & MNS_NOCHECK) ? 0 : std::max(::GetSystemMetrics(SM_CXMENUCHECK), 13) + 4;
    const int bitmap = anyBitmap ? kGlyph + 4 : 0;
    // With this style marks and bitmaps share one column as wide as the larger: a check width of
    // 17 and a bitmap width of 20 give a single column of 20.
    if (menu.style & MNS_CHECKORBMP) {
        level.checkWidth = std::max(check, bitmap);
        level.bitmapWidth = 0;
    } else {
        level.checkWidth = check;
        level.bitmapWidth = bitmap;
    }
    level.textLeft = kBorder + level.checkWidth + level.bitmapWidth + 2;

    int labelWidth = 0;
    int accelWidth = 0;
    std::vector<int> heights;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        int height = textHeight;
        if (item.Separator()) {
            height = kSeparatorHeight;
        } else if (item.type & MFT_OWNERDRAW) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_MENU;
            mis.itemID = item.id;
            // The height starts as a normal text row, so an owner that doesn't answer still gets a
            // usable item. The width starts at 0 and then adds nothing to the label column.
            mis.itemHeight = static_cast<UINT>(textHeight);
            mis.itemData = item.data;
            if (owner != nullptr)
                ::SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            height = static_cast<int>(mis.itemHeight);
            labelWidth = std::max(labelWidth, static_cast<int>(mis.itemWidth));
        } else if (item.type & MFT_BITMAP) {
            const SIZE size = BitmapSize(item.bitmap);
            height = size.cy + 4;
            labelWidth = std::max<int>(labelWidth, size.cx);
        } else {
            ::SelectObject(hdc, (item.state & MFS_DEFAULT) ? bold : MenuFont(false));
            const std::wstring label = LabelPart(item.text);
            // DT_CALCRECT makes DrawTextW write the needed size into r without drawing. It also
            // leaves the "&" prefix out of the width, as the later drawing does.
            RECT r{0, 0, 0, 0};
            ::DrawTextW(hdc, label.c_str(), static_cast<int>(label.size()), &r,
                        DT_CALCRECT | DT_SINGLELINE);
            labelWidth = std::max<int>(labelWidth, r.right);
            const std::wstring accel = AcceleratorPart(item.text);
            if (!accel.empty()) {
                SIZE size{};
                ::GetTextExtentPoint32W(hdc, accel.c_str(), static_cast<int>(accel.size()), &size);
                accelWidth = std::max<int>(accelWidth, size.cx);
            }
        }
        heights.push_back(height);
    }
    // The gap separates labels from accelerators and is left out when no item has one.
    const int gap = accelWidth > 0 ? 3 * std::max<int>(tm.tmAveCharWidth, 4) : 0;
    // Example: textLeft 22, label 80, gap 18, accelerator 40 add up to 160, and 4 + 14 + 3 for
    // padding, arrow and border make 181.
    const int width = level.textLeft + labelWidth + gap + accelWidth + 4 + kArrowWidth + kBorder;
    int y = kBorder;
    level.items.clear();
    // Items are stacked without gaps. Heights 22, 9 and 22 give rows 3 to 25, 25 to 34 and 34 to
    // 56, and the window then ends at 59 with its lower border.
    for (int height : heights) {
        level.items.push_back(RECT{kBorder, y, width - kBorder, y + height});
        y += height;
    }
    level.screen = RECT{0, 0, std::max(width, 2 * kBorder + 40), y + kBorder};
    ::SelectObject(hdc, old);
    ::DeleteObject(bold);
    ::DeleteDC(hdc);
}

// Draws a predefined picture, 9 pixels square and centred in the box, from lines in the item's
// text colour so that it follows highlighting and greying. Codes without a case here draw nothing.
void DrawGlyph(HDC hdc, HBITMAP glyph, RECT box, COLORREF color) {
    const auto kind = reinterpret_cast<LONG_PTR>(glyph);
    HPEN pen = ::CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    // Rectangle fills with the current brush, so the hollow one keeps the item's background
    // visible inside the outlines.
    HGDIOBJ oldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
    const int size = 9;
    const int x = (box.left + box.right - size) / 2;
    const int y = (box.top + box.bottom - size) / 2;
    auto line = [&](int x0, int y0, int x1, int y1) {
        ::MoveToEx(hdc, x0, y0, nullptr);
        ::LineTo(hdc, x1, y1);
    };
    switch (kind) {
    case 5:
    case 6:
    case 8: // close: a cross
        // Each diagonal is drawn twice, shifted by one pixel, to make the cross two pixels thick.
        for (int d = 0; d < 2; ++d) {
            line(x + d, y, x + size + d - 1, y + size);
            line(x + size + d - 2, y, x + d - 1, y + size);
        }
        break;
    case 2:
    case 9: // restore: two overlapping windows
        ::Rectangle(hdc, x + 3, y, x + size, y + size - 3);
        line(x + 3, y + 1, x + size, y + 1);
        ::Rectangle(hdc, x, y + 3, x + size - 3, y + size);
        line(x, y + 4, x + size - 3, y + 4);
        break;
    case 10: // maximise: one window with a thick top
        ::Rectangle(hdc, x, y, x + size, y + size);
        line(x, y + 1, x + size, y + 1);
        break;
    case 3:
    case 7:
    case 11: // minimise: a bar at the bottom
        line(x + 1, y + size - 2, x + size - 2, y + size - 2);
        line(x + 1, y + size - 1, x + size - 2, y + size - 1);
        break;
    default:
        break;
    }
    ::SelectObject(hdc, oldBrush);
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
}

// The default mark for a checked item without its own picture: a filled dot for radio items,
// otherwise a tick.
void DrawCheck(HDC hdc, RECT box, COLORREF color, bool radio) {
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    if (radio) {
        HBRUSH brush = ::CreateSolidBrush(color);
        HGDIOBJ oldBrush = ::SelectObject(hdc, brush);
        HGDIOBJ oldPen = ::SelectObject(hdc, ::GetStockObject(NULL_PEN));
        ::Ellipse(hdc, cx - 3, cy - 3, cx + 4, cy + 4);
        ::SelectObject(hdc, oldPen);
        ::SelectObject(hdc, oldBrush);
        ::DeleteObject(brush);
        return;
    }
    HPEN pen = ::CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldPen = ::SelectObject(hdc, pen);
    // Three copies of the same two-part stroke, each a pixel lower, thicken the tick.
    for (int d = 0; d < 3; ++d) {
        ::MoveToEx(hdc, cx - 3, cy - 1 + d, nullptr);
        ::LineTo(hdc, cx - 1, cy + 1 + d);
        ::LineTo(hdc, cx + 4, cy - 4 + d);
    }
    ::SelectObject(hdc, oldPen);
    ::DeleteObject(pen);
}

// Copies at original size, centred, without scaling. The bitmap is selected out again before the
// memory DC is deleted, so it stays usable for its owner.
void DrawBitmapIn(HDC hdc, HBITMAP bitmap, RECT box) {
    const SIZE size = BitmapSize(bitmap);
    HDC source = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(source, bitmap);
    ::BitBlt(hdc, (box.left + box.right - size.cx) / 2, (box.top + box.bottom - size.cy) / 2,
             size.cx, size.cy, source, 0, 0, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

// Repaints the whole window from the level's copy of the menu, using the rectangles from Measure.
// Owner-drawn items are handed to the owner, and separators and owner-drawn items leave the loop
// early, so the check, text and arrow code below doesn't run for them.
void PaintLevel(HDC hdc, const Level& level, HWND owner) {
    RECT client{0, 0, level.screen.right - level.screen.left,
                level.screen.bottom - level.screen.top};
    // Either brush belongs to someone else, the menu or the system, so it isn't deleted here.
    HBRUSH background =
        level.menu.background ? level.menu.background : ::GetSysColorBrush(COLOR_MENU);
    ::FillRect(hdc, &client, background);
    RECT frame = client;
    ::DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    HFONT bold = MenuFont(true);
    HGDIOBJ oldFont = ::SelectObject(hdc, MenuFont(false));
    ::SetBkMode(hdc, TRANSPARENT);
    for (std::size_t i = 0; i < level.menu.items.size(); ++i) {
        const MenuItem& item = level.menu.items[i];
        const RECT rect = level.items[i];
        const bool hot = static_cast<int>(i) == level.hot && !item.Separator();
        if (item.Separator()) {
            RECT line{rect.left + 1, (rect.top + rect.bottom) / 2 - 1, rect.right - 1,
                      (rect.top + rect.bottom) / 2 + 1};
            ::DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        if (item.type & MFT_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_MENU;
            dis.itemID = item.id;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (hot ? ODS_SELECTED : 0) |
                            (item.Disabled() ? ODS_GRAYED | ODS_DISABLED : 0) |
                            ((item.state & MFS_CHECKED) ? ODS_CHECKED : 0) |
                            ((item.state & MFS_DEFAULT) ? ODS_DEFAULT : 0);
            // For ODT_MENU, Win32 defines this field as the menu handle rather than a window,
            // hence the cast.
            dis.hwndItem = reinterpret_cast<HWND>(level.handle);
            dis.hDC = hdc;
            dis.rcItem = rect;
            dis.itemData = item.data;
            if (owner != nullptr)
                ::SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            continue;
        }
        COLORREF text = ::GetSysColor(COLOR_MENUTEXT);
        if (hot) {
            ::FillRect(hdc, &rect, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        }
        if (item.Disabled())
            text = ::GetSysColor(COLOR_GRAYTEXT);
        // The check column, and the bitmap column or the shared one.
        RECT checkBox{rect.left, rect.top, rect.left + level.checkWidth, rect.bottom};
        RECT bitmapBox{checkBox.right, rect.top, checkBox.right + level.bitmapWidth, rect.bottom};
        const bool checked = (item.state & MFS_CHECKED) != 0;
        const bool shared = (level.menu.style & MNS_CHECKORBMP) != 0;
        // An item's own picture takes precedence over the drawn mark, and an unchecked item can
        // have a picture too. Without one, an unchecked item leaves the column empty.
        HBITMAP checkPicture = checked ? item.checked : item.unchecked;
        if (checkPicture != nullptr)
            DrawBitmapIn(hdc, checkPicture, checkBox);
        else if (checked)
            DrawCheck(hdc, checkBox, text, (item.type & MFT_RADIOCHECK) != 0);
        // MFT_BITMAP items use the bitmap as their label, so it is drawn further down instead. In
        // a shared column the check mark of a checked item replaces the bitmap.
        if (item.bitmap != nullptr && !(item.type & MFT_BITMAP) && !(shared && checked)) {
            const RECT box = shared ? checkBox : bitmapBox;
            if (IsGlyph(item.bitmap))
                DrawGlyph(hdc, item.bitmap, box, text);
            else
                DrawBitmapIn(hdc, item.bitmap, box);
        }
        if (item.type & MFT_BITMAP) {
            RECT box{level.textLeft, rect.top, rect.right - kArrowWidth, rect.bottom};
            DrawBitmapIn(hdc, item.bitmap, box);
        } else {
            ::SelectObject(hdc, (item.state & MFS_DEFAULT) ? bold : MenuFont(false));
            const std::wstring label = LabelPart(item.text);
            const std::wstring accel = AcceleratorPart(item.text);
            RECT textBox{level.textLeft, rect.top, rect.right - kArrowWidth, rect.bottom};
            // Greyed text gets a light copy one pixel down and right, drawn first so that the grey
            // text lies on top and looks engraved. It is skipped on a highlighted row.
            if (item.Disabled() && !hot) {
                RECT shadow = textBox;
                ::OffsetRect(&shadow, 1, 1);
                ::SetTextColor(hdc, ::GetSysColor(COLOR_3DHILIGHT));
                ::DrawTextW(hdc, label.c_str(), static_cast<int>(label.size()), &shadow,
                            DT_SINGLELINE | DT_VCENTER | DT_LEFT);
                ::DrawTextW(hdc, accel.c_str(), static_cast<int>(accel.size()), &shadow,
                            DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
            }
            ::SetTextColor(hdc, text);
            ::DrawTextW(hdc, label.c_str(), static_cast<int>(label.size()), &textBox,
                        DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            ::DrawTextW(hdc, accel.c_str(), static_cast<int>(accel.size()), &textBox,
                        DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        }
        if (item.submenu != nullptr) {
            // The arrow of a sub-menu: a small triangle pointing right.
            HPEN pen = ::CreatePen(PS_SOLID, 1, text);
            HGDIOBJ oldPen = ::SelectObject(hdc, pen);
            const int cx = rect.right - kArrowWidth / 2 - 1;
            const int cy = (rect.top + rect.bottom) / 2;
            // Four vertical strokes side by side, each two pixels shorter than the last. LineTo
            // leaves out its end point, so the lengths are 7, 5, 3 and 1.
            for (int d = 0; d < 4; ++d) {
                ::MoveToEx(hdc, cx - 2 + d, cy - 3 + d, nullptr);
                ::LineTo(hdc, cx - 2 + d, cy + 4 - d);
            }
            ::SelectObject(hdc, oldPen);
            ::DeleteObject(pen);
        }
    }
    ::SelectObject(hdc, oldFont);
    ::DeleteObject(bold);
}

LRESULT MenuWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        // The window's state must exist before OpenLevel can store the level in it after creation.
        // Until then the level is null and a paint draws no menu.
        detail::AttachState<MenuWindow>(hwnd);
        return TRUE;
    case WM_MOUSEACTIVATE:
        // A click in the menu must not take activation from the owner window.
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Reports the background as erased, since PaintLevel fills the whole client area itself.
        // This avoids flicker on each change of the lit item.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        auto state = detail::StateOf<MenuWindow>(hwnd);
        // The owner needed for owner-drawn items comes from the run on this thread. Without a run
        // it is null and PaintLevel leaves those items blank.
        Tracker* tracker = Current();
        return detail::PaintWith(hwnd, message, wParam, [&](HDC hdc) {
            if (state && state->level != nullptr)
                PaintLevel(hdc, *state->level, tracker ? tracker->owner : nullptr);
        });
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Tells the owner which item is lit. TPM_NONOTIFY or a null owner silences it.
void SendMenuSelect(Tracker& t, Level& level) {
    if (t.flags & TPM_NONOTIFY || t.owner == nullptr)
        return;
    if (level.hot < 0) {
        ::SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        return;
    }
    const MenuItem& item = level.menu.items[static_cast<std::size_t>(level.hot)];
    UINT flags = (item.type | (item.state & ~MFS_GRAYED) | (item.state & MFS_GRAYED)) & 0xFFFF;
    if (item.submenu != nullptr)
        flags |= MF_POPUP;
    if (t.system)
        flags |= MF_SYSMENU;
    // WM_MENUSELECT names a sub-menu by its position and a plain item by its id, and MF_POPUP in
    // the flags tells the receiver which one it got.
    const UINT which = item.submenu != nullptr ? static_cast<UINT>(level.hot) : item.id;
    ::SendMessageW(t.owner, WM_MENUSELECT, MAKEWPARAM(which & 0xFFFF, flags),
                   reinterpret_cast<LPARAM>(level.handle));
}

// Opens a menu as level `depth` at a screen point with the given
// alignment; false when it can't be shown.
bool OpenLevel(Tracker& t, HMENU handle, POINT at, UINT align, int parentItem,
               const RECT* parentRect) {
    if (!(t.flags & TPM_NONOTIFY) && t.owner != nullptr)
        ::SendMessageW(t.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle),
                       MAKELPARAM(parentItem < 0 ? 0 : parentItem, t.system ? 1 : 0));
    auto level = std::make_unique<Level>();
    level->handle = handle;
    level->parentItem = parentItem;
    // The copy is taken after WM_INITMENUPOPUP so that items the owner adds or changes in its
    // handler are shown. A menu that is still empty then isn't opened.
    if (!detail::SnapshotMenu(handle, &level->menu) || level->menu.items.empty())
        return false;
    Measure(*level, t.owner);
    const int width = level->screen.right;
    const int height = level->screen.bottom;
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    int x = at.x;
    int y = at.y;
    // A sub-menu opens to the right of its parent, overlapping it by the border, and flips to the
    // left if it doesn't fit. With a parent from 700 to 900, a width of 200 and a screen of 1024,
    // x is 897, which would end at 1097, so it becomes 700 - 200 + 3 = 503.
    if (parentRect != nullptr) {
        x = parentRect->right - kBorder;
        if (screenWidth > 0 && x + width > screenWidth)
            x = parentRect->left - width + kBorder;
    } else {
        if (align & TPM_RIGHTALIGN)
            x = at.x - width;
        else if (align & TPM_CENTERALIGN)
            x = at.x - width / 2;
        if (align & TPM_BOTTOMALIGN)
            y = at.y - height;
        else if (align & TPM_VCENTERALIGN)
            y = at.y - height / 2;
        if (screenWidth > 0 && x + width > screenWidth)
            x = at.x - width;
    }
    // Moves the menu up until its bottom meets the screen edge: height 200 on a screen of 768
    // gives y = 568. A menu taller than the screen starts at 0 and runs off the bottom.
    if (screenHeight > 0 && y + height > screenHeight)
        y = std::max(0, screenHeight - height);
    if (screenWidth > 0 && x + width > screenWidth)
        x = screenWidth - width;
    // The left and top edges win when the menu can't fit, so its first items stay reachable.
    x = std::max(x, 0);
    y = std::max(y, 0);
    level->screen = RECT{x, y, x + width, y + height};
    HWND window = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, L"", WS_POPUP, x,
                                    y, width, height, t.owner, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return false;
    level->window = window;
    // Must come before the window is shown and updated below, because painting finds its content
    // through this pointer.
    if (auto state = detail::StateOf<MenuWindow>(window))
        state->level = level.get();
    t.levels.push_back(std::move(level));
    ::SetWindowPos(window, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::UpdateWindow(window);
    return true;
}

// Closes from the deepest level down to index first, so a sub-menu goes before the menu that
// opened it. The level is detached from its window before DestroyWindow, so a paint arriving
// during destruction can't follow a pointer to a freed level.
void CloseLevelsFrom(Tracker& t, std::size_t first) {
    while (t.levels.size() > first) {
        auto& level = t.levels.back();
        if (level->window != nullptr) {
            if (auto state = detail::StateOf<MenuWindow>(level->window))
                state->level = nullptr;
            ::DestroyWindow(level->window);
        }
        if (!(t.flags & TPM_NONOTIFY) && t.owner != nullptr)
            ::SendMessageW(t.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level->handle),
                           t.system ? MAKELPARAM(0, MF_SYSMENU) : 0);
        t.levels.pop_back();
    }
    // Closing a window can leave the capture elsewhere. The root menu takes it back, because the
    // loop depends on getting mouse messages from outside its windows. After closing level 0
    // nothing is left to capture.
    if (!t.levels.empty() && t.levels[0]->window != nullptr &&
        ::GetCapture() != t.levels[0]->window)
        ::SetCapture(t.levels[0]->window);
}

void SetHot(Tracker& t, std::size_t depth, int hot) {
    Level& level = *t.levels[depth];
    // Mouse moves inside one item arrive here often. Leaving early saves a repaint and keeps the
    // owner from getting the same WM_MENUSELECT again.
    if (level.hot == hot)
        return;
    level.hot = hot;
    if (level.window != nullptr)
        ::InvalidateRect(level.window, nullptr, FALSE);
    SendMenuSelect(t, level);
}

// Opens the sub-menu of the lit item as the next level, replacing a sibling's sub-menu if one is
// open. Keyboard use and Choose pass selectFirst to light its first item that isn't a separator,
// while hovering leaves it unlit.
void OpenSubmenuOfHot(Tracker& t, std::size_t depth, bool selectFirst) {
    Level& level = *t.levels[depth];
    if (level.hot < 0)
        return;
    const MenuItem& item = level.menu.items[static_cast<std::size_t>(level.hot)];
    if (item.submenu == nullptr || item.Disabled())
        return;
    // This sub-menu is already showing. Without the test each mouse move over its parent item
    // would close and reopen it.
    if (t.levels.size() > depth + 1 && t.levels[depth + 1]->parentItem == level.hot)
        return;
    CloseLevelsFrom(t, depth + 1);
    RECT itemScreen = level.items[static_cast<std::size_t>(level.hot)];
    ::OffsetRect(&itemScreen, level.screen.left, level.screen.top);
    // The top is raised by the border so that the first child item lines up with its parent: an
    // item at screen y 225 puts the window at 222, and its first row starts 3 pixels lower, at
    // 225.
    RECT parent{level.screen.left, itemScreen.top - kBorder, level.screen.right, itemScreen.bottom};
    if (OpenLevel(t, item.submenu, POINT{parent.right, parent.top}, 0, level.hot, &parent) &&
        selectFirst) {
        Level& sub = *t.levels.back();
        for (std::size_t i = 0; i < sub.menu.items.size(); ++i)
            if (!sub.menu.items[i].Separator()) {
                SetHot(t, t.levels.size() - 1, static_cast<int>(i));
                break;
            }
    }
}

// The item of a level under a screen point, or -1.
int ItemAt(const Level& level, POINT screen) {
    if (!::PtInRect(&level.screen, screen))
        return -1;
    const POINT local{screen.x - level.screen.left, screen.y - level.screen.top};
    // PtInRect leaves out the right and bottom edges, so a point on the line between two rows
    // belongs to the lower one only. With rows 3 to 25 and 25 to 34, y = 25 gives index 1.
    for (std::size_t i = 0; i < level.items.size(); ++i)
        if (::PtInRect(&level.items[i], local))
            return static_cast<int>(i);
    return -1;
}

// The deepest level under a screen point.
int LevelAt(const Tracker& t, POINT screen) {
    // Searches from the deepest level because a sub-menu overlaps its parent's border and lies on
    // top there.
    for (int d = static_cast<int>(t.levels.size()) - 1; d >= 0; --d)
        if (::PtInRect(&t.levels[static_cast<std::size_t>(d)]->screen, screen))
            return d;
    return -1;
}

// Acts on an item as a click or Enter would: a sub-menu opens, a plain item ends the run with its
// id. Separators and greyed items are ignored and the menu stays open.
void Choose(Tracker& t, std::size_t depth, int index) {
    Level& level = *t.levels[depth];
    if (index < 0)
        return;
    const MenuItem& item = level.menu.items[static_cast<std::size_t>(index)];
    if (item.Separator() || item.Disabled())
        return;
    if (item.submenu != nullptr) {
        SetHot(t, depth, index);
        OpenSubmenuOfHot(t, depth, true);
        return;
    }
    // An item with id 0 gives the same result as leaving the menu, since 0 stands for no choice.
    t.chosen = item.id;
    t.done = true;
}

// Makes the lit items follow the mouse. Only the level under the pointer changes, so the parent
// items that lead to it stay lit. A point outside the menus changes nothing.
void MouseMoved(Tracker& t, POINT screen) {
    const int depth = LevelAt(t, screen);
    if (depth < 0)
        return;
    Level& level = *t.levels[static_cast<std::size_t>(depth)];
    const int index = ItemAt(level, screen);
    if (screen.x != t.start.x || screen.y != t.start.y)
        t.moved = t.moved || index >= 0;
    const int hot =
        (index >= 0 && level.menu.items[static_cast<std::size_t>(index)].Separator()) ? -1 : index;
    if (hot < 0 && t.levels.size() > static_cast<std::size_t>(depth) + 1)
        return; // keep the open sub-menu's item lit
    SetHot(t, static_cast<std::size_t>(depth), hot);
    if (hot >= 0 && level.menu.items[static_cast<std::size_t>(hot)].submenu != nullptr)
        OpenSubmenuOfHot(t, static_cast<std::size_t>(depth), false);
    else
        CloseLevelsFrom(t, static_cast<std::size_t>(depth) + 1);
}

void ButtonDown(Tracker& t, POINT screen) {
    const int depth = LevelAt(t, screen);
    if (depth < 0) {
        t.done = true; // a press outside every menu leaves it
        t.chosen = 0;
        return;
    }
    // Lets the matching release choose an item even if the mouse hasn't moved. MouseMoved then
    // lights the item under the press and opens its sub-menu.
    t.pressed = true;
    MouseMoved(t, screen);
}

void ButtonUp(Tracker& t, POINT screen) {
    const int depth = LevelAt(t, screen);
    // The release of the click that opened the menu also arrives here. It must not choose the item
    // that happens to lie under the pointer, so a press or a real move over an item has to come
    // first.
    if (depth < 0 || !(t.pressed || t.moved))
        return;
    Level& level = *t.levels[static_cast<std::size_t>(depth)];
    const int index = ItemAt(level, screen);
    // A sub-menu item was already opened by the press or by hovering, so its release does nothing.
    if (index >= 0 && level.menu.items[static_cast<std::size_t>(index)].submenu == nullptr)
        Choose(t, static_cast<std::size_t>(depth), index);
}

// Keys act on the deepest open level. There is at least one while the loop runs, because keys
// close a level only at depth 1 or more, so the subtraction can't wrap.
void KeyDown(Tracker& t, UINT vk) {
    const std::size_t depth = t.levels.size() - 1;
    Level& level = *t.levels[depth];
    const int count = static_cast<int>(level.menu.items.size());
    auto step = [&](int direction) {
        int i = level.hot;
        // At most count tries, so a menu made only of separators ends the search instead of
        // looping forever.
        for (int k = 0; k < count; ++k) {
            // Steps with wrap-around; adding count keeps the operand from going negative. With 5
            // items, down from 4 gives (4 + 1 + 5) % 5 = 0 and up from 0 gives 4. With nothing
            // lit, down starts at the first item and up at the last.
            i = i < 0 ? (direction > 0 ? 0 : count - 1) : (i + direction + count) % count;
            if (!level.menu.items[static_cast<std::size_t>(i)].Separator()) {
                SetHot(t, depth, i);
                return;
            }
        }
    };
    switch (vk) {
    case VK_ESCAPE:
        if (depth == 0) {
            t.done = true;
            t.chosen = 0;
        } else {
            CloseLevelsFrom(t, depth);
        }
        break;
    case VK_UP:
        step(-1);
        break;
    case VK_DOWN:
        step(1);
        break;
    case VK_HOME:
        // Forgetting the lit item makes step begin at the top, or for End at the bottom, and lets
        // SetHot repaint even if it lands on the same item.
        level.hot = -1;
        step(1);
        break;
    case VK_END:
        level.hot = -1;
        step(-1);
        break;
    case VK_RIGHT:
        OpenSubmenuOfHot(t, depth, true);
        break;
    case VK_LEFT:
        if (depth > 0)
            CloseLevelsFrom(t, depth);
        break;
    case VK_RETURN:
    case VK_SPACE:
        if (level.hot >= 0)
            Choose(t, depth, level.hot);
        break;
    case VK_MENU:
    case VK_F10:
        t.done = true;
        t.chosen = 0;
        break;
    default:
        break;
    }
}

// Handles mnemonics, the letter after a single "&", ignoring case. One match is chosen at once.
// With several, the first is only lit, so the user can still decide.
void Character(Tracker& t, wchar_t ch) {
    const std::size_t depth = t.levels.size() - 1;
    Level& level = *t.levels[depth];
    const wchar_t wanted = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    std::vector<int> matches;
    for (std::size_t i = 0; i < level.menu.items.size(); ++i) {
        const std::wstring& text = level.menu.items[i].text;
        for (std::size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != L'&')
                continue;
            // "&&" stands for a literal ampersand, so both are skipped. In "Save && &Exit" the
            // search passes the pair and finds E as the mnemonic.
            if (text[k + 1] == L'&') {
                ++k;
                continue;
            }
            if (std::towlower(static_cast<wint_t>(text[k + 1])) == static_cast<wint_t>(wanted))
                matches.push_back(static_cast<int>(i));
            // Only the first mnemonic of an item counts, which also keeps an item from entering
            // matches twice.
            break;
        }
    }
    if (matches.size() == 1)
        Choose(t, depth, matches[0]);
    else if (!matches.empty())
        SetHot(t, depth, matches[0]);
}

POINT ScreenPointOf(const MSG& msg) {
    // Wheel and non-client mouse messages already carry screen coordinates. The other mouse
    // messages are relative to their window and need converting below.
    if (msg.message == WM_MOUSEWHEEL || (msg.message >= WM_NCMOUSEMOVE && msg.message <= 0x00A9))
        return POINT{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (msg.hwnd != nullptr)
        ::ClientToScreen(msg.hwnd, &pt);
    return pt;
}

// Runs one menu from opening to closing and returns the chosen id, or 0 for no choice, failure to
// open or a run already active on this thread. It blocks its caller, but dispatches other messages
// meanwhile, so handlers can run, call EndMenu or destroy windows.
UINT Track(HMENU menu, UINT flags, POINT at, HWND owner, bool system, bool fromKeyboard) {
    if (!::IsMenu(menu) || Current() != nullptr)
        return 0;
    Tracker tracker;
    tracker.owner = owner;
    tracker.flags = flags;
    tracker.system = system;
    ::GetCursorPos(&tracker.start);
    Current() = &tracker;
    if (!(flags & TPM_NONOTIFY) && owner != nullptr) {
        ::SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
        if (system)
            ::SendMessageW(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    if (!OpenLevel(tracker, menu, at, flags, -1, nullptr)) {
        // The slot must be cleared on this path too: it would point to a dead stack frame, and the
        // next Track on this thread would refuse to start.
        Current() = nullptr;
        if (!(flags & TPM_NONOTIFY) && owner != nullptr)
            ::SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
        return 0;
    }
    HWND first = tracker.levels[0]->window;
    ::SetCapture(first);
    // Opened by keyboard, the menu starts with its first item lit, using the same step as the Down
    // key.
    if (fromKeyboard)
        KeyDown(tracker, VK_DOWN);
    MSG msg{};
    detail::ModalMessages messages;
    while (!tracker.done) {
        // When no further message comes, the loop ends with done still false, and the result is 0.
        if (!messages.Next(msg))
            break;
        const UINT m = msg.message;
        // Mouse messages are consumed here and not dispatched, so a click that closes the menu
        // doesn't also act on the window beneath it.
        if ((m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= 0x00A9)) {
            const POINT screen = ScreenPointOf(msg);
            switch (m) {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
                MouseMoved(tracker, screen);
                break;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
                ButtonDown(tracker, screen);
                break;
            case WM_LBUTTONUP:
            case WM_NCLBUTTONUP:
                ButtonUp(tracker, screen);
                break;
            case WM_RBUTTONUP:
            case WM_NCRBUTTONUP:
                // The right button chooses an item only if the caller asked for it. Its press
                // still counts in ButtonDown, so a right click outside leaves the menu.
                if (flags & TPM_RIGHTBUTTON)
                    ButtonUp(tracker, screen);
                break;
            default:
                break;
            }
            continue;
        }
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
            KeyDown(tracker, static_cast<UINT>(msg.wParam));
            // Translating produces the WM_CHAR that Character needs for mnemonics. Once the menu
            // is finished it is skipped, so that no stray character is left in the queue for
            // another window.
            if (!tracker.done)
                ::TranslateMessage(&msg);
            continue;
        }
        if (m == WM_CHAR || m == WM_SYSCHAR) {
            Character(tracker, static_cast<wchar_t>(msg.wParam));
            continue;
        }
        if (m == WM_KEYUP || m == WM_SYSKEYUP)
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        // A dispatched handler may have destroyed the menu window or the owner. Both are tested
        // after each dispatch, and the run then ends without a choice.
        if (!tracker.levels.empty() && !::IsWindow(tracker.levels[0]->window))
            break;
        if (owner != nullptr && !::IsWindow(owner))
            break;
    }
    if (::GetCapture() == first)
        ::ReleaseCapture();
    CloseLevelsFrom(tracker, 0);
    if (::GetCapture() == first)
        ::ReleaseCapture();
    Current() = nullptr;
    // The owner can be gone by now, so it is tested again. A WM_MENUSELECT with flags 0xFFFF and
    // no menu is the Win32 signal that the menu has closed.
    if (!(flags & TPM_NONOTIFY) && owner != nullptr && ::IsWindow(owner)) {
        ::SendMessageW(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        ::SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    return tracker.done ? tracker.chosen : 0;
}

// The system menu: its items and the window extension that keeps it.
struct WindowMenus final : zk3x::window::WindowExtension {
    HMENU system = nullptr;
    HMENU bar = nullptr;
    ~WindowMenus() override {
        if (system != nullptr)
            ::DestroyMenu(system);
    }
};

// Returns null for a window without an entry unless create is set. Plain queries therefore don't
// attach anything to the window.
std::shared_ptr<WindowMenus> MenusOf(HWND hwnd, bool create) {
    auto menus = zk3x::window::GetWindowExtension<WindowMenus>(hwnd);
    if (!menus && create && ::IsWindow(hwnd)) {
        menus = std::make_shared<WindowMenus>();
        zk3x::window::SetWindowExtension(hwnd, menus);
    }
    return menus;
}

// Chooses its entries from the window style at the time of building. GetSystemMenu keeps the
// result, so a later style change doesn't add entries until the menu is reverted and built again.
HMENU BuildSystemMenu(HWND hwnd) {
    const DWORD style = detail::Style(hwnd);
    HMENU menu = ::CreatePopupMenu();
    if (style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        ::AppendMenuW(menu, MF_STRING, SC_RESTORE, L"&Restore");
        ::AppendMenuW(menu, MF_STRING, SC_MOVE, L"&Move");
        ::AppendMenuW(menu, MF_STRING, SC_SIZE, L"&Size");
        ::AppendMenuW(menu, MF_STRING, SC_MINIMIZE, L"Mi&nimize");
        ::AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, L"Ma&ximize");
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
        ::AppendMenuW(menu, MF_STRING, SC_MOVE, L"&Move");
    }
    ::AppendMenuW(menu, MF_STRING, SC_CLOSE, L"&Close\tAlt+F4");
    ::SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
    {
        // MenuOf needs the lock, and its pointer is used only while the lock is held.
        std::lock_guard guard(detail::MenuLock());
        if (Menu* m = detail::MenuOf(menu))
            m->system = true;
    }
    return menu;
}

// The commands that the window's state allows.
void UpdateSystemMenu(HWND hwnd, HMENU menu) {
    const DWORD style = detail::Style(hwnd);
    const bool iconic = ::IsIconic(hwnd) != FALSE;
    const bool zoomed = ::IsZoomed(hwnd) != FALSE;
    // Changes the real menu, so it has to run before Track copies it.
    auto enable = [menu](UINT command, bool on) {
        ::EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    // For a maximised window with a sizing border and both boxes this leaves Restore and Minimize
    // enabled and greys Move, Size and Maximize. Close isn't touched.
    enable(SC_RESTORE, iconic || zoomed);
    enable(SC_MOVE, !zoomed);
    enable(SC_SIZE, (style & WS_THICKFRAME) && !iconic && !zoomed);
    enable(SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !iconic);
    enable(SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !zoomed);
}

} // namespace

UINT ShowSystemMenu(HWND hwnd, POINT screen, bool fromKeyboard) {
    HMENU menu = ::GetSystemMenu(hwnd, FALSE);
    if (menu == nullptr)
        return 0;
    UpdateSystemMenu(hwnd, menu);
    const UINT chosen = Track(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen, hwnd,
                              true, fromKeyboard);
    // The window may have been destroyed while the menu was open. The command is posted rather
    // than sent, so it runs after this call has unwound.
    if (chosen != 0 && ::IsWindow(hwnd))
        ::PostMessageW(hwnd, WM_SYSCOMMAND, chosen, MAKELPARAM(screen.x, screen.y));
    return chosen;
}

// Window of the open level at a zero-based depth on the calling thread, or null when no menu is
// tracked or the depth is out of range.
HWND TrackedMenuWindow(int level) {
    Tracker* t = Current();
    if (t == nullptr || level < 0 || static_cast<std::size_t>(level) >= t->levels.size())
        return nullptr;
    return t->levels[static_cast<std::size_t>(level)]->window;
}

void RegisterMenuClasses() {
    // Hooks ShowSystemMenu into the window manager's non-client code along with registering the
    // window class that Track needs.
    ui::SetSystemMenuHandler(&ShowSystemMenu);
    detail::RegisterControlClass(kMenuClass, CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS,
                                 MenuWindowProc);
}

} // namespace zk3x::controls

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
    (void)params;
    // The class must be registered before OpenLevel creates the first menu window.
    zk3x::controls::RegisterMenuClasses();
    if (!::IsMenu(menu))
        return FALSE;
    const UINT chosen = zk3x::controls::Track(menu, flags, POINT{x, y}, owner, false, false);
    // With TPM_RETURNCMD the result is the item id and no WM_COMMAND is posted. Otherwise the id
    // travels by WM_COMMAND, and TRUE is returned even if the user chose nothing.
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(chosen);
    if (chosen != 0 && owner != nullptr && !(flags & TPM_NONOTIFY))
        ::PostMessageW(owner, WM_COMMAND, MAKEWPARAM(chosen & 0xFFFF, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT* ignored) {
    (void)reserved;
    (void)ignored;
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Ends the run on the calling thread only, since Current is per thread. It just sets the flags.
// Track itself closes the windows once its loop sees done.
BOOL EndMenu() {
    zk3x::controls::Tracker* t = zk3x::controls::Current();
    if (t == nullptr)
        return FALSE;
    t->done = true;
    t->chosen = 0;
    // Wake the loop.
    if (!t->levels.empty())
        ::PostMessageW(t->levels[0]->window, WM_NULL, 0, 0);
    return TRUE;
}

// Without revert, builds the menu on first use and returns the same handle afterwards. With
// revert, destroys the kept menu and returns null, so the next call builds a fresh one and handles
// obtained earlier are no longer valid.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    auto menus = zk3x::controls::MenusOf(hwnd, !revert);
    if (!menus)
        return nullptr;
    if (revert) {
        if (menus->system != nullptr) {
            ::DestroyMenu(menus->system);
            // Cleared so that neither the next call nor the destructor uses the destroyed handle.
            menus->system = nullptr;
        }
        return nullptr;
    }
    if (menus->system == nullptr)
        menus->system = zk3x::controls::BuildSystemMenu(hwnd);
    return menus->system;
}

HMENU GetMenu(HWND hwnd) {
    auto menus = zk3x::controls::MenusOf(hwnd, false);
    return menus ? menus->bar : nullptr;
}

// Stores the handle without taking ownership and without destroying the previous bar. Null removes
// the bar, while a handle that isn't a menu is refused and leaves the old one in place.
BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (menu != nullptr && !::IsMenu(menu))
        return FALSE;
    auto menus = zk3x::controls::MenusOf(hwnd, true);
    if (!menus)
        return FALSE;
    menus->bar = menu;
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    return ::IsWindow(hwnd);
}
