#include "SornaZ12Cpl/SornaZ12PageOutput.h"

#include "SornaZ12Cpl/DlgScenes.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/environment.h"
#include "platform/base/wide_string.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/shell/shell_execute.h"
#include "skin-kit/colors/CoolColorDialog.h"

#include <cstdio>

namespace {

constexpr const wchar_t* kSettings = L"Settings";
constexpr int kHelpLineLook = 2;
constexpr int kHelpLineDrop = 10;
constexpr int kScenesShift = 20;
// ExpandEnvironmentStrings' buffer for the common program files folder.
constexpr DWORD kPathCapacity = 264;

struct RoutingItem {
    UINT text;
    std::uint32_t source;
};

constexpr std::array<RoutingItem, 5> kAnalogSources{{{132, SourceCode::DawIn12},
                                                     {133, SourceCode::DawIn34},
                                                     {136, SourceCode::AnalogIn},
                                                     {137, SourceCode::DigitalIn},
                                                     {135, SourceCode::DigitalMixer}}};
constexpr std::array<RoutingItem, 7> kDigitalSources{{{132, SourceCode::DawIn12},
                                                      {133, SourceCode::DawIn34},
                                                      {134, SourceCode::DawIn56},
                                                      {136, SourceCode::AnalogIn},
                                                      {137, SourceCode::DigitalIn},
                                                      {135, SourceCode::DigitalMixer},
                                                      {166, SourceCode::NonAudio}}};

constexpr UINT IDS_ANALOG_OUT_12 = 138;
constexpr UINT IDS_ANALOG_OUT_34 = 139;
constexpr UINT IDS_DIGITAL_OUT = 140;
constexpr UINT IDS_INTERNAL = 146;
constexpr UINT IDS_EXTERNAL = 147;
constexpr UINT IDS_COLORS = 150;
constexpr UINT IDS_SCENES = 151;
constexpr UINT IDS_MUTE = 154;
constexpr UINT IDS_PAIR = 155;
constexpr UINT IDS_ROUTING = 156;
constexpr UINT IDS_MASTER_CLOCK = 158;

std::wstring LinkEntry(int link) {
    return zk3x::framework::FormatString(L"StereoLinkOut %d", link);
}

std::wstring RateText(std::uint32_t rate) {
    return zk3x::framework::FormatString(L"%dHz", static_cast<int>(rate));
}

void Enable(CWnd& control, BOOL enable) {
    if (control.m_hWnd != nullptr)
        control.EnableWindow(enable);
}

} // namespace

CSornaZ12PageOutput::CSornaZ12PageOutput(PanelContext& context)
    : CCoolPropertyPage(IDD), m_context(context) {}

CSornaZ12PageOutput::~CSornaZ12PageOutput() = default;

void CSornaZ12PageOutput::DoDataExchange(CDataExchange* dx) {
    CCoolPropertyPage::DoDataExchange(dx);
    for (int i = 0; i < kFaders; ++i) {
        DDX_Control(dx, IDC_FADER + i, m_faders[i]);
        DDX_Control(dx, IDC_MUTE + i, m_muteButtons[i]);
        DDX_Control(dx, IDC_LEVEL_TEXT + i, m_levelTexts[i]);
    }
    for (int k = 0; k < kStripBoxes; ++k)
        DDX_Control(dx, IDC_STRIP_BOX + k, m_stripBoxes[k]);
    for (int k = 0; k < kLinks; ++k)
        DDX_Control(dx, IDC_LINK + k, m_linkButtons[k]);
    for (int d = 0; d < static_cast<int>(OutputId::Count); ++d) {
        DDX_Control(dx, IDC_ROUTING + d, m_routingLists[d]);
        DDX_Control(dx, IDC_ROUTING_LABEL + d, m_routingLabels[d]);
    }
    DDX_Control(dx, IDC_RATE, m_rateList);
    DDX_Control(dx, IDC_RATE_DISPLAY, m_rateDisplay);
    DDX_Control(dx, IDC_INTERNAL, m_btnInternal);
    DDX_Control(dx, IDC_EXTERNAL, m_btnExternal);
    DDX_Control(dx, IDC_SYNC_LAMP, m_syncLamp);
    DDX_Control(dx, IDC_CLOCK_BOX, m_boxClock);
    DDX_Control(dx, IDC_ROUTING_BOX, m_boxRouting);
    DDX_Control(dx, IDC_MISC_BOX, m_boxMisc);
    DDX_Control(dx, IDC_OUTPUT_BOX, m_boxOutput);
    DDX_Control(dx, IDC_SYNC_BOX, m_boxSync);
    DDX_Control(dx, IDC_ASIO, m_btnAsio);
    DDX_Control(dx, IDC_COLORS, m_btnColors);
    DDX_Control(dx, IDC_SCENES, m_btnScenes);
    DDX_Control(dx, IDC_HELP_LINE, m_helpLine);
}

BOOL CSornaZ12PageOutput::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();

    m_helpLine.SetLook(kHelpLineLook);
    RECT rect{};
    m_helpLine.GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_helpLine.MoveWindow(rect.left, rect.top + kHelpLineDrop, rect.right - rect.left,
                          rect.bottom - rect.top);

    m_btnColors.ShowWindow(SW_HIDE);
    m_btnScenes.GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_btnScenes.MoveWindow(rect.left - kScenesShift, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top);

    m_device = m_context.devices.currentDevice;

    for (int i = 0; i < kFaders; ++i) {
        CLineInfoSlider& fader = m_faders[i];
        fader.SetRange(LineStrips::kMinPosition, LineStrips::kMaxPosition, TRUE);
        fader.SetTicFreq(LineStrips::kTickFrequency);
        fader.m_pValueText = &m_levelTexts[i];
        fader.m_nLineID = LineId::Output1 + static_cast<std::uint32_t>(i);
        m_muteButtons[i].m_nLineID = fader.m_nLineID;
    }
    for (int k = 0; k < kLinks; ++k) {
        m_faders[2 * k].m_pPartner = &m_faders[2 * k + 1];
        m_faders[2 * k + 1].m_pPartner = &m_faders[2 * k];
        m_muteButtons[2 * k].m_pPartner = &m_muteButtons[2 * k + 1];
        m_muteButtons[2 * k + 1].m_pPartner = &m_muteButtons[2 * k];
    }

    LevelTable = LineStrips::BuildLevelTable();

    m_bmpSynced.LoadBitmap(IDB_SYNCED);
    m_bmpNotSynced.LoadBitmap(IDB_NOT_SYNCED);
    m_syncLamp.m_crTransparent = kLampKey;
    ShowSynced(false);

    CWinApp* app = AfxGetApp();
    for (int k = 0; k < kLinks; ++k) {
        const std::wstring entry = LinkEntry(k);
        const int state =
            app != nullptr ? static_cast<int>(app->GetProfileInt(kSettings, entry.c_str(), 1)) : 1;
        m_linkButtons[k].SetCheck(state != 0 ? BST_CHECKED : BST_UNCHECKED);
        const std::int32_t linked = state != 0 ? 1 : 0;
        m_faders[2 * k].m_nLinked = m_faders[2 * k + 1].m_nLinked = linked;
        m_muteButtons[2 * k].m_nLinked = m_muteButtons[2 * k + 1].m_nLinked = linked;
    }

    LocalizeAndFill();
    return TRUE;
}

void CSornaZ12PageOutput::FillRoutingLists() {
    CQVLocalize& texts = m_context.texts;
    for (int d = 0; d < static_cast<int>(OutputId::Count); ++d) {
        CCoolComboBox& list = m_routingLists[d];
        const bool digital = d == static_cast<int>(OutputId::DigitalOut);
        const RoutingItem* items = digital ? kDigitalSources.data() : kAnalogSources.data();
        const std::size_t count = digital ? kDigitalSources.size() : kAnalogSources.size();
        for (std::size_t i = 0; i < count; ++i) {
            const int at = list.AddString(texts.GetString(items[i].text).c_str());
            if (at >= 0)
                list.SetItemData(at, items[i].source);
        }
    }
}

void CSornaZ12PageOutput::FillRateList() {
    for (const std::uint32_t rate : kRates) {
        const int at = m_rateList.AddString(RateText(rate).c_str());
        if (at >= 0)
            m_rateList.SetItemData(at, rate);
    }
}

void CSornaZ12PageOutput::LocalizeAndFill() {
    for (CCoolComboBox& list : m_routingLists)
        list.ResetContent();
    m_rateList.ResetContent();
    FillRoutingLists();

    CQVLocalize& texts = m_context.texts;
    const std::wstring mute = texts.GetString(IDS_MUTE);
    const std::wstring pair = texts.GetString(IDS_PAIR);
    for (int i = 0; i < 2 * kLinks; ++i)
        m_muteButtons[i].SetWindowText(mute.c_str());
    for (CCoolButton& link : m_linkButtons)
        link.SetWindowText(pair.c_str());
    m_stripBoxes[0].SetWindowText(texts.GetString(IDS_ANALOG_OUT_12).c_str());
    m_stripBoxes[1].SetWindowText(texts.GetString(IDS_ANALOG_OUT_34).c_str());

    FillRateList();

    m_boxClock.SetWindowText(texts.GetString(IDS_MASTER_CLOCK).c_str());
    m_boxRouting.SetWindowText(texts.GetString(IDS_ROUTING).c_str());
    m_boxOutput.SetWindowText(L"OUTPUT");
    m_boxMisc.SetWindowText(L"MISC.");
    m_boxSync.SetWindowText(L"SYNC");
    m_btnInternal.SetWindowText(texts.GetString(IDS_INTERNAL).c_str());
    m_btnExternal.SetWindowText(texts.GetString(IDS_EXTERNAL).c_str());
    m_btnColors.SetWindowText(texts.GetString(IDS_COLORS).c_str());
    m_btnScenes.SetWindowText(texts.GetString(IDS_SCENES).c_str());
    m_routingLabels[0].SetWindowText(texts.GetString(IDS_ANALOG_OUT_12).c_str());
    m_routingLabels[1].SetWindowText(texts.GetString(IDS_ANALOG_OUT_34).c_str());
    m_routingLabels[2].SetWindowText(texts.GetString(IDS_DIGITAL_OUT).c_str());

    Invalidate(TRUE);
    FullRefresh();
}

LineStrips::StripContext CSornaZ12PageOutput::Strips() {
    return {m_context.service, m_context.settings, m_device, LevelTable, false};
}

void CSornaZ12PageOutput::ShowSynced(bool synced) {
    m_bShowsSynced = synced;
    if (m_syncLamp.m_hWnd == nullptr)
        return;
    m_syncLamp.SetBitmap(synced ? static_cast<HBITMAP>(m_bmpSynced)
                                : static_cast<HBITMAP>(m_bmpNotSynced));
}

void CSornaZ12PageOutput::SelectByData(CCoolComboBox& list, std::uint32_t data) {
    for (int i = 0, n = list.GetCount(); i < n; ++i) {
        if (static_cast<std::uint32_t>(list.GetItemData(i)) == data) {
            list.SetCurSel(i);
            return;
        }
    }
}

void CSornaZ12PageOutput::EnablePage(BOOL enable) {
    for (CWnd* control : std::initializer_list<CWnd*>{
             &m_boxClock, &m_boxRouting, &m_boxMisc, &m_boxOutput, &m_boxSync, &m_btnInternal,
             &m_rateDisplay, &m_rateList, &m_helpLine, &m_btnAsio, &m_btnScenes, &m_btnColors,
             &m_syncLamp})
        Enable(*control, enable);
    for (int d = 0; d < static_cast<int>(OutputId::Count); ++d) {
        Enable(m_routingLabels[d], enable);
        Enable(m_routingLists[d], enable);
    }
    for (int i = 0; i < kFaders; ++i) {
        Enable(m_faders[i], enable);
        Enable(m_muteButtons[i], enable);
        Enable(m_levelTexts[i], enable);
    }
    for (CCoolStatic& box : m_stripBoxes)
        Enable(box, enable);
    for (CCoolButton& link : m_linkButtons)
        Enable(link, enable);
    if (!enable) {
        Enable(m_btnExternal, FALSE);
        ShowSynced(false);
    }
}

void CSornaZ12PageOutput::FullRefresh() {
    EnablePage(FALSE);
    ServiceClient& service = m_context.service;
    if (service.GetNumDevices() == 0)
        return;
    m_device = m_context.devices.currentDevice;
    if (m_device == 0) {
        RefreshLevels();
        return;
    }
    EnablePage(TRUE);

    PanelSettings& settings = m_context.settings;
    for (std::uint32_t d = 0; d < OutputId::Count; ++d) {
        const std::uint32_t source = service.SourceForOutXX(m_device, d);
        SelectByData(m_routingLists[d], source);
        settings.routing[d] = source;
    }

    const std::uint32_t rate = service.SampleRate();
    settings.sampleRate = rate;
    SelectByData(m_rateList, rate);

    m_streaming = service.GetStreamstate(m_device);
    Enable(m_btnExternal, m_streaming != 0);

    const std::uint32_t clock = service.ClockSource(m_device);
    m_btnInternal.SetCheck(BST_UNCHECKED);
    m_btnExternal.SetCheck(BST_UNCHECKED);
    std::wstring display;
    if (clock != 1) {
        Enable(m_rateList, TRUE);
        m_btnInternal.SetCheck(BST_CHECKED);
        display = kNoRate;
    } else {
        m_btnExternal.SetCheck(BST_CHECKED);
        Enable(m_rateList, FALSE);
        display = RateText(rate);
    }
    settings.clockSource = static_cast<std::int32_t>(clock);
    m_rateDisplay.SetWindowText(display.c_str());

    ShowSynced(service.GetSyncState(m_context.devices.currentDevice) != 0);

    if (m_pFocusTarget != nullptr && m_pFocusTarget->m_hWnd != nullptr)
        m_pFocusTarget->SetFocus();

    RefreshLevels();
}

void CSornaZ12PageOutput::RefreshLevels() {
    if (m_device == 0)
        return;
    const LineStrips::StripContext strips = Strips();
    for (int i = 0; i < kFaders; ++i)
        LineStrips::ReadBack(strips, m_faders[i], m_muteButtons[i]);
}

void CSornaZ12PageOutput::OnStreamStatus(std::uint32_t streaming) {
    m_streaming = static_cast<std::int32_t>(streaming);
    if (m_context.settings.clockSource != 0) {
        const std::wstring display =
            streaming != 0 ? RateText(m_context.settings.sampleRate) : std::wstring(kNoRate);
        m_rateDisplay.SetWindowText(display.c_str());
    } else {
        Enable(m_btnExternal, streaming != 0);
    }
}

void CSornaZ12PageOutput::OnSyncStatus(std::uint32_t synced) {
    ShowSynced(synced != 0);
}

void CSornaZ12PageOutput::OnFaderMoved(int index) {
    LineStrips::OnFaderMoved(Strips(), m_faders[index]);
}

void CSornaZ12PageOutput::OnMuteClicked(int index) {
    LineStrips::OnMuteClicked(Strips(), m_muteButtons[index]);
}

void CSornaZ12PageOutput::OnLinkClicked(int link) {
    const BOOL linked = m_linkButtons[link].GetCheck() == BST_CHECKED;
    LineStrips::OnLinkClicked(Strips(), linked, m_faders[2 * link], m_faders[2 * link + 1],
                              m_muteButtons[2 * link], m_muteButtons[2 * link + 1]);
}

void CSornaZ12PageOutput::OnRoutingChanged(int destination) {
    if (m_device == 0)
        return;
    CCoolComboBox& list = m_routingLists[destination];
    const int selected = list.GetCurSel();
    if (selected < 0)
        return;
    const auto source = static_cast<std::uint32_t>(list.GetItemData(selected));
    if (destination == static_cast<int>(OutputId::DigitalOut) && m_pMixerPage != nullptr)
        m_pMixerPage->OnDigitalOutChanged(source == SourceCode::NonAudio ? 1 : 0);
    m_context.service.SetSourceForOutXX(m_device, static_cast<std::uint32_t>(destination), source);
    m_context.settings.routing[destination] = source;
}

void CSornaZ12PageOutput::OnRateChanged() {
    if (m_device != 0) {
        const int selected = m_rateList.GetCurSel();
        const auto rate =
            selected >= 0 ? static_cast<std::uint32_t>(m_rateList.GetItemData(selected)) : 0u;
        if (selected >= 0 && rate != m_context.settings.sampleRate) {
            m_context.service.SetSampleRate(rate);
            m_context.settings.sampleRate = rate;
            // Back with the refresh that the server's notification causes.
            EnablePage(FALSE);
        }
    }
    m_pFocusTarget = &m_rateList;
}

void CSornaZ12PageOutput::OnInternalClicked() {
    if (m_device == 0 || m_context.settings.clockSource == 0)
        return;
    m_context.service.SetClockSource(m_device, 0);
    if (m_streaming == 0)
        m_context.service.ForceSampleRate(m_context.settings.sampleRate);
    m_context.settings.clockSource = 0;
    Enable(m_rateList, TRUE);
    m_pFocusTarget = &m_btnInternal;
    AfterClockChange();
}

void CSornaZ12PageOutput::OnExternalClicked() {
    if (m_device == 0 || m_context.settings.clockSource == 1)
        return;
    m_context.service.SetClockSource(m_device, 1);
    Enable(m_rateList, FALSE);
    m_context.settings.clockSource = 1;
    m_pFocusTarget = &m_btnExternal;
    AfterClockChange();
}

void CSornaZ12PageOutput::AfterClockChange() {
    // Both pages come back with the full refresh the server's notification
    // brings.
    EnablePage(FALSE);
    if (m_pMixerPage != nullptr) {
        m_pMixerPage->EnableStrips(FALSE);
        m_pMixerPage->EnableControlList(FALSE, m_pMixerPage->DigitalInGroup(),
                                        CSornaZ12PageMixer::kGroupOfOneStrip);
    }
    Enable(m_btnInternal, TRUE);
    Enable(m_btnExternal, TRUE);
}

std::wstring CSornaZ12PageOutput::AsioPanelPath() {
    wchar_t folder[kPathCapacity] = L"";
    const DWORD needed =
        ::ExpandEnvironmentStringsW(L"%CommonProgramFiles%", folder, kPathCapacity);
    if (needed == 0 || needed > kPathCapacity)
        folder[0] = L'\0';
    return zk3x::framework::FormatString(L"%s\\KORVEL\\ZK3X\\common\\%s", folder, L"ZK3XAsio.exe");
}

void CSornaZ12PageOutput::OnAsioClicked() {
    const std::wstring path = AsioPanelPath();
    const HINSTANCE result =
        ::ShellExecuteW(m_hWnd, L"open", path.c_str(), L"-SORNA12", nullptr, SW_SHOWNORMAL);
    const auto code = reinterpret_cast<INT_PTR>(result);
    if (code <= 32)
        std::fprintf(stderr, "ZK32CP: the ASIO panel %s could not be started (error %d)\n",
                     zk3x::base::ToUtf8(path).c_str(), static_cast<int>(code));
}

INT_PTR CSornaZ12PageOutput::RunScenesDialog() {
    CDlgScenes dialog(m_context, this);
    return dialog.DoModal();
}

void CSornaZ12PageOutput::OnScenesClicked() {
    const INT_PTR result = RunScenesDialog();
    if (result == CDlgScenes::kSaved) {
        m_context.service.StoreMixerSettings(m_device);
    } else if (result == CDlgScenes::kLoaded) {
        ApplySettings();
        if (m_pMixerPage != nullptr)
            m_pMixerPage->ApplySettings();
        m_context.service.StoreMixerSettings(m_device);
    }
}

void CSornaZ12PageOutput::OnColorsClicked() {
    OpenColorDialog();
}

void CSornaZ12PageOutput::OpenColorDialog() {
    CWnd* sheet = GetParent();
    zk3x::skin::colors::EditColors(sheet != nullptr ? sheet->m_hWnd : m_hWnd);
}

void CSornaZ12PageOutput::ApplySettings() {
    if (m_device != 0) {
        const PanelSettings& settings = m_context.settings;
        for (int i = 0; i < kFaders; ++i) {
            const std::uint32_t line = m_faders[i].m_nLineID;
            m_context.service.SetLevel(m_device, line, settings.levels[line]);
            const std::uint32_t muteLine = m_muteButtons[i].m_nLineID;
            m_context.service.SetMute(m_device, muteLine,
                                      static_cast<std::int8_t>(settings.mutes[muteLine]));
        }
        for (std::uint32_t d = 0; d < OutputId::Count; ++d)
            m_context.service.SetSourceForOutXX(m_device, d, settings.routing[d]);
    }
    FullRefresh();
}

void CSornaZ12PageOutput::SaveLinkStates() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int k = 0; k < kLinks; ++k) {
        const std::wstring entry = LinkEntry(k);
        app->WriteProfileInt(kSettings, entry.c_str(),
                             m_linkButtons[k].GetCheck() == BST_CHECKED ? 1 : 0);
    }
}

int CSornaZ12PageOutput::FaderIndexOf(HWND window) const {
    for (int i = 0; i < kFaders; ++i)
        if (window != nullptr && m_faders[i].m_hWnd == window)
            return i;
    return -1;
}

void CSornaZ12PageOutput::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
    const int index = FaderIndexOf(scrollBar != nullptr ? scrollBar->m_hWnd : nullptr);
    if (index >= 0)
        OnFaderMoved(index);
    CCoolPropertyPage::OnVScroll(code, position, scrollBar);
}

BOOL CSornaZ12PageOutput::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (code == CBN_SELCHANGE) {
        if (id >= IDC_ROUTING && id < IDC_ROUTING + static_cast<int>(OutputId::Count)) {
            OnRoutingChanged(id - IDC_ROUTING);
            return TRUE;
        }
        if (id == IDC_RATE) {
            OnRateChanged();
            return TRUE;
        }
    }
    if (code == BN_CLICKED) {
        if (id >= IDC_MUTE && id < IDC_MUTE + kFaders) {
            OnMuteClicked(id - IDC_MUTE);
            return TRUE;
        }
        if (id >= IDC_LINK && id < IDC_LINK + kLinks) {
            OnLinkClicked(id - IDC_LINK);
            return TRUE;
        }
        switch (id) {
        case IDC_INTERNAL:
            OnInternalClicked();
            return TRUE;
        case IDC_EXTERNAL:
            OnExternalClicked();
            return TRUE;
        case IDC_ASIO:
            OnAsioClicked();
            return TRUE;
        case IDC_COLORS:
            OnColorsClicked();
            return TRUE;
        case IDC_SCENES:
            OnScenesClicked();
            return TRUE;
        default:
            break;
        }
    }
    return CCoolPropertyPage::OnCommand(wParam, lParam);
}

BOOL CSornaZ12PageOutput::PreTranslateMessage(MSG* msg) {
    if (msg != nullptr && msg->message == WM_MOUSEMOVE && m_helpLine.m_hWnd != nullptr) {
        const int id = msg->hwnd != nullptr ? ::GetDlgCtrlID(msg->hwnd) : 0;
        const std::wstring text =
            id != 0 ? zk3x::framework::LoadResourceString(static_cast<UINT>(id)) : std::wstring();
        if (m_helpLine.GetWindowText() != text)
            m_helpLine.SetWindowText(text.c_str());
    }
    return CCoolPropertyPage::PreTranslateMessage(msg);
}
