/*
 * Implements the trackbar window class: a slider whose value can be changed by mouse, keyboard,
 * wheel or TBM_ messages. TrackbarProc receives the messages and works on one TrackbarState per
 * window, in which the range, position, ticks and current mouse mode are kept. No geometry is
 * stored: painting, hit testing and the rectangle queries call ComputeLayout afresh, so they agree
 * after a change of size or style. User input moves the position through MoveTo and then reports
 * it to the parent through Notify, so a parent that asks for the position while handling the
 * message gets the new one. A mouse press starts a drag or a paging run, and EndTracking closes
 * either of them.
 */
#include "platform/ui/controls/trackbar.h"

#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/control_class.h"
#include "platform/ui/controls/control_host.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/control_util.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/gdi/dc_helpers.h"
#include "platform/ui/gdi/system_colors.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/window/timer.h"

#include <algorithm>
#include <vector>

namespace zk3x::controls {
namespace {

using namespace trackbar;
using util::StateOf;
using util::StyleOf;

// The defaults hold until messages change them. `pos` is kept within min and max by Clamp, and
// RangeChanged must run after a change to either limit to restore that. `grabOffset` has meaning
// only while Dragging, `pageTarget` and `pageCode` only while Paging.
struct TrackbarState : window::WindowExtension {
    LONG min = 0;
    LONG max = 100;
    LONG pos = 0;
    LONG page = 20;
    bool pageSet = false; // an explicit page size survives range changes
    LONG line = 1;
    LONG frequency = 1;
    LONG selStart = 0;
    LONG selEnd = 0;
    int thumbLength = kDefaultThumbLength;
    std::vector<DWORD> ticks; // interior ticks, ascending
    enum class Mode { Idle, Dragging, Paging } mode = Mode::Idle;
    int grabOffset = 0; // mouse to thumb start while dragging
    int pageTarget = 0; // mouse coordinate along the axis while paging
    WORD pageCode = TB_PAGEUP;
    int wheelRest = 0; // wheel travel short of a whole notch
};

// Measurements in client pixels, free of orientation: "along" runs in the direction the thumb
// moves, "across" and "cross" at right angles to it. Oriented turns them into real rectangles, so
// the rest of the arithmetic is written once for both directions.
struct Layout {
    bool vertical = false;
    int along = 0; // client extent along the axis
    int thumbAcross = 0;
    int thumbAlong = 0;
    int thumbCrossStart = 0;
    int chanStart = 0;
    int chanEnd = 0;
    int chanCrossStart = 0;
    int chanThickness = 0;
    // The thumb's leading edge moves over the channel less the thumb's own length, so at the
    // maximum its far edge meets the channel end. It is zero when the thumb fills the channel.
    int travel() const { return std::max(0, chanEnd - chanStart - thumbAlong); }
};

bool TicksBefore(DWORD style) {
    return !(style & TBS_NOTICKS) && (style & (TBS_TOP | TBS_BOTH));
}

// Works out the thumb first and the channel from it, since the channel is centred across the thumb
// and must be long enough to hold it.
Layout ComputeLayout(HWND hwnd, const TrackbarState& s) {
    const DWORD style = StyleOf(hwnd);
    const RECT client = host::ClientRect(hwnd);
    Layout l;
    l.vertical = style & TBS_VERT;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    l.along = l.vertical ? height : width;
    const int across = l.vertical ? width : height;
    const bool before = TicksBefore(style);
    // With neither TBS_TOP nor TBS_BOTH the ticks go on the far side (below or right), and
    // TBS_BOTH wins over TBS_TOP. PaintTrackbar repeats this test and has to stay in step with it.
    const bool after = !(style & TBS_NOTICKS) && (!(style & TBS_TOP) || (style & TBS_BOTH));
    int length = s.thumbLength;
    // Unless the length is fixed, the thumb shrinks to the space left beside the tick strips, but
    // not below 6 pixels. It does not grow past the length in the state.
    if (!(style & TBS_FIXEDLENGTH)) {
        const int room =
            across - 2 * kEdgeMargin - (before ? kTickRoom : 0) - (after ? kTickRoom : 0);
        length = std::max(6, std::min(length, room));
    }
    l.thumbAcross = length;
    l.thumbAlong = length / 2 + 1;
    l.thumbCrossStart = kEdgeMargin + (before ? kTickRoom : 0);
    int margin = kChannelMargin;
    // A short control gives up channel margin to make room for the thumb. With 20 pixels along and
    // an 11 pixel thumb, a margin that is too wide becomes (20 - 11) / 2 = 4, leaving a channel
    // from 4 to 16.
    if (l.along - 2 * margin < l.thumbAlong)
        margin = std::max(0, (l.along - l.thumbAlong) / 2);
    l.chanStart = margin;
    l.chanEnd = std::max(margin, l.along - margin);
    l.chanThickness =
        (style & TBS_ENABLESELRANGE) ? std::max(kChannelThickness, length / 2) : kChannelThickness;
    l.chanCrossStart = l.thumbCrossStart + (length - l.chanThickness) / 2;
    return l;
}

// Pixel offset along the travel of a value.
int Offset(const Layout& l, const TrackbarState& s, LONG value) {
    // An empty range has one position, at the channel start; returning here also avoids dividing
    // by zero.
    if (s.max <= s.min)
        return 0;
    // The product is taken in 64 bits because range times pixels can exceed a LONG. For a range of
    // 0 to 100 and a travel of 200, value 25 gives offset 50.
    return static_cast<int>(static_cast<long long>(value - s.min) * l.travel() / (s.max - s.min));
}

// Swaps the axes for a vertical control. As usual for a RECT, both end coordinates are exclusive.
RECT Oriented(const Layout& l, int alongStart, int alongEnd, int crossStart, int crossEnd) {
    return l.vertical ? RECT{crossStart, alongStart, crossEnd, alongEnd}
                      : RECT{alongStart, crossStart, alongEnd, crossEnd};
}

RECT ThumbRect(const Layout& l, const TrackbarState& s) {
    const int start = l.chanStart + Offset(l, s, s.pos);
    return Oriented(l, start, start + l.thumbAlong, l.thumbCrossStart,
                    l.thumbCrossStart + l.thumbAcross);
}

RECT ChannelRect(const Layout& l) {
    return Oriented(l, l.chanStart, l.chanEnd, l.chanCrossStart,
                    l.chanCrossStart + l.chanThickness);
}

// Ticks line up with the middle of the thumb, not its edge, so half the thumb length is added to
// the offset that ThumbRect uses.
int TickPixel(const Layout& l, const TrackbarState& s, LONG value) {
    return l.chanStart + l.thumbAlong / 2 + Offset(l, s, value);
}

// Takes a 64-bit value so that callers can add a page or several lines without overflow before
// limiting. The inner max keeps the upper bound from falling below the lower one, which std::clamp
// requires.
LONG Clamp(const TrackbarState& s, long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, s.min, std::max(s.min, s.max)));
}

// Rebuilds the interior ticks from the frequency. Without TBS_AUTOTICKS it leaves the list alone,
// so ticks set by hand survive. The limits are not stored, as painting adds them: 0 to 10 with
// frequency 3 gives 3, 6 and 9.
void MakeAutoTicks(HWND hwnd, TrackbarState& s) {
    if (!(StyleOf(hwnd) & TBS_AUTOTICKS))
        return;
    s.ticks.clear();
    if (s.frequency <= 0)
        return;
    // A 64-bit counter lets the last step pass the largest LONG and still end the loop.
    for (long long v = static_cast<long long>(s.min) + s.frequency; v < s.max; v += s.frequency)
        s.ticks.push_back(static_cast<DWORD>(v));
}

// Brings everything that depends on the range back into line. The limits are put in order first,
// because the page size, the clamp and the tick filter all rely on them.
void RangeChanged(HWND hwnd, TrackbarState& s) {
    if (s.max < s.min)
        s.max = s.min;
    // The default page is a fifth of the range and at least 1: 0 to 100 gives 20, 0 to 3 gives 1.
    if (!s.pageSet)
        s.page = std::max<LONG>(1, (s.max - s.min) / 5);
    s.pos = Clamp(s, s.pos);
    // Ticks outside the new range go; automatic ones are made again.
    std::erase_if(s.ticks, [&](DWORD t) {
        return static_cast<LONG>(t) <= s.min || static_cast<LONG>(t) >= s.max;
    });
    MakeAutoTicks(hwnd, s);
}

// Tells the parent synchronously, so its handler may send messages back to this control before the
// call returns. A control without a parent stays silent.
void Notify(HWND hwnd, WORD code, LONG pos) {
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    // Only the two thumb codes carry the position, cut to 16 bits. For other codes, or larger
    // values, the parent has to ask with TBM_GETPOS.
    const bool carriesPos = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
    const UINT message = (StyleOf(hwnd) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(parent, message, util::CodeParam(code, carriesPos ? static_cast<WORD>(pos) : 0),
                 reinterpret_cast<LPARAM>(hwnd));
}

// Changes the position without telling the parent; input handlers call Notify afterwards. An
// unchanged position causes no repaint.
void MoveTo(HWND hwnd, TrackbarState& s, long long value) {
    const LONG clamped = Clamp(s, value);
    if (clamped != s.pos) {
        s.pos = clamped;
        host::Invalidate(hwnd, false);
    }
}

// ---- Painting ----

void FillWith(HDC hdc, const RECT& r, int sysColor) {
    zk3x::gdi::FillSolidRect(hdc, r, GetSysColor(sysColor));
}

// Draws back to front: background, channel, selection, ticks, thumb, focus rectangle. The
// background covers the whole client area, which is why WM_ERASEBKGND has nothing to do.
void PaintTrackbar(HWND hwnd, HDC hdc) {
    auto s = StateOf<TrackbarState>(hwnd);
    const DWORD style = StyleOf(hwnd);
    const RECT client = host::ClientRect(hwnd);
    const Layout l = ComputeLayout(hwnd, *s);

    HBRUSH brush = detail::AskBrush(hwnd, hdc, WM_CTLCOLORSTATIC);
    if (brush)
        FillRect(hdc, &client, brush);
    else
        FillWith(hdc, client, COLOR_BTNFACE);

    // The channel, sunken, with the selection range lit.
    const RECT channel = ChannelRect(l);
    zk3x::gdi::Draw3dRect(hdc, channel, GetSysColor(COLOR_BTNSHADOW),
                          GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT inside{channel.left + 1, channel.top + 1, channel.right - 1, channel.bottom - 1};
    // The one-pixel frame can use up a tiny channel, so the inside is filled only if something is
    // left.
    if (inside.right > inside.left && inside.bottom > inside.top) {
        FillWith(hdc, inside, COLOR_WINDOW);
        if ((style & TBS_ENABLESELRANGE) && s->selEnd > s->selStart) {
            // The selection is stored as given, possibly outside the range, and is limited only
            // here. The added 1 makes the pixel of the end value part of the bar, since the
            // rectangle's end is exclusive.
            const int a = TickPixel(l, *s, std::max(s->selStart, s->min));
            const int b = TickPixel(l, *s, std::min(s->selEnd, s->max)) + 1;
            RECT sel = l.vertical ? RECT{inside.left, a, inside.right, b}
                                  : RECT{a, inside.top, b, inside.bottom};
            FillWith(hdc, sel, COLOR_HIGHLIGHT);
        }
    }

    // Ticks: the first and last of the range and the interior ones.
    if (!(style & TBS_NOTICKS)) {
        // The range limits go in at the front and back, so the index alone tells them apart below:
        // the first and last marks are 4 pixels long, the interior ones 3.
        std::vector<LONG> values{s->min};
        for (DWORD t : s->ticks)
            values.push_back(static_cast<LONG>(t));
        values.push_back(s->max);
        const bool before = TicksBefore(style);
        const bool after = !(style & TBS_TOP) || (style & TBS_BOTH);
        const COLORREF color = GetSysColor(COLOR_BTNTEXT);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int p = TickPixel(l, *s, values[i]);
            const int length = (i == 0 || i + 1 == values.size()) ? 4 : 3;
            if (after) {
                const int c = l.thumbCrossStart + l.thumbAcross + 1;
                const RECT r = Oriented(l, p, p + 1, c, c + length);
                zk3x::gdi::FillSolidRect(hdc, r, color);
            }
            if (before) {
                // On this side the marks grow away from the thumb, so the length is subtracted
                // from the edge next to it.
                const int c = l.thumbCrossStart - 1;
                const RECT r = Oriented(l, p, p + 1, c - length, c);
                zk3x::gdi::FillSolidRect(hdc, r, color);
            }
        }
    }

    if (!(style & TBS_NOTHUMB)) {
        const RECT thumb = ThumbRect(l, *s);
        FillWith(hdc, thumb, COLOR_BTNFACE);
        zk3x::gdi::Draw3dRect(hdc, thumb, GetSysColor(COLOR_BTNHIGHLIGHT),
                              GetSysColor(COLOR_3DDKSHADOW));
        const RECT inner{thumb.left + 1, thumb.top + 1, thumb.right - 1, thumb.bottom - 1};
        zk3x::gdi::Draw3dRect(hdc, inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    if (host::GetFocus() == hwnd)
        DrawFocusRect(hdc, &client);
}

// ---- Mouse ----

int AlongOf(const Layout& l, LPARAM lParam) {
    return l.vertical ? util::YOf(lParam) : util::XOf(lParam);
}

// The inverse of Offset, rounded to the nearest value rather than down. With a range of 0 to 10, a
// travel of 100 and the thumb start 37 pixels into the channel, (37 * 10 + 50) / 100 gives 4.
LONG PositionAt(const Layout& l, const TrackbarState& s, int thumbStart) {
    const int travel = l.travel();
    if (travel <= 0 || s.max <= s.min)
        return s.min;
    // A pointer dragged beyond either end counts as being at that end.
    const long long offset = std::clamp(thumbStart - l.chanStart, 0, travel);
    const long long range = static_cast<long long>(s.max) - s.min;
    return Clamp(s, s.min + (offset * range + travel / 2) / travel);
}

// One page towards the mouse; false once the thumb has reached it.
bool PageTowardsMouse(HWND hwnd, TrackbarState& s) {
    const Layout l = ComputeLayout(hwnd, s);
    const int start = l.chanStart + Offset(l, s, s.pos);
    // The direction was fixed at the press. A page may carry the thumb past the pointer, and the
    // next call then returns false instead of paging back, so the thumb does not swing to and fro.
    const bool beforeThumb = s.pageTarget < start;
    const bool afterThumb = s.pageTarget >= start + l.thumbAlong;
    if ((s.pageCode == TB_PAGEUP && !beforeThumb) || (s.pageCode == TB_PAGEDOWN && !afterThumb))
        return false;
    MoveTo(hwnd, s, static_cast<long long>(s.pos) + (s.pageCode == TB_PAGEUP ? -s.page : s.page));
    // The parent is told even if the clamp left the position where it was.
    Notify(hwnd, s.pageCode, s.pos);
    return true;
}

// A press on the thumb starts a drag, a press elsewhere pages once and starts the repeat timer.
// The capture is taken for both, so moves and the release arrive even when the pointer leaves the
// window.
void ButtonDown(HWND hwnd, TrackbarState& s, LPARAM lParam) {
    host::SetFocus(hwnd);
    const DWORD style = StyleOf(hwnd);
    const Layout l = ComputeLayout(hwnd, s);
    const RECT thumb = ThumbRect(l, s);
    const int along = AlongOf(l, lParam);
    host::SetCapture(hwnd);
    if (!(style & TBS_NOTHUMB) && util::Contains(thumb, util::XOf(lParam), util::YOf(lParam))) {
        s.mode = TrackbarState::Mode::Dragging;
        // Remembering where the thumb was gripped keeps it from jumping to the pointer. A press 4
        // pixels into the thumb stays 4 pixels in, as MouseMove subtracts this before asking for
        // the position.
        s.grabOffset = along - (l.vertical ? thumb.top : thumb.left);
        host::Invalidate(hwnd, false);
        return;
    }
    s.mode = TrackbarState::Mode::Paging;
    s.pageTarget = along;
    s.pageCode = along < (l.vertical ? thumb.top : thumb.left) ? TB_PAGEUP : TB_PAGEDOWN;
    PageTowardsMouse(hwnd, s);
    // This first wait is kRepeatDelayMs; the WM_TIMER handler then sets the same timer again with
    // kRepeatIntervalMs.
    SetTimer(hwnd, kRepeatTimerId, kRepeatDelayMs, nullptr);
}

void MouseMove(HWND hwnd, TrackbarState& s, LPARAM lParam) {
    const Layout l = ComputeLayout(hwnd, s);
    if (s.mode == TrackbarState::Mode::Dragging) {
        const LONG pos = PositionAt(l, s, AlongOf(l, lParam) - s.grabOffset);
        // Several pixels can map to one value, so the parent hears only of real changes.
        if (pos != s.pos) {
            MoveTo(hwnd, s, pos);
            Notify(hwnd, TB_THUMBTRACK, s.pos);
        }
    } else if (s.mode == TrackbarState::Mode::Paging) {
        // Nothing moves here; the next timer tick pages towards the new target.
        s.pageTarget = AlongOf(l, lParam);
    }
}

// Ends a drag or paging; `notify` is false when the capture was taken away.
void EndTracking(HWND hwnd, TrackbarState& s, bool notify) {
    const auto mode = s.mode;
    if (mode == TrackbarState::Mode::Idle)
        return;
    // The mode must be Idle before the parent is told and the capture released. ReleaseCapture
    // brings WM_CAPTURECHANGED back into this function, and the Idle check above then ends that
    // nested call at once.
    s.mode = TrackbarState::Mode::Idle;
    KillTimer(hwnd, kRepeatTimerId);
    // The parent gets the final position before TB_ENDTRACK, and paging sends only the latter
    // because its steps were reported as they happened.
    if (notify) {
        if (mode == TrackbarState::Mode::Dragging)
            Notify(hwnd, TB_THUMBPOSITION, s.pos);
        Notify(hwnd, TB_ENDTRACK, 0);
    }
    if (host::GetCapture() == hwnd)
        host::ReleaseCapture();
    host::Invalidate(hwnd, false);
    if (notify)
        detail::SendNotify(hwnd, NM_RELEASEDCAPTURE);
}

// ---- Keyboard ----

bool KeyDown(HWND hwnd, TrackbarState& s, int key) {
    long long target = s.pos;
    WORD code;
    switch (key) {
    case host::kVkLeft:
    case host::kVkUp:
        target -= s.line;
        code = TB_LINEUP;
        break;
    case host::kVkRight:
    case host::kVkDown:
        target += s.line;
        code = TB_LINEDOWN;
        break;
    case host::kVkPrior:
        target -= s.page;
        code = TB_PAGEUP;
        break;
    case host::kVkNext:
        target += s.page;
        code = TB_PAGEDOWN;
        break;
    case host::kVkHome:
        target = s.min;
        code = TB_TOP;
        break;
    case host::kVkEnd:
        target = s.max;
        code = TB_BOTTOM;
        break;
    default:
        return false;
    }
    MoveTo(hwnd, s, target);
    Notify(hwnd, code, s.pos);
    return true;
}

// A notch away from the user is a line up, towards the user a line down; a
// fine-grained wheel's part notches add up until they make one.
void Wheel(HWND hwnd, TrackbarState& s, int delta) {
    s.wheelRest += delta;
    // Division truncates towards zero, so the remainder keeps its sign. With WHEEL_DELTA at 120,
    // three deltas of 40 make one notch on the third, and -300 makes -2 notches with -60 left
    // over.
    const int notches = s.wheelRest / WHEEL_DELTA;
    if (notches == 0)
        return;
    s.wheelRest -= notches * WHEEL_DELTA;
    MoveTo(hwnd, s, static_cast<long long>(s.pos) - static_cast<long long>(notches) * s.line);
    // One message covers the turn however many notches it had. There is no key release to wait
    // for, so the end of tracking follows at once.
    Notify(hwnd, notches > 0 ? TB_LINEUP : TB_LINEDOWN, s.pos);
    Notify(hwnd, TB_ENDTRACK, 0);
}

// These must be the same keys that KeyDown handles, or a movement would be left without its
// TB_ENDTRACK, or get one without having moved.
bool IsTrackKey(int key) {
    switch (key) {
    case host::kVkLeft:
    case host::kVkUp:
    case host::kVkRight:
    case host::kVkDown:
    case host::kVkPrior:
    case host::kVkNext:
    case host::kVkHome:
    case host::kVkEnd:
        return true;
    default:
        return false;
    }
}

void Redraw(HWND hwnd, WPARAM redraw) {
    if (redraw)
        host::Invalidate(hwnd, false);
}

// Setters that take a redraw flag in wParam change the state in any case and repaint only if it is
// nonzero. Messages not answered here go on to DefWindowProcW.
LRESULT TrackbarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled before the state is looked up, so the last message of the window's life does not
    // touch it.
    if (message == WM_NCDESTROY)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    auto state = StateOf<TrackbarState>(hwnd);
    TrackbarState& s = *state;
    switch (message) {
    case WM_CREATE:
        MakeAutoTicks(hwnd, s);
        return 0;
    case TBM_GETPOS:
        return s.pos;
    case TBM_GETRANGEMIN:
        return s.min;
    case TBM_GETRANGEMAX:
        return s.max;
    // Setting the position from code does not notify the parent, unlike TBM_SETPOSNOTIFY below.
    case TBM_SETPOS:
        s.pos = Clamp(s, static_cast<LONG>(lParam));
        Redraw(hwnd, wParam);
        return 0;
    case TBM_SETPOSNOTIFY:
        s.pos = Clamp(s, static_cast<LONG>(lParam));
        host::Invalidate(hwnd, false);
        Notify(hwnd, TB_THUMBPOSITION, s.pos);
        return 0;
    case TBM_SETRANGE:
        // The casts to short restore the sign of 16-bit limits: a low word of 0xFFF6 is -10, not
        // 65526.
        s.min = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s.max = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        RangeChanged(hwnd, s);
        Redraw(hwnd, wParam);
        return 0;
    case TBM_SETRANGEMIN:
        s.min = static_cast<LONG>(lParam);
        // The limit just set wins and pulls the other along: a minimum of 150 over a maximum of
        // 100 makes both 150.
        if (s.min > s.max)
            s.max = s.min;
        RangeChanged(hwnd, s);
        Redraw(hwnd, wParam);
        return 0;
    case TBM_SETRANGEMAX:
        s.max = static_cast<LONG>(lParam);
        // This has to come before RangeChanged, which settles crossed limits by raising the
        // maximum and would undo the value just set.
        if (s.max < s.min)
            s.min = s.max;
        RangeChanged(hwnd, s);
        Redraw(hwnd, wParam);
        return 0;
    case TBM_SETPAGESIZE: {
        const LONG previous = s.page;
        s.page = static_cast<LONG>(lParam);
        // From now on RangeChanged keeps this page size instead of deriving one.
        s.pageSet = true;
        return previous;
    }
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETLINESIZE: {
        const LONG previous = s.line;
        s.line = static_cast<LONG>(lParam);
        return previous;
    }
    case TBM_GETLINESIZE:
        return s.line;
    case TBM_SETTICFREQ:
        if (StyleOf(hwnd) & TBS_AUTOTICKS) {
            s.frequency = static_cast<LONG>(wParam);
            MakeAutoTicks(hwnd, s);
            host::Invalidate(hwnd, false);
        }
        return 0;
    case TBM_SETTIC: {
        const LONG value = static_cast<LONG>(lParam);
        // A value equal to a limit is accepted but not stored, since the limits have marks anyway.
        // Values outside the range are refused.
        if (value < s.min || value > s.max)
            return FALSE;
        if (value > s.min && value < s.max) {
            // Inserts in order and skips duplicates. The comparison is signed because the ticks
            // are stored as DWORD: as unsigned numbers -5 would sort after 5.
            auto at = std::lower_bound(
                s.ticks.begin(), s.ticks.end(), static_cast<DWORD>(value),
                [](DWORD a, DWORD b) { return static_cast<LONG>(a) < static_cast<LONG>(b); });
            if (at == s.ticks.end() || *at != static_cast<DWORD>(value))
                s.ticks.insert(at, static_cast<DWORD>(value));
        }
        host::Invalidate(hwnd, false);
        return TRUE;
    }
    case TBM_CLEARTICS:
        s.ticks.clear();
        Redraw(hwnd, wParam);
        return 0;
    case TBM_GETTIC:
        return wParam < s.ticks.size() ? static_cast<LONG>(s.ticks[wParam]) : -1;
    case TBM_GETPTICS:
        // The caller gets a pointer into the live vector, good only until the ticks next change.
        return s.ticks.empty() ? 0 : reinterpret_cast<LRESULT>(s.ticks.data());
    case TBM_GETNUMTICS:
        // The 2 stands for the marks at the limits, which are not in the list. TBM_GETTIC and
        // TBM_GETTICPOS index the interior ticks only, so their index 0 is the first one after the
        // minimum.
        return (StyleOf(hwnd) & TBS_NOTICKS) ? 0 : static_cast<LRESULT>(s.ticks.size() + 2);
    case TBM_GETTICPOS: {
        if (wParam >= s.ticks.size())
            return -1;
        const Layout l = ComputeLayout(hwnd, s);
        return TickPixel(l, s, static_cast<LONG>(s.ticks[wParam]));
    }
    case TBM_SETSEL:
        s.selStart = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam)));
        s.selEnd = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)));
        Redraw(hwnd, wParam);
        return 0;
    case TBM_SETSELSTART:
        s.selStart = static_cast<LONG>(lParam);
        Redraw(hwnd, wParam);
        return 0;
    case TBM_SETSELEND:
        s.selEnd = static_cast<LONG>(lParam);
        Redraw(hwnd, wParam);
        return 0;
    case TBM_GETSELSTART:
        return s.selStart;
    case TBM_GETSELEND:
        return s.selEnd;
    case TBM_CLEARSEL:
        s.selStart = s.selEnd = 0;
        Redraw(hwnd, wParam);
        return 0;
    case TBM_GETTHUMBRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = ThumbRect(ComputeLayout(hwnd, s), s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lParam) {
            const Layout l = ComputeLayout(hwnd, s);
            RECT r = ChannelRect(l);
            // The channel is reported as if the control were horizontal, so for a vertical one the
            // swap made by Oriented is undone: left and right hold the extent along the axis.
            if (l.vertical)
                r = RECT{r.top, r.left, r.bottom, r.right};
            *reinterpret_cast<RECT*>(lParam) = r;
        }
        return 0;
    case TBM_SETTHUMBLENGTH:
        if (StyleOf(hwnd) & TBS_FIXEDLENGTH) {
            s.thumbLength = std::max(1, static_cast<int>(wParam));
            host::Invalidate(hwnd, false);
        }
        return 0;
    case TBM_GETTHUMBLENGTH:
        // Gives the length in use, which can be smaller than the stored one when the control is
        // too narrow for it.
        return ComputeLayout(hwnd, s).thumbAcross;

    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
        if (host::IsEnabled(hwnd))
            ButtonDown(hwnd, s, lParam);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(hwnd, s, lParam);
        return 0;
    case WM_LBUTTONUP:
        EndTracking(hwnd, s, true);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture passing to this same window is not a loss. When another window takes it,
        // tracking ends without messages to the parent.
        if (reinterpret_cast<HWND>(lParam) != hwnd)
            EndTracking(hwnd, s, false);
        return 0;
    case WM_TIMER:
        if (wParam == kRepeatTimerId) {
            // The timer is set again before paging because paging calls the parent. If its handler
            // ends the tracking, EndTracking's KillTimer comes later and holds; the other order
            // would start the timer afresh.
            if (s.mode == TrackbarState::Mode::Paging)
                SetTimer(hwnd, kRepeatTimerId, kRepeatIntervalMs, nullptr);
            // Once the thumb reaches the pointer only the timer stops. The mode stays Paging until
            // the button is released, so EndTracking still sends TB_ENDTRACK.
            if (s.mode != TrackbarState::Mode::Paging || !PageTowardsMouse(hwnd, s))
                KillTimer(hwnd, kRepeatTimerId);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (KeyDown(hwnd, s, static_cast<int>(wParam)))
            return 0;
        break;
    case WM_MOUSEWHEEL:
        if (host::IsEnabled(hwnd))
            Wheel(hwnd, s, GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_KEYUP:
        if (IsTrackKey(static_cast<int>(wParam))) {
            Notify(hwnd, TB_ENDTRACK, 0);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
        host::Invalidate(hwnd, false);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done, which avoids flicker before the full repaint.
        return 1;
    case WM_PRINTCLIENT:
        PaintTrackbar(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_PAINT:
        // A device context passed in wParam is drawn on directly; otherwise a PaintScope supplies
        // one, and nothing is drawn if it has none.
        if (wParam) {
            PaintTrackbar(hwnd, reinterpret_cast<HDC>(wParam));
        } else {
            host::PaintScope paint(hwnd);
            if (paint.hdc)
                PaintTrackbar(hwnd, paint.hdc);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace

// Has to run before a trackbar window can be created. The redraw styles repaint the whole control
// on a change of width or height, since the layout depends on both.
void RegisterTrackbarClass() {
    // No CS_DBLCLKS: a quick second press is another press, not a double click.
    detail::RegisterControlClass(TRACKBAR_CLASSW, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW,
                                 TrackbarProc);
}

} // namespace zk3x::controls
