// The panel's calls on the automation server, one typed member per call it
// makes, with the argument and result types of the server's interface.
//
// Without a connection every call is skipped and a skipped query reads 0.
// A call the server fails throws zk3x::automation::DispatchError; it ends the
// user-interface handler that made it, and the framework reports its text.
//
// Pages and dialogs talk to the server only through this interface, so the
// tests can put a recording fake in its place and check every call's order.
#pragma once

#include <cstdint>

class ServiceClient {
public:
    virtual ~ServiceClient() = default;

    virtual bool IsConnected() const = 0;

    virtual std::uint32_t SetNotificationHandle(std::uint32_t window) = 0;
    virtual std::uint32_t GetNumDevices() = 0;
    virtual std::uint32_t GetHandle(std::uint32_t index) = 0;
    virtual std::uint32_t GetFamilyID(std::uint32_t handle) = 0;
    virtual std::uint32_t SampleRate() = 0;
    virtual void SetSampleRate(std::uint32_t hz) = 0;
    virtual std::int32_t Level(std::uint32_t handle, std::uint32_t line) = 0;
    virtual void SetLevel(std::uint32_t handle, std::uint32_t line, std::int32_t dB) = 0;
    virtual std::int8_t Mute(std::uint32_t handle, std::uint32_t line) = 0;
    virtual void SetMute(std::uint32_t handle, std::uint32_t line, std::int8_t state) = 0;
    virtual std::uint32_t SourceForOutXX(std::uint32_t handle, std::uint32_t destination) = 0;
    virtual void SetSourceForOutXX(std::uint32_t handle, std::uint32_t destination,
                                   std::uint32_t source) = 0;
    virtual std::uint32_t ClockSource(std::uint32_t handle) = 0;
    virtual void SetClockSource(std::uint32_t handle, std::uint32_t source) = 0;
    virtual std::uint32_t GetFWVersion(std::uint32_t handle) = 0;
    virtual std::int8_t GetStreamstate(std::uint32_t handle) = 0;
    virtual std::uint32_t ForceSampleRate(std::uint32_t hz) = 0;
    virtual void StoreMixerSettings(std::uint32_t handle) = 0;
    virtual std::int8_t GetSyncState(std::uint32_t handle) = 0;
    virtual std::uint32_t SR12AnalogMono(std::uint32_t handle) = 0;
    virtual void SetSR12AnalogMono(std::uint32_t handle, std::uint32_t state) = 0;
};
