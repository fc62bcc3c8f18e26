// A unit's mixer settings in the server's profile, one key per unit under
// Settings\<unique id>, and the driver's sample rate under Settings. The
// cache goes to the registry when the unit leaves or the server ends; the
// registry goes back to the unit at every synchronisation.
#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/ServiceLog.h"
#include "SornaXXService/SornaFWServiceApp.h"
#include "platform/base/clock.h"
#include "platform/settings/profile.h"
#include "platform/settings/registry_store.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSettingsSection = "Settings";
constexpr const char* kSampleRateValue = "CurrentSamplerate";
// The rack unit's preamp doesn't take a setting straight after the others.
constexpr DWORD kPreampSettleMs = 500;

zk3x::settings::Profile ServerProfile() {
    zk3x::settings::Profile profile("SornaFWService");
    profile.SetRegistryKey("KORVEL Corporation");
    return profile;
}

// Mutes and the signed byte settings (mic preamp, wave play) are stored as
// their low byte, sign-extended.
int StoredSignedByte(DWORD value) {
    return static_cast<signed char>(static_cast<BYTE>(value & 0xFF));
}

// The unsigned byte settings (mixer out, analog mono) are stored as their low
// byte: 200 is 0xC8. Stores of an earlier form held them sign-extended
// (0xFFFFFFC8); a restore takes the low byte of either.
int StoredUnsignedByte(DWORD value) {
    return static_cast<int>(value & 0xFF);
}

// Levels, sources, gains and the word settings are stored as their 32-bit pattern.
int StoredWord(DWORD value) {
    return static_cast<int>(value);
}

class UnitSettings {
public:
    explicit UnitSettings(const std::string& uniqueId)
        : profile_(ServerProfile()), section_(std::string(kSettingsSection) + "\\" + uniqueId) {}

    DWORD Read(const std::string& name, int defaultValue) const {
        return profile_.GetProfileInt(section_, name, defaultValue);
    }
    // Values are gathered and written together by Commit, so that a unit's
    // set is stored whole or not at all, even when the server is killed in
    // the middle.
    void Write(const std::string& name, int value) { pending_.emplace_back(name, value); }
    // A set that can't be written is lost; nobody is told.
    // Through the server's writer when there is a server: it never waits
    // for a locked store and keeps the set until it can be written.
    void Commit(const char* label) {
        if (CSornaFWServiceApp* app = CSornaFWServiceApp::Current())
            app->SettingsWriter().Write(label, section_, pending_);
        else
            profile_.WriteProfileInts(section_, pending_);
        pending_.clear();
    }

private:
    zk3x::settings::Profile profile_;
    std::string section_;
    std::vector<std::pair<std::string, int>> pending_;
};

bool IsRackFamily(DWORD familyId) {
    return familyId == family::kSorna50Rack || familyId == family::kKestoMic;
}

bool IsZ12Family(DWORD familyId) {
    return familyId == family::kSornaZ12 || familyId == family::kZk32;
}

bool HasOut34Routing(DWORD familyId) {
    return familyId == family::kSorna12 || familyId == family::kDm770e ||
           familyId == family::kZk31 || IsZ12Family(familyId);
}

} // namespace

DWORD CDeviceManager::StoreMixerSettingsToRegistry() {
    UnitSettings settings(uniqueId);
    for (const auto& line : tables->lineTable) {
        const std::string name = line.name;
        settings.Write("Level " + name, StoredWord(valueCache[kLevelBase + line.index].value));
        settings.Write("Mute " + name, StoredSignedByte(valueCache[kMuteBase + line.index].value));
    }
    for (const auto& dest : tables->destTable)
        settings.Write(dest.name, StoredWord(valueCache[kSourceBase + dest.index].value));
    for (const auto& gain : tables->gainTable)
        settings.Write(gain.name, StoredWord(valueCache[kGainBase + gain.index].value));

    if (familyId == family::kSorna50Rack)
        settings.Write("SR50MicPreamp", StoredSignedByte(micPreamp.value));
    if (IsRackFamily(familyId)) {
        settings.Write("MixerOut", StoredUnsignedByte(mixerOut.value));
        settings.Write("WavePlay", StoredSignedByte(wavePlay.value));
        settings.Write("ClockSource", StoredWord(clockSource.value));
        settings.Write("ClockSelect", StoredWord(externalClock.value));
    }
    if (IsZ12Family(familyId))
        settings.Write("SR12AnalogMono", StoredUnsignedByte(analogMono.value));
    if (HasOut34Routing(familyId))
        settings.Write("SR12Out34Routing", StoredWord(out34Routing.value));
    settings.Commit("CDeviceManager::StoreMixerSettingsToRegistry");
    return kSuccess;
}

namespace {

// True when the store can be read. A store that can't (damaged, of another
// program, not ours to open) must not be taken for an empty one: the unit
// would get the table's defaults over its real state.
bool SettingsReadable() {
    const LONG r = zk3x::settings::RegistryStore::Instance().Read(
        [](zk3x::settings::StoreTransaction&) { return static_cast<LONG>(ERROR_SUCCESS); });
    if (r == ERROR_SUCCESS)
        return true;
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        ServerLog().Log("CDeviceManager::RestoreMixerSettings",
                        "Settings store unreadable (error " + std::to_string(r) +
                            "): nothing is restored, the units keep their state, and the store "
                            "is left as it is");
    return false;
}

} // namespace

DWORD CDeviceManager::RestoreMixerSettings() {
    if (!SettingsReadable())
        return 1;
    const UnitSettings settings(uniqueId);
    // Each value goes into the cache before it is sent, so that a unit that
    // refuses it is still saved with what the user had.
    for (const auto& line : tables->lineTable) {
        const std::string name = line.name;
        const DWORD level = settings.Read("Level " + name, 0);
        valueCache[kLevelBase + line.index].Put(level);
        SetLineLevel(line.index, static_cast<LONG>(level));
        const DWORD mute = settings.Read("Mute " + name, 0);
        valueCache[kMuteBase + line.index].Put(mute & 0xFF);
        SetMute(line.index, mute);
    }
    for (const auto& dest : tables->destTable) {
        const DWORD source = settings.Read(dest.name, static_cast<int>(dest.defaultSource));
        valueCache[kSourceBase + dest.index].Put(source);
        SetSource(dest.index, source);
    }
    for (const auto& gain : tables->gainTable) {
        const DWORD value = settings.Read(gain.name, 0);
        valueCache[kGainBase + gain.index].Put(value);
        SetGain(gain.index, static_cast<LONG>(value));
    }

    if (familyId == family::kSorna50Rack) {
        Sleep(kPreampSettleMs);
        const DWORD preamp = settings.Read("SR50MicPreamp", 0);
        micPreamp.Put(static_cast<BYTE>(preamp));
        SetMicPreamp(preamp);
    }
    if (IsRackFamily(familyId)) {
        const DWORD out = settings.Read("MixerOut", 1) & 0xFF;
        mixerOut.Put(static_cast<BYTE>(out));
        SetMixerOut(out);
        const DWORD play = settings.Read("WavePlay", 1);
        wavePlay.Put(static_cast<BYTE>(play));
        SetWavePlay(play);
        // Every synchronisation starts on the internal clock; the stored
        // clock source is kept for reference only.
        clockSource.Put(0);
        SetClockSource(0);
        const DWORD select = settings.Read("ClockSelect", 0);
        externalClock.Put(select);
        SetExternalClock(select);
    }
    if (IsZ12Family(familyId)) {
        const DWORD mono = settings.Read("SR12AnalogMono", 0) & 0xFF;
        analogMono.Put(static_cast<BYTE>(mono));
        SetAnalogMono(mono);
    }
    if (HasOut34Routing(familyId)) {
        const DWORD routing = settings.Read("SR12Out34Routing", 0);
        out34Routing.Put(routing);
        SetOut34Routing(routing);
        SetClockSource(0);
    }
    return 1;
}

void CSornaFWServiceApp::SaveSampleRate() {
    // A run that never reached the driver knows no rate of its own.
    if (!staticDevice.RateKnown())
        return;
    SettingsWriter().Write("CSornaFWServiceApp::SaveSampleRate", kSettingsSection,
                           {{kSampleRateValue, static_cast<int>(staticDevice.currentRate.load())}});
}
