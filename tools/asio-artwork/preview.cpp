// The designer's preview: the background with the dialog's controls roughly
// as the skin kit paints them over it, so that the picture is judged where it
// will be seen.
#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "tools/asio-artwork/artwork.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace zk3x::artwork {

namespace {

using gdi::Owned;

// A memory context with its bitmap selected for the whole lifetime of the object. Not copying
// pixels out until Take lets GDI calls through dc() and the pixel loops in Put work on the same
// picture.
class Sheet {
public:
    Sheet(int width, int height)
        : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateCompatibleBitmap(nullptr, width, height)),
          width_(width), height_(height) {
        if (!dc_ || !bitmap_)
            throw std::runtime_error("can't make the preview picture");
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
    }
    // Puts the old bitmap back before the members are released, because GDI won't delete a bitmap
    // that is still selected into a context.
    ~Sheet() { SelectObject(dc_.Get(), previous_); }
    HDC dc() const { return dc_.Get(); }

    // Blends straight alpha over what is already there, so the order of Put calls matters. The
    // position is in logical coordinates and therefore moves with the viewport origin.
    void Put(const Image& image, int x, int y) {
        for (int j = 0; j < image.height; ++j) {
            for (int i = 0; i < image.width; ++i) {
                const std::uint32_t p = image.At(i, j);
                const unsigned a = p >> 24;
                const COLORREF under = GetPixel(dc(), x + i, y + j);
                auto ch = [&](unsigned src, unsigned dst) {
                    // Adding 127 rounds to nearest: source 200 over 100 at alpha 128 gives 38427 /
                    // 255 = 150. Alpha 255 yields the source exactly and alpha 0 the destination.
                    return static_cast<BYTE>((src * a + dst * (255 - a) + 127) / 255);
                };
                SetPixelV(dc(), x + i, y + j,
                          RGB(ch((p >> 16) & 0xFF, GetRValue(under)),
                              ch((p >> 8) & 0xFF, GetGValue(under)),
                              ch(p & 0xFF, GetBValue(under))));
            }
        }
    }

    // Enlarges without smoothing: at scale 3 the pixel (2, 1) fills columns 6 to 8 of rows 3 to 5.
    // Reads through GetPixel, so the viewport origin has to be back at (0, 0) by then.
    Image Take(int scale) const {
        Image out{width_ * scale, height_ * scale, {}};
        out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const COLORREF c = GetPixel(dc(), x, y);
                // COLORREF keeps red in the low byte, so the channels are reordered for Image and
                // the alpha is set to opaque.
                const std::uint32_t p =
                    0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
                for (int j = 0; j < scale; ++j)
                    for (int i = 0; i < scale; ++i)
                        out.pixels[static_cast<std::size_t>(y * scale + j) * out.width + x * scale +
                                   i] = p;
            }
        }
        return out;
    }

private:
    Owned<HDC> dc_;
    Owned<HBITMAP> bitmap_;
    int width_, height_;
    HGDIOBJ previous_ = nullptr;
};

void Fill(HDC dc, const RECT& r, COLORREF c) {
    Owned<HBRUSH> brush(CreateSolidBrush(c));
    FillRect(dc, &r, brush.Get());
}

// A one-pixel frame inside the rectangle, `a` on the top and left, `b` on the right and bottom.
// The strips of `a` stop one pixel short, so the top right and bottom left corners belong to `b`.
// A light `a` with a dark `b` looks raised; swapping them looks sunken.
void Ring(HDC dc, const RECT& r, COLORREF a, COLORREF b) {
    Fill(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, a);
    Fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, a);
    Fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, b);
    Fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, b);
}

RECT Shrunk(RECT r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// GradientFill takes 16-bit channels with the 8-bit value in the high byte, so 0x8E becomes
// 0x8E00.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF c) {
    return TRIVERTEX{x,
                     y,
                     static_cast<COLOR16>(GetRValue(c) << 8),
                     static_cast<COLOR16>(GetGValue(c) << 8),
                     static_cast<COLOR16>(GetBValue(c) << 8),
                     0};
}

// The kit's radial face: brightest at the light point (relative to the
// rectangle), the rim colour by distance towards the corners and middles.
void KitGradient(HDC dc, const RECT& r, COLORREF outer, COLORREF centre, POINT light) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    // Turns the relative light point into an absolute one and holds it two pixels inside the
    // edges, so a light outside the control still leaves the fan's centre within it.
    light.x = std::clamp<LONG>(light.x + r.left, r.left + 2, r.right - 2);
    light.y = std::clamp<LONG>(light.y + r.top, r.top + 2, r.bottom - 2);
    // Corners and edge middles in clockwise order; the fan below joins neighbours in this list, so
    // the order must stay.
    const POINT rim[8] = {{r.left, r.top},     {r.left + w / 2, r.top},
                          {r.right, r.top},    {r.right, r.top + h / 2},
                          {r.right, r.bottom}, {r.left + w / 2, r.bottom},
                          {r.left, r.bottom},  {r.left, r.top + h / 2}};
    // Half the diagonal is the distance at which the outer colour is reached in full. For 30 x 40
    // lit in the middle it is 25: corners get d = 1, the top middle 20 / 25 = 0.8 and the left
    // middle 0.6.
    const double half = std::hypot(w, h) / 2;
    TRIVERTEX v[9];
    for (int i = 0; i < 8; ++i) {
        const double d = std::min(1.0, std::hypot(rim[i].x - light.x, rim[i].y - light.y) / half);
        auto ch = [&](BYTE o, BYTE c) { return static_cast<BYTE>(o * d + c * (1 - d)); };
        v[i] = Vertex(rim[i].x, rim[i].y,
                      RGB(ch(GetRValue(outer), GetRValue(centre)),
                          ch(GetGValue(outer), GetGValue(centre)),
                          ch(GetBValue(outer), GetBValue(centre))));
    }
    v[8] = Vertex(light.x, light.y, centre);
    GRADIENT_TRIANGLE fan[8];
    // Each triangle joins the centre, vertex 8, to two neighbouring rim points; the modulo closes
    // the fan with {8, 7, 0}.
    for (ULONG i = 0; i < 8; ++i)
        fan[i] = {8, i, (i + 1) % 8};
    GradientFill(dc, v, 9, fan, 8, GRADIENT_FILL_TRIANGLE);
}

// The light point a child gets from a dialog lit at (0, 0).
POINT ChildLight(const RECT& r, int dialogWidth, int dialogHeight) {
    // The result is relative to the child, as KitGradient expects. A child from 100 to 200 in a
    // dialog 400 wide has cx = 150, so x = 150 - 37 - 100 = 13. Children further right get
    // smaller, even negative values, which KitGradient clamps.
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    return POINT{cx - (r.right - r.left) * cx / dialogWidth - r.left,
                 cy - (r.bottom - r.top) * cy / dialogHeight - r.top};
}

// Uses the font and background mode already selected in the context. DT_NOPREFIX makes an
// ampersand print as itself.
void Text(HDC dc, const std::wstring& text, RECT r, COLORREF c, UINT format) {
    SetTextColor(dc, c);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_NOPREFIX);
}

// Coordinates are relative to the client area, so the caller moves the viewport origin there
// first. The dialog's size serves only to place the light.
void DrawControl(HDC dc, const ControlPlace& place, int dialogWidth, int dialogHeight) {
    const PanelColors& k = Colors();
    const RECT& r = place.rect;
    const POINT light = ChildLight(r, dialogWidth, dialogHeight);
    const std::wstring text = place.text;
    switch (place.kind) {
    case ControlPlace::Kind::GroupBox: {
        // Only the frame is drawn, so the background's recess stays visible inside it.
        Ring(dc, r, k.backDark, k.backLight);
        RECT t{r.left + 4, r.top + 1, r.right - 4, r.bottom - 1};
        // The dark copy, one pixel down and right, goes first so that the white text lies on top
        // of its shadow.
        Text(dc, text, RECT{t.left + 1, t.top + 1, t.right + 1, t.bottom + 1}, k.backDark,
             DT_SINGLELINE | DT_TOP);
        Text(dc, text, t, k.text, DT_SINGLELINE | DT_TOP);
        break;
    }
    case ControlPlace::Kind::ComboBox: {
        // Painted from the outside in: the face first, then the frames and the arrow button over
        // it.
        KitGradient(dc, r, k.backDark, k.back, light);
        const int edge = 2;
        RECT in = Shrunk(r, 1);
        Ring(dc, in, k.backLight, k.backDark);
        in = Shrunk(in, 1);
        const int arrow = 17;
        RECT textPart{in.left, in.top, in.right - arrow, in.bottom};
        Ring(dc, textPart, k.backLight, k.backDark);
        RECT button{textPart.right, in.top, in.right, in.bottom};
        // Two nested rings take the 17-pixel button down to 13, and the inset below leaves 9 for
        // the blue face.
        for (int i = 0; i < edge; ++i) {
            Ring(dc, button, k.backLight, k.backDark);
            button = Shrunk(button, 1);
        }
        Fill(dc, button, k.back);
        const RECT inner = Shrunk(button, 2);
        // This face is lit from its own middle instead of from the dialog's corner.
        KitGradient(dc, inner, k.lumDark, k.lum,
                    POINT{(inner.right - inner.left) / 2, (inner.bottom - inner.top) / 2});
        Ring(dc, r, k.backDark, k.backLight);
        Text(dc, text, Shrunk(textPart, 1), k.text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        break;
    }
    case ControlPlace::Kind::Static: {
        KitGradient(dc, r, k.lumDark, k.lum, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
        Ring(dc, r, k.backLight, k.backDark);
        Text(dc, text, RECT{r.left + 4, r.top + 2, r.right - 4, r.bottom - 2}, k.lumLighter,
             DT_END_ELLIPSIS);
        break;
    }
    case ControlPlace::Kind::PushButton:
    case ControlPlace::Kind::DefaultButton: {
        KitGradient(dc, r, k.backDark, k.back, light);
        // The default button has the focus when the dialog opens.
        if (place.kind == ControlPlace::Kind::DefaultButton)
            Ring(dc, r, k.lumLighter, k.lum);
        else
            Ring(dc, r, k.backLight, k.backDark);
        Ring(dc, Shrunk(r, 1), k.backLight, k.backDark);
        Text(dc, text, RECT{r.left + 4, r.top + 1, r.right - 4, r.bottom - 1}, k.text,
             DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        break;
    }
    }
}

} // namespace

// Paints back to front on one sheet: backdrop, window frame, caption, background, controls, then
// the loose icons. Throws when the scale is outside 1 to 8.
Image DrawPreview(int scale, bool bare) {
    if (scale < 1 || scale > 8)
        throw std::invalid_argument("preview scale out of range");
    const int w = BackgroundWidth(), h = BackgroundHeight();
    const int caption = 20, margin = 12, border = 1;
    const Image icon32 = DrawIcon(32);
    const Image icon16 = DrawIcon(16);
    // Three margins, two borders and the 32-pixel icon add 70 to the background's width, so 204
    // becomes 274.
    const int sheetW = margin + w + 2 * border + margin + 32 + margin;
    const int sheetH = margin + caption + h + 2 * border + margin;
    Sheet sheet(sheetW, sheetH);
    HDC dc = sheet.dc();
    Fill(dc, RECT{0, 0, sheetW, sheetH}, RGB(176, 180, 186));

    // A plain caption bar as a window manager might draw it.
    const int x0 = margin, y0 = margin;
    // The dark block covers the whole window; what the caption and the background leave uncovered
    // remains as its border.
    Fill(dc, RECT{x0, y0, x0 + w + 2 * border, y0 + caption + h + 2 * border}, RGB(24, 24, 28));
    Fill(dc, RECT{x0 + border, y0 + border, x0 + border + w, y0 + caption}, RGB(44, 45, 52));
    sheet.Put(icon16, x0 + border + 3, y0 + (caption - 16) / 2);
    Owned<HFONT> font(CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                  ANTIALIASED_QUALITY, 0, L"MS Shell Dlg"));
    // The old font is kept so that this one can be deselected before its owner deletes it.
    const HGDIOBJ oldFont = SelectObject(dc, font.Get());
    // Without this, each text would be drawn on a filled box hiding the gradients beneath.
    SetBkMode(dc, TRANSPARENT);
    Text(dc, L"ZK31/ZK32 ASIO", RECT{x0 + 24, y0 + border, x0 + w, y0 + caption},
         RGB(220, 222, 228), DT_SINGLELINE | DT_VCENTER);

    // The client area: the background, then the controls over it.
    const int cx = x0 + border, cy = y0 + caption;
    const Image background = DrawBackground(w, h);
    sheet.Put(background, cx, cy);
    // TemplateControls gives places relative to the client area; moving the origin lets them be
    // drawn unchanged.
    SetViewportOrgEx(dc, cx, cy, nullptr);
    if (!bare)
        for (const auto& place : TemplateControls())
            DrawControl(dc, place, w, h);
    // Put and Take below use sheet coordinates, so the origin must go back first.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SelectObject(dc, oldFont);

    // The icon's two sizes beside the dialog.
    const int ix = x0 + w + 2 * border + margin;
    sheet.Put(icon32, ix, cy);
    // Eight pixels in, which centres the 16-pixel icon under the 32-pixel one.
    sheet.Put(icon16, ix + 8, cy + 32 + margin);
    return sheet.Take(scale);
}

} // namespace zk3x::artwork
