// zk3x-bench panel: one step of a fader drag on the control panel's mixer
// page, from the scroll notification to the picture on screen. The page runs
// headless in a framework sheet against the server program on a simulated
// ZK32; the Analog In pair is linked, so each step makes two Level puts
// (the pair mark on both) through the automation connection, moves the
// partner fader and sets both level texts, then everything repaints.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "SornaZ12Cpl/DispatchServiceClient.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/wm/winuser.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zk3x::bench {

namespace {

void Drain() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

} // namespace

int RunPanel(int steps) {
    if (steps < 1)
        steps = 1;
    ::setenv("ZK3X_UI", "headless", 0);
    zk3x::controls::EnsureStandardControls();

    DispatchServiceClient service;
    if (!service.Connect()) {
        std::fputs("zk3x-bench panel: the server could not be started\n", stderr);
        return 1;
    }
    CQVLocalize texts;
    PanelSettings settings;
    DeviceList devices;
    devices.count = static_cast<std::int32_t>(service.GetNumDevices());
    if (devices.count < 1) {
        std::fputs("zk3x-bench panel: the server reports no unit\n", stderr);
        return 1;
    }
    devices.handles[0] = devices.currentDevice = service.GetHandle(0);
    PanelContext context{texts, settings, devices, service};

    int status = 0;
    {
        CSornaZ12PageMixer page(context);
        CPropertySheet sheet(L"ZK32 CONTROL PANEL");
        sheet.AddPage(&page);
        if (!sheet.Create()) {
            std::fputs("zk3x-bench panel: no sheet\n", stderr);
            service.Driver().Call(SornaFWServiceInterface::Dispid::Terminate);
            return 1;
        }
        Drain();
        CLineInfoSlider& fader = page.Fader(0);
        HWND pageWindow = page.m_hWnd;
        HWND sheetWindow = sheet.m_hWnd;

        std::vector<double> us;
        us.reserve(static_cast<std::size_t>(steps));
        // Warm up, then sweep up and down the scale one position at a time,
        // as a drag does.
        for (int i = -100; i < steps; ++i) {
            const int step = (i + 100) % 200;
            const int position = step < 100 ? 100 - step : step - 100;
            const std::uint64_t start = NowNs();
            fader.SetPos(position);
            ::SendMessageW(pageWindow, WM_VSCROLL, MAKEWPARAM(TB_THUMBTRACK, position),
                           reinterpret_cast<LPARAM>(fader.m_hWnd));
            ::RedrawWindow(sheetWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            const std::uint64_t end = NowNs();
            if (i >= 0)
                us.push_back(static_cast<double>(end - start) / 1000.0);
        }

        const std::int32_t right = service.Level(devices.currentDevice, 1);
        if (right != LineStrips::PositionToLevel(page.Table(), fader.GetPos())) {
            std::fputs("zk3x-bench panel: the right line did not follow\n", stderr);
            status = 1;
        }
        std::printf("panel: %d drag steps of the linked Analog In pair, two Level puts each\n",
                    steps);
        std::printf("panel: step p50 %.1f us p90 %.1f us p99 %.1f us\n", Percentile(us, 50),
                    Percentile(us, 90), Percentile(us, 99));
        std::printf("panel_drag_us=%.1f\n", Percentile(us, 50));
        sheet.DestroyWindow();
        Drain();
    }
    service.Driver().Call(SornaFWServiceInterface::Dispid::Terminate);
    return status;
}

} // namespace zk3x::bench
