/*
 * Runs a single-line text box whose text, selection, scroll offset and single undo step live in an
 * EditState attached to the window. EditProc receives the messages and passes keys and characters
 * to KeyDown and Char, which move the caret through MoveCaret and edit through ReplaceSelection or
 * Undo. Positions are character indexes; Boundaries turns them into pixels for painting, scrolling
 * and hit testing alike, so these agree. A change of the text updates the state first, then the
 * screen through DrawNow, and tells the parent last.
 */
#include "platform/ui/controls/edit.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_font.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace zk3x::controls {
namespace {

using namespace edit;
using util::StateOf;
using util::StyleOf;

// What one edit window remembers. The anchor is the end of the selection that stays put and the
// caret the end that moves; equal values mean no selection. Both run from 0 to text.size(), and
// painting looks up the selection's ends unchecked, so code that shortens the text must bring both
// back into range.
struct EditState : window::WindowExtension {
    std::wstring text;
    std::size_t anchor = 0;
    std::size_t caret = 0;
    int scroll = 0; // pixels of text hidden at the left
    // Borrowed from the sender of WM_SETFONT and not deleted here.
    HFONT font = nullptr;
    // Checked when text is set or inserted; lowering it does not cut text already there.
    std::size_t limit = kDefaultLimit;
    bool modified = false;
    wchar_t password = 0;
    int leftMargin = kDefaultMargin;
    int rightMargin = kDefaultMargin;
    bool focus = false;
    bool selecting = false; // the mouse is selecting
    // One step of undo: what the text and selection were before the last change.
    bool canUndo = false;
    // Undo swaps these with the live values, so after an undo they hold what a redo needs.
    std::wstring undoText;
    std::size_t undoAnchor = 0, undoCaret = 0;

    std::size_t SelStart() const { return std::min(anchor, caret); }
    std::size_t SelEnd() const { return std::max(anchor, caret); }
};

// The mask replaces characters one for one, so an index means the same in the shown and the real
// text.
std::wstring Shown(const EditState& s) {
    return s.password ? std::wstring(s.text.size(), s.password) : s.text;
}

// x of every character boundary of the shown text, from 0 to the full width.
std::vector<int> Boundaries(const EditState& s) {
    const std::wstring shown = Shown(s);
    // There is one entry more than there are characters, so back() is valid for empty text too and
    // gives the full width.
    std::vector<int> xs(shown.size() + 1, 0);
    if (shown.empty())
        return xs;
    detail::MeasureDC dc(s.font);
    std::vector<INT> dx(shown.size(), 0);
    INT fit = 0;
    SIZE size{};
    GetTextExtentExPointW(dc.get(), shown.c_str(), static_cast<int>(shown.size()), 0x7FFFFFFF, &fit,
                          dx.data(), &size);
    // The extents are running totals, not single widths: characters 7 and 8 pixels wide give 7 and
    // 15, hence boundaries 0, 7 and 15.
    for (std::size_t i = 0; i < shown.size(); ++i)
        xs[i + 1] = dx[i];
    return xs;
}

int LineHeight(const EditState& s) {
    return detail::Metrics(s.font).tmHeight;
}

// The formatting rectangle: where the text goes.
RECT FormatRect(HWND hwnd, const EditState& s) {
    RECT client = host::ClientRect(hwnd);
    client.left += s.leftMargin;
    // Margins wider than the control give an empty rectangle, not a negative width: a client 10
    // wide with margins of 8 ends up with left and right both 8.
    client.right = std::max(client.left, client.right - s.rightMargin);
    client.top += 1;
    return client;
}

// Where text x 0 lies in client coordinates, before scrolling: aligned
// text that fits moves right.
int TextOrigin(HWND hwnd, const EditState& s, int textWidth) {
    const RECT format = FormatRect(hwnd, s);
    const int room = format.right - format.left;
    const DWORD style = StyleOf(hwnd);
    // With a rectangle from 3 to 103 and text 40 wide, right alignment starts at 63 and centring
    // at 3 + 30 = 33. Text that doesn't fit, or a scrolling control, starts at the left.
    if (textWidth < room && !(style & ES_AUTOHSCROLL)) {
        if ((style & (ES_CENTER | ES_RIGHT)) == ES_RIGHT)
            return format.right - textWidth;
        if ((style & (ES_CENTER | ES_RIGHT)) == ES_CENTER)
            return format.left + (room - textWidth) / 2;
    }
    return format.left;
}

// Adjusts only the scroll offset and leaves drawing to the caller. It has to follow a change of
// text, caret, font, mask, margins or size, since each can put the caret outside the visible part.
void KeepCaretVisible(HWND hwnd, EditState& s) {
    if (!(StyleOf(hwnd) & ES_AUTOHSCROLL)) {
        s.scroll = 0;
        return;
    }
    const std::vector<int> xs = Boundaries(s);
    const RECT format = FormatRect(hwnd, s);
    const int room = std::max(1, static_cast<int>(format.right - format.left));
    // The caret is one pixel wide, so it shows from scroll to scroll + room - 1. Beyond that it is
    // brought a quarter of the room inside: with room 100, scroll 0 and the caret at 120 in text
    // 300 wide, scroll becomes 120 - 100 + 25 = 45.
    const int x = xs[std::min(s.caret, xs.size() - 1)];
    if (x < s.scroll)
        s.scroll = std::max(0, x - room / 4);
    else if (x > s.scroll + room - 1)
        s.scroll = x - room + room / 4;
    // No empty room at the right while text is hidden at the left.
    const int width = xs.back();
    // If that text were only 120 wide, scroll 45 would fill just 75 of the 100 pixels, so it drops
    // to 21 and the caret at the end lands on the last column, 99.
    if (s.scroll > 0 && width - s.scroll < room - 1)
        s.scroll = std::max(0, width - room + 1);
}

// Finds the character boundary nearest to a client x. During a drag x may lie outside the control:
// left of the text gives 0, right of it the text's length.
std::size_t IndexAtX(HWND hwnd, const EditState& s, int x) {
    const std::vector<int> xs = Boundaries(s);
    const int textX = x - TextOrigin(hwnd, s, xs.back()) + s.scroll;
    std::size_t best = 0;
    // With boundaries 0, 7 and 15, textX 12 stops at index 1; 12 - 7 = 5 is more than half of 8,
    // so the answer is 2. For textX 11 it stays 1.
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] <= textX)
            best = i;
        else
            break;
    }
    // The nearer boundary of the character under the point.
    if (best + 1 < xs.size() && textX - xs[best] > (xs[best + 1] - xs[best]) / 2)
        ++best;
    return best;
}

// ---- Painting ----

void PaintEdit(HWND hwnd, HDC hdc) {
    if (!hdc)
        return;
    auto state = StateOf<EditState>(hwnd);
    EditState& s = *state;
    const DWORD style = StyleOf(hwnd);
    const bool enabled = host::IsEnabled(hwnd);
    const bool asStatic = (style & ES_READONLY) || !enabled;
    const RECT client = host::ClientRect(hwnd);
    // The font, colours, background mode and clipping changed below are all undone by RestoreDC,
    // which matters because the context may be the caller's own.
    const int saved = SaveDC(hdc);
    SelectObject(hdc, detail::FontOr(s.font));

    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(asStatic ? COLOR_BTNFACE : COLOR_WINDOW));
    HBRUSH brush = detail::AskBrush(hwnd, hdc, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    // The parent may have picked a text colour while answering, so grey for a disabled control is
    // applied only when it gave no brush.
    if (brush) {
        FillRect(hdc, &client, brush);
    } else {
        zk3x::gdi::FillSolidRect(hdc, client, GetSysColor(asStatic ? COLOR_BTNFACE : COLOR_WINDOW));
        if (!enabled)
            SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    }

    const std::wstring shown = Shown(s);
    const std::vector<int> xs = Boundaries(s);
    const RECT format = FormatRect(hwnd, s);
    const int x0 = TextOrigin(hwnd, s, xs.back()) - s.scroll;
    // Clipping comes after the fill, so the background covers the margins while scrolled text
    // stays out of them.
    IntersectClipRect(hdc, format.left, client.top, format.right, client.bottom);
    TextOutW(hdc, x0, format.top, shown.c_str(), static_cast<int>(shown.size()));
    const bool showSelection = (s.focus || (style & ES_NOHIDESEL)) && s.anchor != s.caret;
    if (showSelection) {
        // The selected part is drawn a second time over the plain text, starting at its own
        // boundary.
        const std::size_t a = s.SelStart(), b = s.SelEnd();
        SetBkMode(hdc, OPAQUE);
        SetBkColor(hdc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        TextOutW(hdc, x0 + xs[a], format.top, shown.c_str() + a, static_cast<int>(b - a));
    }
    if (s.focus && enabled) {
        const int x = std::clamp(x0 + xs[std::min(s.caret, xs.size() - 1)],
                                 static_cast<int>(format.left), static_cast<int>(format.right) - 1);
        zk3x::gdi::FillSolidRect(hdc, x, format.top, 1, LineHeight(s), GetTextColor(hdc));
    }
    RestoreDC(hdc, saved);
}

// Paints at once instead of invalidating. A hidden window is skipped, since WM_PAINT draws the
// current state when it is shown.
void DrawNow(HWND hwnd) {
    if (!host::IsVisible(hwnd))
        return;
    if (HDC hdc = host::GetClientDC(hwnd)) {
        PaintEdit(hwnd, hdc);
        host::ReleaseClientDC(hwnd, hdc);
    }
}

// ---- Changing the text ----

void Changed(HWND hwnd) {
    // A handler may send messages back to the control, so the state must be complete before this
    // is called.
    detail::SendCommand(hwnd, EN_UPDATE);
    detail::SendCommand(hwnd, EN_CHANGE);
}

// Must run before the text or selection changes. Each call overwrites the last step: after typing
// "abc", undo takes back only the "c".
void RememberForUndo(EditState& s) {
    s.canUndo = true;
    s.undoText = s.text;
    s.undoAnchor = s.anchor;
    s.undoCaret = s.caret;
}

// Puts `insert` in place of the selection; false when nothing changed.
bool ReplaceSelection(HWND hwnd, EditState& s, std::wstring insert, bool notify) {
    // Only length and fit are enforced here. Read-only and character rules are checked by KeyDown
    // and Char, so EM_REPLACESEL also changes a read-only control.
    const std::size_t a = s.SelStart(), b = s.SelEnd();
    const std::size_t kept = s.text.size() - (b - a);
    bool refused = false;
    // With 10 characters, 4 of them selected, and a limit of 8, 6 are kept, so an insertion of 5
    // is cut to 2. If the kept text already exceeds the limit, nothing is inserted.
    if (kept + insert.size() > s.limit) {
        insert.resize(s.limit > kept ? s.limit - kept : 0);
        refused = true;
    }
    if (!(StyleOf(hwnd) & ES_AUTOHSCROLL) && !insert.empty()) {
        // Without scrolling, the text must fit the control.
        const RECT format = FormatRect(hwnd, s);
        while (!insert.empty()) {
            // The copy carries the font and the mask, so the whole resulting text is measured as
            // it would be shown, and characters come off the end of the insertion until it fits.
            EditState trial = s;
            trial.text = s.text.substr(0, a) + insert + s.text.substr(b);
            if (Boundaries(trial).back() <= format.right - format.left)
                break;
            insert.pop_back();
            refused = true;
        }
    }
    if (refused) {
        host::Beep();
        if (notify)
            detail::SendCommand(hwnd, EN_MAXTEXT);
    }
    // Replacing nothing with nothing must not overwrite the undo step or set the modified flag.
    if (insert.empty() && a == b)
        return false;
    RememberForUndo(s);
    s.text = s.text.substr(0, a) + insert + s.text.substr(b);
    s.anchor = s.caret = a + insert.size();
    s.modified = true;
    KeepCaretVisible(hwnd, s);
    DrawNow(hwnd);
    if (notify)
        Changed(hwnd);
    return true;
}

bool IsWordChar(wchar_t c) {
    // Which letters beyond the basic ones count depends on the C locale.
    return std::iswalnum(static_cast<wint_t>(c)) || c == L'_';
}

// Skips separators, then the word before them: in "foo bar", index 7 goes to 4, and 4 goes to 0.
std::size_t WordLeft(const std::wstring& t, std::size_t i) {
    while (i > 0 && !IsWordChar(t[i - 1]))
        --i;
    while (i > 0 && IsWordChar(t[i - 1]))
        --i;
    return i;
}

// Skips the rest of the word, then the separators, to land where the next word starts: in "foo
// bar", 0 goes to 4.
std::size_t WordRight(const std::wstring& t, std::size_t i) {
    while (i < t.size() && IsWordChar(t[i]))
        ++i;
    while (i < t.size() && !IsWordChar(t[i]))
        ++i;
    return i;
}

// The target is clamped to the text's end, so callers may pass one beyond it. With `extend` the
// anchor stays and the selection stretches; otherwise it collapses onto the caret.
void MoveCaret(HWND hwnd, EditState& s, std::size_t to, bool extend) {
    s.caret = std::min(to, s.text.size());
    if (!extend)
        s.anchor = s.caret;
    KeepCaretVisible(hwnd, s);
    DrawNow(hwnd);
}

// Returns true for a key it consumed; EditProc passes the others to DefWindowProcW.
bool KeyDown(HWND hwnd, EditState& s, int key) {
    const bool shift = host::IsKeyDown(host::kVkShift);
    const bool control = host::IsKeyDown(host::kVkControl);
    const bool readOnly = StyleOf(hwnd) & ES_READONLY;
    switch (key) {
    case host::kVkLeft:
    case host::kVkUp:
        // A plain arrow key collapses a selection to its nearer end instead of moving by a
        // character: with 2 to 5 selected, Left goes to 2 and Right to 5.
        if (!shift && s.anchor != s.caret && !control)
            MoveCaret(hwnd, s, s.SelStart(), false);
        else
            MoveCaret(hwnd, s,
                      control ? WordLeft(s.text, s.caret) : (s.caret > 0 ? s.caret - 1 : 0), shift);
        return true;
    case host::kVkRight:
    case host::kVkDown:
        if (!shift && s.anchor != s.caret && !control)
            MoveCaret(hwnd, s, s.SelEnd(), false);
        else
            MoveCaret(hwnd, s, control ? WordRight(s.text, s.caret) : s.caret + 1, shift);
        return true;
    case host::kVkHome:
        MoveCaret(hwnd, s, 0, shift);
        return true;
    case host::kVkEnd:
        MoveCaret(hwnd, s, s.text.size(), shift);
        return true;
    case host::kVkDelete:
        if (readOnly) {
            host::Beep();
        } else if (s.anchor == s.caret) {
            if (s.caret < s.text.size()) {
                // Without a selection one is made first, over the next character or, with Ctrl, up
                // to the next word: "foo bar" from 0 loses "foo ".
                s.anchor = control ? WordRight(s.text, s.caret) : s.caret + 1;
                ReplaceSelection(hwnd, s, L"", true);
            }
        } else {
            ReplaceSelection(hwnd, s, L"", true);
        }
        return true;
    default:
        return false;
    }
}

// Swaps instead of restoring and leaves canUndo set, so a second undo is a redo: "abc" goes back
// to "ab", then to "abc" again.
void Undo(HWND hwnd, EditState& s) {
    if (!s.canUndo)
        return;
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    s.modified = true;
    KeepCaretVisible(hwnd, s);
    DrawNow(hwnd);
    Changed(hwnd);
}

// The digit and case rules apply to typed characters only; WM_SETTEXT and EM_REPLACESEL don't pass
// through here.
void Char(HWND hwnd, EditState& s, wchar_t c) {
    const DWORD style = StyleOf(hwnd);
    const bool readOnly = style & ES_READONLY;
    if (c == 0x01) { // Ctrl+A
        s.anchor = 0;
        MoveCaret(hwnd, s, s.text.size(), true);
        return;
    }
    if (c == 0x1A) { // Ctrl+Z
        if (!readOnly)
            Undo(hwnd, s);
        return;
    }
    if (c == L'\b') {
        if (readOnly) {
            host::Beep();
            return;
        }
        if (s.anchor == s.caret) {
            if (s.caret == 0)
                return;
            // Selecting the character before the caret makes this an ordinary replacement, and
            // undo brings that selection back too.
            s.anchor = s.caret - 1;
        }
        ReplaceSelection(hwnd, s, L"", true);
        return;
    }
    // The control codes in use are handled above; the others, such as Enter, Tab and Escape,
    // insert nothing.
    if (c < 0x20 || c == 0x7F)
        return;
    if (readOnly || ((style & ES_NUMBER) && !(c >= L'0' && c <= L'9'))) {
        host::Beep();
        return;
    }
    if (style & ES_UPPERCASE)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    else if (style & ES_LOWERCASE)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    ReplaceSelection(hwnd, s, std::wstring(1, c), true);
}

void SelectWordAt(HWND hwnd, EditState& s, std::size_t i) {
    // In "ab cd", index 4 selects 3 to 5, while index 2 selects just the space. At the end of the
    // text both stay at i, which clears the selection.
    std::size_t a = i, b = i;
    if (i < s.text.size() && IsWordChar(s.text[i])) {
        while (a > 0 && IsWordChar(s.text[a - 1]))
            --a;
        while (b < s.text.size() && IsWordChar(s.text[b]))
            ++b;
    } else if (i < s.text.size()) {
        b = i + 1;
    }
    s.anchor = a;
    MoveCaret(hwnd, s, b, true);
}

LRESULT PackSel(std::size_t a, std::size_t b) {
    // Each end has 16 bits in the packed result, so longer positions give -1; EM_GETSEL's two
    // output values still carry them.
    if (a > 0xFFFF || b > 0xFFFF)
        return -1;
    return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b)));
}

LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // StateOf creates a state when it finds none, so the last message must not reach it.
    if (message == WM_NCDESTROY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Holding the pointer keeps the state alive even if a parent destroys the window while
    // handling a notification.
    auto state = StateOf<EditState>(hwnd);
    EditState& s = *state;
    const DWORD style = StyleOf(hwnd);
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name may be a resource number in place of a pointer, which must not be read as a
        // string.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            s.text = cs->lpszName;
        if (style & ES_PASSWORD)
            s.password = L'*';
        break;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        // The size in wParam includes the terminator: with 5, "abcdef" yields "abcd" and the
        // result 4.
        const std::size_t n = std::min<std::size_t>(s.text.size(), wParam - 1);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        std::copy_n(s.text.c_str(), n, out);
        out[n] = L'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s.text.size());
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        s.text = text ? text : L"";
        if (s.text.size() > s.limit)
            s.text.resize(s.limit);
        s.anchor = s.caret = 0;
        s.scroll = 0;
        s.modified = false;
        s.canUndo = false;
        // The default procedure gets the text as cut to the limit, not the caller's string.
        DefWindowProcW(hwnd, message, wParam, reinterpret_cast<LPARAM>(s.text.c_str()));
        DrawNow(hwnd);
        Changed(hwnd);
        return TRUE;
    }
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.SelStart());
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.SelEnd());
        return PackSel(s.SelStart(), s.SelEnd());
    case EM_SETSEL: {
        const auto start = static_cast<INT_PTR>(wParam);
        const auto end = static_cast<INT_PTR>(lParam);
        const std::size_t length = s.text.size();
        auto clampIndex = [&](INT_PTR v) {
            // A negative index means the end of the text, so 0 and -1 select everything; with 5
            // characters, 2 and 99 give 2 to 5.
            return v < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(v), length);
        };
        if (start == -1) {
            s.anchor = s.caret;
        } else {
            s.anchor = clampIndex(start);
            s.caret = clampIndex(end);
        }
        KeepCaretVisible(hwnd, s);
        DrawNow(hwnd);
        return 0;
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        ReplaceSelection(hwnd, s, text ? text : L"", true);
        // ReplaceSelection turns undo on, so it can be switched off only afterwards.
        if (!wParam)
            s.canUndo = false;
        return 0;
    }
    case EM_SETLIMITTEXT:
        s.limit = wParam ? static_cast<std::size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s.limit);
    case EM_GETMODIFY:
        return s.modified;
    case EM_SETMODIFY:
        s.modified = wParam != 0;
        return 0;
    case EM_CANUNDO:
        return s.canUndo;
    case EM_UNDO:
        Undo(hwnd, s);
        return s.canUndo;
    case EM_EMPTYUNDOBUFFER:
        s.canUndo = false;
        return 0;
    case EM_SETREADONLY:
        util::SetStyleBits(hwnd, ES_READONLY, wParam != 0);
        DrawNow(hwnd);
        return TRUE;
    case EM_SETPASSWORDCHAR:
        s.password = static_cast<wchar_t>(wParam);
        util::SetStyleBits(hwnd, ES_PASSWORD, wParam != 0);
        // The mask changes the character widths, so the old scroll offset may no longer fit.
        KeepCaretVisible(hwnd, s);
        DrawNow(hwnd);
        return 0;
    case EM_GETPASSWORDCHAR:
        return s.password;
    case EM_SETMARGINS: {
        auto pick = [&](WORD value) {
            return value == EC_USEFONTINFO ? kDefaultMargin : static_cast<int>(value);
        };
        if (wParam & EC_LEFTMARGIN)
            s.leftMargin = pick(LOWORD(static_cast<DWORD_PTR>(lParam)));
        if (wParam & EC_RIGHTMARGIN)
            s.rightMargin = pick(HIWORD(static_cast<DWORD_PTR>(lParam)));
        KeepCaretVisible(hwnd, s);
        return 0;
    }
    case EM_GETMARGINS:
        return static_cast<LRESULT>(
            MAKELONG(static_cast<WORD>(s.leftMargin), static_cast<WORD>(s.rightMargin)));
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = FormatRect(hwnd, s);
        return 0;
    case EM_POSFROMCHAR: {
        // An index equal to the length is allowed, since the boundaries include the one after the
        // last character.
        if (wParam > s.text.size())
            return -1;
        const std::vector<int> xs = Boundaries(s);
        const int x = TextOrigin(hwnd, s, xs.back()) - s.scroll + xs[wParam];
        return util::PointParam(x, FormatRect(hwnd, s).top);
    }
    case EM_CHARFROMPOS:
        return static_cast<LRESULT>(IndexAtX(hwnd, s, util::XOf(lParam)));
    case EM_GETLINECOUNT:
        return 1;
    case EM_LINEINDEX:
        // Zero is the only line and a negative number the current one, both starting at 0; other
        // lines don't exist.
        return (static_cast<INT_PTR>(wParam) <= 0) ? 0 : -1;
    case EM_LINELENGTH:
        return static_cast<LRESULT>(s.text.size());
    case EM_LINEFROMCHAR:
        return 0;
    case EM_GETFIRSTVISIBLELINE: {
        // A single-line edit answers with its first visible character.
        const std::vector<int> xs = Boundaries(s);
        // A character cut off at the left is passed over: with boundaries 0, 7 and 15 and scroll 5
        // the answer is 1.
        std::size_t i = 0;
        while (i + 1 < xs.size() && xs[i] < s.scroll)
            ++i;
        return static_cast<LRESULT>(i);
    }
    case EM_SCROLLCARET:
        KeepCaretVisible(hwnd, s);
        DrawNow(hwnd);
        return TRUE;
    case WM_GETDLGCODE:
        // Arrow keys and characters come here instead of to the dialog, and DLGC_HASSETSEL lets
        // the dialog select the text when the focus arrives.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_KEYDOWN:
        if (KeyDown(hwnd, s, static_cast<int>(wParam)))
            return 0;
        break;
    case WM_CHAR:
        Char(hwnd, s, static_cast<wchar_t>(wParam));
        return 0;
    case WM_LBUTTONDOWN: {
        // The focus moves before the hit test, because its handlers can change the text or the
        // scroll offset.
        if (host::GetFocus() != hwnd)
            host::SetFocus(hwnd);
        const std::size_t i = IndexAtX(hwnd, s, util::XOf(lParam));
        s.selecting = true;
        // Capture keeps mouse moves coming while a drag is outside the window.
        host::SetCapture(hwnd);
        MoveCaret(hwnd, s, i, (wParam & host::kMkShift) != 0);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        SelectWordAt(hwnd, s, IndexAtX(hwnd, s, util::XOf(lParam)));
        return 0;
    case WM_MOUSEMOVE:
        if (s.selecting && host::GetCapture() == hwnd)
            MoveCaret(hwnd, s, IndexAtX(hwnd, s, util::XOf(lParam)), true);
        return 0;
    case WM_LBUTTONUP:
        if (s.selecting) {
            // Cleared before the capture is released, which itself brings WM_CAPTURECHANGED.
            s.selecting = false;
            if (host::GetCapture() == hwnd)
                host::ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED:
        s.selecting = false;
        return 0;
    case WM_SETFOCUS:
        s.focus = true;
        DrawNow(hwnd);
        detail::SendCommand(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focus = false;
        DrawNow(hwnd);
        detail::SendCommand(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        KeepCaretVisible(hwnd, s);
        if (lParam)
            DrawNow(hwnd);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SIZE:
        KeepCaretVisible(hwnd, s);
        return 0;
    case WM_ENABLE:
        DrawNow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        // PaintEdit fills the whole client area, so erasing it first would only flicker.
        return 1;
    case WM_PRINTCLIENT:
        PaintEdit(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        if (wParam) {
            PaintEdit(hwnd, reinterpret_cast<HDC>(wParam));
        } else {
            // The scope must close even if nothing is drawn, since BeginPaint is what clears the
            // pending paint request.
            host::PaintScope paint(hwnd);
            PaintEdit(hwnd, paint.hdc);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

void RegisterEditClass() {
    // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all.
    detail::RegisterControlClass(WC_EDITW, CS_GLOBALCLASS | CS_DBLCLKS | CS_PARENTDC, EditProc);
}

} // namespace zk3x::controls
