/*
 * Checks font selection, text measurement and text drawing by comparing reported sizes with each
 * other and with the pixels that end up in a Picture. The Text fixture selects one 11-pixel font
 * and keeps its metrics. Width and Calc measure with whatever font the device context holds at
 * that moment, and Ink finds the box around what was drawn. Expected values are mostly built from
 * Width and the metrics rather than fixed numbers. The Fonts tests at the end look at which
 * installed face is used, how font files are mapped and where missing glyphs come from.
 */
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/tests/gdi_fixture.h"

#include <algorithm>
#include <cwchar>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace zk3x::gdi;
using zk3x::gdi::test::Picture;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

HFONT MakeFont(LONG height, LONG weight = FW_NORMAL, BYTE quality = NONANTIALIASED_QUALITY,
               const wchar_t* face = L"MS Shell Dlg 2") {
    LOGFONTW lf{};
    // A negative height asks for a character height, a positive one for the height of the whole
    // cell.
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfQuality = quality;
    // The structure starts as zeros and the last element is never copied to, so a long face name
    // stays terminated.
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

// The smallest rectangle holding every pixel that is not the background.
RECT Ink(const Picture& pic, int width, int height, COLORREF background = kWhite) {
    // Starts inside out, so the first inked pixel sets all four edges. A blank picture returns
    // left = width and right = 0. Right and bottom are exclusive: a single pixel at (3, 4) gives
    // 3, 4, 4, 5.
    RECT r{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pic.At(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

class Text : public ::testing::Test {
protected:
    static constexpr int kW = 200, kH = 60;
    void SetUp() override {
        font_ = MakeFont(-11);
        old_ = SelectObject(pic_.dc(), font_);
        SetBkMode(pic_.dc(), TRANSPARENT);
        // Read after the font is selected, so tm_ describes font_. Tests that select another font
        // must not use it for that one.
        GetTextMetricsW(pic_.dc(), &tm_);
    }
    void TearDown() override {
        // The old font goes back in first, so that font_ is not deleted while selected.
        SelectObject(pic_.dc(), old_);
        DeleteObject(font_);
    }
    // Measures with the font selected now, so tests that switch fonts must select font_ again
    // before using it for the normal width.
    int Width(const wchar_t* s) {
        SIZE size{};
        GetTextExtentPoint32W(pic_.dc(), s, static_cast<int>(std::wcslen(s)), &size);
        return size.cx;
    }
    RECT Calc(const wchar_t* s, UINT format, int width = 1000) {
        RECT r{0, 0, width, 0};
        // With DT_CALCRECT nothing is drawn; the rectangle is rewritten to the text's size. The
        // width passed in matters only where the format wraps or shortens.
        DrawTextW(pic_.dc(), s, -1, &r, format | DT_CALCRECT);
        return r;
    }
    void Clear() { FillSolidRectWhite(); }
    void FillSolidRectWhite() {
        RECT all{0, 0, kW, kH};
        FillRect(pic_.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }

    Picture pic_{kW, kH};
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    TEXTMETRICW tm_{};
};

TEST(Fonts, HeightsAreReadAsWindowsReadsThem) {
    Picture pic(4, 4);
    HFONT character = MakeFont(-11);
    HFONT cell = MakeFont(16);
    TEXTMETRICW tm{};
    HGDIOBJ old = SelectObject(pic.dc(), character);
    GetTextMetricsW(pic.dc(), &tm);
    // Internal leading is the part of the cell above the character height, so taking it off must
    // give back the 11 asked for.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 11) << "negative: the character height";
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    SelectObject(pic.dc(), cell);
    GetTextMetricsW(pic.dc(), &tm);
    EXPECT_EQ(tm.tmHeight, 16) << "positive: the cell height";
    SelectObject(pic.dc(), old);

    // A font gives back its logical font, for underlined copies.
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(character, sizeof lf, &lf), int(sizeof lf));
    EXPECT_EQ(lf.lfHeight, -11);
    // The name that was asked for comes back, not that of the installed face that stands in for
    // it.
    EXPECT_STREQ(lf.lfFaceName, L"MS Shell Dlg 2");
    lf.lfUnderline = TRUE;
    HFONT underlined = CreateFontIndirectW(&lf);
    LOGFONTW back{};
    GetObjectW(underlined, sizeof back, &back);
    EXPECT_TRUE(back.lfUnderline);
    DeleteObject(underlined);
    DeleteObject(character);
    DeleteObject(cell);

    LOGFONTW gui{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
    EXPECT_LT(gui.lfHeight, 0);
}

TEST_F(Text, ExtentsAddUpAndBoldIsWider) {
    SIZE empty{};
    GetTextExtentPoint32W(pic_.dc(), L"", 0, &empty);
    EXPECT_EQ(empty.cx, 0);
    // An empty string has no width but still has the height of a line.
    EXPECT_EQ(empty.cy, tm_.tmHeight);
    // Equality means that no kerning or rounding comes in between the two letters.
    EXPECT_EQ(Width(L"WW"), 2 * Width(L"W"));
    EXPECT_GT(Width(L"Master"), Width(L"Mas"));
    HFONT bold = MakeFont(-11, FW_BOLD);
    SelectObject(pic_.dc(), bold);
    const int boldWidth = Width(L"Digital In");
    SelectObject(pic_.dc(), font_);
    EXPECT_GT(boldWidth, Width(L"Digital In"));
    DeleteObject(bold);
}

TEST_F(Text, ExtentExCountsWhatFits) {
    INT fit = -1;
    INT dx[4] = {};
    SIZE size{};
    const int two = Width(L"ab");
    // The limit is exactly the width of two letters, so a character ending right on it still
    // counts. The array holds running widths and is filled past the limit too: dx[3] is the width
    // of the whole string.
    ASSERT_TRUE(GetTextExtentExPointW(pic_.dc(), L"abcd", 4, two, &fit, dx, &size));
    EXPECT_EQ(fit, 2);
    EXPECT_EQ(dx[1], two);
    EXPECT_EQ(dx[3], Width(L"abcd"));
    EXPECT_EQ(size.cx, Width(L"abcd"));
}

TEST_F(Text, MonochromeQualityDrawsOnlyTheTextColour) {
    SetTextColor(pic_.dc(), RGB(200, 0, 0));
    TextOutW(pic_.dc(), 2, 2, L"Output", 6);
    std::set<COLORREF> colours;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            colours.insert(pic_.At(x, y));
    // Exactly two colours: a single blended edge pixel would add a third.
    EXPECT_EQ(colours, (std::set<COLORREF>{kWhite, RGB(200, 0, 0)}));

    // A face without bitmaps of its own at this size (the dialog face has
    // them at 8 points, as on Windows).
    HFONT smooth = MakeFont(-11, FW_NORMAL, DEFAULT_QUALITY, L"DejaVu Sans");
    SelectObject(pic_.dc(), smooth);
    TextOutW(pic_.dc(), 2, 30, L"Output", 6);
    colours.clear();
    // Starts below the first text, which was drawn at y = 2 in unsmoothed form, so the colours
    // come from the second text alone.
    for (int y = 28; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            colours.insert(pic_.At(x, y));
    EXPECT_GT(colours.size(), 2u) << "antialiased text has shades";
    SelectObject(pic_.dc(), font_);
    DeleteObject(smooth);
}

TEST_F(Text, OpaqueModeFillsTheTextCell) {
    SetBkMode(pic_.dc(), OPAQUE);
    SetBkColor(pic_.dc(), RGB(0, 0, 255));
    TextOutW(pic_.dc(), 10, 10, L"ab", 2);
    // The blue background fills the whole cell, so the inked box is the cell itself and not just
    // the letters.
    EXPECT_EQ(Ink(pic_, kW, kH), (RECT{10, 10, 10 + Width(L"ab"), 10 + tm_.tmHeight}));

    // ExtTextOut: the opaque rectangle, and clipping to it.
    Clear();
    RECT box{20, 5, 30, 25};
    SetBkMode(pic_.dc(), TRANSPARENT);
    // The letters start at x = 0 and run well past the box. The ink matching the box shows both
    // that they are cut off at its edges and that ETO_OPAQUE fills it even though the background
    // mode is transparent.
    ExtTextOutW(pic_.dc(), 0, 5, ETO_OPAQUE | ETO_CLIPPED, &box, L"MMMMMMMM", 8, nullptr);
    EXPECT_EQ(Ink(pic_, kW, kH), box);
}

TEST_F(Text, CalcRectMeasuresSingleAndWrappedText) {
    const RECT one = Calc(L"Analog In", DT_SINGLELINE);
    EXPECT_EQ(one.right, Width(L"Analog In"));
    EXPECT_EQ(one.bottom, tm_.tmHeight);

    // Wrapped at spaces into lines that fit, each line the font's height.
    const int limit = Width(L"Digital Out") + 2;
    const RECT wrapped = Calc(L"Digital Out DAW In Master", DT_WORDBREAK, limit);
    // The expected lines are "Digital Out", "DAW In" and "Master".
    EXPECT_EQ(wrapped.bottom, 3 * tm_.tmHeight);
    EXPECT_LE(wrapped.right, limit);
    // A carriage return with a line feed counts as one break, so three words make three lines and
    // not four.
    EXPECT_EQ(Calc(L"one\ntwo\r\nthree", 0).bottom, 3 * tm_.tmHeight);
    EXPECT_EQ(Calc(L"one\ntwo", DT_SINGLELINE).bottom, tm_.tmHeight);
    // A word wider than the line stays whole on its own line.
    const RECT longWord = Calc(L"a Supercalifragilistic b", DT_WORDBREAK, Width(L"Super"));
    EXPECT_EQ(longWord.bottom, 3 * tm_.tmHeight);
    // The measured width exceeds the limit, because the rectangle grows to hold the unbroken word.
    EXPECT_EQ(longWord.right, Width(L"Supercalifragilistic"));
    // Like an edit control, a word too long for the line is broken.
    const RECT broken =
        Calc(L"Supercalifragilistic", DT_WORDBREAK | DT_EDITCONTROL, Width(L"Super"));
    EXPECT_GT(broken.bottom, tm_.tmHeight);
    EXPECT_LE(broken.right, Width(L"Super"));
}

TEST_F(Text, PrefixesAreRemovedAndUnderlined) {
    EXPECT_EQ(Calc(L"&File", DT_SINGLELINE).right, Width(L"File"));
    // A doubled ampersand stands for one literal ampersand and underlines nothing.
    EXPECT_EQ(Calc(L"A&&B", DT_SINGLELINE).right, Width(L"A&B"));
    EXPECT_EQ(Calc(L"&File", DT_SINGLELINE | DT_NOPREFIX).right, Width(L"&File"));

    RECT r{0, 0, kW, kH};
    DrawTextW(pic_.dc(), L"File", -1, &r, DT_SINGLELINE);
    // None of the letters in "File" reaches below the baseline, so an underline shows up as a
    // lower bottom edge.
    const RECT plain = Ink(pic_, kW, kH);
    Clear();
    DrawTextW(pic_.dc(), L"&File", -1, &r, DT_SINGLELINE);
    const RECT prefixed = Ink(pic_, kW, kH);
    EXPECT_GT(prefixed.bottom, plain.bottom) << "the underline lies below the letters";
    Clear();
    DrawTextW(pic_.dc(), L"&File", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    EXPECT_EQ(Ink(pic_, kW, kH).bottom, plain.bottom);
}

TEST_F(Text, EndEllipsisShortensToTheRectangle) {
    const wchar_t* text = L"A caption much too long for its button";
    const int limit = Width(L"A caption m");
    const RECT r = Calc(text, DT_SINGLELINE | DT_END_ELLIPSIS, limit);
    EXPECT_LE(r.right, limit);
    // Wider than the dots alone, so some of the caption itself must survive.
    EXPECT_GT(r.right, Width(L"..."));
    RECT box{0, 0, limit, kH};
    // DT_NOCLIP leaves overflow visible; with clipping, text that was too long would still pass
    // the next check.
    DrawTextW(pic_.dc(), text, -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(Ink(pic_, kW, kH).right, limit) << "drawn within the rectangle without clipping";
    // Text that fits is left alone.
    EXPECT_EQ(Calc(L"Short", DT_SINGLELINE | DT_END_ELLIPSIS, 1000).right, Width(L"Short"));
}

TEST_F(Text, TabsExpandToStops) {
    const int tab = 8 * tm_.tmAveCharWidth;
    // Default stops are eight average character widths apart. The tab moves to the first one, and
    // "b" begins there however wide "a" is.
    EXPECT_EQ(Calc(L"a\tb", DT_SINGLELINE | DT_EXPANDTABS).right, tab + Width(L"b"));
    EXPECT_EQ(Calc(L"a\tb", DT_SINGLELINE).right, Width(L"ab")) << "unexpanded tabs take no room";
    const INT stops[] = {50};
    // The result packs the width in the low word and the height in the high word. The single stop
    // at 50 is where "b" starts.
    EXPECT_EQ(LOWORD(GetTabbedTextExtentW(pic_.dc(), L"a\tb", 3, 1, stops)), 50 + Width(L"b"));
    const INT list[] = {30, 70};
    // The two tabs take one stop each: "b" starts at 30 and "c" at 70.
    EXPECT_EQ(LOWORD(GetTabbedTextExtentW(pic_.dc(), L"a\tb\tc", 5, 2, list)), 70 + Width(L"c"));
    EXPECT_EQ(HIWORD(GetTabbedTextExtentW(pic_.dc(), L"a", 1, 0, nullptr)), tm_.tmHeight);
    const LONG drawn = TabbedTextOutW(pic_.dc(), 0, 0, L"a\tb", 3, 1, stops, 0);
    EXPECT_EQ(LOWORD(drawn), 50 + Width(L"b"));
    // Stops count from the tab origin: 20 pixels left of the text, the stop
    // at 50 is 30 pixels into it.
    const LONG shifted = TabbedTextOutW(pic_.dc(), 40, 30, L"a\tb", 3, 1, stops, 20);
    // The stop lies at 20 + 50 = 70 and the text starts at 40, so "b" begins 70 - 40 = 30 into it.
    EXPECT_EQ(LOWORD(shifted), 30 + Width(L"b"));
    EXPECT_GE(Ink(pic_, kW, kH).right, 50);
}

TEST_F(Text, AlignmentPlacesTheLineInItsRectangle) {
    RECT box{0, 0, kW, kH};
    const int h = DrawTextW(pic_.dc(), L"Sync", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    const int top = (kH - tm_.tmHeight) / 2;
    EXPECT_EQ(h, top + tm_.tmHeight) << "offset of the text's bottom from the top";
    const RECT centred = Ink(pic_, kW, kH);
    EXPECT_GE(centred.top, top);
    EXPECT_LE(centred.bottom, top + tm_.tmHeight);
    // The ink is slightly narrower than the measured text because of the space beside the letters,
    // hence the tolerance. Dividing by 2.0 keeps half pixels.
    EXPECT_NEAR((centred.left + centred.right) / 2.0, kW / 2.0, 3);

    Clear();
    DrawTextW(pic_.dc(), L"Sync", -1, &box, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
    const RECT corner = Ink(pic_, kW, kH);
    EXPECT_GE(corner.top, kH - tm_.tmHeight);
    EXPECT_LE(corner.right, kW);
    EXPECT_GE(corner.right, kW - 3);
    EXPECT_GT(corner.left, kW / 2);

    // Multi-line text ignores vertical centring, as on Windows.
    Clear();
    DrawTextW(pic_.dc(), L"Sync", -1, &box, DT_VCENTER);
    EXPECT_LT(Ink(pic_, kW, kH).top, tm_.tmHeight);
}

TEST_F(Text, NarrowFormsTakeUtf8AndLatin1) {
    SIZE a{}, w{};
    // The literal is split because "e" is a hexadecimal digit and would otherwise join the escape
    // before it. The length counts bytes: two letters, two two-byte sequences and the "e" make 7.
    GetTextExtentPoint32A(pic_.dc(),
                          "Gr\xC3\xBC\xC3\x9F"
                          "e",
                          7, &a);
    GetTextExtentPoint32W(pic_.dc(), L"Grüße", 5, &w);
    EXPECT_EQ(a.cx, w.cx);
    // These bytes are not valid UTF-8, so they have to be read as Latin-1, one byte for each
    // character, to give the same width.
    GetTextExtentPoint32A(pic_.dc(),
                          "Gr\xFC\xDF"
                          "e",
                          5, &a);
    EXPECT_EQ(a.cx, w.cx);
    RECT r{0, 0, 1000, 0};
    DrawTextA(pic_.dc(), "&Out", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, Width(L"Out"));
}

} // namespace

namespace {

// U+2312 (an arc) is in the installed mono face but not the sans face: the
// sans font borrows the mono face's glyph instead of drawing a box.
std::vector<COLORREF> Drawn(HFONT font, wchar_t ch) {
    // Shape relies on this size: it takes the pixels as 40 rows of 40.
    Picture pic(40, 40);
    HGDIOBJ old = SelectObject(pic.dc(), font);
    SetBkMode(pic.dc(), TRANSPARENT);
    TextOutW(pic.dc(), 4, 4, &ch, 1);
    SelectObject(pic.dc(), old);
    std::vector<COLORREF> px;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            px.push_back(pic.At(x, y));
    return px;
}

// The inked pixels moved to the top-left corner: the glyph's shape, wherever
// the baseline of the font's own face put it.
std::vector<COLORREF> Shape(const std::vector<COLORREF>& px) {
    // With no ink both stay 40, the copy loops below do not run, and the result is entirely white.
    int left = 40, top = 40;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (px[y * 40 + x] != kWhite) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    std::vector<COLORREF> shape(px.size(), kWhite);
    // Pixels move only up and left, so the target index stays inside the picture; what is
    // uncovered stays white.
    for (int y = top; y < 40; ++y)
        for (int x = left; x < 40; ++x)
            shape[(y - top) * 40 + (x - left)] = px[y * 40 + x];
    return shape;
}

// The faces templates are laid out for are drawn with the face of their
// widths (installed by the build's packages); the rest keep their mapping.
TEST(Fonts, DialogFacesAreDrawnWithTheFaceOfTheirWidths) {
    // The lower-case entry checks that case is ignored, and the empty name with FIXED_PITCH that
    // pitch alone can decide the family.
    const struct {
        const wchar_t* face;
        BYTE pitch;
        const char* family;
    } cases[] = {
        {L"MS Shell Dlg", 0, "Tahoma"},         {L"MS Shell Dlg 2", 0, "Tahoma"},
        {L"ms sans serif", 0, "Tahoma"},        {L"Tahoma", 0, "Tahoma"},
        {L"Arial", 0, "DejaVu Sans"},           {L"Courier New", 0, "DejaVu Sans Mono"},
        {L"", FIXED_PITCH, "DejaVu Sans Mono"}, {L"Wingdings", 0, "Wingdings"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zk3x::gdi::InstalledFamilyFor(c.face, c.pitch), c.family);
    LOGFONTW lf{};
    lf.lfHeight = -11;
    std::wcsncpy(lf.lfFaceName, L"MS Shell Dlg", LF_FACESIZE - 1);
    EXPECT_EQ(zk3x::gdi::FontFace::For(lf)->FamilyName(), L"Tahoma")
        << "the face drawn is the one asked of fontconfig";
}

// Every font file this process has mapped, with how many times.
std::map<std::string, int> MappedFontFiles() {
    std::ifstream maps("/proc/self/maps");
    std::map<std::string, int> files;
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field of a line in the maps file, so it runs from the first slash
        // to the end.
        const auto path = line.find('/');
        if (path != std::string::npos &&
            (line.ends_with(".ttf") || line.ends_with(".otf") || line.ends_with(".ttc")))
            ++files[line.substr(path)];
    }
    return files;
}

TEST(Fonts, FacesOfOneFileAtSeveralSizesShareOneMappingOfIt) {
    // Holding the pointers keeps all eight faces, four heights with two qualities each, alive
    // while the mappings are counted.
    std::vector<std::shared_ptr<FontFace>> faces;
    for (LONG height : {-11, -13, -20, 16})
        for (bool mono : {false, true}) {
            LOGFONTW lf{};
            lf.lfHeight = height;
            lf.lfQuality = mono ? NONANTIALIASED_QUALITY : ANTIALIASED_QUALITY;
            std::wcsncpy(lf.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE - 1);
            faces.push_back(FontFace::For(lf));
            EXPECT_GT(faces.back()->Glyph(U'x').advance, 0);
        }
    const auto files = MappedFontFiles();
    // Without this, an empty map would let the loop below pass without checking anything.
    ASSERT_FALSE(files.empty());
    for (const auto& [file, count] : files)
        EXPECT_EQ(count, 1) << file;
}

TEST(Fonts, MissingGlyphsComeFromAnotherInstalledFace) {
    HFONT sans = MakeFont(-20);
    HFONT mono = MakeFont(-20, FW_NORMAL, NONANTIALIASED_QUALITY, L"Courier New");
    const auto viaSans = Drawn(sans, 0x2312);
    const auto viaMono = Drawn(mono, 0x2312);
    const auto box = Drawn(sans, 0x0378); // no face has it: the missing-glyph box
    // Compared by shape, since the two faces may place the baseline differently.
    EXPECT_EQ(Shape(viaSans), Shape(viaMono));
    EXPECT_NE(viaSans, box);
    // Rules out a blank result, which would also differ from the missing-glyph box.
    EXPECT_NE(viaSans, Drawn(sans, L' '));
    DeleteObject(sans);
    DeleteObject(mono);
}

} // namespace
