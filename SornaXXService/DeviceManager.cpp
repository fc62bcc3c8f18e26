/*
 * Sends the settings of one audio unit as AV/C commands and keeps the values it last read or
 * wrote. A getter for a cached setting finds the function block for the unit's family, answers
 * from the cache when the entry is valid, and otherwise asks the unit and fills the entry; the
 * matching setter leaves the cache alone when its write fails. The commands meet in Exchange,
 * which reuses one request and one response buffer, so a caller holds the unit lock until it has
 * decoded the answer. Methods call each other with that lock held, so it has to be recursive.
 * SetFamily comes before anything that depends on the family, because block numbers follow from
 * it.
 */
#include "SornaXXService/DeviceManager.h"

#include "SornaXXService/ServiceLog.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/wait.h"

#include <algorithm>
#include <cstring>

namespace {

using avc::kAccepted;
using avc::kControl;
using avc::kInterim;
using avc::kNotify;
using avc::kStable;
using avc::kStatus;

// Out 3/4 routing is the level of feature block 8: 6 routes, 0 does not.
constexpr LONG kOut34Routed = 6;
// The non-audio pass-through source, which the mixer units take on plug 5.
constexpr DWORD kPassThroughSource = 6;
constexpr BYTE kPassThroughPlug = 5;

// Both ends are inclusive, so kAllOutputs stands for five registrations, one after the other.
constexpr DWORD kFirstOutputLine = 12;
constexpr DWORD kLastOutputLine = 16;

} // namespace

// Also runs for a unit that was never brought up: its three handles are still null, and just Close
// is left to do.
CDeviceManager::~CDeviceManager() {
    // The worker uses the channel, so it ends first; the driver forgets the
    // event before it is closed.
    if (worker) {
        if (stopEvent)
            SetEvent(stopEvent);
        // There is no time limit here, because the worker holds a pointer to this object and must
        // have ended before the members go away. Whatever the worker waits on therefore has to
        // include the stop event.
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

// The path is stored after a successful open only, so a failed attempt leaves the earlier
// devicePath in place. The base class's result goes back unchanged, with 0 for success.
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

// familyId is taken from the table that was found, not from the argument, so that the family tests
// and the table lookups speak of the same family. Cached values are not cleared here.
void CDeviceManager::SetFamily(DWORD id) {
    tables = &FamilyTablesFor(id);
    familyId = tables->familyId;
}

// A unit can belong to neither this group nor the rack group. What happens then differs by method:
// GetClockSource and GetSyncState fail, while SetSyncStateNotify and SetStreamFormatNotiy send
// nothing and report success.
bool CDeviceManager::IsMixerUnit() const {
    return familyId == family::kSorna12 || familyId == family::kSornaZ12 ||
           familyId == family::kDm770e || familyId == family::kZk31 || familyId == family::kZk32;
}

bool CDeviceManager::IsRackUnit() const {
    return familyId == family::kSorna50Rack || familyId == family::kKestoMic;
}

// Each call overwrites both buffers, so the answer to the previous command is gone afterwards. A
// transport failure is logged when there is a label; an unexpected response code gives kFailure
// without a log entry.
DWORD CDeviceManager::Exchange(const FcpFrame& frame, const char* label, int expect) {
    // The frame has to fit request.frame, as the copy takes its length from the frame alone.
    std::copy(frame.data(), frame.data() + frame.size(), request.frame);
    request.timeout = FCP_REQUEST_TIMEOUT;
    request.length = static_cast<DWORD>(frame.size());
    const DWORD result = SendFcpRequest(request, response);
    if (result != 0) {
        if (label)
            ServerLog().Log(label, FormatString("SendFcpRequest failed(%x)", result));
        return kFailure;
    }
    // kAnyResponse is -1, outside the 0 to 255 of a response byte, so it can't be mistaken for a
    // real code. With it, a unit that answers with a refusal still counts as success.
    if (expect != kAnyResponse && response.frame[0] != expect)
        return kFailure;
    return kSuccess;
}

// ---------------------------------------------------------------------------
// Function-block primitives

DWORD CDeviceManager::GetLevel(DWORD block, DWORD channel, LONG& level) {
    LockGuard guard(UnitLock());
    // Units answer a volume STATUS with codes other than STABLE and still carry
    // the level, so the code is not tested.
    if (Exchange(FcpFrame::Volume(kStatus, block, channel), "CDeviceManager::GetLevel") != kSuccess)
        return kFailure;
    // The byte is signed: 0xFA means -6, and would read as 250 without the cast.
    level = static_cast<signed char>(ResponseByte(10)); // the whole decibels
    return kSuccess;
}

// No response code is asked for, so success means that the unit answered, not that it took the
// level. The cache is left to the callers, which know the line or gain that the block stands for.
DWORD CDeviceManager::SetFBLevel(DWORD block, DWORD channel, LONG level) {
    LockGuard guard(UnitLock());
    return Exchange(FcpFrame::Volume(kControl, block, channel, static_cast<DWORD>(level)),
                    "CDeviceManager::SetFBLevel");
}

// Unlike GetLevel, this insists on STABLE, and it leaves the value untouched when it fails.
DWORD CDeviceManager::GetFBSelector(DWORD block, DWORD& value) {
    LockGuard guard(UnitLock());
    if (Exchange(FcpFrame::Selector(kStatus, block), "CDeviceManager::GetFBSelector", kStable) !=
        kSuccess)
        return kFailure;
    value = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::SetFBSelector(DWORD block, DWORD value) {
    LockGuard guard(UnitLock());
    return Exchange(FcpFrame::Selector(kControl, block, value), "CDeviceManager::SetFBSelector",
                    kAccepted);
}

// ---------------------------------------------------------------------------
// Lines

DWORD CDeviceManager::GetLineLevel(DWORD line, LONG& level) {
    BYTE block = 0, channel = 0;
    // The lookup runs before the line is used as an index, so a line that the family's table
    // doesn't have never reaches valueCache.
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    LockGuard guard(UnitLock());
    auto& entry = valueCache[kLevelBase + line];
    if (entry.IsValid()) {
        // Levels are stored as DWORD and cast back: -6 is kept as 0xFFFFFFFA and comes out as -6
        // again.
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

// A flagged write is one half of a pair. The line on channel 1 sends the level to channel 0 of its
// block; the line on another channel sends nothing and just updates its own cache entry. The
// caller therefore has to write both sides with the same level, or the cache no longer matches the
// unit.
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
        // other side's write then has nothing left to send.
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
        mute = FcpFrame::Low(entry.value);
        return kSuccess;
    }
    // Without a label a failed mute read leaves no trace in the log.
    if (Exchange(FcpFrame::Mute(kStatus, block, channel), nullptr) != kSuccess)
        return kFailure;
    // Any byte other than kMuted counts as not muted, so a value read from the unit is cached as 0
    // or 1.
    const DWORD read = ResponseByte(10) == avc::kMuted ? 1 : 0;
    entry.Set(read);
    mute = read;
    return kSuccess;
}

DWORD CDeviceManager::SetMute(DWORD line, DWORD mute) {
    BYTE block = 0, channel = 0;
    if (!tables->LineFor(line, block, channel))
        return kFailure;
    LockGuard guard(UnitLock());
    // Just the low byte decides: 2 mutes, while 0x100 has a low byte of 0 and unmutes.
    const BYTE data = FcpFrame::Low(mute) ? avc::kMuted : avc::kUnmuted;
    if (Exchange(FcpFrame::Mute(kControl, block, channel, data), "CDeviceManager::SetMute") !=
        kSuccess)
        return kFailure;
    valueCache[kMuteBase + line].Set(FcpFrame::Low(mute));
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
    if (familyId != family::kSornaZ12 && familyId != family::kZk32)
        channel = 0;
    const FcpFrame frame =
        mute ? FcpFrame::Mute(kNotify, block, channel) : FcpFrame::Volume(kNotify, block, channel);
    // INTERIM is the unit's word that it has taken the registration. The change itself arrives
    // later, as a frame that ReadNotificationFrame fetches.
    return Exchange(frame, nullptr, kInterim);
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
    // There are 16 gain slots, 64 to 79, so index 2 is slot 66. Index 16 would already be the
    // first source slot at 80, which is why GainFor has to turn such an index down first.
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

// A gain belongs to a whole block, so it is written to channel 0, the same channel that GetGain
// reads.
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
    // On a mixer unit source 6 goes out as plug 5; on other units, and for other sources, the low
    // byte goes out as it is.
    const BYTE plug =
        source == kPassThroughSource && IsMixerUnit() ? kPassThroughPlug : FcpFrame::Low(source);
    LockGuard guard(UnitLock());
    if (SetFBSelector(block, plug) != kSuccess)
        return kFailure;
    // The cache keeps the caller's number and not the plug, so after a write of source 6 on a
    // mixer unit GetSource answers 6, not 5.
    valueCache[kSourceBase + destination].Set(source);
    return kSuccess;
}

DWORD CDeviceManager::GetClockSource(DWORD& source) {
    DWORD block = 0;
    if (IsMixerUnit())
        block = 4;
    else if (familyId == family::kSorna50Rack)
        block = 9;
    else if (familyId == family::kKestoMic)
        block = 11; // its clock is read back from another block than it is set on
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
    // Any plug other than 0 counts as 1, so callers see two clock sources whatever number the unit
    // reports.
    const DWORD read = plug != 0 ? 1 : 0;
    clockSource.Set(read);
    source = read;
    return kSuccess;
}

DWORD CDeviceManager::SetClockSource(DWORD source) {
    DWORD block = 0;
    if (IsMixerUnit())
        block = 4;
    else if (IsRackUnit())
        block = 9;
    else
        return kFailure;
    LockGuard guard(UnitLock());
    // Ask first to hear of the stream format that the new clock brings.
    SetStreamFormatNotiy();
    // The result of the registration above is not tested: the clock is switched even when the unit
    // refuses to notify.
    if (SetFBSelector(block, FcpFrame::Low(source)) != kSuccess)
        return kFailure;
    clockSource.Set(source);
    return kSuccess;
}

DWORD CDeviceManager::GetExternalClock(DWORD& value) {
    if (!IsRackUnit())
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
    // Values above 1 are turned down, so the cache holds the same 0 or 1 that GetExternalClock
    // makes of a plug.
    if (!IsRackUnit() || value > 1)
        return kFailure;
    LockGuard guard(UnitLock());
    if (SetFBSelector(8, value) != kSuccess)
        return kFailure;
    externalClock.Set(value);
    return kSuccess;
}

// The block and the entry have to belong together, as nothing here ties one to the other; each
// getter and its setter must pass the same pair. Family tests are also the caller's task:
// GetMixerOut makes one, GetAnalogMono does not.
DWORD CDeviceManager::GetSelectorCached(DWORD block, CacheEntry<BYTE>& entry, DWORD& value) {
    LockGuard guard(UnitLock());
    if (entry.IsValid()) {
        value = entry.value;
        return kSuccess;
    }
    DWORD read = 0;
    if (GetFBSelector(block, read) != kSuccess)
        return kFailure;
    entry.Set(FcpFrame::Low(read));
    value = read;
    return kSuccess;
}

DWORD CDeviceManager::SetSelectorCached(DWORD block, CacheEntry<BYTE>& entry, DWORD value) {
    LockGuard guard(UnitLock());
    if (SetFBSelector(block, FcpFrame::Low(value)) != kSuccess)
        return kFailure;
    // The byte that was sent is the byte that is cached: 0x101 goes out and is kept as 1, so a
    // later cached read agrees with a fresh one.
    entry.Set(FcpFrame::Low(value));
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
    return IsRackUnit() ? GetSelectorCached(6, mixerOut, value) : kFailure;
}

DWORD CDeviceManager::SetMixerOut(DWORD value) {
    return IsRackUnit() ? SetSelectorCached(6, mixerOut, value) : kFailure;
}

DWORD CDeviceManager::GetWavePlay(DWORD& value) {
    return IsRackUnit() ? GetSelectorCached(7, wavePlay, value) : kFailure;
}

DWORD CDeviceManager::SetWavePlay(DWORD value) {
    return IsRackUnit() ? SetSelectorCached(7, wavePlay, value) : kFailure;
}

// This setting has no cache entry, so each read goes to the unit, unlike the digital-out mode of
// the same family.
DWORD CDeviceManager::GetStandaloneMode(DWORD& value) {
    return familyId == family::kKestoMic ? GetFBSelector(15, value) : kFailure;
}

DWORD CDeviceManager::SetStandaloneMode(DWORD value) {
    return familyId == family::kKestoMic ? SetFBSelector(15, FcpFrame::Low(value)) : kFailure;
}

DWORD CDeviceManager::GetDigitalOutMode(DWORD& value) {
    return familyId == family::kKestoMic ? GetSelectorCached(13, digitalOutMode, value) : kFailure;
}

DWORD CDeviceManager::SetDigitalOutMode(DWORD value) {
    return familyId == family::kKestoMic ? SetSelectorCached(13, digitalOutMode, value) : kFailure;
}

DWORD CDeviceManager::GetOut34Routing(DWORD& value) {
    if (!IsMixerUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    if (out34Routing.IsValid()) {
        value = out34Routing.value;
        return kSuccess;
    }
    LONG level = 0;
    if (GetLevel(8, 0, level) != kSuccess)
        return kFailure;
    // Just the exact level 6 counts as routed; a block left at 3, say, reads as 0.
    const DWORD read = level == kOut34Routed ? 1 : 0;
    out34Routing.Set(read);
    value = read;
    return kSuccess;
}

// Units outside the mixer group can succeed here too, while GetOut34Routing refuses them before it
// looks at the cache.
DWORD CDeviceManager::SetOut34Routing(DWORD value) {
    LockGuard guard(UnitLock());
    // The other units have no such routing and get a harmless zero volume.
    const DWORD result =
        IsMixerUnit() ? SetFBLevel(8, 0, value == 1 ? kOut34Routed : 0) : SetFBLevel(0, 0, 0);
    if (result != kSuccess)
        return kFailure;
    out34Routing.Set(value);
    return kSuccess;
}

// ---------------------------------------------------------------------------
// Stream, clock and vendor commands

namespace {

// The stream selector of the stream-state commands; the units without a
// family table take the command without one.
BYTE StreamSelector(DWORD familyId, DWORD mask, bool& withSelector) {
    withSelector = true;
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
        // The mask matters for this family alone, and it is compared as a whole: 0x10000000 gives
        // 0x08, and the same bit combined with others gives 0x04.
        return mask == CDeviceManager::kEightChannelStream ? 0x08 : 0x04;
    default:
        // The 0 returned here is no selector; the flag tells the frame builder to do without one.
        withSelector = false;
        return 0;
    }
}

} // namespace

// Success does not prove that the state was filled in, so the caller has to give it a starting
// value.
DWORD CDeviceManager::GetStreamState(DWORD& state, DWORD mask) {
    bool withSelector = false;
    const BYTE selector = StreamSelector(familyId, mask, withSelector);
    LockGuard guard(UnitLock());
    if (Exchange(FcpFrame::StreamState(kStatus, selector, withSelector),
                 "CDeviceManager::GetStreamState") != kSuccess)
        return kFailure;
    // Any other answer leaves the caller's state as it was.
    if (response.frame[0] == kStable)
        state = ResponseByte(9);
    return kSuccess;
}

DWORD CDeviceManager::SetStreamStateNotify(DWORD mask) {
    bool withSelector = false;
    const BYTE selector = StreamSelector(familyId, mask, withSelector);
    LockGuard guard(UnitLock());
    return Exchange(FcpFrame::StreamState(kNotify, selector, withSelector),
                    "CDeviceManager::SetStreamStateNotify", kInterim);
}

DWORD CDeviceManager::GetStreamFormat(DWORD& kind, DWORD& code) {
    const char* label = "CDeviceManager::GetStreamFormat";
    LockGuard guard(UnitLock());
    if (IsMixerUnit()) {
        if (Exchange(FcpFrame::UnitFormat(kStatus, avc::kFormatCurrent), label, kStable) !=
            kSuccess)
            return kFailure;
        // The two format commands lay out their answers differently: the unit form has kind and
        // code at bytes 3 and 14, the subunit form at 9 and 12.
        kind = ResponseByte(3);
        code = ResponseByte(14);
    } else if (IsRackUnit()) {
        if (Exchange(FcpFrame::SubunitFormat(kStatus), label, kStable) != kSuccess)
            return kFailure;
        kind = ResponseByte(9);
        code = ResponseByte(12);
    } else {
        // Other units are not asked; they report code 0, which SampleRateFromCode turns into 0 Hz.
        kind = 0;
        code = 0;
    }
    return kSuccess;
}

DWORD CDeviceManager::SetStreamFormatNotiy() {
    const char* label = "CDeviceManager::SetStreamFormatNotiy";
    LockGuard guard(UnitLock());
    if (IsMixerUnit()) {
        // Mixer units need two registrations, one for the format change and one for the current
        // format. If the first fails, the second is not tried.
        if (Exchange(FcpFrame::UnitFormat(kNotify, avc::kFormatChange), label, kInterim) !=
            kSuccess)
            return kFailure;
        return Exchange(FcpFrame::UnitFormat(kNotify, avc::kFormatCurrent), label, kInterim);
    }
    if (IsRackUnit())
        return Exchange(FcpFrame::SubunitFormat(kNotify), label, kInterim);
    return kSuccess;
}

DWORD CDeviceManager::SetSyncStateNotify(DWORD* state) {
    if (!IsMixerUnit() && !IsRackUnit())
        return kSuccess;
    LockGuard guard(UnitLock());
    if (Exchange(FcpFrame::Vendor(kNotify, avc::kSyncState, 0xFF),
                 "CDeviceManager::SetSyncStateNotify") != kSuccess)
        return kFailure;
    // The answer to the registration carries the state in byte 7, where GetSyncState also finds
    // it, so a caller that passes a pointer needs no second command.
    if (state)
        *state = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::GetSyncState(DWORD& state) {
    if (!IsMixerUnit() && !IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    if (Exchange(FcpFrame::Vendor(kStatus, avc::kSyncState, 0xFF), "CDeviceManager::GetSyncState",
                 kStable) != kSuccess)
        return kFailure;
    state = ResponseByte(7);
    return kSuccess;
}

// Being a mixer unit is not enough here: kSorna12 and kDm770e are refused.
DWORD CDeviceManager::StoreMixerSettings() {
    if (!IsRackUnit() && familyId != family::kSornaZ12 && familyId != family::kZk31 &&
        familyId != family::kZk32)
        return kFailure;
    LockGuard guard(UnitLock());
    return Exchange(FcpFrame::Vendor(kControl, avc::kStoreSettings),
                    "CDeviceManager::StoreMixerSettings");
}

DWORD CDeviceManager::GetMidiRemoteChannel(DWORD& value) {
    if (!IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    // This vendor STATUS has to come back as ACCEPTED, whereas GetSyncState expects STABLE. The
    // two codes can't be swapped for the sake of uniformity.
    if (Exchange(FcpFrame::Vendor(kStatus, avc::kMidiRemoteChannel, 0xFF),
                 "CDeviceManager::GetMidiRemoteChannel", kAccepted) != kSuccess)
        return kFailure;
    value = ResponseByte(7);
    return kSuccess;
}

DWORD CDeviceManager::SetMidiRemoteChannel(DWORD value) {
    if (!IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    // Neither the MIDI settings nor the default routing are cached, so the next read asks the unit
    // again. Any response code passes as success.
    return Exchange(FcpFrame::Vendor(kControl, avc::kMidiRemoteChannel, value),
                    "CDeviceManager::SetMidiRemoteChannel");
}

DWORD CDeviceManager::GetMidiControlForCntrlXX(DWORD control, DWORD& value) {
    if (!IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    if (Exchange(FcpFrame::Vendor(kStatus, avc::kMidiControl, control),
                 "CDeviceManager::GetMidiControlForCntrlXX", kAccepted) != kSuccess)
        return kFailure;
    // The control number takes byte 7, so the value follows at byte 8; GetDefaultRoutingForOutXX
    // reads its value there for the same reason.
    value = ResponseByte(8);
    return kSuccess;
}

DWORD CDeviceManager::SetMidiControlForCntrlXX(DWORD control, DWORD value) {
    if (!IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    return Exchange(FcpFrame::Vendor(kControl, avc::kMidiControl, control, value),
                    "CDeviceManager::SetMidiControlForCntrlXX");
}

DWORD CDeviceManager::GetDefaultRoutingForOutXX(DWORD output, DWORD& value) {
    if (!IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    if (Exchange(FcpFrame::Vendor(kStatus, avc::kDefaultRouting, output, 0xFF),
                 "CDeviceManager::GetDefaultRoutingForOutXX", kAccepted) != kSuccess)
        return kFailure;
    value = ResponseByte(8);
    return kSuccess;
}

DWORD CDeviceManager::SetDefaultRoutingForOutXX(DWORD output, DWORD value) {
    if (!IsRackUnit())
        return kFailure;
    LockGuard guard(UnitLock());
    return Exchange(FcpFrame::Vendor(kControl, avc::kDefaultRouting, output, value),
                    "CDeviceManager::SetDefaultRoutingForOutXX");
}

DWORD CDeviceManager::GetFWVersion(DWORD& version) {
    // The firmware keeps its version in the 104-byte block at FFFF C802 0000.
    constexpr DWORD kBlockSize = 104;
    constexpr std::size_t kVersionOffset = 52;
    ReadBlockRequest block{};
    block.addressLow = 0xC8020000;
    // The 48-bit address is split in two: the upper 16 bits go here and the lower 32 in
    // addressLow.
    block.addressHigh = 0x0000FFFF;
    block.length = kBlockSize;
    block.reserved = 0;
    BYTE data[kBlockSize] = {};
    DWORD bytes = 0;
    // This is a block read and not an FCP transaction: it leaves the shared request and response
    // alone, so no unit lock is taken here.
    if (ReadBlock(block, data, sizeof(data), &bytes, INFINITE) != 0) {
        // A failed read sets the version to 0, where the other getters leave the caller's variable
        // as it was.
        version = 0;
        return kFailure;
    }
    LeWord word;
    std::memcpy(word.bytes, data + kVersionOffset, sizeof(word.bytes));
    version = word;
    return kSuccess;
}

// The result is the channel's own code, so callers compare it with 0 and not with kFailure. The
// caller's frame is written on success only.
DWORD CDeviceManager::ReadNotificationFrame(FcpResponse& frame) {
    LockGuard guard(UnitLock());
    const DWORD result = ReadNotification(response);
    if (result == 0)
        frame = response;
    return result;
}

// The codes don't follow the order of the rates (5 is 96000, 10 is 88200), so they can't be
// computed or compared as if they did. A gap such as 6 gives 0, which callers have to rule out
// before they use the rate.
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
