// Source over destination as AlphaBlend mixes them: with one alpha for the
// whole block, or with a premultiplied source scaled by that alpha first.
// Results are rounded as the formulas below round them, whichever loop runs.
#pragma once

#include "platform/ui/gdi/raster.h"

namespace zk3x::gdi {

struct BlendMode {
    unsigned alpha = 255;       // the constant alpha, 0 to 255
    bool premultiplied = false; // the source carries its own alpha
};

// Blends each row of the block onto the destination. The block's width
// picks the loop once: narrow blocks (a meter's columns of two or three
// pixels) run without any per-row setup.
void BlendBlock(const RowBlock& block, BlendMode mode);
// Blends a run of n pixels.
void BlendRun(Pixel* d, const Pixel* s, int n, BlendMode mode);

// The formulas, one pixel at a time: what every loop computes, and the loop
// of machines without SSE2. Bits 0-7 and 16-23 of a word hold one channel
// each (blue and red, or green and alpha after a shift by 8).
inline constexpr Pixel kBlendLanes = 0x00FF00FFu;

// v / 255 rounded, that is (v + 127) / 255, for v up to 255 * 255: adding 128
// and the sum's 256th part before dividing by 256 gives the same for every v
// up to 65662, without a division.
inline constexpr Pixel Div255Fast(Pixel v) {
    v += 128u;
    return (v + (v >> 8)) >> 8;
}
// Div255Fast of both channels of the lanes, each a value up to 255 * 255.
inline constexpr Pixel Div255Lanes(Pixel v) {
    v += 0x00800080u;
    return ((v + ((v >> 8) & kBlendLanes)) >> 8) & kBlendLanes;
}

// Source over destination with one alpha for the whole block.
inline constexpr Pixel BlendConstant(Pixel s, Pixel d, unsigned ca) {
    const unsigned ci = 255 - ca;
    const Pixel rb = Div255Lanes((s & kBlendLanes) * ca + (d & kBlendLanes) * ci);
    const Pixel ag = Div255Lanes(((s >> 8) & kBlendLanes) * ca + ((d >> 8) & kBlendLanes) * ci);
    return rb | (ag << 8);
}

// A premultiplied source over the destination, the source scaled by ca
// first; channels that sum above 255 stay at 255.
inline constexpr Pixel BlendPremultiplied(Pixel s, Pixel d, unsigned ca) {
    const Pixel di = 255u - Div255Fast((s >> 24) * ca);
    auto saturate = [](Pixel lanes) {
        const Pixel over = lanes & 0x01000100u;
        return (lanes | (over - (over >> 8))) & kBlendLanes;
    };
    const Pixel rb =
        saturate(Div255Lanes((s & kBlendLanes) * ca) + Div255Lanes((d & kBlendLanes) * di));
    const Pixel ag = saturate(Div255Lanes(((s >> 8) & kBlendLanes) * ca) +
                              Div255Lanes(((d >> 8) & kBlendLanes) * di));
    return rb | (ag << 8);
}

inline constexpr Pixel BlendPixel(Pixel s, Pixel d, BlendMode mode) {
    return mode.premultiplied ? BlendPremultiplied(s, d, mode.alpha)
                              : BlendConstant(s, d, mode.alpha);
}

} // namespace zk3x::gdi
