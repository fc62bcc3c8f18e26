// The control panel's window: the skinned sheet with the mixer, output and
// About pages. It owns the server connection, hears the server's
// notifications and does the refreshes they ask for on its one-second
// timer, keeps an icon in the notification area, hides instead of
// minimising, and stores its appearance and the pages' link states when it
// is closed.
//
// A notification is handled while the server waits for the answer, so it
// only marks what to read again, or changes controls; every server call it
// asks for waits for the next tick.
#pragma once

#include "SornaZ12Cpl/DispatchServiceClient.h"
#include "SornaZ12Cpl/PanelContext.h"
#include "SornaZ12Cpl/SornaZ12PageAbout.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/SornaZ12PageOutput.h"
#include "desktop-utilities/QVTaskbar.h"
#include "skin-kit/CoolYPropertySheet.h"

#include <cstdint>
#include <memory>

class CSornaZ12CplApp;

// The notifications' event codes (the WM_COPYDATA's first parameter).
namespace ServiceEvent {
inline constexpr WPARAM DeviceList = 0;
inline constexpr WPARAM Power = 1;
inline constexpr WPARAM StreamStatus = 2;
inline constexpr WPARAM OutputLevel = 3;
inline constexpr WPARAM MasterMute = 4;
inline constexpr WPARAM StreamFormat = 5;
inline constexpr WPARAM SyncStatus = 7;
// Parameters of DeviceList.
inline constexpr std::uint32_t UnitArrived = 0;
inline constexpr std::uint32_t UnitRemoved = 3;
inline constexpr std::uint32_t ServerTerminating = 4;
} // namespace ServiceEvent

class CSornaZ12PropSheet : public CCoolYPropertySheet, public CQVTaskbar {
public:
    static constexpr UINT_PTR kRefreshTimer = 100;
    static constexpr UINT kRefreshPeriodMs = 1000;
    static constexpr int kTabStripGrowth = 12;
    static constexpr int kMinTabWidth = 90;
    static constexpr int kDefaultRenderMode = 9;
    static constexpr const wchar_t* kSection = L"Settings";
    static constexpr const wchar_t* kBackgroundImage = L"Skinz\\background.bmp";

    // The program's sheet: it connects to the server in its initialisation.
    explicit CSornaZ12PropSheet(CSornaZ12CplApp& app);
    // A sheet on a server client made elsewhere (a fake, in tests): the
    // connection step only asks it whether it is connected.
    CSornaZ12PropSheet(CSornaZ12CplApp& app, ServiceClient& service);
    ~CSornaZ12PropSheet() override;

    BOOL OnInitDialog() override;

    // Sets the start colours while the render mode is still the
    // constructor's (so their shades are derived), then the stored mode, and
    // hands them to the pages and children.
    void ApplyAppearance();
    // The colours, the render mode and the pages' link states, to the
    // registry.
    void SaveSettings();

    // WM_COPYDATA from the server: always 1, and no call back into it.
    LRESULT OnServiceNotify(WPARAM code, LPARAM data);
    // Timer 100: the refreshes the notifications asked for.
    void OnTimer(UINT_PTR id) override;

    CSornaZ12PageMixer& MixerPage() { return mixerPage; }
    CSornaZ12PageOutput& OutputPage() { return outputPage; }
    CSornaZ12PageAbout& AboutPage() { return aboutPage; }
    PanelContext& Context() { return context; }

    std::uint32_t FullRefreshPending = 0;
    std::uint32_t LevelRefreshPending = 0;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    CSornaZ12PropSheet(CSornaZ12CplApp& app, std::unique_ptr<DispatchServiceClient> owned,
                       ServiceClient* given);
    void SetFixedSize();
    void Connect();
    void ReportConnectionFailure();

    CSornaZ12CplApp& app;
    std::unique_ptr<DispatchServiceClient> connection; // null when given a client
    ServiceClient& service;
    PanelContext context;
    CSornaZ12PageMixer mixerPage;
    CSornaZ12PageOutput outputPage;
    CSornaZ12PageAbout aboutPage;
    UINT_PTR timer = 0;
    HICON smallIcon = nullptr;
};
