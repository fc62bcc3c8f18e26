/*
 * Converts text between 32-bit wide strings and UTF-16, compares it without regard to case, and
 * reads and writes it as little-endian bytes. The append functions grow a buffer at its end, while
 * the put functions overwrite bytes already there, so a writer can append a placeholder and fill
 * it in once the value is known. Reading takes an offset that moves forward only on success.
 * Nothing here keeps state between calls.
 */
#include "platform/ui/shell/utf16.h"

namespace zk3x::shell {

std::u16string ToUtf16(std::wstring_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        // Where wchar_t is signed, a negative value becomes a huge unsigned one and ends up as
        // U+FFFD below.
        auto c = static_cast<std::uint32_t>(wc);
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower ten
            // bits 0x200 give DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else if (c > 0x10FFFF) {
            out.push_back(u'\uFFFD');
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring FromUtf16(std::u16string_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // The size test comes before the look at the next unit, so a high surrogate at the very
        // end reads nothing past it and falls through to U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Undoes the split in ToUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

wchar_t FoldCase(wchar_t c) {
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - 32);
    // 0xF7 is the division sign; 32 below it lies the multiplication sign, which is no capital of
    // it.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<wchar_t>(c - 32);
    return c;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    // Folding maps one character to one character, so different lengths can't match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    return true;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldCase(static_cast<wchar_t>(a[i])) != FoldCase(static_cast<wchar_t>(b[i])))
            return false;
    return true;
}

void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// The two bytes at `at` must already exist, as the buffer is not grown here.
void PutU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

void AlignTo(std::vector<std::uint8_t>& out, std::size_t alignment) {
    // Pads by the buffer's total size, so alignment counts from its start: 6 bytes aligned to 4
    // become 8. The alignment must not be 0.
    while (out.size() % alignment != 0)
        out.push_back(0);
}

void AppendUtf16z(std::vector<std::uint8_t>& out, std::u16string_view text) {
    for (char16_t c : text)
        AppendU16(out, static_cast<std::uint16_t>(c));
    AppendU16(out, 0);
}

std::optional<std::u16string> ReadUtf16z(std::span<const std::uint8_t> data, std::size_t& offset) {
    std::u16string text;
    // Takes whole units only, so an odd last byte is left unread.
    for (std::size_t at = offset; at + 2 <= data.size(); at += 2) {
        const auto c = static_cast<char16_t>(ReadU16(data.data() + at));
        if (c == 0) {
            offset = at + 2;
            return text;
        }
        text.push_back(c);
    }
    return std::nullopt;
}

} // namespace zk3x::shell
