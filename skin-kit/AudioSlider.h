// CAudioSlider: the kit slider with the audio extras turned on: a
// two-column (stereo) meter when m_nMeterFlags has COOL_METER_TWO_COLUMNS,
// a peak-hold line with COOL_METER_PEAK_LINE, positioning by a click
// anywhere on the channel, and a right click that switches the meter
// (TBS_ENABLESELRANGE) on and off. The control panel's faders derive from
// it.
#pragma once

#include "skin-kit/CoolSliderCtrl.h"

class CAudioSlider : public CCoolSliderCtrl {
public:
    CAudioSlider();
    ~CAudioSlider() override;

    // Sets the range and empties the meter (both levels at the maximum).
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);

    // Runs before the base's: a click off the thumb moves the thumb under
    // the mouse first.
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
};
