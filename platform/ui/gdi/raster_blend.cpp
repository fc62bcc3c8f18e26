#include "platform/ui/gdi/raster_blend.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zk3x::gdi {
namespace {

#if defined(__SSE2__)

// N pixels (1 to 4) to and from the low lanes of a register, unaligned.
template <int N> __m128i Load(const Pixel* p) {
    if constexpr (N == 1)
        return _mm_cvtsi32_si128(static_cast<int>(p[0]));
    else if constexpr (N == 2)
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    else if constexpr (N == 3)
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_cvtsi32_si128(static_cast<int>(p[2])));
    else
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
template <int N> void Store(Pixel* p, __m128i v) {
    if constexpr (N == 1) {
        p[0] = static_cast<Pixel>(_mm_cvtsi128_si32(v));
    } else if constexpr (N == 2) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    } else if constexpr (N == 3) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        p[2] = static_cast<Pixel>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    }
}

// Div255Fast of each 16-bit channel: (v + 128) * 257 >> 16 is the same.
inline __m128i Div255(__m128i v) {
    return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(0x80)), _mm_set1_epi16(0x101));
}
// As the formulas do, a register of pixels is worked on as two of 16-bit
// channels: blue and red (the lanes), green and alpha (shifted down by 8).
inline __m128i Lanes(__m128i px) {
    return _mm_and_si128(px, _mm_set1_epi32(static_cast<int>(kBlendLanes)));
}
inline __m128i HighLanes(__m128i px) {
    return _mm_srli_epi16(px, 8);
}
inline __m128i FromLanes(__m128i lanes, __m128i high) {
    return _mm_or_si128(lanes, _mm_slli_epi16(high, 8));
}
// 255 minus each pixel's alpha in both 16-bit channels of the pixel.
inline __m128i InverseAlphas(__m128i px) {
    const __m128i inverse = _mm_srli_epi32(_mm_xor_si128(px, _mm_set1_epi32(-1)), 24);
    return _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
}
inline __m128i Scale(__m128i lanes, __m128i by) {
    return Div255(_mm_mullo_epi16(lanes, by));
}

// The kernels blend four pixels, of which the loops keep as many as they
// load; sums above 255 stay at 255, as the formulas saturate.
struct Over { // premultiplied, constant alpha 255: the source as it is
    static constexpr bool kShortCuts = true;
    __m128i operator()(__m128i s, __m128i d) const {
        const __m128i inverse = InverseAlphas(s);
        return _mm_adds_epu8(s, FromLanes(Scale(Lanes(d), inverse), Scale(HighLanes(d), inverse)));
    }
};
struct ScaledOver { // premultiplied, scaled by the constant first
    static constexpr bool kShortCuts = false;
    __m128i alpha;
    __m128i operator()(__m128i s, __m128i d) const {
        const __m128i scaled = FromLanes(Scale(Lanes(s), alpha), Scale(HighLanes(s), alpha));
        const __m128i inverse = InverseAlphas(scaled);
        return _mm_adds_epu8(scaled,
                             FromLanes(Scale(Lanes(d), inverse), Scale(HighLanes(d), inverse)));
    }
};
struct Mix { // every channel mixed by the constant
    static constexpr bool kShortCuts = false;
    __m128i alpha, inverse;
    // Here two pixels to a register of 16-bit channels take fewer steps.
    __m128i operator()(__m128i s, __m128i d) const {
        const __m128i zero = _mm_setzero_si128();
        auto mix = [&](__m128i s16, __m128i d16) {
            return Div255(
                _mm_add_epi16(_mm_mullo_epi16(s16, alpha), _mm_mullo_epi16(d16, inverse)));
        };
        return _mm_packus_epi16(mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    }
};

template <int N, class K> inline void BlendPart(Pixel* d, const Pixel* s, const K& k) {
    Store<N>(d, k(Load<N>(s), Load<N>(d)));
}

// Four pixels; at full alpha four opaque source pixels are copied and four
// empty ones leave the destination as it is, as the blend would.
template <class K> inline void BlendGroup(Pixel* d, const Pixel* s, const K& k) {
    const __m128i sv = Load<4>(s);
    if constexpr (K::kShortCuts) {
        const __m128i ones = _mm_cmpeq_epi32(sv, sv);
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, ones)) & 0x8888) == 0x8888) {
            Store<4>(d, sv);
            return;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, _mm_setzero_si128())) == 0xFFFF)
            return;
    }
    Store<4>(d, k(sv, Load<4>(d)));
}

// One loop over the rows of a block of N pixels' width.
template <int N, class K> void NarrowRows(const RowBlock& b, const K& k) {
    // The steps in locals: stores through d might otherwise be taken to
    // change the block.
    const std::ptrdiff_t dStep = b.dStep, sStep = b.sStep;
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += dStep, s += sStep)
        BlendPart<N>(d, s, k);
}

template <class K> void BlendRows(const RowBlock& b, const K& k) {
    switch (b.width) {
    case 1:
        return NarrowRows<1>(b, k);
    case 2:
        return NarrowRows<2>(b, k);
    case 3:
        return NarrowRows<3>(b, k);
    default:
        break;
    }
    const int groups = b.width & ~3;
    const int rest = b.width & 3;
    const std::ptrdiff_t dStep = b.dStep, sStep = b.sStep;
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += dStep, s += sStep) {
        for (int i = 0; i < groups; i += 4)
            BlendGroup(d + i, s + i, k);
        switch (rest) {
        case 1:
            BlendPart<1>(d + groups, s + groups, k);
            break;
        case 2:
            BlendPart<2>(d + groups, s + groups, k);
            break;
        case 3:
            BlendPart<3>(d + groups, s + groups, k);
            break;
        default:
            break;
        }
    }
}

#endif

} // namespace

void BlendBlock(const RowBlock& b, BlendMode mode) {
    if (b.width <= 0 || b.rows <= 0)
        return;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi16(static_cast<short>(mode.alpha));
    if (mode.premultiplied && mode.alpha == 255)
        BlendRows(b, Over{});
    else if (mode.premultiplied)
        BlendRows(b, ScaledOver{alpha});
    else
        BlendRows(b, Mix{alpha, _mm_set1_epi16(static_cast<short>(255 - mode.alpha))});
#else
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += b.dStep, s += b.sStep)
        for (int i = 0; i < b.width; ++i)
            d[i] = BlendPixel(s[i], d[i], mode);
#endif
}

void BlendRun(Pixel* d, const Pixel* s, int n, BlendMode mode) {
    BlendBlock(RowBlock{d, 0, s, 0, n, 1}, mode);
}

} // namespace zk3x::gdi
