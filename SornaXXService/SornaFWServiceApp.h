// The server's application object: the one list of units it serves, the
// driver's static control device, and the broadcast of notifications to the
// automation clients.
//
// The list, deviceCount and the handles change only on the main thread
// (start-up, automation calls, device-change messages). A unit's handle is
// always its position in the list + 1; removing a unit renumbers the units
// behind it. The units' workers call Notify and FollowExternalRate.
#pragma once

#include "SornaXXService/CallTrace.h"
#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/FwaStaticDevice.h"
#include "SornaXXService/MainFrame.h"
#include "SornaXXService/SettingsWriter.h"
#include "platform/automation/local_server.h"
#include "platform/automation/server_switches.h"
#include "platform/base/win_types.h"
#include "platform/settings/profile.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CSornaFWServiceApp {
public:
    // Kind 0 of the notifications: the unit list changed. Its device word is 0.
    static constexpr DWORD kListChanged = 0;
    static constexpr DWORD kUnitArrived = 0;
    static constexpr DWORD kOtherInterfaceRemoved = 2;
    static constexpr DWORD kUnitRemoved = 3;
    static constexpr DWORD kTerminating = 4;
    // Kind 5: the stream format; the driver's rate is announced with device 0.
    static constexpr DWORD kStreamFormatChanged = 5;

    // Receives every notification for the clients: the kind, the device
    // handle (0 for the list and the driver) and the value. Called on the main
    // thread and on the units' workers; it may block while clients handle it.
    using NotificationSink = std::function<void(DWORD kind, DWORD device, DWORD value)>;

    // The new object is the current application until it is destroyed.
    CSornaFWServiceApp();
    // Stops and closes every unit first: their workers use this object.
    ~CSornaFWServiceApp();
    CSornaFWServiceApp(const CSornaFWServiceApp&) = delete;
    CSornaFWServiceApp& operator=(const CSornaFWServiceApp&) = delete;

    // The application the units report to, or null.
    static CSornaFWServiceApp* Current();

    // --- The unit list. ---
    // Builds the list from the driver's units at start-up: 1 when it was
    // built (maybe empty), 0 on failure (the list stays empty).
    DWORD OpenDriver();
    // True once start-up went as far as the unit list: from then on the run
    // ends through ExitInstance, which stores and closes the units.
    bool UnitListOpened() const { return unitListOpened; }
    // A unit that arrived: 1 when it was added with handle deviceCount + 1.
    DWORD OpenDriverByName(const char* path);
    // Stores, closes and drops the unit with exactly this path; always 1.
    DWORD RemoveDeviceByName(const char* path);
    DWORD GetNumDevices() const { return deviceCount; }
    // The handle of the unit at a 0-based position, or 0 (logged).
    DWORD GetHandle(DWORD index) const;
    CDeviceManager* FindDevice(DWORD handle) const;
    // 0xFFFFFFFF (logged) for a handle of no unit.
    DWORD GetFamilyID(DWORD handle) const;
    // Gives the driver's entry the family's display name for the index.
    DWORD SetDeviceName(DWORD familyId, DWORD index, DWORD entryId);
    // Every unit's mixer settings and the current sample rate.
    void StoreAllSettings();
    void DeleteAllDevices();
    // currentRate of the static device as "CurrentSamplerate".
    void SaveSampleRate();
    // Writes the settings without waiting for the store (SettingsWriter).
    CSettingsWriter& SettingsWriter() { return *settingsWriter_; }
    // A unit's cached values changed: its set is stored about two seconds
    // after the last change, so that a crash loses at most that much. The
    // first from the main thread, the second from any thread.
    void SettingsChanged(CDeviceManager& unit);
    void SettingsChangedElsewhere(CDeviceManager& unit);
    // Stores the set of every unit that changed since its last store.
    void StoreChangedSettings();
    static constexpr DWORD kSettingsStoreDelayMs = 2000;

    // Called from a unit's worker when the unit, on its external clock,
    // changed its rate: the driver follows it (nothing is saved).
    void FollowExternalRate(DWORD rate);

    // --- Notifications to the clients. ---
    // `drain` waits until the sink's notifications have reached the clients
    // that answer (DrainNotifications); none when the sink delivers at once.
    void SetNotificationSink(NotificationSink sink, std::function<void()> drain = {});
    void Notify(DWORD kind, DWORD device, DWORD value);
    // Waits, bounded by the clients' time-out, until every client that
    // answers has had every notification made so far. Main thread.
    void DrainNotifications();

    std::vector<std::unique_ptr<CDeviceManager>> devices;
    DWORD deviceCount = 0;
    CFwaStaticDevice staticDevice;

private:
    CSornaFWServiceApp* previous_ = nullptr;
    std::mutex sinkLock_;
    std::shared_ptr<const NotificationSink> sink_; // guarded by sinkLock_
    std::function<void()> drain_;                  // main thread
    std::unique_ptr<CSettingsWriter> settingsWriter_;

public:
    // --- The server program's start-up, message loop and exit
    //     (SornaFWServiceStartup.cpp). All on the main thread. ---
    // Start-up in its fixed order: the command line (help and unknown
    // arguments end here), one copy only (the mutex "ZK3XService"), the
    // automation class, the hidden main frame, then registration or the
    // unit list. FALSE ends the program with exitCode as its status; when
    // the unit list was opened (UnitListOpened) through ExitInstance.
    BOOL InitInstance(int argc, const char* const* argv);
    // Calls are answered from here on (from the main thread's message loop).
    void StartServing();
    // The message loop, until the quit message; its exit code.
    int Run();
    // Closes the instance mutex, then writes every unit's settings and the
    // sample rate and closes the units; the process's exit code.
    int ExitInstance();

    HANDLE instanceMutex = nullptr;
    DWORD mainThreadId = 0;
    zk3x::settings::Profile profile;
    // Before the server, which reports to it until it goes.
    std::unique_ptr<CallTrace> callTrace;
    std::unique_ptr<zk3x::automation::LocalServer> templateServer;
    std::unique_ptr<CMainFrame> mainFrame;
    zk3x::automation::ServerSwitches commandLine;
    int exitCode = 0;

private:
    void OpenUnitList();
    bool unitListOpened = false;
};
