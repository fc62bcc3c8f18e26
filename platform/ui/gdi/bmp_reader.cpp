/*
 * Turns the bytes of a .bmp file into top-down 0xAARRGGBB pixels. DecodeBmp reads the headers,
 * then the colour masks or the palette, then the pixel rows, and measures each block with
 * Reader::Has before touching it, because the Reader's accessors do no checking themselves.
 * Channel scales the masked bits of a 16 or 32 bit pixel to 0..255. A refusal goes through Fail,
 * which leaves the reason and yields an empty optional, so a partly decoded picture is not
 * returned.
 */
#include "platform/ui/gdi/bmp_reader.h"

#include <bit>

namespace zk3x::gdi {

namespace {

// Little-endian view of bytes it does not own, so the data must outlive it. Values are put
// together byte by byte, which makes alignment and the host's byte order irrelevant.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Compares by subtraction so that a huge offset or length cannot wrap: with size_ 100, offset
    // 60 and length 50 the test is 50 <= 40, false. Checking the offset first keeps the
    // subtraction from going below zero.
    bool Has(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    std::uint32_t U32(std::size_t at) const {
        return static_cast<std::uint32_t>(data_[at]) |
               (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[at + 2]) << 16) |
               (static_cast<std::uint32_t>(data_[at + 3]) << 24);
    }
    std::uint16_t U16(std::size_t at) const {
        return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
    }
    std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    const std::uint8_t* At(std::size_t at) const { return data_ + at; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// A colour channel given by a bit mask: where it is and how wide.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // False when the mask has a gap. 0x7C00 gives shift 10 and 5 bits, and 0x7C00 >> 10 is 31, the
    // full 5-bit value; 0x0500 gives shift 8 and 2 bits, but 5 is not 3. A zero mask is accepted
    // and means the channel is absent.
    bool Set(std::uint32_t m) {
        mask = m;
        if (m == 0)
            return true;
        shift = std::countr_zero(m);
        bits = std::popcount(m);
        // Only contiguous masks describe a channel.
        return (m >> shift) == ((bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
    }
    std::uint32_t Extract(std::uint32_t v) const {
        if (mask == 0)
            return 0;
        // 64 bits, since raw * 255 would overflow 32 for wide channels. Adding max / 2 rounds to
        // the nearest value: 16 of 31 becomes (4080 + 15) / 31 = 132.
        const std::uint64_t raw = (v & mask) >> shift;
        const std::uint64_t max = (bits == 32) ? 0xFFFFFFFFull : ((1ull << bits) - 1);
        return static_cast<std::uint32_t>((raw * 255 + max / 2) / max);
    }
};

std::optional<DecodedBitmap> Fail(std::string* error, const char* why) {
    if (error != nullptr)
        *error = why;
    return std::nullopt;
}

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6;

} // namespace

std::optional<DecodedBitmap> DecodeBmp(const std::uint8_t* data, std::size_t size,
                                       std::string* error) {
    if (data == nullptr)
        return Fail(error, "no data");
    const Reader r(data, size);
    // 18 bytes cover the 14-byte file header and the size field that opens the next header, which
    // is all that is read before that size is known.
    if (!r.Has(0, 18) || data[0] != 'B' || data[1] != 'M')
        return Fail(error, "not a bitmap file");
    const std::uint32_t offBits = r.U32(10);
    const std::uint32_t headerSize = r.U32(14);
    // 12 is the core header with 16-bit fields; from 40 on the first fields share one layout.
    // Refusing the sizes between means the next check also covers the fields read below, the last
    // of which ends at offset 49.
    if (headerSize != 12 && headerSize < 40)
        return Fail(error, "unknown header");
    if (!r.Has(14, headerSize))
        return Fail(error, "truncated header");
    const bool core = headerSize == 12;
    std::int64_t width = 0, height = 0;
    std::uint32_t planes = 0, bpp = 0, compression = kRgb, colorsUsed = 0;
    if (core) {
        width = r.U16(18);
        height = r.U16(20);
        planes = r.U16(22);
        bpp = r.U16(24);
    } else {
        width = r.I32(18);
        height = r.I32(22);
        planes = r.U16(26);
        bpp = r.U16(28);
        compression = r.U32(30);
        colorsUsed = r.U32(46);
    }
    if (planes != 1)
        return Fail(error, "bad plane count");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail(error, "unsupported depth");
    if (compression == kRle8 || compression == kRle4)
        return Fail(error, "run-length pictures are not supported");
    if (compression != kRgb && compression != kBitfields && compression != kAlphaBitfields)
        return Fail(error, "unsupported compression");
    if ((compression == kBitfields || compression == kAlphaBitfields) && bpp != 16 && bpp != 32)
        return Fail(error, "bit fields need 16 or 32 bits");
    const bool topDown = height < 0;
    // Negated in 64 bits, so even the lowest 32-bit height has a positive counterpart.
    const std::int64_t rows = topDown ? -height : height;
    // Has to come before the casts to int and the size products further down, which rely on both
    // values being in range.
    if (!SurfaceSizeAllowed(width, rows))
        return Fail(error, "bad size");

    // Bit masks: in the header from version 2 on, else right after it.
    std::uint64_t tableAt = 14 + static_cast<std::uint64_t>(headerSize);
    // A channel that is never set keeps mask 0 and extracts as 0, so a 16-bit picture without bit
    // fields gets alpha 0 throughout.
    Channel red, green, blue, alpha;
    bool ok = true;
    if (bpp == 16 && compression == kRgb) {
        ok = red.Set(0x7C00) && green.Set(0x03E0) && blue.Set(0x001F);
    } else if (bpp == 32 && compression == kRgb) {
        ok = red.Set(0x00FF0000) && green.Set(0x0000FF00) && blue.Set(0x000000FF) &&
             alpha.Set(0xFF000000);
    } else if (compression != kRgb) {
        const std::uint64_t count = compression == kAlphaBitfields ? 4 : 3;
        // Offset 54 is where a 40-byte header ends and also where longer headers hold their own
        // masks, so one position serves both forms.
        std::uint64_t masksAt = 14 + 40;
        if (headerSize == 40) {
            if (!r.Has(tableAt, count * 4))
                return Fail(error, "truncated masks");
            tableAt += count * 4;
        } else if (headerSize < 40 + count * 4) {
            return Fail(error, "truncated masks");
        }
        const auto at = static_cast<std::size_t>(masksAt);
        ok = red.Set(r.U32(at)) && green.Set(r.U32(at + 4)) && blue.Set(r.U32(at + 8));
        // The fourth mask fills header bytes 52 to 55, so a header of 56 bytes or more contains it
        // even when only three masks are announced.
        if (ok && (count == 4 || headerSize >= 56))
            ok = alpha.Set(r.U32(at + 12));
        if (bpp == 16 && ((red.mask | green.mask | blue.mask | alpha.mask) > 0xFFFF))
            ok = false;
    }
    if (!ok)
        return Fail(error, "bad bit masks");

    // Palette.
    std::vector<Pixel> palette;
    if (bpp <= 8) {
        const std::uint64_t maxColors = 1ull << bpp;
        // Zero stands for a full table. A count above what the depth can index is cut, which keeps
        // the palette to 256 entries at most.
        std::uint64_t count = colorsUsed == 0 ? maxColors : colorsUsed;
        if (count > maxColors)
            count = maxColors;
        // Entries are blue, green, red, followed by a spare byte in all but the core form. That
        // byte is skipped, so palette colours have alpha 0.
        const std::uint64_t entry = core ? 3 : 4;
        if (!r.Has(tableAt, count * entry))
            return Fail(error, "truncated palette");
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* e = r.At(static_cast<std::size_t>(tableAt + i * entry));
            palette.push_back((static_cast<Pixel>(e[2]) << 16) | (static_cast<Pixel>(e[1]) << 8) |
                              e[0]);
        }
    }

    // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    // offBits comes from the file and may point anywhere; this one check covers all the row reads
    // in the loop below.
    if (!r.Has(offBits, stride * static_cast<std::uint64_t>(rows)))
        return Fail(error, "truncated pixels");

    DecodedBitmap out;
    out.width = static_cast<int>(width);
    out.height = static_cast<int>(rows);
    out.fileBitsPerPixel = static_cast<int>(bpp);
    out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (std::int64_t y = 0; y < rows; ++y) {
        // In a bottom-up file of 3 rows, output row 0 is file row 2.
        const std::int64_t fileRow = topDown ? y : rows - 1 - y;
        const std::uint8_t* row =
            r.At(static_cast<std::size_t>(offBits + stride * static_cast<std::uint64_t>(fileRow)));
        Pixel* dst =
            out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (std::int64_t x = 0; x < width; ++x) {
            Pixel p = 0;
            if (bpp <= 8) {
                const std::uint64_t bit = static_cast<std::uint64_t>(x) * bpp;
                const unsigned byte = row[bit / 8];
                // The leftmost pixel sits in the highest bits. At 4 bits per pixel, x = 1 starts
                // at bit 4, so the shift is 8 - 4 - 4 = 0 and the low half of the byte is taken.
                const unsigned index = (byte >> (8 - bpp - (bit % 8))) & ((1u << bpp) - 1);
                // An index past the palette is black rather than a read past it.
                p = index < palette.size() ? palette[index] : 0;
            } else if (bpp == 24) {
                const std::uint8_t* e = row + x * 3;
                p = (static_cast<Pixel>(e[2]) << 16) | (static_cast<Pixel>(e[1]) << 8) | e[0];
            } else {
                // U32 counts from the start of the data, so the row pointer is turned back into an
                // offset for the 32-bit case.
                const std::uint32_t v = bpp == 16
                                            ? (static_cast<std::uint32_t>(row[x * 2]) |
                                               (static_cast<std::uint32_t>(row[x * 2 + 1]) << 8))
                                            : r.U32(static_cast<std::size_t>(row - data) +
                                                    static_cast<std::size_t>(x) * 4);
                p = (alpha.Extract(v) << 24) | (red.Extract(v) << 16) | (green.Extract(v) << 8) |
                    blue.Extract(v);
            }
            dst[x] = p;
            if (p >> 24)
                out.hasAlpha = true;
        }
    }
    return out;
}

} // namespace zk3x::gdi
