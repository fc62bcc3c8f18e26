// The wide scanf family of wide_stdio.h. Our own reader rather than the C
// library's: its %s means a narrow string in wide functions and its numbers
// follow LC_NUMERIC.
#include "platform/base/wide_stdio.h"
#include "platform/base/wide_string.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

namespace {

// Where Scan takes its characters from, one at a time. The readers look one character ahead and
// hand it back when it is not theirs, so an implementation needs room for a single Unget between
// two calls of Get.
class Source {
public:
    virtual ~Source() = default;
    // WEOF at the end.
    virtual wint_t Get() = 0;
    // Takes back the character that Get returned last. WEOF may be passed too and does nothing, so
    // callers can hand back their lookahead without testing for the end.
    virtual void Unget(wint_t c) = 0;
    // Characters taken so far, less those handed back; %n stores this number. Both implementations
    // must keep it in step in Get and Unget.
    std::size_t consumed = 0;
};

class StringSource : public Source {
public:
    explicit StringSource(const wchar_t* text) : text_(text) {}
    wint_t Get() override {
        // The position stays on the terminator, so further calls at the end give WEOF again and
        // never read past the string.
        if (text_[position_] == L'\0')
            return WEOF;
        ++consumed;
        return static_cast<wint_t>(text_[position_++]);
    }
    void Unget(wint_t c) override {
        // Steps back over the text itself; the value of `c` matters only as the test for WEOF.
        if (c != WEOF && position_ > 0) {
            --position_;
            --consumed;
        }
    }

private:
    const wchar_t* text_;
    std::size_t position_ = 0;
};

// Reads straight from a FILE. What is handed back goes into the stream's own pushback, so the next
// reader of the stream finds it after the scan has returned.
class StreamSource : public Source {
public:
    explicit StreamSource(FILE* stream) : stream_(stream) {}
    wint_t Get() override {
        const wint_t c = std::fgetwc(stream_);
        if (c != WEOF)
            ++consumed;
        return c;
    }
    void Unget(wint_t c) override {
        // The count goes down only when the stream really took the character back.
        if (c != WEOF && std::ungetwc(c, stream_) != WEOF)
            --consumed;
    }

private:
    FILE* stream_;
};

// A fixed set of six characters, so that no locale changes what separates fields.
bool IsSpace(wint_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Skips white space; false when the input ended.
bool SkipSpace(Source& in) {
    for (;;) {
        const wint_t c = in.Get();
        if (c == WEOF)
            return false;
        if (!IsSpace(c)) {
            // The first character that is not white space belongs to the next conversion.
            in.Unget(c);
            return true;
        }
    }
}

int DigitValue(wint_t c) {
    if (c >= L'0' && c <= L'9')
        return static_cast<int>(c - L'0');
    if (c >= L'a' && c <= L'z')
        return static_cast<int>(c - L'a' + 10);
    if (c >= L'A' && c <= L'Z')
        return static_cast<int>(c - L'A' + 10);
    // Larger than every base in use, so one comparison with the base rejects both foreign
    // characters and WEOF.
    return 99;
}

// An integer of base 8, 10 or 16 (0: by prefix, as %i); width 0 is no limit.
bool ReadInteger(Source& in, int base, std::size_t width, bool& negative, std::uint64_t& value) {
    // Characters that may still be taken; sign, prefix and digits all count. With width 3, "-123"
    // gives '-', '1' and '2', so the result is 12 with `negative` set, and '3' stays in the input.
    std::size_t left = width == 0 ? std::numeric_limits<std::size_t>::max() : width;
    negative = false;
    value = 0;
    // From here on `c` is a lookahead: read, but not yet part of the number.
    wint_t c = in.Get();
    if ((c == L'-' || c == L'+') && left > 0) {
        negative = c == L'-';
        --left;
        c = in.Get();
    }
    bool digits = false;
    // A leading 0 is a digit by itself and perhaps the start of a prefix. With base 0, "0x1F"
    // gives 31, "017" gives 15 in base 8, and a lone "0" gives 0 because `digits` is already set.
    if (c == L'0' && left > 0 && (base == 0 || base == 16)) {
        digits = true;
        --left;
        c = in.Get();
        if ((c == L'x' || c == L'X') && left > 0) {
            base = 16;
            --left;
            c = in.Get();
            digits = false; // "0x" needs a digit after it
        } else if (base == 0) {
            base = 8;
        }
    }
    if (base == 0)
        base = 10;
    while (left > 0 && DigitValue(c) < base) {
        // The arithmetic is unsigned, so a number too long for 64 bits wraps around instead of
        // being undefined behaviour.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(DigitValue(c));
        digits = true;
        --left;
        c = in.Get();
    }
    // Exactly one character is outstanding here, also when the width ran out, since each step that
    // takes a character reads the next one.
    in.Unget(c);
    return digits;
}

// Collects the longest decimal number as narrow text, then converts it with std::from_chars, which
// ignores the locale. The result passes through a double, so a long double target gets no more
// than double precision.
bool ReadFloat(Source& in, std::size_t width, long double& value) {
    std::size_t left = width == 0 ? std::numeric_limits<std::size_t>::max() : width;
    std::string text;
    wint_t c = in.Get();
    // Accepts the lookahead and reads the next character. Callers have already matched `c` against
    // ASCII characters, so the cast to char loses nothing.
    const auto take = [&] {
        text += static_cast<char>(c);
        --left;
        c = in.Get();
    };
    if ((c == L'-' || c == L'+') && left > 0)
        take();
    // Counts digits before and after the point, but not those of the exponent: "5." and ".5" are
    // numbers, "." and "-" are not.
    std::size_t digits = 0;
    while (left > 0 && c >= L'0' && c <= L'9') {
        take();
        ++digits;
    }
    if (left > 0 && c == L'.') {
        take();
        while (left > 0 && c >= L'0' && c <= L'9') {
            take();
            ++digits;
        }
    }
    // An exponent is looked for only after a digit, so "e5" is no number.
    if (digits > 0 && left > 0 && (c == L'e' || c == L'E')) {
        take();
        if (left > 0 && (c == L'-' || c == L'+'))
            take();
        while (left > 0 && c >= L'0' && c <= L'9')
            take();
    }
    in.Unget(c);
    if (digits == 0)
        return false;
    // std::from_chars accepts a minus sign but no plus sign, so that one is stepped over.
    const char* begin = text.c_str();
    if (*begin == '+')
        ++begin;
    double parsed = 0;
    const auto result = std::from_chars(begin, text.c_str() + text.size(), parsed);
    if (result.ec == std::errc::invalid_argument)
        return false;
    value = parsed;
    return true;
}

// The characters of a %[...] set; `p` points after the '['.
struct ScanSet {
    // The text between the brackets as written, with ranges left unexpanded until Contains looks
    // at them.
    std::wstring members;
    bool negated = false;
    bool Contains(wint_t c) const {
        bool found = false;
        for (std::size_t i = 0; i < members.size(); ++i) {
            // A '-' makes a range only with a character on both sides. In "a-z_" the first three
            // form the range and '_' stands alone; in "a-" both are plain members. Adding 2 here
            // and 1 in the loop header steps over the whole range.
            if (i + 2 < members.size() && members[i + 1] == L'-') {
                if (c >= static_cast<wint_t>(members[i]) &&
                    c <= static_cast<wint_t>(members[i + 2]))
                    found = true;
                i += 2;
            } else if (c == static_cast<wint_t>(members[i])) {
                found = true;
            }
        }
        // For a negated set the answer is turned round: with "^0-9", '5' is found and so not
        // contained, while 'x' is.
        return found != negated;
    }
};

// Fills `set` and returns the place after the closing bracket, or the terminator when there is
// none, so that Scan's loop still ends.
const wchar_t* ParseSet(const wchar_t* p, ScanSet& set) {
    if (*p == L'^') {
        set.negated = true;
        ++p;
    }
    // A bracket in first place is a member, not the end: "]a]" gives the members "]a".
    if (*p == L']')
        set.members += *p++;
    while (*p && *p != L']')
        set.members += *p++;
    return *p == L']' ? p + 1 : p;
}

// The target type that the length modifiers select. Int is the default.
enum class Size { Byte, Short, Int, Long, LongLong, Max, SizeT, PtrDiff, LongDouble };

// Stores through the next pointer argument, converted to the selected type. Unsigned conversions
// come here as well: "FFFFFFFF" read by %x is stored as an int with all 32 bits set, the same
// pattern an unsigned int would hold. `args` is a reference, so the caller's next va_arg moves on
// to the following argument.
void StoreSigned(va_list& args, Size size, std::int64_t v) {
    switch (size) {
    case Size::Byte:
        *va_arg(args, signed char*) = static_cast<signed char>(v);
        break;
    case Size::Short:
        *va_arg(args, short*) = static_cast<short>(v);
        break;
    case Size::Long:
        *va_arg(args, long*) = static_cast<long>(v);
        break;
    case Size::LongLong:
        *va_arg(args, long long*) = static_cast<long long>(v);
        break;
    case Size::Max:
        *va_arg(args, std::intmax_t*) = v;
        break;
    case Size::SizeT:
        *va_arg(args, std::size_t*) = static_cast<std::size_t>(v);
        break;
    case Size::PtrDiff:
        *va_arg(args, std::ptrdiff_t*) = static_cast<std::ptrdiff_t>(v);
        break;
    // Int and LongDouble both end here and write an int.
    default:
        *va_arg(args, int*) = static_cast<int>(v);
        break;
    }
}

// Walks the format once, taking input as it goes. It returns the number of values stored, without
// suppressed ones and %n, and stops at the first mismatch. EOF is returned when the input runs out
// before any conversion was tried: an empty input with "%d" gives EOF, but "12" with "%d %d" gives
// 1.
int Scan(Source& in, const wchar_t* format, va_list& args) {
    int stored = 0;
    bool converted = false; // a conversion was tried before the input ended
    for (const wchar_t* p = format; *p;) {
        if (IsSpace(static_cast<wint_t>(*p))) {
            while (IsSpace(static_cast<wint_t>(*p)))
                ++p;
            // White space in the format also matches none at all, so the end of the input is no
            // failure here and the result is not looked at.
            SkipSpace(in);
            continue;
        }
        if (*p != L'%') {
            const wint_t c = in.Get();
            if (c == WEOF)
                return converted ? stored : EOF;
            if (c != static_cast<wint_t>(*p)) {
                // The character that didn't match stays in the input for whoever reads next.
                in.Unget(c);
                return stored;
            }
            ++p;
            continue;
        }
        ++p;
        if (*p == L'%') {
            if (!SkipSpace(in))
                return converted ? stored : EOF;
            const wint_t c = in.Get();
            if (c != L'%') {
                in.Unget(c);
                return stored;
            }
            ++p;
            continue;
        }
        const bool suppress = *p == L'*';
        if (suppress)
            ++p;
        // 0 stands for no width given.
        std::size_t width = 0;
        while (*p >= L'0' && *p <= L'9')
            width = width * 10 + static_cast<std::size_t>(*p++ - L'0');
        Size size = Size::Int;
        bool narrow = false;
        for (bool more = true; more;) {
            // The longer I64 and I32 must be tried before the bare I, which would otherwise match
            // their first letter. The tests short-circuit, so the terminator is never passed.
            if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
                size = Size::LongLong;
                p += 3;
            } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
                size = Size::Int;
                p += 3;
            } else if (*p == L'I' || *p == L'z') {
                size = Size::SizeT;
                ++p;
            } else if (*p == L'h') {
                // A second h goes from Short to Byte, and a second l below from Long to LongLong.
                size = size == Size::Short ? Size::Byte : Size::Short;
                narrow = true;
                ++p;
            } else if (*p == L'l') {
                size = size == Size::Long ? Size::LongLong : Size::Long;
                ++p;
            } else if (*p == L'w') {
                ++p;
            } else if (*p == L'L') {
                size = Size::LongDouble;
                ++p;
            } else if (*p == L'j') {
                size = Size::Max;
                ++p;
            } else if (*p == L't') {
                size = Size::PtrDiff;
                ++p;
            } else {
                more = false;
            }
        }
        // A format that ends inside a conversion gives a zero here without moving `p`, and falls
        // to the default case of the switch.
        const wchar_t conversion = *p ? *p++ : L'\0';
        // Takes no input and skips no white space: with "%d%n" on "12 34" it stores 2.
        if (conversion == L'n') {
            if (!suppress)
                StoreSigned(args, size, static_cast<std::int64_t>(in.consumed));
            continue;
        }
        // %c and %[ treat white space as input; the other conversions skip it first.
        if (conversion != L'c' && conversion != L'C' && conversion != L'[' && !SkipSpace(in))
            return converted ? stored : EOF;
        converted = true;
        switch (conversion) {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X': {
            const int base = conversion == L'i'                           ? 0
                             : conversion == L'o'                         ? 8
                             : (conversion == L'x' || conversion == L'X') ? 16
                                                                          : 10;
            bool negative = false;
            std::uint64_t value = 0;
            if (!ReadInteger(in, base, width, negative, value))
                return stored;
            if (!suppress) {
                const std::int64_t v =
                    negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
                StoreSigned(args, size, v);
                ++stored;
            }
            break;
        }
        case L'e':
        case L'E':
        case L'f':
        case L'F':
        case L'g':
        case L'G':
        case L'a':
        case L'A': {
            long double value = 0;
            if (!ReadFloat(in, width, value))
                return stored;
            if (!suppress) {
                // As in every scanf, the target is a float unless l or L says otherwise.
                if (size == Size::Long)
                    *va_arg(args, double*) = static_cast<double>(value);
                else if (size == Size::LongDouble)
                    *va_arg(args, long double*) = value;
                else
                    *va_arg(args, float*) = static_cast<float>(value);
                ++stored;
            }
            break;
        }
        case L's':
        case L'S':
        case L'c':
        case L'C':
        case L'[': {
            ScanSet set;
            if (conversion == L'[')
                p = ParseSet(p, set);
            const bool characters = conversion == L'c' || conversion == L'C';
            // %s, %c and %[ fill wide buffers unless h is given. %S and %C are the other way round
            // and fill narrow ones unless l is given.
            const bool narrowTarget =
                (conversion == L'S' || conversion == L'C') ? size != Size::Long : narrow;
            // Without a width %c takes one character and the strings take as many as fit the
            // conversion. The buffer's size is checked after reading, not here.
            std::size_t limit =
                width == 0 ? (characters ? 1 : std::numeric_limits<std::size_t>::max()) : width;
            std::wstring text;
            while (text.size() < limit) {
                const wint_t c = in.Get();
                if (c == WEOF)
                    break;
                const bool fits =
                    characters || (conversion == L'[' ? set.Contains(c) : !IsSpace(c));
                if (!fits) {
                    in.Unget(c);
                    break;
                }
                text += static_cast<wchar_t>(c);
            }
            // %5c needs all five characters, while a string is content with one or more.
            if (text.empty() || (characters && text.size() < limit))
                return stored;
            // A suppressed conversion has neither a pointer nor a size among the arguments, so
            // none may be fetched.
            if (suppress)
                break;
            void* target = va_arg(args, void*);
            // Each text target is followed by its size, passed as an unsigned int and counted in
            // elements of the buffer, not in bytes. A caller that leaves it out shifts all later
            // arguments.
            const auto capacity = static_cast<std::size_t>(va_arg(args, unsigned int));
            if (narrowTarget) {
                const std::string bytes = zk3x::base::ToUtf8(text);
                // Measured after conversion, as one wide character can become several bytes. %c
                // stores no terminator, so only the strings need one more element.
                const std::size_t needed = bytes.size() + (characters ? 0 : 1);
                if (target == nullptr || needed > capacity) {
                    // Text that doesn't fit is never cut short: the buffer is left as an empty
                    // string and the scan ends with the count so far.
                    if (target != nullptr && capacity > 0)
                        static_cast<char*>(target)[0] = '\0';
                    return stored;
                }
                std::memcpy(target, bytes.c_str(), needed);
            } else {
                const std::size_t needed = text.size() + (characters ? 0 : 1);
                if (target == nullptr || needed > capacity) {
                    if (target != nullptr && capacity > 0)
                        static_cast<wchar_t*>(target)[0] = L'\0';
                    return stored;
                }
                std::wmemcpy(static_cast<wchar_t*>(target), text.c_str(), needed);
            }
            ++stored;
            break;
        }
        // An unknown conversion ends the scan, since the type of its argument can't be known.
        default:
            return stored;
        }
    }
    return stored;
}

} // namespace

int vswscanf_s(const wchar_t* input, const wchar_t* format, va_list args) {
    if (input == nullptr || format == nullptr)
        return EOF;
    StringSource source(input);
    // Scan takes the list by reference. Where va_list is an array type a parameter of that type is
    // really a pointer and wouldn't bind, but a local copy does. It also leaves the caller's list
    // unmoved.
    va_list copy;
    va_copy(copy, args);
    const int result = Scan(source, format, copy);
    va_end(copy);
    return result;
}

int swscanf_s(const wchar_t* input, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vswscanf_s(input, format, args);
    va_end(args);
    return result;
}

int vfwscanf_s(FILE* stream, const wchar_t* format, va_list args) {
    if (stream == nullptr || format == nullptr)
        return EOF;
    // Made anew for each call, so %n counts from where this call began and not from the start of
    // the stream.
    StreamSource source(stream);
    va_list copy;
    va_copy(copy, args);
    const int result = Scan(source, format, copy);
    va_end(copy);
    return result;
}

int fwscanf_s(FILE* stream, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = vfwscanf_s(stream, format, args);
    va_end(args);
    return result;
}
