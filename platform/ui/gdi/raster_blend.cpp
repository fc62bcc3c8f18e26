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
// The alpha channel of each of two pixels in all four of its channels.
inline __m128i Alphas(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

// The kernels blend two pixels held in 16-bit channels; sums above 255 are
// cut to 255 when they are packed back into bytes, as the formulas saturate.
struct Over { // premultiplied, constant alpha 255: the source as it is
    static constexpr bool kShortCuts = true;
    __m128i Half(__m128i s, __m128i d) const {
        const __m128i inverse = _mm_xor_si128(Alphas(s), _mm_set1_epi16(0xFF));
        return _mm_add_epi16(s, Div255(_mm_mullo_epi16(d, inverse)));
    }
};
struct ScaledOver { // premultiplied, scaled by the constant first
    static constexpr bool kShortCuts = false;
    __m128i alpha;
    __m128i Half(__m128i s, __m128i d) const {
        const __m128i scaled = Div255(_mm_mullo_epi16(s, alpha));
        const __m128i inverse = _mm_xor_si128(Alphas(scaled), _mm_set1_epi16(0xFF));
        return _mm_add_epi16(scaled, Div255(_mm_mullo_epi16(d, inverse)));
    }
};
struct Mix { // every channel mixed by the constant
    static constexpr bool kShortCuts = false;
    __m128i alpha, inverse;
    __m128i Half(__m128i s, __m128i d) const {
        return Div255(_mm_add_epi16(_mm_mullo_epi16(s, alpha), _mm_mullo_epi16(d, inverse)));
    }
};

template <int N, class K> inline void BlendPart(Pixel* d, const Pixel* s, const K& k) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i sv = Load<N>(s), dv = Load<N>(d);
    const __m128i low = k.Half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero));
    const __m128i high =
        N > 2 ? k.Half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero)) : zero;
    Store<N>(d, _mm_packus_epi16(low, high));
}

// Four pixels; at full alpha four opaque source pixels are copied and four
// empty ones leave the destination as it is, as the blend would.
template <class K> inline void BlendGroup(Pixel* d, const Pixel* s, const K& k) {
    if constexpr (K::kShortCuts) {
        const __m128i sv = Load<4>(s);
        const __m128i ones = _mm_cmpeq_epi32(sv, sv);
        if ((_mm_movemask_epi8(_mm_cmpeq_epi8(sv, ones)) & 0x8888) == 0x8888) {
            Store<4>(d, sv);
            return;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sv, _mm_setzero_si128())) == 0xFFFF)
            return;
    }
    BlendPart<4>(d, s, k);
}

// One loop over the rows of a block of N pixels' width.
template <int N, class K> void NarrowRows(const RowBlock& b, const K& k) {
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += b.dStep, s += b.sStep)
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
    Pixel* d = b.d;
    const Pixel* s = b.s;
    for (int r = b.rows; r > 0; --r, d += b.dStep, s += b.sStep) {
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
