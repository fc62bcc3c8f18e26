// The output and settings page: the output faders, which source feeds each
// output, the master clock with the internal rate and the sync lamp, and the
// ASIO and Scenes buttons. Every change goes to the unit at once and into
// the panel's record; refreshes read everything back from the server.
//
// User-interface thread only.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "skin-kit/CoolPropertyPage.h"

#include <cstdint>

class CSornaZ12PageMixer;

class CSornaZ12PageOutput : public CCoolPropertyPage {
public:
    static constexpr UINT IDD = 107;

    explicit CSornaZ12PageOutput(PanelContext& context);
    ~CSornaZ12PageOutput() override;

    // The sheet's mixer page, told when a change here restricts the mixer
    // and applied after this page when a scene is loaded. May stay null.
    void SetMixerPage(CSornaZ12PageMixer* mixer) { m_pMixerPage = mixer; }

    BOOL OnInitDialog() override;

    // Re-reads everything from the server; disables the page without a
    // device.
    void FullRefresh();
    // Re-reads the output lines 12..16.
    void RefreshLevels();
    // The server's stream-status and sync-status notifications.
    void OnStreamStatus(std::uint32_t streaming);
    void OnSyncStatus(std::uint32_t synced);
    // Every control that carries behaviour; disabling also disables the
    // External button and shows not synchronised.
    void EnablePage(BOOL enable);
    // Writes the record's output lines and routing to the unit, then
    // refreshes (after a scene was loaded).
    void ApplySettings();
    // Remembers the two link buttons in the settings.
    void SaveLinkStates();

private:
    PanelContext& m_context;
    CSornaZ12PageMixer* m_pMixerPage = nullptr;
    std::uint32_t m_device = 0;
    std::int32_t m_streaming = 0;
};
