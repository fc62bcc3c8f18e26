/*
 * Paints a knob picture in place of the slider's thumb, reading both pictures at the first paint
 * and falling back to the base class's thumb for a state whose picture didn't load.
 */
#include "SornaZ12Cpl/LineInfoSlider.h"

#include "skin-kit/CoolColors.h"

CLineInfoSlider::CLineInfoSlider() = default;

CLineInfoSlider::~CLineInfoSlider() = default;

// A thumb from 50 to 70 becomes 40 to 80.
void CLineInfoSlider::AdjustThumbRect(RECT& thumb) const {
    thumb.top -= kKnobOverhang;
    thumb.bottom += kKnobOverhang;
}

int CLineInfoSlider::TickLightRole() const {
    return COOL_LUM_LIGHT;
}

void CLineInfoSlider::LoadKnobs() {
    // Set before the files are tried, so a missing picture isn't searched for again at every
    // paint.
    knobsLoaded = true;
    auto load = [](const wchar_t* file) {
        auto picture = std::make_unique<CCoolBitmap>();
        if (!picture->LoadImage(file, LR_LOADFROMFILE))
            picture.reset();
        return picture;
    };
    knob = load(kKnobFile);
    disabledKnob = load(kDisabledKnobFile);
}

void CLineInfoSlider::DrawThumb(CCoolDC& dc, const RECT& thumb, DWORD style) {
    if (!knobsLoaded)
        LoadKnobs();
    CCoolBitmap* picture = (style & WS_DISABLED) ? disabledKnob.get() : knob.get();
    // Without the picture files the kit's own thumb keeps the fader usable.
    if (picture == nullptr) {
        CAudioSlider::DrawThumb(dc, thumb, style);
        return;
    }
    picture->Draw(dc, thumb.left + kKnobOffset, thumb.top);
}
