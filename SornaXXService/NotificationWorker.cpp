// The unit's notification worker: the driver queues the unit's answers to
// earlier NOTIFY commands and sets the notify event; the worker drains the
// queue, brings the cache up to date, registers each notification again (a
// NOTIFY is answered once) and tells the clients.
#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/SornaFWServiceApp.h"
#include "platform/base/clock.h"
#include "platform/base/wait.h"

namespace {

enum Kind {
    kNone = 0,
    kPower = 1,
    kStreamState = 2,
    kOutputLevel = 3,
    kOutputMute = 4,
    kStreamFormat = 5,
    kSyncState = 7,
};

constexpr BYTE kVendorDependent = 0x00;
constexpr BYTE kStreamFormatOpcode = 0x2F;
constexpr BYTE kPowerOpcode = 0xB2;
constexpr BYTE kFunctionBlock = 0xB8;
constexpr BYTE kStreamStateCommand = 0x00;
constexpr BYTE kSyncStateCommand = 0x21;
constexpr BYTE kMuted = 0x70;
constexpr BYTE kUnitFormatKind = 0xC0;
constexpr BYTE kRackFormatWithoutRate = 1;

constexpr BYTE kOutputBlock = 1;
constexpr int kFormatAttempts = 5;
constexpr DWORD kFormatRetryMs = 600;

bool IsUnitFormatFamily(DWORD familyId) {
    return familyId == family::kSorna12 ||
           (familyId >= family::kSornaZ12 && familyId <= family::kZk32);
}

bool IsRackFamily(DWORD familyId) {
    return familyId == family::kSorna50Rack || familyId == family::kKestoMic;
}

bool HasOutputNotifications(DWORD familyId) {
    return familyId == family::kSornaZ12 || familyId == family::kZk32;
}

// Outputs 1 to 4 are lines 12 to 15; channel 0 is the master output, line 16.
bool OutputLine(BYTE channel, DWORD& line) {
    if (channel == 0) {
        line = 16;
        return true;
    }
    if (channel <= 4) {
        line = channel + 11u;
        return true;
    }
    return false;
}

DWORD SignExtended(BYTE value) {
    return static_cast<DWORD>(static_cast<LONG>(static_cast<signed char>(value)));
}

void NotifyClients(DWORD kind, DWORD device, DWORD value) {
    if (auto* app = CSornaFWServiceApp::Current())
        app->Notify(kind, device, value);
}

// A change made on the unit's front panel is stored like one made by a client.
void StoreSoon(CDeviceManager& unit) {
    if (auto* app = CSornaFWServiceApp::Current())
        app->SettingsChangedElsewhere(unit);
}

} // namespace

CDeviceManager::Notification CDeviceManager::DecodeNotification(DWORD familyId, const BYTE* f) {
    Notification n;
    switch (f[2]) {
    case kVendorDependent:
        if (f[6] == kStreamStateCommand)
            n = {kStreamState, f[9], f[8], 0};
        else if (f[6] == kSyncStateCommand)
            n = {kSyncState, f[7], 0, 0};
        break;
    case kStreamFormatOpcode:
        if (IsUnitFormatFamily(familyId))
            n = {kStreamFormat, f[3], f[14], 0};
        else if (IsRackFamily(familyId))
            n = {kStreamFormat, f[9], f[12], 0};
        else
            n = {kStreamFormat, 0, 0, 0};
        break;
    case kPowerOpcode:
        n = {kPower, f[3], 0, 0};
        break;
    case kFunctionBlock:
        if (f[9] == 1)
            n = {kOutputMute, f[10], f[7], 0};
        else if (f[9] == 2)
            n = {kOutputLevel, f[10], f[11], f[7]};
        break;
    default:
        break;
    }
    return n;
}

void CDeviceManager::HandleNotification(const Notification& event) {
    const DWORD h = handle;
    switch (event.kind) {
    case kStreamState: {
        const DWORD state = SignExtended(event.b0);
        if (familyId == family::kKestoMic) {
            if (event.b1 == 4) {
                SetStreamStateNotify(0);
                NotifyClients(kStreamState, h, state);
            } else if (event.b1 == 8) {
                SetStreamStateNotify(kEightChannelStream);
                NotifyClients(kStreamState, h, state | kEightChannelStream);
            } else {
                NotifyClients(kStreamState, h, 0);
            }
        } else {
            SetStreamStateNotify(0);
            NotifyClients(kStreamState, h, state);
        }
        break;
    }
    case kOutputLevel: {
        DWORD line = 0;
        if (!HasOutputNotifications(familyId) || !OutputLine(event.b2, line))
            break;
        SetLevelNotify(line);
        // The unit is asked for the level: the cache follows what the unit
        // holds now, not what it held when the frame was queued.
        LONG level = 0;
        if (GetLevel(kOutputBlock, event.b2, level) == kSuccess)
            valueCache[kLevelBase + line].Put(static_cast<DWORD>(level));
        StoreSoon(*this);
        NotifyClients(kOutputLevel, h, 0);
        break;
    }
    case kOutputMute: {
        DWORD line = 0;
        if (!HasOutputNotifications(familyId) || !OutputLine(event.b1, line))
            break;
        SetMuteNotify(line);
        valueCache[kMuteBase + line].Put(event.b0 == kMuted ? 1 : 0);
        StoreSoon(*this);
        NotifyClients(kOutputMute, h, 0);
        break;
    }
    case kStreamFormat: {
        BYTE kind = event.b0, code = event.b1;
        for (int attempt = 0; attempt < kFormatAttempts; ++attempt) {
            DWORD readKind = 0, readCode = 0;
            if (GetStreamFormat(readKind, readCode) == kSuccess) {
                kind = static_cast<BYTE>(readKind);
                code = static_cast<BYTE>(readCode);
                if (SetStreamFormatNotiy() == kSuccess)
                    break;
            }
            if (attempt + 1 < kFormatAttempts)
                Sleep(kFormatRetryMs);
        }
        DWORD rate = 0;
        if (IsUnitFormatFamily(familyId)) {
            if (kind != kUnitFormatKind)
                break;
            rate = SampleRateFromCode(code >> 4);
        } else if (IsRackFamily(familyId)) {
            rate = kind == kRackFormatWithoutRate ? 0 : SampleRateFromCode(code);
        } else {
            break;
        }
        if (clockSource.IsValid() && clockSource.value == 1 && rate != 0)
            if (auto* app = CSornaFWServiceApp::Current())
                app->FollowExternalRate(rate);
        NotifyClients(kStreamFormat, h, rate);
        break;
    }
    case kSyncState:
        SetSyncStateNotify();
        NotifyClients(kSyncState, h, SignExtended(event.b0));
        break;
    case kPower:
    default:
        break;
    }
}

DWORD CDeviceManager::NotificationWorker(LPVOID parameter) {
    auto& unit = *static_cast<CDeviceManager*>(parameter);
    if (unit.SetNotifyEvent(unit.notifyEvent) != 0)
        return 1;
    // The stop event comes first: a unit being destroyed doesn't work through
    // what is still queued.
    const HANDLE events[2] = {unit.stopEvent, unit.notifyEvent};
    // `response` is shared with the commands: the frame is read under the
    // unit lock and decoded from a copy.
    auto next = [&unit] {
        FcpResponse frame{};
        if (unit.ReadNotificationFrame(frame) != 0)
            return Notification{};
        return DecodeNotification(unit.familyId, frame.frame);
    };
    for (;;) {
        if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return 1; // stopped, or the events are gone
        // An undecodable frame ends the drain; what is behind it waits for
        // the driver's next signal.
        for (Notification event = next(); event.kind != kNone; event = next())
            unit.HandleNotification(event);
    }
}
