/*
 * Folds a UTF-8 string to upper case one code point at a time: ASCII letters by arithmetic, the
 * others through towupper_l with a locale that is created once and shared between calls.
 */
#include "platform/settings/case_fold.h"

#include "platform/base/wide_string.h"

#include <cstdint>
#include <locale.h>
#include <wctype.h>

namespace zk3x::settings {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
using zk3x::base::AppendUtf8;
using zk3x::base::NextCodePoint;

locale_t Utf8Locale() {
    // Initialised once, even with several threads calling. newlocale gives zero when the system
    // lacks C.UTF-8, and FoldCase then copies non-ASCII characters unchanged.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l;
    }();
    return locale;
}

} // namespace

std::string FoldCase(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    const locale_t locale = Utf8Locale();
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        char32_t c = NextCodePoint(utf8, i);
        if (c < 0x80) {
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
            continue;
        }
        // U+FFFD stands for a decoding error unless the input really held that character, which is
        // exactly the three bytes EF BF BD.
        if (c == kReplacement && !(i - start == 3 && utf8.substr(start, 3) == "\xEF\xBF\xBD")) {
            // Keep malformed bytes as they are so that distinct names stay distinct.
            out.append(utf8.substr(start, i - start));
            continue;
        }
        if (locale != static_cast<locale_t>(0))
            c = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), locale));
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace zk3x::settings
