#include "tools/panel-artwork/panel_artwork.h"

#include "platform/ui/shell/dialog_units.h"
#include "tools/panel-artwork/painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zk3x::artwork::panel {

namespace {

struct Palette {
    Rgb back, backLight, backDark, lum, lumLight, lumDark, peak, text, textDark;
};

const Palette& Skin() {
    static const Palette palette = [] {
        const PanelColors& k = Colors();
        return Palette{
            FromColorRef(k.back),     FromColorRef(k.backLight), FromColorRef(k.backDark),
            FromColorRef(k.lum),      FromColorRef(k.lumLight),  FromColorRef(k.lumDark),
            FromColorRef(k.peakHigh), FromColorRef(k.text),      FromColorRef(k.textDark)};
    }();
    return palette;
}

Rgb Add(Rgb c, double v) {
    return Rgb{c.r + v, c.g + v, c.b + v};
}

// Brushed dark metal in the skin's slate: lighter towards the top left where
// the kit lights its controls from, settling into the dark shade at the
// bottom right, with a fine horizontal grain and darkened edges.
Shader Metal(int width, int height, std::uint32_t seed) {
    const Palette& k = Skin();
    const Rgb top = Mix(k.back, k.backLight, 0.22);
    const Rgb bottom = Mix(k.backDark, k.back, 0.55);
    const Rgb glow = Mix(k.back, k.backLight, 0.45);
    return [=](double x, double y) {
        const double v = y / height;
        Rgb c = Mix(top, bottom, Smoothstep(0.0, 1.0, v));
        const double d = std::hypot((x - width * 0.2) / width, (y + height * 0.15) / height);
        c = Mix(c, glow, 0.5 * std::exp(-d * d * 3.0));
        const double edge =
            std::max({Smoothstep(0.9, 1.0, x / width), Smoothstep(0.1, 0.0, x / width) * 0.6,
                      Smoothstep(0.88, 1.0, v)});
        c = Mix(c, k.backDark, 0.4 * edge);
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        // Streaks run along rows: a row's grain changes slowly along x.
        const double streak = Grain(ix / 23, iy, seed) * 0.6 + Grain(ix / 7, iy, seed + 1) * 0.4;
        return Add(c, 1.6 * streak + 0.7 * Grain(ix, iy, seed + 2));
    };
}

// A groove cut into the metal along a shape: its upper edge in shadow, a
// lit rim below it.
void Engrave(Painter& p, const Shape& shape, double depth = 1.0) {
    const Palette& k = Skin();
    p.Fill([&](double x, double y) { return shape(x, y - 1.0); }, k.backLight, 0.45 * depth);
    p.Fill(shape, Mix(k.backDark, k.back, 0.3), 0.75 * depth);
}

// The product's name in straight strokes, like the lettering on the unit's
// front panel: Z, K, 3 and 2 in a box one unit high and 0.6 wide.
double WordmarkDistance(double x, double y, double left, double top, double height) {
    struct Stroke {
        double ax, ay, bx, by;
    };
    static const std::array<std::vector<Stroke>, 4> letters = {{
        {{0, 0, 0.6, 0}, {0.6, 0, 0, 1}, {0, 1, 0.6, 1}},
        {{0, 0, 0, 1}, {0.6, 0, 0.02, 0.58}, {0.22, 0.4, 0.6, 1}},
        {{0, 0, 0.6, 0}, {0.6, 0, 0.6, 1}, {0, 1, 0.6, 1}, {0.18, 0.5, 0.6, 0.5}},
        {{0, 0, 0.6, 0}, {0.6, 0, 0.6, 0.5}, {0.6, 0.5, 0, 0.5}, {0, 0.5, 0, 1}, {0, 1, 0.6, 1}},
    }};
    const double half = std::max(0.6, height * 0.07);
    double d = 1e9;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const double x0 = left + i * 0.95 * height;
        for (const Stroke& s : letters[i])
            d = std::min(d, SegmentDistance(x, y, x0 + s.ax * height, top + s.ay * height,
                                            x0 + s.bx * height, top + s.by * height, half));
    }
    return d;
}

double WordmarkWidth(double height) {
    return (3 * 0.95 + 0.6) * height;
}

// The panel's emblem: a rounded slate tile with three fader slots and their
// caps at different heights, drawn into a painter of `size` x `size`.
// Returns the tile's shape.
Shape PaintEmblem(Painter& p, int size) {
    const Palette& k = Skin();
    const double s = size;
    const double inset = size >= 24 ? 1.0 : 0.0;
    const double half = s / 2 - inset;
    const double radius = std::max(2.5, s * 0.19);
    Shape tile = [=](double x, double y) {
        return RoundRectDistance(x, y, s / 2, s / 2, half, half, radius);
    };
    p.Fill(tile, Scale(k.backDark, 0.8));
    const double rim = std::max(1.0, s / 32);
    Shape face = [=](double x, double y) { return tile(x, y) + rim; };
    const Rgb faceTop = Mix(k.back, k.backLight, 0.75), faceBottom = Mix(k.backDark, k.back, 0.6);
    p.Fill(face, [=](double, double y) { return Mix(faceTop, faceBottom, y / s); });
    // The lit edge along the top of the face.
    p.Fill([=](double x, double y) { return std::max(face(x, y), y - (s / 2 - half + rim * 2)); },
           k.backLight, 0.7);

    // Three slots with a cap each; the caps stand at different levels.
    const std::array<double, 3> levels = {0.62, 0.30, 0.48};
    const double slotTop = s * 0.22, slotBottom = s * 0.80;
    const double pitch = s * 0.25;
    const double slotHalf = std::max(0.5, s / 40);
    const double capHalfW = std::max(1.5, s * 0.085), capHalfH = std::max(1.0, s * 0.06);
    for (int i = 0; i < 3; ++i) {
        const double cx = s / 2 + (i - 1) * pitch;
        p.Fill(
            [=](double x, double y) {
                return SegmentDistance(x, y, cx, slotTop, cx, slotBottom, slotHalf);
            },
            Scale(k.backDark, 0.45));
        const double cy = slotTop + (slotBottom - slotTop) * levels[i];
        Shape cap = [=](double x, double y) {
            return RoundRectDistance(x, y, cx, cy, capHalfW, capHalfH, capHalfH * 0.5);
        };
        // The cap glows faintly over the face at larger sizes.
        if (size >= 32)
            p.Fill([=](double x, double y) { return cap(x, y) - s / 16; }, k.lumLight, 0.25,
                   s / 10);
        p.Fill(cap, [=](double, double y) {
            return Mix(Mix(k.peak, k.text, 0.35), k.lum,
                       Smoothstep(cy - capHalfH, cy + capHalfH, y));
        });
    }
    return tile;
}

} // namespace

int ScenesWidth() {
    return shell::DialogXToPixels(176);
}
int ScenesHeight() {
    return shell::DialogYToPixels(105);
}

Image DrawSheetBackground(int width, int height) {
    const Palette& k = Skin();
    Painter p(width, height, k.back);
    p.Shade(Metal(width, height, 32));
    // A lit edge along the top and the panel's blue as a hairline under it,
    // both fading out to the right.
    p.Fill([=](double x, double y) { return SegmentDistance(x, y, 0, 0.5, width, 0.5, 0.5); },
           [=](double x, double) { return Mix(k.backLight, k.back, x / width); }, 0.7);
    p.Fill([=](double x, double y) { return SegmentDistance(x, y, 0, 1.5, width * 0.7, 1.5, 0.5); },
           [=](double x, double) { return Mix(k.lum, k.back, x / (width * 0.7)); }, 0.6);

    // The name, raised a little from the plate at the top right beside the
    // tabs, over a short blue rule; the pages start below it.
    const double markHeight = 12, right = width - 16, top = 12;
    const double left = right - WordmarkWidth(markHeight);
    const Shape mark = [=](double x, double y) {
        return WordmarkDistance(x, y, left, top, markHeight);
    };
    p.Fill([=](double x, double y) { return mark(x - 1, y - 1); }, Scale(k.backDark, 0.7), 0.6);
    p.Fill(mark, [=](double, double y) {
        return Mix(Mix(k.backLight, k.lumLight, 0.25), k.back,
                   Smoothstep(top, top + markHeight, y));
    });
    p.Fill(
        [=](double x, double y) {
            return SegmentDistance(x, y, left - 90, top + markHeight + 5.5, right,
                                   top + markHeight + 5.5, 0.5);
        },
        [=](double x, double) { return Mix(k.back, k.lumLight, Smoothstep(left - 90, left, x)); },
        0.55);
    // Four small screws hold the plate in its corners.
    for (double cx : {7.0, width - 7.0}) {
        for (double cy : {7.0, height - 7.0}) {
            p.Fill([=](double x, double y) { return CircleDistance(x, y, cx, cy + 0.6, 3.2); },
                   k.backLight, 0.35);
            p.Fill([=](double x, double y) { return CircleDistance(x, y, cx, cy, 3.0); },
                   [=](double x, double y) {
                       return Mix(Mix(k.backLight, k.back, 0.3), k.backDark,
                                  Smoothstep(cy - 3, cy + 3, y + (x - cx) * 0.3));
                   });
            p.Fill(
                [=](double x, double y) {
                    return SegmentDistance(x, y, cx - 2, cy + 1.2, cx + 2, cy - 1.2, 0.45);
                },
                Scale(k.backDark, 0.7), 0.9);
        }
    }
    return p.Take();
}

Image DrawScenesBackground(int width, int height) {
    const Palette& k = Skin();
    Painter p(width, height, k.back);
    p.Shade(Metal(width, height, 135));
    p.Fill([=](double x, double y) { return SegmentDistance(x, y, 0, 0.5, width, 0.5, 0.5); },
           k.backLight, 0.5);
    // The name field and the list sit in a soft recess; an engraved rule
    // divides them from the column of buttons.
    const RECT edit = shell::DialogRectToPixels(4, 3, 109, 15);
    const RECT list = shell::DialogRectToPixels(4, 20, 109, 78);
    for (const RECT& r : {edit, list}) {
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double hw = (r.right - r.left) / 2.0, hh = (r.bottom - r.top) / 2.0;
        p.Fill(
            [=](double x, double y) {
                return RoundRectDistance(x, y, cx + 0.5, cy + 1, hw + 2, hh + 2, 3);
            },
            Scale(k.backDark, 0.6), 0.55, 4);
        p.Fill([=](double x,
                   double y) { return RoundRectDistance(x, y, cx, cy, hw + 1.5, hh + 1.5, 2); },
               k.lum, 0.35);
    }
    const double groove = (list.right + shell::DialogXToPixels(121)) / 2.0;
    Engrave(p, [=](double x, double y) {
        return SegmentDistance(x, y, groove, 8, groove, height - 8, 0.5);
    });
    return p.Take();
}

Image DrawKnob(bool enabled) {
    const Palette& k = Skin();
    const double w = kKnobWidth, h = kKnobHeight;
    // The corners show the page's slate, as the channel does around it.
    Painter p(kKnobWidth, kKnobHeight, Mix(k.backDark, k.back, 0.6));
    const Rgb light = enabled ? Mix(k.backLight, k.text, 0.25) : Mix(k.back, k.backLight, 0.4);
    const Rgb mid = enabled ? Mix(k.back, k.backLight, 0.35) : k.back;
    const Rgb dark = enabled ? Scale(k.backDark, 0.8) : Mix(k.backDark, k.back, 0.5);
    Shape body = [=](double x, double y) {
        return RoundRectDistance(x, y, w / 2, h / 2, w / 2 - 0.2, h / 2 - 0.2, 2.5);
    };
    p.Fill(body, Scale(k.backDark, 0.6));
    Shape face = [=](double x, double y) { return body(x, y) + 1; };
    // Two concave halves, each lit at its top and dark towards the middle,
    // as a cap's grip surfaces catch the light from above.
    p.Fill(face, [=](double, double y) {
        const double half = y < h / 2 ? y / (h / 2) : (y - h / 2) / (h / 2);
        return y < h / 2 ? Mix(light, dark, Smoothstep(0, 1, half) * 0.85)
                         : Mix(mid, dark, Smoothstep(0, 1, half));
    });
    // Grip ridges on both halves.
    for (int row : {4, 7, 10, 20, 23, 26}) {
        p.Fill([=](double x,
                   double y) { return SegmentDistance(x, y, 3, row + 0.5, w - 3, row + 0.5, 0.5); },
               Scale(k.backDark, 0.7), enabled ? 0.7 : 0.45);
        p.Fill([=](double x,
                   double y) { return SegmentDistance(x, y, 3, row + 1.5, w - 3, row + 1.5, 0.5); },
               light, enabled ? 0.45 : 0.25);
    }
    // The level mark across the middle: white in the panel's blue glow
    // while the fader works, a dull line when it doesn't.
    const double mark = std::floor(h / 2) + 0.5;
    if (enabled) {
        p.Fill([=](double x, double y) { return SegmentDistance(x, y, 2, mark, w - 2, mark, 1.0); },
               k.lumLight, 0.8, 1.5);
        p.Fill([=](double x,
                   double y) { return SegmentDistance(x, y, 1.5, mark, w - 1.5, mark, 0.5); },
               k.text);
    } else {
        p.Fill([=](double x, double y) { return SegmentDistance(x, y, 2, mark, w - 2, mark, 0.5); },
               k.textDark, 0.7);
    }
    // A lit rim along the top and the left.
    p.Fill([=](double x, double y) { return std::max(face(x, y), -(face(x, y) + 1)); },
           [=](double x, double y) { return x + y < w ? light : dark; }, enabled ? 0.5 : 0.3);
    return p.Take();
}

Image DrawSyncLamp(bool synced) {
    const Palette& k = Skin();
    const double c = kLampSize / 2.0;
    Painter p(kLampSize, kLampSize, k.back);
    Shape bezel = [=](double x, double y) { return CircleDistance(x, y, c, c, c - 0.3); };
    // The key stands where the bezel doesn't reach; its soft edge blends to
    // the page's slate, which lies under the lamp.
    p.Fill(bezel, [=](double, double y) { return Mix(k.backDark, k.backLight, y / kLampSize); });
    Shape lens = [=](double x, double y) { return CircleDistance(x, y, c, c, c - 1.6); };
    if (synced) {
        p.Fill(lens, [=](double x, double y) {
            const double d = std::hypot(x - c + 0.8, y - c + 0.8) / (c - 1.2);
            return Mix(Mix(k.text, k.peak, 0.35), Mix(k.peak, k.lum, 0.5), Smoothstep(0.1, 1.0, d));
        });
    } else {
        p.Fill(lens, [=](double x, double y) {
            const double d = std::hypot(x - c + 0.8, y - c + 0.8) / (c - 1.2);
            return Mix(Mix(k.lumDark, k.back, 0.4), Scale(k.backDark, 0.6),
                       Smoothstep(0.0, 1.0, d));
        });
        p.Fill([=](double x, double y) { return CircleDistance(x, y, c - 1.3, c - 1.3, 0.9); },
               k.backLight, 0.6);
    }
    return p.TakeKeyed(bezel, kLampKey);
}

Image DrawAboutBadge() {
    Painter p(kBadgeSize, kBadgeSize, Skin().back);
    const Shape tile = PaintEmblem(p, kBadgeSize);
    return p.TakeKeyed(tile, kBadgeKey);
}

Image DrawPanelIcon(int size) {
    if (size < 16 || size > 256)
        throw std::invalid_argument("icon size out of range");
    Painter p(size, size, Rgb{});
    const Shape tile = PaintEmblem(p, size);
    return p.TakeMasked(tile);
}

} // namespace zk3x::artwork::panel
