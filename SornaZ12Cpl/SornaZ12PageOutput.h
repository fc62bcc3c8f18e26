// The output and settings page: the output faders, which source feeds each
// output, the master clock with the internal rate and the sync lamp, and the
// ASIO and Scenes buttons. Every change goes to the unit at once and into
// the panel's record; refreshes read everything back from the server.
//
// A change of clock or rate disables the page until the server's
// notification brings the next full refresh. Without a device every control
// stays disabled and nothing is written.
//
// User-interface thread only.
#pragma once

#include "SornaZ12Cpl/LineInfoSlider.h"
#include "SornaZ12Cpl/LineMuteButton.h"
#include "SornaZ12Cpl/LineStrips.h"
#include "SornaZ12Cpl/PanelContext.h"
#include "platform/ui/framework/gdi_objects.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolComboBox.h"
#include "skin-kit/CoolPropertyPage.h"
#include "skin-kit/CoolStatic.h"

#include <array>
#include <cstdint>
#include <string>

class CSornaZ12PageMixer;

class CSornaZ12PageOutput : public CCoolPropertyPage {
public:
    static constexpr UINT IDD = 107;
    static constexpr int kFaders = 5; // lines 12..16
    static constexpr int kLinks = 2;
    static constexpr int kStripBoxes = 3;

    // Control identifiers of template 107.
    static constexpr int IDC_FADER = 1720;         // .. 1724
    static constexpr int IDC_MUTE = 1725;          // .. 1729
    static constexpr int IDC_LINK = 1730;          // .. 1731
    static constexpr int IDC_STRIP_BOX = 1732;     // .. 1734
    static constexpr int IDC_LEVEL_TEXT = 1735;    // .. 1739
    static constexpr int IDC_ROUTING = 1008;       // .. 1010, by destination
    static constexpr int IDC_ROUTING_LABEL = 1017; // .. 1019
    static constexpr int IDC_RATE = 1013;
    static constexpr int IDC_RATE_DISPLAY = 1056;
    static constexpr int IDC_INTERNAL = 1020;
    static constexpr int IDC_EXTERNAL = 1021;
    static constexpr int IDC_SYNC_LAMP = 2564;
    static constexpr int IDC_CLOCK_BOX = 1000;
    static constexpr int IDC_ROUTING_BOX = 1002;
    static constexpr int IDC_MISC_BOX = 1004;
    static constexpr int IDC_OUTPUT_BOX = 1007;
    static constexpr int IDC_SYNC_BOX = 1011;
    static constexpr int IDC_ASIO = 1064;
    static constexpr int IDC_COLORS = 1065;
    static constexpr int IDC_SCENES = 1068;
    static constexpr int IDC_HELP_LINE = 1070;
    static constexpr UINT IDB_SYNCED = 132;
    static constexpr UINT IDB_NOT_SYNCED = 133;
    // The lamp pictures' see-through colour: cyan.
    static constexpr COLORREF kLampKey = 0xFFFF00;

    static constexpr const wchar_t* kNoRate = L"------";
    static constexpr std::array<std::uint32_t, 6> kRates{32000, 44100, 48000, 88200, 96000, 192000};

    explicit CSornaZ12PageOutput(PanelContext& context);
    ~CSornaZ12PageOutput() override;

    // The sheet's mixer page, told when a change here restricts the mixer
    // and applied after this page when a scene is loaded. May stay null.
    void SetMixerPage(CSornaZ12PageMixer* mixer) { m_pMixerPage = mixer; }

    BOOL OnInitDialog() override;

    // Fills the lists and sets the texts in the user's language, then a full
    // refresh.
    void LocalizeAndFill();
    // Re-reads everything from the server; disables the page without a
    // device.
    void FullRefresh();
    // Re-reads the output lines 12..16.
    void RefreshLevels();
    // The server's stream-status and sync-status notifications.
    void OnStreamStatus(std::uint32_t streaming);
    void OnSyncStatus(std::uint32_t synced);
    // Every control that carries behaviour; disabling also disables the
    // External button and shows not synchronised. Enabling leaves External
    // to the stream state.
    void EnablePage(BOOL enable);
    // Writes the record's output lines and routing to the unit, then
    // refreshes (after a scene was loaded). Clock and rate are not written.
    void ApplySettings();
    // Remembers the two link buttons in the settings.
    void SaveLinkStates();

    // The handlers of the page's controls.
    void OnFaderMoved(int index);
    void OnMuteClicked(int index);
    void OnLinkClicked(int link);
    void OnRoutingChanged(int destination);
    void OnRateChanged();
    void OnInternalClicked();
    void OnExternalClicked();
    void OnAsioClicked();
    void OnScenesClicked();
    void OnColorsClicked();

    // The help line follows the mouse over the page's controls.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The path the ASIO button opens, "%CommonProgramFiles%" expanded.
    static std::wstring AsioPanelPath();

    CLineInfoSlider& Fader(int index) { return m_faders[index]; }
    CLineMuteButton& MuteButton(int index) { return m_muteButtons[index]; }
    CCoolButton& LinkButton(int link) { return m_linkButtons[link]; }
    CCoolStatic& LevelText(int index) { return m_levelTexts[index]; }
    CCoolComboBox& RoutingList(int destination) { return m_routingLists[destination]; }
    CCoolComboBox& RateList() { return m_rateList; }
    CCoolStatic& RateDisplay() { return m_rateDisplay; }
    CCoolButton& InternalButton() { return m_btnInternal; }
    CCoolButton& ExternalButton() { return m_btnExternal; }
    CCoolButton& ColorsButton() { return m_btnColors; }
    CCoolButton& ScenesButton() { return m_btnScenes; }
    CCoolStatic& HelpLine() { return m_helpLine; }
    bool ShowsSynced() const { return m_bShowsSynced; }
    COLORREF SyncLampKey() const { return m_syncLamp.m_crTransparent; }
    CWnd* FocusTarget() const { return m_pFocusTarget; }
    std::uint32_t Device() const { return m_device; }
    std::int32_t Streaming() const { return m_streaming; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT code, UINT position, CWnd* scrollBar) override;

    // The scenes dialog shown modally; its result.
    virtual INT_PTR RunScenesDialog();
    // The colour dialog of the hidden Colors button, for the sheet and its
    // pages.
    virtual void OpenColorDialog();

private:
    LineStrips::StripContext Strips();
    void ShowSynced(bool synced);
    void SelectByData(CCoolComboBox& list, std::uint32_t data);
    void FillRoutingLists();
    void FillRateList();
    void AfterClockChange();
    int FaderIndexOf(HWND window) const;

    PanelContext& m_context;
    CSornaZ12PageMixer* m_pMixerPage = nullptr;
    std::uint32_t m_device = 0;
    std::int32_t m_streaming = 0;
    CWnd* m_pFocusTarget = nullptr;
    bool m_bShowsSynced = false;
    LineStrips::LevelTable LevelTable{};

    std::array<CLineInfoSlider, kFaders> m_faders;
    std::array<CLineMuteButton, kFaders> m_muteButtons;
    std::array<CCoolStatic, kFaders> m_levelTexts;
    std::array<CCoolStatic, kStripBoxes> m_stripBoxes;
    std::array<CCoolButton, kLinks> m_linkButtons;
    std::array<CCoolComboBox, OutputId::Count> m_routingLists;
    std::array<CCoolStatic, OutputId::Count> m_routingLabels;
    CCoolComboBox m_rateList;
    CCoolStatic m_rateDisplay;
    CCoolButton m_btnInternal;
    CCoolButton m_btnExternal;
    CCoolStatic m_syncLamp;
    CCoolStatic m_boxClock;
    CCoolStatic m_boxRouting;
    CCoolStatic m_boxMisc;
    CCoolStatic m_boxOutput;
    CCoolStatic m_boxSync;
    CCoolButton m_btnAsio;
    CCoolButton m_btnColors;
    CCoolButton m_btnScenes;
    CCoolStatic m_helpLine;
    CBitmap m_bmpSynced;
    CBitmap m_bmpNotSynced;
};
