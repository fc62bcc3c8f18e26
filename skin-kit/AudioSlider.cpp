/*
 * Extends the slider's mouse handling and meter setup: a left click on the channel sets the
 * position, a right click toggles the selection-range style. Both handlers do their own work first
 * and then pass the click to the base class.
 */
#include "skin-kit/AudioSlider.h"

#include "platform/ui/wm/winuser.h"

CAudioSlider::CAudioSlider() {
    m_bAudio = TRUE;
    m_nPeak1 = m_nPeak2 = 0;
    m_nLevel1 = m_nLevel2 = 0;
    m_nMeterFlags = COOL_METER_RIGHT_CLICK;
}

CAudioSlider::~CAudioSlider() = default;

void CAudioSlider::SetRange(int minimum, int maximum, BOOL redraw) {
    CCoolSliderCtrl::SetRange(minimum, maximum, redraw);
    m_nLevel1 = m_nLevel2 = maximum;
}

void CAudioSlider::OnLButtonDown(UINT flags, CPoint point) {
    RECT channel{};
    RECT thumb{};
    GetChannelRect(&channel);
    GetThumbRect(&thumb);
    AdjustThumbRect(thumb);
    const bool vertical = (GetStyle() & TBS_VERT) != 0;
    // A vertical trackbar reports its channel transposed, so the extent along
    // the axis is its left and right either way.
    const int along = vertical ? point.y : point.x;
    const POINT at{point.x, point.y};
    // A click on the thumb is left to the base, so grabbing it doesn't make it jump.
    if (!::PtInRect(&thumb, at) && along >= channel.left && along <= channel.right) {
        const int minimum = GetRangeMin();
        const int maximum = GetRangeMax();
        const int thumbLength = vertical ? thumb.bottom - thumb.top : thumb.right - thumb.left;
        // With range 0 to 100, channel 10 to 210 and a thumb of 20, travel is 200 - 10 = 190; a
        // click at 105 gives 100 * 95 / 190 = 50. Zero travel is skipped to avoid dividing by it.
        const int travel = (channel.right - channel.left) - thumbLength / 2;
        if (travel != 0) {
            const float share = static_cast<float>(maximum - minimum) *
                                static_cast<float>(along - channel.left) /
                                static_cast<float>(travel);
            SetPos(minimum + static_cast<int>(share));
        }
    }
    CCoolSliderCtrl::OnLButtonDown(flags, point);
}

void CAudioSlider::OnRButtonDown(UINT flags, CPoint point) {
    // ModifyStyle takes the bits to remove first, then those to add.
    if (m_nMeterFlags & COOL_METER_RIGHT_CLICK) {
        if (GetStyle() & TBS_ENABLESELRANGE)
            ModifyStyle(TBS_ENABLESELRANGE, 0);
        else
            ModifyStyle(0, TBS_ENABLESELRANGE);
    }
    CCoolSliderCtrl::OnRButtonDown(flags, point);
}
