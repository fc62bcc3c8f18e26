// CLineInfoSlider: a level fader of the panel. The kit's audio slider that
// knows the line it sets, the text control showing its level, its partner
// on the other side of a stereo pair and whether the pair is linked, and
// paints a knob picture for its thumb.
#pragma once

#include "skin-kit/AudioSlider.h"
#include "skin-kit/CoolBitmap.h"

#include <cstdint>
#include <memory>

class CLineInfoSlider : public CAudioSlider {
public:
    // The knob pictures, relative to the current folder.
    static constexpr const wchar_t* kKnobFile = L"Skinz\\noppi.bmp";
    static constexpr const wchar_t* kDisabledKnobFile = L"Skinz\\noppiLo.bmp";
    // The knob is taller than the trackbar's thumb by this much at each end.
    static constexpr int kKnobOverhang = 10;
    // The knob sits this far right of the enlarged thumb's left edge.
    static constexpr int kKnobOffset = 4;

    CLineInfoSlider();
    ~CLineInfoSlider() override;

    CWnd* m_pValueText = nullptr;          // not owned
    CLineInfoSlider* m_pPartner = nullptr; // not owned
    std::uint32_t m_nLineID = 0;
    std::int32_t m_nLinked = 0;

    // Whether the knob pictures were found at the first paint.
    bool HasKnobPictures() const { return knobsLoaded && knob != nullptr; }

protected:
    void AdjustThumbRect(RECT& thumb) const override;
    int TickLightRole() const override;
    void DrawThumb(CCoolDC& dc, const RECT& thumb, DWORD style) override;

private:
    void LoadKnobs();

    std::unique_ptr<CCoolBitmap> knob;
    std::unique_ptr<CCoolBitmap> disabledKnob;
    bool knobsLoaded = false;
};
