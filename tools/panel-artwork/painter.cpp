/*
 * Paints into a buffer of floating-point colours by sampling shapes and shaders at pixel centres.
 * Shade replaces the whole buffer, while Fill turns a shape's distance into coverage and mixes the
 * new colour over the old, so the order of calls decides what lies on top. Colours may leave 0 to
 * 255 along the way, as they are clamped only when packed. The Take methods build a new Image and
 * leave the painter unchanged.
 */
#include "tools/panel-artwork/painter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zk3x::artwork {

Rgb FromColorRef(COLORREF c) {
    return Rgb{double(GetRValue(c)), double(GetGValue(c)), double(GetBValue(c))};
}

Rgb Mix(Rgb a, Rgb b, double t) {
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(Rgb c, double factor) {
    return Rgb{c.r * factor, c.g * factor, c.b * factor};
}

// The edges may be given in falling order, which turns the curve round: with edges 0.1 and 0.0 the
// result is 1 at x = 0 and 0 from x = 0.1 on. They must differ, as their difference is the
// divisor.
double Smoothstep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double RoundRectDistance(double x, double y, double cx, double cy, double halfWidth,
                         double halfHeight, double radius) {
    // A radius larger than a half side would turn the inner box inside out, so it is cut down to
    // fit.
    radius = std::min({radius, halfWidth, halfHeight});
    const double qx = std::abs(x - cx) - (halfWidth - radius);
    const double qy = std::abs(y - cy) - (halfHeight - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    // With half sides 10 and 5 and radius 2, a point 12 to the right of the centre has qx 4 and qy
    // -3, giving 4 + 0 - 2 = 2 outside. The centre itself gives 0 - 3 - 2 = -5.
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double CircleDistance(double x, double y, double cx, double cy, double radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

double SegmentDistance(double x, double y, double ax, double ay, double bx, double by,
                       double halfThickness) {
    const double px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    // Clamping t to the segment gives it round ends; a segment of no length becomes a dot instead
    // of dividing by zero.
    const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(px - dx * t, py - dy * t) - halfThickness;
}

Painter::Painter(int width, int height, Rgb fill) : width_(width), height_(height) {
    // Checked before the cast below, where a negative size would become a huge unsigned one.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("empty picture");
    pixels_.assign(static_cast<std::size_t>(width) * height, fill);
}

void Painter::Shade(const Shader& shader) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            pixels_[static_cast<std::size_t>(y) * width_ + x] = shader(x + 0.5, y + 0.5);
}

double Painter::Coverage(double distance, double soft) {
    // The outline itself counts as half covered. With soft 4, a point 1 pixel outside gets 0.5 -
    // 0.25 = 0.25, and coverage ends 2 pixels out.
    return std::clamp(0.5 - distance / std::max(soft, 1e-6), 0.0, 1.0);
}

void Painter::Fill(const Shape& shape, const Shader& shader, double opacity, double soft) {
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const double cover = Coverage(shape(x + 0.5, y + 0.5), soft) * opacity;
            if (cover <= 0)
                continue;
            Rgb& p = pixels_[static_cast<std::size_t>(y) * width_ + x];
            p = Mix(p, shader(x + 0.5, y + 0.5), cover);
        }
    }
}

void Painter::Fill(const Shape& shape, Rgb colour, double opacity, double soft) {
    Fill(
        shape, [colour](double, double) { return colour; }, opacity, soft);
}

namespace {

std::uint32_t Pack(Rgb c, std::uint32_t alpha) {
    auto ch = [](double v) {
        // Clamped before the cast, as a negative value would wrap and spill into the other
        // channels.
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    return (alpha << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

} // namespace

Image Painter::Take() const {
    Image image{width_, height_, {}};
    image.pixels.reserve(pixels_.size());
    for (const Rgb& p : pixels_)
        image.pixels.push_back(Pack(p, 255));
    return image;
}

Image Painter::TakeKeyed(const Shape& inside, COLORREF key) const {
    Image image = Take();
    // COLORREF keeps red in its lowest byte, while the pixels keep blue there, so the key is
    // repacked channel by channel.
    const std::uint32_t keyPixel =
        0xFF000000u | (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Coverage(inside(x + 0.5, y + 0.5), 1.0) < 0.5)
                image.pixels[static_cast<std::size_t>(y) * width_ + x] = keyPixel;
    return image;
}

Image Painter::TakeMasked(const Shape& inside) const {
    Image image{width_, height_, {}};
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            const double cover = Coverage(inside(x + 0.5, y + 0.5), 1.0);
            const auto alpha = static_cast<std::uint32_t>(std::lround(cover * 255));
            // The colour isn't multiplied by alpha; fully clear pixels are stored as plain 0.
            image.pixels.push_back(alpha == 0 ? 0u : Pack(At(x, y), alpha));
        }
    }
    return image;
}

double Grain(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic wraps by definition, so overflow here is harmless and negative
    // coordinates work too.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^
                      static_cast<std::uint32_t>(y) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    // The low 16 bits are scaled so that 0 gives -1 and 65535 gives 1.
    return (h & 0xFFFFu) / 32767.5 - 1.0;
}

} // namespace zk3x::artwork
