// The mixer page: six stereo strips (Analog In, Digital In, DAW In 1/2, 3/4,
// 5/6, Master), each with two faders, two level texts, two mute buttons and
// a link button, the analog input's mono switch and a help line. It reads
// the unit through the service client, writes every change at once and
// keeps the values in the panel's settings, which a scene stores.
//
// Which strips can be used depends on the sample rate, the clock source and
// what Digital Out carries; the output page calls in when those change.
//
// User-interface thread only.
#pragma once

#include "SornaZ12Cpl/LineInfoSlider.h"
#include "SornaZ12Cpl/LineMuteButton.h"
#include "SornaZ12Cpl/LineStrips.h"
#include "SornaZ12Cpl/PanelContext.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolPropertyPage.h"
#include "skin-kit/CoolStatic.h"

#include <array>
#include <cstdint>

class CSornaZ12PageMixer : public CCoolPropertyPage {
public:
    static constexpr UINT IDD = 102;
    static constexpr int kStrips = 6;
    static constexpr int kLines = 12;

    // Control identifiers of template 102.
    static constexpr int IDC_STRIP_BOX = 1600;  // .. 1605
    static constexpr int IDC_LEVEL_TEXT = 1664; // .. 1675
    static constexpr int IDC_FADER = 1680;      // .. 1691
    static constexpr int IDC_MUTE = 1696;       // .. 1707
    static constexpr int IDC_LINK = 1712;       // .. 1717
    static constexpr int IDC_MONO = 1718;
    static constexpr int IDC_MIXER_BOX = 1028;
    static constexpr int IDC_HELP_LINE = 1070;
    static constexpr int IDC_HIDDEN_BITMAP = 1085;

    // The strips whose controls are switched together.
    static constexpr int kDigitalInStrip = 1;
    static constexpr int kDawIn56Strip = 4;
    static constexpr int kGroupOfOneStrip = 8; // 2 faders, 2 mutes, 2 texts, box, link
    static constexpr int kHighRateGroup = 16;  // DAW In 1/2 and Master

    explicit CSornaZ12PageMixer(PanelContext& context);
    ~CSornaZ12PageMixer() override;

    BOOL OnInitDialog() override;

    // Strip titles, link and mute captions in the user's language, then a
    // full refresh.
    void Localize();
    // Reads everything from the unit and sets what can be used.
    void FullRefresh();
    // Every control of strips 0, 2, 3, 4 and 5, the mixer box and the mono
    // button; the Digital In strip is left alone.
    void EnableStrips(BOOL enable);
    void EnableControlList(BOOL enable, CWnd* const* list, int count);
    // Called when the user picks a Digital Out source: 1 for the non-audio
    // pass-through, which holds the DAW In 5/6 strip muted.
    void OnDigitalOutChanged(int forced);
    // Writes the settings' mixer lines and mono switch to the unit, then a
    // full refresh (a scene was loaded).
    void ApplySettings();
    // The six link states into the profile (when the sheet closes).
    void SaveLinkStates();

    // The handlers of the page's controls.
    void OnFaderMoved(int index);
    void OnMuteClicked(int index);
    void OnLinkClicked(int strip);
    void OnMonoClicked();

    // The help line follows the mouse over the page's controls.
    BOOL PreTranslateMessage(MSG* msg) override;

    // The Digital In strip's controls, which the output page switches with
    // the clock source.
    CWnd* const* DigitalInGroup() const { return digitalInGroup.data(); }
    CWnd* const* DawIn56Group() const { return dawIn56Group.data(); }
    CWnd* const* HighRateGroup() const { return highRateGroup.data(); }

    CLineInfoSlider& Fader(int index) { return faders[index]; }
    CLineMuteButton& MuteButton(int index) { return muteButtons[index]; }
    CCoolButton& LinkButton(int strip) { return linkButtons[strip]; }
    CCoolButton& MonoButton() { return monoButton; }
    CCoolStatic& LevelText(int index) { return levelTexts[index]; }
    CCoolStatic& StripBox(int strip) { return stripBoxes[strip]; }
    CCoolStatic& HelpLine() { return helpLine; }

    std::uint32_t Device() const { return device; }
    std::int32_t DeviceCount() const { return deviceCount; }
    std::int32_t DigitalOutForced() const { return digitalOutForced; }
    const LineStrips::LevelTable& Table() const { return LevelTable; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT code, UINT position, CWnd* scrollBar) override;

private:
    LineStrips::StripContext Strips();
    int FaderIndexOf(HWND window) const;

    PanelContext& context;
    ServiceClient* service = nullptr;
    std::uint32_t device = 0;
    std::int32_t deviceCount = 0;
    std::array<std::uint32_t, DeviceList::kCapacity> handles{};
    std::int32_t digitalOutForced = 0;
    LineStrips::LevelTable LevelTable{};

    std::array<CLineInfoSlider, kLines> faders;
    std::array<CLineMuteButton, kLines> muteButtons;
    std::array<CCoolStatic, kLines> levelTexts;
    std::array<CCoolStatic, kStrips> stripBoxes;
    std::array<CCoolButton, kStrips> linkButtons;
    CCoolButton monoButton;
    CCoolStatic mixerBox;
    CCoolStatic helpLine;

    std::array<CWnd*, kGroupOfOneStrip> digitalInGroup{};
    std::array<CWnd*, kGroupOfOneStrip> dawIn56Group{};
    std::array<CWnd*, kHighRateGroup> highRateGroup{};
};
