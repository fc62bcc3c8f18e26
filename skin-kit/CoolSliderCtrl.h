// CCoolSliderCtrl: the kit's slider. A standard trackbar whose whole client
// area the kit paints from cached pictures (the parent's background, an own
// background, tick marks, one channel picture for each of normal, hover and
// focus, a level-meter picture and the thumb) into a persistent paint
// buffer. Dirty flags say which parts of the buffer are stale, so that a
// level change, which the owner makes many times a second, copies only a
// cached channel and one or two blocks of the cached meter picture.
//
// On top of the trackbar it resets to m_nResetPos on a double click, jumps
// to a click on a horizontal channel when m_bPageOnClick is FALSE, lights
// its channel under the mouse and with the focus, and draws a level meter in
// the channel while it has TBS_ENABLESELRANGE. The meter is driven from
// outside: the owner writes m_nLevel1/m_nLevel2 (and, for CAudioSlider, the
// peaks) and invalidates the slider without erasing, best with
// InvalidateMeter, which invalidates only what the new values change. A paint
// after a level change alone then copies the changed rows from three cached
// frames of the channel (meter dark, lit, under the peak line, the thumb on
// top of each) and only those rows to the window.
//
// User-interface thread only.
#pragma once

#include "platform/ui/framework/controls.h"
#include "skin-kit/CoolAddOn.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"
#include "skin-kit/PictureContext.h"
#include "skin-kit/SliderMeter.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// Which parts the next paint redraws.
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_BACKGROUND = 0x01;
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_OWN_BACKGROUND = 0x02; // its blit
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_TICKS = 0x04;
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_CHANNEL = 0x10;
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_METER_PICTURE = 0x20;
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_METER_BARS = 0x40;
inline constexpr std::uint32_t COOL_SLIDER_DIRTY_ALL = 0xFF;

// m_nMeterFlags.
inline constexpr std::uint32_t COOL_METER_PEAK_LINE = 0x01;
inline constexpr std::uint32_t COOL_METER_PEAK_LINE_SHOWN = 0x02; // bit 0 at the last meter paint
inline constexpr std::uint32_t COOL_METER_RIGHT_CLICK = 0x04;
inline constexpr std::uint32_t COOL_METER_TWO_COLUMNS = 0x08;

class CCoolSliderCtrl : public CSliderCtrl, public CCoolAddOn {
public:
    CCoolSliderCtrl();
    ~CCoolSliderCtrl() override;

    // Drops the six pictures; the next paint rebuilds them.
    void OnColorsChanged() override;

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnPaint() override;
    // Drops the paint buffer, so the next paint rebuilds everything; the
    // system never erases a kit control.
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnNcPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;

    // After the owner wrote levels or peaks: invalidates, without erasing,
    // the part of the slider they change; all of it before the first paint
    // or while anything else waits to be redrawn.
    void InvalidateMeter();

    // FALSE makes a click on the channel of a horizontal slider jump there.
    BOOL m_bPageOnClick = TRUE;
    // The position a double click sets, when m_bResetOnDblClick.
    int m_nResetPos = 0;
    BOOL m_bResetOnDblClick = TRUE;
    // Constant alpha of the meter bars over the channel.
    BYTE m_nMeterAlpha = 127;

    // Peak-hold values and meter values in slider units (peaks and the peak
    // line only on audio sliders).
    int m_nPeak1 = 0;
    int m_nPeak2 = 0;
    int m_nLevel1 = 0;
    int m_nLevel2 = 0;
    std::uint32_t m_nMeterFlags = 0;
    BOOL m_bAudio = FALSE;

    std::uint32_t DirtyFlags() const { return m_dwDirty; }
    BOOL IsHovered() const { return m_bHover; }
    BOOL HasFocusLook() const { return m_bFocus; }

protected:
    // The pictures. The lit meter is the meter already blended over the
    // channel picture in use, so that a level change copies its columns
    // instead of blending them.
    enum Picture {
        PictureBuffer,
        PictureOwnBackground,
        PictureChannelNormal,
        PictureChannelHover,
        PictureChannelFocus,
        PictureMeter,
        PictureMeterLit,
        PictureCount
    };

    // Hooks for derived faders that paint the same way with another knob:
    // the thumb rectangle every paint computation uses, the tick role used
    // where the slider uses COOL_TEXT, and the thumb itself.
    virtual void AdjustThumbRect(RECT& thumb) const;
    virtual int TickLightRole() const { return COOL_TEXT; }
    virtual void DrawThumb(CCoolDC& dc, const RECT& thumb, DWORD style);

    // What the paint reads from the trackbar and the window.
    struct PaintState {
        DWORD style = 0;
        DWORD exStyle = 0;
        int position = 0;
        int minimum = 0;
        int maximum = 0;
        RECT client{};
        RECT channel{}; // as the trackbar reports it, transposed when vertical
        RECT thumb{};
        bool operator==(const PaintState&) const;
    };
    PaintState QueryPaintState();

    // The whole paint, steps as the dirty flags ask.
    void PaintSlider();
    // The paint after a level change alone: FALSE when anything else must
    // be redrawn, and nothing was done.
    BOOL PaintMeterOnly();
    // The three frames the meter-only paint copies from, made from the
    // pictures of the last full paint.
    bool MakeMeterFrames(HDC compatible);
    // The levels, peaks or peak line differ from those last painted.
    bool MeterChanged() const;
    zk3x::skin::SliderMeterLevels CachedMeterLevels() const;
    zk3x::skin::SliderMeterLevels CurrentMeterLevels() const;
    void StoreMeterLevels();
    // Closes the contexts and drops every picture and frame.
    void DropPictures();
    void DrawTicks(CCoolDC& dc, const RECT& client, const RECT& channel, const RECT& thumb,
                   DWORD style);
    void DrawChannel(CCoolDC& dc, const RECT& channel);
    void DrawMeter(CCoolDC& dc, const RECT& meter, DWORD style, int minimum, int maximum);
    // The meter's geometry for the meter rectangle (the channel shrunk by two).
    zk3x::skin::SliderMeterLayout MeterLayout(const RECT& meter, DWORD style, int minimum,
                                              int maximum) const;
    void DrawPeakLine(CCoolDC& dc, const RECT& channel, int minimum, int maximum);
    // The channel picture for `picture`, made at the channel's size on first
    // use.
    CCoolBitmap* ChannelPicture(Picture picture, HDC compatible, int width, int height);

    // Hover and capture as the mouse crosses the client edge.
    void TrackHover(UINT flags, CPoint point);
    // The double-click reset; TRUE when the click was one and was consumed.
    BOOL ResetOnDoubleClick();

    std::unique_ptr<CCoolBitmap> m_pictures[PictureCount];
    std::uint32_t m_dwDirty = COOL_SLIDER_DIRTY_ALL;
    // What the lit meter was made from: the channel picture and the alpha.
    int m_nLitChannel = -1;
    int m_nLitAlpha = -1;
    DWORD m_dwCachedStyle = 0;
    DWORD m_dwCachedExStyle = 0;
    int m_nCachedPos = 0;
    int m_nCachedLevel1 = 0;
    int m_nCachedLevel2 = 0;
    int m_nCachedMin = 0;
    int m_nCachedMax = 0;
    BOOL m_bHover = FALSE;
    BOOL m_bFocus = FALSE;
    int m_nCachedPeak1 = 0;
    int m_nCachedPeak2 = 0;
    // The buffer's context, open across paints where pictures do not park.
    CPictureContext m_bufferContext;

    // What the last full paint drew the meter with; empty without a meter.
    std::optional<zk3x::skin::SliderMeterLayout> m_meterLayout;
    PaintState m_paintState;
    RECT m_rcChannel{}; // the channel rectangle in client coordinates
    RECT m_rcThumb{};   // the thumb as placed by the last full paint
    // No message that may change the trackbar's state has arrived since the
    // last paint: m_paintState still holds.
    BOOL m_bStateKnown = FALSE;
    struct MeterFrame {
        std::unique_ptr<CCoolBitmap> picture;
        CPictureContext context;
    };
    std::array<MeterFrame, 3> m_frames; // indexed by zk3x::skin::MeterSource
    bool m_bFramesValid = false;

private:
    // The last click, as whole seconds and milliseconds of the platform
    // clock.
    std::int64_t m_nLastClickSeconds = 0;
    std::uint16_t m_nLastClickMillis = 0;
};
