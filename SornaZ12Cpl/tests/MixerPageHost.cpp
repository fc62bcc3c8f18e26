// zk32cp-mixer-host: the mixer page alone in a framework sheet titled
// "ZK32 MIXER HOST", on the real server, for the tests that drive it from
// the outside with the display's own pointer. It selects the server's first
// unit as the panel does and tells on standard output, after it shows and
// after every scroll and click, where the controls a test needs are on the
// screen and what the page shows.
#include "SornaZ12Cpl/DispatchServiceClient.h"
#include "SornaZ12Cpl/SornaZ12PageMixer.h"
#include "desktop-utilities/QVLocalize.h"
#include "platform/ui/framework/property_sheet.h"
#include "platform/ui/framework/win_app.h"

#include <cstdio>
#include <string>

namespace {

constexpr UINT kShown = WM_APP + 1;

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class HostPage : public CSornaZ12PageMixer {
public:
    using CSornaZ12PageMixer::CSornaZ12PageMixer;

    BOOL OnInitDialog() override {
        CSornaZ12PageMixer::OnInitDialog();
        ::PostMessageW(m_hWnd, kShown, 0, 0);
        return TRUE;
    }
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kShown) {
            Report("shown");
            return 0;
        }
        return CSornaZ12PageMixer::DefWindowProc(message, wParam, lParam);
    }

protected:
    void OnVScroll(UINT code, UINT position, CWnd* scrollBar) override {
        CSornaZ12PageMixer::OnVScroll(code, position, scrollBar);
        Report("scroll");
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        const BOOL handled = CSornaZ12PageMixer::OnCommand(wParam, lParam);
        if (HIWORD(wParam) == BN_CLICKED)
            Report("click");
        return handled;
    }

private:
    static POINT CentreOf(HWND hwnd) {
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static void Place(const char* name, POINT at) {
        std::printf("at %s %ld %ld\n", name, static_cast<long>(at.x), static_cast<long>(at.y));
    }

    void Report(const char* why) {
        // Where the pointer goes: the Analog In left thumb, the top of its
        // channel, and the buttons by identifier.
        RECT thumb{};
        Fader(0).GetThumbRect(&thumb);
        POINT grab{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
        ::ClientToScreen(Fader(0).m_hWnd, &grab);
        Place("thumb0", grab);
        RECT fader{};
        ::GetWindowRect(Fader(0).m_hWnd, &fader);
        Place("top0", POINT{grab.x, fader.top});
        for (int i = 0; i < kLines; ++i)
            Place(("mute" + std::to_string(i)).c_str(), CentreOf(MuteButton(i).m_hWnd));
        for (int k = 0; k < kStrips; ++k)
            Place(("link" + std::to_string(k)).c_str(), CentreOf(LinkButton(k).m_hWnd));

        std::string positions, texts, mutes, links, usable;
        for (int i = 0; i < kLines; ++i) {
            positions += (i ? "," : "") + std::to_string(Fader(i).GetPos());
            texts += (i ? "," : "") + Narrow(LevelText(i).GetWindowText());
            mutes += MuteButton(i).GetCheck() == BST_CHECKED ? '1' : '0';
        }
        for (int k = 0; k < kStrips; ++k) {
            links += LinkButton(k).GetCheck() == BST_CHECKED ? '1' : '0';
            usable += Fader(2 * k).IsWindowEnabled() && LinkButton(k).IsWindowEnabled() ? '1' : '0';
        }
        usable += MonoButton().IsWindowEnabled() ? 'M' : '-';
        std::printf("state %s positions=%s texts=%s mutes=%s links=%s usable=%s\n", why,
                    positions.c_str(), texts.c_str(), mutes.c_str(), links.c_str(), usable.c_str());
        std::fflush(stdout);
    }
};

class CMixerHostApp : public CWinApp {
public:
    BOOL InitInstance() override {
        CWinApp::InitInstance();
        SetRegistryKey(L"KORVEL Corporation");
        DispatchServiceClient service;
        if (!service.Connect())
            std::puts("no server");
        DeviceList devices;
        devices.count = static_cast<std::int32_t>(service.GetNumDevices());
        if (devices.count > 0) {
            const std::uint32_t first = service.GetHandle(0);
            if (service.GetFamilyID(first) == kPanelFamily)
                devices.handles[0] = devices.currentDevice = first;
        }
        CQVLocalize texts;
        PanelSettings settings;
        PanelContext context{texts, settings, devices, service};
        HostPage page(context);
        CPropertySheet sheet(L"ZK32 MIXER HOST");
        sheet.AddPage(&page);
        m_pMainWnd = &sheet;
        sheet.DoModal();
        m_pMainWnd = nullptr;
        std::puts("closed");
        return FALSE;
    }
};

CMixerHostApp theApp;

} // namespace

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
