// The control panel's application: one panel per user at a time, its
// settings under the company key, its texts in the user's language (the
// application is the panel's localiser), the record of the unit's values
// and the device list that the sheet and its pages share.
//
// The one sheet runs modally from InitInstance; the program ends when it
// closes. The sheet owns the server connection and lends it here.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "SornaZ12Cpl/PanelSettings.h"
#include "SornaZ12Cpl/ServiceClient.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/win_types.h"
#include "platform/ui/framework/win_app.h"

#include <string>

class CSornaZ12CplApp : public CWinApp, public CQVLocalize {
public:
    static constexpr UINT IDS_TITLE = 145; // "ZK32 CONTROL PANEL"
    static constexpr UINT IDI_PANEL = 128; // the program's icon
    static constexpr LANGID kFallbackLanguage = 0x0409;
    static constexpr const wchar_t* kCompanyKey = L"KORVEL Corporation";

    CSornaZ12CplApp();
    ~CSornaZ12CplApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Takes the panel's instance name and, when another panel holds it,
    // posts that panel's window the restore command. True when another panel
    // runs: this one then ends without a window.
    bool ClaimInstance();

    // Chooses the device the panel controls: the server's first device, and
    // only when it is a ZK32. 1 when one was chosen.
    int SelectDevice();
    // The same on any server and device list (the sheet's tests run it on a
    // recording fake). Only the first four handles are kept: the list has
    // room for no more.
    static int SelectDevice(ServiceClient& service, DeviceList& devices);

    // The server connection the sheet made (or tried to make); null before.
    void SetServiceConnection(ServiceClient* service) { serviceConnection = service; }
    ServiceClient* ServiceConnection() const { return serviceConnection; }

    // What the pages work with, on the given server.
    PanelContext Context(ServiceClient& service) {
        return PanelContext{*this, m_PanelSettings, m_DeviceList, service};
    }

    PanelSettings m_PanelSettings;
    DeviceList m_DeviceList;

private:
    ServiceClient* serviceConnection = nullptr;
    // Open until the process ends: while it is, a second start knows this
    // panel is there.
    HANDLE instanceSemaphore = nullptr;
};

// The one application object of the program (null in programs without it).
CSornaZ12CplApp* PanelApp();
