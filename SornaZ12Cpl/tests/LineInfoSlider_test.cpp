// The line fader's own painting on the headless display: the knob pictures
// in place of the thumb, placed on the thumb taken 10 pixels taller at each
// end, the kit's thumb when the pictures are missing, and the tick colours.
#include "SornaZ12Cpl/LineInfoSlider.h"
#include "SornaZ12Cpl/LineStrips.h"
#include "SornaZ12Cpl/tests/PanelTestSupport.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/framework/wnd.h"
#include "platform/ui/wm/ui_testing.h"
#include "skin-kit/CoolColors.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

namespace ui = zk3x::ui::testing;

// Both knob colours are searched for by exact pixel value, so the two pictures can be told apart
// and no other part of the fader may use either colour.
constexpr COLORREF kKnob = RGB(250, 20, 20);
constexpr COLORREF kDisabledKnob = RGB(20, 20, 250);
constexpr int kKnobWidth = 12;
constexpr int kKnobHeight = 30;

// Right and bottom are exclusive, as in a RECT, so bottom - top is the height in pixels. A left of
// -1 means that no pixel matched.
struct Box {
    int left = -1, top = -1, right = -1, bottom = -1;
    bool found() const { return left >= 0; }
};

// Spans all pixels of exactly this colour in the client area, so a stray pixel elsewhere would
// widen the box. The scan reads the screen after painting, so pending messages have to be pumped
// first.
Box Find(HWND hwnd, COLORREF color) {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    Box box;
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (ui::ClientPixel(hwnd, x, y) == color) {
                // The rows run downwards, so the first match gives the top. This test has to come
                // before left is set, because found() looks at left.
                if (!box.found())
                    box.top = y;
                if (box.left < 0 || x < box.left)
                    box.left = x;
                box.right = std::max(box.right, x + 1);
                box.bottom = y + 1;
            }
    return box;
}

class FaderPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)panel_test::kIsolated;
        zk3x::controls::EnsureStandardControls();
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"faders", WS_POPUP | WS_VISIBLE, 0, 0,
                                  120, 220, nullptr, nullptr));
    }
    void TearDown() override {
        // The fader is a child of the host window, so it goes first, while its parent still
        // exists.
        fader.reset();
        host.DestroyWindow();
    }
    // A fader made in `folder`, where its first paint looks for the knobs.
    void MakeFader(const std::filesystem::path& folder, int position) {
        // The folder is current only until this method returns, so the first paint has to be
        // pumped below, inside this scope.
        panel_test::InFolder in(folder);
        fader = std::make_unique<CLineInfoSlider>();
        ASSERT_TRUE(fader->Create(WS_VISIBLE | TBS_VERT | TBS_AUTOTICKS | TBS_BOTH,
                                  RECT{10, 10, 55, 190}, &host, 1680));
        fader->SetRange(LineStrips::kMinPosition, LineStrips::kMaxPosition);
        fader->SetTicFreq(LineStrips::kTickFrequency);
        fader->SetPos(position);
        fader->Invalidate();
        ui::PumpMessages();
    }
    // The trackbar's own thumb rectangle, without the overhang the fader adds when painting. The
    // tests add kKnobOverhang twice themselves where they need the painted height.
    RECT NativeThumb() const {
        RECT thumb{};
        fader->GetThumbRect(&thumb);
        return thumb;
    }
    int ChannelLength() const {
        RECT channel{};
        fader->GetChannelRect(&channel);
        // A vertical trackbar reports its channel across.
        return channel.right - channel.left;
    }

    CWnd host;
    std::unique_ptr<CLineInfoSlider> fader;
};

TEST_F(FaderPaintTest, TheKnobSitsFourPixelsRightOnTheThumbTakenTallerAtBothEnds) {
    const auto skins = panel_test::ScratchFolder() / "knobs";
    ASSERT_TRUE(
        panel_test::WriteBitmapFile(skins / "Skinz" / "noppi.bmp", kKnobWidth, kKnobHeight, kKnob));
    ASSERT_TRUE(panel_test::WriteBitmapFile(skins / "Skinz" / "noppiLo.bmp", kKnobWidth,
                                            kKnobHeight, kDisabledKnob));
    MakeFader(skins, 0);
    EXPECT_TRUE(fader->HasKnobPictures());
    const Box top = Find(fader->m_hWnd, kKnob);
    ASSERT_TRUE(top.found());
    const RECT thumb = NativeThumb();
    EXPECT_EQ(top.left, thumb.left + CLineInfoSlider::kKnobOffset);
    // The full picture height of 30 rows shows, neither clipped nor stretched to the thumb.
    EXPECT_EQ(top.bottom - top.top, kKnobHeight);
    // Two pixels in from the thumb's left edge is still short of the knob, which starts
    // kKnobOffset further right.
    EXPECT_EQ(ui::ClientPixel(fader->m_hWnd, thumb.left + 2, top.top + 5) == kKnob, false)
        << "the knob is a plain copy from its corner, not centred";

    fader->SetPos(100);
    ui::PumpMessages();
    const Box bottom = Find(fader->m_hWnd, kKnob);
    ASSERT_TRUE(bottom.found());
    // The travel of a thumb 20 pixels taller than the trackbar's.
    const int thumbHeight = thumb.bottom - thumb.top + 2 * CLineInfoSlider::kKnobOverhang;
    // Both tops carry the same offset from the thumb, so their difference is the pure travel from
    // position 0 to 100 and the height of the picture does not enter into it.
    EXPECT_EQ(bottom.top - top.top, ChannelLength() - thumbHeight);

    // Disabling may change only the picture: no pixel of the enabled knob stays behind, and the
    // other one starts at the same corner.
    fader->EnableWindow(FALSE);
    ui::PumpMessages();
    EXPECT_FALSE(Find(fader->m_hWnd, kKnob).found());
    const Box disabled = Find(fader->m_hWnd, kDisabledKnob);
    EXPECT_EQ(disabled.left, bottom.left);
    EXPECT_EQ(disabled.top, bottom.top);
}

TEST_F(FaderPaintTest, WithoutKnobPicturesTheKitsThumbShows) {
    const auto empty = panel_test::ScratchFolder() / "no-knobs";
    // The folder exists but holds no "Skinz" folder, so the pictures cannot be found.
    std::filesystem::create_directories(empty);
    MakeFader(empty, 50);
    EXPECT_FALSE(fader->HasKnobPictures());
    const RECT thumb = NativeThumb();
    const Box ring = Find(fader->m_hWnd, fader->Color(COOL_LUM_LIGHTER));
    ASSERT_TRUE(ring.found());
    EXPECT_EQ(ring.left, thumb.left + 1) << "the kit's thumb, inside its outer ring";
    // The light edge of the second ring runs down the enlarged thumb, short
    // of the outer ring at both ends and of its own dark corner.
    EXPECT_EQ(ring.bottom - ring.top,
              thumb.bottom - thumb.top + 2 * CLineInfoSlider::kKnobOverhang - 3);
}

TEST_F(FaderPaintTest, TicksBelowTheThumbAreLitAndAboveItDarkAllDarkWhenDisabled) {
    const auto empty = panel_test::ScratchFolder() / "no-knobs";
    std::filesystem::create_directories(empty);
    // The middle position leaves ticks on both sides of the thumb, so neither list of rows below
    // comes out empty.
    MakeFader(empty, 50);
    const RECT thumb = NativeThumb();
    const COLORREF lit = fader->Color(COOL_LUM_LIGHT);
    const COLORREF dark = fader->Color(COOL_TEXT_DARK);
    ASSERT_NE(lit, dark);
    // Probes a single column, three pixels left of the thumb, where the ticks are drawn. The rows
    // come back in ascending order, so front() is the topmost and back() the lowest.
    auto rows = [&](COLORREF color) {
        std::vector<int> found;
        RECT client{};
        ::GetClientRect(fader->m_hWnd, &client);
        for (int y = 0; y < client.bottom; ++y)
            if (ui::ClientPixel(fader->m_hWnd, thumb.left - 3, y) == color)
                found.push_back(y);
        return found;
    };
    const std::vector<int> litRows = rows(lit);
    const std::vector<int> darkRows = rows(dark);
    ASSERT_FALSE(litRows.empty());
    ASSERT_FALSE(darkRows.empty());
    // One comparison covers every tick: if the topmost lit row lies below the lowest dark row, the
    // two colours cannot be mixed.
    EXPECT_GT(litRows.front(), darkRows.back()) << "lit from the thumb down, dark above it";

    fader->EnableWindow(FALSE);
    ui::PumpMessages();
    EXPECT_TRUE(rows(lit).empty());
    // The sum shows that the formerly lit ticks turned dark and that none disappeared.
    EXPECT_EQ(rows(dark).size(), litRows.size() + darkRows.size());
}

} // namespace
