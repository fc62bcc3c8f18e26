#include "tools/asio-artwork/artwork.h"

#include "platform/ui/gdi/owned.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/dialog_units.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace zk3x::artwork {

namespace {

using gdi::Owned;

// A 32-bit top-down picture with a memory context drawing into it.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        if (width <= 0 || height <= 0)
            throw std::invalid_argument("empty picture");
        dc_ = Owned<HDC>(CreateCompatibleDC(nullptr));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bitmap_ =
            Owned<HBITMAP>(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!dc_ || !bitmap_ || bits == nullptr)
            throw std::runtime_error("can't make a picture to draw into");
        bits_ = static_cast<std::uint32_t*>(bits);
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() { SelectObject(dc_.Get(), previous_); }

    HDC dc() const { return dc_.Get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    std::uint32_t& at(int x, int y) { return bits_[static_cast<std::size_t>(y) * width_ + x]; }

    // The pixels; with `opaque` every alpha becomes 255 (drawing calls leave
    // alpha as they like).
    Image Take(bool opaque) const {
        Image image{width_, height_, std::vector<std::uint32_t>(bits_, bits_ + width_ * height_)};
        if (opaque)
            for (auto& p : image.pixels)
                p |= 0xFF000000u;
        return image;
    }

private:
    int width_, height_;
    Owned<HDC> dc_;
    Owned<HBITMAP> bitmap_;
    std::uint32_t* bits_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

struct Rgb {
    double r, g, b;
};

Rgb ToRgb(COLORREF c) {
    return Rgb{double(GetRValue(c)), double(GetGValue(c)), double(GetBValue(c))};
}
COLORREF ToColor(Rgb c) {
    auto ch = [](double v) { return static_cast<BYTE>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return RGB(ch(c.r), ch(c.g), ch(c.b));
}
Rgb Mix(Rgb a, Rgb b, double t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
double Smooth(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

COLOR16 Channel16(double v) {
    return static_cast<COLOR16>(std::lround(std::clamp(v, 0.0, 255.0) * 256.0));
}
// A vertex of colour c; with alpha below 1 the colour is premultiplied, as
// a per-pixel AlphaBlend source needs it.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF c, double alpha = 1.0) {
    const Rgb v = ToRgb(c);
    return TRIVERTEX{x,
                     y,
                     Channel16(v.r * alpha),
                     Channel16(v.g * alpha),
                     Channel16(v.b * alpha),
                     Channel16(255.0 * alpha)};
}

// Gouraud shading of a smooth colour field: a triangle mesh over the
// rectangle with the field's colour at every vertex. With cells of a few
// pixels the result can't be told from the field itself.
void ShadeField(HDC dc, const RECT& r, int cell, const std::function<COLORREF(int, int)>& field) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int columns = std::max(1, (w + cell - 1) / cell);
    const int rows = std::max(1, (h + cell - 1) / cell);
    std::vector<TRIVERTEX> vertices;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i) {
            const LONG x = r.left + std::min(w, i * cell);
            const LONG y = r.top + std::min(h, j * cell);
            vertices.push_back(Vertex(x, y, field(x, y)));
        }
    }
    std::vector<GRADIENT_TRIANGLE> mesh;
    auto index = [&](int i, int j) { return static_cast<ULONG>(j * (columns + 1) + i); };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            mesh.push_back({index(i, j), index(i + 1, j), index(i + 1, j + 1)});
            mesh.push_back({index(i, j), index(i + 1, j + 1), index(i, j + 1)});
        }
    }
    GradientFill(dc, vertices.data(), static_cast<ULONG>(vertices.size()), mesh.data(),
                 static_cast<ULONG>(mesh.size()), GRADIENT_FILL_TRIANGLE);
}

// A horizontal line from x0 to x1 (exclusive) on row y, `height` rows,
// that fades in from its ends over `fade` pixels, drawn into a premultiplied
// overlay.
void FadingLine(HDC overlay, int x0, int x1, int y, int height, COLORREF c, double alpha,
                int fade) {
    fade = std::max(1, std::min(fade, (x1 - x0) / 2));
    TRIVERTEX v[6] = {Vertex(x0, y, c, 0.0),          Vertex(x0 + fade, y + height, c, alpha),
                      Vertex(x0 + fade, y, c, alpha), Vertex(x1 - fade, y + height, c, alpha),
                      Vertex(x1 - fade, y, c, alpha), Vertex(x1, y + height, c, 0.0)};
    GRADIENT_RECT mesh[3] = {{0, 1}, {2, 3}, {4, 5}};
    GradientFill(overlay, v, 6, mesh, 3, GRADIENT_FILL_RECT_H);
}

void BlendOver(const Canvas& dest, const Canvas& overlay) {
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dest.dc(), 0, 0, dest.width(), dest.height(), overlay.dc(), 0, 0, overlay.width(),
               overlay.height(), blend);
}

RECT Shrunk(RECT r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Averages blocks of k x k pixels: colour weighted by coverage, alpha the
// mean coverage.
Image Downsample(const Image& colour, const Image& cover, int k) {
    Image out{colour.width / k, colour.height / k, {}};
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < k; ++j) {
                for (int i = 0; i < k; ++i) {
                    const std::uint32_t p = colour.At(x * k + i, y * k + j);
                    const double w = (cover.At(x * k + i, y * k + j) & 0xFF) / 255.0;
                    r += ((p >> 16) & 0xFF) * w;
                    g += ((p >> 8) & 0xFF) * w;
                    b += (p & 0xFF) * w;
                    a += w;
                }
            }
            std::uint32_t pixel = 0;
            if (a > 0) {
                auto ch = [](double v) {
                    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
                };
                pixel = (ch(255.0 * a / (k * k)) << 24) | (ch(r / a) << 16) | (ch(g / a) << 8) |
                        ch(b / a);
            }
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = pixel;
        }
    }
    return out;
}

} // namespace

int BackgroundWidth() {
    return shell::DialogXToPixels(136);
}
int BackgroundHeight() {
    return shell::DialogYToPixels(85);
}

COLORREF ScaleColor(COLORREF color, double factor) {
    int c[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    int excess = 0;
    for (int& v : c) {
        v = static_cast<std::uint16_t>(v * factor + 0.5);
        excess += std::max(0, v - 255);
    }
    for (int& v : c)
        v = std::min(255, v + excess / 3);
    return RGB(static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]), static_cast<BYTE>(c[2]));
}

const PanelColors& Colors() {
    static const PanelColors colors = [] {
        const COLORREF back = 0x413938, lum = 0x8E6F33, text = 0xFFFFFF;
        return PanelColors{back,
                           ScaleColor(back, 1.7),
                           ScaleColor(back, 0.5),
                           lum,
                           ScaleColor(lum, 0.5),
                           ScaleColor(lum, 1.5),
                           ScaleColor(lum, 3.0),
                           text,
                           ScaleColor(text, 0.5),
                           0xFFC42F,
                           0x000000};
    }();
    return colors;
}

Image DrawBackground(int width, int height) {
    const PanelColors& k = Colors();
    Canvas canvas(width, height);

    // The body: the panel's slate, a little lighter towards the top left,
    // where the kit lights its controls from, and settling into the dark
    // shade towards the bottom right.
    const Rgb top = Mix(ToRgb(k.back), ToRgb(k.backLight), 0.38);
    const Rgb bottom = Mix(ToRgb(k.backDark), ToRgb(k.back), 0.30);
    const Rgb glow = Mix(ToRgb(k.back), ToRgb(k.backLight), 0.62);
    const double lx = width * 0.18, ly = -height * 0.10;
    const double reach = std::hypot(width * 0.62, height * 0.72);
    ShadeField(canvas.dc(), RECT{0, 0, width, height}, 6, [&](int x, int y) {
        const double v = double(y) / height;
        Rgb c = Mix(top, bottom, Smooth(v * 0.95 + 0.05));
        const double d = std::hypot(x - lx, y - ly) / reach;
        c = Mix(c, glow, 0.55 * std::exp(-d * d * 2.2));
        // A soft fall-off along the right and bottom edges frames the panel.
        const double edge =
            std::max(Smooth((double(x) / width - 0.82) / 0.18), Smooth((v - 0.86) / 0.14));
        return ToColor(Mix(c, ToRgb(k.backDark), 0.35 * edge));
    });

    Canvas overlay(width, height);
    // A lit edge under the caption and a steel-blue hairline in the panel's
    // own blue, both fading out to the right.
    FadingLine(overlay.dc(), 0, width, 0, 1, k.backLight, 0.55, width / 3);
    FadingLine(overlay.dc(), 0, width * 3 / 4, 1, 1, k.lum, 0.45, width / 4);
    // An engraved rule between the latency group and the buttons.
    const RECT group = shell::DialogRectToPixels(7, 7, 115, 48);
    const RECT ok = shell::DialogRectToPixels(7, 66, 50, 14);
    const RECT cancel = shell::DialogRectToPixels(73, 66, 50, 14);
    // Inside the latency group the panel sinks a little: a recess, darkest
    // under its top edge, that the group's engraved frame closes.
    {
        const RECT in = Shrunk(group, 1);
        const int shade = std::min(10, (in.bottom - in.top) / 4);
        TRIVERTEX v[4] = {Vertex(in.left, in.top, k.backDark, 0.42),
                          Vertex(in.right, in.top + shade, k.backDark, 0.22),
                          Vertex(in.left, in.top + shade, k.backDark, 0.22),
                          Vertex(in.right, in.bottom, k.backDark, 0.14)};
        GRADIENT_RECT mesh[2] = {{0, 1}, {2, 3}};
        GradientFill(overlay.dc(), v, 4, mesh, 2, GRADIENT_FILL_RECT_V);
    }
    // In the margin beside the group, a column of engraved slots like a
    // speaker grille: texture for the eye, nothing that looks operable.
    {
        const int x0 = (group.right + width) / 2 - 3, x1 = x0 + 7;
        const int pitch = 4;
        for (int y = group.top + 3; y + 2 <= group.bottom - 2; y += pitch) {
            FadingLine(overlay.dc(), x0, x1, y, 1, k.backDark, 0.70, 2);
            FadingLine(overlay.dc(), x0, x1, y + 1, 1, k.backLight, 0.30, 2);
        }
    }
    const int rule = (group.bottom + ok.top) / 2 - 1;
    FadingLine(overlay.dc(), group.left, cancel.right, rule, 1, k.backDark, 0.85, 24);
    FadingLine(overlay.dc(), group.left, cancel.right, rule + 1, 1, k.backLight, 0.45, 24);
    BlendOver(canvas, overlay);
    return canvas.Take(true);
}

Image DrawIcon(int size) {
    if (size < 8 || size > 256)
        throw std::invalid_argument("icon size out of range");
    const PanelColors& k = Colors();
    constexpr int kSuper = 4;
    const int n = size * kSuper;
    // Geometry in output pixels, scaled up for drawing.
    const int inset = size >= 24 ? 1 : 0;
    // The corner ellipse's diameter.
    const int radius = std::max(6, size * 3 / 8) * kSuper;
    const RECT tile{inset * kSuper, inset * kSuper, n - inset * kSuper, n - inset * kSuper};

    Canvas colour(n, n);
    Canvas cover(n, n);
    {
        // Coverage of the rounded tile: white on black.
        Owned<HBRUSH> white(CreateSolidBrush(RGB(255, 255, 255)));
        Owned<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
        const HGDIOBJ oldBrush = SelectObject(cover.dc(), white.Get());
        const HGDIOBJ oldPen = SelectObject(cover.dc(), pen.Get());
        RoundRect(cover.dc(), tile.left, tile.top, tile.right, tile.bottom, radius, radius);
        SelectObject(cover.dc(), oldPen);
        SelectObject(cover.dc(), oldBrush);
    }

    // The tile: the panel's slate, lit from the top, with a dark rim and a
    // light inner edge along the top.
    {
        Owned<HBRUSH> rim(CreateSolidBrush(k.backDark));
        const RECT all{0, 0, n, n};
        FillRect(colour.dc(), &all, rim.Get());
        const int edge = kSuper; // one output pixel
        const RECT face = Shrunk(tile, edge);
        TRIVERTEX v[2] = {
            Vertex(face.left, face.top, ToColor(Mix(ToRgb(k.back), ToRgb(k.backLight), 0.8))),
            Vertex(face.right, face.bottom, ToColor(Mix(ToRgb(k.backDark), ToRgb(k.back), 0.5)))};
        GRADIENT_RECT mesh{0, 1};
        // Rounded inside: draw the face through a rounded clip.
        Owned<HRGN> clip(CreateRoundRectRgn(face.left, face.top, face.right + 1, face.bottom + 1,
                                            radius - edge, radius - edge));
        SelectClipRgn(colour.dc(), clip.Get());
        GradientFill(colour.dc(), v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
        // The light edge along the top of the face.
        TRIVERTEX hl[2] = {Vertex(face.left, face.top, k.backLight),
                           Vertex(face.right, face.top + edge,
                                  ToColor(Mix(ToRgb(k.backLight), ToRgb(k.back), 0.3)))};
        GradientFill(colour.dc(), hl, 2, &mesh, 1, GRADIENT_FILL_RECT_H);
        SelectClipRgn(colour.dc(), nullptr);
    }

    // Four bars rising left to right: buffers growing, in the panel's blue
    // turning to its bright peak colour at the top.
    struct Bars {
        int left, width, gap, base;
        int heights[4];
    };
    const Bars bars =
        size >= 24 ? Bars{5, 4, 2, 25, {7, 11, 15, 19}} : Bars{2, 2, 1, 13, {3, 5, 7, 9}};
    const double s = size >= 24 ? size / 32.0 : size / 16.0;
    for (int i = 0; i < 4; ++i) {
        const int x0 = static_cast<int>(std::lround((bars.left + i * (bars.width + bars.gap)) * s));
        const int x1 = x0 + static_cast<int>(std::lround(bars.width * s));
        const int y1 = static_cast<int>(std::lround(bars.base * s));
        const int y0 = y1 - static_cast<int>(std::lround(bars.heights[i] * s));
        TRIVERTEX v[2] = {Vertex(x0 * kSuper, y0 * kSuper, k.peakHigh),
                          Vertex(x1 * kSuper, y1 * kSuper, k.lum)};
        GRADIENT_RECT mesh{0, 1};
        GradientFill(colour.dc(), v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
    }
    return Downsample(colour.Take(false), cover.Take(false), kSuper);
}

std::vector<ControlPlace> TemplateControls() {
    using K = ControlPlace::Kind;
    RECT combo = shell::DialogRectToPixels(21, 17, 85, 92);
    // A closed drop-down list shows its selection field only.
    combo.bottom = combo.top + shell::DialogYToPixels(13);
    return {
        {K::GroupBox, shell::DialogRectToPixels(7, 7, 115, 48), L"Asio Latency"},
        {K::ComboBox, combo, L"5.6 ms"},
        {K::Static, shell::DialogRectToPixels(21, 37, 83, 10), L"Buffer: 256 Samples"},
        {K::DefaultButton, shell::DialogRectToPixels(7, 66, 50, 14), L"OK"},
        {K::PushButton, shell::DialogRectToPixels(73, 66, 50, 14), L"CANCEL"},
    };
}

} // namespace zk3x::artwork
