// The ASIO latency dialog: seven buffer durations to choose from, the
// resulting buffer length in samples at the driver's rate, and OK to hand
// the chosen duration to the server.
//
// The dialog holds its own connection to the automation server for as long
// as it lives. Without a server it still opens (the user is told once) and
// every call on the connection is skipped; a skipped query reads 0.
#pragma once

#include "platform/automation/dispatch_driver.h"
#include "skin-kit/CoolButton.h"
#include "skin-kit/CoolComboBox.h"
#include "skin-kit/CoolDialog.h"
#include "skin-kit/CoolSliderCtrl.h"
#include "skin-kit/CoolStatic.h"

#include <array>
#include <cstdint>
#include <string>

struct LatencyChoice {
    std::uint32_t microseconds; // the buffer duration handed to the driver
    const wchar_t* text;        // the latency the user sees
};

class CAsioCPLDlg : public CCoolDialog {
public:
    static constexpr UINT IDD = 102;
    static constexpr UINT IDS_TITLE = 129;
    static constexpr UINT IDI_SMALL = 128;
    static constexpr int IDC_LATENCY = 1000;
    static constexpr int IDC_FRAME = 1001;
    static constexpr int IDC_SLIDER = 1025;
    static constexpr int IDC_BUFFER = 1026;

    // Each text is the buffer duration plus 1.6 ms.
    static constexpr std::array<LatencyChoice, 7> kChoices{{{2000, L"3.6 ms"},
                                                            {4000, L"5.6 ms"},
                                                            {8000, L"9.6 ms"},
                                                            {12000, L"13.6 ms"},
                                                            {16000, L"17.6 ms"},
                                                            {24000, L"25.6 ms"},
                                                            {36000, L"37.6 ms"}}};

    // The choice that shows a driver buffer of `microseconds`: the last one
    // whose duration, less 300 µs, it reaches (the driver rounds a duration
    // to whole samples and may report a little less); the first when none.
    static int ChoiceFor(std::uint32_t microseconds);
    // The buffer length in samples, truncated. The product of the largest
    // duration and rate does not fit 32 bits, so it is taken in 64.
    static std::uint32_t SamplesFor(std::uint32_t microseconds, std::uint32_t sampleRate);
    static std::wstring BufferText(std::uint32_t samples);

    explicit CAsioCPLDlg(CWnd* parent = nullptr);
    ~CAsioCPLDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // What the dialog read and what the user chose.
    std::uint32_t SampleRateHz() const { return sampleRate; }
    std::uint32_t InitialSize() const { return initialSize; }
    std::uint32_t CurrentSize() const { return currentSize; }
    std::uint32_t CurrentSamples() const { return currentSamples; }
    bool IsConnected() const { return service.IsDispatched(); }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnHScroll(UINT code, UINT position, CWnd* scrollBar) override;
    void OnSelchangeLatency();

private:
    void Connect();
    void ReadBufferSettings();
    void ReportServiceError(const std::string& source, const std::string& description);
    void ApplySkin();

    CCoolStatic bufferText;
    CCoolSliderCtrl slider;
    CCoolButton okButton;
    CCoolButton cancelButton;
    CCoolComboBox latencyList;
    CCoolButton frameBox;
    zk3x::automation::DispatchDriver service;
    std::uint32_t stepSize = 0;
    std::uint32_t initialSize = 0;
    std::uint32_t currentSize = 0;
    std::uint32_t currentSamples = 0;
    std::uint32_t sampleRate = 0;
    HICON smallIcon = nullptr;
};
