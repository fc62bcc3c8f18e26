#include "SornaZ12Cpl/SornaZ12PageMixer.h"

CSornaZ12PageMixer::CSornaZ12PageMixer(PanelContext& context)
    : CCoolPropertyPage(IDD), context(context) {}

CSornaZ12PageMixer::~CSornaZ12PageMixer() = default;

void CSornaZ12PageMixer::DoDataExchange(CDataExchange* dx) {
    CCoolPropertyPage::DoDataExchange(dx);
}

BOOL CSornaZ12PageMixer::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    return TRUE;
}

LineStrips::StripContext CSornaZ12PageMixer::Strips() {
    return {context.service, context.settings, device, LevelTable, true};
}

int CSornaZ12PageMixer::FaderIndexOf(HWND) const {
    return -1;
}

void CSornaZ12PageMixer::Localize() {}
void CSornaZ12PageMixer::FullRefresh() {}
void CSornaZ12PageMixer::EnableStrips(BOOL) {}
void CSornaZ12PageMixer::EnableControlList(BOOL enable, CWnd* const* list, int count) {
    for (int i = 0; i < count; ++i)
        if (list[i] != nullptr && list[i]->m_hWnd != nullptr)
            list[i]->EnableWindow(enable);
}
void CSornaZ12PageMixer::OnDigitalOutChanged(int) {}
void CSornaZ12PageMixer::ApplySettings() {}
void CSornaZ12PageMixer::SaveLinkStates() {}
void CSornaZ12PageMixer::OnFaderMoved(int) {}
void CSornaZ12PageMixer::OnMuteClicked(int) {}
void CSornaZ12PageMixer::OnLinkClicked(int) {}
void CSornaZ12PageMixer::OnMonoClicked() {}

BOOL CSornaZ12PageMixer::PreTranslateMessage(MSG* msg) {
    return CCoolPropertyPage::PreTranslateMessage(msg);
}

BOOL CSornaZ12PageMixer::OnCommand(WPARAM wParam, LPARAM lParam) {
    return CCoolPropertyPage::OnCommand(wParam, lParam);
}

void CSornaZ12PageMixer::OnVScroll(UINT code, UINT position, CWnd* scrollBar) {
    CCoolPropertyPage::OnVScroll(code, position, scrollBar);
}
