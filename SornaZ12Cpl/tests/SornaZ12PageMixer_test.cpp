// The mixer page in a plain framework sheet on the headless display, with
// the recording server: what it reads at a refresh and in what order, what
// it lets the user touch, what each control writes, the Digital Out hold,
// scene apply, the link memory and the help line.
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/tests/PanelTestSupport.h"
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/clock.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/gdi/png_writer.h"
#include "platform/ui/wm/ui_testing.h"
#include "skin-kit/CoolBitmap.h"
#include "skin-kit/CoolColors.h"
#include "skin-kit/CoolDC.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace ui = zk3x::ui::testing;
using Calls = std::vector<std::string>;
using panel_test::CentreOf;
using panel_test::HoverOver;
using panel_test::Pump;
using Page = CSornaZ12PageMixer;

// The calls of a full refresh of one ZK32 with handle 1.
Calls RefreshCalls() {
    // Thirty-one calls in a fixed order: three to find the unit, level then mute for each of the
    // 12 lines, then four single questions. Tests compare the whole list, so a changed order fails
    // as much as a changed call.
    Calls calls{"GetNumDevices", "GetHandle 0", "GetFamilyID 1"};
    for (int line = 0; line < 12; ++line) {
        calls.push_back("Level 1 " + std::to_string(line));
        calls.push_back("Mute 1 " + std::to_string(line));
    }
    for (const char* c : {"SR12AnalogMono 1", "SourceForOutXX 1 2", "SampleRate", "ClockSource 1"})
        calls.push_back(c);
    return calls;
}

class MixerPageTest : public panel_test::PageTest {
protected:
    void TearDown() override {
        if (sheet.m_hWnd != nullptr)
            sheet.DestroyWindow();
        Pump();
    }
    void Open() {
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create());
        Pump();
        ASSERT_NE(page.m_hWnd, nullptr);
    }
    // -7 stands for an entry that was not written; stored link and mute states are 0 or 1, so it
    // cannot be mistaken for one.
    int Setting(const wchar_t* entry, int missing = -7) {
        return static_cast<int>(app.GetProfileInt(L"Settings", entry, missing));
    }
    // Which of the six strips and the mono button can be used.
    std::string Usable() {
        // One character for each strip, 1 when it can be used, 0 when it cannot and ? when its
        // controls disagree, then M or - for the mono button. So "101111M" says that only the
        // second strip is off.
        std::string usable;
        for (int k = 0; k < Page::kStrips; ++k) {
            const bool all =
                page.Fader(2 * k).IsWindowEnabled() && page.Fader(2 * k + 1).IsWindowEnabled() &&
                page.MuteButton(2 * k).IsWindowEnabled() && page.LinkButton(k).IsWindowEnabled();
            // This looks partly at other controls than the check above, namely the right mute, the
            // level text and the box, so a strip that is switched off only in part shows as ?
            // rather than 0.
            const bool none = !page.Fader(2 * k).IsWindowEnabled() &&
                              !page.MuteButton(2 * k + 1).IsWindowEnabled() &&
                              !page.LevelText(2 * k).IsWindowEnabled() &&
                              !page.StripBox(k).IsWindowEnabled();
            usable += all ? '1' : none ? '0' : '?';
        }
        usable += page.MonoButton().IsWindowEnabled() ? 'M' : '-';
        return usable;
    }
    void Click(CWnd& control) {
        ui::Click(CentreOf(control.m_hWnd));
        Pump();
    }

    Page page{context};
    CPropertySheet sheet{L"ZK32 CONTROL PANEL"};
};

TEST_F(MixerPageTest, FirstStartLinksEveryPairReadsTheUnitAndWritesNothing) {
    fake.Answer("Level 1 0", -3);
    fake.Answer("Level 1 7", -20);
    fake.Answer("Mute 1 5", 1);
    Open();
    EXPECT_EQ(fake.calls, RefreshCalls());
    for (int k = 0; k < Page::kStrips; ++k) {
        EXPECT_EQ(page.LinkButton(k).GetCheck(), BST_CHECKED) << k;
        for (int side = 0; side < 2; ++side) {
            EXPECT_EQ(page.Fader(2 * k + side).m_nLinked, 1) << k;
            EXPECT_EQ(page.MuteButton(2 * k + side).m_nLinked, 1) << k;
            EXPECT_EQ(page.Fader(2 * k + side).m_nLineID, static_cast<std::uint32_t>(2 * k + side));
            // side ^ 1 swaps 0 and 1, so fader 6 must name fader 7 as its partner and 7 must name
            // 6.
            EXPECT_EQ(page.Fader(2 * k + side).m_pPartner, &page.Fader(2 * k + (side ^ 1)));
            EXPECT_EQ(page.Fader(2 * k + side).GetRangeMax(), 100);
        }
    }
    EXPECT_EQ(page.Fader(0).GetPos(), 7);
    EXPECT_EQ(page.LevelText(0).GetWindowText(), L"-3dB");
    EXPECT_EQ(page.Fader(7).GetPos(), 41);
    EXPECT_EQ(page.Fader(1).GetPos(), 0) << "read back as it is, even in a linked pair";
    EXPECT_EQ(page.MuteButton(5).GetCheck(), BST_CHECKED);
    EXPECT_EQ(settings.levels[0], -3);
    EXPECT_EQ(settings.mutes[5], 1);
    EXPECT_EQ(Setting(L"StereoLink 0"), -7) << "link states are written only at close";
    // The 0 is Digital In, which needs an external clock; the same string appears for 48 kHz with
    // the internal clock in the table of rates and clocks below.
    EXPECT_EQ(Usable(), "101111M");

    const wchar_t* titles[] = {L"ANALOG IN",  L"DIGITAL IN", L"DAW IN 1/2",
                               L"DAW IN 3/4", L"DAW IN 5/6", L"MASTER"};
    for (int k = 0; k < Page::kStrips; ++k) {
        EXPECT_EQ(page.StripBox(k).GetWindowText(), titles[k]) << k;
        EXPECT_EQ(page.LinkButton(k).GetWindowText(), L"PAIR") << k;
        EXPECT_EQ(page.MuteButton(2 * k + 1).GetWindowText(), L"MUTE") << k;
    }
    EXPECT_EQ(page.MonoButton().GetWindowText(), L"Mono");
    EXPECT_EQ(page.GetWindowText(), L"");

    // The help line sits 10 pixels under its template place (192 units).
    RECT help{};
    page.HelpLine().GetWindowRect(&help);
    ::MapWindowPoints(nullptr, page.m_hWnd, reinterpret_cast<POINT*>(&help), 2);
    // Vertical dialog units are eighths of the font's height, 13 pixels here: 192 * 13 / 8 = 312,
    // and 10 more give 322.
    EXPECT_EQ(help.top, 192 * 13 / 8 + 10);
}

TEST_F(MixerPageTest, StoredLinkStatesComeBackAndAreSavedOnlyWhenAsked) {
    // Written before Open because the page takes its link states when it is made. Strip 3 owns
    // faders 6 and 7, which are checked below.
    app.WriteProfileInt(L"Settings", L"StereoLink 3", 0);
    Open();
    EXPECT_EQ(page.LinkButton(3).GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(page.Fader(6).m_nLinked, 0);
    EXPECT_EQ(page.MuteButton(7).m_nLinked, 0);
    EXPECT_EQ(page.LinkButton(2).GetCheck(), BST_CHECKED);

    Click(page.LinkButton(5)); // unlink Master
    EXPECT_TRUE(fake.Writes().empty()) << "unlinking sends nothing";
    EXPECT_EQ(Setting(L"StereoLink 5"), -7);
    // Saving writes all six entries, not just the two that differ from the linked default: 3 and 5
    // become 0, the others 1.
    page.SaveLinkStates();
    for (int k = 0; k < Page::kStrips; ++k)
        EXPECT_EQ(Setting((L"StereoLink " + std::to_wstring(k)).c_str()), k == 3 || k == 5 ? 0 : 1)
            << k;
}

TEST_F(MixerPageTest, BeforeThePageFirstShowsNothingIsReadOrStored) {
    page.FullRefresh();
    page.SaveLinkStates();
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(Setting(L"StereoLink 0"), -7) << "no unlinked pairs stored from buttons not made";
}

TEST_F(MixerPageTest, WhatCanBeUsedFollowsRateClockAndDigitalOut) {
    // Read together, the rows give the rules: Digital In needs an external clock, source 6 on
    // Digital Out takes DAW In 5/6 away and counts as forced, and 192 kHz switches off Analog In,
    // DAW In 3/4, DAW In 5/6 and mono. Source 5 forces nothing.
    const struct {
        const char* name;
        std::uint32_t rate, clock, digitalOut;
        const char* usable;
        int forced;
    } cases[] = {
        {"48 kHz internal", 48000, 0, 0, "101111M", 0},
        {"48 kHz external", 48000, 1, 0, "111111M", 0},
        {"non-audio on Digital Out", 48000, 1, 6, "111101M", 1},
        {"DAW In 5/6 on Digital Out", 44100, 0, 5, "101111M", 0},
        {"192 kHz external", 192000, 1, 0, "011001-", 0},
        {"192 kHz internal", 192000, 0, 6, "001001-", 1},
    };
    for (const auto& c : cases) {
        // Each row has its own unit, context, page and sheet, since the page reads the unit when
        // it opens and the log of writes has to start empty.
        RecordingServiceClient unit = RecordingServiceClient::OneZk32();
        unit.Answer("SampleRate", c.rate);
        unit.Answer("ClockSource 1", c.clock);
        unit.Answer("SourceForOutXX 1 2", c.digitalOut);
        PanelContext own{texts, settings, devices, unit};
        Page p{own};
        CPropertySheet s{L"ZK32 CONTROL PANEL"};
        s.AddPage(&p);
        ASSERT_TRUE(s.Create());
        Pump();
        std::string usable;
        for (int k = 0; k < Page::kStrips; ++k)
            usable += p.Fader(2 * k).IsWindowEnabled() && p.LinkButton(k).IsWindowEnabled() &&
                              p.StripBox(k).IsWindowEnabled()
                          ? '1'
                          : '0';
        usable += p.MonoButton().IsWindowEnabled() ? 'M' : '-';
        EXPECT_EQ(usable, c.usable) << c.name;
        EXPECT_EQ(p.DigitalOutForced(), c.forced) << c.name;
        EXPECT_TRUE(unit.Writes().empty()) << c.name;
        // The window is taken down and the queue emptied while the page, the sheet and the unit
        // behind them are still in scope.
        s.DestroyWindow();
        Pump();
    }
}

TEST_F(MixerPageTest, WithoutAUnitEverythingStaysDisabledAndOnlyTheCountIsAsked) {
    // The two rows lack a unit in different ways: none is counted though the list names device 1,
    // or one is counted while the list has no current device.
    const struct {
        const char* name;
        int count;
        std::uint32_t current;
        Calls calls;
    } cases[] = {
        {"no unit", 0, 1, {"GetNumDevices"}},
        {"no unit of the panel's family", 1, 0, {"GetNumDevices"}},
    };
    for (const auto& c : cases) {
        RecordingServiceClient unit = RecordingServiceClient::OneZk32();
        unit.Answer("GetNumDevices", c.count);
        DeviceList none;
        none.currentDevice = c.current;
        PanelContext own{texts, settings, none, unit};
        Page p{own};
        CPropertySheet s{L"ZK32 CONTROL PANEL"};
        s.AddPage(&p);
        ASSERT_TRUE(s.Create());
        Pump();
        EXPECT_EQ(unit.calls, c.calls) << c.name;
        for (int i = 0; i < Page::kLines; ++i) {
            EXPECT_FALSE(p.Fader(i).IsWindowEnabled()) << c.name << i;
            EXPECT_FALSE(p.MuteButton(i).IsWindowEnabled()) << c.name << i;
        }
        EXPECT_FALSE(p.MonoButton().IsWindowEnabled()) << c.name;
        s.DestroyWindow();
        Pump();
    }
}

TEST_F(MixerPageTest, EveryScrollNotificationOfALinkedFaderWritesBothSidesMarked) {
    Open();
    fake.Clear();
    // SetPos alone tells the parent nothing, so the test sends the scroll messages that the
    // trackbar would send when dragged.
    CLineInfoSlider& left = page.Fader(0);
    left.SetPos(10);
    for (UINT code : {TB_THUMBTRACK, TB_ENDTRACK})
        ::SendMessageW(page.m_hWnd, WM_VSCROLL, MAKEWPARAM(code, 10),
                       reinterpret_cast<LPARAM>(left.m_hWnd));
    EXPECT_EQ(fake.Writes(), (Calls{"SetLevel 1 0x10000000 -5", "SetLevel 1 0x10000001 -5",
                                    "SetLevel 1 0x10000000 -5", "SetLevel 1 0x10000001 -5"}));
    EXPECT_EQ(page.Fader(1).GetPos(), 10);
    EXPECT_EQ(page.LevelText(1).GetWindowText(), L"-5dB");
    EXPECT_EQ(settings.levels[1], -5);

    // An unlinked fader writes its own plain line.
    fake.Clear();
    Click(page.LinkButton(2));
    page.Fader(5).SetPos(100);
    ::SendMessageW(page.m_hWnd, WM_VSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 100),
                   reinterpret_cast<LPARAM>(page.Fader(5).m_hWnd));
    EXPECT_EQ(fake.Writes(), (Calls{"SetLevel 1 5 -100"}));
    EXPECT_EQ(page.LevelText(5).GetWindowText(), L"-100dB");
}

TEST_F(MixerPageTest, DraggingTheAnalogInLeftFaderToTheTopMovesTheRightOneAlong) {
    // Starting both sides at -40 dB leaves the thumb room to travel up and makes the final 0 dB a
    // result of the drag.
    fake.Answer("Level 1 0", -40);
    fake.Answer("Level 1 1", -40);
    Open();
    fake.Clear();
    clock.Advance(std::chrono::seconds(1));
    CLineInfoSlider& left = page.Fader(0);
    RECT thumb{};
    left.GetThumbRect(&thumb);
    POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    ::ClientToScreen(left.m_hWnd, &grab);
    ui::MouseMove(grab);
    ui::MouseButton(0, true, grab);
    Pump();
    // Twenty steps of 10 pixels, each pumped, so that the fader handles the moves one by one.
    // Positions grow downwards, so the top is position 0 and 0 dB.
    for (int dy = 10; dy <= 200; dy += 10) {
        ui::MouseMove(POINT{grab.x, grab.y - dy});
        Pump();
    }
    ui::MouseButton(0, false, POINT{grab.x, grab.y - 200});
    Pump();
    EXPECT_EQ(left.GetPos(), 0);
    EXPECT_EQ(page.Fader(1).GetPos(), 0);
    EXPECT_EQ(page.LevelText(0).GetWindowText(), L"0dB");
    EXPECT_EQ(page.LevelText(1).GetWindowText(), L"0dB");
    const Calls writes = fake.Writes();
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(writes[writes.size() - 2], "SetLevel 1 0x10000000 0");
    EXPECT_EQ(writes.back(), "SetLevel 1 0x10000001 0");
    // The prefix stops before the last digit, so it admits marked writes to either side of the
    // pair but no plain level write and no mute.
    for (const std::string& w : writes)
        EXPECT_EQ(w.rfind("SetLevel 1 0x1000000", 0), 0u) << w;
    EXPECT_EQ(fake.Level(1, 1), 0);
}

TEST_F(MixerPageTest, MuteLinkAndMonoClicksWriteAsTheStripsSay) {
    fake.Answer("Mute 1 3", 1); // Digital In's mutes differ
    // Without an external clock the Digital In strip would be disabled at this rate, and the
    // clicks on its buttons below would do nothing.
    fake.Answer("ClockSource 1", 1);
    Open();
    fake.Clear();
    Click(page.MuteButton(0));
    // The clicked side is written first and its partner second, both as plain line numbers without
    // the mark that linked faders add.
    EXPECT_EQ(fake.Writes(), (Calls{"SetMute 1 0 1", "SetMute 1 1 1"}));
    EXPECT_EQ(page.MuteButton(1).GetCheck(), BST_CHECKED);

    // Relinking a pair whose mutes differ leaves them so until the next click.
    Click(page.LinkButton(1));
    page.Fader(2).SetPos(50);
    fake.Clear();
    Click(page.LinkButton(1));
    EXPECT_EQ(fake.Writes(), (Calls{"SetLevel 1 3 -26", "SetLevel 1 2 -26", "SetMute 1 2 0"}));
    EXPECT_EQ(page.MuteButton(3).GetCheck(), BST_CHECKED);
    fake.Clear();
    Click(page.MuteButton(3));
    EXPECT_EQ(fake.Writes(), (Calls{"SetMute 1 3 0", "SetMute 1 2 0"}));

    fake.Clear();
    Click(page.MonoButton());
    EXPECT_EQ(fake.Writes(), (Calls{"SetSR12AnalogMono 1 1"}));
    EXPECT_EQ(settings.analogMono, 1);
}

TEST_F(MixerPageTest, DigitalOutHoldsTheDawIn56MutesAndGivesTheOldOnesBack) {
    // The pair is unlinked and its mutes differ, 8 on and 9 off, so that the old state of each
    // side can be followed separately.
    app.WriteProfileInt(L"Settings", L"StereoLink 4", 0);
    fake.Answer("Mute 1 8", 1);
    Open();
    fake.Clear();

    page.OnDigitalOutChanged(1);
    EXPECT_EQ(fake.Writes(), (Calls{"SetMute 1 8 1", "SetMute 1 9 1"}));
    EXPECT_EQ(page.MuteButton(9).GetCheck(), BST_CHECKED);
    EXPECT_EQ(Usable(), "101101M");
    EXPECT_EQ(page.DigitalOutForced(), 1);
    EXPECT_EQ(Setting(L"OldMuteStateL"), 1);
    EXPECT_EQ(Setting(L"OldMuteStateR"), 0);

    fake.Clear();
    page.OnDigitalOutChanged(0);
    EXPECT_EQ(fake.Writes(), (Calls{"SetMute 1 8 1", "SetMute 1 9 0"}));
    EXPECT_EQ(page.MuteButton(9).GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(Usable(), "101111M");
    EXPECT_EQ(page.DigitalOutForced(), 0);

    // Choosing the pass-through while it holds already keeps the held
    // (muted) states as the old ones.
    page.OnDigitalOutChanged(1);
    page.OnDigitalOutChanged(1);
    EXPECT_EQ(Setting(L"OldMuteStateR"), 1);
    fake.Clear();
    page.OnDigitalOutChanged(0);
    EXPECT_EQ(fake.Writes(), (Calls{"SetMute 1 8 1", "SetMute 1 9 1"}));
}

TEST_F(MixerPageTest, ALinkedDawIn56PairGetsEachMuteTwiceWhenDigitalOutChanges) {
    Open();
    fake.Clear();
    page.OnDigitalOutChanged(1);
    EXPECT_EQ(fake.Writes(),
              (Calls{"SetMute 1 8 1", "SetMute 1 9 1", "SetMute 1 9 1", "SetMute 1 8 1"}));
    EXPECT_EQ(Setting(L"OldMuteStateL"), 0) << "first start: nothing was muted";
    fake.Clear();
    page.OnDigitalOutChanged(0);
    EXPECT_EQ(fake.Writes(),
              (Calls{"SetMute 1 8 0", "SetMute 1 9 0", "SetMute 1 9 0", "SetMute 1 8 0"}));
}

TEST_F(MixerPageTest, ApplyingASceneWritesTheMixerLinesPlainThenRefreshes) {
    Open();
    for (int line = 0; line < 17; ++line) {
        settings.levels[line] = -line;
        settings.mutes[line] = line % 2;
    }
    settings.analogMono = 1;
    fake.Clear();
    page.ApplySettings();
    Calls expected;
    for (int line = 0; line < 12; ++line) {
        expected.push_back("SetLevel 1 " + std::to_string(line) + " " + std::to_string(-line));
        expected.push_back("SetMute 1 " + std::to_string(line) + " " + std::to_string(line % 2));
    }
    expected.push_back("SetSR12AnalogMono 1 1");
    const Calls refresh = RefreshCalls();
    // The refresh comes after the last write, so what the page then shows has been read back from
    // the unit.
    expected.insert(expected.end(), refresh.begin(), refresh.end());
    EXPECT_EQ(fake.calls, expected);
    EXPECT_EQ(page.Fader(11).GetPos(), LineStrips::LevelToPosition(page.Table(), -11, -1));
    EXPECT_EQ(page.MonoButton().GetCheck(), BST_CHECKED);
}

TEST_F(MixerPageTest, ApplyingWithoutAUnitOnlyRefreshes) {
    devices.currentDevice = 0;
    Open();
    fake.Clear();
    page.ApplySettings();
    EXPECT_EQ(fake.calls, (Calls{"GetNumDevices"}));
}

TEST_F(MixerPageTest, TheHelpLineShowsTheStringTableTextOfTheControlUnderTheMouse) {
    Open();
    // The rows with no help each follow one that has it, so an empty text also proves that the
    // previous control's help was taken away.
    const struct {
        CWnd* control;
        const wchar_t* help;
    } cases[] = {
        {&page.Fader(0), L"Sets level for ANALOG IN left"},
        {&page.Fader(9), L"Sets level for DAW IN 5/6 right"},
        {&page.MuteButton(0), L""},
        {&page.Fader(11), L"Sets level for MASTER right"},
        {&page.LinkButton(0), L""},
    };
    for (const auto& c : cases) {
        HoverOver(c.control->m_hWnd);
        EXPECT_EQ(page.HelpLine().GetWindowText(), c.help) << c.control->GetDlgCtrlID();
    }
}

// A sheet with the panel's skin, for the picture: it paints a gradient in the
// panel's colours and hands it to the page and its controls, as the panel's
// own sheet does.
class SkinnedSheet : public CPropertySheet, public CCoolAddOn {
public:
    SkinnedSheet() : CPropertySheet(L"ZK32 CONTROL PANEL") {
        SetColor(COOL_BACK, 0x413938);
        SetColor(COOL_TEXT, 0xFFFFFF);
        SetColor(COOL_LUM, 0x8E6F33);
        SetColor(COOL_PEAK_HIGH, 0xFFC42F);
        SetColor(COOL_PEAK_LOW, 0x000000);
        SetRenderMode(RM_DEFAULT);
    }
    CoolWindowKind GetCoolWindowKind() const override { return CoolWindowKind::Window; }
    // The caller gets a plain pointer and the sheet stays the owner. A null argument only asks
    // whether there is a picture; before OnInitDialog there is none.
    BOOL GetBackgroundBitmap(CCoolBitmap** bitmap) override {
        if (bitmap != nullptr)
            *bitmap = picture.get();
        return picture != nullptr;
    }
    // The client area is given in screen coordinates, from which a child window can work out its
    // own offset in the picture.
    BOOL GetBackgroundOrigin(RECT* origin) override {
        ::GetClientRect(m_hWnd, origin);
        ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(origin), 2);
        return TRUE;
    }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT answer = 0;
        if (HandleCoolMessage(message, wParam, lParam, &answer, COOL_ANSWER_WINDOW))
            return answer;
        return CPropertySheet::DefWindowProc(message, wParam, lParam);
    }
    // The picture is painted before the base class runs, so anything that asks for the background
    // from there on gets it.
    BOOL OnInitDialog() override {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        picture = std::make_unique<CCoolBitmap>(TRUE);
        HDC screen = ::GetDC(nullptr);
        picture->CreateCompatibleBitmap(screen, client.right, client.bottom);
        CCoolDC dc;
        dc.CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
        // The previous bitmap is selected back after drawing, since a bitmap should not stay
        // selected in a device context that goes away, nor can it be selected into another one
        // meanwhile.
        HGDIOBJ previous = dc.SelectObject(picture->m_hObject);
        POINT light{client.right / 3, client.bottom / 4};
        dc.DrawGradient(client, Color(COOL_BACK_DARK), Color(COOL_BACK_LIGHT), &light,
                        COOL_GRADIENT_RADIAL);
        dc.SelectObject(previous);
        return CPropertySheet::OnInitDialog();
    }
    void OnPaint() override {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (picture != nullptr)
            picture->Draw(dc, 0, 0);
        ::EndPaint(m_hWnd, &ps);
    }
    // OnPaint covers the client area with the picture, so erasing it first would only add flicker.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }

    std::unique_ptr<CCoolBitmap> picture;
};

// The page in the panel's colours, written to ZK3X_PANEL_PICTURES for a
// person to look at.
TEST_F(MixerPageTest, Picture) {
    const char* folder = std::getenv("ZK3X_PANEL_PICTURES");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "ZK3X_PANEL_PICTURES names no folder";
    fake.Answer("Level 1 0", -12);
    fake.Answer("Level 1 1", -12);
    fake.Answer("Level 1 4", -3);
    fake.Answer("Level 1 5", -3);
    fake.Answer("Level 1 10", -20);
    fake.Answer("Level 1 11", -20);
    fake.Answer("Mute 1 8", 1);
    fake.Answer("Mute 1 9", 1);
    // The external clock makes the Digital In strip usable, so the picture shows it enabled.
    fake.Answer("ClockSource 1", 1);
    SkinnedSheet skinned;
    skinned.AddPage(&page);
    ASSERT_TRUE(skinned.Create());
    Pump();
    // The mouse over a fader fills the help line, so the picture shows that text as well.
    HoverOver(page.Fader(0).m_hWnd);
    const auto picture = ui::WindowPicture(skinned.m_hWnd);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(zk3x::gdi::WritePng(std::filesystem::path(folder) / "zk32cp-mixer.png", *picture));
    skinned.DestroyWindow();
    Pump();
}

} // namespace
