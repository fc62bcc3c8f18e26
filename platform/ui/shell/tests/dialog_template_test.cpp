// Binary dialog templates built by hand, as the colour dialog builds its
// in-memory template, and the dialog-unit conversion.
#include "platform/ui/shell/dialog_template.h"
#include "platform/ui/shell/dialog_units.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace zk3x::shell;

// A zero-filled block with a template of two buttons: popup + caption +
// system menu + modal frame, 175 x 24 units, no menu, class, title or font;
// each item on a 4-byte boundary, class atom 0x0080, empty text, no data.
std::vector<std::uint8_t> HandBuiltTemplate() {
    // The 256 bytes are more than needed: the header takes 18 + 6 = 24 bytes, the first item runs
    // from 24 to 50 and the second from 52 to 78. The zeros after that must not disturb the
    // parser, which goes by the item count.
    std::vector<std::uint8_t> block(256, 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(block.data());
    // 0x80000000 popup, 0x00C00000 caption, 0x00080000 system menu and 0x80 modal frame.
    // DS_SETFONT (0x40) is absent, so no point size or typeface may follow the title.
    dialog->style = 0x80C80080u;
    dialog->cdit = 2;
    dialog->cx = 175;
    dialog->cy = 24;
    auto* words = reinterpret_cast<WORD*>(dialog + 1);
    *words++ = 0; // menu
    *words++ = 0; // class
    *words++ = 0; // title
    std::size_t at = reinterpret_cast<std::uint8_t*>(words) - block.data();
    for (WORD id : {WORD{1}, WORD{2}}) {
        // Rounds up to a multiple of 4, measured from the start of the block: 24 stays, 50 becomes
        // 52.
        at = (at + 3) & ~std::size_t{3};
        auto* item = reinterpret_cast<DLGITEMTEMPLATE*>(block.data() + at);
        item->style = 0x50010000u;
        item->x = id == 1 ? 5 : 10;
        item->y = 5;
        item->cx = 80;
        item->cy = 14;
        item->id = id;
        // 0xFFFF announces that the next word is a class atom and not the first character of a
        // class name.
        auto* w = reinterpret_cast<WORD*>(item + 1);
        *w++ = 0xFFFF;
        *w++ = 0x0080;
        *w++ = 0; // text
        *w++ = 0; // creation data
        at = reinterpret_cast<std::uint8_t*>(w) - block.data();
    }
    return block;
}

TEST(DialogTemplate, HandBuiltTemplateParses) {
    const auto block = HandBuiltTemplate();
    // This overload gets no length, so the counts and terminators inside the template must be
    // right; the span overload can check against an end.
    auto dialog = ParseDialogTemplate(reinterpret_cast<const DLGTEMPLATE*>(block.data()));
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->style, 0x80C80080u);
    EXPECT_FALSE(dialog->HasFont());
    EXPECT_EQ(dialog->WindowExStyle(), 0x00000001u) << "DS_MODALFRAME";
    EXPECT_TRUE(dialog->menu.Empty());
    EXPECT_TRUE(dialog->windowClass.Empty());
    EXPECT_EQ(dialog->title, L"");
    EXPECT_EQ(dialog->cx, 175);
    ASSERT_EQ(dialog->items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& item = dialog->items[i];
        EXPECT_EQ(item.id, i + 1);
        EXPECT_EQ(item.ClassName(), L"Button");
        EXPECT_EQ(item.text, NameOrOrdinal::Text(L""));
        EXPECT_EQ(item.style, 0x50010000u);
        EXPECT_EQ(item.x, i == 0 ? 5 : 10);
        EXPECT_EQ(item.cx, 80);
        EXPECT_TRUE(item.creationData.empty());
    }
    // What the compiler writes for the same template is byte for byte the
    // hand-built one.
    const auto encoded = EncodeDialogTemplate(*dialog);
    // The size check keeps memcmp inside the block. Just the encoded length is compared, since the
    // block goes on with unused zeros.
    ASSERT_LE(encoded.size(), block.size());
    EXPECT_EQ(0, std::memcmp(encoded.data(), block.data(), encoded.size()));
}

TEST(DialogTemplate, EveryFieldSurvivesEncodingAndParsing) {
    DialogTemplate dialog;
    dialog.style = 0x40000000u;
    dialog.exStyle = 0x10;
    dialog.x = -3;
    dialog.cx = 490;
    dialog.cy = 210;
    dialog.menu = NameOrOrdinal::Ordinal(7);
    dialog.windowClass = NameOrOrdinal::Text(L"MyDialogClass");
    // U+1F3B5 doesn't fit one 16-bit unit and is stored as the pair D83C DFB5, which the parser
    // has to join again.
    dialog.title = L"Output && Settings \u00E9\U0001F3B5";
    dialog.pointSize = 8;
    dialog.typeface = L"MS Shell Dlg";
    DialogItemTemplate item;
    // 0xFFFF is a valid id here, though the same value marks an ordinal in the class and text
    // fields.
    item.id = 0xFFFF;
    item.windowClass = NameOrOrdinal::Text(L"msctls_trackbar32");
    item.text = NameOrOrdinal::Text(L"odd");
    // Three bytes of data leave the first item at an odd length, so the second is found only if
    // writer and reader agree on the padding between items.
    item.creationData = {1, 2, 3};
    dialog.items = {item, item};
    // The second item takes the other form of each variable field: class by atom, text by number,
    // no creation data.
    dialog.items[1].windowClass = NameOrOrdinal::Ordinal(kAtomScrollBar);
    dialog.items[1].text = NameOrOrdinal::Ordinal(129);
    dialog.items[1].creationData.clear();

    auto parsed = ParseDialogTemplate(EncodeDialogTemplate(dialog));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->style, 0x40000000u | DS_SETFONT) << "a typeface sets DS_SETFONT";
    EXPECT_EQ(parsed->x, -3);
    EXPECT_EQ(parsed->menu, dialog.menu);
    EXPECT_EQ(parsed->windowClass, dialog.windowClass);
    EXPECT_EQ(parsed->title, dialog.title) << "text beyond the 16-bit range survives UTF-16";
    EXPECT_EQ(parsed->typeface, L"MS Shell Dlg");
    ASSERT_EQ(parsed->items.size(), 2u);
    EXPECT_EQ(parsed->items[0].creationData, item.creationData);
    EXPECT_EQ(parsed->items[0].ClassName(), L"msctls_trackbar32");
    EXPECT_EQ(parsed->items[1].ClassName(), L"ScrollBar");
    EXPECT_EQ(parsed->items[1].text, NameOrOrdinal::Ordinal(129));
}

TEST(DialogTemplate, TruncatedTemplatesAreRejected) {
    DialogTemplate dialog;
    dialog.title = L"Scenes";
    dialog.typeface = L"MS Shell Dlg";
    dialog.pointSize = 8;
    DialogItemTemplate item;
    item.windowClass = NameOrOrdinal::Ordinal(kAtomEdit);
    item.text = NameOrOrdinal::Text(L"text");
    dialog.items = {item};
    const auto bytes = EncodeDialogTemplate(dialog);
    ASSERT_TRUE(ParseDialogTemplate(bytes).has_value());
    // Tries each shorter length from 0 up to one byte less than the whole. This can hold only if
    // the encoder adds no padding after the last item; otherwise a cut within the padding would
    // still parse.
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_FALSE(ParseDialogTemplate(std::span(bytes.data(), size)).has_value()) << size;
}

TEST(DialogTemplate, ClassAtomsAndNames) {
    const std::pair<WORD, const wchar_t*> atoms[] = {
        {0x0080, L"Button"},  {0x0081, L"Edit"},      {0x0082, L"Static"},
        {0x0083, L"ListBox"}, {0x0084, L"ScrollBar"}, {0x0085, L"ComboBox"},
    };
    for (const auto& [atom, name] : atoms) {
        EXPECT_EQ(ClassNameOfAtom(atom), name);
        EXPECT_EQ(AtomOfClassName(name), atom);
    }
    // Names are matched without regard to case. A class without an atom gives 0, and an unknown
    // atom gives an empty name.
    EXPECT_EQ(AtomOfClassName(L"BUTTON"), 0x0080);
    EXPECT_EQ(AtomOfClassName(L"RichEdit20A"), 0);
    EXPECT_EQ(ClassNameOfAtom(0x0086), L"");
}

// The layout at 6 x 13 base units: each edge on its own, rounded as
// MapDialogRect rounds.
TEST(DialogUnits, TemplateRectanglesInPixels) {
    struct Case {
        int x, y, cx, cy;
        RECT pixels;
    };
    const Case cases[] = {
        {0, 0, 136, 85, {0, 0, 204, 138}},   // the ASIO dialog: 136 x 85 units
        {7, 7, 115, 48, {11, 11, 183, 89}},  // its group box
        {21, 37, 83, 10, {32, 60, 156, 76}}, // its buffer text
        {0, 0, 495, 210, {0, 0, 743, 341}},  // a page of the sheet
        {169, 43, 7, 7, {254, 70, 264, 81}}, // the sync lamp
        {-6, -5, 4, 8, {-9, -8, -3, 5}},     // negative edges round away from zero
    };
    for (const auto& c : cases) {
        // Horizontal edges are units * 6 / 4 and vertical ones units * 13 / 8. For the group box,
        // left is 10.5, rounded to 11, and right is 122 * 6 / 4 = 183. Converting the width by
        // itself would give 173 and put the right edge at 184.
        const RECT r = DialogRectToPixels(c.x, c.y, c.cx, c.cy);
        EXPECT_EQ(r.left, c.pixels.left) << c.x;
        EXPECT_EQ(r.top, c.pixels.top) << c.y;
        EXPECT_EQ(r.right, c.pixels.right) << c.x << "+" << c.cx;
        EXPECT_EQ(r.bottom, c.pixels.bottom) << c.y << "+" << c.cy;
    }
    EXPECT_EQ(DialogXToPixels(4), 6);
    EXPECT_EQ(DialogYToPixels(8), 13);
    EXPECT_EQ(DialogXToPixels(4, DialogBaseUnits{7, 15}), 7);
    // A zero divisor yields -1, as MulDiv does, instead of a division fault.
    EXPECT_EQ(MulDivRounded(1, 2, 0), -1);
}

} // namespace
