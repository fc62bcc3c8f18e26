/*
 * Sets up and runs a simulated FireWire driver: its starting units, log, state file, event thread
 * and settings. The constructor loads the remembered state, plugs the configured units and applies
 * the driver's rate; Create then starts the threads. Changes of state reach the disk through
 * Persist, which queues a WriteState on the event thread, and broadcasts pass through the same
 * queue. One lock guards units, log and remembered state, another guards the queue. Shutdown has
 * to end the event thread before it writes what is still pending, because queued tasks are dropped
 * once the stop flag is set.
 */
#include "platform/devices/sim/simulator.h"

#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/user_dirs.h"
#include "platform/base/win_errors.h"
#include "platform/devices/fwa_driver.h"
#include "platform/devices/sim/simulator_internal.h"
#include "platform/settings/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zk3x::devices::sim {
namespace {

// What one entry takes: the entry and its texts' own storage, as the heap
// hands it out (a header and 16-byte steps), so the log's bound is its
// memory's.
std::size_t LoggedBytes(const LogEntry& entry) {
    auto text = [](const std::string& t) -> std::size_t {
        // Short texts live inside the string object, which sizeof(LogEntry) already counts.
        if (t.capacity() <= 15)
            return 0;
        // Terminator and 8-byte header are added, then rounded up to 16: capacity 30 gives 54,
        // masked to 48.
        return std::max<std::size_t>(32, (t.capacity() + 1 + 8 + 15) & ~std::size_t{15});
    };
    return ((sizeof(LogEntry) + 15) & ~std::size_t{15}) + text(entry.target) + text(entry.text);
}

// Allocated once and never freed, so the lock still works while other statics are being destroyed
// at exit.
std::mutex& ReaderLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::function<std::optional<std::string>()>& UnitsReader() {
    static auto* reader = new std::function<std::optional<std::string>()>;
    return *reader;
}

} // namespace
} // namespace zk3x::devices::sim

namespace zk3x::devices {
// Returns null for a code outside the list, so callers must check before they print it.
const char* fwa::CodeName(DWORD code) {
    switch (code) {
    case kFcpRequest:
        return "FCP_REQUEST";
    case kGetFcpNotification:
        return "GET_FCP_NOTIFICATION";
    case kSetNotifyEvent:
        return "SET_NOTIFY_EVENT";
    case kClearNotifyEvent:
        return "CLEAR_NOTIFY_EVENT";
    case kReadBlock:
        return "READ_BLOCK";
    case kGetDeviceList:
        return "GET_DEVICE_LIST";
    case kGetDeviceEntry:
        return "GET_DEVICE_ENTRY";
    case kSetDeviceEntry:
        return "SET_DEVICE_ENTRY";
    case kHaltStreaming:
        return "HALT_STREAMING";
    case kResumeStreaming:
        return "RESUME_STREAMING";
    case kGetSampleRate:
        return "GET_SAMPLE_RATE";
    case kSetSampleRate:
        return "SET_SAMPLE_RATE";
    case kGetReserve:
        return "GET_RESERVE";
    case kSetReserve:
        return "SET_RESERVE";
    case kGetBuffer:
        return "GET_BUFFER";
    case kSetBuffer:
        return "SET_BUFFER";
    default:
        return nullptr;
    }
}
} // namespace zk3x::devices

namespace zk3x::devices::sim {

std::string LogEntry::Line() const {
    switch (kind) {
    case LogKind::Command:
        return target + " > " + text;
    case LogKind::Response:
        return target + " < " + text;
    case LogKind::Unsolicited:
        return target + " ! " + text;
    default:
        return target + " " + text;
    }
}

std::shared_ptr<Simulator> Simulator::Create(Options options) {
    // Threads start only once a shared_ptr owns the object, because shared_from_this does not work
    // inside a constructor.
    std::shared_ptr<Simulator> sim(new Simulator(std::move(options)));
    sim->StartThreads();
    return sim;
}

Simulator::Simulator(Options options) : options_(std::move(options)) {
    // Must come before the first LogLine: with a limit of 0 each new entry would push out the one
    // before it.
    logLimit_ = options_.logBytes != 0 ? options_.logBytes : ConfiguredLogBytes();
    if (options_.followUserDirs) {
        options_.stateFile = base::StateDir() / "simulator.state";
        options_.controlSocket = base::RuntimeDir() / "simulator.sock";
    }
    // Loaded before anything is plugged, since ApplyDriverRate below takes the sample rate from
    // remembered_.
    if (!options_.stateFile.empty())
        if (auto loaded = LoadStateFile(options_.stateFile))
            remembered_ = std::move(*loaded);
    // Units present from the start are not announced; their broadcasts are collected here and
    // discarded.
    std::vector<DeviceBroadcast> ignored;
    std::lock_guard guard(lock_);
    staticPresent_ = ConfiguredStaticDevicePresent();
    for (auto& part : SplitUnits(options_.units ? *options_.units : ConfiguredUnits())) {
        // "zk32:0001A2B3C4D5E6F7" splits at 4 into model and unique id. Without a colon, substr(0,
        // npos) takes the whole part as the model and the id is passed empty.
        auto colon = part.find(':');
        const auto* model = ModelByShortName(part.substr(0, colon));
        if (model == nullptr) {
            LogLine(LogKind::Note, kStaticTarget, "unknown model " + part);
            continue;
        }
        PlugLocked(*model, colon == std::string::npos ? std::string() : part.substr(colon + 1),
                   ignored);
    }
    ApplyDriverRate();
    // The event thread does not exist yet, so this write waits in the queue until StartThreads.
    Persist();
}

Simulator::~Simulator() {
    Shutdown();
}

void Simulator::StartThreads() {
    eventThread_ = std::thread([this] { EventLoop(); });
    OpenControlSocket();
}

void Simulator::Shutdown() {
    std::vector<std::shared_ptr<IoRequest>> doomed;
    {
        std::lock_guard guard(lock_);
        // A second call, such as the destructor's after an explicit Shutdown, ends here.
        if (shutDown_)
            return;
        shutDown_ = true;
        for (auto& held : held_)
            doomed.push_back(held->request);
        held_.clear();
    }
    // Runs after lock_ is released, so that whoever is told of a completion can call back into the
    // simulator.
    CompleteAll(doomed, ERROR_DEVICE_NOT_CONNECTED);
    {
        std::lock_guard guard(taskLock_);
        stopTasks_ = true;
    }
    taskCondition_.notify_all();
    if (eventThread_.joinable()) {
        // A thread cannot join itself, so a Shutdown that runs as a task on the event thread
        // detaches it.
        if (eventThread_.get_id() == std::this_thread::get_id())
            eventThread_.detach();
        else
            eventThread_.join();
    }
    CloseControlSocket();
    // Does nothing unless a write is pending, as persistPending_ tells.
    WriteState();
}

// Call with lock_ held after anything that may change a watched value. TakeChanges removes the
// watches that fired, so a frame for a unit nobody has open is logged and then gone.
void Simulator::Propagate(SimulatedUnit& unit) {
    auto presence = PresenceOf(unit.UniqueId());
    for (auto& frame : unit.TakeChanges()) {
        LogLine(LogKind::Unsolicited, unit.UniqueId(), FormatFrame(frame));
        if (presence && presence->openCount > 0) {
            presence->queue.push_back(std::move(frame));
            if (presence->notifyEvent)
                presence->notifyEvent->Set();
        }
    }
}

void Simulator::ApplyDriverRate() {
    for (auto& [id, unit] : units_) {
        unit.SetDriverRate(remembered_.driver.sampleRate);
        // The stream rate can follow the driver's rate, so watches on it may fire here.
        Propagate(unit);
    }
}

void Simulator::Remember(const SimulatedUnit& unit) {
    // Creates the entry at first use and leaves its name alone, so a name given to the unit
    // survives each update.
    auto& entry = remembered_.units[unit.UniqueId()];
    entry.model = unit.Model().shortName;
    entry.state = unit.State();
}

// A burst of changes (a fader moved, a unit's settings restored) becomes one
// write on the event thread; Shutdown writes what is still pending.
void Simulator::Persist() {
    // Expects lock_ to be held. While a write is pending nothing more is queued, as that write
    // copies remembered_ only when it runs.
    if (options_.stateFile.empty() || persistPending_)
        return;
    persistPending_ = true;
    Post([this] { WriteState(); });
}

void Simulator::WriteState() {
    // Held across the save as well, so an older snapshot cannot overwrite a newer one.
    std::lock_guard writing(writeLock_);
    PersistentState snapshot;
    std::filesystem::path path;
    {
        std::lock_guard guard(lock_);
        if (!persistPending_)
            return;
        // Cleared before the copy is saved, so a change made during the save queues another write.
        persistPending_ = false;
        snapshot = remembered_;
        path = options_.stateFile;
    }
    if (!path.empty())
        SaveStateFile(path, snapshot);
}

void Simulator::LogLine(LogKind kind, const std::string& target, std::string text) {
    log_.push_back({kind, target, std::move(text)});
    // Measured on the stored entry, whose capacities stay as they are, so trimming later subtracts
    // exactly what was added. The newest entry stays even if it alone exceeds the limit.
    logBytes_ += LoggedBytes(log_.back());
    // Each entry goes once, so trimming costs O(1) per entry logged.
    while (logBytes_ > logLimit_ && log_.size() > 1) {
        logBytes_ -= LoggedBytes(log_.front());
        log_.pop_front();
    }
}

std::shared_ptr<Simulator::Presence> Simulator::PresenceOf(std::string_view uniqueId) const {
    for (auto& presence : present_)
        if (SameText(presence->uniqueId, uniqueId))
            return presence;
    return nullptr;
}

SimulatedUnit* Simulator::PresentUnit(std::string_view uniqueId) {
    auto presence = PresenceOf(uniqueId);
    // Looks up by the presence's own spelling of the id, the key in units_. Each presence must
    // have its unit there, or at() throws.
    return presence ? &units_.at(presence->uniqueId) : nullptr;
}

const SimulatedUnit* Simulator::PresentUnit(std::string_view uniqueId) const {
    auto presence = PresenceOf(uniqueId);
    return presence ? &units_.at(presence->uniqueId) : nullptr;
}

std::vector<std::uint8_t> Simulator::EntryBytes(const Presence& presence) const {
    // The driver's own record of the unit around the name it was given.
    std::vector<std::uint8_t> entry(fwa::kDeviceEntrySize, 0);
    const auto& unit = units_.at(presence.uniqueId);
    fwa::WriteWord(entry.data(), presence.entryId);
    fwa::WriteWord(entry.data() + 4, 0x00010000u | static_cast<DWORD>(unit.Model().family));
    auto it = remembered_.units.find(presence.uniqueId);
    const std::string name = it != remembered_.units.end() ? it->second.name : std::string();
    // Stops at 255 bytes so that a zero of the cleared buffer ends a long name.
    std::memcpy(entry.data() + fwa::kDeviceEntryNameOffset, name.data(),
                std::min<std::size_t>(name.size(), 255));
    const auto area = unit.FirmwareArea();
    std::copy(area.begin() + 8, area.begin() + 16, entry.begin() + 264); // EUI-64
    const std::string path = unit.DevicePath();
    // At most 127 bytes from 272 end at 398, leaving 399 as the terminator before the word at 400.
    std::memcpy(entry.data() + 272, path.data(), std::min<std::size_t>(path.size(), 127));
    fwa::WriteWord(entry.data() + 400, unit.State().firmwareVersion);
    fwa::WriteWord(entry.data() + 404, 0x0000A0DEu);
    fwa::WriteWord(entry.data() + 428, 0x5A4B3332u);
    return entry;
}

// ---- the log ----

std::vector<LogEntry> Simulator::Log() const {
    std::lock_guard guard(lock_);
    return {log_.begin(), log_.end()};
}

std::vector<std::string> Simulator::FrameLines() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> lines;
    for (const auto& entry : log_)
        if (entry.kind == LogKind::Command || entry.kind == LogKind::Response ||
            entry.kind == LogKind::Unsolicited)
            lines.push_back(entry.Line());
    return lines;
}

std::vector<std::string> Simulator::RequestLines() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> lines;
    for (const auto& entry : log_)
        if (entry.kind == LogKind::Request)
            lines.push_back(entry.Line());
    return lines;
}

void Simulator::ClearLog() {
    std::lock_guard guard(lock_);
    log_.clear();
    // Must go to zero with the log, or later entries would be trimmed too early.
    logBytes_ = 0;
}

// ---- the event thread ----

void Simulator::Post(std::function<void()> task) {
    {
        std::lock_guard guard(taskLock_);
        if (stopTasks_)
            return;
        tasks_.push_back(std::move(task));
    }
    // The event loop and Flush wait on the same condition; notify_one could wake only a Flush and
    // leave the task lying.
    taskCondition_.notify_all();
}

void Simulator::PostBroadcasts(std::vector<DeviceBroadcast> broadcasts) {
    if (broadcasts.empty())
        return;
    Post([this, list = std::move(broadcasts)] {
        std::function<void(const DeviceBroadcast&)> sink;
        {
            // The sink is looked up at delivery, not when queued, and called outside hookLock_ so
            // that it may replace itself.
            std::lock_guard guard(hookLock_);
            sink = broadcastSink_;
        }
        for (const auto& broadcast : list)
            if (sink)
                sink(broadcast);
            else
                PublishDeviceBroadcast(broadcast);
    });
}

void Simulator::EventLoop() {
    std::unique_lock guard(taskLock_);
    for (;;) {
        taskCondition_.wait(guard, [this] { return stopTasks_ || !tasks_.empty(); });
        // Stopping wins over tasks still in the queue.
        if (stopTasks_)
            return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        // Set before unlocking, or Flush could see an empty queue and return while the task still
        // runs.
        taskRunning_ = true;
        // Persist posts with lock_ held and WriteState takes lock_, so running a task under
        // taskLock_ could deadlock.
        guard.unlock();
        task();
        guard.lock();
        taskRunning_ = false;
        taskCondition_.notify_all();
    }
}

void Simulator::Flush() {
    // On the event thread the running task would be waiting for its own end.
    if (std::this_thread::get_id() == eventThread_.get_id())
        return;
    std::unique_lock guard(taskLock_);
    taskCondition_.wait(guard, [this] { return stopTasks_ || (tasks_.empty() && !taskRunning_); });
}

// ---- the process's simulator ----

std::shared_ptr<Simulator> TheSimulatorPointer() {
    // Never deleted, so its destructor does not run at exit; a final write needs an explicit
    // Shutdown.
    static auto* sim = new std::shared_ptr<Simulator>(Simulator::Create({{}, {}, {}, true}));
    return *sim;
}

Simulator& TheSimulator() {
    return *TheSimulatorPointer();
}

std::optional<std::string> UnitsFromRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::string> units;
    char text[2048];
    DWORD size = sizeof text;
    DWORD type = REG_NONE;
    // A value over 2048 bytes fails the query and counts as not set. Registry strings may lack
    // their terminator, so strnlen stops at size: "zk31" gives four characters whether 4 or 5
    // bytes were stored.
    if (RegQueryValueExA(key, kUnitsValue, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ && size > 0)
        units = std::string(text, strnlen(text, size));
    RegCloseKey(key);
    return units;
}

std::string ConfiguredUnits() {
    if (const char* value = std::getenv("ZK3X_SIM_UNITS"))
        return value;
    std::function<std::optional<std::string>()> reader;
    {
        std::lock_guard guard(ReaderLock());
        // Copied under the lock and called outside it, so a reader may itself call
        // SetUnitsSettingReader.
        reader = UnitsReader();
    }
    const auto setting = reader ? reader() : UnitsFromRegistry();
    if (setting && !setting->empty())
        return *setting;
    return kDefaultUnits;
}

std::size_t ConfiguredLogBytes() {
    if (const char* value = std::getenv("ZK3X_SIM_LOG_KB")) {
        char* end = nullptr;
        const unsigned long kb = std::strtoul(value, &end, 10);
        // The whole text must be a positive number: "512" gives 524288 bytes, while "512k" and "0"
        // fall through to the registry.
        if (end != value && *end == '\0' && kb > 0)
            return static_cast<std::size_t>(kb) * 1024;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return kDefaultLogBytes;
    DWORD kb = 0;
    DWORD size = sizeof kb;
    DWORD type = REG_NONE;
    const bool found = RegQueryValueExA(key, kLogSizeValue, nullptr, &type,
                                        reinterpret_cast<BYTE*>(&kb), &size) == ERROR_SUCCESS &&
                       type == REG_DWORD && kb > 0;
    RegCloseKey(key);
    // Widened before multiplying, since 4194304 KB would wrap to 0 in a 32-bit DWORD.
    return found ? static_cast<std::size_t>(kb) * 1024 : kDefaultLogBytes;
}

bool ConfiguredStaticDevicePresent() {
    const char* value = std::getenv("ZK3X_SIM_STATIC");
    // Only the exact text "0" removes the device; an empty value or "false" keeps it.
    return value == nullptr || std::string_view(value) != "0";
}

void SetUnitsSettingReader(std::function<std::optional<std::string>()> reader) {
    std::lock_guard guard(ReaderLock());
    UnitsReader() = std::move(reader);
}

} // namespace zk3x::devices::sim
