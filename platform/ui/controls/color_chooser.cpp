/*
 * Runs a modal colour dialog and converts between RGB and hue, saturation and luminance.
 * ChooseColorW creates the window, copies the caller's settings into its Chooser, and pumps
 * messages until Finish sets the done flag; the caller's record is written only after OK. The
 * swatches, spectrum and luminance bar are no child windows: Paint draws them and Pick hit-tests
 * them from the same rectangles. Chooser holds the current colour both as COLORREF and as Hsl, and
 * SetColor, SetHsl and FieldChanged update the two together, along with the number fields. The
 * controls of the full view exist from the start and stay hidden until OpenFull.
 */
#include "platform/ui/controls/color_chooser.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/modal_messages.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/wm/winuser.h"

#include <algorithm>
#include <array>
#include <cwchar>
#include <string>
#include <vector>

namespace zk3x::controls {

namespace {

// ChooseColorW looks the OK button up by the literal 1, so this value and that one must stay
// equal.
constexpr int kOk = 1;
constexpr int kCancel = 2;
// 240 divides evenly by 2, 3, 6 and 12, which keeps the hue sectors below exact: a sixth is 40 and
// a third is 80.
constexpr int kScale = 240; // hue, saturation and luminance run 0 to 240
// Hue is a circle, so 240 would be the same colour as 0 and the last distinct value is 239.
constexpr int kHueMax = 239;

// The basic colours, row by row.
constexpr std::array<COLORREF, 48> kBasic = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),
    RGB(128, 255, 255), RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255),
    RGB(255, 0, 0),     RGB(255, 255, 0),   RGB(128, 255, 0),   RGB(0, 255, 64),
    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192), RGB(255, 0, 255),
    RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),
    RGB(128, 0, 0),     RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),
    RGB(0, 0, 255),     RGB(0, 0, 160),     RGB(128, 0, 128),   RGB(128, 0, 255),
    RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),      RGB(0, 64, 64),
    RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128),
    RGB(64, 128, 128),  RGB(192, 192, 192), RGB(64, 0, 64),     RGB(255, 255, 255),
};

// Layout, client pixels.
constexpr int kMargin = 8;
// Eight cells of 26 pixels and two margins of 8 give a compact width of 224. The parts of the full
// view start at x = 236, so the compact window cuts them off.
constexpr int kCellW = 26;
constexpr int kCellH = 22;
constexpr int kBasicTop = 22;
// Six basic rows end at 22 + 6 * 22 = 154, which leaves room for the caption at 160. The two
// custom rows end at 220, above the button at 228.
constexpr int kCustomTop = 176;
constexpr int kCompactWidth = 2 * kMargin + 8 * kCellW;
constexpr int kHeight = 292;
constexpr RECT kSpectrum{236, 8, 236 + 160, 8 + 152};
constexpr RECT kLumBar{404, 8, 404 + 12, 8 + 152};
constexpr RECT kPreview{236, 168, 236 + 56, 168 + 44};
constexpr int kFullWidth = 440;

// State of one chooser window, attached in WM_NCCREATE. ChooseColorW holds a reference of its own,
// so the result can still be read after the window is gone.
struct Chooser final : zk3x::window::WindowExtension {
    HWND hwnd = nullptr;
    COLORREF color = 0;
    // Kept beside color rather than derived from it on demand, because the way back loses
    // information: dragging the luminance to 0 gives black, for which ToHsl would answer hue 160
    // and saturation 0.
    Hsl hsl;
    std::array<COLORREF, 16> custom{};
    int selected = -1; // swatch 0..63
    // The custom slot, 0 to 15, that AddCustom fills when no custom swatch is selected.
    int nextCustom = 0;
    bool full = false;
    bool preventFull = false;
    // True while the code itself writes the number fields. Each such write raises EN_CHANGE, which
    // FieldChanged must then ignore.
    bool updating = false;
    bool done = false;
    bool ok = false;
    // 0 means no drag; the other two values match the area numbers of ColorChooserArea.
    int dragging = 0; // -1 spectrum, -2 luminance bar
    HBITMAP spectrum = nullptr;
    // A stock font, so the destructor leaves it alone.
    HFONT font = nullptr;

    // The bitmap can be deleted here because MakeSpectrum and Paint both select it out of their
    // memory DC when they are done.
    ~Chooser() override {
        if (spectrum != nullptr)
            ::DeleteObject(spectrum);
    }
};

std::shared_ptr<Chooser> StateOfChooser(HWND hwnd) {
    return detail::StateOf<Chooser>(hwnd);
}

// Gives one colour channel, on the 0 to 240 scale, for a hue already shifted for that channel. The
// value climbs from m1 to m2 over the first sixth, stays at m2 up to one half, falls back until
// two thirds and then rests at m1. With m1 = 0 and m2 = 240, hue 20 gives (240 * 20 + 20) / 40 =
// 120.
int HueToValue(int m1, int m2, int hue) {
    // FromHsl passes hues from -80 to 319, so one correction in either direction is enough.
    if (hue < 0)
        hue += kScale;
    if (hue > kScale)
        hue -= kScale;
    // Adding kScale / 12, half the divisor, rounds to nearest instead of down.
    if (hue < kScale / 6)
        return m1 + ((m2 - m1) * hue + kScale / 12) / (kScale / 6);
    if (hue < kScale / 2)
        return m2;
    if (hue < (kScale * 2) / 3)
        return m1 + ((m2 - m1) * ((kScale * 2) / 3 - hue) + kScale / 12) / (kScale / 6);
    return m1;
}

// Maps 0 to 47 to the basic grid and 48 to 63 to the custom grid, eight to a row. Index 50 is
// custom cell 2: x = 8 + 2 * 26 = 60, y = 176, which gives the rectangle 63, 179, 83, 195.
RECT SwatchRect(int index) {
    const bool custom = index >= 48;
    const int i = custom ? index - 48 : index;
    const int top = custom ? kCustomTop : kBasicTop;
    const int x = kMargin + (i % 8) * kCellW;
    const int y = top + (i / 8) * kCellH;
    // The 3 pixels left on each side hold what Paint adds around the colour: 2 for the sunken edge
    // and 1 for the selection ring.
    return RECT{x + 3, y + 3, x + kCellW - 3, y + kCellH - 3};
}

// The index must lie in 0 to 63; it is not checked here.
COLORREF SwatchColor(const Chooser& c, int index) {
    return index < 48 ? kBasic[static_cast<std::size_t>(index)]
                      : c.custom[static_cast<std::size_t>(index - 48)];
}

// Returns the first child with the identifier, or null. The captions all carry -1, so they cannot
// be mistaken for a field or a button.
HWND Item(HWND dialog, int id) {
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if (static_cast<int>(::GetWindowLongPtrW(child, GWLP_ID)) == id)
            return child;
    return nullptr;
}

// Raises EN_CHANGE in the dialog, so callers set updating first.
void SetNumber(HWND dialog, int id, int value) {
    if (HWND edit = Item(dialog, id))
        ::SetWindowTextW(edit, std::to_wstring(value).c_str());
}

// Reads a field as a number from 0 to maximum. An empty field counts as 0, and 300 typed for red
// comes back as 255.
int Number(HWND dialog, int id, int maximum) {
    wchar_t buffer[16] = {};
    if (HWND edit = Item(dialog, id))
        ::GetWindowTextW(edit, buffer, 16);
    const long value = std::wcstol(buffer, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, 0, maximum));
}

// Writes both forms of the colour into the six fields and repaints. The fields exist in the
// compact view too, only hidden, so no check of full is needed.
void ShowFields(Chooser& c) {
    c.updating = true;
    SetNumber(c.hwnd, COLOR_HUE, c.hsl.hue);
    SetNumber(c.hwnd, COLOR_SAT, c.hsl.saturation);
    SetNumber(c.hwnd, COLOR_LUM, c.hsl.luminance);
    SetNumber(c.hwnd, COLOR_RED, GetRValue(c.color));
    SetNumber(c.hwnd, COLOR_GREEN, GetGValue(c.color));
    SetNumber(c.hwnd, COLOR_BLUE, GetBValue(c.color));
    c.updating = false;
    ::InvalidateRect(c.hwnd, nullptr, FALSE);
}

void SetColor(Chooser& c, COLORREF color) {
    // The top byte of a COLORREF is no part of the colour; clearing it lets the value compare
    // equal to the table entries.
    c.color = color & 0x00FFFFFF;
    c.hsl = ToHsl(c.color);
    ShowFields(c);
}

// Stores hsl as given instead of converting the colour back, so hue and saturation survive a drag
// through grey, black or white.
void SetHsl(Chooser& c, const Hsl& hsl) {
    c.hsl = hsl;
    c.color = FromHsl(hsl);
    ShowFields(c);
}

// Builds the hue and saturation bitmap once, on the first full paint. Luminance is fixed at 120
// here, so the picture does not depend on the current colour and never needs rebuilding.
void MakeSpectrum(Chooser& c, HDC reference) {
    if (c.spectrum != nullptr)
        return;
    const int w = kSpectrum.right - kSpectrum.left;
    const int h = kSpectrum.bottom - kSpectrum.top;
    c.spectrum = ::CreateCompatibleBitmap(reference, w, h);
    HDC memory = ::CreateCompatibleDC(reference);
    HGDIOBJ old = ::SelectObject(memory, c.spectrum);
    // Hue grows to the right and saturation upwards. Dividing by w - 1 and h - 1 lets the last
    // column reach hue 239 and the last row saturation 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ::SetPixelV(
                memory, x, y,
                FromHsl(Hsl{x * kHueMax / (w - 1), kScale - y * kScale / (h - 1), kScale / 2}));
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

// Draws everything that is not a child control. It fills the whole client area first, which is why
// WM_ERASEBKGND has nothing to do.
void Paint(Chooser& c, HDC hdc) {
    RECT client{};
    ::GetClientRect(c.hwnd, &client);
    ::FillRect(hdc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    for (int i = 0; i < 64; ++i) {
        RECT swatch = SwatchRect(i);
        RECT edge = swatch;
        ::InflateRect(&edge, 2, 2);
        ::DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
        HBRUSH brush = ::CreateSolidBrush(SwatchColor(c, i));
        ::FillRect(hdc, &swatch, brush);
        ::DeleteObject(brush);
        // The ring takes the outermost pixel of the cell, outside the sunken edge.
        if (i == c.selected) {
            RECT ring = edge;
            ::InflateRect(&ring, 1, 1);
            ::FrameRect(hdc, &ring, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        }
    }
    // The rest belongs to the full view.
    if (!c.full)
        return;
    MakeSpectrum(c, hdc);
    HDC memory = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(memory, c.spectrum);
    ::BitBlt(hdc, kSpectrum.left, kSpectrum.top, kSpectrum.right - kSpectrum.left,
             kSpectrum.bottom - kSpectrum.top, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    // The cross at the current hue and saturation.
    const int w = kSpectrum.right - kSpectrum.left - 1;
    const int h = kSpectrum.bottom - kSpectrum.top - 1;
    // Inverse of the mapping in Pick: hue 120 lands at 236 + 120 * 159 / 239 = 315, and saturation
    // 240 on the top row.
    const int cx = kSpectrum.left + c.hsl.hue * w / kHueMax;
    const int cy = kSpectrum.top + (kScale - c.hsl.saturation) * h / kScale;
    // Two bars of 13 by 2 pixels, crossing at cx, cy.
    RECT horizontal{cx - 6, cy - 1, cx + 7, cy + 1};
    RECT vertical{cx - 1, cy - 6, cx + 1, cy + 7};
    ::FillRect(hdc, &horizontal, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::FillRect(hdc, &vertical, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // The luminance bar for the current hue and saturation, and its marker.
    for (int y = kLumBar.top; y < kLumBar.bottom; ++y) {
        // The top row gets luminance 240 and the bottom row exactly 0, because the divisor is the
        // height less one.
        const int lum = kScale - (y - kLumBar.top) * kScale / (kLumBar.bottom - kLumBar.top - 1);
        HBRUSH brush = ::CreateSolidBrush(FromHsl(Hsl{c.hsl.hue, c.hsl.saturation, lum}));
        RECT row{kLumBar.left, y, kLumBar.right, y + 1};
        ::FillRect(hdc, &row, brush);
        ::DeleteObject(brush);
    }
    // Luminance 120 puts the marker at 8 + 120 * 151 / 240 = 83.
    const int my =
        kLumBar.top + (kScale - c.hsl.luminance) * (kLumBar.bottom - kLumBar.top - 1) / kScale;
    // Five columns, 9, 7, 5, 3 and 1 pixels high and centred on my, form the marker.
    for (int i = 0; i < 5; ++i) {
        RECT tick{kLumBar.right + 2 + i, my - (4 - i), kLumBar.right + 3 + i, my + (5 - i)};
        ::FillRect(hdc, &tick, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    // BF_ADJUST shrinks the rectangle to the inside of the edge, so the fill below does not paint
    // over the border.
    RECT preview = kPreview;
    ::DrawEdge(hdc, &preview, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    HBRUSH brush = ::CreateSolidBrush(c.color);
    ::FillRect(hdc, &preview, brush);
    ::DeleteObject(brush);
}

// Creates a visible child and gives it the dialog font, which must therefore be set in c before
// the first call. For a child window the menu argument carries the identifier.
HWND AddChild(Chooser& c, const wchar_t* cls, const wchar_t* text, DWORD style, int id, int x,
              int y, int w, int h) {
    HWND child =
        ::CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, c.hwnd,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    if (child != nullptr && c.font != nullptr)
        ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);
    return child;
}

// Creates the controls of both views at once. It reads font, full and preventFull, so ChooseColorW
// sets those first.
void BuildControls(Chooser& c) {
    AddChild(c, WC_STATICW, L"&Basic colors:", 0, -1, kMargin, 6, 200, 14);
    AddChild(c, WC_STATICW, L"&Custom colors:", 0, -1, kMargin, kCustomTop - 16, 200, 14);
    HWND mix = AddChild(c, WC_BUTTONW, L"&Define Custom Colors >>", WS_TABSTOP | BS_PUSHBUTTON,
                        COLOR_MIX, kMargin, 228, 8 * kCellW, 23);
    // Opening the full view is a one-way step, so the button is dead when that view is forbidden
    // or already open.
    if (c.preventFull || c.full)
        ::EnableWindow(mix, FALSE);
    AddChild(c, WC_BUTTONW, L"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, kOk, kMargin, 260, 64,
             23);
    AddChild(c, WC_BUTTONW, L"Cancel", WS_TABSTOP | BS_PUSHBUTTON, kCancel, kMargin + 72, 260, 64,
             23);
    struct Field {
        const wchar_t* label;
        int id;
        int x;
        int y;
    } fields[] = {{L"Hu&e:", COLOR_HUE, 294, 168},     {L"&Sat:", COLOR_SAT, 294, 192},
                  {L"&Lum:", COLOR_LUM, 294, 216},     {L"&Red:", COLOR_RED, 362, 168},
                  {L"&Green:", COLOR_GREEN, 362, 192}, {L"Bl&ue:", COLOR_BLUE, 362, 216}};
    for (const auto& f : fields) {
        // The left column has the narrower captions. Its fields end at 294 + 34 + 2 + 30 = 360,
        // just before the second column at 362.
        const int labelWidth = f.x < 362 ? 34 : 40;
        HWND label = AddChild(c, WC_STATICW, f.label, SS_RIGHT, -1, f.x, f.y + 3, labelWidth, 14);
        HWND edit = AddChild(c, WC_EDITW, L"", WS_TABSTOP | WS_BORDER | ES_NUMBER, f.id,
                             f.x + labelWidth + 2, f.y, 30, 20);
        if (!c.full) {
            ::ShowWindow(label, SW_HIDE);
            ::ShowWindow(edit, SW_HIDE);
        }
    }
    HWND add = AddChild(c, WC_BUTTONW, L"&Add to Custom Colors", WS_TABSTOP | BS_PUSHBUTTON,
                        COLOR_ADD, kSpectrum.left, 260, kLumBar.right + 8 - kSpectrum.left, 23);
    if (!c.full)
        ::ShowWindow(add, SW_HIDE);
}

// Turns the wanted client size into a window size with the window's own styles, so caption and
// frame do not eat into the layout.
void ResizeFor(Chooser& c) {
    RECT frame{0, 0, c.full ? kFullWidth : kCompactWidth, kHeight};
    ::AdjustWindowRectEx(&frame, detail::Style(c.hwnd), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(c.hwnd, GWL_EXSTYLE)));
    ::SetWindowPos(c.hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Switches to the full view. Only controls of that view are ever hidden, so showing every child is
// enough.
void OpenFull(Chooser& c) {
    if (c.full || c.preventFull)
        return;
    // Set before ResizeFor and the repaint, since both read it to choose the layout.
    c.full = true;
    for (HWND child = ::GetWindow(c.hwnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        ::ShowWindow(child, SW_SHOW);
    if (HWND mix = Item(c.hwnd, COLOR_MIX))
        ::EnableWindow(mix, FALSE);
    ResizeFor(c);
    ShowFields(c);
}

// Stores the current colour in the selected custom swatch or, with none selected, in the next slot
// in turn. Filling slot 15 sets nextCustom back to 0.
void AddCustom(Chooser& c) {
    int slot = c.selected >= 48 ? c.selected - 48 : c.nextCustom;
    c.custom[static_cast<std::size_t>(slot)] = c.color;
    c.nextCustom = (slot + 1) % 16;
    c.selected = 48 + slot;
    ::InvalidateRect(c.hwnd, nullptr, FALSE);
}

// Handles a press (press is true) and the moves of a drag that a press began. A press on a swatch
// takes its colour at once and starts no drag.
void Pick(Chooser& c, POINT pt, bool press) {
    if (press) {
        c.dragging = 0;
        for (int i = 0; i < 64; ++i) {
            // Inflating by 3 gives back the full cell, so neighbouring swatches leave no dead gap
            // between them.
            RECT hit = SwatchRect(i);
            ::InflateRect(&hit, 3, 3);
            if (::PtInRect(&hit, pt)) {
                c.selected = i;
                SetColor(c, SwatchColor(c, i));
                return;
            }
        }
        if (c.full && ::PtInRect(&kSpectrum, pt))
            c.dragging = -1;
        else if (c.full && ::PtInRect(&kLumBar, pt))
            c.dragging = -2;
        else
            return;
        ::SetCapture(c.hwnd);
    }
    // A press that starts a drag also runs through here, so a plain click already sets the colour.
    if (c.dragging == -1) {
        const int w = kSpectrum.right - kSpectrum.left - 1;
        const int h = kSpectrum.bottom - kSpectrum.top - 1;
        // With the mouse captured the point can lie outside the field; clamping makes the drag
        // stick to the border.
        const int x = std::clamp<int>(pt.x - kSpectrum.left, 0, w);
        const int y = std::clamp<int>(pt.y - kSpectrum.top, 0, h);
        // For x = 80 and y = 38 this gives hue 80 * 239 / 159 = 120 and saturation 240 - 38 * 240
        // / 151 = 180.
        SetHsl(c, Hsl{x * kHueMax / w, kScale - y * kScale / h, c.hsl.luminance});
    } else if (c.dragging == -2) {
        const int h = kLumBar.bottom - kLumBar.top - 1;
        const int y = std::clamp<int>(pt.y - kLumBar.top, 0, h);
        SetHsl(c, Hsl{c.hsl.hue, c.hsl.saturation, kScale - y * kScale / h});
    }
}

// Answers typing in a number field: the group that holds the field is read, and only the other
// group is rewritten. The field being typed in is left alone, so an emptied one counts as 0
// without a 0 appearing in it.
void FieldChanged(Chooser& c, int id) {
    if (c.updating)
        return;
    // The SetNumber calls below raise EN_CHANGE again; without this flag the two groups would keep
    // rewriting each other.
    c.updating = true;
    if (id == COLOR_HUE || id == COLOR_SAT || id == COLOR_LUM) {
        c.hsl = Hsl{Number(c.hwnd, COLOR_HUE, kHueMax), Number(c.hwnd, COLOR_SAT, kScale),
                    Number(c.hwnd, COLOR_LUM, kScale)};
        c.color = FromHsl(c.hsl);
        SetNumber(c.hwnd, COLOR_RED, GetRValue(c.color));
        SetNumber(c.hwnd, COLOR_GREEN, GetGValue(c.color));
        SetNumber(c.hwnd, COLOR_BLUE, GetBValue(c.color));
    } else {
        // Number has already limited the values to 255, so the casts cut nothing off.
        c.color = RGB(static_cast<BYTE>(Number(c.hwnd, COLOR_RED, 255)),
                      static_cast<BYTE>(Number(c.hwnd, COLOR_GREEN, 255)),
                      static_cast<BYTE>(Number(c.hwnd, COLOR_BLUE, 255)));
        c.hsl = ToHsl(c.color);
        SetNumber(c.hwnd, COLOR_HUE, c.hsl.hue);
        SetNumber(c.hwnd, COLOR_SAT, c.hsl.saturation);
        SetNumber(c.hwnd, COLOR_LUM, c.hsl.luminance);
    }
    c.updating = false;
    ::InvalidateRect(c.hwnd, nullptr, FALSE);
}

// Only records the outcome. The loop in ChooseColorW sees done, reads the colours and destroys the
// window.
void Finish(Chooser& c, bool ok) {
    c.done = true;
    c.ok = ok;
}

LRESULT ChooserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Attached this early so that the messages that follow during creation find their state.
        auto state = detail::AttachState<Chooser>(hwnd);
        state->hwnd = hwnd;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The local reference keeps the state alive for the whole message, even if the window is
    // destroyed meanwhile.
    auto state = StateOfChooser(hwnd);
    if (!state)
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    Chooser& c = *state;
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return detail::PaintWith(hwnd, message, wParam, [&](HDC hdc) { Paint(c, hdc); });
    case WM_LBUTTONDOWN:
        Pick(c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
        return 0;
    case WM_MOUSEMOVE:
        if (c.dragging != 0)
            Pick(c, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
        return 0;
    case WM_LBUTTONUP:
        if (c.dragging != 0) {
            // Cleared before the release, which sends WM_CAPTURECHANGED back to this window.
            c.dragging = 0;
            if (::GetCapture() == hwnd)
                ::ReleaseCapture();
        }
        return 0;
    // Ends the drag when another window takes the mouse, since no button release would arrive here
    // then.
    case WM_CAPTURECHANGED:
        c.dragging = 0;
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const WORD code = HIWORD(wParam);
        // The fields are sorted out before the BN_CLICKED test, because their notifications carry
        // other codes.
        if (id == COLOR_HUE || id == COLOR_SAT || id == COLOR_LUM || id == COLOR_RED ||
            id == COLOR_GREEN || id == COLOR_BLUE) {
            if (code == EN_CHANGE)
                FieldChanged(c, id);
            return 0;
        }
        if (code != BN_CLICKED)
            return 0;
        switch (id) {
        case kOk:
            Finish(c, true);
            break;
        case kCancel:
            Finish(c, false);
            break;
        case COLOR_MIX:
            OpenFull(c);
            break;
        case COLOR_ADD:
            AddCustom(c);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_CLOSE:
        // Not passed on: the default handling would destroy the window itself, whereas here the
        // loop in ChooseColorW does that.
        Finish(c, false);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterChooserClass() {
    detail::RegisterControlClass(kColorChooserClass, CS_DBLCLKS, ChooserProc, IDC_ARROW);
}

// Tab and Shift+Tab walk the controls that take the keyboard.
void MoveFocus(HWND dialog, bool back) {
    std::vector<HWND> stops;
    for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if ((detail::Style(child) & WS_TABSTOP) && ::IsWindowVisible(child) &&
            ::IsWindowEnabled(child))
            stops.push_back(child);
    if (stops.empty())
        return;
    HWND focus = ::GetFocus();
    auto it = std::find(stops.begin(), stops.end(), focus);
    // When the focus is on none of the stops, -1 makes Tab go to the first and Shift+Tab to the
    // last.
    std::ptrdiff_t index = it == stops.end() ? -1 : it - stops.begin();
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    // Wraps at both ends: with three stops, forward from 2 gives 0 and back from 0 gives 2.
    index = back ? (index <= 0 ? n - 1 : index - 1) : (index + 1) % n;
    ::SetFocus(stops[static_cast<std::size_t>(index)]);
}

// Keys the chooser answers before the control with the focus sees them.
bool DialogKey(Chooser& c, const MSG& msg) {
    if (msg.message != WM_KEYDOWN)
        return false;
    switch (msg.wParam) {
    case VK_ESCAPE:
        Finish(c, false);
        return true;
    case VK_RETURN: {
        HWND focus = ::GetFocus();
        // Enter presses the focused button if it is Cancel, the mix or the add button. From a
        // number field, or with the focus elsewhere, it counts as OK.
        const int id = focus != nullptr && ::GetParent(focus) == c.hwnd
                           ? static_cast<int>(::GetWindowLongPtrW(focus, GWLP_ID))
                           : kOk;
        if (id == kCancel)
            Finish(c, false);
        else if (id == COLOR_MIX)
            OpenFull(c);
        else if (id == COLOR_ADD)
            AddCustom(c);
        else
            Finish(c, true);
        return true;
    }
    case VK_TAB:
        MoveFocus(c.hwnd, host::IsKeyDown(VK_SHIFT));
        return true;
    default:
        return false;
    }
}

} // namespace

// Converts with integers, rounding to nearest. RGB(255, 128, 64) has maximum 255 and minimum 64:
// luminance (319 * 240 + 255) / 510 = 150, saturation 240, and hue 40 - 27 = 13.
Hsl ToHsl(COLORREF color) {
    const int r = GetRValue(color);
    const int g = GetGValue(color);
    const int b = GetBValue(color);
    const int maximum = std::max({r, g, b});
    const int minimum = std::min({r, g, b});
    Hsl hsl;
    hsl.luminance = ((maximum + minimum) * kScale + 255) / (2 * 255);
    // Leaving here for greys also keeps the divisions below from meeting zero: past this point
    // delta is positive, and so are both saturation divisors.
    if (maximum == minimum) {
        hsl.saturation = 0;
        hsl.hue = 160; // grey: the hue Windows shows for it
        return hsl;
    }
    const int delta = maximum - minimum;
    if (hsl.luminance <= kScale / 2)
        hsl.saturation = (delta * kScale + (maximum + minimum) / 2) / (maximum + minimum);
    else
        hsl.saturation =
            (delta * kScale + (2 * 255 - maximum - minimum) / 2) / (2 * 255 - maximum - minimum);
    // How far each channel lies below the maximum, scaled so that the full delta is 40, one sixth
    // of the circle.
    const int rd = ((maximum - r) * (kScale / 6) + delta / 2) / delta;
    const int gd = ((maximum - g) * (kScale / 6) + delta / 2) / delta;
    const int bd = ((maximum - b) * (kScale / 6) + delta / 2) / delta;
    int hue = 0;
    // The largest channel picks the third of the circle: red around 0, green around 80, blue
    // around 160.
    if (r == maximum)
        hue = bd - gd;
    else if (g == maximum)
        hue = kScale / 3 + rd - bd;
    else
        hue = (2 * kScale) / 3 + gd - rd;
    // Reds that lean to blue come out negative: RGB(255, 0, 128) gives 20 - 40 = -20, which
    // becomes 220.
    if (hue < 0)
        hue += kScale;
    if (hue >= kScale)
        hue -= kScale;
    hsl.hue = std::min(hue, kHueMax);
    return hsl;
}

// Accepts values outside the scale by clamping them. Hue 0, saturation 240, luminance 120 gives m2
// = 240 and m1 = 0, hence RGB(255, 0, 0).
COLORREF FromHsl(const Hsl& hsl) {
    const int lum = std::clamp(hsl.luminance, 0, kScale);
    const int sat = std::clamp(hsl.saturation, 0, kScale);
    const int hue = std::clamp(hsl.hue, 0, kHueMax);
    if (sat == 0) {
        const auto v = static_cast<BYTE>((lum * 255 + kScale / 2) / kScale);
        return RGB(v, v, v);
    }
    // m2 is the level of the strongest channel and m1 that of the weakest; their mean is the
    // luminance.
    const int m2 = lum <= kScale / 2 ? (lum * (kScale + sat) + kScale / 2) / kScale
                                     : lum + sat - (lum * sat + kScale / 2) / kScale;
    const int m1 = 2 * lum - m2;
    auto channel = [&](int h) {
        return static_cast<BYTE>(
            std::clamp((HueToValue(m1, m2, h) * 255 + kScale / 2) / kScale, 0, 255));
    };
    // Red, green and blue read the same curve one third of the circle apart.
    return RGB(channel(hue + kScale / 3), channel(hue), channel(hue - kScale / 3));
}

// Answers an empty rectangle for a window without chooser state and for an unknown area number.
RECT ColorChooserArea(HWND chooser, int area) {
    auto state = StateOfChooser(chooser);
    if (!state)
        return RECT{};
    if (area >= 0 && area < 64)
        return SwatchRect(area);
    if (!state->full)
        return RECT{};
    if (area == -1)
        return kSpectrum;
    if (area == -2)
        return kLumBar;
    return RECT{};
}

} // namespace zk3x::controls

BOOL ChooseColorW(LPCHOOSECOLORW choose) {
    using namespace zk3x::controls;
    if (choose == nullptr || choose->lStructSize < sizeof(CHOOSECOLORW) ||
        choose->lpCustColors == nullptr)
        return FALSE;
    EnsureStandardControls();
    RegisterChooserClass();
    HWND owner = choose->hwndOwner;
    // An owner handle that is no longer a window is treated as no owner.
    if (owner != nullptr && !::IsWindow(owner))
        owner = nullptr;
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_DLGMODALFRAME;
    HWND hwnd = ::CreateWindowExW(exStyle, kColorChooserClass, kColorChooserTitle, style, 0, 0, 10,
                                  10, owner, nullptr, nullptr, nullptr);
    if (hwnd == nullptr)
        return FALSE;
    auto state = StateOfChooser(hwnd);
    Chooser& c = *state;
    c.font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    for (std::size_t i = 0; i < 16; ++i)
        c.custom[i] = choose->lpCustColors[i];
    c.preventFull = (choose->Flags & CC_PREVENTFULLOPEN) != 0;
    // CC_PREVENTFULLOPEN wins when both flags are given.
    c.full = (choose->Flags & CC_FULLOPEN) != 0 && !c.preventFull;
    BuildControls(c);
    ResizeFor(c);
    const COLORREF initial = (choose->Flags & CC_RGBINIT) ? choose->rgbResult : RGB(0, 0, 0);
    // Comes after BuildControls, because it writes the colour into the fields.
    SetColor(c, initial);
    // Marks the first swatch of the initial colour. RGB(64, 0, 64) stands in the basic table
    // twice, at 38 and 46, and gets 38. Without a match nothing is marked.
    for (int i = 0; i < 64; ++i)
        if (SwatchColor(c, i) == c.color) {
            c.selected = i;
            break;
        }

    // Centred on the owner, or on the screen.
    RECT window{};
    ::GetWindowRect(hwnd, &window);
    RECT around{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (owner != nullptr)
        ::GetWindowRect(owner, &around);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    // For an owner from 100 to 900 and a window 230 wide, x is 100 + (800 - 230) / 2 = 385. The
    // lower limit 0 keeps the caption reachable when the owner is smaller or partly off screen.
    const int x = std::max<LONG>(0, around.left + (around.right - around.left - width) / 2);
    const int y = std::max<LONG>(0, around.top + (around.bottom - around.top - height) / 2);
    ::SetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE);

    // Remembered so that an owner that was disabled before the call stays disabled after it.
    const bool ownerWasEnabled = owner != nullptr && ::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        ::EnableWindow(owner, FALSE);
    ::ShowWindow(hwnd, SW_SHOW);
    if (HWND okButton = Item(hwnd, 1))
        ::SetFocus(okButton);

    MSG msg{};
    detail::ModalMessages messages;
    // The window test ends the loop if something other than Finish destroys the window; done is
    // then false and the call counts as cancelled.
    while (!c.done && ::IsWindow(hwnd)) {
        if (!messages.Next(msg))
            break;
        // Only messages for the chooser and its children go through DialogKey; those for other
        // windows are dispatched as usual.
        const bool ours = msg.hwnd == hwnd || (msg.hwnd != nullptr && ::IsChild(hwnd, msg.hwnd));
        if (ours && DialogKey(c, msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    const bool ok = c.done && c.ok;
    if (ok) {
        choose->rgbResult = c.color;
        for (std::size_t i = 0; i < 16; ++i)
            choose->lpCustColors[i] = c.custom[i];
    }
    // The owner is enabled before the chooser goes away. In the other order Windows would find it
    // disabled and could activate a window of another program.
    if (ownerWasEnabled)
        ::EnableWindow(owner, TRUE);
    if (::IsWindow(hwnd))
        ::DestroyWindow(hwnd);
    if (owner != nullptr && ::IsWindow(owner))
        ::SetActiveWindow(owner);
    return ok ? TRUE : FALSE;
}
