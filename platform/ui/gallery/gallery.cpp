// ui-gallery: the UI platform in one window, for people to look at, on two
// pages of a tab control: the drawing primitives and text, where a click
// leaves a mark where it landed, and every standard control.
//
//   ui-gallery [--page primitives|controls] [--snapshot-after-click FILE.png]
//              [--snapshot-on-key FILE.png]
//
// With --snapshot-after-click the first click on the primitives is marked,
// the window is written to the file once painted, and the program ends; with
// --snapshot-on-key the same happens at F12. Ctrl+Tab turns the page,
// Escape ends the program. On a desktop with a system tray the gallery has an
// icon there: a left click hides or shows the window, a right click opens a
// menu with Show or Hide, and Exit.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/dialogs/dialog_manager.h"
#include "platform/ui/gallery/controls_page.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/notify_icon.h"
#include "platform/ui/wm/snapshot.h"
#include "platform/ui/wm/winuser.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using zk3x::gdi::Owned;
using zk3x::gdi::SavedDC;
using zk3x::gdi::SelectedObject;

// After main has read the options, CreateGallery builds the window, the tab control and both
// pages, and the loop offers each message to the tooltip, the window-wide keys and the controls
// page's keyboard navigation before it is dispatched. The tab control's selection is the one
// record of the current page: ShowPage sets it and CurrentPage reads it back. The primitives page
// repaints everything through an off-screen picture and draws its marks from the shared list of
// clicks that its mouse handler extends. The tray icon reports to the main window procedure, which
// also removes it when the window goes.
constexpr wchar_t kTitle[] = L"zk3x UI gallery";
constexpr COLORREF kMark = RGB(255, 0, 128);
// DrawBlits paints with this colour and names it again as the transparent one, so the two uses
// must agree exactly.
constexpr COLORREF kKey = RGB(5, 0, 5);

// Client coordinates of the primitives page, in click order. Entries stay for the life of the
// program, since each paint draws all the marks anew.
std::vector<POINT> clicks;
// An empty path means that no snapshot was asked for; the same holds for keySnapshotPath.
std::string snapshotPath;
std::string keySnapshotPath;

// A negative height asks for a character height and a positive one for a cell height that includes
// internal leading, so -16 gives larger letters than 16. The caller owns the font returned.
HFONT MakeFont(const wchar_t* face, int height, int weight, bool underline, BYTE quality) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfUnderline = underline ? 1 : 0;
    lf.lfQuality = quality;
    // The structure starts zeroed and the last element is left alone, so even a name that gets cut
    // off stays terminated.
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

void Label(HDC hdc, int x, int y, const wchar_t* text) {
    // Made at the first call and kept until the program ends, so repaints do not create it again.
    static HFONT font = MakeFont(L"Tahoma", -12, FW_BOLD, false, DEFAULT_QUALITY);
    // Puts the font, background mode and text colour back on return, so a label does not disturb
    // the drawing that follows.
    SavedDC saved(hdc);
    SelectObject(hdc, font);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(40, 40, 60));
    TextOutW(hdc, x, y, text, static_cast<int>(wcslen(text)));
}

// Gradient channels have 16 bits, with the colour's 8 bits as the high byte: 255 becomes 0xFF00
// and 128 becomes 0x8000.
void Trivertex(TRIVERTEX& v, int x, int y, COLORREF c) {
    v.x = x;
    v.y = y;
    v.Red = static_cast<COLOR16>(GetRValue(c) << 8);
    v.Green = static_cast<COLOR16>(GetGValue(c) << 8);
    v.Blue = static_cast<COLOR16>(GetBValue(c) << 8);
    v.Alpha = 0;
}

void DrawFills(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Fills, 3-D frames, edges");
    const COLORREF colors[] = {RGB(220, 40, 40), RGB(40, 160, 60), RGB(40, 80, 200),
                               RGB(240, 200, 40), RGB(55, 68, 89)};
    for (int i = 0; i < 5; ++i)
        zk3x::gdi::FillSolidRect(hdc, x + i * 34, y + 18, 30, 30, colors[i]);
    // The two frames swap their light and dark colours, so the outer one looks raised and the
    // inner one, 3 pixels further in, sunken.
    zk3x::gdi::Draw3dRect(hdc, x, y + 56, 80, 30, RGB(255, 255, 255), RGB(64, 64, 64));
    zk3x::gdi::Draw3dRect(hdc, x + 3, y + 59, 74, 24, RGB(64, 64, 64), RGB(255, 255, 255));
    RECT edge{x + 90, y + 56, x + 170, y + 86};
    zk3x::gdi::FillSolidRect(hdc, edge, GetSysColor(COLOR_BTNFACE));
    DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
}

void DrawShapes(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Pens, brushes, figures");
    // The owners are declared before any selection, and destruction runs in reverse order, so each
    // pen or brush has left the device context before it is deleted.
    Owned<HPEN> thin(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    Owned<HPEN> thick(CreatePen(PS_SOLID, 2, RGB(200, 0, 0)));
    Owned<HBRUSH> fill(CreateSolidBrush(RGB(120, 180, 240)));
    {
        SelectedObject pen(hdc, thin.Get());
        SelectedObject brush(hdc, fill.Get());
        Rectangle(hdc, x, y + 18, x + 50, y + 58);
        RoundRect(hdc, x + 58, y + 18, x + 118, y + 58, 14, 14);
    }
    {
        SelectedObject pen(hdc, thick.Get());
        // The null brush leaves the inside of the ellipse unpainted; the null pen further down
        // leaves out the outline instead.
        SelectedObject brush(hdc, GetStockObject(NULL_BRUSH));
        Ellipse(hdc, x + 126, y + 18, x + 186, y + 58);
    }
    {
        SelectedObject pen(hdc, GetStockObject(NULL_PEN));
        SelectedObject brush(hdc, fill.Get());
        Ellipse(hdc, x + 194, y + 18, x + 234, y + 58);
    }
    SelectedObject pen(hdc, thick.Get());
    for (int i = 0; i < 5; ++i) {
        MoveToEx(hdc, x + i * 12, y + 66, nullptr);
        LineTo(hdc, x + 60 + i * 12, y + 96);
    }
    // Selected on top of the thick pen. At the end of the function this one is undone first, then
    // the thick one, which brings back the pen the caller had.
    SelectedObject one(hdc, thin.Get());
    MoveToEx(hdc, x + 130, y + 66, nullptr);
    // LineTo stops short of its end point, but each next line starts there, and the third returns
    // to the pixel where the first began, so the triangle closes.
    LineTo(hdc, x + 234, y + 66);
    LineTo(hdc, x + 182, y + 96);
    LineTo(hdc, x + 130, y + 66);
    for (int i = 0; i < 20; ++i)
        SetPixel(hdc, x + 130 + i * 5, y + 100, RGB(0, 0, 0));
}

void DrawGradients(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Gradients: horizontal, vertical, triangle");
    TRIVERTEX v[3];
    // Indices into v: vertex 0 is the upper left corner and vertex 1 the lower right. Both
    // rectangle fills use it, with v filled anew between them.
    GRADIENT_RECT r{0, 1};
    Trivertex(v[0], x, y + 18, RGB(255, 0, 0));
    Trivertex(v[1], x + 80, y + 78, RGB(0, 0, 255));
    GradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_H);
    Trivertex(v[0], x + 88, y + 18, RGB(255, 255, 0));
    Trivertex(v[1], x + 168, y + 78, RGB(0, 128, 0));
    GradientFill(hdc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
    GRADIENT_TRIANGLE t{0, 1, 2};
    Trivertex(v[0], x + 176, y + 78, RGB(255, 0, 0));
    Trivertex(v[1], x + 216, y + 18, RGB(0, 255, 0));
    Trivertex(v[2], x + 256, y + 78, RGB(0, 0, 255));
    GradientFill(hdc, v, 3, &t, 1, GRADIENT_FILL_TRIANGLE);
}

void DrawBlits(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Alpha, colour key, stretch, monochrome");
    // Stripes to blend over.
    for (int i = 0; i < 8; ++i)
        zk3x::gdi::FillSolidRect(hdc, x + i * 10, y + 18, 10, 60,
                                 i % 2 ? RGB(0, 0, 0) : RGB(255, 255, 255));
    Owned<HDC> memory(CreateCompatibleDC(hdc));
    // Made compatible with hdc, not with the memory context: a new memory context holds a
    // monochrome bitmap, and the picture would then lose its colours.
    Owned<HBITMAP> picture(CreateCompatibleBitmap(hdc, 60, 40));
    {
        // The block ends the selection, which frees the memory context for the glyph and lets the
        // picture be deleted.
        SelectedObject selected(memory.Get(), picture.Get());
        zk3x::gdi::FillSolidRect(memory.Get(), 0, 0, 60, 40, RGB(255, 120, 0));
        zk3x::gdi::FillSolidRect(memory.Get(), 10, 10, 40, 20, kKey);
        // A constant alpha of 128 out of 255, without alpha per pixel. A green value of 120 over a
        // white stripe gives (120 × 128 + 255 × 127) / 255, about 187.
        BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
        AlphaBlend(hdc, x + 10, y + 28, 60, 40, memory.Get(), 0, 0, 60, 40, half);
        // Pixels equal to kKey are skipped, so the stripes show through a hole of 40 × 20 in the
        // middle.
        TransparentBlt(hdc, x + 90, y + 28, 60, 40, memory.Get(), 0, 0, 60, 40, kKey);
        StretchBlt(hdc, x + 160, y + 18, 30, 60, memory.Get(), 0, 0, 60, 40, SRCCOPY);
    }
    // An 8 × 8 glyph (a cross) through the monochrome rules: set bits take
    // the text colour, the rest stays.
    const WORD rows[8] = {0xC3, 0xE7, 0x7E, 0x3C, 0x3C, 0x7E, 0xE7, 0xC3};
    // Each row takes a whole WORD because CreateBitmap wants rows aligned to 16 bits, although 8
    // pixels fill only one byte.
    Owned<HBITMAP> glyph(CreateBitmap(8, 8, 1, 1, rows));
    SelectedObject selected(memory.Get(), glyph.Get());
    SavedDC saved(hdc);
    for (int k = 0; k < 2; ++k) {
        const int gx = x + 200 + k * 24, gy = y + 40;
        // In a blit from a monochrome source, set bits become the background colour and clear bits
        // the text colour. With SRCAND, black therefore blanks the set pixels and white leaves the
        // others as they were.
        SetBkColor(hdc, RGB(0, 0, 0));
        SetTextColor(hdc, RGB(255, 255, 255));
        StretchBlt(hdc, gx, gy, 16, 16, memory.Get(), 0, 0, 8, 8, SRCAND);
        // The second pass ORs the wanted colour into the blanked pixels, while black text colour
        // leaves the rest unchanged. It relies on the first pass having run.
        SetBkColor(hdc, k == 0 ? RGB(200, 0, 0) : RGB(0, 120, 200));
        SetTextColor(hdc, RGB(0, 0, 0));
        StretchBlt(hdc, gx, gy, 16, 16, memory.Get(), 0, 0, 8, 8, SRCPAINT);
    }
}

void DrawRegions(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Regions and clipping");
    Owned<HRGN> round(CreateRoundRectRgn(x, y + 18, x + 80, y + 78, 20, 20));
    Owned<HBRUSH> green(CreateSolidBrush(RGB(60, 170, 90)));
    Owned<HBRUSH> black(CreateSolidBrush(RGB(0, 0, 0)));
    FillRgn(hdc, round.Get(), green.Get());
    FrameRgn(hdc, round.Get(), black.Get(), 1, 1);
    SavedDC saved(hdc);
    // SelectClipRgn works with a copy, so this region may be deleted before the saved state brings
    // back the former clipping.
    Owned<HRGN> clip(CreateEllipticRgn(x + 90, y + 18, x + 170, y + 78));
    SelectClipRgn(hdc, clip.Get());
    for (int i = 0; i < 8; ++i)
        zk3x::gdi::FillSolidRect(hdc, x + 90 + i * 10, y + 18, 10, 60,
                                 i % 2 ? RGB(240, 200, 40) : RGB(40, 80, 200));
    IntersectClipRect(hdc, x + 100, y + 30, x + 160, y + 66);
}

void DrawText(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Text");
    Owned<HFONT> normal(MakeFont(L"MS Shell Dlg 2", -11, FW_NORMAL, false, DEFAULT_QUALITY));
    Owned<HFONT> bold(MakeFont(L"Tahoma", -14, FW_BOLD, false, NONANTIALIASED_QUALITY));
    Owned<HFONT> underline(MakeFont(L"MS Shell Dlg", -11, FW_NORMAL, true, DEFAULT_QUALITY));
    Owned<HFONT> large(MakeFont(L"Arial Unicode MS", 16, FW_NORMAL, false, DEFAULT_QUALITY));
    SavedDC saved(hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, RGB(20, 20, 20));
    // Running top of the next line; each block below is followed by a step that suits the height
    // of its font.
    int line = y + 18;
    {
        SelectedObject font(hdc, normal.Get());
        const wchar_t text[] = L"MS Shell Dlg 2, -11: The quick brown fox jumps over the lazy dog";
        TextOutW(hdc, x, line, text, static_cast<int>(wcslen(text)));
    }
    line += 18;
    {
        SelectedObject font(hdc, bold.Get());
        SetTextColor(hdc, RGB(250, 182, 107));
        SIZE size;
        const wchar_t sample[] = L"Bold -14, not antialiased: ZK32 CONTROL PANEL";
        // Measured in the bold font so that the bar fits: 4 pixels to the left and right of the
        // text, 1 above and below. The sample has to stay the same as the text drawn over it.
        GetTextExtentPoint32W(hdc, sample, static_cast<int>(wcslen(sample)), &size);
        zk3x::gdi::FillSolidRect(hdc, x, line - 1, size.cx + 8, size.cy + 2, RGB(55, 68, 89));
        const wchar_t text[] = L"Bold -14, not antialiased: ZK32 CONTROL PANEL";
        TextOutW(hdc, x + 4, line, text, static_cast<int>(wcslen(text)));
        // The end of the block restores only the font, so the text colour is set back by hand.
        SetTextColor(hdc, RGB(20, 20, 20));
    }
    line += 22;
    {
        SelectedObject font(hdc, underline.Get());
        const wchar_t text[] = L"Underlined: http://www.example.com";
        SetTextColor(hdc, RGB(0, 0, 200));
        TextOutW(hdc, x, line, text, static_cast<int>(wcslen(text)));
        SetTextColor(hdc, RGB(20, 20, 20));
    }
    line += 18;
    {
        SelectedObject font(hdc, large.Get());
        const wchar_t text[] = L"Arial Unicode MS 16: Grüße, Ωμέγα, Žluťoučký";
        TextOutW(hdc, x, line, text, static_cast<int>(wcslen(text)));
    }
    line += 24;
    // Stays selected to the end of the function, so the boxes, the tabbed line and the measurement
    // share this font.
    SelectedObject font(hdc, normal.Get());
    struct Box {
        const wchar_t* text;
        UINT format;
    };
    const Box boxes[] = {
        {L"&Centred, with a prefix", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {L"Right and bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
        {L"An end ellipsis cuts this rather long text off at the edge",
         DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER},
        {L"Word break wraps a longer text over the lines of its box, centred",
         DT_WORDBREAK | DT_CENTER},
    };
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the quotient the row: box 3 lands at x + 200, line +
        // 52. Boxes of 190 × 46 leave gaps of 10 and 6.
        const int bx = x + (i % 2) * 200, by = line + (i / 2) * 52;
        RECT box{bx, by, bx + 190, by + 46};
        zk3x::gdi::FillSolidRect(hdc, box, RGB(235, 235, 225));
        zk3x::gdi::Draw3dRect(hdc, box, RGB(160, 160, 160), RGB(160, 160, 160));
        ::DrawTextW(hdc, boxes[i].text, -1, &box, boxes[i].format);
    }
    line += 110;
    const INT tabs[] = {60, 120};
    const wchar_t tabbed[] = L"Tabbed\tText\tOut";
    // Tab stops count from the last argument, x, so the second word starts at x + 60 and the third
    // at x + 120.
    TabbedTextOutW(hdc, x, line, tabbed, static_cast<int>(wcslen(tabbed)), 2, tabs, x);
    SIZE extent;
    GetTextExtentPoint32W(hdc, L"Measured", 8, &extent);
    const std::wstring measured = L"GetTextExtentPoint32(\"Measured\") = " +
                                  std::to_wstring(extent.cx) + L" × " + std::to_wstring(extent.cy);
    TextOutW(hdc, x + 180, line, measured.c_str(), static_cast<int>(measured.size()));
}

void DrawIcons(HDC hdc, int x, int y) {
    Label(hdc, x, y, L"Icons");
    // Loaded without an instance, this is a shared system icon, which must not be destroyed here.
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    DrawIconEx(hdc, x, y + 18, icon, 16, 16, 0, nullptr, DI_NORMAL);
    DrawIconEx(hdc, x + 24, y + 18, icon, 32, 32, 0, nullptr, DI_NORMAL);
    DrawIconEx(hdc, x + 64, y + 18, LoadIconW(nullptr, IDI_WARNING), 32, 32, 0, nullptr, DI_NORMAL);
}

// The sections sit at fixed places laid out for a page of 860 × 560; only the hint follows the
// bottom edge, at 538 for that height.
void Paint(HWND hwnd, HDC hdc) {
    RECT client;
    GetClientRect(hwnd, &client);
    zk3x::gdi::FillSolidRect(hdc, client, RGB(250, 250, 245));
    DrawFills(hdc, 12, 10);
    DrawGradients(hdc, 300, 10);
    DrawIcons(hdc, 620, 10);
    DrawShapes(hdc, 12, 130);
    DrawBlits(hdc, 300, 130);
    DrawRegions(hdc, 620, 130);
    DrawText(hdc, 12, 260);
    Label(hdc, 12, client.bottom - 22, L"Click anywhere: a mark shows where the click landed.");
    Owned<HBRUSH> mark(CreateSolidBrush(kMark));
    // Selected after the brush's owner was declared, so the marks' brush is released before its
    // deletion.
    SelectedObject brush(hdc, mark.Get());
    SelectedObject pen(hdc, GetStockObject(NULL_PEN));
    for (const POINT& p : clicks)
        Ellipse(hdc, p.x - 7, p.y - 7, p.x + 8, p.y + 8);
}

LRESULT PrimitivesProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        // Through an off-screen picture, copied in one blit.
        RECT client;
        GetClientRect(hwnd, &client);
        Owned<HDC> memory(CreateCompatibleDC(hdc));
        Owned<HBITMAP> buffer(CreateCompatibleBitmap(hdc, client.right, client.bottom));
        {
            // The copy to the window happens inside this block, while the buffer is still
            // selected; leaving the block releases it so that it can be deleted.
            SelectedObject selected(memory.Get(), buffer.Get());
            Paint(hwnd, memory.Get());
            BitBlt(hdc, 0, 0, client.right, client.bottom, memory.Get(), 0, 0, SRCCOPY);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims that the background is erased. Paint fills the whole client area anyway, and
        // erasing first would flicker.
        return 1;
    case WM_LBUTTONDOWN: {
        // Read before the click is added, as the list is not empty afterwards; only the first
        // click can start the snapshot.
        const bool first = clicks.empty();
        clicks.push_back(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        InvalidateRect(hwnd, nullptr, FALSE);
        if (first && !snapshotPath.empty())
            zk3x::ui::SnapshotWhenIdle(GetAncestor(hwnd, GA_ROOT), snapshotPath, true);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The main window: the tab control, its two pages inside it.
struct Main {
    HWND hwnd = nullptr;
    HWND tabs = nullptr;
    HWND pages[2] = {};
};
Main gallery;

// The index must be 0 or 1. Setting the selection by message sends no TCN_SELCHANGE, so this does
// not come back through MainProcedure. The focus moves last, once the page is visible.
void ShowPage(int index) {
    SendMessageW(gallery.tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    for (int i = 0; i < 2; ++i)
        ShowWindow(gallery.pages[i], i == index ? SW_SHOW : SW_HIDE);
    SetFocus(gallery.pages[index]);
}

int CurrentPage() {
    return static_cast<int>(SendMessageW(gallery.tabs, TCM_GETCURSEL, 0, 0));
}

// Messages from WM_APP upwards are left to applications, so this does not collide with system
// messages.
constexpr UINT kTrayMessage = WM_APP + 1;
constexpr UINT kTrayShowHide = 100, kTrayExit = 101;

// The window and uID together identify the icon. Adding and deleting both start from this record,
// so they name the same one.
NOTIFYICONDATAW TrayRecord(HWND hwnd) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = hwnd;
    data.uID = 1;
    return data;
}

void AddTrayIcon(HWND hwnd, HICON icon) {
    NOTIFYICONDATAW data = TrayRecord(hwnd);
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayMessage;
    data.hIcon = icon;
    std::wcsncpy(data.szTip, kTitle, std::size(data.szTip) - 1);
    Shell_NotifyIconW(NIM_ADD, &data);
}

void ShowOrHide(HWND hwnd) {
    if (IsWindowVisible(hwnd)) {
        ShowWindow(hwnd, SW_HIDE);
        return;
    }
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
}

void TrayMenu(HWND hwnd) {
    HMENU menu = CreatePopupMenu();
    // The menu is built anew for each right click, so its wording fits the window's present state.
    AppendMenuW(menu, MF_STRING, kTrayShowHide, IsWindowVisible(hwnd) ? L"&Hide" : L"&Show");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kTrayExit, L"&Exit");
    SetMenuDefaultItem(menu, kTrayShowHide, FALSE);
    POINT at{};
    GetCursorPos(&at);
    // Without the foreground, the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(hwnd);
    // No TPM_RETURNCMD is given, so the choice arrives at hwnd as WM_COMMAND, and the menu can be
    // destroyed as soon as the call returns.
    TrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd, nullptr);
    DestroyMenu(menu);
}

LRESULT MainProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kTrayMessage:
        // For the tray's callback message, lParam holds the mouse message that occurred over the
        // icon.
        if (lParam == WM_LBUTTONDOWN)
            ShowOrHide(hwnd);
        else if (lParam == WM_RBUTTONDOWN)
            TrayMenu(hwnd);
        return 0;
    case WM_COMMAND:
        // Menu commands carry a zero lParam, while a control sends its handle there, so a control
        // with the same id is not mistaken for the menu.
        if (lParam == 0 && LOWORD(wParam) == kTrayShowHide) {
            ShowOrHide(hwnd);
            return 0;
        }
        if (lParam == 0 && LOWORD(wParam) == kTrayExit) {
            DestroyWindow(hwnd);
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // The tab control reports the change after making it, so CurrentPage already gives the new
        // page.
        if (header != nullptr && header->hwndFrom == gallery.tabs && header->code == TCN_SELCHANGE)
            ShowPage(CurrentPage());
        return 0;
    }
    case WM_DESTROY: {
        // Done while hwnd still exists, since the icon is identified by it. The quit message then
        // ends the loop in main.
        NOTIFYICONDATAW data = TrayRecord(hwnd);
        Shell_NotifyIconW(NIM_DELETE, &data);
        PostQuitMessage(0);
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

HFONT TabFont() {
    // Static because the tab control goes on using the handle after WM_SETFONT.
    static HFONT font = MakeFont(L"MS Shell Dlg", -11, FW_NORMAL, false, DEFAULT_QUALITY);
    return font;
}

// Builds the window around a page area of 860 × 560, so that the primitives
// keep their places.
HWND CreateGallery(HICON icon) {
    zk3x::controls::EnsureStandardControls();
    WNDCLASSW wc{};
    wc.lpfnWndProc = MainProcedure;
    wc.lpszClassName = L"ZK3X_UI_GALLERY";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = icon;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassW(&wc);
    // This class sets no background brush, as its procedure answers WM_ERASEBKGND itself.
    WNDCLASSW primitives{};
    primitives.lpfnWndProc = PrimitivesProcedure;
    primitives.lpszClassName = L"ZK3X_UI_GALLERY_PRIMITIVES";
    primitives.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&primitives);

    // The size given here is provisional; the final one follows from the tab control's
    // measurements.
    gallery.hwnd =
        CreateWindowExW(0, wc.lpszClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 60, 60,
                        900, 640, nullptr, nullptr, nullptr, nullptr);
    if (gallery.hwnd == nullptr)
        return nullptr;
    constexpr int kMargin = 4;
    gallery.tabs = CreateWindowExW(0, WC_TABCONTROLW, L"",
                                   WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, kMargin,
                                   kMargin, 100, 100, gallery.hwnd, nullptr, nullptr, nullptr);
    SendMessageW(gallery.tabs, WM_SETFONT, reinterpret_cast<WPARAM>(TabFont()), FALSE);
    SendMessageW(gallery.tabs, TCM_SETMINTABWIDTH, 0, 100);
    int i = 0;
    for (const wchar_t* name : {L"Primitives", L"Controls"}) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(name);
        // Insertion order fixes the indices: 0 for the primitives and 1 for the controls, matching
        // gallery.pages.
        SendMessageW(gallery.tabs, TCM_INSERTITEMW, i++, reinterpret_cast<LPARAM>(&item));
    }
    RECT outer{0, 0, 860, 560};
    // With TRUE, the message turns a page area into the control rectangle around it. This needs
    // the font and the tabs in place, as they decide the header's height. Left and top may come
    // out negative, so the size is taken from differences.
    SendMessageW(gallery.tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&outer));
    const int tabWidth = outer.right - outer.left, tabHeight = outer.bottom - outer.top;
    SetWindowPos(gallery.tabs, nullptr, 0, 0, tabWidth, tabHeight, SWP_NOMOVE | SWP_NOZORDER);
    RECT frame{0, 0, tabWidth + 2 * kMargin, tabHeight + 2 * kMargin};
    // Grows the client size, margins included, by the caption and borders to get the size of the
    // whole window.
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(gallery.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    RECT area{0, 0, tabWidth, tabHeight};
    // With FALSE, the conversion runs the other way and gives the page's place in the tab
    // control's client coordinates, below the header.
    SendMessageW(gallery.tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // Created without WS_VISIBLE; ShowPage makes the chosen page visible.
    gallery.pages[0] =
        CreateWindowExW(0, primitives.lpszClassName, L"Primitives", WS_CHILD, area.left, area.top,
                        860, 560, gallery.tabs, nullptr, nullptr, nullptr);
    gallery.pages[1] = zk3x::gallery::CreateControlsPage(
        gallery.tabs, RECT{area.left, area.top, area.left + 860, area.top + 560});
    SendMessageW(gallery.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    AddTrayIcon(gallery.hwnd, icon);
    return gallery.hwnd;
}

// What the whole window answers, whichever control has the focus.
bool WindowKey(const MSG& msg) {
    if (msg.message != WM_KEYDOWN)
        return false;
    if (msg.wParam == VK_F12 && !keySnapshotPath.empty()) {
        zk3x::ui::SnapshotWhenIdle(gallery.hwnd, keySnapshotPath, true);
        return true;
    }
    // GetKeyState sets the high bit while the key is down, which makes the result negative.
    if (msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
        ShowPage(1 - CurrentPage());
        return true;
    }
    if (msg.wParam == VK_ESCAPE) {
        DestroyWindow(gallery.hwnd);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    int first = 0;
    // An option that comes last without its value is skipped, as are unknown arguments; a page
    // name other than "controls" selects the primitives.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--snapshot-after-click") == 0 && i + 1 < argc)
            snapshotPath = argv[++i];
        else if (std::strcmp(argv[i], "--snapshot-on-key") == 0 && i + 1 < argc)
            keySnapshotPath = argv[++i];
        else if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc)
            first = std::strcmp(argv[++i], "controls") == 0 ? 1 : 0;
    }
    HWND hwnd = CreateGallery(LoadIconW(nullptr, IDI_APPLICATION));
    if (hwnd == nullptr)
        return 1;
    ShowWindow(hwnd, SW_SHOW);
    ShowPage(first);
    MSG msg;
    // The loop ends on 0, which stands for WM_QUIT, and also on -1, which reports an error.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Comes before the steps that may use up the message, so the tooltip sees mouse movement
        // in every case.
        zk3x::gallery::RelayToTooltip(msg);
        if (WindowKey(msg))
            continue;
        // Only the controls page has dialog navigation. It comes after WindowKey, since it could
        // otherwise take Tab and Escape for itself.
        if (CurrentPage() == 1 && IsDialogMessageW(gallery.pages[1], &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage, here 0.
    return static_cast<int>(msg.wParam);
}
