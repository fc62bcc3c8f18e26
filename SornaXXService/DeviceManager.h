// The server's model of one audio interface: its driver channel plus the
// AV/C commands that carry each setting, and the cache of the last known
// values. Every command is one FCP transaction built in `request` and answered
// in `response`, both held under the unit lock for the whole exchange.
#pragma once

#include "SornaXXService/FamilyTables.h"
#include "SornaXXService/FcpFrame.h"
#include "SornaXXService/FwaCtrl.h"
#include "platform/base/win_types.h"

#include <array>
#include <atomic>
#include <string>

// One cached setting. The value is written before the flag so that a reader on
// another thread that sees the entry valid sees its value; each word is written
// whole.
template <class T> struct CacheEntry {
    std::atomic<DWORD> valid{0};
    std::atomic<T> value{0};

    bool IsValid() const { return valid != 0; }
    // After a successful read or write of the unit.
    void Set(T v) {
        value = v;
        valid = 1;
    }
    // Changes the value and leaves the flag alone (restore, notifications).
    void Put(T v) { value = v; }
};

class CDeviceManager : public CFwaCtrl {
public:
    static constexpr DWORD kSuccess = 0;
    static constexpr DWORD kFailure = 0xFFFFFFFF;
    // Set on a level write made for one side of a linked stereo pair.
    static constexpr DWORD PairFlag = 0x10000000;
    // Argument of the output-notification registrations: every output line.
    static constexpr DWORD kAllOutputs = 0xFFFFFFFF;
    // Stream-state mask of the eight-channel stream (family 3).
    static constexpr DWORD kEightChannelStream = 0x10000000;

    // Layout of valueCache.
    static constexpr std::size_t kLevelBase = 0;
    static constexpr std::size_t kMuteBase = 32;
    static constexpr std::size_t kGainBase = 64;
    static constexpr std::size_t kSourceBase = 80;
    static constexpr std::size_t kCacheSize = 105;

    CDeviceManager() = default;
    ~CDeviceManager() override;

    // As CFwaCtrl's, and remember the path: a unit opened by path has no
    // interface detail to ask for it later.
    DWORD OpenByIndex(DWORD index, HDEVINFO deviceInfoSet, const GUID* interfaceClass);
    DWORD OpenByPath(const char* path);

    // Chooses the family's commands and tables.
    void SetFamily(DWORD familyId);
    const FamilyTables& Tables() const { return *tables; }

    // Function-block primitives; the family does not matter.
    DWORD GetLevel(DWORD block, DWORD channel, LONG& level);
    DWORD SetFBLevel(DWORD block, DWORD channel, LONG level);
    DWORD GetFBSelector(DWORD block, DWORD& value);
    DWORD SetFBSelector(DWORD block, DWORD value);

    // Lines, by the family's line table.
    DWORD GetLineLevel(DWORD line, LONG& level);
    // The line ID may carry PairFlag.
    DWORD SetLineLevel(DWORD lineId, LONG level);
    DWORD GetMute(DWORD line, DWORD& mute);
    DWORD SetMute(DWORD line, DWORD mute);
    // One line, or kAllOutputs for lines 12 to 16.
    DWORD SetLevelNotify(DWORD line);
    DWORD SetMuteNotify(DWORD line);

    // Settings.
    DWORD GetGain(DWORD index, LONG& gain);
    DWORD SetGain(DWORD index, LONG gain);
    DWORD GetSource(DWORD destination, DWORD& source);
    DWORD SetSource(DWORD destination, DWORD source);
    DWORD GetClockSource(DWORD& source);
    DWORD SetClockSource(DWORD source);
    DWORD GetExternalClock(DWORD& value);
    DWORD SetExternalClock(DWORD value);
    DWORD GetAnalogMono(DWORD& value);
    DWORD SetAnalogMono(DWORD value);
    DWORD GetMicPreamp(DWORD& value);
    DWORD SetMicPreamp(DWORD value);
    DWORD GetMixerOut(DWORD& value);
    DWORD SetMixerOut(DWORD value);
    DWORD GetWavePlay(DWORD& value);
    DWORD SetWavePlay(DWORD value);
    DWORD GetStandaloneMode(DWORD& value);
    DWORD SetStandaloneMode(DWORD value);
    DWORD GetDigitalOutMode(DWORD& value);
    DWORD SetDigitalOutMode(DWORD value);
    DWORD GetOut34Routing(DWORD& value);
    DWORD SetOut34Routing(DWORD value);

    // Stream, clock and vendor commands.
    DWORD GetStreamState(DWORD& state, DWORD mask);
    DWORD SetStreamStateNotify(DWORD mask);
    DWORD GetStreamFormat(DWORD& kind, DWORD& code);
    DWORD SetStreamFormatNotiy();
    DWORD SetSyncStateNotify(DWORD* state = nullptr);
    DWORD GetSyncState(DWORD& state);
    DWORD StoreMixerSettings();
    DWORD GetMidiRemoteChannel(DWORD& value);
    DWORD SetMidiRemoteChannel(DWORD value);
    DWORD GetMidiControlForCntrlXX(DWORD control, DWORD& value);
    DWORD SetMidiControlForCntrlXX(DWORD control, DWORD value);
    DWORD GetDefaultRoutingForOutXX(DWORD output, DWORD& value);
    DWORD SetDefaultRoutingForOutXX(DWORD output, DWORD value);
    DWORD GetFWVersion(DWORD& version);

    // Reads the next queued notification into `response` under the unit lock
    // and hands back a copy, which the caller may decode after the lock is gone
    // (the commands it then sends overwrite `response`).
    DWORD ReadNotificationFrame(FcpResponse& frame);

    // Hz for a stream-format sample-rate code; 0 for a code without a rate.
    static DWORD SampleRateFromCode(DWORD code);

    // --- The unit's state. ---
    // The path it was opened with; it names the unit's uniqueId, family and removal.
    std::string devicePath;
    std::string uniqueId;
    // Set when a cached setting changed after the last store; the server
    // stores the unit's set shortly after (CSornaFWServiceApp::SettingsChanged).
    std::atomic<bool> settingsChanged{false};
    // 1-based position in the server's list; renumbered on the main thread
    // while the worker reads it.
    std::atomic<DWORD> handle{0};
    DWORD familyId = family::kNone;
    const FamilyTables* tables = &FamilyTablesFor(family::kNone);

    // The FCP buffers of the unit's one transaction in flight. Guarded by
    // UnitLock(): whoever reads `response` (a command, or the notification
    // worker after ReadNotification) holds the lock until it has decoded it.
    FcpRequest request{};
    FcpResponse response{};

    // Levels (0-31), mutes (32-63, low byte used), gains (64-79), sources (80-104).
    std::array<CacheEntry<DWORD>, kCacheSize> valueCache{};
    CacheEntry<BYTE> analogMono, micPreamp, mixerOut, digitalOutMode, wavePlay;
    CacheEntry<DWORD> clockSource, externalClock, out34Routing;

    std::atomic<DWORD> micAdatMode{0};
    std::atomic<DWORD> outputNotifyOk{0};

    // Owned by the unit; the notify event is the one the driver sets, the stop
    // event ends the worker. Made when the unit is brought up.
    HANDLE notifyEvent = nullptr;
    HANDLE stopEvent = nullptr;
    HANDLE worker = nullptr; // the unit's notification thread

    // Bringing the unit up, its stored settings and its notification worker.
    // The family whose device ID the path contains, in any letter case; 0 for none.
    static DWORD FamilyOfPath(std::string_view devicePath);
    // The third "#"-separated token of the path (empty tokens skipped), or "".
    static std::string UniqueIdOfPath(std::string_view devicePath);
    // Whether a lower-case device name is one of the units the server serves
    // through device changes (every family but SORNA 40).
    static bool IsServedDeviceName(std::string_view lowerCaseName);
    // "ZK32 (1)" for the unit at enumeration index 0; "" for family 0.
    static std::string DisplayName(DWORD familyId, DWORD index);
    // Names the unit from its path, makes its events, starts its worker and
    // synchronises it. 0 only when the unit can't run (no events, no worker).
    DWORD Init(DWORD unitHandle);
    // Registers every notification and sends the stored settings, retrying;
    // always 1.
    DWORD SyncDevice(BOOL full);
    DWORD StoreMixerSettingsToRegistry();
    DWORD RestoreMixerSettings();

    // A notification frame, decoded. b0..b2 are the frame bytes the kind takes.
    struct Notification {
        int kind = 0; // 0: none (queue empty or the frame undecodable)
        BYTE b0 = 0, b1 = 0, b2 = 0;
    };
    static Notification DecodeNotification(DWORD familyId, const BYTE* frame);
    // Brings the server up to date with one event, registers it again and
    // tells the clients. Runs on the worker.
    void HandleNotification(const Notification& event);
    // The worker's entry point; the parameter is the unit. Returns 1 when it ends.
    static DWORD NotificationWorker(LPVOID unit);

private:
    static constexpr int kAnyResponse = -1;

    // Builds the frame in `request` and exchanges it. A transport failure is
    // logged under `label` (when there is one); success also needs the
    // response code `expect`. The caller holds the unit lock and reads
    // `response` afterwards.
    DWORD Exchange(const FcpFrame& frame, const char* label, int expect = kAnyResponse);
    BYTE ResponseByte(std::size_t n) const { return response.frame[n]; }
    DWORD GetSelectorCached(DWORD block, CacheEntry<BYTE>& entry, DWORD& value);
    DWORD SetSelectorCached(DWORD block, CacheEntry<BYTE>& entry, DWORD value);
    DWORD SetOutputNotify(DWORD line, bool mute);
    // Families 1 and 5 to 8, and families 2 and 3: each group shares its clock
    // selector, stream-format command and the settings only it has.
    bool IsMixerUnit() const;
    bool IsRackUnit() const;
};
