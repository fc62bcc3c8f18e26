// zk3x-bench panel: the control panel's figures against the server program
// on four simulated units, headless.
// - panel_drag_us: one step of a fader drag on the mixer page, from the
//   scroll notification to the picture on screen. The page runs in a
//   framework sheet; the Analog In pair is linked, so each step makes two
//   Level puts (the pair mark on both) through the automation connection,
//   moves the partner fader and sets both level texts, then everything
//   repaints.
// - panel_recolour_ms: the panel's own sheet after a colour change, as the
//   colour dialog hands it on: the colours to the sheet and its pages, then
//   the sheet with the mixer page repainted, and the output page shown and
//   painted.
// - panel_start_ms: ZK32CP's start to its first complete paint (as
//   zk3x-bench panel-start measures it).
// - panel_rss_kb, server_rss_kb: resident memory of a started ZK32CP once
//   its sheet shows, and of the server then.
#include "SornaXXService/SornaFWServiceInterface.h"
#include "SornaZ12Cpl/DispatchServiceClient.h"
#include "SornaZ12Cpl/SornaZ12CplApp.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "SornaZ12Cpl/SornaZ12PropSheet.h"
#include "bench/bench_support.h"
#include "bench/benchmarks.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/ui/controls/commctrl.h"
#include "platform/ui/controls/standard_controls.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/wm/winuser.h"
#include "skin-kit/CoolColors.h"
#include "skin-kit/CoolMessages.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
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

std::filesystem::path ProgramDir() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path(".") : self.parent_path();
}

// The server that activation started for this run: the ZK3xService process
// whose runtime folder is ours. 0 when there is none.
int ServerPid() {
    const char* ours = std::getenv("XDG_RUNTIME_DIR");
    const std::string wanted = std::string("XDG_RUNTIME_DIR=") + (ours != nullptr ? ours : "");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
        if (error || exe.filename() != "ZK3xService")
            continue;
        std::ifstream environment(entry.path() / "environ", std::ios::binary);
        for (std::string variable; std::getline(environment, variable, '\0');)
            if (variable == wanted)
                return std::stoi(name);
    }
    return 0;
}

// Milliseconds of one recolour of the whole sheet, alternating between two
// background colours.
double Recolour(CSornaZ12PropSheet& sheet, int round) {
    const COLORREF back = round % 2 ? RGB(0x41, 0x39, 0x38) : RGB(0x20, 0x30, 0x58);
    const std::uint64_t start = NowNs();
    ::SendMessageW(sheet.m_hWnd, WM_COOL_SETCOLOR, COOL_BACK, static_cast<LPARAM>(back));
    sheet.ApplySkinToPages();
    ::RedrawWindow(sheet.m_hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    sheet.SetActivePage(1);
    ::RedrawWindow(sheet.m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::uint64_t end = NowNs();
    sheet.SetActivePage(0);
    Drain();
    return static_cast<double>(end - start) / 1e6;
}

} // namespace

int RunPanel(int steps) {
    if (steps < 1)
        steps = 1;
    ::setenv("ZK3X_UI", "headless", 0);
    // Four units, the panel's ZK32 first; the panel and its pictures as the
    // launcher runs them, in the folder of its skin.
    ::setenv("ZK3X_SIM_UNITS",
             "zk32:0001A2B3C4D5E6F7,zk32:0001A2B3C4D5E6F8,zk31:0001A2B3C4D5E6F9,"
             "zk32:0001A2B3C4D5E6FA",
             1);
    if (const auto share = ProgramDir().parent_path() / "share" / "zk3x";
        std::filesystem::exists(share / "Skinz"))
        std::filesystem::current_path(share);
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

    {
        CSornaZ12CplApp app;
        app.SetRegistryKey(CSornaZ12CplApp::kCompanyKey);
        CSornaZ12PropSheet sheet(app, service);
        if (!sheet.Create(nullptr)) {
            std::fputs("zk3x-bench panel: no control-panel sheet\n", stderr);
            status = 1;
        } else {
            Drain();
            std::vector<double> ms;
            for (int i = -3; i < 40; ++i) {
                const double one = Recolour(sheet, i);
                if (i >= 0)
                    ms.push_back(one);
            }
            std::printf("panel: recolour of the sheet and both pages p50 %.1f ms max %.1f ms\n",
                        Percentile(ms, 50), Percentile(ms, 100));
            std::printf("panel_recolour_ms=%.1f\n", Percentile(ms, 50));
            sheet.DestroyWindow();
            Drain();
        }
    }

    const std::vector<double> starts = MeasurePanelStarts(20);
    if (starts.empty()) {
        std::fputs("zk3x-bench panel: ZK32CP painted nothing\n", stderr);
        status = 1;
    } else {
        std::printf("panel: 20 starts of ZK32CP p50 %.1f ms p90 %.1f ms\n", Percentile(starts, 50),
                    Percentile(starts, 90));
        std::printf("panel_start_ms=%.1f\n", Percentile(starts, 50));
    }
    const long panelKb = PanelResidentKb();
    const long serverKb = ResidentKb(ServerPid());
    std::printf("panel: %u units on the server\n", static_cast<unsigned>(service.GetNumDevices()));
    std::printf("panel_rss_kb=%ld\n", panelKb);
    std::printf("server_rss_kb=%ld\n", serverKb);
    if (panelKb == 0 || serverKb == 0)
        status = 1;
    service.Driver().Call(SornaFWServiceInterface::Dispid::Terminate);
    return status;
}

} // namespace zk3x::bench
