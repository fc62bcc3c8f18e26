#include "SornaXXService/FwaStaticDevice.h"

#include "platform/base/kernel_object.h"
#include "platform/devices/device_io.h"
#include "platform/settings/profile.h"

#include <cstdint>

namespace {

// The rate the server saved when it last changed it; the driver's own default
// when none was saved.
DWORD LoadSavedSampleRate() {
    zk3x::settings::Profile profile("SornaFWService");
    profile.SetRegistryKey("KORVEL Corporation");
    return static_cast<DWORD>(profile.GetProfileInt("Settings", "CurrentSamplerate",
                                                    CFwaStaticDevice::kDefaultSampleRate));
}

} // namespace

CFwaStaticDevice::~CFwaStaticDevice() {
    Close();
}

bool CFwaStaticDevice::Open() {
    if (device_)
        return true;
    HANDLE device = CreateFileA(FWA_STATIC_DEVICE_PATH, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr)
        return false;
    currentRate = LoadSavedSampleRate();
    rateKnown_ = true;
    device_ = device;
    return true;
}

void CFwaStaticDevice::Close() {
    // Taking the handle and clearing the member are one atomic step, so two overlapping calls
    // can't both close it.
    if (HANDLE device = device_.exchange(nullptr))
        CloseHandle(device);
}

DWORD CFwaStaticDevice::Request(DWORD code, void* input, DWORD inputSize, void* output,
                                DWORD outputSize) {
    HANDLE device = device_;
    DWORD result = 0;
    if (!device) {
        result = FWA_E_NOT_OPEN;
    } else {
        DWORD bytes = 0;
        if (!DeviceIoControl(device, code, input, inputSize, output, outputSize, &bytes, nullptr))
            result = FWA_E_REQUEST_FAILED;
    }
    lastResult_ = result;
    return result;
}

bool CFwaStaticDevice::GetDeviceList(DeviceListReply& reply) {
    if (!Succeeded(IOCTL_FWA_GET_DEVICE_LIST, nullptr, 0, &reply, sizeof(reply)))
        return false;
    // Callers can loop up to count without leaving the array: 70 from the driver becomes 64.
    if (reply.count > FWA_MAX_DEVICES)
        reply.count = FWA_MAX_DEVICES;
    return true;
}

bool CFwaStaticDevice::GetDeviceEntry(DWORD entryId, DeviceEntry& entry) {
    LeWord id;
    id = entryId;
    return Succeeded(IOCTL_FWA_GET_DEVICE_ENTRY, &id, sizeof(id), &entry, sizeof(entry));
}

bool CFwaStaticDevice::SetDeviceEntry(DeviceEntry& entry) {
    return Succeeded(IOCTL_FWA_SET_DEVICE_ENTRY, &entry, sizeof(entry), nullptr, 0);
}

bool CFwaStaticDevice::HaltStreaming() {
    if (!Succeeded(IOCTL_FWA_HALT_STREAMING, nullptr, 0, nullptr, 0))
        return false;
    reconfigured = true;
    return true;
}

bool CFwaStaticDevice::ResumeStreaming() {
    return Succeeded(IOCTL_FWA_RESUME_STREAMING, nullptr, 0, nullptr, 0);
}

bool CFwaStaticDevice::GetSampleRate(DWORD& rate) {
    SampleRateReply reply{};
    if (!Succeeded(IOCTL_FWA_GET_SAMPLE_RATE, nullptr, 0, &reply, sizeof(reply)))
        return false;
    rate = reply.words[1];
    currentRate = rate;
    rateKnown_ = true;
    return true;
}

bool CFwaStaticDevice::SetSampleRate(DWORD rate) {
    SampleRateRequest request{};
    request.zero = 0;
    request.rate = rate;
    if (!Succeeded(IOCTL_FWA_SET_SAMPLE_RATE, &request, sizeof(request), nullptr, 0))
        return false;
    currentRate = rate;
    rateKnown_ = true;
    return true;
}

DWORD CFwaStaticDevice::ReserveForDuration(DWORD microseconds) {
    // The limits are inclusive: 4000 gives 1000, 4001 gives 2000, and anything above 16000 gives
    // 6000.
    if (microseconds <= 4000)
        return 1000;
    if (microseconds <= 8000)
        return 2000;
    if (microseconds <= 16000)
        return 4000;
    return 6000;
}

bool CFwaStaticDevice::SetBufferSize(DWORD microseconds) {
    // The driver's buffers run from 1 ms to 100 ms; a size outside that
    // never reaches it.
    if (microseconds < kMinBufferMicroseconds || microseconds > kMaxBufferMicroseconds) {
        lastResult_ = FWA_E_REQUEST_FAILED;
        return false;
    }
    const DWORD reserve = ReserveForDuration(microseconds);
    BufferRecord current{};
    if (Succeeded(IOCTL_FWA_GET_RESERVE, nullptr, 0, &current, sizeof(current)) &&
        current.words[3] != reserve) {
        BufferRecord change{};
        change.words[3] = reserve;
        Request(IOCTL_FWA_SET_RESERVE, &change, sizeof(change), nullptr, 0);
        HaltStreaming();
        ResumeStreaming();
    }
    BufferRecord buffer{};
    buffer.words[0] = microseconds;
    return Succeeded(IOCTL_FWA_SET_BUFFER, &buffer, sizeof(buffer), nullptr, 0);
}

bool CFwaStaticDevice::GetBufferSettings(DWORD& stepSize, DWORD& microseconds, DWORD& samples) {
    BufferRecord reply{};
    if (!Succeeded(IOCTL_FWA_GET_BUFFER, nullptr, 0, &reply, sizeof(reply)))
        return false;
    stepSize = reply.words[2];
    samples = reply.words[3];
    // One copy serves both the zero test and the division, since another thread may change
    // currentRate in between.
    const DWORD rate = currentRate;
    if (rate == 0) {
        microseconds = 0;
    } else {
        // The product needs 64 bits: 5000 samples already give 5000000000. 480 samples at 48000 Hz
        // make 10000 microseconds; fractions are dropped, and a result too big for a DWORD is
        // capped.
        const std::uint64_t duration = std::uint64_t{samples} * 1000000u / rate;
        microseconds = duration > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(duration);
    }
    return true;
}
