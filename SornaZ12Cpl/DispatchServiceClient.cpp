/*
 * Turns each typed call of the service client into one call on an automation driver, addressed by
 * a dispatch id from the server's interface header. Operations go through Call, while values that
 * can be read and written use GetProperty and SetProperty under one shared id. Arguments and
 * results pass through without checks or caching, so each read asks the driver again. Connect has
 * to succeed before the other calls can reach a server, and Disconnect lets the object go.
 */
#include "SornaZ12Cpl/DispatchServiceClient.h"

#include "SornaXXService/SornaFWServiceInterface.h"

namespace dispid = SornaFWServiceInterface::Dispid;
using U4 = std::uint32_t;
using I4 = std::int32_t;
using I1 = std::int8_t;

bool DispatchServiceClient::Connect() {
    return driver.CreateDispatch(SornaFWServiceInterface::kProgId);
}
void DispatchServiceClient::Disconnect() {
    driver.ReleaseDispatch();
}

// The template argument sets the type the result comes back as, so it has to agree with the return
// type.
U4 DispatchServiceClient::SetNotificationHandle(U4 window) {
    return driver.Call<U4>(dispid::SetNotificationHandle, window);
}
U4 DispatchServiceClient::GetNumDevices() {
    return driver.Call<U4>(dispid::GetNumDevices);
}
U4 DispatchServiceClient::GetHandle(U4 index) {
    return driver.Call<U4>(dispid::GetHandle, index);
}
U4 DispatchServiceClient::GetFamilyID(U4 handle) {
    return driver.Call<U4>(dispid::GetFamilyID, handle);
}
U4 DispatchServiceClient::SampleRate() {
    return driver.GetProperty<U4>(dispid::SampleRate);
}
void DispatchServiceClient::SetSampleRate(U4 hz) {
    driver.SetProperty(dispid::SampleRate, hz);
}
I4 DispatchServiceClient::Level(U4 handle, U4 line) {
    return driver.GetProperty<I4>(dispid::Level, handle, line);
}
// The indexes that pick the entry come first and the new value last; the other indexed setters
// keep this order too.
void DispatchServiceClient::SetLevel(U4 handle, U4 line, I4 dB) {
    driver.SetProperty(dispid::Level, handle, line, dB);
}
I1 DispatchServiceClient::Mute(U4 handle, U4 line) {
    return driver.GetProperty<I1>(dispid::Mute, handle, line);
}
void DispatchServiceClient::SetMute(U4 handle, U4 line, I1 state) {
    driver.SetProperty(dispid::Mute, handle, line, state);
}
U4 DispatchServiceClient::SourceForOutXX(U4 handle, U4 destination) {
    return driver.GetProperty<U4>(dispid::SourceForOutXX, handle, destination);
}
void DispatchServiceClient::SetSourceForOutXX(U4 handle, U4 destination, U4 source) {
    driver.SetProperty(dispid::SourceForOutXX, handle, destination, source);
}
U4 DispatchServiceClient::ClockSource(U4 handle) {
    return driver.GetProperty<U4>(dispid::ClockSource, handle);
}
void DispatchServiceClient::SetClockSource(U4 handle, U4 source) {
    driver.SetProperty(dispid::ClockSource, handle, source);
}
U4 DispatchServiceClient::GetFWVersion(U4 handle) {
    return driver.Call<U4>(dispid::GetFWVersion, handle);
}
I1 DispatchServiceClient::GetStreamstate(U4 handle) {
    return driver.Call<I1>(dispid::GetStreamstate, handle);
}
// An operation with its own id and a result, unlike SetSampleRate, which writes the SampleRate
// property and returns nothing.
U4 DispatchServiceClient::ForceSampleRate(U4 hz) {
    return driver.Call<U4>(dispid::ForceSampleRate, hz);
}
void DispatchServiceClient::StoreMixerSettings(U4 handle) {
    driver.Call<void>(dispid::StoreMixerSettings, handle);
}
I1 DispatchServiceClient::GetSyncState(U4 handle) {
    return driver.Call<I1>(dispid::GetSyncState, handle);
}
U4 DispatchServiceClient::SR12AnalogMono(U4 handle) {
    return driver.GetProperty<U4>(dispid::SR12AnalogMono, handle);
}
void DispatchServiceClient::SetSR12AnalogMono(U4 handle, U4 state) {
    driver.SetProperty(dispid::SR12AnalogMono, handle, state);
}
