/*
 * Answers the automation clients' calls by turning each one into an operation on a unit or on the
 * driver. Invoke checks the member and its arguments, then calls the method of the same purpose
 * with typed values. Methods for one unit look it up by handle through the application and mostly
 * run inside Read or Write, which settle what happens when the unit is missing or the operation
 * fails. Write also has the unit's settings stored later. The sample rate and the buffer size
 * belong to the driver as a whole and go to the static device instead. Setters must run on the
 * main thread, as SettingsChanged requires it.
 */
#include "SornaXXService/SornaFWServiceDoc.h"

#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/FamilyTables.h"
#include "SornaXXService/ServiceLog.h"
#include "SornaXXService/SornaFWServiceInterface.h"
#include "platform/automation/dispatch_error.h"
#include "platform/automation/member_signature.h"
#include "platform/base/clock.h"
#include "platform/window/message_queue.h"

#include <string>

namespace sfw = SornaFWServiceInterface;
using zk3x::automation::DispatchError;
using zk3x::automation::InvokeKind;
using zk3x::automation::Variant;
namespace status = zk3x::automation::status;

namespace {

// Operations passed to Read and Write report success as 0, the reverse of the application's
// OpenDriver, which returns 1 when it worked.
constexpr DWORD kSuccess = 0;
// The number a failure line carries when it is the operation's own result.
constexpr std::int64_t kResultNumber = -1;
// The kind byte of a stream format that carries no rate.
constexpr DWORD kFormatWithoutRate = 1;

// What a member writes when its device operation fails: "[label], message"
// with the number formatted into the message.
struct Failure {
    const char* label;
    const char* message;
    // Wider than a DWORD, so that the marker -1 can't be mistaken for a real 32-bit number such as
    // 0xFFFFFFFF.
    std::int64_t number; // kResultNumber: the operation's result
};

// Picks the number for the log line. With kResultNumber and a result of 31, GetGain's text becomes
// "GetGain failed(1f)"; SetGain has the fixed number 1 and logs "GetGain"-style text as "SetGain
// failed(1)" whatever the result was.
void LogFailure(const Failure& failure, DWORD result) {
    const DWORD number =
        failure.number == kResultNumber ? result : static_cast<DWORD>(failure.number);
    ServerLog().Log(failure.label, FormatString(failure.message, number));
}

// Tells StreamFormatRate where the rate code sits. The second test is a range over the family
// numbers, both ends included, so a family added between those two constants is taken in without a
// change here.
bool CarriesRateInHighBits(DWORD familyId) {
    return familyId == family::kSorna12 ||
           (familyId >= family::kSornaZ12 && familyId <= family::kZk32);
}

} // namespace

CSornaFWServiceDoc::CSornaFWServiceDoc(CSornaFWServiceApp& app) : app_(app) {}

CSornaFWServiceDoc::~CSornaFWServiceDoc() = default;

namespace {

// A getter's pattern: no unit gives 0 silently; a failed operation is
// logged and gives 0; otherwise the value read, in the member's type.
template <class Result, class Value, class Operation>
Result Read(CSornaFWServiceApp& app, DWORD handle, const Failure& failure, Operation operation) {
    // The pointer is looked up anew for each call and not kept, since removing a unit destroys it
    // and renumbers the ones behind it.
    CDeviceManager* unit = app.FindDevice(handle);
    if (unit == nullptr)
        return 0;
    // Value is the type the unit's operation fills in, Result the type the client gets. They
    // differ for the 8-bit members, which read a DWORD and hand on its low byte.
    Value value = 0;
    const DWORD result = operation(*unit, value);
    if (result != kSuccess) {
        LogFailure(failure, result);
        return 0;
    }
    // A value of 0 looks the same to the client as a missing unit or a failed read; only the
    // failed read leaves a log line.
    return static_cast<Result>(value);
}

// A setter's pattern: no unit does nothing; a failed operation is logged.
template <class Operation>
void Write(CSornaFWServiceApp& app, DWORD handle, const Failure* failure, Operation operation) {
    // The failure comes as a pointer so that a caller can pass null and have a failed operation go
    // unlogged, as StoreMixerSettings does.
    CDeviceManager* unit = app.FindDevice(handle);
    if (unit == nullptr)
        return;
    // The operation runs before SettingsChanged flags the unit, so the delayed store finds the
    // cache as this call left it. Several setters in a row each restart the delay and end in one
    // store.
    const DWORD result = operation(*unit);
    if (result != kSuccess && failure != nullptr)
        LogFailure(*failure, result);
    // Even a refused write may have changed the cache (it keeps what the
    // user asked for), so the set is stored either way.
    app.SettingsChanged(*unit);
}

} // namespace

DWORD CSornaFWServiceDoc::SetNotificationHandle(DWORD handle) {
    SetNotifyWindow(handle);
    return 0;
}

DWORD CSornaFWServiceDoc::GetNumDevices() {
    return app_.GetNumDevices();
}

DWORD CSornaFWServiceDoc::GetHandle(DWORD index) {
    return app_.GetHandle(index);
}

DWORD CSornaFWServiceDoc::GetFamilyID(DWORD deviceHandle) {
    // The application logs a handle that matches no unit.
    return app_.GetFamilyID(deviceHandle);
}

// Asks the driver rather than using the cached currentRate. The wait between attempts is a Sleep
// on the calling thread, so a driver that doesn't answer holds the call for kRateReadAttempts
// times kRateReadRetryMs before it gives 0.
DWORD CSornaFWServiceDoc::GetSampleRate() {
    for (int attempt = 0; attempt < kRateReadAttempts; ++attempt) {
        // Declared inside the loop, so nothing a failed attempt may have written is carried into
        // the next one.
        DWORD rate = 0;
        if (app_.staticDevice.GetSampleRate(rate))
            return rate;
        Sleep(kRateReadRetryMs);
    }
    return 0;
}

void CSornaFWServiceDoc::SetSampleRate(DWORD hz) {
    // Setting the rate that is already current would interrupt every stream for nothing.
    // ForceSampleRate has no such test and is the way to have the rate set again.
    if (hz == app_.staticDevice.currentRate)
        return;
    // Streaming is halted around the change and resumed after it. The rate is saved last because
    // SaveSampleRate takes it from the static device, not from hz.
    app_.staticDevice.HaltStreaming();
    app_.staticDevice.SetSampleRate(hz);
    app_.staticDevice.ResumeStreaming();
    app_.SaveSampleRate();
}

LONG CSornaFWServiceDoc::GetLevel(DWORD deviceHandle, DWORD lineId) {
    // The fixed number 1 makes this line read "Get Level failed(1)" for every error, so the log
    // doesn't tell which error the unit reported.
    static constexpr Failure f{"CSornaFWServiceDoc::GetLevel", "Get Level failed(%x)", 1};
    return Read<LONG, LONG>(app_, deviceHandle, f, [&](CDeviceManager& unit, LONG& value) {
        return unit.GetLineLevel(lineId, value);
    });
}

void CSornaFWServiceDoc::SetLevel(DWORD deviceHandle, DWORD lineId, LONG decibels) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetLevel", "Set Level failed(%x)", 1};
    // The lambda captures its arguments by reference, which holds because Write runs it before
    // returning and keeps no copy.
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetLineLevel(lineId, decibels); });
}

std::int8_t CSornaFWServiceDoc::GetMute(DWORD deviceHandle, DWORD lineId) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetMute", "GetMute failed(%x)", 1};
    return Read<std::int8_t, DWORD>(app_, deviceHandle, f, [&](CDeviceManager& unit, DWORD& v) {
        return unit.GetMute(lineId, v);
    });
}

void CSornaFWServiceDoc::SetMute(DWORD deviceHandle, DWORD lineId, std::int8_t mute) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetMute", "SetMute failed(%x)", 1};
    Write(app_, deviceHandle, &f, [&](CDeviceManager& unit) {
        // Widened with its sign: a mute of -1 reaches the unit as 0xFFFFFFFF, not as 0xFF, and 1
        // stays 1. GetMute narrows back to the low byte, which turns 0xFFFFFFFF into -1 again.
        return unit.SetMute(lineId, static_cast<DWORD>(static_cast<LONG>(mute)));
    });
}

DWORD CSornaFWServiceDoc::GetSourceForOutXX(DWORD deviceHandle, DWORD destId) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetSourceForOutXX",
                               "GetSourceForOutXX failed(%x)", 1};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [&](CDeviceManager& unit, DWORD& v) {
        return unit.GetSource(destId, v);
    });
}

void CSornaFWServiceDoc::SetSourceForOutXX(DWORD deviceHandle, DWORD destId, DWORD source) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetSourceForOutXX",
                               "SetSourceForOutXX failed(%x)", 1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetSource(destId, source); });
}

LONG CSornaFWServiceDoc::GetGain(DWORD deviceHandle, DWORD gainIndex) {
    // The getters with kResultNumber log the operation's own result, so their lines do tell one
    // error from another.
    static constexpr Failure f{"CSornaFWServiceDoc::GetGain", "GetGain failed(%x)", kResultNumber};
    return Read<LONG, LONG>(app_, deviceHandle, f, [&](CDeviceManager& unit, LONG& v) {
        return unit.GetGain(gainIndex, v);
    });
}

void CSornaFWServiceDoc::SetGain(DWORD deviceHandle, DWORD gainIndex, LONG decibels) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetGain", "SetGain failed(%x)", 1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetGain(gainIndex, decibels); });
}

DWORD CSornaFWServiceDoc::GetSR12Out34Routing(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetSR12Out34Routing",
                               "GetSR12Out34Routing failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) {
        return unit.GetOut34Routing(v);
    });
}

// The routing arrives signed but is read back unsigned. The cast keeps the bits, so -1 is passed
// on as 0xFFFFFFFF.
void CSornaFWServiceDoc::SetSR12Out34Routing(DWORD deviceHandle, LONG routing) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetSR12Out34Routing",
                               "SetSR12Out34Routing failed(%x)", 1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetOut34Routing(static_cast<DWORD>(routing)); });
}

// The static device answers with true for success, while the client gets 0 for success and
// kFailure otherwise. No unit is involved, so nothing is flagged for the delayed store.
DWORD CSornaFWServiceDoc::SetASIOBuffersize(DWORD microseconds) {
    return app_.staticDevice.SetBufferSize(microseconds) ? 0 : kFailure;
}

DWORD CSornaFWServiceDoc::GetASIOBufferSettings(DWORD* stepSize, DWORD* currentSize,
                                                DWORD* currentSampleSize) {
    // The driver fills these locals first, and the caller's variables are written only once the
    // whole call has succeeded. The caller never sees a mixture of old and new numbers.
    DWORD step = 0, size = 0, samples = 0;
    if (!app_.staticDevice.GetBufferSettings(step, size, samples))
        return kFailure; // the outputs stay as they were
    *stepSize = step;
    *currentSize = size;
    *currentSampleSize = samples;
    return 0;
}

DWORD CSornaFWServiceDoc::GetClockSource(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetClockSource", "GetClockSource failed(%x)",
                               kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) {
        return unit.GetClockSource(v);
    });
}

void CSornaFWServiceDoc::SetClockSource(DWORD deviceHandle, DWORD source) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetClockSource", "SetClockSource failed(%x)",
                               1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetClockSource(source); });
}

void CSornaFWServiceDoc::Terminate() {
    // Every client hears of the end before the loop stops; the exit path
    // then writes the settings and closes the units.
    app_.Notify(sfw::Notify::DeviceList, 0, sfw::Notify::kServerTerminating);
    // Clients are told on threads of their own; the call is answered once
    // every client that answers has heard it (bounded: one that hangs is
    // not waited for past its time-out).
    app_.DrainNotifications();
    // This only asks the message loop to end. The current call still returns to its client, and
    // the loop stops when it comes to the quit message, with 0 as its exit code.
    PostQuitMessage(0);
}

DWORD CSornaFWServiceDoc::GetFWVersion(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetFWVersion", "GetFWVersion failed(%x)", 0};
    return Read<DWORD, DWORD>(app_, deviceHandle, f,
                              [](CDeviceManager& unit, DWORD& v) { return unit.GetFWVersion(v); });
}

// The older form of GetStreamState2, with a stream mask of 0. Both therefore log their failures
// under this method's name.
std::int8_t CSornaFWServiceDoc::GetStreamstate(DWORD deviceHandle) {
    return GetStreamState2(deviceHandle, 0);
}

// Turns the two parts of a stream format into a rate. It needs no unit, only the family, because
// the family decides which bits hold the rate code.
DWORD CSornaFWServiceDoc::StreamFormatRate(DWORD familyId, DWORD kind, DWORD code) {
    // A format without a rate gives 0 before the code is looked at, since the code then says
    // nothing about a rate.
    if (kind == kFormatWithoutRate)
        return 0;
    // For the families with the rate in the high bits, only the upper half of the low byte counts:
    // a code of 0x1A5 is cut to 0xA5 and shifted to 0xA. For the other families the code is passed
    // on whole.
    const DWORD rateCode = CarriesRateInHighBits(familyId) ? (code & 0xFF) >> 4 : code;
    return CDeviceManager::SampleRateFromCode(rateCode);
}

// Doesn't use Read, for two reasons: the unit fills in two values, and a failure must not give 0,
// because 0 is the proper answer for a format that carries no rate. A missing unit and a failed
// read both give kFailure, and only the second is logged.
DWORD CSornaFWServiceDoc::GetStreamformat(DWORD deviceHandle) {
    CDeviceManager* unit = app_.FindDevice(deviceHandle);
    if (unit == nullptr)
        return kFailure;
    DWORD kind = 0, code = 0;
    if (unit->GetStreamFormat(kind, code) != kSuccess) {
        // The failure's number is the fixed 1, so the 0 passed as the result isn't used.
        LogFailure({"CSornaFWServiceDoc::GetStreamformat", "GetStreamformat failed(%x)", 1}, 0);
        return kFailure;
    }
    return StreamFormatRate(unit->familyId, kind, code);
}

DWORD CSornaFWServiceDoc::GetMicPreamp(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetMicPreamp", "GetMicPreamp failed(%x)",
                               kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f,
                              [](CDeviceManager& unit, DWORD& v) { return unit.GetMicPreamp(v); });
}

void CSornaFWServiceDoc::SetMicPreamp(DWORD deviceHandle, DWORD value) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetMicPreamp", "SetMicPreamp failed(%x)", 1};
    Write(app_, deviceHandle, &f, [&](CDeviceManager& unit) { return unit.SetMicPreamp(value); });
}

DWORD CSornaFWServiceDoc::GetMixerOut(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetMixerOut", "GetMixerOut failed(%x)",
                               kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f,
                              [](CDeviceManager& unit, DWORD& v) { return unit.GetMixerOut(v); });
}

void CSornaFWServiceDoc::SetMixerOut(DWORD deviceHandle, DWORD value) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetMixerOut", "SetMixerOut failed(%x)", 1};
    Write(app_, deviceHandle, &f, [&](CDeviceManager& unit) { return unit.SetMixerOut(value); });
}

DWORD CSornaFWServiceDoc::GetMixerWavePlay(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetMixerWavePlay",
                               "GetMixerWavePlay failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f,
                              [](CDeviceManager& unit, DWORD& v) { return unit.GetWavePlay(v); });
}

void CSornaFWServiceDoc::SetMixerWavePlay(DWORD deviceHandle, DWORD value) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetMixerWavePlay",
                               "SetMixerWavePlay failed(%x)", 1};
    // Only the low byte reaches the unit, so 0x1FF is set as 0xFF and 0x100 as 0.
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetWavePlay(value & 0xFF); });
}

DWORD CSornaFWServiceDoc::GetExternalClock(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetExternalClock",
                               "GetExternalClock failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) {
        return unit.GetExternalClock(v);
    });
}

void CSornaFWServiceDoc::SetExternalClock(DWORD deviceHandle, DWORD value) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetExternalClock",
                               "SetExternalClock failed(%x)", 1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetExternalClock(value); });
}

DWORD CSornaFWServiceDoc::GetChannelStatus() {
    return 0;
}

void CSornaFWServiceDoc::SetChannelStatus(DWORD) {}

// Read narrows the unit's DWORD to the signed byte the client gets: a state of 1 stays 1, while
// 0x80 would arrive as -128.
std::int8_t CSornaFWServiceDoc::GetStreamState2(DWORD deviceHandle, DWORD streamMask) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetStreamstate", "GetStreamstate failed(%x)",
                               1};
    return Read<std::int8_t, DWORD>(app_, deviceHandle, f, [&](CDeviceManager& unit, DWORD& v) {
        return unit.GetStreamState(v, streamMask);
    });
}

DWORD CSornaFWServiceDoc::GetStandaloneMode(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetStandaloneMode",
                               "GetStandaloneMode failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) {
        return unit.GetStandaloneMode(v);
    });
}

void CSornaFWServiceDoc::SetStandaloneMode(DWORD deviceHandle, DWORD value) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetStandaloneMode",
                               "SetStandaloneMode failed(%x)", 1};
    // Cut to the low byte in the same way as the value of SetMixerWavePlay; higher bits are
    // dropped without an error.
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetStandaloneMode(value & 0xFF); });
}

DWORD CSornaFWServiceDoc::GetDigitalOutMode(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetDigitalOutMode",
                               "GetDigitalOutMode failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) {
        return unit.GetDigitalOutMode(v);
    });
}

void CSornaFWServiceDoc::SetDigitalOutMode(DWORD deviceHandle, DWORD value) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetDigitalOutMode",
                               "SetDigitalOutMode failed(%x)", 1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetDigitalOutMode(value); });
}

// Takes the value the unit object already holds and asks the device nothing, so there is no
// failure to log. A missing unit gives 0, as in Read.
DWORD CSornaFWServiceDoc::GetMicADATMode(DWORD deviceHandle) {
    CDeviceManager* unit = app_.FindDevice(deviceHandle);
    return unit != nullptr ? unit->micAdatMode.load() : 0;
}

// Sets the rate even when it is already the current one, and then brings every unit back to its
// stored settings. It works on all units in the list, so it takes no handle, and it returns 0 in
// every case.
DWORD CSornaFWServiceDoc::ForceSampleRate(DWORD hz) {
    // Synchronising sends the registry's values back to the units; the cache
    // is stored first so that those are the live values and no change made
    // since the last store is lost.
    for (const auto& unit : app_.devices)
        unit->StoreMixerSettingsToRegistry();
    // The same halt, set, resume and save as in SetSampleRate. The units are synchronised only
    // afterwards, when streaming has been resumed at the new rate.
    app_.staticDevice.HaltStreaming();
    app_.staticDevice.SetSampleRate(hz);
    app_.staticDevice.ResumeStreaming();
    app_.SaveSampleRate();
    for (const auto& unit : app_.devices)
        unit->SyncDevice(TRUE);
    return 0;
}

// Runs the unit's own StoreMixerSettings. Going through Write also flags the unit, so its set is
// stored by the application after the usual delay as well.
void CSornaFWServiceDoc::StoreMixerSettings(DWORD deviceHandle) {
    Write(app_, deviceHandle, nullptr,
          [](CDeviceManager& unit) { return unit.StoreMixerSettings(); });
}

std::int8_t CSornaFWServiceDoc::GetMidiRemoteChannel(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetMidiRemoteChannel",
                               "GetMidiRemoteChannel failed(%x)", kResultNumber};
    // The DWORD from the unit is cut to a signed byte, which undoes the widening in
    // SetMidiRemoteChannel: -1 is sent as 0xFFFFFFFF and comes back as -1.
    return Read<std::int8_t, DWORD>(app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) {
        return unit.GetMidiRemoteChannel(v);
    });
}

void CSornaFWServiceDoc::SetMidiRemoteChannel(DWORD deviceHandle, std::int8_t channel) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetMidiRemoteChannel",
                               "SetMidiRemoteChannel failed(%x)", 1};
    Write(app_, deviceHandle, &f, [&](CDeviceManager& unit) {
        return unit.SetMidiRemoteChannel(static_cast<DWORD>(static_cast<LONG>(channel)));
    });
}

std::int8_t CSornaFWServiceDoc::GetMidiControlForCntrlXX(DWORD deviceHandle, DWORD controlId) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetMidiControlForCntrlXX",
                               "GetMidiControlForCntrlXX failed(%x)", kResultNumber};
    return Read<std::int8_t, DWORD>(app_, deviceHandle, f, [&](CDeviceManager& unit, DWORD& v) {
        return unit.GetMidiControlForCntrlXX(controlId, v);
    });
}

void CSornaFWServiceDoc::SetMidiControlForCntrlXX(DWORD deviceHandle, DWORD controlId,
                                                  std::int8_t control) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetMidiControlForCntrlXX",
                               "SetMidiControlForCntrlXX failed(%x)", 1};
    // The control number keeps its sign when widened, as the channel does in SetMidiRemoteChannel,
    // so a negative value stays recognisable to the unit as a large unsigned one.
    Write(app_, deviceHandle, &f, [&](CDeviceManager& unit) {
        return unit.SetMidiControlForCntrlXX(controlId,
                                             static_cast<DWORD>(static_cast<LONG>(control)));
    });
}

DWORD CSornaFWServiceDoc::GetDefaultRoutingForOutXX(DWORD deviceHandle, DWORD controlId) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetDefaultRoutingForOutXX",
                               "GetDefaultRoutingForOutXX failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f, [&](CDeviceManager& unit, DWORD& v) {
        return unit.GetDefaultRoutingForOutXX(controlId, v);
    });
}

void CSornaFWServiceDoc::SetDefaultRoutingForOutXX(DWORD deviceHandle, DWORD controlId,
                                                   DWORD source) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetDefaultRoutingForOutXX",
                               "SetDefaultRoutingForOutXX failed(%x)", 1};
    Write(app_, deviceHandle, &f,
          [&](CDeviceManager& unit) { return unit.SetDefaultRoutingForOutXX(controlId, source); });
}

// A plain read that leaves the settings alone: unlike the setters, it doesn't flag the unit, so a
// client can poll it without causing a store.
std::int8_t CSornaFWServiceDoc::GetSyncState(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetSyncState", "GetSyncState failed(%x)", 1};
    return Read<std::int8_t, DWORD>(
        app_, deviceHandle, f, [](CDeviceManager& unit, DWORD& v) { return unit.GetSyncState(v); });
}

DWORD CSornaFWServiceDoc::GetSR12AnalogMono(DWORD deviceHandle) {
    static constexpr Failure f{"CSornaFWServiceDoc::GetSR12AnalogMono",
                               "GetSR12AnalogMono failed(%x)", kResultNumber};
    return Read<DWORD, DWORD>(app_, deviceHandle, f,
                              [](CDeviceManager& unit, DWORD& v) { return unit.GetAnalogMono(v); });
}

void CSornaFWServiceDoc::SetSR12AnalogMono(DWORD deviceHandle, DWORD mono) {
    static constexpr Failure f{"CSornaFWServiceDoc::SetSR12AnalogMono",
                               "SetSR12AnalogMono failed(%x)", 1};
    Write(app_, deviceHandle, &f, [&](CDeviceManager& unit) { return unit.SetAnalogMono(mono); });
}

// The single entry for the clients' calls. Errors in the call itself, such as an unknown member or
// unsuitable arguments, are thrown as a DispatchError. Trouble with a unit is not: it shows only
// in the returned value and the log.
Variant CSornaFWServiceDoc::Invoke(DISPID dispid, InvokeKind kind, std::span<Variant> args) {
    // Looked up by number and kind together, so a call with a kind the member doesn't have ends
    // here and never reaches the switch.
    const auto* member = sfw::FindMember(dispid, kind);
    if (member == nullptr)
        throw DispatchError(status::kMemberNotFound, "", "");
    // Must come before the accessors below, which index args and read fixed types without any test
    // of their own. args is changed in place, so they see the converted values.
    if (const auto rc = zk3x::automation::CoerceArguments(*member, args); rc != status::kOk)
        throw DispatchError(rc, "", "");

    // The indices follow the order of the methods' parameters: for Level, args[0] is the unit,
    // args[1] the line and, when it is set, args[2] the new value.
    auto u = [&](std::size_t i) { return args[i].AsUI4(); };
    auto i4 = [&](std::size_t i) { return static_cast<LONG>(args[i].AsI4()); };
    auto i1 = [&](std::size_t i) { return args[i].AsI1(); };
    auto UI4 = [](DWORD v) { return Variant::FromUI4(v); };
    auto I4 = [](LONG v) { return Variant::FromI4(v); };
    auto I1 = [](std::int8_t v) { return Variant::FromI1(v); };
    // Tells the two directions of a property apart. Any other kind that FindMember let through for
    // a property runs its setter. Members that are plain methods don't look at it.
    const bool get = kind == InvokeKind::PropertyGet;
    namespace id = sfw::Dispid;

    switch (dispid) {
    case id::SetNotificationHandle:
        return UI4(SetNotificationHandle(u(0)));
    case id::GetNumDevices:
        return UI4(GetNumDevices());
    case id::GetHandle:
        return UI4(GetHandle(u(0)));
    case id::GetFamilyID:
        return UI4(GetFamilyID(u(0)));
    case id::SampleRate:
        if (get)
            return UI4(GetSampleRate());
        SetSampleRate(u(0));
        return {};
    case id::Level:
        if (get)
            return I4(GetLevel(u(0), u(1)));
        SetLevel(u(0), u(1), i4(2));
        return {};
    case id::Mute:
        if (get)
            return I1(GetMute(u(0), u(1)));
        SetMute(u(0), u(1), i1(2));
        return {};
    case id::SourceForOutXX:
        if (get)
            return UI4(GetSourceForOutXX(u(0), u(1)));
        SetSourceForOutXX(u(0), u(1), u(2));
        return {};
    case id::Gain:
        if (get)
            return I4(GetGain(u(0), u(1)));
        SetGain(u(0), u(1), i4(2));
        return {};
    case id::SR12Out34Routing:
        if (get)
            return UI4(GetSR12Out34Routing(u(0)));
        SetSR12Out34Routing(u(0), i4(1));
        return {};
    case id::SetASIOBuffersize:
        return UI4(SetASIOBuffersize(u(0)));
    case id::GetASIOBufferSettings: {
        // Filled with the client's own values first. If the driver can't be read,
        // GetASIOBufferSettings leaves them alone, and the SetOut calls hand the client back what
        // it sent, together with kFailure.
        DWORD step = u(0), size = u(1), samples = u(2);
        const DWORD result = GetASIOBufferSettings(&step, &size, &samples);
        args[0].SetOut(step);
        args[1].SetOut(size);
        args[2].SetOut(samples);
        return UI4(result);
    }
    case id::ClockSource:
        if (get)
            return UI4(GetClockSource(u(0)));
        SetClockSource(u(0), u(1));
        return {};
    case id::Terminate:
        Terminate();
        // The empty result reaches the client only after Terminate has waited for the
        // notifications to be delivered, so this call can take noticeably longer than the others.
        return {};
    case id::GetFWVersion:
        return UI4(GetFWVersion(u(0)));
    case id::GetStreamstate:
        return I1(GetStreamstate(u(0)));
    case id::GetStreamformat:
        return UI4(GetStreamformat(u(0)));
    case id::MicPreamp:
        if (get)
            return UI4(GetMicPreamp(u(0)));
        SetMicPreamp(u(0), u(1));
        return {};
    case id::MixerOut:
        if (get)
            return UI4(GetMixerOut(u(0)));
        SetMixerOut(u(0), u(1));
        return {};
    case id::MixerWavePlay:
        if (get)
            return UI4(GetMixerWavePlay(u(0)));
        SetMixerWavePlay(u(0), u(1));
        return {};
    case id::ExternalClock:
        if (get)
            return UI4(GetExternalClock(u(0)));
        SetExternalClock(u(0), u(1));
        return {};
    case id::ChannelStatus:
        if (get)
            return UI4(GetChannelStatus());
        SetChannelStatus(u(0));
        return {};
    case id::GetStreamState2:
        return I1(GetStreamState2(u(0), u(1)));
    case id::StandaloneMode:
        if (get)
            return UI4(GetStandaloneMode(u(0)));
        SetStandaloneMode(u(0), u(1));
        return {};
    case id::DigitalOutMode:
        if (get)
            return UI4(GetDigitalOutMode(u(0)));
        SetDigitalOutMode(u(0), u(1));
        return {};
    case id::GetMicADATMode:
        return UI4(GetMicADATMode(u(0)));
    case id::ForceSampleRate:
        return UI4(ForceSampleRate(u(0)));
    case id::StoreMixerSettings:
        StoreMixerSettings(u(0));
        return {};
    case id::MidiRemoteChannel:
        if (get)
            return I1(GetMidiRemoteChannel(u(0)));
        SetMidiRemoteChannel(u(0), i1(1));
        return {};
    case id::MidiControlForCntrlXX:
        if (get)
            return I1(GetMidiControlForCntrlXX(u(0), u(1)));
        SetMidiControlForCntrlXX(u(0), u(1), i1(2));
        return {};
    case id::DefaultRoutingForOutXX:
        if (get)
            return UI4(GetDefaultRoutingForOutXX(u(0), u(1)));
        SetDefaultRoutingForOutXX(u(0), u(1), u(2));
        return {};
    case id::GetSyncState:
        return I1(GetSyncState(u(0)));
    case id::SR12AnalogMono:
        if (get)
            return UI4(GetSR12AnalogMono(u(0)));
        SetSR12AnalogMono(u(0), u(1));
        return {};
    }
    // Reached when the member table knows a number that has no case above. A new member therefore
    // needs both its entry in the table and a case here; with the entry alone, clients are told
    // that the member doesn't exist.
    throw DispatchError(status::kMemberNotFound, "", "");
}
