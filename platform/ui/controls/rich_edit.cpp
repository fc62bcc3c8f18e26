/*
 * Implements a rich edit control drawn with GDI, whose characters and paragraphs carry their own
 * formats. Window messages enter at Handle, which changes the text, the formats or the selection,
 * or answers a query. A change to text or format marks the layout dirty; Layout rebuilds the line
 * table when a position, a height or a painting next needs it, and painting, hit testing and
 * scrolling read that table. The text, the two per-character vectors and the paragraph list must
 * change together, which SetText and Replace see to.
 */
#include "platform/ui/controls/rich_edit.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_control_support.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/system_colors.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace zk3x::controls {

namespace {

constexpr wchar_t kBreak = L'\r';
constexpr int kTwipsPerInch = 1440;
constexpr int kPixelsPerInch = 96;
constexpr LONG kDefaultTab = 720; // twips between the tab stops past the last one set
constexpr int kMargin = 1;

// Rounds to the nearest pixel. Division truncates towards zero, so the added half takes the sign
// of the value: 200 twips give (19200 + 720) / 1440 = 13, and -200 give -13. The product is formed
// in long long so that a large indent cannot overflow.
int TwipsToPixels(LONG twips) {
    return static_cast<int>((static_cast<long long>(twips) * kPixelsPerInch +
                             (twips >= 0 ? kTwipsPerInch / 2 : -kTwipsPerInch / 2)) /
                            kTwipsPerInch);
}

// Layout and Paint end a run of text where two formats compare unequal, so a field that changes
// the look must take part in the comparison. One that changes the font must also go into the key
// built by FontFor.
struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    LONG height = 200; // twips
    // While this is set, color is ignored and the window text colour is looked up at each
    // painting, so the text follows a change of the system colours.
    bool autoColor = true;
    COLORREF color = 0;
    std::wstring face = L"MS Shell Dlg";

    bool operator==(const CharFormat&) const = default;
};

// All distances are in twips and are turned into pixels only during layout. The offset is added to
// startIndent on every line but the first: with startIndent 0 and offset 360 the first line begins
// at 0 and the others at 24 pixels.
struct ParaFormat {
    WORD alignment = PFA_LEFT;
    LONG startIndent = 0;
    LONG rightIndent = 0;
    LONG offset = 0;
    LONG spaceBefore = 0;
    LONG spaceAfter = 0;
    std::vector<LONG> tabs;
};

// One row on the screen. For the text "ab\rcd" the first line has start 0, end 2 and next 3,
// because the break takes up position 2; at a soft wrap nothing lies between the lines and next
// equals end.
struct Line {
    int start = 0;
    int end = 0;  // the first position after the line's characters (a break not included)
    int next = 0; // where the next line starts
    int y = 0;    // document coordinates
    int height = 0;
    int ascent = 0;
    // Holds end - start + 1 values, so the right edge of the last character is there too and an
    // empty line still has one entry. The left margin and the alignment shift are already
    // included, which makes these client coordinates.
    std::vector<int> xs; // x of every position from start to end
};

// The state behind one control window. The line table is a cache: code that indexes lines_ has to
// go through Layout, or a method that calls it, after any change.
class RichEdit final : public detail::ControlState {
public:
    // Only the fonts made by FontFor are deleted. The one kept in font_ came with WM_SETFONT and
    // still belongs to the sender.
    ~RichEdit() override {
        for (auto& [key, font] : fonts_)
            ::DeleteObject(font);
    }
    LRESULT Handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    int Length() const { return static_cast<int>(text_.size()); }
    // One more than the number of breaks, so empty text has one paragraph and a break at the very
    // end opens an empty one.
    int Paragraphs() const {
        return 1 + static_cast<int>(std::count(text_.begin(), text_.end(), kBreak));
    }
    // Counts the breaks before the position, so a break belongs to the paragraph it ends: in
    // "a\rb" position 1 is in paragraph 0 and position 2 in paragraph 1.
    int ParagraphOf(int cp) const {
        cp = std::clamp(cp, 0, Length());
        return static_cast<int>(std::count(text_.begin(), text_.begin() + cp, kBreak));
    }
    // Positions outside the text, -1 and Length() included, yield the default format, so callers
    // may ask about the end of the text without a check. The reference points into the vectors and
    // does not survive an edit.
    const CharFormat& FormatAt(int cp) const {
        if (cp < 0 || cp >= Length() || useDefault_[cp])
            return default_;
        return formats_[cp];
    }
    HFONT FontFor(const CharFormat& format);
    COLORREF ColorOf(const CharFormat& format) const {
        return format.autoColor ? ::GetSysColor(COLOR_WINDOWTEXT) : format.color;
    }

    // Text.
    static std::wstring Normalise(std::wstring_view text);
    void SetText(std::wstring_view text);
    void Replace(int from, int to, std::wstring_view text);
    std::wstring TextWithCrLf(int from, int to) const;
    void Invalidate() {
        dirty_ = true;
        detail::Redraw(hwnd);
    }

    // Formats.
    void ApplyChar(CharFormat& target, const CHARFORMATW& in) const;
    void SetCharFormat(WPARAM scope, const CHARFORMATW* in);
    void GetCharFormat(WPARAM scope, CHARFORMATW* out) const;
    void SetParaFormat(const PARAFORMAT* in);
    void GetParaFormat(PARAFORMAT* out) const;
    void SetDefaultFromFont(HFONT font);

    // Layout.
    RECT Formatting() const;
    void Layout();
    int LineOf(int cp);
    POINT PositionOf(int cp);
    int CharAt(POINT pt);
    int TotalHeight() {
        Layout();
        return lines_.empty() ? 0 : lines_.back().y + lines_.back().height;
    }
    void ScrollTo(int y);
    void ScrollToCaret();
    void UpdateScroll();

    // Selection and input.
    void SetSelection(int anchor, int active);
    int SelMin() const { return std::min(anchor_, active_); }
    int SelMax() const { return std::max(anchor_, active_); }
    void Key(UINT vk);
    void Paint(HDC hdc);

    // Each paragraph break is stored as a single '\r', whatever form it arrived in, so it counts
    // as one position.
    std::wstring text_;
    // An entry means something only where useDefault_ is false at the same index; elsewhere it may
    // hold an outdated default.
    std::vector<CharFormat> formats_;
    std::vector<bool> useDefault_;
    // Holds exactly Paragraphs() entries and is never empty. Layout walks this list to find the
    // paragraphs, so a wrong count would lose text or invent lines.
    std::vector<ParaFormat> paras_{ParaFormat{}};
    CharFormat default_;
    ParaFormat defaultPara_;
    bool systemBack_ = true;
    COLORREF back_ = 0;
    // The end of the selection that stays put; active_ is the end that moves and where the caret
    // is drawn. Either may be the larger, so ranges are taken from SelMin and SelMax.
    int anchor_ = 0;
    int active_ = 0;
    // Pixels of the document above the top of the window. Lines keep document coordinates, so
    // scrolling needs no new layout.
    int scrollY_ = 0;
    bool focus_ = false;
    bool hideSelection_ = false;
    bool tracking_ = false;
    DWORD eventMask_ = 0;
    DWORD options_ = 0;
    LONG limit_ = 32767;
    HFONT font_ = nullptr;
    int leftMargin_ = kMargin;
    int rightMargin_ = kMargin;
    // The bar was asked for at creation; it hides itself while nothing scrolls.
    bool verticalBar_ = false;

    // Set by whatever alters text, formats or margins and cleared by Layout alone.
    bool dirty_ = true;
    int layoutWidth_ = -1;
    std::vector<Line> lines_;
    // Fonts by height, style and face, kept until the control is destroyed. Colour is not in the
    // key because it is set on the device context, not in the font.
    std::map<std::tuple<LONG, bool, bool, bool, bool, std::wstring>, HFONT> fonts_;
};

// Looks the font up by its key and creates it on first use. The control keeps ownership, so
// callers select the handle but must not delete it.
HFONT RichEdit::FontFor(const CharFormat& format) {
    const auto key = std::make_tuple(format.height, format.bold, format.italic, format.underline,
                                     format.strikeout, format.face);
    const auto it = fonts_.find(key);
    if (it != fonts_.end())
        return it->second;
    LOGFONTW lf{};
    // A negative height asks for the character height rather than the cell height. The minimum of
    // 1 matters because zero would make GDI choose a default size.
    lf.lfHeight = -std::max(1, TwipsToPixels(format.height));
    lf.lfWeight = format.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = format.italic ? 1 : 0;
    lf.lfUnderline = format.underline ? 1 : 0;
    lf.lfStrikeOut = format.strikeout ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator when
    // a long name is cut.
    std::wcsncpy(lf.lfFaceName, format.face.c_str(), LF_FACESIZE - 1);
    HFONT font = ::CreateFontIndirectW(&lf);
    fonts_.emplace(key, font);
    return font;
}

// Turns "\r\n", a lone '\r' and a lone '\n' into one break each, so "a\r\nb\nc" becomes five
// positions. Whatever enters text_ passes through here, which is why the rest of the code looks
// for kBreak alone.
std::wstring RichEdit::Normalise(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r') {
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            out.push_back(kBreak);
        } else if (c == L'\n') {
            out.push_back(kBreak);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Replaces everything and drops all formatting: each character follows the default again and each
// paragraph starts from defaultPara_. It sends no EN_CHANGE; the WM_SETTEXT case does that itself.
void RichEdit::SetText(std::wstring_view text) {
    text_ = Normalise(text);
    formats_.assign(text_.size(), default_);
    useDefault_.assign(text_.size(), true);
    // Paragraphs() counts the breaks in text_, so this has to come after the new text is in place.
    paras_.assign(static_cast<std::size_t>(Paragraphs()), defaultPara_);
    anchor_ = active_ = 0;
    scrollY_ = 0;
    Invalidate();
}

// Swaps a range of text and keeps the formats and paragraphs in step. The range is clamped first,
// and a range whose end lies before its start becomes an insertion at from.
void RichEdit::Replace(int from, int to, std::wstring_view inserted) {
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, from, Length());
    const std::wstring text = Normalise(inserted);
    // New text takes the format of the character before it.
    const int source = from > 0 ? from - 1 : (from < Length() ? from : -1);
    // Copied rather than referenced, since the erase and insert below move the elements of the
    // vector.
    const CharFormat format = source >= 0 ? formats_[source] : default_;
    const bool followsDefault = source < 0 || useDefault_[source];
    const int firstPara = ParagraphOf(from);
    // The breaks must be counted while the old text is still there. Replacing positions 1 to 4 of
    // "ab\rcd" by "x" removes one break and adds none, so one paragraph entry goes and "axd" is
    // left with one.
    const int removedBreaks =
        static_cast<int>(std::count(text_.begin() + from, text_.begin() + to, kBreak));
    const int addedBreaks = static_cast<int>(std::count(text.begin(), text.end(), kBreak));
    text_.replace(from, to - from, text);
    formats_.erase(formats_.begin() + from, formats_.begin() + to);
    formats_.insert(formats_.begin() + from, text.size(), format);
    useDefault_.erase(useDefault_.begin() + from, useDefault_.begin() + to);
    useDefault_.insert(useDefault_.begin() + from, text.size(), followsDefault);
    // Merged paragraphs keep the first one's format; split ones copy it.
    const ParaFormat para = paras_[static_cast<std::size_t>(firstPara)];
    paras_.erase(paras_.begin() + firstPara + 1, paras_.begin() + firstPara + 1 + removedBreaks);
    paras_.insert(paras_.begin() + firstPara + 1, static_cast<std::size_t>(addedBreaks), para);
    anchor_ = active_ = from + static_cast<int>(text.size());
    Invalidate();
    // Sent last, when text, formats, paragraphs and selection agree again, so that the owner can
    // query the control from its handler.
    if (eventMask_ & ENM_CHANGE)
        detail::SendCommand(hwnd, EN_CHANGE);
}

// Gives the text in the form Windows programs expect. The result is longer than the range by one
// character for each break in it, so its length cannot be used as a position.
std::wstring RichEdit::TextWithCrLf(int from, int to) const {
    std::wstring out;
    for (int i = std::max(0, from); i < std::min(to, Length()); ++i) {
        if (text_[i] == kBreak)
            out += L"\r\n";
        else
            out.push_back(text_[i]);
    }
    return out;
}

// Changes only the attributes named in the mask and leaves the others alone, which lets one call
// make a mixed selection bold without touching its sizes. A height of zero or less and an empty
// face name are ignored even when masked.
void RichEdit::ApplyChar(CharFormat& target, const CHARFORMATW& in) const {
    if (in.dwMask & CFM_BOLD)
        target.bold = (in.dwEffects & CFE_BOLD) != 0;
    if (in.dwMask & CFM_ITALIC)
        target.italic = (in.dwEffects & CFE_ITALIC) != 0;
    if (in.dwMask & CFM_UNDERLINE)
        target.underline = (in.dwEffects & CFE_UNDERLINE) != 0;
    if (in.dwMask & CFM_STRIKEOUT)
        target.strikeout = (in.dwEffects & CFE_STRIKEOUT) != 0;
    if ((in.dwMask & CFM_SIZE) && in.yHeight > 0)
        target.height = in.yHeight;
    if (in.dwMask & CFM_COLOR) {
        target.autoColor = (in.dwEffects & CFE_AUTOCOLOR) != 0;
        target.color = in.crTextColor;
    }
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    if ((in.dwMask & CFM_FACE) && in.szFaceName[0] != L'\0')
        target.face.assign(in.szFaceName, wcsnlen(in.szFaceName, LF_FACESIZE_RICHEDIT));
    // cbSize tells which of the two structures the caller passed; the weight exists only in the
    // longer one. It is applied after CFM_BOLD and so wins when both are given.
    if (in.cbSize >= sizeof(CHARFORMAT2W) && (in.dwMask & CFM_WEIGHT)) {
        const auto& two = reinterpret_cast<const CHARFORMAT2W&>(in);
        target.bold = two.wWeight >= FW_SEMIBOLD;
    }
}

// The default scope edits default_, while SCF_ALL takes the whole text and any other scope the
// selection. With an empty selection the loop does not run and no character changes.
void RichEdit::SetCharFormat(WPARAM scope, const CHARFORMATW* in) {
    if (in == nullptr)
        return;
    if (scope == SCF_DEFAULT) {
        // Text in the default format follows it.
        ApplyChar(default_, *in);
    } else {
        int from = SelMin();
        int to = SelMax();
        if (scope & SCF_ALL) {
            from = 0;
            to = Length();
        }
        for (int i = from; i < to; ++i) {
            // A character that followed the default takes a copy of the present default before the
            // change is applied. Without the copy the attributes not in the mask would come from
            // an outdated entry.
            if (useDefault_[i]) {
                formats_[i] = default_;
                useDefault_[i] = false;
            }
            ApplyChar(formats_[i], *in);
        }
    }
    Invalidate();
}

// Reports the first character's attributes and keeps a mask bit only while the whole selection
// shares that attribute. With 10 point bold text next to 10 point normal text, CFM_SIZE stays and
// CFM_BOLD goes.
void RichEdit::GetCharFormat(WPARAM scope, CHARFORMATW* out) const {
    if (out == nullptr)
        return;
    const int from = SelMin();
    const int to = SelMax();
    // For a bare caret the character before it is asked, the same one whose format Replace gives
    // to inserted text.
    const CharFormat& first =
        scope == SCF_DEFAULT ? default_ : FormatAt(from == to && from > 0 ? from - 1 : from);
    DWORD same =
        CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_COLOR | CFM_FACE;
    if (scope != SCF_DEFAULT) {
        for (int i = from + 1; i < to; ++i) {
            const CharFormat& f = FormatAt(i);
            if (f.bold != first.bold)
                same &= ~CFM_BOLD;
            if (f.italic != first.italic)
                same &= ~CFM_ITALIC;
            if (f.underline != first.underline)
                same &= ~CFM_UNDERLINE;
            if (f.strikeout != first.strikeout)
                same &= ~CFM_STRIKEOUT;
            if (f.height != first.height)
                same &= ~CFM_SIZE;
            if (f.autoColor != first.autoColor || f.color != first.color)
                same &= ~CFM_COLOR;
            if (f.face != first.face)
                same &= ~CFM_FACE;
        }
    }
    out->dwMask = same;
    out->dwEffects = (first.bold ? CFE_BOLD : 0) | (first.italic ? CFE_ITALIC : 0) |
                     (first.underline ? CFE_UNDERLINE : 0) | (first.strikeout ? CFE_STRIKEOUT : 0) |
                     (first.autoColor ? CFE_AUTOCOLOR : 0);
    out->yHeight = first.height;
    out->yOffset = 0;
    out->crTextColor = first.autoColor ? ::GetSysColor(COLOR_WINDOWTEXT) : first.color;
    out->bCharSet = DEFAULT_CHARSET;
    out->bPitchAndFamily = 0;
    detail::CopyText(first.face, out->szFaceName, LF_FACESIZE_RICHEDIT);
    if (out->cbSize >= sizeof(CHARFORMAT2W)) {
        auto* two = reinterpret_cast<CHARFORMAT2W*>(out);
        two->wWeight = static_cast<WORD>(first.bold ? FW_BOLD : FW_NORMAL);
        // The weight is derived from bold, so it is uniform exactly when bold is. The bit is added
        // here because the plain assignment to dwMask above would have erased it.
        if (same & CFM_BOLD)
            two->dwMask |= CFM_WEIGHT;
    }
}

// Works on whole paragraphs: each one touched by the selection changes, and a bare caret changes
// the one it stands in.
void RichEdit::SetParaFormat(const PARAFORMAT* in) {
    if (in == nullptr)
        return;
    const int first = ParagraphOf(SelMin());
    // A selection that ends where a paragraph begins leaves that paragraph out.
    const int last = SelMax() > SelMin() ? ParagraphOf(SelMax() - 1) : first;
    for (int p = first; p <= last && p < static_cast<int>(paras_.size()); ++p) {
        ParaFormat& para = paras_[static_cast<std::size_t>(p)];
        if (in->dwMask & PFM_ALIGNMENT)
            para.alignment = in->wAlignment;
        // An absolute indent takes precedence over a relative one if both bits are set. The
        // relative form adds to each paragraph's own indent, so differences between the paragraphs
        // remain.
        if (in->dwMask & PFM_STARTINDENT)
            para.startIndent = in->dxStartIndent;
        else if (in->dwMask & PFM_OFFSETINDENT)
            para.startIndent += in->dxStartIndent;
        if (in->dwMask & PFM_RIGHTINDENT)
            para.rightIndent = in->dxRightIndent;
        if (in->dwMask & PFM_OFFSET)
            para.offset = in->dxOffset;
        if (in->dwMask & PFM_TABSTOPS) {
            para.tabs.clear();
            const int count = std::clamp<int>(in->cTabCount, 0, MAX_TAB_STOPS);
            // Only the low 24 bits hold the position. The high bits describe the alignment and
            // leader of the stop, which the layout does not use.
            for (int i = 0; i < count; ++i)
                para.tabs.push_back(in->rgxTabs[i] & 0x00FFFFFF);
            // Layout takes the first stop beyond the current x and treats the last entry as the
            // farthest, so the list must be ascending.
            std::sort(para.tabs.begin(), para.tabs.end());
        }
        if (in->cbSize >= sizeof(PARAFORMAT2)) {
            const auto* two = reinterpret_cast<const PARAFORMAT2*>(in);
            if (in->dwMask & PFM_SPACEBEFORE)
                para.spaceBefore = std::max<LONG>(0, two->dySpaceBefore);
            if (in->dwMask & PFM_SPACEAFTER)
                para.spaceAfter = std::max<LONG>(0, two->dySpaceAfter);
        }
    }
    Invalidate();
}

// Describes the paragraph in which the selection starts. The spacing fields are written only if
// cbSize says that the caller's structure has room for them.
void RichEdit::GetParaFormat(PARAFORMAT* out) const {
    if (out == nullptr)
        return;
    const ParaFormat& para = paras_[static_cast<std::size_t>(ParagraphOf(SelMin()))];
    out->dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS;
    out->wAlignment = para.alignment;
    out->dxStartIndent = para.startIndent;
    out->dxRightIndent = para.rightIndent;
    out->dxOffset = para.offset;
    out->cTabCount = static_cast<SHORT>(std::min<std::size_t>(para.tabs.size(), MAX_TAB_STOPS));
    for (int i = 0; i < out->cTabCount; ++i)
        out->rgxTabs[i] = para.tabs[static_cast<std::size_t>(i)];
    if (out->cbSize >= sizeof(PARAFORMAT2)) {
        auto* two = reinterpret_cast<PARAFORMAT2*>(out);
        two->dwMask |= PFM_SPACEBEFORE | PFM_SPACEAFTER;
        two->dySpaceBefore = para.spaceBefore;
        two->dySpaceAfter = para.spaceAfter;
    }
}

// Takes the default format from a font handle and leaves it unchanged if the handle is null or
// cannot be read. Characters with a format of their own are not affected.
void RichEdit::SetDefaultFromFont(HFONT font) {
    LOGFONTW lf{};
    if (font == nullptr || ::GetObjectW(font, sizeof(lf), &lf) == 0)
        return;
    // The sign only tells character height from cell height, so the magnitude is used either way.
    // At 96 pixels per inch 13 pixels become 13 * 1440 / 96 = 195 twips; a height of zero keeps
    // the size already set.
    const LONG pixels = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    if (pixels > 0)
        default_.height = pixels * kTwipsPerInch / kPixelsPerInch;
    default_.bold = lf.lfWeight >= FW_SEMIBOLD;
    default_.italic = lf.lfItalic != 0;
    default_.underline = lf.lfUnderline != 0;
    if (lf.lfFaceName[0] != L'\0')
        default_.face = lf.lfFaceName;
}

// The client area less the side margins. Top and bottom are untouched, and the width may be zero
// or negative in a very small window, in which case Layout does not wrap.
RECT RichEdit::Formatting() const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    client.left += leftMargin_;
    client.right -= rightMargin_;
    return client;
}

// Rebuilds the line table from the paragraphs, or returns at once when nothing has changed since
// the last time. Each paragraph is measured in runs of equal format, then cut into lines that are
// placed below one another in document coordinates. Every paragraph yields at least one line, so
// the table is never empty afterwards.
void RichEdit::Layout() {
    const RECT area = Formatting();
    const int width = static_cast<int>(area.right - area.left);
    // The width is compared as well because the client area can change without a message handled
    // here having set dirty_.
    if (!dirty_ && width == layoutWidth_)
        return;
    dirty_ = false;
    layoutWidth_ = width;
    lines_.clear();
    const bool wrap = width > 0 && !(StyleNow() & ES_AUTOHSCROLL);
    // A memory device context is enough for measuring, so layout can run outside of painting.
    HDC hdc = ::CreateCompatibleDC(nullptr);
    int y = 0;
    int start = 0;
    for (std::size_t p = 0; p < paras_.size(); ++p) {
        const ParaFormat& para = paras_[p];
        int end = start;
        while (end < Length() && text_[end] != kBreak)
            ++end;
        y += TwipsToPixels(para.spaceBefore);
        const int right = width - TwipsToPixels(para.rightIndent);
        // Widths of the paragraph's characters.
        std::vector<int> widths(static_cast<std::size_t>(end - start), 0);
        std::vector<int> ascents(widths.size(), 0);
        std::vector<int> descents(widths.size(), 0);
        for (int i = start; i < end;) {
            const CharFormat& format = FormatAt(i);
            int j = i;
            // Comparing formats rather than positions joins neighbours that look alike, even if
            // one follows the default and the other has its own copy.
            while (j < end && FormatAt(j) == format)
                ++j;
            HGDIOBJ old = ::SelectObject(hdc, FontFor(format));
            TEXTMETRICW tm{};
            ::GetTextMetricsW(hdc, &tm);
            std::vector<INT> dx(static_cast<std::size_t>(j - i), 0);
            SIZE size{};
            ::GetTextExtentExPointW(hdc, text_.c_str() + i, j - i, 0, nullptr, dx.data(), &size);
            for (int k = i; k < j; ++k) {
                // The API returns running totals, so a character's width is the difference from
                // its predecessor: totals of 7, 12 and 20 give widths of 7, 5 and 8.
                const int before = k == i ? 0 : dx[static_cast<std::size_t>(k - i - 1)];
                widths[static_cast<std::size_t>(k - start)] =
                    dx[static_cast<std::size_t>(k - i)] - before;
                ascents[static_cast<std::size_t>(k - start)] = tm.tmAscent;
                descents[static_cast<std::size_t>(k - start)] = tm.tmDescent;
            }
            ::SelectObject(hdc, old);
            i = j;
        }
        // The paragraph mark gives an empty line its height.
        int markAscent = 0;
        int markDescent = 0;
        {
            // The last paragraph has no break, so the character before its end is asked instead.
            // In empty text that is position -1, for which FormatAt returns the default.
            HGDIOBJ old = ::SelectObject(hdc, FontFor(FormatAt(end < Length() ? end : end - 1)));
            TEXTMETRICW tm{};
            ::GetTextMetricsW(hdc, &tm);
            markAscent = tm.tmAscent;
            markDescent = tm.tmDescent;
            ::SelectObject(hdc, old);
        }
        // Finds the next stop to the right of x, first among the paragraph's own stops, then at
        // regular steps after the last. Without stops the step is 48 pixels, so x = 50 goes to (50
        // / 48 + 1) * 48 = 96. The result is always beyond x, so a tab never has zero width.
        auto nextTab = [&](int x) {
            for (LONG stop : para.tabs) {
                const int px = TwipsToPixels(stop);
                if (px > x)
                    return px;
            }
            const int step = TwipsToPixels(kDefaultTab);
            const int last = para.tabs.empty() ? 0 : TwipsToPixels(para.tabs.back());
            return last + ((x - last) / step + 1) * step;
        };
        int lineStart = start;
        bool firstLine = true;
        // Runs once even for an empty paragraph, which is how blank lines come into the table.
        do {
            Line line;
            line.start = lineStart;
            line.y = y;
            const int indent = TwipsToPixels(para.startIndent + (firstLine ? 0 : para.offset));
            int x = indent;
            int i = lineStart;
            int lastBreak = -1; // after the last blank
            std::vector<int> xs{x};
            for (; i < end; ++i) {
                const wchar_t c = text_[i];
                int advance = widths[static_cast<std::size_t>(i - start)];
                // The measured width of a tab character is of no use; its advance depends on where
                // it starts, so it is worked out while the line is filled.
                if (c == L'\t')
                    advance = nextTab(x) - x;
                // A space may run past the right edge and stays on its line, so the next line
                // begins with a visible character or a tab. The test i > lineStart lets at least
                // one character through; without it a character wider than the window would loop
                // forever.
                if (wrap && x + advance > right && i > lineStart && c != L' ') {
                    if (lastBreak > lineStart) {
                        // Goes back to just after the last blank and drops the x values of the
                        // characters that move down. One value more than there are characters is
                        // kept, as Line requires. A word with no blank before it is cut where it
                        // stands.
                        xs.resize(static_cast<std::size_t>(lastBreak - lineStart + 1));
                        i = lastBreak;
                    }
                    break;
                }
                x += advance;
                xs.push_back(x);
                if (c == L' ' || c == L'\t')
                    lastBreak = i + 1;
            }
            line.end = i;
            line.next = i;
            // When the paragraph is used up, next steps over the break. For the last paragraph it
            // points one past the end of the text, which also ends the loop.
            if (i >= end)
                line.next = end + 1;
            int ascent = 0;
            int descent = 0;
            // The tallest ascent and the deepest descent are taken separately, so characters of
            // different sizes fit on a common baseline.
            for (int k = line.start; k < line.end; ++k) {
                ascent = std::max(ascent, ascents[static_cast<std::size_t>(k - start)]);
                descent = std::max(descent, descents[static_cast<std::size_t>(k - start)]);
            }
            if (line.end == line.start) {
                ascent = markAscent;
                descent = markDescent;
            }
            line.ascent = ascent;
            line.height = ascent + descent;
            // Alignment moves the whole line; blanks at its end do not count.
            int used = xs.back();
            // Walks back over trailing spaces to find the visible right edge; otherwise a line
            // wrapped after a space would look off centre.
            for (int k = line.end - 1; k >= line.start && text_[k] == L' '; --k)
                used = xs[static_cast<std::size_t>(k - line.start)];
            int shift = 0;
            // With the right limit at 200 and the text ending at 120, centring shifts the line by
            // 40 and right alignment by 80. A line that is too long gets no shift rather than a
            // negative one. Values other than these two are laid out as left aligned.
            if (para.alignment == PFA_CENTER)
                shift = std::max(0, (right - indent - (used - indent)) / 2);
            else if (para.alignment == PFA_RIGHT)
                shift = std::max(0, right - used);
            for (int& v : xs)
                v += shift + leftMargin_;
            line.xs = std::move(xs);
            y += line.height;
            lineStart = line.next;
            firstLine = false;
            lines_.push_back(std::move(line));
        } while (lineStart <= end && lines_.back().next <= end);
        y += TwipsToPixels(para.spaceAfter);
        start = end + 1;
    }
    ::DeleteDC(hdc);
}

// Finds the line by its exclusive bound, next. A position at a soft wrap therefore belongs to the
// lower line, while the position of a break belongs to the line it ends.
int RichEdit::LineOf(int cp) {
    Layout();
    cp = std::clamp(cp, 0, Length());
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (cp < lines_[i].next || i + 1 == lines_.size())
            return static_cast<int>(i);
    return 0;
}

// Returns the top left corner of a character in client coordinates, so the y value is negative for
// text scrolled off above. The offset is clamped to the line's x values, which keeps positions
// past the end of the text valid.
POINT RichEdit::PositionOf(int cp) {
    const int index = LineOf(cp);
    const Line& line = lines_[static_cast<std::size_t>(index)];
    const int offset = std::clamp(cp - line.start, 0, static_cast<int>(line.xs.size()) - 1);
    return POINT{line.xs[static_cast<std::size_t>(offset)], line.y - scrollY_};
}

// Finds the position nearest to a client point. Points above the text fall on the first line and
// points below it on the last, so dragging outside the window still gives a valid position.
int RichEdit::CharAt(POINT pt) {
    Layout();
    if (lines_.empty())
        return 0;
    const int docY = pt.y + scrollY_;
    std::size_t index = lines_.size() - 1;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (docY < lines_[i].y + lines_[i].height) {
            index = i;
            break;
        }
    const Line& line = lines_[index];
    // A character is divided at its middle: for edges at 10 and 20, x = 14 gives the position
    // before it and x = 15 the one after.
    for (std::size_t k = 0; k + 1 < line.xs.size(); ++k)
        if (pt.x < (line.xs[k] + line.xs[k + 1]) / 2)
            return line.start + static_cast<int>(k);
    return line.end;
}

void RichEdit::UpdateScroll() {
    if (!verticalBar_)
        return;
    RECT client{};
    ::GetClientRect(hwnd, &client);
    detail::SetVerticalScroll(hwnd, TotalHeight(), client.bottom, scrollY_, false);
}

// Keeps the offset between zero and the point where the end of the text meets the bottom of the
// window: a height of 500 in a window of 200 allows at most 300. Shorter text is held at zero.
void RichEdit::ScrollTo(int y) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    y = std::clamp(y, 0, std::max(0, TotalHeight() - static_cast<int>(client.bottom)));
    if (y != scrollY_) {
        scrollY_ = y;
        detail::Redraw(hwnd);
    }
    // Done even if the offset stayed the same, because the text height or the window height may
    // have changed.
    UpdateScroll();
}

// Scrolls by the least amount that shows the caret's line: up until its top is visible or down
// until its bottom is. A line already in full view moves nothing.
void RichEdit::ScrollToCaret() {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    const int index = LineOf(active_);
    const Line& line = lines_[static_cast<std::size_t>(index)];
    if (line.y < scrollY_)
        ScrollTo(line.y);
    else if (line.y + line.height > scrollY_ + client.bottom)
        ScrollTo(line.y + line.height - client.bottom);
}

// Clamps both ends but keeps their order, so a selection made backwards still extends from its
// anchor. It redraws without a new layout, as the selection does not affect the line breaks.
void RichEdit::SetSelection(int anchor, int active) {
    anchor_ = std::clamp(anchor, 0, Length());
    active_ = std::clamp(active, 0, Length());
    detail::Redraw(hwnd);
}

// Works out where the caret should go, then moves it and scrolls it into view. With Shift held the
// anchor stays and the selection grows; otherwise both ends meet at the new place. Page keys and
// Ctrl+A return early because they do not move the caret this way.
void RichEdit::Key(UINT vk) {
    const bool shift = host::IsKeyDown(VK_SHIFT);
    const bool control = host::IsKeyDown(VK_CONTROL);
    int to = active_;
    // This call also brings the layout up to date, which the direct uses of lines_ below rely on.
    const int line = LineOf(active_);
    switch (vk) {
    case VK_LEFT:
        to = std::max(0, active_ - 1);
        break;
    case VK_RIGHT:
        to = std::min(Length(), active_ + 1);
        break;
    case VK_UP:
    case VK_DOWN: {
        const int target = line + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= static_cast<int>(lines_.size()))
            return;
        // The column comes from the caret's present x rather than from a remembered one, so
        // passing through a short line changes the column for the lines after it.
        const POINT at = PositionOf(active_);
        const Line& other = lines_[static_cast<std::size_t>(target)];
        to = CharAt(POINT{at.x, other.y - scrollY_});
        break;
    }
    case VK_HOME:
        to = control ? 0 : lines_[static_cast<std::size_t>(line)].start;
        break;
    case VK_END:
        to = control ? Length() : lines_[static_cast<std::size_t>(line)].end;
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        // The page keys move the view by one window height and leave the caret and the selection
        // where they are.
        ScrollTo(scrollY_ + (vk == VK_PRIOR ? -1 : 1) * static_cast<int>(client.bottom));
        return;
    }
    case 'A':
        if (control)
            SetSelection(0, Length());
        return;
    default:
        return;
    }
    SetSelection(shift ? anchor_ : to, to);
    ScrollToCaret();
}

// Draws the visible lines run by run, then the caret. It fills the background first and writes the
// text transparently, so the highlight laid under a selected run is not painted over.
void RichEdit::Paint(HDC hdc) {
    Layout();
    RECT client{};
    ::GetClientRect(hwnd, &client);
    detail::FillSolid(hdc, client, systemBack_ ? ::GetSysColor(COLOR_WINDOW) : back_);
    // The selection shows while the control has the focus or if its style keeps it visible, but
    // EM_HIDESELECTION overrides both.
    const bool showSelection = (focus_ || (StyleNow() & ES_NOHIDESEL)) && !hideSelection_;
    const int selMin = SelMin();
    const int selMax = SelMax();
    // Drawing from the baseline lets runs of different sizes on one line share the same y value.
    const UINT oldAlign = ::SetTextAlign(hdc, TA_BASELINE | TA_LEFT);
    ::SetBkMode(hdc, TRANSPARENT);
    const detail::FontSelection font(hdc, FontFor(default_));
    for (const Line& line : lines_) {
        const int top = line.y - scrollY_;
        // Lines are stored from top to bottom, so nothing after this one can be visible.
        if (top >= client.bottom)
            break;
        if (top + line.height <= 0)
            continue;
        const int baseline = top + line.ascent;
        for (int i = line.start; i < line.end;) {
            const CharFormat& format = FormatAt(i);
            const bool selected = showSelection && i >= selMin && i < selMax;
            int j = i;
            // A run ends at a change of format, at an edge of the selection or before a tab, so
            // that a single colour and font serve for all of it.
            while (j < line.end && FormatAt(j) == format &&
                   (showSelection && j >= selMin && j < selMax) == selected && text_[j] != L'\t')
                ++j;
            // The loop above stops at once only on a tab. Stepping over it here keeps the outer
            // loop moving, and the tab still gets its highlight though no glyph is drawn for it.
            if (j == i)
                j = i + 1; // a tab stands alone
            const int x0 = line.xs[static_cast<std::size_t>(i - line.start)];
            const int x1 = line.xs[static_cast<std::size_t>(j - line.start)];
            if (selected) {
                RECT mark{x0, top, x1, top + line.height};
                ::FillRect(hdc, &mark, ::GetSysColorBrush(COLOR_HIGHLIGHT));
            }
            if (text_[i] != L'\t') {
                ::SelectObject(hdc, FontFor(format));
                ::SetTextColor(hdc,
                               selected ? ::GetSysColor(COLOR_HIGHLIGHTTEXT) : ColorOf(format));
                ::TextOutW(hdc, x0, baseline, text_.c_str() + i, j - i);
            }
            i = j;
        }
    }
    // The caret is an inverted bar one pixel wide, painted with the text instead of using the
    // system caret. It appears only with the focus and an empty selection.
    if (focus_ && selMin == selMax) {
        const POINT at = PositionOf(active_);
        const Line& line = lines_[static_cast<std::size_t>(LineOf(active_))];
        RECT caret{at.x, at.y, at.x + 1, at.y + line.height};
        ::InvertRect(hdc, &caret);
    }
    ::SetTextAlign(hdc, oldAlign);
}

// Dispatches the window messages. Painting messages are offered to the shared helper first, and
// whatever no case returns goes to DefWindowProcW.
LRESULT RichEdit::Handle(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (auto painted = detail::PaintMessage(h, message, wParam, [this](HDC hdc) { Paint(hdc); }))
        return *painted;
    switch (message) {
    case WM_CREATE: {
        verticalBar_ = (StyleNow() & WS_VSCROLL) != 0;
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name may be a resource number instead of a pointer, in which case it must not be
        // read as a string.
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName))
            SetText(cs->lpszName);
        return 0;
    }
    case WM_SETTEXT:
        SetText(detail::TextParam(lParam));
        ::DefWindowProcW(h, message, wParam, lParam);
        if (eventMask_ & ENM_CHANGE)
            detail::SendCommand(hwnd, EN_CHANGE);
        return TRUE;
    case WM_GETTEXT: {
        return detail::CopyText(TextWithCrLf(0, Length()), reinterpret_cast<wchar_t*>(lParam),
                                static_cast<int>(wParam));
    }
    case WM_GETTEXTLENGTH:
        // Counts two characters for each break to agree with WM_GETTEXT: "a\rb" reports 4 although
        // it has only 3 positions.
        return static_cast<LRESULT>(TextWithCrLf(0, Length()).size());
    case EM_GETTEXTLENGTHEX: {
        const auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
        if (how != nullptr && (how->flags & GTL_USECRLF))
            return static_cast<LRESULT>(TextWithCrLf(0, Length()).size());
        return Length();
    }
    case EM_GETTEXTRANGE: {
        auto* range = reinterpret_cast<TEXTRANGEW*>(lParam);
        if (range == nullptr || range->lpstrText == nullptr)
            return 0;
        // Positions and copied text correspond one to one here, since breaks stay single '\r'
        // characters. The caller's buffer needs room for the whole range, as no size comes with
        // the message.
        const int from = std::clamp<int>(range->chrg.cpMin, 0, Length());
        const int to =
            range->chrg.cpMax < 0 ? Length() : std::clamp<int>(range->chrg.cpMax, from, Length());
        return detail::CopyWholeText(std::wstring_view(text_).substr(from, to - from),
                                     range->lpstrText);
    }
    case EM_GETSELTEXT: {
        return detail::CopyWholeText(std::wstring_view(text_).substr(SelMin(), SelMax() - SelMin()),
                                     reinterpret_cast<wchar_t*>(lParam));
    }
    case EM_REPLACESEL:
        // Replace leaves the caret after the inserted text, so the scroll that follows shows the
        // end of the insertion.
        Replace(SelMin(), SelMax(), detail::TextParam(lParam));
        ScrollToCaret();
        return 0;
    case EM_SETSEL: {
        const int from = static_cast<int>(static_cast<LONG_PTR>(wParam));
        const int to = static_cast<int>(lParam);
        // A start of -1 drops the selection at the caret. The pair 0 and -1 selects everything,
        // and an end below zero with any other start means the end of the text.
        if (from == -1) {
            SetSelection(active_, active_);
        } else if (from == 0 && to == -1) {
            SetSelection(0, Length());
        } else {
            SetSelection(from, to < 0 ? Length() : to);
        }
        return 0;
    }
    case EM_GETSEL: {
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(SelMin());
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(SelMax());
        // The packed result has 16 bits for each end. When the larger end does not fit, -1 is
        // returned and the caller has to use the pointers.
        if (SelMax() > 0xFFFF)
            return -1;
        return MAKELONG(static_cast<WORD>(SelMin()), static_cast<WORD>(SelMax()));
    }
    case EM_EXSETSEL: {
        const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
        if (range == nullptr)
            return SelMax();
        if (range->cpMin == 0 && range->cpMax == -1)
            SetSelection(0, Length());
        else if (range->cpMin < 0)
            SetSelection(active_, active_);
        else
            SetSelection(range->cpMin, range->cpMax < 0 ? Length() : range->cpMax);
        return SelMax();
    }
    case EM_EXGETSEL: {
        auto* range = reinterpret_cast<CHARRANGE*>(lParam);
        if (range != nullptr) {
            range->cpMin = SelMin();
            range->cpMax = SelMax();
        }
        return 0;
    }
    case EM_HIDESELECTION:
        hideSelection_ = wParam != 0;
        detail::Redraw(hwnd);
        return 0;
    case EM_SELECTIONTYPE:
        return SelMin() == SelMax() ? 0 : 1;

    case EM_GETLINECOUNT:
        Layout();
        return static_cast<LRESULT>(std::max<std::size_t>(lines_.size(), 1));
    case EM_LINEINDEX: {
        Layout();
        int line = static_cast<int>(static_cast<LONG_PTR>(wParam));
        if (line == -1)
            line = LineOf(active_);
        // A line number outside the table gives -1, which cannot be mistaken for the start of a
        // line.
        if (line < 0 || line >= static_cast<int>(lines_.size()))
            return -1;
        return lines_[static_cast<std::size_t>(line)].start;
    }
    case EM_LINEFROMCHAR: {
        const int cp = static_cast<int>(static_cast<LONG_PTR>(wParam));
        return LineOf(cp < 0 ? SelMin() : cp);
    }
    case EM_EXLINEFROMCHAR: {
        const int cp = static_cast<int>(lParam);
        return LineOf(cp < 0 ? SelMin() : cp);
    }
    case EM_LINELENGTH: {
        const int cp = static_cast<int>(static_cast<LONG_PTR>(wParam));
        const Line& line = lines_[static_cast<std::size_t>(LineOf(cp < 0 ? SelMin() : cp))];
        return line.end - line.start;
    }
    case EM_GETFIRSTVISIBLELINE: {
        Layout();
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (lines_[i].y + lines_[i].height > scrollY_)
                return static_cast<LRESULT>(i);
        return 0;
    }
    case EM_LINESCROLL: {
        Layout();
        const int first = static_cast<int>(Handle(h, EM_GETFIRSTVISIBLELINE, 0, 0));
        // Moves by whole lines counted from the first visible one, clamped to the table. ScrollTo
        // limits the result again, so near the end of the text the target line may not reach the
        // top.
        const int target = std::clamp(first + static_cast<int>(lParam), 0,
                                      std::max(0, static_cast<int>(lines_.size()) - 1));
        ScrollTo(lines_.empty() ? 0 : lines_[static_cast<std::size_t>(target)].y);
        return TRUE;
    }
    case EM_SCROLLCARET:
        ScrollToCaret();
        return 0;
    case EM_POSFROMCHAR: {
        auto* point = reinterpret_cast<POINT*>(wParam);
        if (point == nullptr)
            return -1;
        *point = PositionOf(static_cast<int>(lParam));
        return 0;
    }
    case EM_CHARFROMPOS: {
        const auto* point = reinterpret_cast<const POINT*>(lParam);
        return point != nullptr ? CharAt(*point) : -1;
    }

    case EM_SETCHARFORMAT:
        SetCharFormat(wParam, reinterpret_cast<const CHARFORMATW*>(lParam));
        return TRUE;
    case EM_GETCHARFORMAT: {
        auto* out = reinterpret_cast<CHARFORMATW*>(lParam);
        GetCharFormat(wParam, out);
        return out != nullptr ? out->dwMask : 0;
    }
    case EM_SETPARAFORMAT:
        SetParaFormat(reinterpret_cast<const PARAFORMAT*>(lParam));
        return TRUE;
    case EM_GETPARAFORMAT: {
        auto* out = reinterpret_cast<PARAFORMAT*>(lParam);
        GetParaFormat(out);
        return out != nullptr ? out->dwMask : 0;
    }
    case EM_SETBKGNDCOLOR: {
        // The old colour is worked out before the fields change, because the message returns it. A
        // nonzero wParam goes back to the system colour whatever lParam holds.
        const COLORREF previous = systemBack_ ? ::GetSysColor(COLOR_WINDOW) : back_;
        systemBack_ = wParam != 0;
        back_ = static_cast<COLORREF>(lParam);
        detail::Redraw(hwnd);
        return static_cast<LRESULT>(previous);
    }
    case EM_SETEVENTMASK: {
        const DWORD previous = eventMask_;
        eventMask_ = static_cast<DWORD>(lParam);
        return previous;
    }
    case EM_GETEVENTMASK:
        return eventMask_;
    case EM_SETOPTIONS: {
        options_ = static_cast<DWORD>(lParam);
        return options_;
    }
    case EM_GETOPTIONS:
        return options_;
    case EM_SETREADONLY: {
        const DWORD style = StyleNow();
        ::SetWindowLongPtrW(
            hwnd, GWL_STYLE,
            static_cast<LONG_PTR>(wParam != 0 ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        return TRUE;
    }
    case EM_EXLIMITTEXT:
        limit_ = lParam > 0 ? static_cast<LONG>(lParam) : 65536;
        return 0;
    case EM_LIMITTEXT:
        limit_ = wParam > 0 ? static_cast<LONG>(wParam) : 65536;
        return 0;
    case EM_GETLIMITTEXT:
        return limit_;
    case EM_SETMARGINS:
        if (wParam & EC_LEFTMARGIN)
            leftMargin_ = LOWORD(lParam) == EC_USEFONTINFO ? kMargin : LOWORD(lParam);
        if (wParam & EC_RIGHTMARGIN)
            rightMargin_ = HIWORD(lParam) == EC_USEFONTINFO ? kMargin : HIWORD(lParam);
        // The layout must be marked dirty explicitly: changing the margins from 1 and 3 to 3 and 1
        // leaves the width alone, yet every stored x value contains the left margin.
        Invalidate();
        return 0;
    case EM_GETMARGINS:
        return MAKELONG(static_cast<WORD>(leftMargin_), static_cast<WORD>(rightMargin_));
    case EM_AUTOURLDETECT:
    case EM_SETTARGETDEVICE:
    case EM_SETOLECALLBACK:
    case EM_REQUESTRESIZE:
        return 0;
    case EM_GETMODIFY:
        return FALSE;
    case EM_CANUNDO:
    case EM_CANPASTE:
        return FALSE;

    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        SetDefaultFromFont(font_);
        // The low word says whether to redraw at once. If not, the layout is still marked as
        // outdated, since the default font affects the line breaks.
        if (LOWORD(lParam) != 0)
            Invalidate();
        else
            dirty_ = true;
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        dirty_ = true;
        // Passing the current offset clamps it to the new window height and refreshes the scroll
        // bar.
        ScrollTo(scrollY_);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
        // An editable multiline control asks for all keys, so Enter reaches it instead of pressing
        // the dialog's default button.
        if ((StyleNow() & ES_MULTILINE) && !(StyleNow() & ES_READONLY))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        focus_ = true;
        detail::Redraw(hwnd);
        detail::SendCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        focus_ = false;
        detail::Redraw(hwnd);
        detail::SendCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (::GetFocus() != hwnd)
            ::SetFocus(hwnd);
        // The position is found after the focus has been taken, so it reflects any change made by
        // a handler of EN_SETFOCUS.
        const int cp = CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const bool shift = (wParam & MK_SHIFT) != 0;
        SetSelection(shift ? anchor_ : cp, cp);
        tracking_ = true;
        ::SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (tracking_)
            SetSelection(anchor_, CharAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    case WM_LBUTTONUP:
        if (tracking_) {
            // Cleared before the release, which sends WM_CAPTURECHANGED to this window at once.
            // Capture is given up only if this window still holds it.
            tracking_ = false;
            if (::GetCapture() == hwnd)
                ::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Ends the drag when another window takes the capture, since no button release will arrive
        // here then.
        tracking_ = false;
        return 0;
    case WM_KEYDOWN:
        Key(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        return 0; // the text changes only by program
    case WM_VSCROLL: {
        Layout();
        RECT client{};
        ::GetClientRect(hwnd, &client);
        // One step of the bar is the height of the first line, at least one pixel so that a step
        // always moves.
        const int line = lines_.empty() ? 16 : std::max(1, lines_.front().height);
        if (const auto y = detail::ScrollTarget(LOWORD(wParam), HIWORD(wParam), scrollY_, line,
                                                client.bottom, TotalHeight()))
            ScrollTo(*y);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        Layout();
        const int line = lines_.empty() ? 16 : std::max(1, lines_.front().height);
        // Positive notches lower the offset and so bring earlier text into view; ScrollTo stops at
        // both ends.
        ScrollTo(scrollY_ - detail::kWheelLines * line * detail::WheelNotches(wParam));
        return 0;
    }
    default:
        break;
    }
    return ::DefWindowProcW(h, message, wParam, lParam);
}

} // namespace

// Registers two class names on the same window procedure, so windows of either class behave alike.
// It must run before such a window is created.
void RegisterRichEditClass() {
    for (const wchar_t* name : {RICHEDIT_CLASSW, L"RichEdit20A"})
        detail::RegisterControlClass(name, CS_DBLCLKS | CS_GLOBALCLASS, detail::StateProc<RichEdit>,
                                     IDC_IBEAM);
}

} // namespace zk3x::controls
