// The fader scale, and the strip procedures run on real controls of the
// headless display against the recording server: what each writes, in what
// order, and what it shows.
#include "SornaZ12Cpl/LineInfoSlider.h"
#include "SornaZ12Cpl/LineMuteButton.h"
#include "SornaZ12Cpl/LineStrips.h"
#include "SornaZ12Cpl/tests/PanelTestSupport.h"
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/framework/wnd.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Writes = std::vector<std::string>;

TEST(LevelScale, TableRunsFromZeroToHundredWithTheStoredDivisor) {
    const LineStrips::LevelTable table = LineStrips::BuildLevelTable();
    // The first eleven entries, where the table climbs fastest: 3 or 4 a step at first, then 2 or
    // 3.
    const int start[] = {0, 3, 7, 10, 13, 16, 18, 21, 23, 25, 27};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(table[i], start[i]) << i;
    EXPECT_EQ(table[100], 100);
    // Equal neighbours are allowed, a step down is not.
    for (int i = 1; i <= 100; ++i)
        EXPECT_GE(table[i], table[i - 1]) << i;
}

TEST(LevelScale, PositionsAndLevelsConvertAsStoredScenesExpect) {
    const LineStrips::LevelTable table = LineStrips::BuildLevelTable();
    // The pairs fit a table read from its far end, less 100: position 90 meets table[10] = 27 and
    // gives -73, position 100 meets table[0] = 0 and gives -100, and position 0 meets table[100] =
    // 100 and gives 0.
    const struct {
        int position, level;
    } toLevel[] = {{0, 0}, {10, -5}, {50, -26}, {90, -73}, {100, -100}};
    for (const auto& c : toLevel)
        EXPECT_EQ(LineStrips::PositionToLevel(table, c.position), c.level) << c.position;

    constexpr int kCurrent = 33;
    // Going there and back need not return the same position: 10 gives -5 above, but -5 gives 12
    // here. Levels under -100 stop at the bottom, position 100, and levels above 0 have no place
    // on the scale, so the current position comes back.
    const struct {
        int level, position;
    } toPosition[] = {{0, 0},      {-3, 7},     {-5, 12},      {-20, 41},    {-100, 100},
                      {-101, 100}, {-500, 100}, {2, kCurrent}, {1, kCurrent}};
    for (const auto& c : toPosition)
        EXPECT_EQ(LineStrips::LevelToPosition(table, c.level, kCurrent), c.position) << c.level;
    EXPECT_EQ(LineStrips::LevelText(-26), L"-26dB");
    EXPECT_EQ(LineStrips::LevelText(0), L"0dB");
}

// One stereo strip on a plain window: two faders with their texts, two mute
// buttons, partners of each other, on lines `left` and `left` + 1.
class StripTest : public ::testing::Test {
protected:
    // The first number in the recorded calls, as in "SetLevel 1 0 -5". The tests pass 0 instead
    // where no device is selected.
    static constexpr std::uint32_t kDevice = 1;

    void SetUp() override {
        (void)panel_test::kIsolated;
        zk3x::controls::EnsureStandardControls();
        ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"strip", WS_POPUP | WS_VISIBLE, 0, 0,
                                  200, 220, nullptr, nullptr));
    }
    void TearDown() override { host.DestroyWindow(); }

    // Creates the windows on the same member objects, so a second call in one test needs the
    // earlier windows destroyed first.
    void Build(std::uint32_t left) {
        for (int side = 0; side < 2; ++side) {
            const int x = 10 + side * 60;
            ASSERT_TRUE(
                texts[side].Create(L"text", WS_VISIBLE, RECT{x, 5, x + 45, 20}, &host, 100 + side));
            ASSERT_TRUE(faders[side].Create(WS_VISIBLE | TBS_VERT | TBS_AUTOTICKS | TBS_BOTH,
                                            RECT{x, 25, x + 45, 185}, &host, 200 + side));
            ASSERT_TRUE(mutes[side].Create(L"Mute", WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE,
                                           RECT{x, 190, x + 45, 210}, &host, 300 + side));
            faders[side].SetRange(LineStrips::kMinPosition, LineStrips::kMaxPosition);
            faders[side].SetTicFreq(LineStrips::kTickFrequency);
            faders[side].m_pValueText = &texts[side];
            faders[side].m_nLineID = left + side;
            mutes[side].m_nLineID = left + side;
        }
        // The partners are wired up even for an unlinked strip. Whether one side follows the other
        // hangs on m_nLinked alone, which Link or OnLinkClicked sets.
        faders[0].m_pPartner = &faders[1];
        faders[1].m_pPartner = &faders[0];
        mutes[0].m_pPartner = &mutes[1];
        mutes[1].m_pPartner = &mutes[0];
    }
    // Sets the flags directly, without the writes and the levelling of the faders that
    // OnLinkClicked brings.
    void Link(int state) {
        faders[0].m_nLinked = faders[1].m_nLinked = state;
        mutes[0].m_nLinked = mutes[1].m_nLinked = state;
    }
    // Puts the fixture's own fake server and settings into a context, so the tests can read
    // afterwards what a procedure sent and kept.
    LineStrips::StripContext Strips(std::uint32_t device, bool pairFlag) {
        return {fake, settings, device, table, pairFlag};
    }
    std::wstring Text(int side) { return texts[side].GetWindowText(); }

    RecordingServiceClient fake = RecordingServiceClient::OneZk32();
    PanelSettings settings;
    LineStrips::LevelTable table = LineStrips::BuildLevelTable();
    CWnd host;
    CStatic texts[2];
    CLineInfoSlider faders[2];
    CLineMuteButton mutes[2];
};

TEST_F(StripTest, AFaderMoveWritesItsLineOrBothMarkedOnlyWhereThePageSaysSo) {
    const struct {
        const char* name;
        std::uint32_t left;
        int linked;
        bool pairFlag;
        int position;
        Writes writes;
    } cases[] = {
        {"unlinked", 0, 0, true, 10, {"SetLevel 1 0 -5"}},
        {"unlinked bottom", 0, 0, true, 100, {"SetLevel 1 0 -100"}},
        {"linked mixer pair",
         0,
         1,
         true,
         0,
         {"SetLevel 1 0x10000000 0", "SetLevel 1 0x10000001 0"}},
        {"linked output pair", 12, 1, false, 50, {"SetLevel 1 12 -26", "SetLevel 1 13 -26"}},
    };
    for (const auto& c : cases) {
        Build(c.left);
        Link(c.linked);
        // No case moves to 60, so the partner's position shows whether it followed.
        faders[1].SetPos(60);
        // Both resets come after the set-up, so that neither a call nor a level left by the
        // previous case can satisfy the checks.
        fake.Clear();
        settings = {};
        // OnFaderMoved is given no position, so the fader has to stand at its new place before the
        // call.
        faders[0].SetPos(c.position);
        LineStrips::OnFaderMoved(Strips(kDevice, c.pairFlag), faders[0]);
        EXPECT_EQ(fake.Writes(), c.writes) << c.name;
        const int level = LineStrips::PositionToLevel(table, c.position);
        EXPECT_EQ(settings.levels[c.left], level) << c.name;
        EXPECT_EQ(Text(0), LineStrips::LevelText(level)) << c.name;
        if (c.linked) {
            EXPECT_EQ(faders[1].GetPos(), c.position) << c.name;
            EXPECT_EQ(Text(1), Text(0)) << c.name;
            EXPECT_EQ(settings.levels[c.left + 1], level) << c.name;
        } else {
            EXPECT_EQ(faders[1].GetPos(), 60) << c.name;
            // Still the caption given in Build, so the partner's text was not touched.
            EXPECT_EQ(Text(1), L"text") << c.name;
        }
        // The next case builds its strip on the same objects, which must not hold a window by
        // then.
        for (auto& f : faders)
            f.DestroyWindow();
        for (auto& t : texts)
            t.DestroyWindow();
        for (auto& m : mutes)
            m.DestroyWindow();
    }
}

TEST_F(StripTest, WithoutADeviceAFaderStillShowsAndMovesItsPartnerButWritesNothing) {
    Build(0);
    Link(1);
    // A level that position 50 does not give, so that an overwritten entry would show.
    settings.levels[1] = -40;
    faders[0].SetPos(50);
    LineStrips::OnFaderMoved(Strips(0, true), faders[0]);
    // The recorded calls include queries as well as writes, so an empty list means the server was
    // not even asked.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(Text(0), L"-26dB");
    EXPECT_EQ(Text(1), L"-26dB");
    EXPECT_EQ(faders[1].GetPos(), 50);
    EXPECT_EQ(settings.levels[0], -26);
    EXPECT_EQ(settings.levels[1], -40) << "only its own line's level is kept without a device";
}

TEST_F(StripTest, MuteClicksWriteTheButtonThenALinkedPartnerWithPlainLines) {
    Build(8);
    // Stands in for the click itself: an auto checkbox flips its own state before it notifies, so
    // the procedure finds the new state already in the button.
    mutes[0].SetCheck(BST_CHECKED);
    LineStrips::OnMuteClicked(Strips(kDevice, true), mutes[0]);
    EXPECT_EQ(fake.Writes(), (Writes{"SetMute 1 8 1"}));
    EXPECT_EQ(mutes[1].GetCheck(), BST_UNCHECKED);

    Link(1);
    fake.Clear();
    LineStrips::OnMuteClicked(Strips(kDevice, true), mutes[0]);
    // The pair flag is set and the buttons are linked, yet the lines go out as plain 8 and 9,
    // without the mark a linked fader pair gets.
    EXPECT_EQ(fake.Writes(), (Writes{"SetMute 1 8 1", "SetMute 1 9 1"}));
    EXPECT_EQ(mutes[1].GetCheck(), BST_CHECKED);
    EXPECT_EQ(settings.mutes[8], 1);
    EXPECT_EQ(settings.mutes[9], 1);

    // Without a device the partner still follows, and nothing is kept.
    fake.Clear();
    mutes[1].SetCheck(BST_UNCHECKED);
    // The right button is the clicked one here, so this also covers the partner following from
    // right to left.
    LineStrips::OnMuteClicked(Strips(0, true), mutes[1]);
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(mutes[0].GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(settings.mutes[8], 1);
}

TEST_F(StripTest, LinkingWritesEachSideAloneAndLeavesDifferingMutesUntilTheNextClick) {
    Build(0);
    faders[0].SetPos(10);
    faders[1].SetPos(70);
    mutes[0].SetCheck(BST_UNCHECKED);
    mutes[1].SetCheck(BST_CHECKED);
    LineStrips::OnLinkClicked(Strips(kDevice, true), TRUE, faders[0], faders[1], mutes[0],
                              mutes[1]);
    // The right fader takes over the left one's position 10, which is -5 dB, and its line is
    // written before the left one's. Both lines are plain although the pair flag is set. Of the
    // mutes only the left state is sent.
    EXPECT_EQ(fake.Writes(), (Writes{"SetLevel 1 1 -5", "SetLevel 1 0 -5", "SetMute 1 0 0"}));
    EXPECT_EQ(faders[1].GetPos(), 10);
    EXPECT_EQ(Text(1), L"-5dB");
    EXPECT_EQ(mutes[1].GetCheck(), BST_CHECKED) << "the right mute keeps its state";
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(faders[side].m_nLinked, 1);
        EXPECT_EQ(mutes[side].m_nLinked, 1);
    }

    fake.Clear();
    // The right button is still checked from before, so its state of 1 spreads to the left. The
    // clicked line is written first, then its partner.
    LineStrips::OnMuteClicked(Strips(kDevice, true), mutes[1]);
    EXPECT_EQ(fake.Writes(), (Writes{"SetMute 1 1 1", "SetMute 1 0 1"}));
    EXPECT_EQ(mutes[0].GetCheck(), BST_CHECKED);

    fake.Clear();
    LineStrips::OnLinkClicked(Strips(kDevice, true), FALSE, faders[0], faders[1], mutes[0],
                              mutes[1]);
    EXPECT_TRUE(fake.calls.empty()) << "unlinking sends nothing";
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(faders[side].m_nLinked, 0);
        EXPECT_EQ(mutes[side].m_nLinked, 0);
    }
}

TEST_F(StripTest, ReadingBackPlacesTheFaderShowsTheLevelAndChecksTheMute) {
    Build(4);
    // A level of 2 lies off the scale, so the fader stays at 44, while the text and the settings
    // still take the level as read.
    const struct {
        int level;
        int mute;
        int position; // -1: where it was
    } cases[] = {{-3, 1, 7}, {0, 0, 0}, {-100, 0, 100}, {2, 1, -1}};
    for (const auto& c : cases) {
        faders[0].SetPos(44);
        fake.Answer("Level 1 4", c.level);
        fake.Answer("Mute 1 4", c.mute);
        // Drops the recorded calls only; the answers given just above stay in force for the
        // read-back.
        fake.Clear();
        LineStrips::ReadBack(Strips(kDevice, true), faders[0], mutes[0]);
        EXPECT_EQ(fake.calls, (Writes{"Level 1 4", "Mute 1 4"})) << c.level;
        EXPECT_EQ(faders[0].GetPos(), c.position < 0 ? 44 : c.position) << c.level;
        EXPECT_EQ(Text(0), LineStrips::LevelText(c.level)) << c.level;
        EXPECT_EQ(settings.levels[4], c.level) << c.level;
        // Comparing directly works because BST_UNCHECKED is 0 and BST_CHECKED is 1.
        EXPECT_EQ(mutes[0].GetCheck(), c.mute) << c.level;
        EXPECT_EQ(settings.mutes[4], c.mute) << c.level;
    }
}

} // namespace
