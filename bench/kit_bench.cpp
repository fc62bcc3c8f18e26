// zk3x-bench kit: what a fader's level meter costs. A vertical audio slider
// of 50 x 160 pixels with its meter on (TBS_ENABLESELRANGE), in the control
// panel's colours, on a kit window that hands out a gradient background, is
// repainted after a level change alone (the meter path: one cached channel
// picture and two blocks of the cached meter picture) and after a position
// change (background snapshot, ticks, channel, meter and thumb). All are
// timed as the window system runs them: invalidate, then paint at once. The
// meter path is timed twice: as an owner drives it with InvalidateMeter
// (only the changed rows are invalid, so only they reach the window), and
// with the whole slider invalidated (the whole client area is copied).
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/wm/winuser.h"
#include "platform/window/window_styles.h"
#include "skin-kit/AudioSlider.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolDC.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zk3x::bench {

namespace {

constexpr int kSliderWidth = 50;
constexpr int kSliderHeight = 160;
constexpr int kParentWidth = 200;
constexpr int kParentHeight = 220;
// Level changes timed between two position changes.
constexpr int kSteadyChanges = 4;

// The picture the bench window hands its children, as a kit dialog does.
CCoolBitmap* g_background = nullptr;

LRESULT BackgroundWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COOL_GETBACKGROUND:
        *reinterpret_cast<CCoolBitmap**>(lParam) = g_background;
        return g_background != nullptr;
    case WM_COOL_GETBKORIGIN: {
        auto* origin = reinterpret_cast<RECT*>(lParam);
        ::GetClientRect(hwnd, origin);
        ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(origin), 2);
        return 1;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The control panel's appearance.
void PanelColours(CCoolAddOn& skin) {
    skin.SetColor(COOL_BACK, 0x413938);
    skin.SetColor(COOL_TEXT, 0xFFFFFF);
    skin.SetColor(COOL_LUM, 0x8E6F33);
    skin.SetColor(COOL_PEAK_HIGH, 0xFFC42F);
    skin.SetColor(COOL_PEAK_LOW, 0x000000);
    skin.SetRenderMode(9);
}

double Median(std::vector<double> values) {
    return Percentile(std::move(values), 50);
}

} // namespace

int RunKit(int repaints) {
    if (repaints < 1)
        repaints = 1;
    ::setenv("ZK3X_UI", "headless", 0);

    WNDCLASSW wc{};
    wc.lpfnWndProc = &BackgroundWindow;
    wc.lpszClassName = L"Zk3xKitBench";
    ::RegisterClassW(&wc);
    HWND parent =
        ::CreateWindowExW(0, L"Zk3xKitBench", L"kit bench", WS_POPUP | WS_VISIBLE, 0, 0,
                          kParentWidth, kParentHeight, nullptr, nullptr, nullptr, nullptr);
    if (parent == nullptr) {
        std::fputs("zk3x-bench kit: no window\n", stderr);
        return 1;
    }

    CAudioSlider slider;
    PanelColours(slider);
    CCoolBitmap background(TRUE);
    {
        HDC screen = ::GetDC(parent);
        background.CreateCompatibleBitmap(screen, kParentWidth, kParentHeight);
        CCoolDC dc;
        dc.CreateCompatibleDC(screen);
        HGDIOBJ previous = dc.SelectObject(background.m_hObject);
        POINT light{kParentWidth / 3, kParentHeight / 4};
        dc.DrawGradient(RECT{0, 0, kParentWidth, kParentHeight}, slider.Color(COOL_BACK_DARK),
                        slider.Color(COOL_BACK_LIGHT), &light, COOL_GRADIENT_RADIAL);
        dc.SelectObject(previous);
        ::ReleaseDC(parent, screen);
    }
    g_background = &background;

    const RECT place{20, 20, 20 + kSliderWidth, 20 + kSliderHeight};
    if (!slider.Create(TBS_VERT | TBS_AUTOTICKS | TBS_BOTH | TBS_ENABLESELRANGE | WS_VISIBLE, place,
                       CWnd::FromHandle(parent), 1680)) {
        std::fputs("zk3x-bench kit: no slider\n", stderr);
        return 1;
    }
    slider.SetRange(0, 100, FALSE);
    slider.SetTicFreq(8);
    slider.SetPos(30);
    slider.m_nMeterFlags |= COOL_METER_TWO_COLUMNS | COOL_METER_PEAK_LINE;
    ::UpdateWindow(parent);
    ::InvalidateRect(slider, nullptr, TRUE);
    ::UpdateWindow(slider);

    std::vector<double> meter;
    std::vector<double> meterFirst;
    std::vector<double> meterWhole;
    std::vector<double> full;
    meter.reserve(static_cast<std::size_t>(repaints) * kSteadyChanges);
    meterFirst.reserve(static_cast<std::size_t>(repaints));
    meterWhole.reserve(static_cast<std::size_t>(repaints));
    full.reserve(static_cast<std::size_t>(repaints));
    int step = 0;
    // Sets new levels and a new peak, then times one repaint.
    auto levelChange = [&](bool wholeSlider) {
        ++step;
        slider.m_nLevel1 = 10 + (step & 31);
        slider.m_nLevel2 = 20 + ((step * 3) & 15);
        slider.m_nPeak1 = 5 + (step & 7);
        const std::uint64_t start = NowNs();
        if (wholeSlider)
            ::InvalidateRect(slider, nullptr, FALSE);
        else
            slider.InvalidateMeter();
        ::UpdateWindow(slider);
        return static_cast<double>(NowNs() - start) / 1000.0;
    };
    // Warm up, then interleave the kinds so that all see the same machine.
    // A position change moves the thumb, so the first level change after it
    // makes the meter's frames again; the owner's many level changes a
    // second between position changes are the steady ones.
    for (int i = -50; i < repaints; ++i) {
        const std::uint64_t start = NowNs();
        slider.SetPos(30 + (i & 1) * 10); // invalidates without erasing
        ::UpdateWindow(slider);
        const double fullUs = static_cast<double>(NowNs() - start) / 1000.0;
        const double firstUs = levelChange(false);
        double steadyUs[kSteadyChanges];
        for (double& us : steadyUs)
            us = levelChange(false);
        const double wholeUs = levelChange(true);
        if (i >= 0) {
            full.push_back(fullUs);
            meterFirst.push_back(firstUs);
            meter.insert(meter.end(), std::begin(steadyUs), std::end(steadyUs));
            meterWhole.push_back(wholeUs);
        }
    }

    // The floor both share: one copy of the whole client area to the window,
    // which every paint of the slider ends with.
    std::vector<double> copies;
    {
        HDC window = ::GetDC(slider);
        CDC picture;
        picture.CreateCompatibleDC(window);
        CBitmap pixels;
        pixels.CreateCompatibleBitmap(window, kSliderWidth, kSliderHeight);
        HGDIOBJ previous = picture.SelectObject(pixels.m_hObject);
        for (int i = 0; i < repaints; ++i) {
            const std::uint64_t start = NowNs();
            ::BitBlt(window, 0, 0, kSliderWidth, kSliderHeight, picture, 0, 0, SRCCOPY);
            copies.push_back(static_cast<double>(NowNs() - start) / 1000.0);
        }
        picture.SelectObject(previous);
        ::ReleaseDC(slider, window);
    }

    const double meterUs = Median(meter);
    const double firstUs = Median(meterFirst);
    const double wholeUs = Median(meterWhole);
    const double fullUs = Median(full);
    std::printf("kit: %d repaints each of a %dx%d vertical audio slider with its meter\n", repaints,
                kSliderWidth, kSliderHeight);
    std::printf("kit: level change p50 %.1f us p90 %.1f us; position change p50 %.1f us p90 %.1f "
                "us\n",
                meterUs, Percentile(meter, 90), fullUs, Percentile(full, 90));
    std::printf("kit: first level change after a position change p50 %.1f us; with the whole "
                "slider invalidated p50 %.1f us p90 %.1f us\n",
                firstUs, wholeUs, Percentile(meterWhole, 90));
    std::printf("kit: one %dx%d copy to the window p50 %.1f us\n", kSliderWidth, kSliderHeight,
                Median(copies));
    const double copyUs = Median(copies);
    std::printf("kit_full_us=%.1f\nkit_full_over_meter=%.1f\n", fullUs,
                meterUs > 0 ? fullUs / meterUs : 0.0);
    std::printf("kit_meter_first_us=%.2f\nkit_meter_whole_us=%.2f\n", firstUs, wholeUs);
    // The goal: a level-only repaint at most three copies of the slider.
    std::printf("kit_meter_us=%.2f\nkit_copy_us=%.2f\nkit_meter_over_copy=%.1f\n", meterUs, copyUs,
                copyUs > 0 ? meterUs / copyUs : 0.0);
    slider.DestroyWindow();
    ::DestroyWindow(parent);
    g_background = nullptr;
    return 0;
}

} // namespace zk3x::bench
