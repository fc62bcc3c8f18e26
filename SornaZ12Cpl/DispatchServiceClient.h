// The service client over a real automation connection to "ZK3XFW.Service".
#pragma once

#include "SornaZ12Cpl/ServiceClient.h"
#include "platform/automation/dispatch_driver.h"

// Lets code written against ServiceClient work with a server through automation without knowing
// about it. The driver is the only state: a new client is unconnected until Connect succeeds.
class DispatchServiceClient final : public ServiceClient {
public:
    // Creates the server's object (activation starts the server when it
    // isn't running); false when that fails, and the client stays unconnected.
    bool Connect();
    void Disconnect();
    // Gives out the client's own driver, not a copy: releasing or reconnecting it changes this
    // client too, and the reference must not outlive the client.
    zk3x::automation::DispatchDriver& Driver() { return driver; }

    // Asks the driver each time, so there is no separate flag to keep in step with Connect and
    // Disconnect.
    bool IsConnected() const override { return driver.IsDispatched(); }

    std::uint32_t SetNotificationHandle(std::uint32_t window) override;
    std::uint32_t GetNumDevices() override;
    // Takes an index, where the calls for one unit take a handle, so callers turn an index into a
    // handle first.
    std::uint32_t GetHandle(std::uint32_t index) override;
    std::uint32_t GetFamilyID(std::uint32_t handle) override;
    // The rate has no handle parameter: it is not addressed per unit.
    std::uint32_t SampleRate() override;
    void SetSampleRate(std::uint32_t hz) override;
    std::int32_t Level(std::uint32_t handle, std::uint32_t line) override;
    void SetLevel(std::uint32_t handle, std::uint32_t line, std::int32_t dB) override;
    std::int8_t Mute(std::uint32_t handle, std::uint32_t line) override;
    void SetMute(std::uint32_t handle, std::uint32_t line, std::int8_t state) override;
    std::uint32_t SourceForOutXX(std::uint32_t handle, std::uint32_t destination) override;
    void SetSourceForOutXX(std::uint32_t handle, std::uint32_t destination,
                           std::uint32_t source) override;
    std::uint32_t ClockSource(std::uint32_t handle) override;
    void SetClockSource(std::uint32_t handle, std::uint32_t source) override;
    std::uint32_t GetFWVersion(std::uint32_t handle) override;
    std::int8_t GetStreamstate(std::uint32_t handle) override;
    std::uint32_t ForceSampleRate(std::uint32_t hz) override;
    void StoreMixerSettings(std::uint32_t handle) override;
    std::int8_t GetSyncState(std::uint32_t handle) override;
    std::uint32_t SR12AnalogMono(std::uint32_t handle) override;
    void SetSR12AnalogMono(std::uint32_t handle, std::uint32_t state) override;

private:
    zk3x::automation::DispatchDriver driver;
};
