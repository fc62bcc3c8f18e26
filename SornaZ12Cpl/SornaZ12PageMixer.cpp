/*
 * Shows the unit's line levels, mutes, pair links and mono switch, and sends the user's changes
 * back to it. OnInitDialog wires the controls into left and right pairs, loads the saved link
 * states and ends in Localize, whose FullRefresh reads the unit and decides which strips are
 * enabled. User input arrives through OnCommand and OnVScroll, which turn a control into a line or
 * strip index and hand line and link changes to LineStrips with the context from Strips. A device
 * of 0 means none is chosen.
 */
#include "SornaZ12Cpl/SornaZ12PageMixer.h"

#include "desktop-utilities/QVLocalize.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/framework/win_app.h"

#include <algorithm>

namespace {

constexpr const wchar_t* kSection = L"Settings";
constexpr const wchar_t* kOldMuteLeft = L"OldMuteStateL";
constexpr const wchar_t* kOldMuteRight = L"OldMuteStateR";

// Strip titles in the user's language, left to right.
constexpr UINT kStripTitles[CSornaZ12PageMixer::kStrips] = {136, 137, 132, 133, 134, 160};
constexpr UINT kMuteCaption = 154; // "MUTE"
constexpr UINT kLinkCaption = 155; // "PAIR"

constexpr std::uint32_t kHighRate = 192000;
constexpr std::uint32_t kExternalClock = 1;
// The help line sits this much lower than the template puts it.
constexpr int kHelpLineDrop = 10;

std::wstring LinkEntry(int strip) {
    return zk3x::framework::FormatString(L"StereoLink %d", strip);
}

int ProfileInt(const wchar_t* entry, int defaultValue) {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? static_cast<int>(app->GetProfileInt(kSection, entry, defaultValue))
                          : defaultValue;
}

void WriteProfileInt(const wchar_t* entry, int value) {
    if (CWinApp* app = AfxGetApp())
        app->WriteProfileInt(kSection, entry, value);
}

int Checked(const CButton& button) {
    return button.GetCheck() == BST_CHECKED ? 1 : 0;
}

} // namespace

CSornaZ12PageMixer::CSornaZ12PageMixer(PanelContext& context)
    : CCoolPropertyPage(IDD), context(context) {
    // Each group: the strips' faders, mute buttons and level texts, then
    // their boxes and link buttons.
    auto fill = [this](CWnd** group, int strip) {
        const int left = 2 * strip;
        CWnd* controls[kGroupOfOneStrip] = {
            &faders[left],     &faders[left + 1],     &muteButtons[left], &muteButtons[left + 1],
            &levelTexts[left], &levelTexts[left + 1], &stripBoxes[strip], &linkButtons[strip]};
        std::copy(std::begin(controls), std::end(controls), group);
    };
    // The groups hold pointers to this page's own members, taken before any window exists.
    // EnableControlList therefore checks each window handle itself.
    fill(digitalInGroup.data(), kDigitalInStrip);
    fill(dawIn56Group.data(), kDawIn56Strip);
    fill(highRateGroup.data(), 2);
    fill(highRateGroup.data() + kGroupOfOneStrip, 5);
}

CSornaZ12PageMixer::~CSornaZ12PageMixer() = default;

void CSornaZ12PageMixer::DoDataExchange(CDataExchange* dx) {
    CCoolPropertyPage::DoDataExchange(dx);
    // Identifiers in the template must run on without gaps, since each control is found as base
    // plus index; OnCommand and OnVScroll rely on the same numbering.
    for (int i = 0; i < kLines; ++i) {
        DDX_Control(dx, IDC_FADER + i, faders[i]);
        DDX_Control(dx, IDC_MUTE + i, muteButtons[i]);
        DDX_Control(dx, IDC_LEVEL_TEXT + i, levelTexts[i]);
    }
    for (int k = 0; k < kStrips; ++k) {
        DDX_Control(dx, IDC_STRIP_BOX + k, stripBoxes[k]);
        DDX_Control(dx, IDC_LINK + k, linkButtons[k]);
    }
    DDX_Control(dx, IDC_MONO, monoButton);
    DDX_Control(dx, IDC_MIXER_BOX, mixerBox);
    DDX_Control(dx, IDC_HELP_LINE, helpLine);
}

BOOL CSornaZ12PageMixer::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();

    helpLine.SetLook(2);
    RECT help{};
    helpLine.GetWindowRect(&help);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&help), 2);
    helpLine.SetWindowPos(nullptr, help.left, help.top + kHelpLineDrop, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    service = &context.service;
    device = context.devices.currentDevice;

    for (int i = 0; i < kLines; ++i) {
        CLineInfoSlider& fader = faders[i];
        fader.SetRange(LineStrips::kMinPosition, LineStrips::kMaxPosition);
        fader.SetTicFreq(LineStrips::kTickFrequency);
        fader.m_pValueText = &levelTexts[i];
        fader.m_nLineID = static_cast<std::uint32_t>(i);
        // Flipping the lowest bit swaps left and right: 4 gives 5 and 5 gives 4.
        fader.m_pPartner = &faders[i ^ 1];
        muteButtons[i].m_nLineID = static_cast<std::uint32_t>(i);
        muteButtons[i].m_pPartner = &muteButtons[i ^ 1];
    }

    LevelTable = LineStrips::BuildLevelTable();

    for (int k = 0; k < kStrips; ++k) {
        // A pair without a saved entry starts linked. The state is copied to both faders and both
        // mute buttons because each carries its own link flag.
        const int state = ProfileInt(LinkEntry(k).c_str(), 1);
        linkButtons[k].SetCheck(state);
        faders[2 * k].m_nLinked = faders[2 * k + 1].m_nLinked = state;
        muteButtons[2 * k].m_nLinked = muteButtons[2 * k + 1].m_nLinked = state;
    }

    // Has to come last: it ends in FullRefresh, which uses the device and the level table set
    // above.
    Localize();
    return TRUE;
}

void CSornaZ12PageMixer::Localize() {
    SetWindowText(L"");
    mixerBox.SetWindowText(L"");
    CQVLocalize& texts = context.texts;
    const std::wstring mute = texts.GetString(kMuteCaption);
    const std::wstring link = texts.GetString(kLinkCaption);
    for (int k = 0; k < kStrips; ++k) {
        stripBoxes[k].SetWindowText(texts.GetString(kStripTitles[k]).c_str());
        linkButtons[k].SetWindowText(link.c_str());
        muteButtons[2 * k].SetWindowText(mute.c_str());
        muteButtons[2 * k + 1].SetWindowText(mute.c_str());
    }
    Invalidate(TRUE);
    FullRefresh();
}

// Dereferences service, so OnInitDialog, FullRefresh or ApplySettings must have set it first.
LineStrips::StripContext CSornaZ12PageMixer::Strips() {
    return {*service, context.settings, device, LevelTable, true};
}

// Reads the unit's state back into the controls. The strips are disabled first, so an early return
// for no device leaves them greyed; later steps narrow what the general enable allowed, so their
// order matters.
void CSornaZ12PageMixer::FullRefresh() {
    // Before the sheet first shows the page there is nothing to fill; its
    // initialisation refreshes.
    if (m_hWnd == nullptr)
        return;
    if (service == nullptr)
        service = &context.service;
    EnableStrips(FALSE);
    EnableControlList(FALSE, digitalInGroup.data(), kGroupOfOneStrip);

    deviceCount = static_cast<std::int32_t>(service->GetNumDevices());
    if (deviceCount == 0)
        return;
    device = context.devices.currentDevice;
    if (device == 0)
        return;
    EnableStrips(TRUE);

    // The list has room for four devices; the panel controls the first.
    const int listed = std::min<std::int32_t>(deviceCount, DeviceList::kCapacity);
    for (int i = 0; i < listed; ++i) {
        handles[i] = service->GetHandle(static_cast<std::uint32_t>(i));
        service->GetFamilyID(handles[i]);
    }

    const LineStrips::StripContext strips = Strips();
    for (int i = 0; i < kLines; ++i)
        LineStrips::ReadBack(strips, faders[i], muteButtons[i]);

    const int mono = service->SR12AnalogMono(device) != 0 ? 1 : 0;
    monoButton.SetCheck(mono);
    context.settings.analogMono = mono;

    // While the digital output's source is NonAudio this strip is locked, and digitalOutForced
    // records it so that a later OnDigitalOutChanged(0) unlocks it and restores the stored mutes.
    if (service->SourceForOutXX(device, OutputId::DigitalOut) == SourceCode::NonAudio) {
        EnableControlList(FALSE, dawIn56Group.data(), kGroupOfOneStrip);
        digitalOutForced = 1;
    }

    // At 192000 Hz the strips, the mixer box and the mono button go off, then the controls of
    // strips 2 and 5 come back on.
    if (service->SampleRate() == kHighRate) {
        EnableStrips(FALSE);
        EnableControlList(FALSE, digitalInGroup.data(), kGroupOfOneStrip);
        EnableControlList(TRUE, highRateGroup.data(), kHighRateGroup);
    }

    // Runs last, so the clock source decides the digital-in strip whichever way the steps above
    // left it.
    EnableControlList(service->ClockSource(device) == kExternalClock ? TRUE : FALSE,
                      digitalInGroup.data(), kGroupOfOneStrip);
}

// Leaves the digital-in strip alone, since its state depends on the clock source; FullRefresh sets
// that group itself.
void CSornaZ12PageMixer::EnableStrips(BOOL enable) {
    for (int k = 0; k < kStrips; ++k) {
        if (k == kDigitalInStrip)
            continue;
        CWnd* controls[] = {&faders[2 * k],          &faders[2 * k + 1], &muteButtons[2 * k],
                            &muteButtons[2 * k + 1], &levelTexts[2 * k], &levelTexts[2 * k + 1],
                            &stripBoxes[k],          &linkButtons[k]};
        EnableControlList(enable, controls, kGroupOfOneStrip);
    }
    CWnd* rest[] = {&mixerBox, &monoButton};
    EnableControlList(enable, rest, 2);
}

void CSornaZ12PageMixer::EnableControlList(BOOL enable, CWnd* const* list, int count) {
    if (list == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        if (list[i] != nullptr && list[i]->m_hWnd != nullptr)
            list[i]->EnableWindow(enable);
}

// Locks the strip muted when forced, or gives back the mutes held before. Starting from left 0 and
// right 1, forcing checks both and stores 0 and 1; the release reads 0 and 1 back, sets the
// buttons and unlocks the strip. A release without an earlier force leaves the buttons as they
// are.
void CSornaZ12PageMixer::OnDigitalOutChanged(int forced) {
    CLineMuteButton& left = muteButtons[LineId::DawIn56L];
    CLineMuteButton& right = muteButtons[LineId::DawIn56L + 1];
    int l = Checked(left);
    int r = Checked(right);
    if (forced) {
        left.SetCheck(BST_CHECKED);
        right.SetCheck(BST_CHECKED);
        EnableControlList(FALSE, dawIn56Group.data(), kGroupOfOneStrip);
        digitalOutForced = 1;
    } else if (digitalOutForced) {
        l = ProfileInt(kOldMuteLeft, 0);
        left.SetCheck(l);
        r = ProfileInt(kOldMuteRight, 0);
        right.SetCheck(r);
        EnableControlList(TRUE, dawIn56Group.data(), kGroupOfOneStrip);
        digitalOutForced = 0;
    }
    // SetCheck sends no click notification, so the handlers are called by hand to pass the new
    // states on.
    OnMuteClicked(LineId::DawIn56L);
    OnMuteClicked(LineId::DawIn56L + 1);
    // What the strip showed before this change: choosing the pass-through
    // while it is in force stores the held (muted) states.
    WriteProfileInt(kOldMuteLeft, l);
    WriteProfileInt(kOldMuteRight, r);
}

// Pushes the recorded levels, mutes and mono state to the unit, then refreshes so the controls
// show what the unit holds. Without a device nothing is written, but the refresh is still called.
void CSornaZ12PageMixer::ApplySettings() {
    if (service == nullptr)
        service = &context.service;
    const PanelSettings& settings = context.settings;
    if (device != 0) {
        for (std::uint32_t line = 0; line < kLines; ++line) {
            service->SetLevel(device, line, settings.levels[line]);
            service->SetMute(device, line, static_cast<std::int8_t>(settings.mutes[line]));
        }
        service->SetSR12AnalogMono(device, static_cast<std::uint32_t>(settings.analogMono));
    }
    FullRefresh();
}

void CSornaZ12PageMixer::SaveLinkStates() {
    // Without its window the buttons would read unchecked and every pair
    // would start unlinked next time.
    if (m_hWnd == nullptr)
        return;
    for (int k = 0; k < kStrips; ++k)
        WriteProfileInt(LinkEntry(k).c_str(), Checked(linkButtons[k]));
}

void CSornaZ12PageMixer::OnFaderMoved(int index) {
    if (index < 0 || index >= kLines)
        return;
    LineStrips::OnFaderMoved(Strips(), faders[index]);
}

void CSornaZ12PageMixer::OnMuteClicked(int index) {
    if (index < 0 || index >= kLines)
        return;
    LineStrips::OnMuteClicked(Strips(), muteButtons[index]);
}

void CSornaZ12PageMixer::OnLinkClicked(int strip) {
    if (strip < 0 || strip >= kStrips)
        return;
    LineStrips::OnLinkClicked(Strips(), Checked(linkButtons[strip]), faders[2 * strip],
                              faders[2 * strip + 1], muteButtons[2 * strip],
                              muteButtons[2 * strip + 1]);
}

void CSornaZ12PageMixer::OnMonoClicked() {
    const int state = Checked(monoButton);
    if (device == 0)
        return;
    // The record follows the call: if the server fails it, the exception leaves the old value in
    // the settings.
    service->SetSR12AnalogMono(device, static_cast<std::uint32_t>(state));
    context.settings.analogMono = state;
}

BOOL CSornaZ12PageMixer::PreTranslateMessage(MSG* msg) {
    // The identifier of the control under the mouse doubles as the number of its help string. A
    // window without an identifier gives an empty text, which clears the line.
    if (msg != nullptr && msg->message == WM_MOUSEMOVE && helpLine.m_hWnd != nullptr) {
        std::wstring text;
        const int id = msg->hwnd != nullptr ? ::GetDlgCtrlID(msg->hwnd) : 0;
        // The string table's text as it stands: help stays in English.
        if (id != 0)
            text = zk3x::framework::LoadResourceString(static_cast<UINT>(id));
        // Mouse moves come in quick succession, so the text is set again just when it changes.
        if (helpLine.GetWindowText() != text)
            helpLine.SetWindowText(text.c_str());
    }
    return CCoolPropertyPage::PreTranslateMessage(msg);
}

BOOL CSornaZ12PageMixer::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        if (id >= IDC_MUTE && id < IDC_MUTE + kLines) {
            OnMuteClicked(id - IDC_MUTE);
            return TRUE;
        }
        if (id >= IDC_LINK && id < IDC_LINK + kStrips) {
            OnLinkClicked(id - IDC_LINK);
            return TRUE;
        }
        if (id == IDC_MONO) {
            OnMonoClicked();
            return TRUE;
        }
    }
    return CCoolPropertyPage::OnCommand(wParam, lParam);
}

int CSornaZ12PageMixer::FaderIndexOf(HWND window) const {
    // A null window would match the first fader that has no window yet, so it's refused.
    if (window == nullptr)
        return -1;
    for (int i = 0; i < kLines; ++i)
        if (faders[i].m_hWnd == window)
            return i;
    return -1;
}

void CSornaZ12PageMixer::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
    // Every notification writes, whatever its code: a drag writes all the
    // way, and so does the end of it.
    if (scrollBar != nullptr) {
        const int index = FaderIndexOf(scrollBar->m_hWnd);
        // The handle finds the fader and the identifier confirms it; other scroll bars go to the
        // base class alone.
        if (index >= 0 && faders[index].GetDlgCtrlID() == IDC_FADER + index)
            OnFaderMoved(index);
    }
    CCoolPropertyPage::OnVScroll(code, position, scrollBar);
}
