/*
 * Converts dialog templates between their packed binary layout and DialogTemplate values. Parsing
 * pulls every field through one Reader, whose failure flag stays set, so the parser can read many
 * fields in a row and test the flag afterwards. Encoding appends the same fields in the same
 * order. The two must be changed together, since the layout has no tags and a field out of place
 * shifts everything after it.
 */
#include "platform/ui/shell/dialog_template.h"

#include "platform/ui/shell/utf16.h"

namespace zk3x::shell {

namespace {

constexpr DWORD kExDlgModalFrame = 0x00000001; // WS_EX_DLGMODALFRAME

struct AtomName {
    WORD atom;
    const wchar_t* name;
};
constexpr AtomName kAtoms[] = {
    {kAtomButton, L"Button"},   {kAtomEdit, L"Edit"},           {kAtomStatic, L"Static"},
    {kAtomListBox, L"ListBox"}, {kAtomScrollBar, L"ScrollBar"}, {kAtomComboBox, L"ComboBox"},
};

// A cursor over the template's bytes. Once a read runs past the end, ok_ stays false and later
// reads return zero or empty values without moving, so callers may check Ok() late but must check
// it before using the results.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    bool Ok() const { return ok_; }
    std::size_t Offset() const { return at_; }

    std::uint16_t Word() {
        if (!ok_ || at_ + 2 > data_.size()) {
            ok_ = false;
            return 0;
        }
        const auto v = ReadU16(data_.data() + at_);
        at_ += 2;
        return v;
    }
    std::uint32_t Dword() {
        // Two separate statements fix the order of the reads; inside one expression the compiler
        // could call Word() for the high half first.
        const std::uint32_t lo = Word();
        const std::uint32_t hi = Word();
        return lo | (hi << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    std::wstring String() {
        std::u16string text;
        for (;;) {
            const auto c = Word();
            if (!ok_ || c == 0)
                break;
            text.push_back(static_cast<char16_t>(c));
        }
        return FromUtf16(text);
    }
    // Reads a field that is absent (0x0000), a number (0xFFFF and then the value) or text. In the
    // last case the word just read is already the first character.
    NameOrOrdinal Field() {
        const auto first = Word();
        if (!ok_ || first == 0x0000)
            return {};
        if (first == 0xFFFF)
            return NameOrOrdinal::Ordinal(Word());
        // Steps back so that String() sees the first character again. This can't go below zero,
        // because the read above succeeded.
        at_ -= 2;
        return NameOrOrdinal::Text(String());
    }
    void Align(std::size_t n) {
        // Alignment counts from the start of the data, not from its address in memory. Padding
        // that would pass the end counts as a failed read.
        while (at_ % n != 0)
            ++at_;
        if (at_ > data_.size())
            ok_ = false;
    }
    std::vector<std::uint8_t> Bytes(std::size_t n) {
        if (!ok_ || at_ + n > data_.size()) {
            ok_ = false;
            return {};
        }
        std::vector<std::uint8_t> out(data_.begin() + static_cast<std::ptrdiff_t>(at_),
                                      data_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        return out;
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// Text that is empty comes out as its terminator alone, a zero word, which Reader::Field reads
// back as an absent field.
void AppendField(std::vector<std::uint8_t>& out, const NameOrOrdinal& field) {
    if (field.isOrdinal) {
        AppendU16(out, 0xFFFF);
        AppendU16(out, field.ordinal);
    } else {
        AppendUtf16z(out, ToUtf16(field.name));
    }
}

void AppendShort(std::vector<std::uint8_t>& out, short v) {
    AppendU16(out, static_cast<std::uint16_t>(v));
}

} // namespace

// Gives an empty string for an atom that isn't in the table, while AtomOfClassName gives 0 for a
// name that isn't.
std::wstring ClassNameOfAtom(WORD atom) {
    for (const auto& a : kAtoms)
        if (a.atom == atom)
            return a.name;
    return {};
}

WORD AtomOfClassName(std::wstring_view name) {
    for (const auto& a : kAtoms)
        if (EqualsNoCase(name, a.name))
            return a.atom;
    return 0;
}

std::wstring DialogItemTemplate::ClassName() const {
    return windowClass.isOrdinal ? ClassNameOfAtom(windowClass.ordinal) : windowClass.name;
}

// The extra bit is worked out on each call and not stored, so exStyle keeps the template's own
// value and is encoded unchanged.
DWORD DialogTemplate::WindowExStyle() const {
    return exStyle | ((style & DS_MODALFRAME) ? kExDlgModalFrame : 0);
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> data) {
    Reader in(data);
    DialogTemplate dialog;
    dialog.style = in.Dword();
    dialog.exStyle = in.Dword();
    // The count sits between the styles and the position, long before the items. With it the fixed
    // header is 18 bytes: two double words and five words.
    const WORD count = in.Word();
    dialog.x = in.Short();
    dialog.y = in.Short();
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    // The extended layout starts with version 1 and 0xFFFF; it is not one
    // this system writes.
    if (!in.Ok() || (LOWORD(dialog.style) == 1 && HIWORD(dialog.style) == 0xFFFF))
        return std::nullopt;
    dialog.menu = in.Field();
    dialog.windowClass = in.Field();
    dialog.title = in.String();
    // The font fields exist only when this bit is set. Reading them without it would take the
    // first item's bytes for a font.
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.Word();
        dialog.typeface = in.String();
    }
    // Testing Ok() here stops a large count in short data at the first item that can't be read.
    // That item is still appended, but the check after the loop discards the whole dialog.
    for (WORD i = 0; i < count && in.Ok(); ++i) {
        // Items start on four-byte boundaries: after a title of "A" and no menu, class or font,
        // the header ends at 26 and the first item begins at 28.
        in.Align(4);
        DialogItemTemplate item;
        item.style = in.Dword();
        item.exStyle = in.Dword();
        item.x = in.Short();
        item.y = in.Short();
        item.cx = in.Short();
        item.cy = in.Short();
        item.id = in.Word();
        item.windowClass = in.Field();
        item.text = in.Field();
        // A non-zero count includes the count word itself.
        const WORD extra = in.Word();
        // A count of 6 means four bytes of data follow; 0, 1 and 2 all mean none.
        if (extra > 2)
            item.creationData = in.Bytes(extra - 2u);
        dialog.items.push_back(std::move(item));
    }
    if (!in.Ok())
        return std::nullopt;
    return dialog;
}

std::optional<DialogTemplate> ParseDialogTemplate(const DLGTEMPLATE* data) {
    if (data == nullptr)
        return std::nullopt;
    // A template in memory carries no size; no field can make it larger
    // than this bound (65535 items of bounded size are far below it).
    constexpr std::size_t kBound = std::size_t{1} << 26;
    return ParseDialogTemplate({reinterpret_cast<const std::uint8_t*>(data), kBound});
}

std::vector<std::uint8_t> EncodeDialogTemplate(const DialogTemplate& dialog) {
    std::vector<std::uint8_t> out;
    // Works on a copy, so that a typeface set without DS_SETFONT still gets its flag in the output
    // and the caller's dialog stays as it was.
    DWORD style = dialog.style;
    if (!dialog.typeface.empty())
        style |= DS_SETFONT;
    AppendU32(out, style);
    AppendU32(out, dialog.exStyle);
    AppendU16(out, static_cast<std::uint16_t>(dialog.items.size()));
    AppendShort(out, dialog.x);
    AppendShort(out, dialog.y);
    AppendShort(out, dialog.cx);
    AppendShort(out, dialog.cy);
    if (dialog.menu.Empty())
        AppendU16(out, 0);
    else
        AppendField(out, dialog.menu);
    if (dialog.windowClass.Empty())
        AppendU16(out, 0);
    else
        AppendField(out, dialog.windowClass);
    AppendUtf16z(out, ToUtf16(dialog.title));
    // Tests the flag and not the typeface: with the flag set and no typeface, the size and an
    // empty string are still written, because the parser will expect them.
    if (style & DS_SETFONT) {
        AppendU16(out, dialog.pointSize);
        AppendUtf16z(out, ToUtf16(dialog.typeface));
    }
    for (const auto& item : dialog.items) {
        // Padding goes before each item and not after it, so nothing is added behind the last one,
        // just as the parser expects.
        AlignTo(out, 4);
        AppendU32(out, item.style);
        AppendU32(out, item.exStyle);
        AppendShort(out, item.x);
        AppendShort(out, item.y);
        AppendShort(out, item.cx);
        AppendShort(out, item.cy);
        AppendU16(out, item.id);
        AppendField(out, item.windowClass);
        AppendField(out, item.text);
        // The stored count covers its own two bytes, so four bytes of data are written as 6, while
        // an item without data stores 0 and not 2.
        AppendU16(out, item.creationData.empty()
                           ? 0
                           : static_cast<std::uint16_t>(item.creationData.size() + 2));
        out.insert(out.end(), item.creationData.begin(), item.creationData.end());
    }
    return out;
}

} // namespace zk3x::shell
