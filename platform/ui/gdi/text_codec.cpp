/*
 * Turns wide strings into code points and narrow strings into wide ones. The narrow path tries
 * strict UTF-8 first and, at the first malformed sequence, reads the whole string again as
 * Latin-1, so one result never mixes the two encodings. Neither conversion reports an error to its
 * caller.
 */
#include "platform/ui/gdi/text_codec.h"

namespace zk3x::gdi {

std::u32string DecodeWide(LPCWSTR text, int count) {
    std::u32string out;
    if (text == nullptr || count <= 0)
        return out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        // A high surrogate joins the next unit only if that is a low one: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is passed on unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            const auto d = static_cast<char32_t>(text[i + 1]);
            if (d >= 0xDC00 && d < 0xE000) {
                out.push_back(0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
                ++i;
                continue;
            }
        }
        out.push_back(c > 0x10FFFF ? 0xFFFD : c);
    }
    return out;
}

namespace {

// Decodes valid UTF-8 or reports that the bytes are not UTF-8.
bool DecodeUtf8(std::string_view in, std::wstring& out) {
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        // A string ending in a lone E9 stops here, as two more bytes are due, and so becomes
        // U+00E9 by way of Latin-1.
        if (i + static_cast<std::size_t>(extra) >= in.size() && extra > 0)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(in[i + static_cast<std::size_t>(k)]);
            if ((n & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (n & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms are refused: C1 81 decodes to 0x41, below the 0x80 that a two-byte form
        // must reach.
        if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))
            return false;
        out.push_back(static_cast<wchar_t>(c));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

} // namespace

std::wstring WideFromNarrow(std::string_view text) {
    std::wstring out;
    if (DecodeUtf8(text, out))
        return out;
    // A failed decode leaves the characters before the bad sequence in out.
    out.clear();
    for (char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace zk3x::gdi
