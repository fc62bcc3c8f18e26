// What the panel's tests share: private folders and the headless display
// before the first window, a page's unit, settings and clock, picture files for the skin folder,
// and the program's own message loop and mouse moves for the pages' help lines.
#pragma once

#include "SornaZ12Cpl/PanelContext.h"
#include "SornaZ12Cpl/PanelSettings.h"
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/base/clock.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/wm/ui_testing.h"
#include "platform/ui/wm/winuser.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/private_run.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace panel_test {

inline const bool kIsolated = zk3x::testing::UsePrivateHeadlessRun("zk32cp-test");

// The private folder of the test process.
inline std::filesystem::path ScratchFolder() {
    (void)kIsolated;
    const char* state = std::getenv("XDG_STATE_HOME");
    return state != nullptr ? std::filesystem::path(state) : std::filesystem::temp_directory_path();
}

using zk3x::testing::WriteBitmapFile;

// Handles everything waiting as the program's loop does, the framework's
// PreTranslateMessage walk included (the pages' help lines hang on it).
inline void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

inline POINT CentreOf(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Brings the mouse to rest over a control. A fader holds the mouse while it
// is over it and lets go at the first move outside, as a real mouse's stream
// of moves shows.
inline void HoverOver(HWND control) {
    POINT at = CentreOf(control);
    zk3x::ui::testing::MouseMove(at);
    Pump();
    ++at.y;
    zk3x::ui::testing::MouseMove(at);
    Pump();
}

// One ZK32 with handle 1 behind the recording server, with the program's
// settings emptied, for a page in a plain framework sheet.
class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        (void)kIsolated;
        zk3x::controls::EnsureStandardControls();
        app.m_pszExeName = L"ZK32CP";
        app.SetRegistryKey(L"KORVEL Corporation");
        app.Profile().DeleteProfileSection("Settings");
        devices.count = 1;
        devices.currentDevice = 1;
        devices.handles[0] = 1;
        zk3x::ui::testing::MouseMove(POINT{1200, 1000});
    }

    // The kit's faders take a press soon after they were made for the second
    // half of a double click; the test's clock says when "soon" is over.
    zk3x::base::ManualClock clock;
    zk3x::base::ScopedClockOverride useClock{clock};
    CWinApp app{L"ZK32CP"};
    CQVLocalize texts;
    PanelSettings settings;
    DeviceList devices;
    RecordingServiceClient fake = RecordingServiceClient::OneZk32();
    PanelContext context{texts, settings, devices, fake};
};

// Runs in another current folder for as long as it lives.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path previous_;
};

} // namespace panel_test
