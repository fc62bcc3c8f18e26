#include "SornaZ12Cpl/SornaZ12PropSheet.h"

#include "SornaZ12Cpl/SornaZ12CplApp.h"
#include "platform/automation/dispatch_error.h"
#include "platform/base/wide_string.h"
#include "platform/ui/controls/menu.h"
#include "platform/ui/controls/tab_control.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/exceptions.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/shell/dialog_units.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "platform/window/window_messages.h"
#include "skin-kit/CoolColors.h"

#include <cstring>

namespace {

// The start colours, in the order the kit derives their shades.
constexpr COLORREF kBack = 0x413938;
constexpr COLORREF kText = 0xFFFFFF;
constexpr COLORREF kLum = 0x8E6F33;
constexpr COLORREF kPeakHigh = 0xFFC42F;
constexpr COLORREF kPeakLow = 0x000000;

// The sheet's own buttons, which the panel does without.
constexpr int kStandardButtons[] = {IDOK, IDCANCEL, IDHELP, ID_APPLY_NOW};

// Below the tab strip, as the framework lays out a sheet.
constexpr int kBottomMarginDialogUnits = 7;

} // namespace

CSornaZ12PropSheet::CSornaZ12PropSheet(CSornaZ12CplApp& app)
    : CSornaZ12PropSheet(app, std::make_unique<DispatchServiceClient>(), nullptr) {}

CSornaZ12PropSheet::CSornaZ12PropSheet(CSornaZ12CplApp& app, ServiceClient& service)
    : CSornaZ12PropSheet(app, nullptr, &service) {}

CSornaZ12PropSheet::CSornaZ12PropSheet(CSornaZ12CplApp& app,
                                       std::unique_ptr<DispatchServiceClient> owned,
                                       ServiceClient* given)
    : CCoolYPropertySheet(zk3x::framework::LoadResourceString(CSornaZ12CplApp::IDS_TITLE).c_str(),
                          nullptr, 0),
      app(app), connection(std::move(owned)), service(given ? *given : *connection),
      context(app.Context(service)), mixerPage(context), outputPage(context), aboutPage(context) {
    outputPage.SetMixerPage(&mixerPage);
    AddPage(&mixerPage);
    AddPage(&outputPage);
    AddPage(&aboutPage);
}

CSornaZ12PropSheet::~CSornaZ12PropSheet() {
    RemoveTrayIcon();
    if (connection)
        connection->Disconnect();
    if (app.ServiceConnection() == &service)
        app.SetServiceConnection(nullptr);
    if (smallIcon != nullptr)
        ::DestroyIcon(smallIcon);
}

BOOL CSornaZ12PropSheet::OnInitDialog() {
    SetFixedSize();
    Connect();
    const BOOL result = CCoolYPropertySheet::OnInitDialog();

    SetBackgroundImage(kBackgroundImage, FALSE);
    if (CWnd* tabs = GetTabControl()) {
        RECT r{};
        ::GetWindowRect(tabs->m_hWnd, &r);
        ::SetWindowPos(tabs->m_hWnd, nullptr, 0, 0, r.right - r.left,
                       r.bottom - r.top + kTabStripGrowth,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageW(tabs->m_hWnd, TCM_SETMINTABWIDTH, 0, kMinTabWidth);
    }
    ModifyStyle(WS_CLIPCHILDREN, 0);
    ::SetMenuDefaultItem(::GetSystemMenu(m_hWnd, FALSE), SC_MINIMIZE, FALSE);
    ApplyAppearance();
    for (int id : kStandardButtons)
        if (HWND button = ::GetDlgItem(m_hWnd, id))
            ::DestroyWindow(button);
    ModifyStyle(0, WS_MINIMIZEBOX);
    ::AppendMenuW(::GetSystemMenu(m_hWnd, FALSE), MF_STRING, SC_MINIMIZE, L"Minimize");

    HINSTANCE module = AfxGetResourceHandle();
    if (module == nullptr)
        module = ::GetModuleHandleW(nullptr);
    smallIcon = static_cast<HICON>(
        ::LoadImageW(module, MAKEINTRESOURCEW(CSornaZ12CplApp::IDI_PANEL), IMAGE_ICON,
                     ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    if (smallIcon != nullptr)
        SetIcon(smallIcon, FALSE);

    // Each page is made and initialised when first shown; the mixer is the
    // one showing.
    SetActivePage(0);
    SetActivePage(1);
    SetActivePage(0);

    timer = SetTimer(kRefreshTimer, kRefreshPeriodMs);
    try {
        service.SetNotificationHandle(
            static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(m_hWnd)));
    } catch (const std::exception&) {
        // Told once, and the sheet opens all the same.
        zk3x::framework::ReportCurrentException();
    }
    AddTrayIcon(nullptr, CSornaZ12CplApp::IDI_PANEL, this);
    return result;
}

void CSornaZ12PropSheet::SetFixedSize() {
    // The pages as the framework placed them, below a tab strip that is
    // made taller later; the button row goes. So the size follows from the
    // strip alone, wherever the window lies.
    CWnd* tabs = GetTabControl();
    if (tabs == nullptr)
        return;
    RECT strip{};
    ::GetWindowRect(tabs->m_hWnd, &strip);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&strip), 2);
    RECT client{};
    RECT window{};
    ::GetClientRect(m_hWnd, &client);
    ::GetWindowRect(m_hWnd, &window);
    const int frameCx = (window.right - window.left) - client.right;
    const int frameCy = (window.bottom - window.top) - client.bottom;
    const int clientCy =
        strip.bottom + kTabStripGrowth + zk3x::shell::DialogYToPixels(kBottomMarginDialogUnits);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, client.right + frameCx, clientCy + frameCy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSornaZ12PropSheet::Connect() {
    const bool connected = connection ? connection->Connect() : service.IsConnected();
    if (!connected)
        ReportConnectionFailure();
    app.SetServiceConnection(&service);
    try {
        CSornaZ12CplApp::SelectDevice(service, context.devices);
    } catch (const std::exception&) {
        zk3x::framework::ReportCurrentException();
    }
}

void CSornaZ12PropSheet::ReportConnectionFailure() {
    // A failed creation carries neither source nor description.
    const std::wstring text = zk3x::base::FromUtf8(zk3x::automation::ErrorText({}, {}));
    AfxMessageBox(text.c_str(), MB_OK);
}

void CSornaZ12PropSheet::ApplyAppearance() {
    SetColor(COOL_BACK, kBack);
    SetColor(COOL_TEXT, kText);
    SetColor(COOL_LUM, kLum);
    SetColor(COOL_PEAK_HIGH, kPeakHigh);
    SetColor(COOL_PEAK_LOW, kPeakLow);
    // The panel never enters frame mode (that happens only before the mode
    // is read), so a stored frame bit would paint a frame ring inside the
    // system's frame: it is not taken over.
    const int stored =
        static_cast<int>(app.GetProfileInt(kSection, L"RenderMode", kDefaultRenderMode));
    SetRenderMode(stored & ~RM_FRAME);
    ApplySkinToPages();
    Invalidate(TRUE);
}

void CSornaZ12PropSheet::SaveSettings() {
    auto write = [this](const wchar_t* name, COLORREF value) {
        app.WriteProfileInt(kSection, name, static_cast<int>(value));
    };
    write(L"ColBgrd", Color(COOL_BACK));
    write(L"ColText", Color(COOL_TEXT));
    write(L"ColLum", Color(COOL_LUM));
    write(L"ColSelLow", Color(COOL_PEAK_HIGH));
    write(L"ColSelHi", Color(COOL_PEAK_LOW));
    app.WriteProfileInt(kSection, L"RenderMode", GetRenderMode());
    mixerPage.SaveLinkStates();
    outputPage.SaveLinkStates();
}

LRESULT CSornaZ12PropSheet::OnServiceNotify(WPARAM code, LPARAM data) {
    const auto* block = reinterpret_cast<const COPYDATASTRUCT*>(data);
    // The block comes from another process: anything but {device, value}
    // is dropped.
    if (block == nullptr || block->lpData == nullptr || block->cbData < 8)
        return 1;
    std::uint32_t words[2];
    std::memcpy(words, block->lpData, sizeof words);
    const std::uint32_t device = words[0];
    const std::uint32_t value = words[1];
    const bool current = device == context.devices.currentDevice;
    switch (code) {
    case ServiceEvent::DeviceList:
        if (value == ServiceEvent::UnitArrived || value == ServiceEvent::UnitRemoved)
            FullRefreshPending = 1;
        else if (value == ServiceEvent::ServerTerminating)
            ::PostQuitMessage(0); // nothing is saved
        break;
    case ServiceEvent::StreamStatus:
        if (current)
            outputPage.OnStreamStatus(value);
        break;
    case ServiceEvent::OutputLevel:
    case ServiceEvent::MasterMute:
        if (current)
            LevelRefreshPending = 1;
        break;
    case ServiceEvent::StreamFormat:
        FullRefreshPending = 1;
        break;
    case ServiceEvent::SyncStatus:
        if (current)
            outputPage.OnSyncStatus(value);
        break;
    default:
        break;
    }
    return 1;
}

void CSornaZ12PropSheet::OnTimer(UINT_PTR id) {
    // Cleared before the calls: a server that fails them is reported once,
    // not at every tick.
    if (FullRefreshPending != 0) {
        FullRefreshPending = 0;
        CSornaZ12CplApp::SelectDevice(service, context.devices);
        outputPage.FullRefresh();
        mixerPage.FullRefresh();
    }
    if (LevelRefreshPending != 0) {
        LevelRefreshPending = 0;
        outputPage.RefreshLevels();
    }
    CCoolYPropertySheet::OnTimer(id);
}

BOOL CSornaZ12PropSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
    OnTrayCommand(wParam);
    // Enter and Escape close nothing.
    const UINT id = LOWORD(wParam);
    if (id == IDOK || id == IDCANCEL)
        return TRUE;
    return CCoolYPropertySheet::OnCommand(wParam, lParam);
}

void CSornaZ12PropSheet::OnSysCommand(UINT id, LPARAM lParam) {
    switch (id & 0xFFF0) {
    case SC_MINIMIZE:
        // Hidden, never iconic: the tray icon or a second start brings it back.
        ShowWindow(SW_HIDE);
        return;
    case SC_CLOSE:
        SaveSettings();
        ::PostQuitMessage(0);
        break;
    default:
        break;
    }
    CCoolYPropertySheet::OnSysCommand(id, lParam);
}

BOOL CSornaZ12PropSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COPYDATA) {
        *result = OnServiceNotify(wParam, lParam);
        return TRUE;
    }
    if (message == WM_TRAYNOTIFY) {
        *result = OnTrayNotify(wParam, lParam);
        return TRUE;
    }
    return CCoolYPropertySheet::OnWndMsg(message, wParam, lParam, result);
}
