// The embedded default driver: a simulated FireWire audio driver with its
// control device and simulated units. It answers every request of the
// driver's control codes, keeps a log of every request and every frame, lets
// tests and tools change the units' world (front panel, clocks, plugging),
// injects faults, and remembers the hardware's state across runs in a state
// file under StateDir(). Tools in other processes reach it through its
// control socket (sim_control.h).
//
// Threads: requests are answered on the caller's thread under the
// simulator's lock; completions, broadcasts and the events of the units'
// life happen outside it. Broadcasts and delayed actions (a unit vanishing in
// the middle of a transaction) run on the simulator's own event thread, one
// after the other.
#pragma once

#include "platform/devices/device_broadcast.h"
#include "platform/devices/driver_backend.h"
#include "platform/devices/sim/simulated_unit.h"
#include "platform/devices/sim/state_file.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zk3x::base {
class Event;
}

namespace zk3x::devices::sim {

struct Options {
    std::filesystem::path stateFile; // empty: remember nothing
    // The units at start ("zk32:0001A2B3C4D5E6F7,zk31"); null: the configured
    // ones (ConfiguredUnits()).
    std::optional<std::string> units;
    std::filesystem::path controlSocket; // empty: no control socket
    // Paths from StateDir() and RuntimeDir(), taken again at each Reset (the
    // process's simulator does this so that tests can move the folders).
    bool followUserDirs = false;
    // Bytes the frame and request log may take; the oldest entries go first.
    // 0: the configured size (ConfiguredLogBytes()).
    std::size_t logBytes = 0;
};

enum class LogKind { Request, Command, Response, Unsolicited, Note };

struct LogEntry {
    LogKind kind = LogKind::Request;
    std::string target; // a unit's unique id or "static"
    std::string text;   // the request's name and details, or the frame in hex
    // "0001A2B3C4D5E6F7 > 00 08 B8 ..." for frames, "static SET_SAMPLE_RATE 44100"
    std::string Line() const;
};

struct UnitInfo {
    std::string uniqueId;
    std::string model;
    int family = 0;
    std::string devicePath; // as the enumeration gives it (lower case)
    DWORD entryId = 0;
    std::string name;
};

struct DriverInfo {
    std::uint32_t sampleRate = 0;
    std::uint32_t bufferMicroseconds = 0;
    std::uint32_t bufferSamples = 0;
    std::uint32_t stepSize = 0;
    std::uint32_t reserve = 0;
    bool streaming = false;
    bool staticDevicePresent = false;
};

// Targets of faults: a unit's unique id, "static" or "*" for any.
inline constexpr const char* kAnyTarget = "*";
inline constexpr const char* kStaticTarget = "static";

class Simulator final : public DriverBackend, public std::enable_shared_from_this<Simulator> {
public:
    static std::shared_ptr<Simulator> Create(Options options);
    ~Simulator() override;
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // DriverBackend
    std::shared_ptr<DriverFile> Open(std::string_view path, DWORD& error) override;
    std::vector<std::string> InterfacePaths(const GUID& interfaceClass) override;

    // Back to the starting state: the driver's defaults, the configured units
    // (or `units`) with their starting state, no faults, an empty log. Open
    // handles of the old units stop working. The state file is rewritten.
    void Reset();
    void Reset(const std::string& units);
    // Reset as a user asks for it (zk3xctl sim reset): the units that go are
    // announced as removed and the new ones as arrived, as a real bus would.
    void ResetAndAnnounce(const std::string& units);

    // Units. Plug returns the unit's unique id ("" for an unknown model or a
    // unique id already present); a unit remembers its state while unplugged.
    std::vector<UnitInfo> Units() const;
    std::string Plug(std::string_view model, std::string uniqueId = {});
    bool Unplug(std::string_view uniqueId);

    // The front panel and the world around a unit; false when the unit isn't
    // present or lacks the control. Lines are the unit's line indexes.
    bool PanelLevel(std::string_view uniqueId, int line, int decibels);
    bool PanelMute(std::string_view uniqueId, int line, bool muted);
    bool PanelVolume(std::string_view uniqueId, std::uint8_t block, std::uint8_t channel,
                     std::int16_t volume);
    bool PanelSelector(std::string_view uniqueId, std::uint8_t block, std::uint8_t value);
    bool SetSync(std::string_view uniqueId, std::uint8_t state);
    bool SetStreamState(std::string_view uniqueId, std::uint8_t selector, std::uint8_t state);
    bool SetExternalRate(std::string_view uniqueId, std::uint32_t hz);
    bool SetFirmwareVersion(std::string_view uniqueId, std::uint32_t version);

    // A copy of a present unit's state, its stream rate, its armed watches.
    std::optional<UnitState> StateOf(std::string_view uniqueId) const;
    std::uint32_t StreamRateOf(std::string_view uniqueId) const;
    std::size_t WatchCountOf(std::string_view uniqueId) const;
    std::size_t QueuedNotifications(std::string_view uniqueId) const;
    DriverInfo Driver() const;

    // The rest of the system: the control device, other makers' audio
    // interfaces (KSCATEGORY_AUDIO), broadcasts of other device types.
    void SetStaticDevicePresent(bool present);
    void PlugForeignAudio(const std::string& path);
    void UnplugForeignAudio(const std::string& path);
    void BroadcastOther(DWORD deviceType, WPARAM event, std::string name = {});

    // Faults. `code` 0 matches every control code; `count` requests are hit.
    void FailRequests(std::string target, DWORD code, DWORD error, int count = 1);
    // Requests that stay pending until released (or cancelled, or the unit goes).
    void HoldRequests(std::string target, DWORD code, int count = 1);
    std::size_t ReleaseHeld(std::string_view target = kAnyTarget);
    std::size_t HeldCount() const;
    // FCP responses whose response code is replaced.
    void WrongResponseCode(std::string target, std::uint8_t responseCode, int count = 1);
    // The unit's next FCP transaction starts, then the unit is unplugged and
    // the transaction fails with ERROR_DEVICE_NOT_CONNECTED.
    void VanishDuringTransaction(std::string uniqueId);
    void ClearFaults();

    std::vector<LogEntry> Log() const;
    std::vector<std::string> FrameLines() const;   // commands, responses, unsolicited
    std::vector<std::string> RequestLines() const; // one per request
    void ClearLog();

    // Waits until the broadcasts, actions and state-file writes queued so far
    // have happened.
    // Not from a thread that must answer those broadcasts (a window's thread).
    void Flush();

    // One line of the control protocol (sim_control.h); the reply's lines,
    // the last of which is "ok" or "err <reason>".
    std::vector<std::string> Execute(const std::string& line);

    // The simulator's end: stops its threads; later requests fail.
    void Shutdown();

    // For a bus in front of the simulated units (the FireWire backend over a
    // fake kernel): broadcasts go to the sink instead of the process's
    // listeners (null brings them back), and the observer hears of every
    // Reset once it is done.
    void SetBroadcastSink(std::function<void(const DeviceBroadcast&)> sink);
    void SetResetObserver(std::function<void()> observer);

private:
    struct Presence;
    struct File;
    struct Held;
    struct Fault;
    struct Completion;

    explicit Simulator(Options options);
    void StartThreads();

    void Submit(File& file, const std::shared_ptr<IoRequest>& request);
    void Cancel(const std::shared_ptr<IoRequest>& request);
    void Closed(File& file);

    // With lock_ held. Returns the completion, or none when the request stays
    // pending.
    std::optional<Completion> Carry(File& file, const std::shared_ptr<IoRequest>& request,
                                    bool released);
    Completion StaticRequest(const IoRequest& request);
    Completion UnitRequest(File& file, const IoRequest& request);
    Completion FcpTransaction(Presence& presence, const IoRequest& request);
    std::optional<Fault> TakeFault(int kind, const std::string& target, DWORD code);
    void Propagate(SimulatedUnit& unit);
    void ApplyDriverRate();
    void Persist();
    void WriteState();
    void Remember(const SimulatedUnit& unit);
    void LogLine(LogKind kind, const std::string& target, std::string text);
    SimulatedUnit* PresentUnit(std::string_view uniqueId);
    const SimulatedUnit* PresentUnit(std::string_view uniqueId) const;
    std::shared_ptr<Presence> PresenceOf(std::string_view uniqueId) const;
    std::string PlugLocked(const UnitModel& model, std::string uniqueId,
                           std::vector<DeviceBroadcast>& broadcasts);
    bool UnplugLocked(std::string_view uniqueId, std::vector<DeviceBroadcast>& broadcasts,
                      std::vector<Completion>& completions);
    std::vector<std::uint8_t> EntryBytes(const Presence& presence) const;
    template <class Change> bool ChangeUnit(std::string_view uniqueId, Change change);
    static std::vector<std::string> SplitUnits(const std::string& spec);

    void Post(std::function<void()> task);
    void PostBroadcasts(std::vector<DeviceBroadcast> broadcasts);
    void EventLoop();
    void ServeControlSocket();
    void OpenControlSocket();
    void CloseControlSocket();

    Options options_;

    mutable std::mutex lock_;
    PersistentState remembered_;                     // guarded by lock_
    std::map<std::string, SimulatedUnit> units_;     // by unique id; guarded by lock_
    std::vector<std::shared_ptr<Presence>> present_; // enumeration order; guarded
    std::vector<std::string> foreignAudio_;          // guarded by lock_
    bool staticPresent_ = true;                      // guarded by lock_
    std::vector<std::unique_ptr<Held>> held_;        // guarded by lock_
    std::vector<Fault> faults_;                      // guarded by lock_
    std::deque<LogEntry> log_;                       // guarded by lock_
    std::size_t logBytes_ = 0;                       // what log_ takes, guarded by lock_
    std::size_t logLimit_ = 0;
    DWORD nextEntryId_ = 0x1001;     // guarded by lock_
    std::uint64_t nextFileId_ = 1;   // guarded by lock_
    std::uint64_t generatedIds_ = 0; // guarded by lock_
    bool shutDown_ = false;          // guarded by lock_
    bool persistPending_ = false;    // guarded by lock_
    std::mutex writeLock_;           // one state-file write at a time

    std::mutex taskLock_;
    std::condition_variable taskCondition_;
    std::deque<std::function<void()>> tasks_; // guarded by taskLock_
    bool taskRunning_ = false;                // guarded by taskLock_
    bool stopTasks_ = false;                  // guarded by taskLock_
    std::thread eventThread_;

    std::mutex hookLock_;
    std::function<void(const DeviceBroadcast&)> broadcastSink_; // guarded by hookLock_
    std::function<void()> resetObserver_;                       // guarded by hookLock_

    std::mutex socketLock_;
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    std::filesystem::path socketPath_;
    std::thread socketThread_;
};

// The process's simulator, made at first use with the configured units, the
// state file StateDir()/simulator.state and the control socket
// RuntimeDir()/simulator.sock.
Simulator& TheSimulator();
std::shared_ptr<Simulator> TheSimulatorPointer();

// The unit list that a simulator starts with: the environment variable
// ZK3X_SIM_UNITS when it is set (even empty), otherwise the setting (the
// string value "Units" under HKEY_CURRENT_USER\Software\KORVEL
// Corporation\ZK3xSimulator), otherwise one ZK32 unit.
std::string ConfiguredUnits();
// Replaces the registry as the source of the setting (null brings it back);
// an empty or null result means "not set".
void SetUnitsSettingReader(std::function<std::optional<std::string>()> reader);
inline constexpr const char* kSettingsKey = "Software\\KORVEL Corporation\\ZK3xSimulator";
inline constexpr const char* kUnitsValue = "Units";
// The control device is there at start unless ZK3X_SIM_STATIC is "0".
bool ConfiguredStaticDevicePresent();
// The log's size: ZK3X_SIM_LOG_KB, else the DWORD "LogKB" under the
// settings key, else 1 MB.
inline constexpr const char* kLogSizeValue = "LogKB";
inline constexpr std::size_t kDefaultLogBytes = 1024 * 1024;
std::size_t ConfiguredLogBytes();

inline constexpr const char* kDefaultUnits = "zk32:0001A2B3C4D5E6F7";

} // namespace zk3x::devices::sim
