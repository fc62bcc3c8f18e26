// The driver's static control device, one per server: it lists and names the
// units the driver knows and holds the driver-wide sample rate, streaming
// state and ASIO buffer. Each request is one plain synchronous call.
#pragma once

#include "SornaXXService/FwaIoctl.h"
#include "platform/base/win_types.h"

#include <atomic>

class CFwaStaticDevice {
public:
    static constexpr DWORD kDefaultSampleRate = 48000;

    CFwaStaticDevice() = default;
    ~CFwaStaticDevice();
    CFwaStaticDevice(const CFwaStaticDevice&) = delete;
    CFwaStaticDevice& operator=(const CFwaStaticDevice&) = delete;

    // Opens the control device once and loads currentRate from the settings;
    // true at once when already open.
    bool Open();
    void Close();
    bool IsOpen() const { return device_ != nullptr; }

    // A count above FWA_MAX_DEVICES is reported as FWA_MAX_DEVICES.
    bool GetDeviceList(DeviceListReply& reply);
    bool GetDeviceEntry(DWORD entryId, DeviceEntry& entry);
    bool SetDeviceEntry(DeviceEntry& entry);
    // Sets `reconfigured` on success.
    bool HaltStreaming();
    bool ResumeStreaming();
    // Both store the rate as currentRate on success.
    bool GetSampleRate(DWORD& rate);
    bool SetSampleRate(DWORD rate);
    // Picks the driver reserve for the duration (changing it only when the
    // driver holds another), then sets the buffer; the result is the buffer's.
    bool SetBufferSize(DWORD microseconds);
    static constexpr DWORD kMinBufferMicroseconds = 1000;
    static constexpr DWORD kMaxBufferMicroseconds = 100000;
    bool GetBufferSettings(DWORD& stepSize, DWORD& microseconds, DWORD& samples);

    // The reserve the driver needs for an ASIO buffer of that duration.
    static DWORD ReserveForDuration(DWORD microseconds);

    // The result code of the last request: 0, FWA_E_NOT_OPEN or FWA_E_REQUEST_FAILED.
    DWORD LastResult() const { return lastResult_; }

    // The driver's sample rate as the server last knew it (Hz). Read by the
    // worker threads, so it is atomic; callers save it to the settings.
    std::atomic<DWORD> currentRate{kDefaultSampleRate};
    // True once currentRate is the driver's: the device opened (the saved
    // rate is what the driver was left at), or a read or a change of the rate
    // succeeded. Until then currentRate is only the built-in default, which
    // must never be saved over the rate the driver really runs.
    bool RateKnown() const { return rateKnown_; }
    // True from the first successful HaltStreaming on; nothing clears it.
    std::atomic<bool> reconfigured{false};

private:
    DWORD Request(DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize);
    bool Succeeded(DWORD code, void* input, DWORD inputSize, void* output, DWORD outputSize) {
        return Request(code, input, inputSize, output, outputSize) == 0;
    }

    std::atomic<HANDLE> device_{nullptr};
    std::atomic<DWORD> lastResult_{0};
    std::atomic<bool> rateKnown_{false};
};
