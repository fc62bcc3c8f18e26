/*
 * Draws a trackbar in layers (background, ticks, channel, level meter, thumb) that are put
 * together in a buffer and go to the window in one copy. m_dwDirty carries the work between calls:
 * message handling marks what changed, and PaintSlider redraws the marked layers from the bottom
 * up, each marking those above it, then clears the bits. DefWindowProc forgets the known trackbar
 * state at messages that might alter it. The rest deals with the mouse: hover, jumps to a clicked
 * place and a reset on double click.
 */
#include "skin-kit/CoolSliderCtrl.h"

#include "platform/base/clock.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolControlBehaviour.h"

#include <algorithm>
#include <chrono>

namespace {

// Border styles the slider draws in the kit's colours.
constexpr DWORD kExClientEdge = 0x00000200;
constexpr DWORD kExStaticEdge = 0x00020000;
constexpr DWORD kExDialogModalFrame = 0x00000001;
constexpr DWORD kExWindowEdge = 0x00000100;

// A moment as whole seconds and the milliseconds left over: a count of 1234567 ms is 1234 and 567.
struct ClickTime {
    std::int64_t seconds;
    std::uint16_t millis;
};

ClickTime Now() {
    using namespace std::chrono;
    const auto since =
        duration_cast<milliseconds>(zk3x::base::CurrentClock().Now().time_since_epoch());
    return ClickTime{since.count() / 1000, static_cast<std::uint16_t>(since.count() % 1000)};
}

// A picture selected into a memory context of the kit for drawing on it;
// where pictures are parked between paints, its pixels go back afterwards.
class DrawingOn {
public:
    // Acquire has to come before m_hObject is read. The bitmap that was in the context is
    // remembered, because it must be put back before the context goes.
    DrawingOn(CCoolBitmap& picture, HDC compatible) : picture_(picture) {
        picture.Acquire();
        dc.CreateCompatibleDC(compatible);
        previous_ = dc.SelectObject(picture.m_hObject);
    }
    // Takes the steps back in reverse: the picture leaves the context before the context is
    // deleted, and is released last. GDI allows a bitmap in one memory context at a time, so two
    // of these must not be alive on the same picture.
    ~DrawingOn() {
        dc.SelectObject(previous_);
        dc.DeleteDC();
        picture_.Release(TRUE);
    }
    // A copy would restore and release the same picture twice.
    DrawingOn(const DrawingOn&) = delete;
    DrawingOn& operator=(const DrawingOn&) = delete;

    CCoolDC dc;

private:
    CCoolBitmap& picture_;
    HGDIOBJ previous_ = nullptr;
};

// Sides of 0 or less are raised to 1, so a slider shrunk to nothing still has pictures to select
// and the callers need no special case.
std::unique_ptr<CCoolBitmap> MakePicture(HDC compatible, int width, int height) {
    auto picture = std::make_unique<CCoolBitmap>();
    picture->CreateCompatibleBitmap(compatible, std::max(1, width), std::max(1, height));
    return picture;
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

RECT Shrunk(RECT r, int by) {
    ::InflateRect(&r, -by, -by);
    return r;
}

// One-pixel lines, both ends included.
void HorizontalLine(CDC& dc, int x0, int x1, int y, COLORREF color) {
    // x0 = 3 and x1 = 5 fill three pixels; crossed ends draw nothing.
    if (x1 >= x0)
        dc.FillSolidRect(x0, y, x1 - x0 + 1, 1, color);
}
void VerticalLine(CDC& dc, int x, int y0, int y1, COLORREF color) {
    if (y1 >= y0)
        dc.FillSolidRect(x, y0, 1, y1 - y0 + 1, color);
}

// Copies the part `target` of the buffer from the meter picture lying at
// `meter`, plainly or with a constant alpha.
void CopyMeterBlock(CCoolBitmap& picture, CDC& dc, const RECT& meter, RECT target, BYTE alpha) {
    ::IntersectRect(&target, &target, &meter);
    // What lay outside the meter is cut off by now, so the source offsets below cannot be
    // negative. With the meter at left 10 and the target at left 14, copying starts at column 4 of
    // the picture.
    const int w = Width(target);
    const int h = Height(target);
    if (w <= 0 || h <= 0)
        return;
    const int xs = target.left - meter.left;
    const int ys = target.top - meter.top;
    if (alpha == 255)
        picture.Draw(dc, target.left, target.top, w, h, xs, ys, w, h, SRCCOPY);
    else
        picture.DrawAlpha(dc, alpha, target.left, target.top, w, h, xs, ys, w, h, 0);
}

// Messages after which the trackbar's position, range, style, size and
// rectangles are surely what they were; after any other the next paint
// reads them again.
bool LeavesStateAlone(UINT message) {
    // A message belongs here only if it can change nothing that QueryPaintState reads. Leaving one
    // out costs a fresh query, while a wrong entry would keep stale values in use.
    switch (message) {
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_GETDLGCODE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_GETFONT:
    case WM_CTLCOLORSTATIC:
    case TBM_GETPOS:
    case TBM_GETRANGEMIN:
    case TBM_GETRANGEMAX:
    case TBM_GETTIC:
    case TBM_GETPTICS:
    case TBM_GETTICPOS:
    case TBM_GETNUMTICS:
    case TBM_GETSELSTART:
    case TBM_GETSELEND:
    case TBM_GETPAGESIZE:
    case TBM_GETLINESIZE:
    case TBM_GETTHUMBRECT:
    case TBM_GETCHANNELRECT:
    case TBM_GETTHUMBLENGTH:
    case WM_COOL_GETCOLOR:
    case WM_COOL_GETRENDERMODE:
    case WM_COOL_GETLAYOUT:
        return true;
    default:
        return false;
    }
}

} // namespace

CCoolSliderCtrl::CCoolSliderCtrl() {
    // The slider shows its parent's background unless told otherwise.
    m_nPictureAlpha = 0;
    // Gives the first click a time to be measured from.
    const ClickTime now = Now();
    m_nLastClickSeconds = now.seconds;
    m_nLastClickMillis = now.millis;
}

CCoolSliderCtrl::~CCoolSliderCtrl() = default;

void CCoolSliderCtrl::OnColorsChanged() {
    DropPictures();
}

// The contexts are closed first, since a bitmap must not be deleted while it is selected. No dirty
// bit is needed here: PaintSlider finds the buffer gone and marks everything.
void CCoolSliderCtrl::DropPictures() {
    m_bufferContext.Close();
    for (MeterFrame& frame : m_frames) {
        frame.context.Close();
        frame.picture.reset();
    }
    m_bFramesValid = false;
    m_meterLayout.reset();
    for (int i = PictureBuffer; i < PictureCount; ++i)
        m_pictures[i].reset();
}

bool CCoolSliderCtrl::PaintState::operator==(const PaintState& o) const {
    return style == o.style && exStyle == o.exStyle && position == o.position &&
           minimum == o.minimum && maximum == o.maximum && ::EqualRect(&client, &o.client) &&
           ::EqualRect(&channel, &o.channel) && ::EqualRect(&thumb, &o.thumb);
}

// The messages behind these calls are listed in LeavesStateAlone, so asking does not itself clear
// m_bStateKnown.
CCoolSliderCtrl::PaintState CCoolSliderCtrl::QueryPaintState() {
    PaintState state;
    state.style = GetStyle();
    state.exStyle = GetExStyle();
    state.position = GetPos();
    state.minimum = GetRangeMin();
    state.maximum = GetRangeMax();
    GetClientRect(&state.client);
    GetChannelRect(&state.channel);
    GetThumbRect(&state.thumb);
    return state;
}

LRESULT CCoolSliderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Cleared before the message is handled, so that a paint running during the handling can set
    // it again with the new state.
    if (!LeavesStateAlone(message))
        m_bStateKnown = FALSE;
    LRESULT result = 0;
    if (HandleCoolMessage(message, wParam, lParam, &result, COOL_ANSWER_CONTROL)) {
        if (message == WM_COOL_SETCOLOR)
            m_dwDirty = COOL_SLIDER_DIRTY_ALL;
        return result;
    }
    switch (message) {
    // The pictures are made to the size of the client area or the channel, and that size is not
    // checked when they are used again, so a resize has to drop them.
    case WM_SIZE:
        OnColorsChanged();
        break;
    case WM_DISPLAYCHANGE:
        zk3x::skin::FollowDisplayDepth(*this, m_hWnd, m_pictures[PictureBuffer].get(), wParam);
        break;
    // Focus has a channel picture of its own, which wins over the hover one. The background below
    // it stays as it is, so marking the channel is enough.
    case WM_SETFOCUS:
        m_dwDirty |= COOL_SLIDER_DIRTY_CHANNEL;
        m_bFocus = TRUE;
        m_bHover = FALSE;
        break;
    case WM_KILLFOCUS: {
        m_dwDirty |= COOL_SLIDER_DIRTY_CHANNEL;
        m_bHover = FALSE;
        m_bFocus = FALSE;
        // The trackbar handles the loss first. A capture still held after that is given up, so
        // that other windows get the mouse again.
        const LRESULT r = CSliderCtrl::DefWindowProc(message, wParam, lParam);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        return r;
    }
    case WM_LBUTTONDOWN:
        // A completed double click ends here: the trackbar does not see the press and so starts no
        // drag.
        if (m_bResetOnDblClick && ResetOnDoubleClick())
            return 0;
        break;
    default:
        break;
    }
    return CSliderCtrl::DefWindowProc(message, wParam, lParam);
}

// Counts a press as the second of a double click when it follows the one before within the
// system's double-click time. Presses at 10 s 900 ms and 11 s 150 ms are 1000 - 900 + 150 = 250 ms
// apart. If the clock was set back a little, the negative difference becomes a huge unsigned
// number and so no double click. The new time is stored either way, so a third quick press resets
// again.
BOOL CCoolSliderCtrl::ResetOnDoubleClick() {
    const ClickTime now = Now();
    const auto since = static_cast<std::uint32_t>((now.seconds - m_nLastClickSeconds) * 1000 -
                                                  m_nLastClickMillis + now.millis);
    m_nLastClickSeconds = now.seconds;
    m_nLastClickMillis = now.millis;
    if (since >= ::GetDoubleClickTime())
        return FALSE;
    SetPos(m_nResetPos);
    // The position itself travels in wParam, not a scroll code.
    const UINT message = (GetStyle() & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessageW(::GetParent(m_hWnd), message, static_cast<WPARAM>(m_nResetPos),
                   reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

// Dropping the buffer makes the next paint fetch the parent's background again, which may have
// changed. Nothing is drawn on the window here, and TRUE reports the erasing as done.
BOOL CCoolSliderCtrl::OnEraseBkgnd(CDC*) {
    m_bufferContext.Close();
    m_pictures[PictureBuffer].reset();
    return TRUE;
}

void CCoolSliderCtrl::OnMouseMove(UINT flags, CPoint point) {
    // The trackbar goes first, so the hover code sees the capture as a drag has left it.
    Default();
    TrackHover(flags, point);
}

void CCoolSliderCtrl::TrackHover(UINT flags, CPoint point) {
    using zk3x::skin::HoverChange;
    const HoverChange change = zk3x::skin::TrackHoverByCapture(m_hWnd, flags, point, m_bHover);
    // The window is invalidated without an erase on purpose: an erase would reach OnEraseBkgnd,
    // drop the buffer and turn a redraw of the channel into one of everything.
    if (change == HoverChange::Entered) {
        m_dwDirty |= COOL_SLIDER_DIRTY_CHANNEL;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    if (change == HoverChange::Left) {
        m_dwDirty |= COOL_SLIDER_DIRTY_CHANNEL;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        zk3x::skin::ClearHoverHelp();
        return;
    }
    // While a button is down the capture belongs to the drag and is left alone.
    if (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))
        return;
    // The capture is what tells us the mouse has left: take it again after a
    // drag of the trackbar gave it up, and never keep it outside (a focus
    // change clears the hover while the capture may still be ours), or the
    // rest of the window would get no mouse.
    RECT client{};
    GetClientRect(&client);
    const bool inside = ::PtInRect(&client, point) != 0;
    if (inside && m_bHover && ::GetCapture() != m_hWnd)
        ::SetCapture(m_hWnd);
    else if (!inside && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CCoolSliderCtrl::OnNcPaint() {
    const DWORD exStyle = GetExStyle();
    if (!(exStyle & (kExClientEdge | kExStaticEdge | kExDialogModalFrame | kExWindowEdge))) {
        Default();
        return;
    }
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (hdc == nullptr)
        return;
    {
        // The block ends the wrapper before the handle is given back.
        CDC dc = CDC::Wrap(hdc);
        RECT r{};
        // A window context has its origin at the window's own corner, so the screen rectangle is
        // moved to 0, 0.
        GetWindowRect(&r);
        ::OffsetRect(&r, -r.left, -r.top);
        // Each ring lies inside the one before, so the order of the tests below is the order of
        // the border's layers from the outside in.
        auto ring = [&](int topLeft, int bottomRight) {
            zk3x::skin::Ring(dc, r, Color(topLeft), Color(bottomRight));
        };
        if (exStyle & kExClientEdge) {
            ring(COOL_BACK_DARK, COOL_BACK_LIGHT);
            ring(COOL_BACK_LIGHT, COOL_BACK_DARK);
        }
        if (exStyle & kExStaticEdge)
            ring(COOL_BACK_LIGHT, COOL_BACK_DARK);
        if (exStyle & kExDialogModalFrame) {
            ring(COOL_BACK_LIGHT, COOL_BACK_DARK);
            ring(COOL_BACK, COOL_BACK);
        }
        if (exStyle & kExWindowEdge)
            ring(COOL_BACK_DARK, COOL_BACK_LIGHT);
    }
    ::ReleaseDC(m_hWnd, hdc);
}

// On a horizontal slider a click beside the thumb moves the position straight there. Clicks on the
// thumb, vertical sliders and page mode stay with the trackbar, which drags or pages as usual.
void CCoolSliderCtrl::OnLButtonDown(UINT, CPoint point) {
    const DWORD style = GetStyle();
    if ((style & TBS_VERT) || m_bPageOnClick) {
        Default();
        return;
    }
    RECT thumb{};
    GetThumbRect(&thumb);
    AdjustThumbRect(thumb);
    if (point.x >= thumb.left && point.x < thumb.right) {
        Default();
        return;
    }
    RECT channel{};
    GetChannelRect(&channel);
    // A click beyond the channel counts as one on its nearer end. With a channel from 10 to 210
    // and a range of 0 to 100, a click at 60 sets 100 * 50 / 200 = 25.
    const int x = std::clamp(static_cast<int>(point.x), static_cast<int>(channel.left),
                             static_cast<int>(channel.right));
    const int minimum = GetRangeMin();
    const int maximum = GetRangeMax();
    const int length = channel.right - channel.left;
    if (length != 0)
        SetPos(minimum + (maximum - minimum) * (x - channel.left) / length);
    // SetPos tells the parent nothing, so this notification is how it learns of the jump. The
    // identifier is 0 here and in wParam, so the parent has to know the slider by hwndFrom.
    NMHDR header{};
    header.hwndFrom = m_hWnd;
    header.idFrom = 0;
    header.code = NM_RELEASEDCAPTURE;
    ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

void CCoolSliderCtrl::OnPaint() {
    PaintSlider();
}

// Leaves the thumb as the trackbar gave it. OnLButtonDown and PaintSlider both go through here, so
// that clicks and drawing agree on the thumb's extent.
void CCoolSliderCtrl::AdjustThumbRect(RECT&) const {}

// Draws the picture for one state of the channel at first use and hands out the kept one after
// that. Width and height count only at that first call, so a new size needs DropPictures before
// it.
CCoolBitmap* CCoolSliderCtrl::ChannelPicture(Picture picture, HDC compatible, int width,
                                             int height) {
    auto& made = m_pictures[picture];
    if (made)
        return made.get();
    made = MakePicture(compatible, width, height);
    DrawingOn on(*made, compatible);
    const RECT all{0, 0, width, height};
    int outer = COOL_LUM_DARK;
    int centre = COOL_LUM;
    int flat = COOL_LUM;
    if (picture == PictureChannelFocus) {
        outer = COOL_LUM;
        centre = flat = COOL_LUM_LIGHTER;
    } else if (picture == PictureChannelHover) {
        outer = COOL_LUM;
        centre = flat = COOL_LUM_LIGHT;
    }
    if (IsFlat()) {
        on.dc.FillSolidRect(&all, Color(flat));
    } else {
        POINT middle{width / 2, height / 2};
        on.dc.DrawGradient(all, Color(outer), Color(centre), &middle, COOL_GRADIENT_PYRAMID);
    }
    // PaintSlider shrinks the channel by this one-pixel edge before it places the meter.
    on.dc.Draw3dRect(&all, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT));
    return made.get();
}

// DrawMeter makes the same choice to tell whether its blended picture still fits the channel, so
// the two have to stay alike.
void CCoolSliderCtrl::DrawChannel(CCoolDC& dc, const RECT& channel) {
    const Picture which = m_bFocus   ? PictureChannelFocus
                          : m_bHover ? PictureChannelHover
                                     : PictureChannelNormal;
    CCoolBitmap* picture = ChannelPicture(which, dc, Width(channel), Height(channel));
    if (Width(channel) > 0 && Height(channel) > 0)
        picture->Draw(dc, channel.left, channel.top, Width(channel), Height(channel), 0, 0,
                      Width(channel), Height(channel), SRCCOPY);
}

// Keeps the full-scale gradient in one picture and the same gradient blended over the channel in a
// second. A change of level then takes only plain copies of the lit parts.
void CCoolSliderCtrl::DrawMeter(CCoolDC& dc, const RECT& meter, DWORD style, int minimum,
                                int maximum) {
    const int w = Width(meter);
    const int h = Height(meter);
    const bool vertical = (style & TBS_VERT) != 0;
    auto& picture = m_pictures[PictureMeter];
    if (!picture) {
        picture = MakePicture(dc, w, h);
        m_dwDirty |= COOL_SLIDER_DIRTY_METER_PICTURE;
    }
    if (m_dwDirty & COOL_SLIDER_DIRTY_METER_PICTURE) {
        DrawingOn on(*picture, dc);
        TRIVERTEX v[2]{};
        // A vertical gradient starts at the top, so the high colour comes first there; a
        // horizontal one ends with it.
        const COLORREF first = Color(vertical ? COOL_PEAK_HIGH : COOL_PEAK_LOW);
        const COLORREF last = Color(vertical ? COOL_PEAK_LOW : COOL_PEAK_HIGH);
        // GradientFill takes 16 bits for each colour part: 200 becomes 200 << 8 = 51200.
        v[0] = TRIVERTEX{0,
                         0,
                         static_cast<COLOR16>(GetRValue(first) << 8),
                         static_cast<COLOR16>(GetGValue(first) << 8),
                         static_cast<COLOR16>(GetBValue(first) << 8),
                         0};
        v[1] = TRIVERTEX{w,
                         h,
                         static_cast<COLOR16>(GetRValue(last) << 8),
                         static_cast<COLOR16>(GetGValue(last) << 8),
                         static_cast<COLOR16>(GetBValue(last) << 8),
                         0};
        GRADIENT_RECT mesh{0, 1};
        on.dc.GradientFill(v, 2, &mesh, 1, vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    }
    if (!(m_dwDirty & COOL_SLIDER_DIRTY_METER_BARS) || maximum == minimum)
        return;
    const BYTE alpha = m_nMeterAlpha;
    // The bars land on the channel picture just drawn: blending the meter
    // over it once gives every bar's pixels, which are then copied.
    const int channelPicture = m_bFocus   ? PictureChannelFocus
                               : m_bHover ? PictureChannelHover
                                          : PictureChannelNormal;
    auto& lit = m_pictures[PictureMeterLit];
    // The blend is stale once the gradient was redrawn or the channel's look or the alpha differs
    // from what it was made with. It takes the channel's pixels from the buffer, so DrawChannel
    // must have run just before; bars still standing there would be blended in a second time.
    // PaintSlider sees to that by marking the bars together with the channel.
    if (!lit || (m_dwDirty & COOL_SLIDER_DIRTY_METER_PICTURE) || m_nLitChannel != channelPicture ||
        m_nLitAlpha != alpha) {
        if (!lit)
            lit = MakePicture(dc, w, h);
        DrawingOn on(*lit, dc);
        // The channel as the buffer holds it under the meter.
        ::BitBlt(on.dc, 0, 0, w, h, dc, meter.left, meter.top, SRCCOPY);
        CopyMeterBlock(*picture, on.dc, RECT{0, 0, w, h}, RECT{0, 0, w, h}, alpha);
        m_nLitChannel = channelPicture;
        m_nLitAlpha = alpha;
    }
    // The block above has let go of the picture, so it can be selected again, now as the source of
    // the copies.
    DrawingOn from(*lit, dc);
    const auto layout = MeterLayout(meter, style, minimum, maximum);
    for (const RECT& target : zk3x::skin::LitRectangles(layout, m_nLevel1, m_nLevel2))
        if (Width(target) > 0 && Height(target) > 0)
            ::BitBlt(dc, target.left, target.top, Width(target), Height(target), from.dc,
                     target.left - meter.left, target.top - meter.top, SRCCOPY);
}

zk3x::skin::SliderMeterLayout CCoolSliderCtrl::MeterLayout(const RECT& meter, DWORD style,
                                                           int minimum, int maximum) const {
    zk3x::skin::SliderMeterLayout layout;
    layout.meter = meter;
    // The meter lies one pixel inside the channel's inner area, so growing it by one gives that
    // area back. An outer channel of 10..30 has the inner area 11..29 and the meter 12..28.
    layout.channel = Shrunk(meter, -1);
    layout.minimum = minimum;
    layout.maximum = maximum;
    layout.vertical = (style & TBS_VERT) != 0;
    layout.columns = m_bAudio && (m_nMeterFlags & COOL_METER_TWO_COLUMNS);
    return layout;
}

// Values grow downwards. With the channel at top 20 and 100 high, a range of 0 to 50 and a peak of
// 10, top is 20 + 100 * 10 / 50 - 1 = 39, and the line covers rows 39 and 40. A peak outside the
// range draws nothing, and an empty range returns before the division.
void CCoolSliderCtrl::DrawPeakLine(CCoolDC& dc, const RECT& channel, int minimum, int maximum) {
    if (maximum == minimum || m_nPeak1 < minimum || m_nPeak1 > maximum)
        return;
    const int top = channel.top + Height(channel) * (m_nPeak1 - minimum) / (maximum - minimum) - 1;
    dc.FillSolidRect(channel.left + 1, top, Width(channel) - 2, 2, Color(COOL_PEAK_HIGH));
}

void CCoolSliderCtrl::DrawTicks(CCoolDC& dc, const RECT& client, const RECT& channel,
                                const RECT& thumb, DWORD style) {
    const int n = static_cast<int>(GetNumTics());
    if (n < 1)
        return;
    const bool enabled = !(style & WS_DISABLED);
    // A disabled slider gets one colour for both, so its ticks do not show the position.
    const COLORREF light = Color(enabled ? TickLightRole() : COOL_TEXT_DARK);
    const COLORREF dark = Color(COOL_TEXT_DARK);
    const int minimum = GetRangeMin();
    const int maximum = GetRangeMax();
    const int position = GetPos();
    const bool vertical = (style & TBS_VERT) != 0;
    // Without TBS_TOP or TBS_BOTH the ticks lie below or to the right, as is the trackbar's
    // default.
    const bool before = (style & (TBS_TOP | TBS_BOTH)) != 0;
    const bool after = !(style & TBS_TOP) || (style & TBS_BOTH);
    // The array belongs to the trackbar and leaves out the first and last tick, hence n - 2
    // interior ones. A null answer makes that 0, so the array is not touched.
    const auto* values = reinterpret_cast<const DWORD*>(SendMessage(TBM_GETPTICS));
    const int interior = values != nullptr ? std::max(0, n - 2) : 0;

    if (vertical) {
        // The thumb's middle cannot reach the ends of the channel, so the scale is half a thumb
        // shorter at each: a channel of 0..100 and a thumb of 10 give 5..95.
        const int top = channel.top + Height(thumb) / 2;
        const int bottom = channel.bottom - Height(thumb) / 2;
        const int height = bottom - top;
        auto band = [&](int x0, int x1) {
            if (!(style & TBS_AUTOTICKS)) {
                for (int i = 0; i < n; ++i) {
                    const int y = static_cast<int>(SendMessage(TBM_GETTICPOS, i));
                    // A negative answer means that the trackbar has no place for this tick.
                    if (y < 0)
                        continue;
                    const int value = static_cast<int>(SendMessage(TBM_GETTIC, i));
                    HorizontalLine(dc, x0, x1, y, value < position ? dark : light);
                }
                return;
            }
            HorizontalLine(dc, x0, x1, bottom, light);
            // Ticks are lit from the bottom up to the thumb, so the top one is lit only while the
            // position is the minimum.
            HorizontalLine(dc, x0, x1, top, position > minimum ? dark : light);
            if (n - 1 == 0 || maximum == minimum)
                return;
            const int threshold = (position - minimum) * (n - 1) / (maximum - minimum) + minimum;
            bool lit = false;
            for (int i = 0; i < interior; ++i) {
                const int value = static_cast<int>(values[i]);
                lit = lit || value >= threshold;
                HorizontalLine(dc, x0, x1, top + (value - minimum) * height / (n - 1),
                               lit ? light : dark);
            }
        };
        // The band ends right beside the thumb, is at most six pixels deep and keeps 4 pixels off
        // the client's edge. With client.left 0, a thumb.left of 12 gives 6..11, and one of 5 just
        // column 4.
        if (before && thumb.left - client.left > 4)
            band(std::max(client.left + 4, thumb.left - 6), thumb.left - 1);
        if (after && client.right - thumb.right > 4)
            band(thumb.right + 1, std::min(client.right - 4, thumb.right + 6));
        return;
    }

    const int left = channel.left + Width(thumb) / 2;
    const int right = channel.right - Width(thumb) / 2;
    const int width = right - left;
    auto band = [&](int y0, int y1) {
        VerticalLine(dc, left, y0, y1, light);
        VerticalLine(dc, right, y0, y1, position < maximum ? dark : light);
        if (n - 1 == 0 || maximum == minimum)
            return;
        const int threshold = (position + minimum) * (n - 1) / std::abs(maximum - minimum);
        bool darkened = false;
        for (int i = 0; i < interior; ++i) {
            const int value = static_cast<int>(values[i]);
            darkened = darkened || value >= threshold;
            VerticalLine(dc, left + (value - minimum) * width / (n - 1), y0, y1,
                         darkened ? dark : light);
        }
    };
    if (before && thumb.top - client.top > 4)
        band(std::max(client.top + 4, thumb.top - 6), thumb.top - 1);
    if (after && client.bottom - thumb.bottom > 4)
        band(thumb.bottom + 1, std::min(client.bottom - 4, thumb.bottom + 6));
}

void CCoolSliderCtrl::DrawThumb(CCoolDC& dc, const RECT& thumb, DWORD style) {
    RECT r = thumb;
    auto ring = [&](int topLeft, int bottomRight) {
        zk3x::skin::Ring(dc, r, Color(topLeft), Color(bottomRight));
    };
    // Each ring leaves r smaller, so what remains after the third is the thumb's face.
    ring(COOL_BACK_LIGHT, COOL_BACK_DARK);
    if (style & WS_DISABLED)
        ring(COOL_LUM, COOL_LUM_DARK);
    else
        ring(COOL_LUM_LIGHTER, COOL_LUM);
    ring(COOL_BACK_LIGHT, COOL_BACK_DARK);
    if (style & TBS_ENABLESELRANGE)
        dc.Draw3dRect(&r, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT)); // the meter shows through
    else if (r.right > r.left && r.bottom > r.top)
        dc.FillSolidRect(&r, Color(COOL_BACK));
}

void CCoolSliderCtrl::PaintSlider() {
    // When this answers true the paint is over. BeginPaint below is not reached then, so
    // PaintMeterOnly has to validate the window itself.
    if (PaintMeterOnly())
        return;
    HWND hwnd = m_hWnd;
    zk3x::skin::MeasureLayoutOnce(*this, hwnd);
    const PaintState state = QueryPaintState();
    const DWORD style = state.style;
    // Ticks, meter and direction depend on the style, so pictures made for another style cannot be
    // kept.
    if (style != m_dwCachedStyle || state.exStyle != m_dwCachedExStyle) {
        OnColorsChanged();
        m_dwCachedStyle = style;
        m_dwCachedExStyle = state.exStyle;
    }

    // Painting begins only to validate; the picture goes through the
    // window's own context in one copy at the end.
    HDC windowDC = ::GetDC(hwnd);
    // BeginPaint may send WM_ERASEBKGND, and OnEraseBkgnd drops the buffer, so the buffer must be
    // looked up after it. Its own context is clipped to the invalid part; windowDC is not, so the
    // whole buffer reaches the window.
    PAINTSTRUCT ps{};
    ::BeginPaint(hwnd, &ps);
    const RECT client = state.client;
    const int cw = Width(client);
    const int ch = Height(client);

    auto& buffer = m_pictures[PictureBuffer];
    if (!buffer) {
        // The context is closed before a new picture takes the old one's place.
        m_bufferContext.Close();
        buffer = MakePicture(windowDC, cw, ch);
        m_dwDirty = COOL_SLIDER_DIRTY_ALL;
    }
    {
        CCoolDC& dc = m_bufferContext.Open(*buffer, windowDC);

        const int position = state.position;
        const int minimum = state.minimum;
        const int maximum = state.maximum;
        // The thumb is part of the buffer, so moving it means restoring what lay under it, from
        // the background up.
        if (position != m_nCachedPos) {
            m_dwDirty |= COOL_SLIDER_DIRTY_BACKGROUND | COOL_SLIDER_DIRTY_TICKS;
            m_nCachedPos = position;
        }
        if (minimum != m_nCachedMin || maximum != m_nCachedMax) {
            m_dwDirty = COOL_SLIDER_DIRTY_ALL;
            m_nCachedMin = minimum;
            m_nCachedMax = maximum;
        }

        const BYTE alpha = m_nPictureAlpha;
        // From here on the order is that of the layers. The background marks the ticks and, with
        // alpha 0, the channel; with a higher alpha it marks the own background, which marks the
        // channel in turn, and the channel marks the meter's bars. Moving a block would leave
        // marks set too late to be seen in this paint.
        if ((m_dwDirty & COOL_SLIDER_DIRTY_BACKGROUND) && alpha < 255) {
            // Any non-zero answer of the parent counts for the slider. Without
            // a parent picture the skin's background colour stands in for it.
            if (!CopyParentBackground(hwnd, dc, CoolOriginAnswer::NonZero))
                dc.FillSolidRect(&client, Color(COOL_BACK));
            m_dwDirty |= alpha != 0 ? COOL_SLIDER_DIRTY_OWN_BACKGROUND | COOL_SLIDER_DIRTY_TICKS
                                    : COOL_SLIDER_DIRTY_TICKS | COOL_SLIDER_DIRTY_CHANNEL;
        }

        const bool vertical = (style & TBS_VERT) != 0;
        RECT channel = state.channel;
        // The trackbar reports the channel of a vertical slider as if it lay flat. A left, top,
        // right, bottom of 8, 10, 108, 14 becomes 10, 8, 14, 108: 4 wide and 100 high.
        if (vertical)
            channel = RECT{channel.top, channel.left, channel.bottom, channel.right};
        RECT thumb = state.thumb;
        AdjustThumbRect(thumb);
        {
            // The thumb is placed anew from the position, as AdjustThumbRect may have changed its
            // length. With a channel starting at 10 and 100 long, a thumb of 20, a range of 0 to
            // 50 and position 25, the offset is 25 * 80 / 50 = 40, so the thumb starts at 50. An
            // empty range puts it at the start.
            const int start = vertical ? channel.top : channel.left;
            const int length = vertical ? Height(channel) : Width(channel);
            const int thumbLength = vertical ? Height(thumb) : Width(thumb);
            const int offset = maximum != minimum ? (position - minimum) * (length - thumbLength) /
                                                        (maximum - minimum)
                                                  : 0;
            if (vertical)
                ::OffsetRect(&thumb, 0, start + offset - thumb.top);
            else
                ::OffsetRect(&thumb, start + offset - thumb.left, 0);
        }

        const bool meterShown = (style & TBS_ENABLESELRANGE) != 0;
        // The channel is redrawn too, which wipes off the bars of the old levels.
        if (meterShown && MeterChanged()) {
            StoreMeterLevels();
            m_dwDirty |= COOL_SLIDER_DIRTY_CHANNEL | COOL_SLIDER_DIRTY_METER_BARS;
        }

        CCoolBitmap* own = nullptr;
        if (alpha > 0) {
            auto& picture = m_pictures[PictureOwnBackground];
            if (!picture) {
                picture = MakePicture(windowDC, cw, ch);
                m_dwDirty |= COOL_SLIDER_DIRTY_BACKGROUND;
            }
            own = picture.get();
            if (m_dwDirty & COOL_SLIDER_DIRTY_BACKGROUND) {
                DrawingOn onOwn(*own, windowDC);
                if (IsFlat()) {
                    onOwn.dc.FillSolidRect(&client, Color(COOL_BACK));
                } else {
                    POINT light = m_ptLight;
                    onOwn.dc.DrawGradient(client, Color(COOL_BACK), Color(COOL_BACK_LIGHT), &light,
                                          COOL_GRADIENT_RADIAL);
                }
                m_dwDirty |= COOL_SLIDER_DIRTY_OWN_BACKGROUND;
            }
        }

        if (!(style & TBS_NOTICKS) && (m_dwDirty & COOL_SLIDER_DIRTY_TICKS)) {
            // Ticks drawn on the own background are blended together with it below, at the same
            // alpha. Without one they go straight onto the parent's background in the buffer.
            if (own != nullptr) {
                DrawingOn onOwn(*own, windowDC);
                DrawTicks(onOwn.dc, client, channel, thumb, style);
            } else {
                DrawTicks(dc, client, channel, thumb, style);
            }
        }

        if (own != nullptr && (m_dwDirty & COOL_SLIDER_DIRTY_OWN_BACKGROUND)) {
            if (alpha == 255)
                own->Draw(dc, 0, 0, cw, ch, 0, 0, cw, ch, SRCCOPY);
            else
                own->DrawAlpha(dc, alpha, 0, 0, cw, ch, 0, 0, cw, ch, 0);
            m_dwDirty |= COOL_SLIDER_DIRTY_CHANNEL;
        }

        // Kept for m_rcChannel, because `channel` is shrunk below.
        const RECT outerChannel = channel;
        if (m_dwDirty & COOL_SLIDER_DIRTY_CHANNEL) {
            DrawChannel(dc, channel);
            m_dwDirty &= ~COOL_SLIDER_DIRTY_CHANNEL;
            m_dwDirty |= COOL_SLIDER_DIRTY_METER_BARS;
        }
        channel = Shrunk(channel, 1);

        if (meterShown)
            DrawMeter(dc, Shrunk(channel, 1), style, minimum, maximum);

        if (m_bAudio && (m_nMeterFlags & COOL_METER_PEAK_LINE) && vertical)
            DrawPeakLine(dc, channel, minimum, maximum);

        // Drawn at each full paint and after the meter, since a redrawn channel or bar may have
        // covered it.
        if (!(style & TBS_NOTHUMB))
            DrawThumb(dc, thumb, style);

        ::BitBlt(windowDC, 0, 0, cw, ch, dc, 0, 0, SRCCOPY);

        // What a paint after a level change alone starts from.
        m_paintState = state;
        m_rcChannel = outerChannel;
        m_rcThumb = thumb;
        m_bFramesValid = false;
        m_meterLayout.reset();
        if (meterShown && maximum != minimum && !buffer->Parks()) {
            m_meterLayout = MeterLayout(Shrunk(channel, 1), style, minimum, maximum);
        }
        // Set last, because a message that arrived while drawing may have cleared it.
        m_bStateKnown = TRUE;
    }
    m_bufferContext.EndOfPaint();
    ::EndPaint(hwnd, &ps);
    ::ReleaseDC(hwnd, windowDC);
    // This also drops the bits of layers that are not shown, such as the ticks under TBS_NOTICKS.
    m_dwDirty = 0;
}
