// One simulated unit as an AV/C target: its controls and their values, and
// the answers its firmware gives to the frames the server sends. A NOTIFY
// arms a watch that fires once, when the value it watches becomes different.
#pragma once

#include "platform/devices/sim/unit_model.h"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zk3x::devices::sim {

using Frame = std::vector<std::uint8_t>;

// AV/C ctype and response codes.
inline constexpr std::uint8_t kControl = 0x00;
inline constexpr std::uint8_t kStatus = 0x01;
inline constexpr std::uint8_t kNotify = 0x03;
inline constexpr std::uint8_t kNotImplemented = 0x08;
inline constexpr std::uint8_t kAccepted = 0x09;
inline constexpr std::uint8_t kRejected = 0x0A;
inline constexpr std::uint8_t kStable = 0x0C;
inline constexpr std::uint8_t kChanged = 0x0D;
inline constexpr std::uint8_t kInterim = 0x0F;

inline constexpr std::uint8_t kMuted = 0x70;
inline constexpr std::uint8_t kUnmuted = 0x60;

// What a unit keeps while it is unplugged and the simulator keeps across
// restarts.
struct UnitState {
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::int16_t> volumes; // 1/256 dB
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint8_t> mutes;   // 0x70 / 0x60
    std::map<std::uint8_t, std::uint8_t> selectors;
    std::map<std::uint8_t, std::uint8_t> streamStates; // by stream selector
    std::uint8_t sync = 1;
    std::uint32_t externalRate = 48000; // the rate of the clock at the external input
    std::uint32_t firmwareVersion = 0x01020304;
    std::uint8_t midiRemoteChannel = 0;
    std::map<std::uint8_t, std::uint8_t> midiControls; // by control
    std::map<std::uint8_t, std::uint8_t> routings;     // by output
    std::uint32_t stores = 0;                          // store-settings commands carried out

    static UnitState Initial(const UnitModel& model);
};

class SimulatedUnit {
public:
    SimulatedUnit(const UnitModel& model, std::string uniqueId, UnitState state);

    const UnitModel& Model() const { return *model_; }
    const std::string& UniqueId() const { return uniqueId_; } // upper case
    const UnitState& State() const { return state_; }
    // \\?\1394#vendor&model#uniqueid#{class}, all lower case.
    std::string DevicePath() const;

    // The unit's answer to a command frame; a CONTROL changes the state.
    Frame Answer(std::span<const std::uint8_t> command);
    // The final responses (CHANGED) of the watches whose value is no longer
    // the one they were armed with, in arming order; those watches are gone.
    std::vector<Frame> TakeChanges();
    void DropWatches() { watches_.clear(); }
    std::size_t WatchCount() const { return watches_.size(); }

    // The stream rate follows the driver on the internal clock and the
    // external input's clock otherwise.
    void SetDriverRate(std::uint32_t hz);
    std::uint32_t StreamRate() const;
    bool OnExternalClock() const;

    // Front panel and environment; false for a control the unit lacks.
    bool SetVolume(std::uint8_t block, std::uint8_t channel, std::int16_t volume);
    bool SetMute(std::uint8_t block, std::uint8_t channel, bool muted);
    bool SetSelector(std::uint8_t block, std::uint8_t value);
    bool SetStreamState(std::uint8_t selector, std::uint8_t state);
    void SetSync(std::uint8_t state) { state_.sync = state; }
    void SetExternalRate(std::uint32_t hz) { state_.externalRate = hz; }
    void SetFirmwareVersion(std::uint32_t version) { state_.firmwareVersion = version; }

    // The unit's firmware area as the block read returns it.
    std::vector<std::uint8_t> FirmwareArea() const;

private:
    struct Watch {
        std::string key;
        Frame status; // the NOTIFY turned into a STATUS, to re-evaluate
        Frame armed;  // the answer at arming time
    };

    Frame Status(std::span<const std::uint8_t> command) const;
    Frame Control(std::span<const std::uint8_t> command);
    Frame Notify(std::span<const std::uint8_t> command);
    Frame FunctionBlock(std::span<const std::uint8_t> command, bool control);
    Frame StreamFormat(std::span<const std::uint8_t> command) const;
    Frame Vendor(std::span<const std::uint8_t> command, bool control);
    Frame PlugSignalFormat(std::span<const std::uint8_t> command, bool control);
    std::string WatchKey(std::span<const std::uint8_t> command) const;
    bool IsFormatCommand(std::span<const std::uint8_t> command) const;

    const UnitModel* model_;
    std::string uniqueId_;
    UnitState state_;
    std::uint32_t driverRate_ = 48000;
    std::vector<Watch> watches_;
};

// "00 08 B8 81"
std::string FormatFrame(std::span<const std::uint8_t> frame);

} // namespace zk3x::devices::sim
