// The output page together with the mixer page in one plain property sheet
// over the recording fake: what a change on the output page does to the
// mixer, and a scene loaded through the dialog as a user loads it, seen in
// the order of the calls the server gets.
#include "SornaZ12Cpl/DlgScenes.h"
#include "SornaZ12Cpl/SceneFile.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/SornaZ12PageOutput.h"
#include "SornaZ12Cpl/tests/OutputTestSupport.h"
#include "platform/base/wide_string.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/gdi/png_writer.h"
#include "skin-kit/CoolColors.h"
#include "skin-kit/CoolYPropertySheet.h"

#include <cstdlib>

namespace {

using namespace output_test;
namespace ui = zk3x::ui::testing;
using Page = CSornaZ12PageOutput;

// Puts both pages on a fake that records calls, so tests can compare exact sequences without a
// server. SetUp prepares the answers and settings, and a test calls Open itself once it has added
// its own.
class OutputWithMixerTest : public InFreshFolder {
protected:
    void SetUp() override {
        InFreshFolder::SetUp();
        app.m_pszExeName = L"ZK32CP";
        app.SetRegistryKey(L"KORVEL Corporation");
        // Link states and other values under this key would carry over from an earlier test and
        // change which lines are written together.
        app.Profile().DeleteProfileSection("Settings");
        panel.service.Answer("Mute 1 9", 1);
        panel.service.Answer("GetStreamstate 1", 1);
    }
    // Kept apart from SetUp because the pages read the unit and the stored settings as they open;
    // answers and profile values for the start have to be in place before.
    void Open() {
        output.SetMixerPage(&mixer);
        sheet.AddPage(&mixer);
        sheet.AddPage(&output);
        ASSERT_TRUE(sheet.Create());
        sheet.SetActivePage(1);
        sheet.ShowWindow(SW_SHOW);
        ui::PumpMessages();
        // Changes on the output page reach into the mixer's controls, so both pages need a window
        // even though only one is in front.
        ASSERT_NE(mixer.m_hWnd, nullptr);
        ASSERT_NE(output.m_hWnd, nullptr);
        // Drops the reads of the first refresh, so a test's list starts with its own action.
        panel.service.Clear();
    }
    void TearDown() override {
        if (sheet.m_hWnd != nullptr)
            sheet.DestroyWindow();
        // The base class comes last here and first in SetUp, so the window is gone before the
        // test's folder is dealt with.
        InFreshFolder::TearDown();
    }
    void ChooseDigitalOut(std::uint32_t source) {
        // Finds the entry by its source code, not its position, because this list doesn't hold the
        // codes in numeric order. The change command is sent by hand, since SetCurSel doesn't send
        // one.
        CCoolComboBox& list = output.RoutingList(OutputId::DigitalOut);
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == source)
                list.SetCurSel(i);
        ::SendMessageW(output.m_hWnd, WM_COMMAND,
                       MAKEWPARAM(Page::IDC_ROUTING + OutputId::DigitalOut, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list.m_hWnd));
        ui::PumpMessages();
    }
    bool Enabled(CWnd& w) const { return ::IsWindowEnabled(w.m_hWnd) != FALSE; }

    CWinApp app{L"ZK32CP"};
    FakePanel panel;
    CPropertySheet sheet{L"ZK32 CONTROL PANEL"};
    CSornaZ12PageMixer mixer{panel.context};
    CSornaZ12PageOutput output{panel.context};
};

TEST_F(OutputWithMixerTest, NonAudioMutesDawIn56BeforeTheRoutingAndLeavingItBringsTheirStatesBack) {
    // The DAW In 5/6 pair unlinked, so its two states can differ.
    app.WriteProfileInt(L"Settings", L"StereoLink 4", 0);
    Open();
    ChooseDigitalOut(SourceCode::NonAudio);
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"SetMute 1 8 1", "SetMute 1 9 1",
                                                                "SetSourceForOutXX 1 2 6"}));
    EXPECT_FALSE(Enabled(mixer.Fader(8)));

    panel.service.Clear();
    ChooseDigitalOut(SourceCode::DawIn12);
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"SetMute 1 8 0", "SetMute 1 9 1",
                                                                "SetSourceForOutXX 1 2 0"}));
    EXPECT_TRUE(Enabled(mixer.Fader(8)));
    EXPECT_EQ(mixer.MuteButton(9).GetCheck(), BST_CHECKED);
}

TEST_F(OutputWithMixerTest, AClockChangeDisablesBothPagesButTheClockButtons) {
    Open();
    output.OnExternalClicked();
    EXPECT_EQ(panel.service.Writes(), (std::vector<std::string>{"SetClockSource 1 1"}));
    // The fake sends no notice and the test runs no refresh, so the disabled state stays in place
    // to be looked at.
    EXPECT_FALSE(Enabled(mixer.Fader(0)));
    EXPECT_FALSE(Enabled(mixer.Fader(2))) << "the Digital In strip too";
    EXPECT_FALSE(Enabled(output.RoutingList(0)));
    EXPECT_TRUE(Enabled(output.InternalButton()));
    EXPECT_TRUE(Enabled(output.ExternalButton()));
}

TEST_F(OutputWithMixerTest, LoadingAnEditedSceneWritesOutputsRoutingMixerAndMonoThenStores) {
    // Every line at -(line + 1) dB, odd lines muted; line 0 edited to -200
    // and Digital Out to a code it doesn't have; clock and rate differ.
    std::string levels;
    // Gives "-200 0 -2 1 -3 0" up to "-17 0", so every line has a level of its own and a mix-up of
    // lines shows in the result.
    for (int line = 0; line < 17; ++line)
        levels +=
            std::to_string(line == 0 ? -200 : -(line + 1)) + " " + std::to_string(line % 2) + " ";
    std::filesystem::create_directory("Scenes");
    WriteFile("Scenes/Edited.sce", "Begin settings: ZK32CP\r\n" + levels +
                                       "\r\n3 1 9 \r\n0 1\r\n1 "
                                       "96000\r\nEnd settings: ZK32CP\r\n");
    // The unit answers 5 for Digital Out, so when the scene's 9 is refused, the write that follows
    // must carry 5.
    panel.service.Answer("SourceForOutXX 1 2", SourceCode::DawIn56);
    Open();

    Script script({[] {
        HWND dialog = ::GetActiveWindow();
        HWND list = ::GetDlgItem(dialog, CDlgScenes::IDC_LIST);
        ::SendMessageW(list, LB_SETCURSEL, 0, 0);
        ui::Click(CentreOf(::GetDlgItem(dialog, CDlgScenes::IDC_LOAD)));
    }});
    // The script runs the step while the click below is still held up by the modal dialog; the
    // call ends after Load has closed it.
    script.Run([&] {
        ui::Click(CentreOf(output.ScenesButton().m_hWnd));
        ui::PumpMessages();
    });
    EXPECT_FALSE(script.Overran());

    std::vector<std::string> expected;
    auto strip = [&](int line, int level) {
        expected.push_back("SetLevel 1 " + std::to_string(line) + " " + std::to_string(level));
        expected.push_back("SetMute 1 " + std::to_string(line) + " " + std::to_string(line % 2));
    };
    for (int line = 12; line <= 16; ++line)
        strip(line, -(line + 1));
    expected.insert(expected.end(), {"SetSourceForOutXX 1 0 3", "SetSourceForOutXX 1 1 1",
                                     "SetSourceForOutXX 1 2 5"});
    strip(0, -100);
    for (int line = 1; line <= 11; ++line)
        strip(line, -(line + 1));
    // Storing comes last, so that what is stored already includes the whole scene.
    expected.insert(expected.end(), {"SetSR12AnalogMono 1 1", "StoreMixerSettings 1"});
    EXPECT_EQ(panel.service.Writes(), expected) << "no clock and no rate";
}

TEST_F(OutputWithMixerTest, TheHiddenColorsCommandOpensTheColourDialogForTheSheet) {
    Open();
    std::wstring title;
    bool otherWindow = false;
    Script script({[&] {
        HWND dialog = ::GetActiveWindow();
        // Compared with the sheet because a dialog that failed to open would leave the sheet
        // itself as the active window.
        otherWindow = dialog != nullptr && dialog != sheet.m_hWnd;
        // Read within the step and kept in a variable outside it, as the dialog no longer exists
        // when the checks run.
        title = TextOf(dialog);
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }});
    script.Run([&] {
        ::SendMessageW(output.m_hWnd, WM_COMMAND, MAKEWPARAM(Page::IDC_COLORS, BN_CLICKED), 0);
    });
    EXPECT_FALSE(script.Overran());
    EXPECT_TRUE(otherWindow) << "a modal dialog was open";
    EXPECT_FALSE(title.empty());
    // Checks all calls, not only the writes: opening and cancelling the colours doesn't even read
    // from the unit.
    EXPECT_TRUE(panel.service.calls.empty());
}

// Pictures of the page and the scenes dialog for a person to look at.
TEST_F(OutputWithMixerTest, Snapshot) {
    // Runs only when asked for, since its result is pictures to look at; without a folder it is
    // skipped and not failed.
    const char* folder = std::getenv("ZK3X_PANEL_PICTURES");
    if (folder == nullptr || *folder == '\0')
        GTEST_SKIP() << "ZK3X_PANEL_PICTURES names no folder";
    // External clock together with the streaming answer from SetUp makes the page show the rate in
    // place of dashes.
    panel.service.Answer("ClockSource 1", 1);
    panel.service.Answer("SourceForOutXX 1 0", SourceCode::DigitalMixer);
    panel.service.Answer("SourceForOutXX 1 2", SourceCode::DawIn56);
    panel.service.Answer("Level 1 12", -6);
    panel.service.Answer("Level 1 13", -6);
    panel.service.Answer("Mute 1 14", 1);
    panel.service.Answer("Mute 1 15", 1);
    std::filesystem::create_directory("Scenes");
    for (const char* name : {"Live.sce", "Rehearsal.sce", "Studio A.sce"})
        WriteFile(std::filesystem::path("Scenes") / name,
                  zk3x::base::ToUtf8(scene::FormatScene(PanelSettings{})));
    // In the kit's sheet with the panel's colours, as the panel shows it.
    CCoolYPropertySheet skinned(L"ZK32 CONTROL PANEL");
    skinned.SetColor(COOL_BACK, 0x413938);
    skinned.SetColor(COOL_TEXT, 0xFFFFFF);
    skinned.SetColor(COOL_LUM, 0x8E6F33);
    skinned.SetColor(COOL_PEAK_HIGH, 0xFFC42F);
    skinned.SetColor(COOL_PEAK_LOW, 0x000000);
    skinned.SetRenderMode(RM_DEFAULT);
    // Repeats the steps of Open because that uses the plain sheet, which here never gets a window.
    output.SetMixerPage(&mixer);
    skinned.AddPage(&mixer);
    skinned.AddPage(&output);
    ASSERT_TRUE(skinned.Create());
    skinned.SetActivePage(1);
    skinned.ShowWindow(SW_SHOW);
    Pump();
    // Resting the mouse on a fader fills the help line, so the picture shows it with text.
    HoverOver(output.Fader(0).m_hWnd);
    const auto page = ui::WindowPicture(skinned.m_hWnd);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(zk3x::gdi::WritePng(std::filesystem::path(folder) / "zk32cp-output.png", *page));

    Script script({[] {
                       HWND dialog = ::GetActiveWindow();
                       ::SetWindowTextW(::GetDlgItem(dialog, CDlgScenes::IDC_NAME), L"Evening");
                       ::SendMessageW(::GetDlgItem(dialog, CDlgScenes::IDC_LIST), LB_SETCURSEL, 1,
                                      0);
                   },
                   [folder] {
                       HWND dialog = ::GetActiveWindow();
                       const auto picture = ui::WindowPicture(dialog);
                       ASSERT_NE(picture, nullptr);
                       EXPECT_TRUE(zk3x::gdi::WritePng(
                           std::filesystem::path(folder) / "zk32cp-scenes.png", *picture));
                       ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                   }});
    script.Run([&] { output.OnScenesClicked(); });
    // TearDown closes only the fixture's own sheet, so this one is closed here while the pages
    // still exist.
    skinned.DestroyWindow();
}

} // namespace
