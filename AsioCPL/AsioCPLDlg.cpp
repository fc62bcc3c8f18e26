#include "AsioCPL/AsioCPLDlg.h"

#include "SornaXXService/SornaFWServiceInterface.h"
#include "platform/automation/dispatch_error.h"
#include "platform/base/wide_string.h"
#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/framework/string_format.h"
#include "platform/ui/framework/win_app.h"
#include "platform/ui/gdi/wingdi.h"
#include "platform/ui/shell/module.h"
#include "platform/ui/shell/resource.h"
#include "skin-kit/CoolColors.h"

namespace {

namespace dispid = SornaFWServiceInterface::Dispid;
using zk3x::automation::DispatchError;

// The skin of this dialog, primaries in the order the kit derives shades.
constexpr COLORREF kBack = 0x413938;
constexpr COLORREF kText = 0xFFFFFF;
constexpr COLORREF kLum = 0x8E6F33;
constexpr COLORREF kPeakHigh = 0xFFC42F;
constexpr COLORREF kPeakLow = 0x000000;
constexpr int kRenderMode = RM_GRADIENT | RM_AUTOSHADES;

// A choice is shown for a driver buffer this much shorter than its duration.
constexpr std::uint32_t kRoundingSlack = 300;

} // namespace

int CAsioCPLDlg::ChoiceFor(std::uint32_t microseconds) {
    int choice = 0;
    for (std::size_t i = 0; i < kChoices.size(); ++i)
        if (kChoices[i].microseconds - kRoundingSlack <= microseconds)
            choice = static_cast<int>(i);
    return choice;
}

std::uint32_t CAsioCPLDlg::SamplesFor(std::uint32_t microseconds, std::uint32_t sampleRate) {
    return static_cast<std::uint32_t>(std::uint64_t{microseconds} * sampleRate / 1000000u);
}

std::wstring CAsioCPLDlg::BufferText(std::uint32_t samples) {
    return zk3x::framework::FormatString(L"Buffer: %d Samples", static_cast<int>(samples));
}

CAsioCPLDlg::CAsioCPLDlg(CWnd* parent) : CCoolDialog(IDD, parent) {}

CAsioCPLDlg::~CAsioCPLDlg() {
    service.ReleaseDispatch();
    if (smallIcon != nullptr)
        ::DestroyIcon(smallIcon);
}

void CAsioCPLDlg::DoDataExchange(CDataExchange* dx) {
    CCoolDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_BUFFER, bufferText);
    DDX_Control(dx, IDC_SLIDER, slider);
    DDX_Control(dx, IDOK, okButton);
    DDX_Control(dx, IDCANCEL, cancelButton);
    DDX_Control(dx, IDC_LATENCY, latencyList);
    DDX_Control(dx, IDC_FRAME, frameBox);
}

BOOL CAsioCPLDlg::OnInitDialog() {
    CCoolDialog::OnInitDialog();

    SetWindowText(zk3x::framework::LoadResourceString(IDS_TITLE).c_str());
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    Connect();
    ReadBufferSettings();

    // Relative on purpose: the picture lies in the folder the panels run in,
    // beside the other skin pictures. Without it the kit's own background
    // shows.
    SetBackgroundImage(L"backgroundasio.bmp", FALSE);
    ApplySkin();
    return TRUE;
}

void CAsioCPLDlg::Connect() {
    if (service.CreateDispatch(SornaFWServiceInterface::kProgId))
        return;
    // A failed creation carries neither source nor description.
    ReportServiceError({}, {});
}

void CAsioCPLDlg::ReportServiceError(const std::string& source, const std::string& description) {
    const std::wstring text =
        zk3x::base::FromUtf8(zk3x::automation::ErrorText(source, description));
    AfxMessageBox(text.c_str(), MB_OK);
}

void CAsioCPLDlg::ReadBufferSettings() {
    DWORD status = 0;
    try {
        sampleRate = service.GetProperty<std::uint32_t>(dispid::SampleRate);
        status = service.Call<std::uint32_t>(dispid::GetASIOBufferSettings, &stepSize, &currentSize,
                                             &currentSamples);
    } catch (const DispatchError& e) {
        // The server went away between the connection and the queries: the
        // dialog goes on as one that never had a server.
        ReportServiceError(e.Source(), e.Description());
        service.ReleaseDispatch();
        sampleRate = stepSize = currentSize = currentSamples = 0;
        status = 0;
    }
    initialSize = currentSize;
    if (status != 0)
        return;
    latencyList.ResetContent();
    for (const LatencyChoice& choice : kChoices) {
        const int index = latencyList.AddString(choice.text);
        latencyList.SetItemData(index, choice.microseconds);
    }
    latencyList.SetCurSel(ChoiceFor(currentSize));
    bufferText.SetWindowText(BufferText(currentSamples).c_str());
}

void CAsioCPLDlg::ApplySkin() {
    SetColor(COOL_BACK, kBack);
    SetColor(COOL_TEXT, kText);
    SetColor(COOL_LUM, kLum);
    SetColor(COOL_PEAK_HIGH, kPeakHigh);
    SetColor(COOL_PEAK_LOW, kPeakLow);

    // The framework leaves the instance handle null; the program's own
    // module holds the icon either way.
    HINSTANCE module = AfxGetResourceHandle();
    if (module == nullptr)
        module = ::GetModuleHandleW(nullptr);
    smallIcon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(IDI_SMALL), IMAGE_ICON,
                                                ::GetSystemMetrics(SM_CXSMICON),
                                                ::GetSystemMetrics(SM_CYSMICON), 0));
    if (smallIcon != nullptr)
        SetIcon(smallIcon, FALSE);
    SetRenderMode(kRenderMode);
    ApplySkinToChildren();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

BOOL CAsioCPLDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_LATENCY && HIWORD(wParam) == CBN_SELCHANGE) {
        OnSelchangeLatency();
        return TRUE;
    }
    return CCoolDialog::OnCommand(wParam, lParam);
}

void CAsioCPLDlg::OnSelchangeLatency() {
    const int index = latencyList.GetCurSel();
    if (index < 0)
        return;
    currentSize = static_cast<std::uint32_t>(latencyList.GetItemData(index));
    currentSamples = SamplesFor(currentSize, sampleRate);
    bufferText.SetWindowText(BufferText(currentSamples).c_str());
}

void CAsioCPLDlg::OnHScroll(UINT code, UINT position, CWnd* scrollBar) {
    // The buffer is chosen in the list; the template's slider stays hidden
    // and takes no part.
    if (scrollBar != nullptr && scrollBar->m_hWnd == slider.m_hWnd)
        return;
    CCoolDialog::OnHScroll(code, position, scrollBar);
}

void CAsioCPLDlg::OnOK() {
    if (currentSize != initialSize) {
        try {
            service.Call<std::uint32_t>(dispid::SetASIOBuffersize, currentSize);
        } catch (const DispatchError&) {
            // Not reported: the dialog closes either way.
        }
    }
    CCoolDialog::OnOK();
}

void CAsioCPLDlg::OnCancel() {
    CCoolDialog::OnCancel();
}
