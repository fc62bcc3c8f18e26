// The server's hidden main window. It is never shown; it exists to receive
// the system's device-change broadcasts, which keep the unit list in step
// with the units that come and go.
#pragma once

#include "platform/base/win_types.h"
#include "platform/devices/device_broadcast.h"
#include "platform/window/window.h"

class CSornaFWServiceApp;

class CMainFrame {
public:
    // The frame's own style: a caption, and the title made from the document.
    static constexpr DWORD kFrameStyle = WS_CAPTION | 0x00008000u;

    explicit CMainFrame(CSornaFWServiceApp& app);
    virtual ~CMainFrame();
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // Makes the window on the calling thread, which then owns it and must
    // serve its messages. FALSE when it can't be made.
    BOOL Create();
    HWND GetSafeHwnd() const { return hwnd_; }

    // Asks for the arrival and removal of the driver's units and of the
    // system's audio devices, for the life of the window.
    BOOL RegisterDeviceChanges();

    // WM_DEVICECHANGE: arrivals add units, removals drop them, and a foreign
    // audio interface that goes after the driver was reconfigured makes the
    // server save everything. Events other than arrival, query-remove and
    // remove-complete go to the default procedure.
    virtual LRESULT OnDeviceChange(WPARAM event, LPARAM data);

    // (Re)starts the timer after which the changed units' settings are
    // stored: each change moves it on. Main thread.
    void ScheduleSettingsStore(UINT delayMs);
    // The same from any thread, through the frame's queue.
    void PostScheduleSettingsStore();

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    CSornaFWServiceApp& app_;
    HWND hwnd_ = nullptr;
    HDEVNOTIFY registrations_[2] = {nullptr, nullptr};
};
