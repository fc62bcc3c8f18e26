/*
 * Implements the GDI calls that create fonts, measure text and draw it, using glyph images and
 * metrics from FontFace and pixels from a Canvas. Narrow-string calls convert their text and go on
 * through the wide-string ones. The TextOut family ends in TextOutCore and the DrawText family in
 * DrawTextCore; both get their face from FaceOf and paint through Painter. Measure, Wrap,
 * Ellipsize and Painter::Run each move the pen by the same rule for tabs and glyph advances, so a
 * change to that rule must be made in all of them or measured and drawn widths drift apart.
 */
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/text_codec.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace zk3x::gdi;

namespace {

// The face is looked up at first use and kept in the font object, so creating a font costs no
// lookup and later calls with the same font reuse the result.
FontFace& FaceOf(DeviceContext& dc) {
    FontObject& font = *dc.attr.font;
    if (!font.face)
        font.face = FontFace::For(font.logFont);
    return *font.face;
}

// Where tabs stop: at the given positions, or every `interval` pixels; all
// relative to the origin of the text.
struct TabStops {
    std::vector<int> stops;
    int interval = 0;

    // Returns the first stop strictly to the right of x, so a pen already on a stop moves to the
    // next one. With no list and an interval of 50, x = 49 gives 50 and x = 50 gives 100. Past the
    // last listed stop the interval continues from there: stops 30 and 70 with interval 40 turn x
    // = 70 into 110. An interval of zero or less leaves x where it is.
    int Next(int x) const {
        for (int s : stops)
            if (s > x)
                return s;
        if (interval <= 0)
            return x;
        const int base = stops.empty() ? 0 : stops.back();
        if (x < base)
            return base;
        return base + ((x - base) / interval + 1) * interval;
    }
};

// Follows the three cases of the tabbed-text calls: no positions means a stop at each eight
// average character widths, one positive position is used as a repeating interval, and several are
// a list. List entries lose their sign and are sorted because TabStops::Next returns the first
// match and takes the last entry as the furthest stop.
TabStops MakeTabStops(const FontMetrics& m, int count, const INT* positions) {
    TabStops t;
    t.interval = 8 * m.aveCharWidth;
    if (count == 1 && positions != nullptr && positions[0] > 0) {
        t.interval = positions[0];
    } else if (count > 1 && positions != nullptr) {
        for (int i = 0; i < count; ++i)
            t.stops.push_back(std::abs(positions[i]));
        std::sort(t.stops.begin(), t.stops.end());
    }
    return t;
}

// Width of a run that starts `offset` pixels after the tab origin; tabs jump
// to the next stop when stops are given.
int Measure(FontFace& face, std::u32string_view text, const TabStops* tabs, int offset = 0) {
    // The pen starts at offset so that stops are counted from the tab origin, and the offset is
    // taken off at the end. With offset 20, a letter 6 wide and a stop at 50, the pen goes 20, 26,
    // 50, and the run of letter and tab is 30 wide. A null tabs pointer treats the tab character
    // like any other glyph.
    int x = offset;
    for (char32_t c : text) {
        if (c == U'\t' && tabs != nullptr)
            x = std::max(x, tabs->Next(x));
        else
            x += face.Glyph(c).advance;
    }
    return x - offset;
}

// Carries what is needed to paint one call's text in device pixels. It holds references to the
// device context, canvas and face, so it must not outlive the call that built it. Fill and
// DrawGlyph reach the canvas through Span, which is where the clip rectangle is applied.
struct Painter {
    DeviceContext& dc;
    const Canvas& canvas;
    FontFace& face;
    Pixel color;
    std::optional<RECT> clip; // device units

    // Cuts one row to the clip rectangle, whose right and bottom edges are exclusive, and drops it
    // if nothing remains. The clip can move x0, so a callback must work from the x it is handed
    // and not count calls.
    void Span(int y, int x0, int x1, const auto& fn) const {
        if (clip) {
            if (y < clip->top || y >= clip->bottom)
                return;
            x0 = std::max<int>(x0, clip->left);
            x1 = std::min<int>(x1, clip->right);
        }
        if (x0 < x1)
            canvas.ForEachPixel(y, x0, x1, fn);
    }

    void Fill(const RECT& r, Pixel v) const {
        for (int y = r.top; y < r.bottom; ++y)
            Span(y, r.left, r.right, [&](int, Pixel& d) { canvas.Put(d, v); });
    }

    void DrawGlyph(const GlyphImage& g, int x, int baseline) const {
        // The image is placed by its own bearings: left shifts it from the pen, and top is the
        // distance of its first row above the baseline.
        const int left = x + g.left;
        for (int gy = 0; gy < g.height; ++gy) {
            const std::uint8_t* row = g.coverage.data() + static_cast<std::size_t>(gy) *
                                                              static_cast<std::size_t>(g.width);
            Span(baseline - g.top + gy, left, left + g.width, [&](int px, Pixel& d) {
                // px is a device column, so subtracting left gives the column in the glyph image
                // even when clipping has skipped the first ones.
                const unsigned cov = row[px - left];
                if (cov == 0)
                    return;
                // Full coverage needs no blending, and a mono canvas cannot hold shades, so both
                // write the plain text colour. On mono, coverage of 128 and more becomes a set
                // pixel and less is left untouched. The top byte of the destination is kept here
                // and in the blend below.
                if (cov == 255 || canvas.Mono()) {
                    if (cov >= 128)
                        canvas.Put(d, (d & 0xFF000000u) | (color & 0xFFFFFF));
                    return;
                }
                Pixel out = d & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8) {
                    const unsigned a = (d >> shift) & 0xFF, b = (color >> shift) & 0xFF;
                    // Mixes each 8-bit channel by coverage, with 127 added to round to the nearest
                    // value. Black text on white at coverage 128 gives (255 * 127 + 0 * 128 + 127)
                    // / 255 = 127.
                    out |= static_cast<Pixel>((a * (255 - cov) + b * cov + 127) / 255) << shift;
                }
                d = out;
            });
        }
    }

    // Draws a run with its pen at x on the baseline, tab stops counted from
    // tabBase; returns the x of every character and the end.
    std::vector<int> Run(std::u32string_view text, int x, int baseline, const TabStops* tabs,
                         const INT* dx, int tabBase) const {
        std::vector<int> xs;
        const int start = tabBase;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // One x is stored before each character and one after the last, so the result has
            // text.size() + 1 entries. DrawTextCore relies on that when it reads xs[k + 1] for the
            // last character's underline.
            xs.push_back(x);
            const char32_t c = text[i];
            if (c == U'\t' && tabs != nullptr) {
                // The stop is looked up relative to the tab base and then moved back to device
                // coordinates. Tabs ignore dx and draw no glyph.
                x = start + std::max(x - start, tabs->Next(x - start));
                continue;
            }
            const GlyphImage& g = face.Glyph(c);
            DrawGlyph(g, x, baseline);
            x += dx != nullptr ? dx[i] : g.advance;
        }
        xs.push_back(x);
        return xs;
    }

    // Draws the underline and strike-out that belong to the font itself; the underlines of
    // ampersand prefixes are drawn by DrawTextCore.
    void Decorate(int x0, int x1, int baseline) const {
        const LOGFONTW& lf = dc.attr.font->logFont;
        const FontMetrics& m = face.Metrics();
        if (lf.lfUnderline) {
            // The offset is limited to one pixel less than the descent, but at least 1, to keep
            // the line near the baseline in small fonts. A descent of 3 turns an offset of 4 into
            // 2.
            const int y = baseline + std::min(m.underlineOffset, std::max(1, m.descent - 1));
            Fill(RECT{x0, y, x1, y + m.lineThickness}, color);
        }
        if (lf.lfStrikeOut) {
            const int y = baseline - m.ascent / 3;
            Fill(RECT{x0, y, x1, y + m.lineThickness}, color);
        }
    }
};

// Common path of TextOut, ExtTextOut and TabbedTextOut. The steps depend on each other: the
// current position replaces x and y before the tab offset is taken from x, the width must be known
// before alignment, and backgrounds go down before glyphs. Extent and current position are updated
// even when the device context has no canvas.
BOOL TextOutCore(HDC hdc, int x, int y, UINT options, const RECT* rect, std::u32string_view text,
                 const INT* dx, const TabStops* tabs, int tabOrigin, SIZE* extent) {
    auto dc = LookupDC(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    auto canvas = CanvasOf(*dc);
    if (text.empty()) {
        // ExtTextOut with no text is a common way to fill a rectangle, so the opaque fill has to
        // happen before this early return. Apart from that, empty text changes nothing and does
        // not move the current position.
        if ((options & ETO_OPAQUE) && rect != nullptr && canvas)
            FillDeviceRect(*canvas, NormalisedRect(dc->ToDevice(*rect)),
                           PixelFromColor(dc->attr.bkColor));
        if (extent != nullptr)
            *extent = SIZE{0, 0};
        return TRUE;
    }
    FontFace& face = FaceOf(*dc);
    const FontMetrics& m = face.Metrics();
    const UINT align = dc->attr.textAlign;
    if (align & TA_UPDATECP) {
        x = dc->attr.position.x;
        y = dc->attr.position.y;
    }
    int width = 0;
    if (dx != nullptr) {
        // Caller-given spacing replaces the glyph advances, so the width used for alignment,
        // background and underline is its sum, matching how Painter::Run will move the pen.
        for (std::size_t i = 0; i < text.size(); ++i)
            width += dx[i];
    } else {
        width = Measure(face, text, tabs, x - tabOrigin);
    }
    if (extent != nullptr)
        *extent = SIZE{width, m.height};
    const POINT p = dc->ToDevice(x, y);
    int left = p.x;
    // TA_CENTER contains the TA_RIGHT bit, and TA_BASELINE contains the TA_BOTTOM bit, so the
    // wider value has to be compared in full and tested first. A plain bit test for TA_RIGHT would
    // also catch centred text.
    if ((align & TA_CENTER) == TA_CENTER)
        left = p.x - width / 2;
    else if (align & TA_RIGHT)
        left = p.x - width;
    // By default y is the top of the cell and the baseline lies one ascent below it. With
    // TA_BASELINE y is the baseline itself, and with TA_BOTTOM the baseline lies one descent above
    // y.
    int baseline = p.y + m.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = p.y;
    else if (align & TA_BOTTOM)
        baseline = p.y - m.descent;
    // The current position moves to the far end of the text: forward by the width for left-aligned
    // text, back by the width for right-aligned text, and not at all for centred text.
    if (align & TA_UPDATECP)
        dc->attr.position.x += (align & TA_RIGHT) && (align & TA_CENTER) != TA_CENTER ? -width
                               : (align & TA_CENTER) == TA_CENTER                     ? 0
                                                                                      : width;
    if (!canvas)
        return TRUE;
    const std::optional<RECT> clip = (options & ETO_CLIPPED) && rect != nullptr
                                         ? std::optional<RECT>(NormalisedRect(dc->ToDevice(*rect)))
                                         : std::nullopt;
    // This fill covers the whole rectangle whether or not ETO_CLIPPED is set. It comes before the
    // text, which would otherwise be painted over.
    if ((options & ETO_OPAQUE) && rect != nullptr)
        FillDeviceRect(*canvas, NormalisedRect(dc->ToDevice(*rect)),
                       PixelFromColor(dc->attr.bkColor));
    Painter painter{*dc, *canvas, face, PixelFromColor(dc->attr.textColor), clip};
    if (dc->attr.bkMode == OPAQUE)
        painter.Fill(RECT{left, baseline - m.ascent, left + width, baseline + m.descent},
                     PixelFromColor(dc->attr.bkColor));
    // The last argument is the tab origin in device pixels. With text at x = 40, origin 20 and
    // left = 40 it is 20, so a stop at 50 lands on pixel 70, which is the same 30 pixels into the
    // text that Measure counted.
    painter.Run(text, left, baseline, tabs, dx, left - (x - tabOrigin));
    painter.Decorate(left, left + width, baseline);
    return TRUE;
}

// --- DrawText ---------------------------------------------------------------

struct Line {
    std::u32string text;
    std::vector<bool> marked; // characters with an underlined prefix
    int width = 0;
};

// Removes the ampersands and marks the characters they announce. "&File" becomes "File" with the F
// marked, while "A&&B" becomes "A&B" with nothing marked because a doubled ampersand stands for
// the character itself.
void StripPrefixes(std::u32string_view in, std::u32string& out, std::vector<bool>& marked) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == U'&') {
            if (i + 1 >= in.size())
                break; // a lone trailing prefix shows nothing
            ++i;
            out.push_back(in[i]);
            marked.push_back(in[i] != U'&');
            continue;
        }
        out.push_back(in[i]);
        marked.push_back(false);
    }
}

Line Slice(const Line& l, std::size_t from, std::size_t to) {
    Line out;
    out.text = l.text.substr(from, to - from);
    out.marked.assign(l.marked.begin() + static_cast<std::ptrdiff_t>(from),
                      l.marked.begin() + static_cast<std::ptrdiff_t>(to));
    return out;
}

// Breaks a paragraph into lines that fit `width`: after spaces, and inside a
// word only when the word alone is too wide and `breakWords` is set.
std::vector<Line> Wrap(const Line& para, int width, FontFace& face, const TabStops* tabs,
                       bool breakWords) {
    std::vector<Line> lines;
    const std::u32string& text = para.text;
    const std::size_t n = text.size();
    std::size_t start = 0;
    for (;;) {
        // The pen restarts at 0 for each line, so tab stops count from the line's own start, as
        // they do when the line is measured and drawn later.
        std::size_t end = start, lastBreak = std::u32string::npos;
        int x = 0;
        while (end < n) {
            const char32_t c = text[end];
            const int next = (c == U'\t' && tabs != nullptr) ? std::max(x, tabs->Next(x))
                                                             : x + face.Glyph(c).advance;
            // The check on end > start lets the first character of a line through even when it is
            // wider than the limit. Without it a very narrow box would give empty lines and the
            // loop would make no progress.
            if (next > width && end > start)
                break;
            if (c == U' ' || c == U'\t')
                lastBreak = end;
            x = next;
            ++end;
        }
        if (end < n) {
            // A remembered space or tab wins over breaking inside a word. If there was none,
            // breakWords keeps the cut at the character that did not fit; otherwise the line runs
            // on to the next space or tab.
            if (lastBreak != std::u32string::npos) {
                end = lastBreak + 1;
            } else if (!breakWords) {
                // A word too wide for the line stays whole.
                while (end < n && text[end] != U' ' && text[end] != U'\t')
                    ++end;
            }
        }
        // Spaces at the end of a line are dropped so that they do not count in its width, which
        // matters for right-aligned and centred text.
        std::size_t visibleEnd = end;
        while (visibleEnd > start && text[visibleEnd - 1] == U' ')
            --visibleEnd;
        // An empty paragraph also gets here once and yields one empty line, which is how blank
        // lines keep their height.
        lines.push_back(Slice(para, start, visibleEnd));
        // Spaces at the break are skipped so that the next line starts with a visible character.
        // When just spaces were left, the loop ends without adding another line.
        start = end;
        while (start < n && text[start] == U' ')
            ++start;
        if (start >= n)
            break;
    }
    return lines;
}

// Cuts the line and adds three dots. In a width of 50 with dots 9 wide and letters 5 wide, eight
// letters stay: 40 + 9 fits and 45 + 9 does not. If not even one character fits, the dots remain
// alone and may be wider than the box.
void Ellipsize(Line& line, int width, FontFace& face, const TabStops* tabs) {
    const std::u32string dots = U"...";
    const int dotsWidth = Measure(face, dots, nullptr);
    // The longest start of the line that leaves room for the dots.
    std::size_t keep = 0;
    int x = 0;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
        const char32_t c = line.text[i];
        x = (c == U'\t' && tabs != nullptr) ? std::max(x, tabs->Next(x))
                                            : x + face.Glyph(c).advance;
        if (x + dotsWidth > width)
            break;
        keep = i + 1;
    }
    line.text.resize(keep);
    line.marked.resize(keep);
    line.text += dots;
    line.marked.insert(line.marked.end(), 3, false);
}

// Lays out and draws text in a rectangle in fixed stages: prefixes are stripped, text is split at
// line breaks, paragraphs are wrapped, lines are measured and shortened, then the block is placed
// and painted. The text is complete before its width is used, so calculated sizes and drawn output
// come from the same lines.
int DrawTextCore(HDC hdc, std::u32string_view text, LPRECT rect, UINT format) {
    auto dc = LookupDC(hdc);
    if (!dc || rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    FontFace& face = FaceOf(*dc);
    const FontMetrics& m = face.Metrics();
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        // With DT_TABSTOP, bits 8 to 15 carry the tab width in characters, and those same bits are
        // otherwise flags. A format of 0x480 asks for tabs of 4 characters; if the byte were not
        // cleared, the 0x400 in it would be taken for DT_CALCRECT below.
        tabChars = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
        format |= DT_TABSTOP;
    }
    TabStops tabStops;
    tabStops.interval = tabChars * m.aveCharWidth;
    // Tabs jump to stops just with DT_EXPANDTABS. A null pointer makes measuring, wrapping and
    // painting alike treat them as ordinary characters.
    const TabStops* tabs = (format & DT_EXPANDTABS) ? &tabStops : nullptr;
    const int lineHeight = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    const int boxWidth = rect->right - rect->left;
    const bool single = (format & DT_SINGLELINE) != 0;

    // Prefixes first, then paragraphs, then lines.
    Line all;
    if (format & DT_NOPREFIX) {
        all.text = std::u32string(text);
        all.marked.assign(all.text.size(), false);
    } else {
        StripPrefixes(text, all.text, all.marked);
    }
    // Clearing the marks after stripping keeps the ampersands out of the text while suppressing
    // their underlines.
    if (format & DT_HIDEPREFIX)
        std::fill(all.marked.begin(), all.marked.end(), false);
    std::vector<Line> paragraphs;
    if (single) {
        Line p;
        // Single-line text drops its line breaks and joins what was around them. The marks are
        // copied along so that they stay under the right characters.
        for (std::size_t i = 0; i < all.text.size(); ++i)
            if (all.text[i] != U'\r' && all.text[i] != U'\n') {
                p.text.push_back(all.text[i]);
                p.marked.push_back(all.marked[i]);
            }
        paragraphs.push_back(std::move(p));
    } else {
        std::size_t start = 0;
        // The loop runs one step past the last character so that the final paragraph is stored
        // too. Empty text therefore gives one empty paragraph, and so one line of height.
        for (std::size_t i = 0; i <= all.text.size(); ++i) {
            if (i == all.text.size() || all.text[i] == U'\r' || all.text[i] == U'\n') {
                paragraphs.push_back(Slice(all, start, i));
                // Steps over the newline of a carriage return and newline pair, which would
                // otherwise add an empty paragraph.
                if (i + 1 < all.text.size() && all.text[i] == U'\r' && all.text[i + 1] == U'\n')
                    ++i;
                start = i + 1;
            }
        }
    }
    std::vector<Line> lines;
    for (const Line& p : paragraphs) {
        if ((format & DT_WORDBREAK) && !single) {
            for (Line& l : Wrap(p, boxWidth, face, tabs, (format & DT_EDITCONTROL) != 0))
                lines.push_back(std::move(l));
        } else {
            lines.push_back(p);
        }
    }
    int widest = 0;
    for (Line& l : lines) {
        l.width = Measure(face, l.text, tabs);
        // The three ellipsis flags have the same effect here: the end of the line is cut. The
        // width is measured again because it decides the line's position and the calculated
        // rectangle.
        if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) &&
            l.width > boxWidth) {
            Ellipsize(l, boxWidth, face, tabs);
            l.width = Measure(face, l.text, tabs);
        }
        widest = std::max(widest, l.width);
    }
    const int total = lineHeight * static_cast<int>(lines.size());
    int top = rect->top;
    if (single && (format & DT_VCENTER))
        top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        top = rect->bottom - lineHeight;
    // For vertically centred or bottom-aligned text the result is the distance from the
    // rectangle's top to the text's bottom. In a box 60 high with a line of 13, centring gives 23
    // + 13 = 36; top-aligned text returns the plain height.
    const int result =
        single && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + total : total;

    // Returns before the canvas is asked for, so sizes can be calculated on a device context that
    // has nothing to draw on. The left and top edges stay as given, whatever the alignment flags.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    auto canvas = CanvasOf(*dc);
    if (!canvas)
        return result;
    std::optional<RECT> clip;
    if (!(format & DT_NOCLIP))
        clip = NormalisedRect(dc->ToDevice(*rect));
    Painter painter{*dc, *canvas, face, PixelFromColor(dc->attr.textColor), clip};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - l.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - l.width;
        const POINT p = dc->ToDevice(x, top + lineHeight * static_cast<int>(i));
        const int baseline = p.y + m.ascent;
        // The background covers the line's own width and the font height, so the gap added by
        // DT_EXTERNALLEADING is not painted.
        if (dc->attr.bkMode == OPAQUE)
            painter.Fill(RECT{p.x, p.y, p.x + l.width, p.y + m.height},
                         PixelFromColor(dc->attr.bkColor));
        const std::vector<int> xs = painter.Run(l.text, p.x, baseline, tabs, nullptr, p.x);
        painter.Decorate(p.x, p.x + l.width, baseline);
        for (std::size_t k = 0; k < l.marked.size(); ++k)
            if (l.marked[k]) {
                // Prefix underlines are one pixel high, one row below the baseline, and span the
                // character from its own x to the next one's.
                const int y = baseline + 1;
                painter.Fill(RECT{xs[k], y, xs[k + 1], y + 1}, painter.color);
            }
    }
    return result;
}

// A negative count means the text is terminated by a zero; otherwise the count is taken as given.
// Null text counts as empty whatever the count says.
int Length(LPCWSTR text, int count) {
    if (text == nullptr)
        return 0;
    return count < 0 ? static_cast<int>(std::wcslen(text)) : count;
}

int LengthA(LPCSTR text, int count) {
    if (text == nullptr)
        return 0;
    return count < 0 ? static_cast<int>(std::strlen(text)) : count;
}

} // namespace

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto f = std::make_shared<FontObject>();
    f->logFont = *font;
    // The caller's name may fill the whole array, and GetTextFaceW later runs wcslen on it, so the
    // last element is forced to zero.
    f->logFont.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(InsertGdiObject(f));
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (font == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LOGFONTW w{};
    // The narrow and wide structures have the same layout up to the face name, so that part can be
    // copied as bytes. The name differs in character size and is converted separately; strnlen is
    // used because it may fill its array without a terminator.
    std::memcpy(&w, font, offsetof(LOGFONTA, lfFaceName));
    const std::wstring face =
        WideFromNarrow(std::string_view(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE)));
    for (std::size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i)
        w.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&w);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    for (int i = 0; face != nullptr && face[i] != 0 && i + 1 < LF_FACESIZE; ++i)
        lf.lfFaceName[i] = face[i];
    return CreateFontIndirectW(&lf);
}

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW metrics) {
    auto dc = LookupDC(hdc);
    if (!dc || metrics == nullptr)
        return FALSE;
    FontFace& face = FaceOf(*dc);
    const FontMetrics& m = face.Metrics();
    const LOGFONTW& lf = dc->attr.font->logFont;
    TEXTMETRICW tm{};
    tm.tmHeight = m.height;
    tm.tmAscent = m.ascent;
    tm.tmDescent = m.descent;
    tm.tmInternalLeading = m.internalLeading;
    tm.tmExternalLeading = m.externalLeading;
    tm.tmAveCharWidth = m.aveCharWidth;
    tm.tmMaxCharWidth = m.maxCharWidth;
    // A weight of 0 means "don't care" in a logical font, and is reported as the normal weight.
    tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // As on Windows, the "fixed pitch" bit is set for variable-pitch fonts.
    tm.tmPitchAndFamily =
        static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR |
                          ((lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : TMPF_FIXED_PITCH) |
                          (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;
    *metrics = tm;
    return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
    auto dc = LookupDC(hdc);
    if (!dc)
        return 0;
    const LOGFONTW& lf = dc->attr.font->logFont;
    const int n = static_cast<int>(std::wcslen(lf.lfFaceName));
    // A null buffer asks for the size needed, which includes the terminator, while a real copy
    // returns the characters without it. For "Arial" the query gives 6, and a buffer of 4 receives
    // "Ari" and returns 3.
    if (face == nullptr)
        return n + 1;
    if (count <= 0)
        return 0;
    const int copy = std::min(n, count - 1);
    std::wmemcpy(face, lf.lfFaceName, static_cast<std::size_t>(copy));
    face[copy] = 0;
    return copy;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size) {
    auto dc = LookupDC(hdc);
    if (!dc || size == nullptr || count < 0 || (text == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontFace& face = FaceOf(*dc);
    const std::u32string s = DecodeWide(text, count);
    *size = SIZE{Measure(face, s, nullptr), face.Metrics().height};
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    if (count < 0)
        return FALSE;
    const std::wstring w = WideFromNarrow(std::string_view(text, static_cast<std::size_t>(count)));
    // The count passed on is that of the converted string, as one character may take several bytes
    // in the narrow text.
    return GetTextExtentPoint32W(hdc, w.c_str(), static_cast<int>(w.size()), size);
}

BOOL GetCharWidth32W(HDC hdc, UINT first, UINT last, INT* widths) {
    auto dc = LookupDC(hdc);
    if (!dc || widths == nullptr || last < first)
        return FALSE;
    FontFace& face = FaceOf(*dc);
    // Both ends are included, so the caller's array needs last - first + 1 entries.
    for (UINT c = first; c <= last; ++c)
        widths[c - first] = face.Glyph(static_cast<char32_t>(c)).advance;
    return TRUE;
}

// Walks the UTF-16 text itself instead of using DecodeWide, because fit and dx are counted in the
// caller's input characters. The size covers the whole string, including what lies beyond
// maxExtent.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, INT* fit, INT* dx,
                           LPSIZE size) {
    auto dc = LookupDC(hdc);
    if (!dc || count < 0 || (text == nullptr && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FontFace& face = FaceOf(*dc);
    int x = 0, fitting = 0;
    bool full = false;
    // Per input character; the second half of a surrogate pair adds nothing.
    for (int i = 0; i < count; ++i) {
        const auto c = static_cast<char32_t>(text[i]);
        char32_t code = c;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count) {
            const auto d = static_cast<char32_t>(text[i + 1]);
            if (d >= 0xDC00 && d < 0xE000) {
                // Joins the two halves into one code point: 0xD83D and 0xDE00 give 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600. Both halves get the same running total, and they fit
                // or fail together, so fit cannot end between them.
                code = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                x += face.Glyph(code).advance;
                if (dx != nullptr) {
                    dx[i] = x;
                    dx[i + 1] = x;
                }
                if (!full && x <= maxExtent)
                    fitting = i + 2;
                else
                    full = true;
                ++i;
                continue;
            }
        }
        x += face.Glyph(code).advance;
        if (dx != nullptr)
            dx[i] = x;
        // Once a character has gone past the limit, full stays set and the count is frozen, while
        // x and dx go on to the end.
        if (!full && x <= maxExtent)
            fitting = i + 1;
        else
            full = true;
    }
    if (fit != nullptr)
        *fit = fitting;
    if (size != nullptr)
        *size = SIZE{x, face.Metrics().height};
    return TRUE;
}

DWORD GetTabbedTextExtentW(HDC hdc, LPCWSTR text, int count, int tabCount, const INT* tabStops) {
    auto dc = LookupDC(hdc);
    if (!dc || count < 0 || (text == nullptr && count > 0))
        return 0;
    FontFace& face = FaceOf(*dc);
    const TabStops tabs = MakeTabStops(face.Metrics(), tabCount, tabStops);
    const std::u32string s = DecodeWide(text, count);
    // Packs the width into the low word and the height into the high word, so each keeps just its
    // low 16 bits.
    return MAKELONG(static_cast<WORD>(Measure(face, s, &tabs)),
                    static_cast<WORD>(face.Metrics().height));
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
    if (count < 0 || (text == nullptr && count > 0))
        return FALSE;
    return TextOutCore(hdc, x, y, 0, nullptr, DecodeWide(text, count), nullptr, nullptr, 0,
                       nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
    if (count < 0 || (text == nullptr && count > 0))
        return FALSE;
    const std::wstring w = WideFromNarrow(std::string_view(text, static_cast<std::size_t>(count)));
    return TextOutW(hdc, x, y, w.c_str(), static_cast<int>(w.size()));
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx) {
    if (text == nullptr && count > 0)
        return FALSE;
    const std::u32string s = DecodeWide(text, static_cast<int>(count));
    // Spacing is given per input character; after joining surrogate pairs
    // the counts may differ, and then the spacing is not used.
    const INT* spacing = (dx != nullptr && s.size() == count) ? dx : nullptr;
    return TextOutCore(hdc, x, y, options, rect, s, spacing, nullptr, 0, nullptr);
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                 const INT* dx) {
    if (text == nullptr && count > 0)
        return FALSE;
    const std::wstring w = WideFromNarrow(std::string_view(text == nullptr ? "" : text, count));
    // The caller's spacing is per byte, so it is passed on just when conversion kept the count the
    // same; otherwise entries would be matched to the wrong characters and the glyph advances are
    // used instead.
    return ExtTextOutW(hdc, x, y, options, rect, w.c_str(), static_cast<UINT>(w.size()),
                       w.size() == count ? dx : nullptr);
}

LONG TabbedTextOutW(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount,
                    const INT* tabStops, int tabOrigin) {
    auto dc = LookupDC(hdc);
    if (!dc || count < 0 || (text == nullptr && count > 0))
        return 0;
    // The same stops serve for measuring and drawing inside TextOutCore. tabOrigin is in the same
    // coordinates as x, so several pieces of one line drawn with a common origin share their
    // columns.
    const TabStops tabs = MakeTabStops(FaceOf(*dc).Metrics(), tabCount, tabStops);
    SIZE extent{0, 0};
    if (!TextOutCore(hdc, x, y, 0, nullptr, DecodeWide(text, count), nullptr, &tabs, tabOrigin,
                     &extent))
        return 0;
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(extent.cx), static_cast<WORD>(extent.cy)));
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
    return DrawTextCore(hdc, DecodeWide(text, Length(text, count)), rect, format);
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
    const int n = LengthA(text, count);
    // The length is settled in bytes first and again in characters after conversion, so the wide
    // call gets an exact count and does not have to look for a terminator.
    const std::wstring w =
        WideFromNarrow(std::string_view(text == nullptr ? "" : text, static_cast<std::size_t>(n)));
    return DrawTextW(hdc, w.c_str(), static_cast<int>(w.size()), rect, format);
}
