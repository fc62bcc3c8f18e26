// A small painter for the panels' artwork: shapes given by their signed
// distance (negative inside), filled with anti-aliased edges in colours that
// may vary over the picture, blended over what is there.
#pragma once

#include "tools/asio-artwork/artwork.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace zk3x::artwork {

struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb FromColorRef(COLORREF c);
Rgb Mix(Rgb a, Rgb b, double t);
Rgb Scale(Rgb c, double factor);
double Smoothstep(double edge0, double edge1, double x);

// Distances in pixels from a point; the shapes are centred where given.
double RoundRectDistance(double x, double y, double cx, double cy, double halfWidth,
                         double halfHeight, double radius);
double CircleDistance(double x, double y, double cx, double cy, double radius);
double SegmentDistance(double x, double y, double ax, double ay, double bx, double by,
                       double halfThickness);

// Colour per pixel, with its own coverage in [0, 1] on top of the shape's.
using Shader = std::function<Rgb(double x, double y)>;
using Shape = std::function<double(double x, double y)>;

class Painter {
public:
    Painter(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }

    // Every pixel's colour from the shader (pixel centres at +0.5).
    void Shade(const Shader& shader);
    // The shape's inside blended over with `opacity`; its edge is smoothed
    // over `soft` pixels (1 gives a crisp anti-aliased edge, more a glow).
    void Fill(const Shape& shape, const Shader& shader, double opacity = 1.0, double soft = 1.0);
    void Fill(const Shape& shape, Rgb colour, double opacity = 1.0, double soft = 1.0);

    // How much of each pixel the shape covers, as Fill would paint it.
    static double Coverage(double distance, double soft);

    Rgb At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Opaque pixels; with a key colour, the pixels that `inside` leaves
    // below half covered take the key, so that a colour-key blit sees
    // through them.
    Image Take() const;
    Image TakeKeyed(const Shape& inside, COLORREF key) const;
    // Pixels with alpha from the shape's coverage (for icons).
    Image TakeMasked(const Shape& inside) const;

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

// A value in [-1, 1] from integer coordinates and a seed, the same on every
// build: grain for brushed metal.
double Grain(int x, int y, std::uint32_t seed);

} // namespace zk3x::artwork
