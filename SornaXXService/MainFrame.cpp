#include "SornaXXService/MainFrame.h"

#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/FwaIoctl.h"
#include "SornaXXService/SornaFWServiceApp.h"
#include "platform/devices/device_notification.h"
#include "platform/devices/fwa_driver.h"
#include "platform/window/message_queue.h"
#include "platform/window/timer.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>

namespace {

constexpr const char* kFrameClass = "ZK3xServiceMainFrame";

bool RegisterFrameClass(WNDPROC proc) {
    WNDCLASSEXA existing{};
    // Registering a class name twice fails, so a name that is already registered counts as
    // success.
    if (GetClassInfoExA(nullptr, kFrameClass, &existing))
        return true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = kFrameClass;
    return RegisterClassExA(&wc) != 0;
}

// The device name of an interface broadcast, lower-cased. It is read no
// further than the record's size says, whether or not a NUL comes first.
std::string LowerCaseName(const DEV_BROADCAST_DEVICEINTERFACE_A& record) {
    const std::size_t offset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    // Without this test the unsigned subtraction below would wrap to a huge limit. With the name
    // at offset 28, a record of 60 bytes allows at most 32 characters.
    if (record.dbcc_size <= offset)
        return {};
    const std::size_t length = strnlen(record.dbcc_name, record.dbcc_size - offset);
    std::string name(record.dbcc_name, length);
    for (auto& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

HDEVNOTIFY RegisterInterfaceClass(HWND window, const GUID& interfaceClass) {
    DEV_BROADCAST_DEVICEINTERFACE_A filter{};
    filter.dbcc_size = sizeof filter; // 32
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_reserved = 0;
    filter.dbcc_classguid = interfaceClass;
    return RegisterDeviceNotificationA(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
}

} // namespace

CMainFrame::CMainFrame(CSornaFWServiceApp& app) : app_(app) {}

CMainFrame::~CMainFrame() {
    for (auto& registration : registrations_)
        if (registration) {
            UnregisterDeviceNotification(registration);
            registration = nullptr;
        }
    if (hwnd_) {
        HWND window = hwnd_;
        // This must run on the thread that made the window. WM_NCDESTROY arrives during the call,
        // while the object still exists, and FrameProc clears hwnd_ there.
        DestroyWindow(window);
        hwnd_ = nullptr;
    }
}

BOOL CMainFrame::Create() {
    if (hwnd_)
        return TRUE;
    if (!RegisterFrameClass(&CMainFrame::FrameProc))
        return FALSE;
    HWND window = CreateWindowExA(0, kFrameClass, "SornaFWService", kFrameStyle, 0, 0, 0, 0,
                                  nullptr, nullptr, nullptr, this);
    return window != nullptr;
}

BOOL CMainFrame::RegisterDeviceChanges() {
    if (!hwnd_)
        return FALSE;
    // Both classes are tried even when the first fails; one that succeeded stays registered until
    // the destructor, although the result is FALSE.
    registrations_[0] = RegisterInterfaceClass(hwnd_, GUID_FWA_DEVICE_INTERFACE);
    registrations_[1] = RegisterInterfaceClass(hwnd_, zk3x::devices::kAudioCategory);
    return registrations_[0] && registrations_[1];
}

LRESULT CMainFrame::OnDeviceChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEQUERYREMOVE &&
        event != DBT_DEVICEREMOVECOMPLETE)
        return Default(WM_DEVICECHANGE, event, data);
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    // The device type decides the layout of the record, so it is checked before the cast to the
    // interface form.
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
        return TRUE;
    const std::string name =
        LowerCaseName(*reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(header));
    const bool ours = CDeviceManager::IsServedDeviceName(name);

    if (event == DBT_DEVICEARRIVAL) {
        if (ours) {
            app_.OpenDriverByName(name.c_str());
            app_.Notify(CSornaFWServiceApp::kListChanged, 0, CSornaFWServiceApp::kUnitArrived);
        }
        return TRUE;
    }
    // A unit is first queried for removal, then removed: the second event
    // finds nothing to remove and only tells the clients again.
    if (ours) {
        app_.RemoveDeviceByName(name.c_str());
        app_.Notify(CSornaFWServiceApp::kListChanged, 0, CSornaFWServiceApp::kUnitRemoved);
    } else if (app_.staticDevice.reconfigured) {
        // Another audio interface went after the driver's rate or buffer was
        // changed: everything is saved as at exit.
        app_.Notify(CSornaFWServiceApp::kListChanged, 0,
                    CSornaFWServiceApp::kOtherInterfaceRemoved);
        // Nothing clears reconfigured, so every later query or removal of a foreign interface
        // saves again.
        app_.StoreAllSettings();
    }
    // For a removal query, TRUE also grants the removal.
    return TRUE;
}

namespace {
constexpr UINT_PTR kStoreTimer = 1;
constexpr UINT kScheduleStoreMessage = WM_APP + 1;
} // namespace

void CMainFrame::ScheduleSettingsStore(UINT delayMs) {
    if (hwnd_)
        SetTimer(hwnd_, kStoreTimer, delayMs, nullptr);
}

void CMainFrame::PostScheduleSettingsStore() {
    if (hwnd_)
        PostMessageA(hwnd_, kScheduleStoreMessage, 0, 0);
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE)
        return OnDeviceChange(wParam, lParam);
    // Whoever asks the hidden window to close (another process may) ends
    // the server through its exit path, which stores every unit; the window
    // is never destroyed under the running server.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == kScheduleStoreMessage) {
        ScheduleSettingsStore(CSornaFWServiceApp::kSettingsStoreDelayMs);
        return 0;
    }
    if (message == WM_TIMER && wParam == kStoreTimer) {
        KillTimer(hwnd_, kStoreTimer);
        app_.StoreChangedSettings();
        return 0;
    }
    return Default(message, wParam, lParam);
}

LRESULT CMainFrame::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CMainFrame::FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* frame = static_cast<CMainFrame*>(create->lpCreateParams);
        // The handle is stored before any message reaches WindowProc, because Default depends on
        // hwnd_ while CreateWindowExA is still running.
        frame->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
    }
    auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Messages can come before WM_NCCREATE has stored the pointer or after WM_NCDESTROY has
    // cleared it; they get the default handling.
    if (frame == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        // From here the object no longer knows the window, so the message goes to DefWindowProcA
        // with the local handle; Default would pass null.
        frame->hwnd_ = nullptr;
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    return frame->WindowProc(message, wParam, lParam);
}
