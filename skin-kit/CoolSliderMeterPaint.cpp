// The slider's paint after a level change alone. The full paint leaves the
// buffer holding background, ticks, channel, bars, peak line and thumb; a
// level change alters only some rows of the meter's columns and the peak
// line's two rows. Those rows are copied into the buffer from three frames
// of the channel made once after each full paint (meter dark, meter lit all
// over, a peak-coloured band; the thumb drawn on top of each, so it is never
// drawn again here), and then only they go to the window when the update
// region allows.
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/CoolSliderCtrl.h"

#include <algorithm>

namespace {

using zk3x::skin::MeterSource;

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void Copy(HDC to, HDC from, const RECT& r) {
    ::BitBlt(to, r.left, r.top, Width(r), Height(r), from, r.left, r.top, SRCCOPY);
}

} // namespace

bool CCoolSliderCtrl::MeterChanged() const {
    bool changed = m_nLevel1 != m_nCachedLevel1 || m_nLevel2 != m_nCachedLevel2;
    if (m_bAudio)
        changed = changed || m_nPeak1 != m_nCachedPeak1 || m_nPeak2 != m_nCachedPeak2 ||
                  ((m_nMeterFlags & COOL_METER_PEAK_LINE) != 0) !=
                      ((m_nMeterFlags & COOL_METER_PEAK_LINE_SHOWN) != 0);
    return changed;
}

zk3x::skin::SliderMeterLevels CCoolSliderCtrl::CachedMeterLevels() const {
    return {m_nCachedLevel1, m_nCachedLevel2, m_nCachedPeak1,
            m_bAudio && (m_nMeterFlags & COOL_METER_PEAK_LINE_SHOWN) != 0};
}

zk3x::skin::SliderMeterLevels CCoolSliderCtrl::CurrentMeterLevels() const {
    return {m_nLevel1, m_nLevel2, m_nPeak1,
            m_bAudio && (m_nMeterFlags & COOL_METER_PEAK_LINE) != 0};
}

void CCoolSliderCtrl::StoreMeterLevels() {
    m_nCachedLevel1 = m_nLevel1;
    m_nCachedLevel2 = m_nLevel2;
    m_nCachedPeak1 = m_nPeak1;
    m_nCachedPeak2 = m_nPeak2;
    if (m_nMeterFlags & COOL_METER_PEAK_LINE)
        m_nMeterFlags |= COOL_METER_PEAK_LINE_SHOWN;
    else
        m_nMeterFlags &= ~COOL_METER_PEAK_LINE_SHOWN;
}

void CCoolSliderCtrl::InvalidateMeter() {
    if (m_hWnd == nullptr)
        return;
    if (!m_meterLayout || !m_pictures[PictureBuffer] || m_dwDirty != 0) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    const auto changes =
        zk3x::skin::ChangesBetween(*m_meterLayout, CachedMeterLevels(), CurrentMeterLevels());
    if (changes.count > 0)
        ::InvalidateRect(m_hWnd, &changes.bounds, FALSE);
    else if (MeterChanged())
        ::InvalidateRect(m_hWnd, nullptr, FALSE); // a change no pixel shows: the full paint
}

bool CCoolSliderCtrl::MakeMeterFrames(HDC compatible) {
    CCoolBitmap* lit = m_pictures[PictureMeterLit].get();
    const Picture channelPicture = m_bFocus   ? PictureChannelFocus
                                   : m_bHover ? PictureChannelHover
                                              : PictureChannelNormal;
    CCoolBitmap* channel = m_pictures[channelPicture].get();
    if (lit == nullptr || channel == nullptr || m_nLitChannel != channelPicture)
        return false;
    const RECT& client = m_paintState.client;
    const zk3x::skin::SliderMeterLayout& layout = *m_meterLayout;
    const RECT band{layout.channel.left + 1, layout.channel.top - 1, layout.channel.right - 1,
                    layout.channel.bottom + 1};
    for (std::size_t i = 0; i < m_frames.size(); ++i) {
        MeterFrame& frame = m_frames[i];
        if (!frame.picture) {
            // Kept with its handle: a frame never parks.
            frame.picture = std::make_unique<CCoolBitmap>(TRUE);
            if (!frame.picture->CreateCompatibleBitmap(compatible, std::max(1, Width(client)),
                                                       std::max(1, Height(client)))) {
                frame.picture.reset();
                return false;
            }
        }
        CCoolDC& dc = frame.context.Open(*frame.picture, compatible);
        // Only the channel's band is ever copied from a frame; the thumb is
        // drawn once over it, as the full paint draws it over the bars.
        channel->Draw(dc, m_rcChannel.left, m_rcChannel.top, Width(m_rcChannel),
                      Height(m_rcChannel), 0, 0, Width(m_rcChannel), Height(m_rcChannel), SRCCOPY);
        const auto source = static_cast<MeterSource>(i);
        if (source == MeterSource::Lit)
            lit->Draw(dc, layout.meter.left, layout.meter.top, Width(layout.meter),
                      Height(layout.meter), 0, 0, Width(layout.meter), Height(layout.meter),
                      SRCCOPY);
        else if (source == MeterSource::Peak)
            dc.FillSolidRect(&band, Color(COOL_PEAK_HIGH));
        if (!(m_paintState.style & TBS_NOTHUMB))
            DrawThumb(dc, m_rcThumb, m_paintState.style);
    }
    m_bFramesValid = true;
    return true;
}

BOOL CCoolSliderCtrl::PaintMeterOnly() {
    CCoolBitmap* buffer = m_pictures[PictureBuffer].get();
    if (!m_meterLayout || buffer == nullptr || m_dwDirty != 0 || !m_bufferContext.IsOpen() ||
        m_nLitAlpha != m_nMeterAlpha ||
        m_meterLayout->columns != (m_bAudio && (m_nMeterFlags & COOL_METER_TWO_COLUMNS)))
        return FALSE;
    if (!m_bStateKnown) {
        if (!(QueryPaintState() == m_paintState))
            return FALSE;
        m_bStateKnown = TRUE;
    }
    HWND hwnd = m_hWnd;
    PAINTSTRUCT ps{};
    HDC paintDC = ::BeginPaint(hwnd, &ps);
    if (paintDC == nullptr || m_pictures[PictureBuffer].get() != buffer) {
        // An erase dropped the buffer: the full paint takes over, and it
        // copies the whole client area.
        if (paintDC != nullptr)
            ::EndPaint(hwnd, &ps);
        return FALSE;
    }
    CCoolDC& dc = m_bufferContext.DC();
    RECT changed{};
    if (MeterChanged()) {
        const auto changes =
            zk3x::skin::ChangesBetween(*m_meterLayout, CachedMeterLevels(), CurrentMeterLevels());
        if (changes.count > 0 && (m_bFramesValid || MakeMeterFrames(dc))) {
            for (std::size_t i = 0; i < changes.count; ++i) {
                const auto& copy = changes.copies[i];
                Copy(dc, m_frames[static_cast<std::size_t>(copy.from)].context.DC(), copy.rect);
            }
            changed = changes.bounds;
        } else if (changes.count > 0) {
            // No frames: the full paint draws the bars and copies everything.
            ::EndPaint(hwnd, &ps);
            return FALSE;
        }
        StoreMeterLevels();
    }
    // A single-rectangle update region holding every changed row is all the
    // window needs; otherwise the whole client area goes, as after a full
    // paint.
    RECT box{};
    const int kind = ::GetClipBox(paintDC, &box);
    if (kind == SIMPLEREGION && Contains(box, changed))
        Copy(paintDC, dc, box);
    else if (!(kind == NULLREGION && ::IsRectEmpty(&changed))) {
        HDC windowDC = ::GetDC(hwnd);
        const RECT& client = m_paintState.client;
        ::BitBlt(windowDC, 0, 0, Width(client), Height(client), dc, 0, 0, SRCCOPY);
        ::ReleaseDC(hwnd, windowDC);
    }
    ::EndPaint(hwnd, &ps);
    return TRUE;
}
