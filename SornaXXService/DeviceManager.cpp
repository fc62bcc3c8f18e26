#include "SornaXXService/DeviceManager.h"

#include "SornaXXService/ServiceLog.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/wait.h"

#include <algorithm>
#include <cstring>

namespace {

// AV/C frame header: ctype, subunit address, opcode.
constexpr BYTE kControl = 0x00;
constexpr BYTE kStatus = 0x01;
constexpr BYTE kNotify = 0x03;
constexpr BYTE kAccepted = 0x09;
constexpr BYTE kStable = 0x0C; // IMPLEMENTED/STABLE
constexpr BYTE kInterim = 0x0F;
constexpr BYTE kAudioSubunit = 0x08;
constexpr BYTE kUnit = 0xFF;
constexpr BYTE kFunctionBlock = 0xB8;
constexpr BYTE kVendorDependent = 0x00;
constexpr BYTE kStreamFormat = 0x2F;

// Function block operands.
constexpr BYTE kSelectorBlock = 0x80;
constexpr BYTE kFeatureBlock = 0x81;
constexpr BYTE kCurrent = 0x10;
constexpr BYTE kSelectorLength = 0x02;
constexpr BYTE kVolumeControl = 0x02;
constexpr BYTE kMuteControl = 0x01;
constexpr BYTE kSelectorControl = 0x01;
constexpr BYTE kMuted = 0x70;
constexpr BYTE kUnmuted = 0x60;

// Vendor-dependent commands: the stream-state company and the one of the rest.
constexpr BYTE kStreamCompany[] = {0x00, 0x07, 0xF5};
constexpr BYTE kCompany[] = {0x01, 0x02, 0x03};
constexpr BYTE kSyncStateCommand = 0x21;
constexpr BYTE kStoreCommand = 0x22;
constexpr BYTE kMidiRemoteCommand = 0x23;
constexpr BYTE kMidiControlCommand = 0x24;
constexpr BYTE kDefaultRoutingCommand = 0x25;

// Out 3/4 routing is the level of block 8: 6 routes, 0 does not.
constexpr LONG kOut34Routed = 6;

constexpr DWORD kFirstOutputLine = 12;
constexpr DWORD kLastOutputLine = 16;

// On the frame, only the low byte of a value travels.
constexpr BYTE Low(DWORD value) {
    return static_cast<BYTE>(value & 0xFF);
}

void LogTransportFailure(const char* label, DWORD result) {
    ServerLog().Log(label, FormatString("SendFcpRequest failed(%x)", result));
}

} // namespace

CDeviceManager::~CDeviceManager() {
    // The worker uses the channel, so it ends first; the driver forgets the
    // event before it is closed.
    if (worker) {
        if (stopEvent)
            SetEvent(stopEvent);
        WaitForSingleObject(worker, INFINITE);
        CloseHandle(worker);
        worker = nullptr;
    }
    if (notifyEvent) {
        ClearNotifyEvent();
        CloseHandle(notifyEvent);
        notifyEvent = nullptr;
    }
    if (stopEvent) {
        CloseHandle(stopEvent);
        stopEvent = nullptr;
    }
    Close();
}

DWORD CDeviceManager::OpenByIndex(DWORD index, HDEVINFO deviceInfoSet, const GUID* interfaceClass) {
    const DWORD result = CFwaCtrl::OpenByIndex(index, deviceInfoSet, interfaceClass);
    if (result == 0)
        devicePath = GetDevicePath();
    return result;
}

DWORD CDeviceManager::OpenByPath(const char* path) {
    const DWORD result = CFwaCtrl::OpenByPath(path);
    if (result == 0)
        devicePath = path;
    return result;
}

void CDeviceManager::SetFamily(DWORD id) {
    tables = &FamilyTablesFor(id);
    familyId = tables->familyId;
}

bool CDeviceManager::HasFamily(std::initializer_list<DWORD> families) const {
    return std::find(families.begin(), families.end(), familyId) != families.end();
}

DWORD CDeviceManager::Transact(std::initializer_list<BYTE> frame) {
    std::copy(frame.begin(), frame.end(), request.frame);
    request.timeout = FCP_REQUEST_TIMEOUT;
    request.length = static_cast<DWORD>(frame.size());
    return SendFcpRequest(request, response);
}

// ---------------------------------------------------------------------------
// Function-block primitives

DWORD CDeviceManager::GetLevel(DWORD block, DWORD channel, LONG& level) {
    LockGuard guard(UnitLock());
    const DWORD result =
        Transact({kStatus, kAudioSubunit, kFunctionBlock, kFeatureBlock, Low(block), kCurrent,
                  kSelectorLength, Low(channel), kVolumeControl, 2, 0x00, 0x00});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetLevel", result);
        return kFailure;
    }
    // Units answer a volume STATUS with codes other than STABLE and still carry
    // the level, so the code is not tested; the high byte is whole decibels.
    level = static_cast<signed char>(ResponseByte(10));
    return kSuccess;
}

DWORD CDeviceManager::SetFBLevel(DWORD block, DWORD channel, LONG level) {
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kControl, kAudioSubunit, kFunctionBlock, kFeatureBlock,
                                   Low(block), kCurrent, kSelectorLength, Low(channel),
                                   kVolumeControl, 2, Low(static_cast<DWORD>(level)), 0x00});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetFBLevel", result);
        return kFailure;
    }
    return kSuccess;
}

DWORD CDeviceManager::GetFBSelector(DWORD block, DWORD& value) {
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kStatus, kAudioSubunit, kFunctionBlock, kSelectorBlock,
                                   Low(block), kCurrent, kSelectorLength, 0x00, kSelectorControl});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetFBSelector", result);
        return kFailure;
    }
    if (ResponseCode() != kStable)
        return kFailure;
    value = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::SetFBSelector(DWORD block, DWORD value) {
    LockGuard guard(UnitLock());
    const DWORD result =
        Transact({kControl, kAudioSubunit, kFunctionBlock, kSelectorBlock, Low(block), kCurrent,
                  kSelectorLength, Low(value), kSelectorControl});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetFBSelector", result);
        return kFailure;
    }
    return ResponseCode() == kAccepted ? kSuccess : kFailure;
}

// ---------------------------------------------------------------------------
// Lines

DWORD CDeviceManager::GetLineLevel(DWORD line, LONG& level) {
    BYTE block = 0, channel = 0;
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    LockGuard guard(UnitLock());
    auto& entry = valueCache[kLevelBase + line];
    if (entry.IsValid()) {
        level = static_cast<LONG>(entry.value.load());
        return kSuccess;
    }
    LONG read = 0;
    if (GetLevel(block, channel, read) != kSuccess)
        return kFailure;
    entry.Set(static_cast<DWORD>(read));
    level = read;
    return kSuccess;
}

DWORD CDeviceManager::SetLineLevel(DWORD lineId, LONG level) {
    const DWORD line = lineId & ~PairFlag;
    BYTE block = 0, channel = 0;
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    LockGuard guard(UnitLock());
    if (!(lineId & PairFlag)) {
        if (SetFBLevel(block, channel, level) != kSuccess)
            return kFailure;
    } else if (channel == 1) {
        // The master channel of the block moves both sides of the pair; the
        // right side's write then has nothing left to send.
        if (SetFBLevel(block, 0, level) != kSuccess)
            return kFailure;
    }
    valueCache[kLevelBase + line].Set(static_cast<DWORD>(level));
    return kSuccess;
}

DWORD CDeviceManager::GetMute(DWORD line, DWORD& mute) {
    BYTE block = 0, channel = 0;
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    LockGuard guard(UnitLock());
    auto& entry = valueCache[kMuteBase + line];
    if (entry.IsValid()) {
        mute = Low(entry.value);
        return kSuccess;
    }
    if (Transact({kStatus, kAudioSubunit, kFunctionBlock, kFeatureBlock, block, kCurrent,
                  kSelectorLength, channel, kMuteControl, 1, 0x00}) != 0)
        return kFailure;
    const DWORD read = ResponseByte(10) == kMuted ? 1 : 0;
    entry.Set(read);
    mute = read;
    return kSuccess;
}

DWORD CDeviceManager::SetMute(DWORD line, DWORD mute) {
    BYTE block = 0, channel = 0;
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result =
        Transact({kControl, kAudioSubunit, kFunctionBlock, kFeatureBlock, block, kCurrent,
                  kSelectorLength, channel, kMuteControl, 1, Low(mute) ? kMuted : kUnmuted});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetMute", result);
        return kFailure;
    }
    valueCache[kMuteBase + line].Set(Low(mute));
    return kSuccess;
}

DWORD CDeviceManager::SetOutputNotify(DWORD line, bool mute) {
    LockGuard guard(UnitLock());
    if (line == kAllOutputs) {
        DWORD result = kFailure;
        for (DWORD output = kFirstOutputLine; output <= kLastOutputLine; ++output) {
            result = SetOutputNotify(output, mute);
            if (result != kSuccess)
                break;
        }
        return result;
    }
    BYTE block = 0, channel = 0;
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    // Only the units with output lines notify per channel.
    if (!HasFamily({family::kSornaZ12, family::kZk32}))
        channel = 0;
    const DWORD result =
        mute ? Transact({kNotify, kAudioSubunit, kFunctionBlock, kFeatureBlock, block, kCurrent,
                         kSelectorLength, channel, kMuteControl, 1, 0x00})
             : Transact({kNotify, kAudioSubunit, kFunctionBlock, kFeatureBlock, block, kCurrent,
                         kSelectorLength, channel, kVolumeControl, 2, 0x00, 0x00});
    return result == 0 && ResponseCode() == kInterim ? kSuccess : kFailure;
}

DWORD CDeviceManager::SetLevelNotify(DWORD line) {
    return SetOutputNotify(line, false);
}

DWORD CDeviceManager::SetMuteNotify(DWORD line) {
    return SetOutputNotify(line, true);
}

// ---------------------------------------------------------------------------
// Settings

DWORD CDeviceManager::GetGain(DWORD index, LONG& gain) {
    BYTE block = 0;
    if (!tables->GainFor(index, block))
        return kFailure;
    LockGuard guard(UnitLock());
    auto& entry = valueCache[kGainBase + index];
    if (entry.IsValid()) {
        gain = static_cast<LONG>(entry.value.load());
        return kSuccess;
    }
    LONG read = 0;
    if (GetLevel(block, 0, read) != kSuccess)
        return kFailure;
    entry.Set(static_cast<DWORD>(read));
    gain = read;
    return kSuccess;
}

DWORD CDeviceManager::SetGain(DWORD index, LONG gain) {
    BYTE block = 0;
    if (!tables->GainFor(index, block))
        return kFailure;
    LockGuard guard(UnitLock());
    if (SetFBLevel(block, 0, gain) != kSuccess)
        return kFailure;
    valueCache[kGainBase + index].Set(static_cast<DWORD>(gain));
    return kSuccess;
}

DWORD CDeviceManager::GetSource(DWORD destination, DWORD& source) {
    BYTE block = 0;
    if (!tables->DestinationFor(destination, block))
        return kFailure;
    LockGuard guard(UnitLock());
    auto& entry = valueCache[kSourceBase + destination];
    if (entry.IsValid()) {
        source = entry.value;
        return kSuccess;
    }
    DWORD read = 0;
    if (GetFBSelector(block, read) != kSuccess)
        return kFailure;
    entry.Set(read);
    source = read;
    return kSuccess;
}

DWORD CDeviceManager::SetSource(DWORD destination, DWORD source) {
    BYTE block = 0;
    if (!tables->DestinationFor(destination, block))
        return kFailure;
    // These units take the non-audio pass-through (6) on plug 5.
    BYTE plug = Low(source);
    if (source == 6 && HasFamily({family::kSorna12, family::kSornaZ12, family::kDm770e,
                                  family::kZk31, family::kZk32}))
        plug = 5;
    LockGuard guard(UnitLock());
    if (SetFBSelector(block, plug) != kSuccess)
        return kFailure;
    valueCache[kSourceBase + destination].Set(source);
    return kSuccess;
}

DWORD CDeviceManager::GetClockSource(DWORD& source) {
    DWORD block = 0;
    if (HasFamily(
            {family::kSorna12, family::kSornaZ12, family::kDm770e, family::kZk31, family::kZk32}))
        block = 4;
    else if (familyId == family::kSorna50Rack)
        block = 9;
    else if (familyId == family::kKestoMic)
        block = 11; // read back from another block than the one it is set on
    else
        return kFailure;
    LockGuard guard(UnitLock());
    if (clockSource.IsValid()) {
        source = clockSource.value;
        return kSuccess;
    }
    DWORD plug = 0;
    if (GetFBSelector(block, plug) != kSuccess)
        return kFailure;
    const DWORD read = plug != 0 ? 1 : 0;
    clockSource.Set(read);
    source = read;
    return kSuccess;
}

DWORD CDeviceManager::SetClockSource(DWORD source) {
    DWORD block = 0;
    if (HasFamily(
            {family::kSorna12, family::kSornaZ12, family::kDm770e, family::kZk31, family::kZk32}))
        block = 4;
    else if (HasFamily({family::kSorna50Rack, family::kKestoMic}))
        block = 9;
    else
        return kFailure;
    LockGuard guard(UnitLock());
    // The unit reports the new stream format once the clock has switched.
    SetStreamFormatNotiy();
    if (SetFBSelector(block, Low(source)) != kSuccess)
        return kFailure;
    clockSource.Set(source);
    return kSuccess;
}

DWORD CDeviceManager::GetExternalClock(DWORD& value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    if (externalClock.IsValid()) {
        value = externalClock.value;
        return kSuccess;
    }
    DWORD plug = 0;
    if (GetFBSelector(8, plug) != kSuccess)
        return kFailure;
    const DWORD read = plug != 0 ? 1 : 0;
    externalClock.Set(read);
    value = read;
    return kSuccess;
}

DWORD CDeviceManager::SetExternalClock(DWORD value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}) || value > 1)
        return kFailure;
    LockGuard guard(UnitLock());
    if (SetFBSelector(8, value) != kSuccess)
        return kFailure;
    externalClock.Set(value);
    return kSuccess;
}

DWORD CDeviceManager::GetSelectorCached(DWORD block, CacheEntry<BYTE>& entry, DWORD& value) {
    LockGuard guard(UnitLock());
    if (entry.IsValid()) {
        value = entry.value;
        return kSuccess;
    }
    DWORD read = 0;
    if (GetFBSelector(block, read) != kSuccess)
        return kFailure;
    entry.Set(Low(read));
    value = read;
    return kSuccess;
}

DWORD CDeviceManager::SetSelectorCached(DWORD block, CacheEntry<BYTE>& entry, DWORD value) {
    LockGuard guard(UnitLock());
    if (SetFBSelector(block, Low(value)) != kSuccess)
        return kFailure;
    entry.Set(Low(value));
    return kSuccess;
}

DWORD CDeviceManager::GetAnalogMono(DWORD& value) {
    return GetSelectorCached(5, analogMono, value);
}

DWORD CDeviceManager::SetAnalogMono(DWORD value) {
    return SetSelectorCached(5, analogMono, value);
}

DWORD CDeviceManager::GetMicPreamp(DWORD& value) {
    return GetSelectorCached(10, micPreamp, value);
}

DWORD CDeviceManager::SetMicPreamp(DWORD value) {
    return SetSelectorCached(10, micPreamp, value);
}

DWORD CDeviceManager::GetMixerOut(DWORD& value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    return GetSelectorCached(6, mixerOut, value);
}

DWORD CDeviceManager::SetMixerOut(DWORD value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    return SetSelectorCached(6, mixerOut, value);
}

DWORD CDeviceManager::GetWavePlay(DWORD& value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    return GetSelectorCached(7, wavePlay, value);
}

DWORD CDeviceManager::SetWavePlay(DWORD value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    return SetSelectorCached(7, wavePlay, value);
}

DWORD CDeviceManager::GetStandaloneMode(DWORD& value) {
    if (familyId != family::kKestoMic)
        return kFailure;
    return GetFBSelector(15, value);
}

DWORD CDeviceManager::SetStandaloneMode(DWORD value) {
    if (familyId != family::kKestoMic)
        return kFailure;
    return SetFBSelector(15, Low(value));
}

DWORD CDeviceManager::GetDigitalOutMode(DWORD& value) {
    if (familyId != family::kKestoMic)
        return kFailure;
    return GetSelectorCached(13, digitalOutMode, value);
}

DWORD CDeviceManager::SetDigitalOutMode(DWORD value) {
    if (familyId != family::kKestoMic)
        return kFailure;
    return SetSelectorCached(13, digitalOutMode, value);
}

DWORD CDeviceManager::GetOut34Routing(DWORD& value) {
    if (!HasFamily(
            {family::kSorna12, family::kSornaZ12, family::kDm770e, family::kZk31, family::kZk32}))
        return kFailure;
    LockGuard guard(UnitLock());
    if (out34Routing.IsValid()) {
        value = out34Routing.value;
        return kSuccess;
    }
    LONG level = 0;
    if (GetLevel(8, 0, level) != kSuccess)
        return kFailure;
    const DWORD read = level == kOut34Routed ? 1 : 0;
    out34Routing.Set(read);
    value = read;
    return kSuccess;
}

DWORD CDeviceManager::SetOut34Routing(DWORD value) {
    LockGuard guard(UnitLock());
    DWORD result;
    if (HasFamily(
            {family::kSorna12, family::kSornaZ12, family::kDm770e, family::kZk31, family::kZk32}))
        result = SetFBLevel(8, 0, value == 1 ? kOut34Routed : 0);
    else
        result = SetFBLevel(0, 0, 0); // these units have no such routing
    if (result != kSuccess)
        return kFailure;
    out34Routing.Set(value);
    return kSuccess;
}

// ---------------------------------------------------------------------------
// Stream, clock and vendor commands

BYTE CDeviceManager::StreamSelectorByte(DWORD mask, bool& present) const {
    present = true;
    switch (familyId) {
    case family::kSorna12:
    case family::kSornaZ12:
    case family::kDm770e:
    case family::kZk31:
    case family::kZk32:
        return 0x01;
    case family::kSorna50Rack:
        return 0x04;
    case family::kKestoMic:
        return mask == kEightChannelStream ? 0x08 : 0x04;
    default:
        present = false;
        return 0;
    }
}

DWORD CDeviceManager::GetStreamState(DWORD& state, DWORD mask) {
    bool withSelector = false;
    const BYTE selector = StreamSelectorByte(mask, withSelector);
    LockGuard guard(UnitLock());
    const DWORD result =
        withSelector ? Transact({kStatus, kUnit, kVendorDependent, kStreamCompany[0],
                                 kStreamCompany[1], kStreamCompany[2], 0x00, 0x00, selector})
                     : Transact({kStatus, kUnit, kVendorDependent, kStreamCompany[0],
                                 kStreamCompany[1], kStreamCompany[2], 0x00, 0x00});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetStreamState", result);
        return kFailure;
    }
    // Any other answer leaves the caller's state as it was.
    if (ResponseCode() == kStable)
        state = ResponseByte(9);
    return kSuccess;
}

DWORD CDeviceManager::SetStreamStateNotify(DWORD mask) {
    bool withSelector = false;
    const BYTE selector = StreamSelectorByte(mask, withSelector);
    LockGuard guard(UnitLock());
    const DWORD result =
        withSelector ? Transact({kNotify, kUnit, kVendorDependent, kStreamCompany[0],
                                 kStreamCompany[1], kStreamCompany[2], 0x00, 0x00, selector})
                     : Transact({kNotify, kUnit, kVendorDependent, kStreamCompany[0],
                                 kStreamCompany[1], kStreamCompany[2], 0x00, 0x00});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetStreamStateNotify", result);
        return kFailure;
    }
    return ResponseCode() == kInterim ? kSuccess : kFailure;
}

DWORD CDeviceManager::GetStreamFormat(DWORD& kind, DWORD& code) {
    const bool unitFormat = HasFamily(
        {family::kSorna12, family::kSornaZ12, family::kDm770e, family::kZk31, family::kZk32});
    const bool plugFormat = HasFamily({family::kSorna50Rack, family::kKestoMic});
    if (!unitFormat && !plugFormat) {
        kind = 0;
        code = 0;
        return kSuccess;
    }
    LockGuard guard(UnitLock());
    const DWORD result =
        unitFormat
            ? Transact({kStatus, kUnit, kStreamFormat, 0xC0, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF})
            : Transact({kStatus, kAudioSubunit, kStreamFormat, 0xC0, 0x01, 0x02, 0x80, 0x08, 0x00,
                        0xFF});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetStreamFormat", result);
        return kFailure;
    }
    if (ResponseCode() != kStable)
        return kFailure;
    kind = unitFormat ? ResponseByte(3) : ResponseByte(9);
    code = unitFormat ? ResponseByte(14) : ResponseByte(12);
    return kSuccess;
}

DWORD CDeviceManager::SetStreamFormatNotiy() {
    LockGuard guard(UnitLock());
    if (HasFamily(
            {family::kSorna12, family::kSornaZ12, family::kDm770e, family::kZk31, family::kZk32})) {
        DWORD result =
            Transact({kNotify, kUnit, kStreamFormat, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF});
        if (result != 0) {
            LogTransportFailure("CDeviceManager::SetStreamFormatNotiy", result);
            return kFailure;
        }
        if (ResponseCode() != kInterim)
            return kFailure;
        result =
            Transact({kNotify, kUnit, kStreamFormat, 0xC0, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF});
        if (result != 0) {
            LogTransportFailure("CDeviceManager::SetStreamFormatNotiy", result);
            return kFailure;
        }
        return ResponseCode() == kInterim ? kSuccess : kFailure;
    }
    if (HasFamily({family::kSorna50Rack, family::kKestoMic})) {
        const DWORD result = Transact(
            {kNotify, kAudioSubunit, kStreamFormat, 0xC0, 0x01, 0x02, 0x80, 0x08, 0x00, 0xFF});
        if (result != 0) {
            LogTransportFailure("CDeviceManager::SetStreamFormatNotiy", result);
            return kFailure;
        }
        return ResponseCode() == kInterim ? kSuccess : kFailure;
    }
    return kSuccess;
}

DWORD CDeviceManager::SetSyncStateNotify(DWORD* state) {
    if (familyId == family::kNone || familyId == family::kSorna40 || familyId > family::kZk32)
        return kSuccess;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kNotify, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kSyncStateCommand, 0xFF});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetSyncStateNotify", result);
        return kFailure;
    }
    if (state)
        *state = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::GetSyncState(DWORD& state) {
    if (familyId == family::kNone || familyId == family::kSorna40 || familyId > family::kZk32)
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kStatus, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kSyncStateCommand, 0xFF});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetSyncState", result);
        return kFailure;
    }
    if (ResponseCode() != kStable)
        return kFailure;
    state = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::StoreMixerSettings() {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic, family::kSornaZ12, family::kZk31,
                    family::kZk32}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact(
        {kControl, kUnit, kVendorDependent, kCompany[0], kCompany[1], kCompany[2], kStoreCommand});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::StoreMixerSettings", result);
        return kFailure;
    }
    return kSuccess;
}

DWORD CDeviceManager::GetMidiRemoteChannel(DWORD& value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kStatus, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kMidiRemoteCommand, 0xFF});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetMidiRemoteChannel", result);
        return kFailure;
    }
    if (ResponseCode() != kAccepted)
        return kFailure;
    value = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::SetMidiRemoteChannel(DWORD value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kControl, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kMidiRemoteCommand, Low(value)});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetMidiRemoteChannel", result);
        return kFailure;
    }
    return kSuccess;
}

DWORD CDeviceManager::GetMidiControlForCntrlXX(DWORD control, DWORD& value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kStatus, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kMidiControlCommand, Low(control)});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetMidiControlForCntrlXX", result);
        return kFailure;
    }
    if (ResponseCode() != kAccepted)
        return kFailure;
    value = ResponseByte(8);
    return kSuccess;
}

DWORD CDeviceManager::SetMidiControlForCntrlXX(DWORD control, DWORD value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kControl, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kMidiControlCommand, Low(control), Low(value)});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetMidiControlForCntrlXX", result);
        return kFailure;
    }
    return kSuccess;
}

DWORD CDeviceManager::GetDefaultRoutingForOutXX(DWORD output, DWORD& value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kStatus, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kDefaultRoutingCommand, Low(output), 0xFF});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::GetDefaultRoutingForOutXX", result);
        return kFailure;
    }
    if (ResponseCode() != kAccepted)
        return kFailure;
    value = ResponseByte(8);
    return kSuccess;
}

DWORD CDeviceManager::SetDefaultRoutingForOutXX(DWORD output, DWORD value) {
    if (!HasFamily({family::kSorna50Rack, family::kKestoMic}))
        return kFailure;
    LockGuard guard(UnitLock());
    const DWORD result = Transact({kControl, kUnit, kVendorDependent, kCompany[0], kCompany[1],
                                   kCompany[2], kDefaultRoutingCommand, Low(output), Low(value)});
    if (result != 0) {
        LogTransportFailure("CDeviceManager::SetDefaultRoutingForOutXX", result);
        return kFailure;
    }
    return kSuccess;
}

DWORD CDeviceManager::GetFWVersion(DWORD& version) {
    // The firmware keeps its version in the 104-byte block at FFFF C802 0000.
    constexpr DWORD kBlockSize = 104;
    constexpr std::size_t kVersionOffset = 52;
    ReadBlockRequest block{};
    block.addressLow = 0xC8020000;
    block.addressHigh = 0x0000FFFF;
    block.length = kBlockSize;
    block.reserved = 0;
    BYTE data[kBlockSize] = {};
    DWORD bytes = 0;
    if (ReadBlock(block, data, sizeof(data), &bytes, INFINITE) != 0) {
        version = 0;
        return kFailure;
    }
    LeWord word;
    std::memcpy(word.bytes, data + kVersionOffset, sizeof(word.bytes));
    version = word;
    return kSuccess;
}

DWORD CDeviceManager::SampleRateFromCode(DWORD code) {
    switch (code) {
    case 2:
        return 32000;
    case 3:
        return 44100;
    case 4:
        return 48000;
    case 5:
        return 96000;
    case 7:
        return 192000;
    case 10:
        return 88200;
    default:
        return 0;
    }
}
