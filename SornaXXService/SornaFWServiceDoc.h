// The automation object: one per client creation, all of them sharing the
// application's unit list. Each member resolves its device handle to a unit
// and turns the call into the unit's operation; a failed operation is logged
// and the client only ever sees a value (0, or the member's failure value),
// never an automation error.
//
// Invoke runs on the server's main thread, one call at a time. The object's
// notification window is read by the units' workers while they walk the
// server's object list (the local server guards that list).
#pragma once

#include "SornaXXService/SornaFWServiceApp.h"
#include "platform/automation/automation_object.h"
#include "platform/base/win_types.h"

#include <cstdint>
#include <span>

class CSornaFWServiceDoc : public zk3x::automation::AutomationObject {
public:
    // Failure value of the members that report one.
    static constexpr DWORD kFailure = 0xFFFFFFFF;
    // Attempts and wait of the sample-rate read.
    static constexpr int kRateReadAttempts = 5;
    static constexpr DWORD kRateReadRetryMs = 1000;

    explicit CSornaFWServiceDoc(CSornaFWServiceApp& app);
    ~CSornaFWServiceDoc() override;

    // Dispatch by DISPID: the arguments are brought to the member's types
    // first; an unknown member or wrong arguments fail the call.
    zk3x::automation::Variant Invoke(DISPID dispid, zk3x::automation::InvokeKind kind,
                                     std::span<zk3x::automation::Variant> args) override;

    // --- The members of ISornaFWService, by name. ---
    DWORD SetNotificationHandle(DWORD handle);
    DWORD GetNumDevices();
    DWORD GetHandle(DWORD index);
    DWORD GetFamilyID(DWORD deviceHandle);
    DWORD GetSampleRate();
    void SetSampleRate(DWORD hz);
    LONG GetLevel(DWORD deviceHandle, DWORD lineId);
    void SetLevel(DWORD deviceHandle, DWORD lineId, LONG decibels);
    std::int8_t GetMute(DWORD deviceHandle, DWORD lineId);
    void SetMute(DWORD deviceHandle, DWORD lineId, std::int8_t mute);
    DWORD GetSourceForOutXX(DWORD deviceHandle, DWORD destId);
    void SetSourceForOutXX(DWORD deviceHandle, DWORD destId, DWORD source);
    LONG GetGain(DWORD deviceHandle, DWORD gainIndex);
    void SetGain(DWORD deviceHandle, DWORD gainIndex, LONG decibels);
    DWORD GetSR12Out34Routing(DWORD deviceHandle);
    void SetSR12Out34Routing(DWORD deviceHandle, LONG routing);
    DWORD SetASIOBuffersize(DWORD microseconds);
    DWORD GetASIOBufferSettings(DWORD* stepSize, DWORD* currentSize, DWORD* currentSampleSize);
    DWORD GetClockSource(DWORD deviceHandle);
    void SetClockSource(DWORD deviceHandle, DWORD source);
    void Terminate();
    DWORD GetFWVersion(DWORD deviceHandle);
    std::int8_t GetStreamstate(DWORD deviceHandle);
    DWORD GetStreamformat(DWORD deviceHandle);
    DWORD GetMicPreamp(DWORD deviceHandle);
    void SetMicPreamp(DWORD deviceHandle, DWORD value);
    DWORD GetMixerOut(DWORD deviceHandle);
    void SetMixerOut(DWORD deviceHandle, DWORD value);
    DWORD GetMixerWavePlay(DWORD deviceHandle);
    void SetMixerWavePlay(DWORD deviceHandle, DWORD value);
    DWORD GetExternalClock(DWORD deviceHandle);
    void SetExternalClock(DWORD deviceHandle, DWORD value);
    DWORD GetChannelStatus();
    void SetChannelStatus(DWORD value);
    std::int8_t GetStreamState2(DWORD deviceHandle, DWORD streamMask);
    DWORD GetStandaloneMode(DWORD deviceHandle);
    void SetStandaloneMode(DWORD deviceHandle, DWORD value);
    DWORD GetDigitalOutMode(DWORD deviceHandle);
    void SetDigitalOutMode(DWORD deviceHandle, DWORD value);
    DWORD GetMicADATMode(DWORD deviceHandle);
    DWORD ForceSampleRate(DWORD hz);
    void StoreMixerSettings(DWORD deviceHandle);
    std::int8_t GetMidiRemoteChannel(DWORD deviceHandle);
    void SetMidiRemoteChannel(DWORD deviceHandle, std::int8_t channel);
    std::int8_t GetMidiControlForCntrlXX(DWORD deviceHandle, DWORD controlId);
    void SetMidiControlForCntrlXX(DWORD deviceHandle, DWORD controlId, std::int8_t control);
    DWORD GetDefaultRoutingForOutXX(DWORD deviceHandle, DWORD controlId);
    void SetDefaultRoutingForOutXX(DWORD deviceHandle, DWORD controlId, DWORD source);
    std::int8_t GetSyncState(DWORD deviceHandle);
    DWORD GetSR12AnalogMono(DWORD deviceHandle);
    void SetSR12AnalogMono(DWORD deviceHandle, DWORD mono);

    // The rate of a stream-format answer: 0 for kind 1; families whose
    // format carries the rate in the high four bits of the code byte are
    // read as the notification worker reads them.
    static DWORD StreamFormatRate(DWORD familyId, DWORD kind, DWORD code);

private:
    CSornaFWServiceApp& app_;
};
