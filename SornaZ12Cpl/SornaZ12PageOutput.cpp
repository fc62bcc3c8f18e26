#include "SornaZ12Cpl/SornaZ12PageOutput.h"

CSornaZ12PageOutput::CSornaZ12PageOutput(PanelContext& context)
    : CCoolPropertyPage(IDD), m_context(context) {}

CSornaZ12PageOutput::~CSornaZ12PageOutput() = default;

BOOL CSornaZ12PageOutput::OnInitDialog() {
    CCoolPropertyPage::OnInitDialog();
    FullRefresh();
    return TRUE;
}

void CSornaZ12PageOutput::FullRefresh() {
    m_device = m_context.devices.currentDevice;
    RefreshLevels();
}

void CSornaZ12PageOutput::RefreshLevels() {}

void CSornaZ12PageOutput::OnStreamStatus(std::uint32_t streaming) {
    m_streaming = static_cast<std::int32_t>(streaming);
}

void CSornaZ12PageOutput::OnSyncStatus(std::uint32_t) {}

void CSornaZ12PageOutput::EnablePage(BOOL) {}

void CSornaZ12PageOutput::ApplySettings() {
    FullRefresh();
}

void CSornaZ12PageOutput::SaveLinkStates() {}
