// Unit presence: plugging, unplugging and changing units, the rest of the
// system's devices, and the reset that brings back a configured set of units.
#include "platform/base/user_dirs.h"
#include "platform/devices/sim/simulator_internal.h"

namespace zk3x::devices::sim {

// ---- the units' life ----

std::string Simulator::PlugLocked(const UnitModel& model, std::string uniqueId,
                                  std::vector<DeviceBroadcast>& broadcasts) {
    // An empty id asks for a generated one. The counter is raised before use, so the first id
    // after a reset is 00A0DE0000000001. The loop checks units_, not present_, because units_ also
    // keeps unplugged units and their ids must not go to another unit.
    if (uniqueId.empty()) {
        do {
            char generated[24];
            std::snprintf(generated, sizeof generated, "00A0DE%010llX",
                          static_cast<unsigned long long>(++generatedIds_));
            uniqueId = generated;
        } while (units_.contains(uniqueId));
    }
    uniqueId = Upper(std::move(uniqueId));
    // An id that is malformed or already plugged in yields an empty string, which callers take as
    // failure; no broadcast has been added by then.
    if (!IsValidUniqueId(uniqueId) || PresenceOf(uniqueId))
        return {};
    // Unplugging leaves the unit in units_, so plugging the same model back under the same id goes
    // on with the same object. Models are compared by address. Otherwise a new unit starts from
    // the remembered state if that belongs to this model, and from the model's initial state if
    // not.
    auto existing = units_.find(uniqueId);
    if (existing == units_.end() || &existing->second.Model() != &model) {
        auto memory = remembered_.units.find(uniqueId);
        UnitState state =
            memory != remembered_.units.end() && memory->second.model == model.shortName
                ? memory->second.state
                : UnitState::Initial(model);
        // Assigning matters when the id was last used by another model: a plain insert would keep
        // the old unit.
        units_.insert_or_assign(uniqueId, SimulatedUnit(model, uniqueId, std::move(state)));
    }
    auto& unit = units_.at(uniqueId);
    // Runs for a kept unit as well as for a new one, so both take the driver's current rate.
    unit.SetDriverRate(remembered_.driver.sampleRate);
    // The lookup creates an entry for an id not seen before. A stored name outlives a replug only
    // while the model stays the same; for another model it falls back to the product name.
    auto& memory = remembered_.units[uniqueId];
    if (memory.model != model.shortName)
        memory.name.clear();
    if (memory.name.empty())
        memory.name = model.productName;
    Remember(unit);

    // Each plug makes a new Presence with a new entry id, even for a unit that was here before.
    // Files opened during an earlier presence still point to the old object and so don't come back
    // to life.
    auto presence = std::make_shared<Presence>();
    presence->uniqueId = uniqueId;
    presence->entryId = nextEntryId_++;
    present_.push_back(presence);
    // The message is only collected here; the caller posts it once it has released lock_.
    broadcasts.push_back({DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass,
                          Upper(unit.DevicePath())});
    return uniqueId;
}

// Ends the unit's presence but leaves its entry in units_, where a later PlugLocked finds it.
// Messages and finished requests are collected for the caller to deliver without lock_. For an
// absent unit the result is false and both lists stay as they were.
bool Simulator::UnplugLocked(std::string_view uniqueId, std::vector<DeviceBroadcast>& broadcasts,
                             std::vector<Completion>& completions) {
    // This shared pointer keeps the Presence alive after it is erased from present_; the steps
    // below still need it.
    auto presence = PresenceOf(uniqueId);
    if (!presence)
        return false;
    presence->present = false;
    std::erase(present_, presence);
    auto& unit = units_.at(presence->uniqueId);
    unit.DropWatches();
    // Requests still waiting on this unit can't be answered any more. They are matched by
    // Presence, not by id, and leave held_ with an error; those of other units stay.
    std::erase_if(held_, [&](const auto& held) {
        if (held->file->presence != presence)
            return false;
        completions.push_back({held->request, ERROR_DEVICE_NOT_CONNECTED, {}});
        return true;
    });
    presence->queue.clear();
    presence->notifyEvent.reset();
    const std::string name = Upper(unit.DevicePath());
    broadcasts.push_back(
        {DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    broadcasts.push_back(
        {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, name});
    return true;
}

// The at() lookup finds every present unit, because PlugLocked fills units_ before present_ and
// Reset clears both under one lock. The name comes from remembered_, not from the unit.
std::vector<UnitInfo> Simulator::Units() const {
    std::lock_guard guard(lock_);
    std::vector<UnitInfo> units;
    for (auto& presence : present_) {
        const auto& unit = units_.at(presence->uniqueId);
        auto it = remembered_.units.find(presence->uniqueId);
        units.push_back({presence->uniqueId, unit.Model().shortName, unit.Model().family,
                         unit.DevicePath(), presence->entryId,
                         it != remembered_.units.end() ? it->second.name : std::string()});
    }
    return units;
}

std::string Simulator::Plug(std::string_view modelName, std::string uniqueId) {
    const auto* model = ModelByShortName(modelName);
    if (model == nullptr)
        return {};
    std::vector<DeviceBroadcast> broadcasts;
    std::string id;
    {
        std::lock_guard guard(lock_);
        if (shutDown_)
            return {};
        // Saving happens under the lock and only if the plug succeeded. The broadcasts wait until
        // the guard is gone, so a receiver may call back into the simulator.
        id = PlugLocked(*model, std::move(uniqueId), broadcasts);
        if (!id.empty())
            Persist();
    }
    PostBroadcasts(std::move(broadcasts));
    return id;
}

bool Simulator::Unplug(std::string_view uniqueId) {
    std::vector<DeviceBroadcast> broadcasts;
    std::vector<Completion> completions;
    bool done = false;
    {
        std::lock_guard guard(lock_);
        // UnplugLocked changes nothing in remembered_, so there is nothing to save here. After the
        // lock is released, waiting requests are completed first and the removal is announced
        // second.
        done = UnplugLocked(uniqueId, broadcasts, completions);
        if (done)
            LogLine(LogKind::Note, Upper(std::string(uniqueId)), "unplugged");
    }
    for (auto& completion : completions)
        completion.request->Complete(completion.status);
    PostBroadcasts(std::move(broadcasts));
    return done;
}

// The common path of the setters below. The change runs under lock_, so it must not call a method
// that takes that lock. If the unit is absent or the change returns false, nothing is remembered,
// saved or propagated.
template <class Change> bool Simulator::ChangeUnit(std::string_view uniqueId, Change change) {
    std::lock_guard guard(lock_);
    auto* unit = PresentUnit(uniqueId);
    if (unit == nullptr || !change(*unit))
        return false;
    Remember(*unit);
    Persist();
    Propagate(*unit);
    return true;
}

bool Simulator::PanelVolume(std::string_view uniqueId, std::uint8_t block, std::uint8_t channel,
                            std::int16_t volume) {
    return ChangeUnit(uniqueId,
                      [&](SimulatedUnit& u) { return u.SetVolume(block, channel, volume); });
}

bool Simulator::PanelLevel(std::string_view uniqueId, int line, int decibels) {
    // A level is stored in steps of 1/256 dB in 16 signed bits: -128 gives -32768 and 127 gives
    // 32512, but 128 would give 32768 and overflow.
    if (decibels < -128 || decibels > 127)
        return false;
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        const auto& lines = u.Model().lines;
        // The number of lines depends on the model, so the check has to wait until the unit is
        // found. The negative test comes before the cast, which would turn -1 into a huge index.
        if (line < 0 || static_cast<std::size_t>(line) >= lines.size())
            return false;
        const auto [block, channel] = lines[static_cast<std::size_t>(line)];
        return u.SetVolume(block, channel, static_cast<std::int16_t>(decibels * 256));
    });
}

bool Simulator::PanelMute(std::string_view uniqueId, int line, bool muted) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        const auto& lines = u.Model().lines;
        if (line < 0 || static_cast<std::size_t>(line) >= lines.size())
            return false;
        const auto [block, channel] = lines[static_cast<std::size_t>(line)];
        return u.SetMute(block, channel, muted);
    });
}

bool Simulator::PanelSelector(std::string_view uniqueId, std::uint8_t block, std::uint8_t value) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) { return u.SetSelector(block, value); });
}

bool Simulator::SetSync(std::string_view uniqueId, std::uint8_t state) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        // A model without a sync state refuses, so SetSync returns false and nothing is saved.
        if (!u.Model().syncState)
            return false;
        u.SetSync(state);
        return true;
    });
}

bool Simulator::SetStreamState(std::string_view uniqueId, std::uint8_t selector,
                               std::uint8_t state) {
    return ChangeUnit(uniqueId,
                      [&](SimulatedUnit& u) { return u.SetStreamState(selector, state); });
}

bool Simulator::SetExternalRate(std::string_view uniqueId, std::uint32_t hz) {
    // Needs no unit, so an unsupported rate is refused before the lock is taken.
    if (!IsSupportedRate(hz))
        return false;
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        u.SetExternalRate(hz);
        return true;
    });
}

bool Simulator::SetFirmwareVersion(std::string_view uniqueId, std::uint32_t version) {
    return ChangeUnit(uniqueId, [&](SimulatedUnit& u) {
        u.SetFirmwareVersion(version);
        return true;
    });
}

std::optional<UnitState> Simulator::StateOf(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    const auto* unit = PresentUnit(uniqueId);
    // The caller gets a copy, which it can read after the lock is released while the unit goes on
    // changing.
    return unit != nullptr ? std::optional<UnitState>(unit->State()) : std::nullopt;
}

std::uint32_t Simulator::StreamRateOf(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    const auto* unit = PresentUnit(uniqueId);
    return unit != nullptr ? unit->StreamRate() : 0;
}

std::size_t Simulator::WatchCountOf(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    const auto* unit = PresentUnit(uniqueId);
    // Zero stands both for an absent unit and for one without watches.
    return unit != nullptr ? unit->WatchCount() : 0;
}

std::size_t Simulator::QueuedNotifications(std::string_view uniqueId) const {
    std::lock_guard guard(lock_);
    // The queue belongs to the Presence, not to the unit, so a replugged unit starts with an empty
    // one.
    auto presence = PresenceOf(uniqueId);
    return presence ? presence->queue.size() : 0;
}

DriverInfo Simulator::Driver() const {
    std::lock_guard guard(lock_);
    // The buffer is stored as a time; its length in samples is worked out from the current rate on
    // each call.
    const auto& d = remembered_.driver;
    return {d.sampleRate,
            d.bufferMicroseconds,
            SamplesFor(d.bufferMicroseconds, d.sampleRate),
            kStepSize,
            d.reserve,
            d.streaming,
            staticPresent_};
}

// ---- the rest of the system ----

void Simulator::SetStaticDevicePresent(bool present) {
    std::lock_guard guard(lock_);
    staticPresent_ = present;
}

void Simulator::PlugForeignAudio(const std::string& path) {
    {
        std::lock_guard guard(lock_);
        // A path already in the list is not announced again. The comparison is exact, so
        // unplugging needs the same spelling, although the broadcasts carry the path in upper
        // case.
        if (std::find(foreignAudio_.begin(), foreignAudio_.end(), path) != foreignAudio_.end())
            return;
        foreignAudio_.push_back(path);
    }
    PostBroadcasts({{DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kAudioCategory, Upper(path)}});
}

void Simulator::UnplugForeignAudio(const std::string& path) {
    {
        std::lock_guard guard(lock_);
        auto it = std::find(foreignAudio_.begin(), foreignAudio_.end(), path);
        if (it == foreignAudio_.end())
            return;
        foreignAudio_.erase(it);
    }
    const std::string name = Upper(path);
    PostBroadcasts({{DBT_DEVICEQUERYREMOVE, DBT_DEVTYP_DEVICEINTERFACE, kAudioCategory, name},
                    {DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, kAudioCategory, name}});
}

void Simulator::BroadcastOther(DWORD deviceType, WPARAM event, std::string name) {
    // Changes no state here and passes the name on as given, without turning it into upper case.
    PostBroadcasts({{event, deviceType, GUID{}, std::move(name)}});
}

// ---- reset ----

void Simulator::Reset() {
    Reset(ConfiguredUnits());
}

// Rebuilds the simulator from a list such as "zk32:00A0DE0000000001,zk32", where the id after the
// colon is optional. State changes happen under lock_; completions, the socket and the observer
// follow without it. No removal or arrival is broadcast; ResetAndAnnounce does that.
void Simulator::Reset(const std::string& units) {
    std::vector<std::shared_ptr<IoRequest>> doomed;
    bool moveSocket = false;
    {
        std::lock_guard guard(lock_);
        for (auto& held : held_)
            doomed.push_back(held->request);
        held_.clear();
        // Open files may still share these objects, so each one is marked absent and emptied, not
        // just dropped from the list.
        for (auto& presence : present_) {
            presence->present = false;
            presence->queue.clear();
            presence->notifyEvent.reset();
        }
        present_.clear();
        units_.clear();
        // Must be cleared before the units are plugged below, or PlugLocked would bring back their
        // old state and names.
        remembered_ = PersistentState{};
        foreignAudio_.clear();
        staticPresent_ = ConfiguredStaticDevicePresent();
        faults_.clear();
        log_.clear();
        logBytes_ = 0;
        // Restarting both counters gives the same list of units the same ids after each reset.
        nextEntryId_ = 0x1001;
        generatedIds_ = 0;
        if (options_.followUserDirs) {
            options_.stateFile = base::StateDir() / "simulator.state";
            auto socket = base::RuntimeDir() / "simulator.sock";
            // The socket is reopened only if its path really changed, so clients of an unchanged
            // path are not cut off.
            moveSocket = socket != options_.controlSocket;
            options_.controlSocket = socket;
        }
        std::vector<DeviceBroadcast> ignored;
        for (auto& part : SplitUnits(units)) {
            auto colon = part.find(':');
            // Without a colon, substr(0, npos) takes the whole part as the model and the empty id
            // makes PlugLocked generate one. An unknown model is logged and the rest of the list
            // still gets plugged.
            if (const auto* model = ModelByShortName(part.substr(0, colon)))
                PlugLocked(*model,
                           colon == std::string::npos ? std::string() : part.substr(colon + 1),
                           ignored);
            else
                LogLine(LogKind::Note, kStaticTarget, "unknown model " + part);
        }
        ApplyDriverRate();
        Persist();
    }
    CompleteAll(doomed, ERROR_DEVICE_NOT_CONNECTED);
    if (moveSocket) {
        CloseControlSocket();
        OpenControlSocket();
    }
    // The observer is copied under hookLock_ and called without it, so it may install another
    // observer.
    std::function<void()> observer;
    {
        std::lock_guard guard(hookLock_);
        observer = resetObserver_;
    }
    if (observer)
        observer();
}

void Simulator::ResetAndAnnounce(const std::string& units) {
    std::vector<DeviceBroadcast> broadcasts;
    // The old units have to be listed before Reset forgets them, and the new ones after it.
    // Everything is posted in one batch at the end, removals first.
    for (const auto& unit : Units())
        for (const DWORD event : {DBT_DEVICEQUERYREMOVE, DBT_DEVICEREMOVECOMPLETE})
            broadcasts.push_back(
                {event, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass, Upper(unit.devicePath)});
    Reset(units);
    for (const auto& unit : Units())
        broadcasts.push_back({DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, kFwaInterfaceClass,
                              Upper(unit.devicePath)});
    PostBroadcasts(std::move(broadcasts));
}

void Simulator::SetBroadcastSink(std::function<void(const DeviceBroadcast&)> sink) {
    std::lock_guard guard(hookLock_);
    broadcastSink_ = std::move(sink);
}

void Simulator::SetResetObserver(std::function<void()> observer) {
    std::lock_guard guard(hookLock_);
    resetObserver_ = std::move(observer);
}

std::vector<std::string> Simulator::SplitUnits(const std::string& spec) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A start equal to the size gives one last empty piece, which is dropped like other blank
    // ones: "a, b,," yields "a" and "b". After the last piece start is size + 1, which ends the
    // loop.
    while (start <= spec.size()) {
        auto end = spec.find(',', start);
        if (end == std::string::npos)
            end = spec.size();
        if (auto item = Trim(std::string_view(spec).substr(start, end - start)); !item.empty())
            parts.push_back(item);
        start = end + 1;
    }
    return parts;
}

} // namespace zk3x::devices::sim
