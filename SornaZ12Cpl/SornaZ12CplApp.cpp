/*
 * Starts the panel program, lets a second start give way to the one already running, and picks the
 * device to control. InitInstance claims the instance name first, then sets up registry settings
 * and language, and last runs the sheet modally. The sheet lends its server connection to the
 * application, and SelectDevice uses it to fill the device list that the pages read.
 */
#include "SornaZ12Cpl/SornaZ12CplApp.h"

#include "SornaZ12Cpl/SornaZ12PropSheet.h"
#include "platform/automation/ole_init.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/named_objects.h"
#include "platform/base/win_errors.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/framework/rich_edit_ctrl.h"
#include "platform/ui/framework/string_format.h"
#include "platform/window/window.h"
#include "platform/window/window_messages.h"

#include <algorithm>

CSornaZ12CplApp::CSornaZ12CplApp() = default;

CSornaZ12CplApp::~CSornaZ12CplApp() {
    if (instanceSemaphore != nullptr)
        ::CloseHandle(instanceSemaphore);
}

CSornaZ12CplApp* PanelApp() {
    return dynamic_cast<CSornaZ12CplApp*>(AfxGetApp());
}

bool CSornaZ12CplApp::ClaimInstance() {
    // From the program's own table: the running panel's title is this text
    // whatever language either panel shows.
    const std::wstring name = zk3x::framework::LoadResourceString(IDS_TITLE);
    if (instanceSemaphore == nullptr)
        instanceSemaphore = ::CreateSemaphoreW(nullptr, 0, 1, name.c_str());
    // GetLastError has to be read straight after the create, since opening an existing semaphore
    // succeeds too and differs in ERROR_ALREADY_EXISTS alone. A failed create counts as no other
    // panel.
    if (instanceSemaphore == nullptr || ::GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    if (HWND running = ::FindWindowW(nullptr, name.c_str()))
        ::PostMessageW(running, WM_SYSCOMMAND, SC_RESTORE, 0);
    return true;
}

BOOL CSornaZ12CplApp::InitInstance() {
    // Their results don't matter: the panel runs without any of them.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ::OleInitialize(nullptr);
    CWinApp::InitInstance();
    AfxInitRichEdit2(); // the About page's report
    if (ClaimInstance())
        return TRUE; // no main window: the framework ends the program

    SetRegistryKey(kCompanyKey);
    if (GetLanguageCount() == 0)
        SetLanguage(kFallbackLanguage);

    CSornaZ12PropSheet sheet(*this);
    m_pMainWnd = &sheet;
    sheet.DoModal();
    // The sheet is a local object, so the pointer must not outlast this function.
    m_pMainWnd = nullptr;
    serviceConnection = nullptr; // it went with the sheet
    return FALSE;
}

int CSornaZ12CplApp::ExitInstance() {
    ::OleUninitialize();
    ::CoUninitialize();
    return CWinApp::ExitInstance();
}

int CSornaZ12CplApp::SelectDevice() {
    if (serviceConnection == nullptr) {
        m_DeviceList.count = 0;
        m_DeviceList.currentDevice = 0;
        return 0;
    }
    return SelectDevice(*serviceConnection, m_DeviceList);
}

int CSornaZ12CplApp::SelectDevice(ServiceClient& service, DeviceList& devices) {
    const std::uint32_t count = service.GetNumDevices();
    devices.count = static_cast<std::int32_t>(count);
    // Cleared first, so both early returns leave no device chosen.
    devices.currentDevice = 0;
    if (count == 0)
        return 0;
    const std::uint32_t first = service.GetHandle(0);
    // The first device alone decides; a matching unit further down the list isn't looked for.
    if (service.GetFamilyID(first) != kPanelFamily)
        return 0;
    // With six devices count stays 6 but kept is 4, the array's room, so count can exceed the
    // number of handles filled.
    const std::uint32_t kept =
        std::min<std::uint32_t>(count, static_cast<std::uint32_t>(DeviceList::kCapacity));
    for (std::uint32_t i = 0; i < kept; ++i) {
        devices.handles[i] = service.GetHandle(i);
        service.GetFamilyID(devices.handles[i]);
    }
    devices.currentDevice = devices.handles[0];
    return 1;
}
