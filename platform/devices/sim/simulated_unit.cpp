#include "platform/devices/sim/simulated_unit.h"

#include "platform/devices/fwa_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zk3x::devices::sim {
namespace {

// Builds a reply of the command's own length with only the first byte replaced by the response
// code. Handlers then overwrite the value bytes in place; an empty command gives an empty reply.
Frame Echo(std::span<const std::uint8_t> command, std::uint8_t code) {
    Frame answer(command.begin(), command.end());
    if (!answer.empty())
        answer[0] = code;
    return answer;
}

Frame NotImplemented(std::span<const std::uint8_t> command) {
    return Echo(command, kNotImplemented);
}

// Compares the three-byte company id in bytes 3 to 5. The size test covers just those bytes, so
// callers check the length themselves before reading further.
bool IsCompany(std::span<const std::uint8_t> c, std::uint8_t a, std::uint8_t b, std::uint8_t d) {
    return c.size() >= 6 && c[3] == a && c[4] == b && c[5] == d;
}

constexpr std::uint8_t kUnitPlug[] = {0x00, 0x00, 0x00, 0x01};          // bytes 4 to 7
constexpr std::uint8_t kSubunitPlug[] = {0x01, 0x02, 0x80, 0x08, 0x00}; // bytes 4 to 8

std::string Lower(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// The volume, mute and stream entries made here also define what exists: SetVolume, SetMute and
// SetStreamState refuse a key that isn't in the maps.
UnitState UnitState::Initial(const UnitModel& model) {
    UnitState state;
    for (const auto& block : model.features)
        for (auto channel : block.channels) {
            state.volumes[{block.id, channel}] = 0;
            state.mutes[{block.id, channel}] = kUnmuted;
        }
    // An alias gets no entry of its own, because its value lives under the block it stands for.
    for (const auto& block : model.selectors)
        if (block.aliasOf == 0)
            state.selectors[block.id] = block.initial;
    for (auto selector : model.streamSelectors)
        state.streamStates[selector] = 1;
    return state;
}

// Only a pointer to the model is kept, so the model must outlive the unit.
SimulatedUnit::SimulatedUnit(const UnitModel& model, std::string uniqueId, UnitState state)
    : model_(&model), uniqueId_(std::move(uniqueId)), state_(std::move(state)) {
    for (auto& c : uniqueId_)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The whole path is lowered, including the id that the constructor put in upper case: an id of
// 0011AABB appears as #0011aabb# in front of the interface class.
std::string SimulatedUnit::DevicePath() const {
    return Lower(std::string("\\\\?\\1394#") + model_->vendorModel + "#" + uniqueId_ + "#" +
                 kFwaInterfaceClassText);
}

void SimulatedUnit::SetDriverRate(std::uint32_t hz) {
    driverRate_ = hz;
}

// A clock selector of 0 in the model means the unit has none and always runs on the driver's rate.
// Otherwise a selected value other than 0 counts as external.
bool SimulatedUnit::OnExternalClock() const {
    if (model_->clockSelector == 0)
        return false;
    auto it = state_.selectors.find(model_->clockSelector);
    return it != state_.selectors.end() && it->second != 0;
}

// The driver's rate is kept while the external clock is selected and applies again once the
// selector returns to 0.
std::uint32_t SimulatedUnit::StreamRate() const {
    return OnExternalClock() ? state_.externalRate : driverRate_;
}

// Changes just the one channel, even channel 0; only a control frame carries a master change over
// to the other channels.
bool SimulatedUnit::SetVolume(std::uint8_t block, std::uint8_t channel, std::int16_t volume) {
    auto it = state_.volumes.find({block, channel});
    if (it == state_.volumes.end())
        return false;
    it->second = volume;
    return true;
}

bool SimulatedUnit::SetMute(std::uint8_t block, std::uint8_t channel, bool muted) {
    auto it = state_.mutes.find({block, channel});
    if (it == state_.mutes.end())
        return false;
    it->second = muted ? kMuted : kUnmuted;
    return true;
}

// Setting an alias here writes the block behind it, whereas a control frame sent to an alias is
// rejected.
bool SimulatedUnit::SetSelector(std::uint8_t block, std::uint8_t value) {
    const auto* selector = model_->Selector(block);
    if (selector == nullptr)
        return false;
    state_.selectors[selector->aliasOf != 0 ? selector->aliasOf : block] = value;
    return true;
}

bool SimulatedUnit::SetStreamState(std::uint8_t selector, std::uint8_t state) {
    auto it = state_.streamStates.find(selector);
    if (it == state_.streamStates.end())
        return false;
    it->second = state;
    return true;
}

std::vector<std::uint8_t> SimulatedUnit::FirmwareArea() const {
    std::vector<std::uint8_t> area(fwa::kFirmwareAreaSize, 0);
    // A header the firmware keeps in front of its version: a signature, the
    // family and the unit's EUI-64.
    area[0] = 'Z';
    area[1] = 'K';
    area[2] = 'F';
    area[3] = 'W';
    fwa::WriteWord(area.data() + 4, static_cast<DWORD>(model_->family));
    // Turns two hex digits into one byte: "0011" puts 0x00 in area[8] and 0x11 in area[9]. A full
    // id has 16 digits; with a shorter one the remaining bytes stay zero.
    for (std::size_t i = 0; i < 8 && 2 * i + 1 < uniqueId_.size(); ++i) {
        unsigned value = 0;
        std::sscanf(uniqueId_.substr(2 * i, 2).c_str(), "%2x", &value);
        area[8 + i] = static_cast<std::uint8_t>(value);
    }
    fwa::WriteWord(area.data() + fwa::kFirmwareVersionOffset, state_.firmwareVersion);
    return area;
}

Frame SimulatedUnit::Answer(std::span<const std::uint8_t> command) {
    // The handlers read bytes 1 and 2 straight away, and Control has no length test of its own, so
    // shorter commands must stop here.
    if (command.size() < 3)
        return NotImplemented(command);
    switch (command[0]) {
    case kControl:
        return Control(command);
    case kStatus:
        return Status(command);
    case kNotify:
        return Notify(command);
    default:
        return NotImplemented(command);
    }
}

Frame SimulatedUnit::Status(std::span<const std::uint8_t> command) const {
    if (command.size() < 3)
        return NotImplemented(command);
    if (command[1] == 0x08 && command[2] == 0xB8)
        return const_cast<SimulatedUnit*>(this)->FunctionBlock(command, false);
    if (command[2] == 0x2F)
        return StreamFormat(command);
    if (command[1] == 0xFF && command[2] == 0x00)
        return const_cast<SimulatedUnit*>(this)->Vendor(command, false);
    if (command[1] == 0xFF && (command[2] == 0x18 || command[2] == 0x19))
        return const_cast<SimulatedUnit*>(this)->PlugSignalFormat(command, false);
    return NotImplemented(command);
}

Frame SimulatedUnit::Control(std::span<const std::uint8_t> command) {
    if (command[1] == 0x08 && command[2] == 0xB8)
        return FunctionBlock(command, true);
    if (command[1] == 0xFF && command[2] == 0x00)
        return Vendor(command, true);
    if (command[1] == 0xFF && (command[2] == 0x18 || command[2] == 0x19))
        return PlugSignalFormat(command, true);
    return NotImplemented(command);
}

// The unit's plug 0 signal formats (opcodes 0x18 output, 0x19 input) as a
// computer on the bus sets its rate: AM824 with the sampling frequency code
// in operand 2; both plugs run on the one stream clock.
Frame SimulatedUnit::PlugSignalFormat(std::span<const std::uint8_t> c, bool control) {
    static constexpr std::uint32_t kCodes[] = {32000, 44100, 48000, 88200, 96000, 176400, 192000};
    if (model_->format == FormatForm::None || c.size() != 8 || c[3] != 0x00)
        return NotImplemented(c);
    if (control) {
        if (c[4] != 0x90 || c[5] >= std::size(kCodes) || !IsSupportedRate(kCodes[c[5]]))
            return Echo(c, kRejected);
        // On its external clock the unit runs at that clock's rate only.
        if (OnExternalClock() && kCodes[c[5]] != state_.externalRate)
            return Echo(c, kRejected);
        driverRate_ = kCodes[c[5]];
        return Echo(c, kAccepted);
    }
    Frame answer = Echo(c, kStable);
    answer[4] = 0x90;
    answer[5] = 0xFF;
    for (std::size_t i = 0; i < std::size(kCodes); ++i)
        if (kCodes[i] == StreamRate())
            answer[5] = static_cast<std::uint8_t>(i);
    answer[6] = answer[7] = 0xFF;
    return answer;
}

// Arms a watch and answers with the current value marked as interim. A target that has no key, or
// whose status query doesn't come back stable, can't be watched.
Frame SimulatedUnit::Notify(std::span<const std::uint8_t> command) {
    const std::string key = WatchKey(command);
    if (key.empty())
        return NotImplemented(command);
    Frame status(command.begin(), command.end());
    status[0] = kStatus;
    Frame current = Status(status);
    if (current.empty() || current[0] != kStable)
        return NotImplemented(command);
    // One watch per target: a second NOTIFY replaces the first.
    std::erase_if(watches_, [&key](const Watch& w) { return w.key == key; });
    // The reply is stored before its code is changed to interim, so the watch keeps the plain
    // status answer.
    watches_.push_back({key, status, current});
    current[0] = kInterim;
    return current;
}

// A watch fires once and is then removed, so the client must send a new NOTIFY to hear of the next
// change. Only the values at the time of the call count: one that changed and went back in between
// is not reported.
std::vector<Frame> SimulatedUnit::TakeChanges() {
    std::vector<Frame> changed;
    for (auto it = watches_.begin(); it != watches_.end();) {
        Frame now = Status(it->status);
        // Byte 0 is the response code, so the comparison starts at byte 1. The size test keeps the
        // range valid for the new reply; Notify never stores an empty one.
        if (now.size() > 1 &&
            !std::equal(now.begin() + 1, now.end(), it->armed.begin() + 1, it->armed.end())) {
            now[0] = kChanged;
            changed.push_back(std::move(now));
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    return changed;
}

// Names the watched target from the identifying bytes alone, so two requests that differ only in
// their value bytes share a watch. An empty key means the target can't be watched.
std::string SimulatedUnit::WatchKey(std::span<const std::uint8_t> c) const {
    char key[64];
    if (c.size() >= 9 && c[1] == 0x08 && c[2] == 0xB8 && c[3] == 0x80) {
        std::snprintf(key, sizeof key, "selector %u", c[4]);
        return key;
    }
    // Block, channel and control selector all count: block 1, channel 2, selector 2 gives "feature
    // 1 2 2", so volume and mute of one channel are watched separately.
    if (c.size() >= 10 && c[1] == 0x08 && c[2] == 0xB8 && c[3] == 0x81) {
        std::snprintf(key, sizeof key, "feature %u %u %u", c[4], c[7], c[8]);
        return key;
    }
    if (IsFormatCommand(c))
        return "format"; // the list and the single request watch the same plug
    if (c.size() >= 8 && c[1] == 0xFF && c[2] == 0x00 && IsCompany(c, 0x00, 0x07, 0xF5)) {
        // The 8-byte form carries no selector and counts as 0, as it does in Vendor.
        std::snprintf(key, sizeof key, "stream %u", c.size() >= 9 ? c[8] : 0);
        return key;
    }
    if (c.size() >= 8 && c[1] == 0xFF && c[2] == 0x00 && IsCompany(c, 0x01, 0x02, 0x03) &&
        c[6] == 0x21)
        return "sync";
    return {};
}

// Handles both block types. A selector command has 9 bytes with its value in byte 7; a feature
// command has the channel in byte 7, the control in 8, the data length in 9 and the data from 10
// on.
Frame SimulatedUnit::FunctionBlock(std::span<const std::uint8_t> c, bool control) {
    if (c.size() < 9 || c[5] != 0x10 || c[6] != 0x02)
        return NotImplemented(c);
    const std::uint8_t block = c[4];
    if (c[3] == 0x80) { // selector function block
        const auto* selector = model_->Selector(block);
        if (selector == nullptr || c[8] != 0x01 || c.size() != 9)
            return NotImplemented(c);
        // Reading an alias gives the value of the block behind it, but a control command may not
        // write through it.
        const std::uint8_t stored = selector->aliasOf != 0 ? selector->aliasOf : block;
        if (control) {
            if (selector->aliasOf != 0)
                return Echo(c, kRejected);
            state_.selectors[stored] = c[7];
            return Echo(c, kAccepted);
        }
        Frame answer = Echo(c, kStable);
        answer[7] = state_.selectors[stored];
        return answer;
    }
    if (c[3] != 0x81 || c.size() < 10)
        return NotImplemented(c);
    const auto* feature = model_->Feature(block);
    const std::uint8_t channel = c[7];
    if (feature == nullptr || std::find(feature->channels.begin(), feature->channels.end(),
                                        channel) == feature->channels.end())
        return NotImplemented(c);
    const std::uint8_t selector = c[8];
    const std::uint8_t length = c[9];
    if (selector == 0x02 && length == 2 && c.size() == 12) {
        if (control) {
            // The volume is a signed 16-bit number, high byte first: FF 00 becomes -256. The read
            // path goes through an unsigned type so that the shift yields the same two bytes.
            const auto volume = static_cast<std::int16_t>((c[10] << 8) | c[11]);
            state_.volumes[{block, channel}] = volume;
            // On models with this flag, setting channel 0 overwrites the stored volume of every
            // channel in the block, and their earlier differences are lost.
            if (channel == 0 && feature->masterMovesChannels)
                for (auto other : feature->channels)
                    state_.volumes[{block, other}] = volume;
            return Echo(c, kAccepted);
        }
        Frame answer = Echo(c, kStable);
        const auto volume = static_cast<std::uint16_t>(state_.volumes[{block, channel}]);
        answer[10] = static_cast<std::uint8_t>(volume >> 8);
        answer[11] = static_cast<std::uint8_t>(volume);
        return answer;
    }
    if (selector == 0x01 && length == 1 && c.size() == 11) {
        if (control) {
            // Any other value is rejected and leaves the state as it was; a wrong length or an
            // unknown channel is answered as not implemented instead.
            if (c[10] != kMuted && c[10] != kUnmuted)
                return Echo(c, kRejected);
            state_.mutes[{block, channel}] = c[10];
            if (channel == 0 && feature->masterMovesChannels)
                for (auto other : feature->channels)
                    state_.mutes[{block, other}] = c[10];
            return Echo(c, kAccepted);
        }
        Frame answer = Echo(c, kStable);
        answer[10] = state_.mutes[{block, channel}];
        return answer;
    }
    return NotImplemented(c);
}

// The unit form takes both 0xC0 and 0xC1 and compares bytes 4 to 7; the subunit form takes only
// 0xC0 and compares bytes 4 to 8. Byte 9 is left open in both, and a model with neither form
// matches nothing.
bool SimulatedUnit::IsFormatCommand(std::span<const std::uint8_t> c) const {
    if (c.size() != 10 || c[2] != 0x2F || (c[3] != 0xC0 && c[3] != 0xC1))
        return false;
    if (model_->format == FormatForm::Unit)
        return c[1] == 0xFF &&
               std::equal(std::begin(kUnitPlug), std::end(kUnitPlug), c.begin() + 4);
    if (model_->format == FormatForm::Subunit)
        return c[1] == 0x08 && c[3] == 0xC0 &&
               std::equal(std::begin(kSubunitPlug), std::end(kSubunitPlug), c.begin() + 4);
    return false;
}

Frame SimulatedUnit::StreamFormat(std::span<const std::uint8_t> c) const {
    if (!IsFormatCommand(c))
        return NotImplemented(c);
    // Taken from StreamRate, so the reported format follows the external clock when that is
    // selected, and a format watch sees the change.
    const std::uint8_t code = RateCode(StreamRate());
    Frame answer(c.begin(), c.end());
    answer[0] = kStable;
    if (model_->format == FormatForm::Unit) {
        // status, list index, then the compound AM824 format: rate in the
        // high nibble, eight MBLA channels and one MIDI channel
        answer[9] = 0x00;
        // Appended to the 10 command bytes, this makes a 20-byte reply with the rate in byte 14: a
        // code of 4 is sent as 0x40.
        const std::uint8_t tail[] = {0x00, 0x00, 0x90, 0x40, static_cast<std::uint8_t>(code << 4),
                                     0x02, 0x08, 0x06, 0x01, 0x0D};
        answer.insert(answer.end(), std::begin(tail), std::end(tail));
    } else {
        answer[9] = 0x00; // a kind that carries a rate
        // Here the rate code fills a whole byte, byte 12 of a 19-byte reply.
        const std::uint8_t tail[] = {0x90, 0x40, code, 0x00, 0x02, 0x08, 0x06, 0x01, 0x0D};
        answer.insert(answer.end(), std::begin(tail), std::end(tail));
    }
    return answer;
}

Frame SimulatedUnit::Vendor(std::span<const std::uint8_t> c, bool control) {
    if (IsCompany(c, 0x00, 0x07, 0xF5)) {
        // stream state: 00 00 then the stream selector, or none (8 bytes)
        if (control || c.size() < 8 || c.size() > 9 || c[6] != 0x00 || c[7] != 0x00)
            return NotImplemented(c);
        const std::uint8_t selector = c.size() == 9 ? c[8] : 0x00;
        // The short form is answered only when the model lists stream selector 0.
        if (c.size() == 8 &&
            std::find(model_->streamSelectors.begin(), model_->streamSelectors.end(), 0x00) ==
                model_->streamSelectors.end())
            return NotImplemented(c);
        auto it = state_.streamStates.find(selector);
        // Selector 0 can be asked for only by leaving it out; spelled out as a ninth byte it is
        // refused.
        if (it == state_.streamStates.end() || (selector == 0 && c.size() == 9))
            return NotImplemented(c);
        // Both forms get the same 10-byte reply: the first 8 bytes of the command, the selector
        // and its state.
        Frame answer(c.begin(), c.begin() + 8);
        answer[0] = kStable;
        answer.push_back(selector);
        answer.push_back(it->second);
        return answer;
    }
    if (!IsCompany(c, 0x01, 0x02, 0x03) || c.size() < 7)
        return NotImplemented(c);
    const std::uint8_t command = c[6];
    if (command == 0x21 && model_->syncState && !control && c.size() == 8) {
        Frame answer = Echo(c, kStable);
        answer[7] = state_.sync;
        return answer;
    }
    if (command == 0x22 && model_->storeCommand && control && c.size() == 7) {
        // Storing only counts the command; no other state changes.
        ++state_.stores;
        return Echo(c, kAccepted);
    }
    if (!model_->midiAndRouting)
        return NotImplemented(c);
    // A control command writes first, so the reply to either kind holds the channel now in force.
    // A read is answered as accepted too, not as stable.
    if (command == 0x23 && c.size() == 8) {
        if (control)
            state_.midiRemoteChannel = c[7];
        Frame answer = Echo(c, kAccepted);
        answer[7] = state_.midiRemoteChannel;
        return answer;
    }
    // Both commands work alike on their own table: byte 7 is the index and, in a 9-byte control
    // command, byte 8 the value.
    if (command == 0x24 || command == 0x25) {
        auto& values = command == 0x24 ? state_.midiControls : state_.routings;
        if (control && c.size() == 9) {
            values[c[7]] = c[8];
            return Echo(c, kAccepted);
        }
        // A ninth byte in a read is ignored: the reply is cut to 8 bytes before the stored value
        // is added.
        if (!control && (c.size() == 8 || c.size() == 9)) {
            Frame answer(c.begin(), c.begin() + 8);
            answer[0] = kAccepted;
            answer.push_back(values[c[7]]);
            return answer;
        }
    }
    return NotImplemented(c);
}

std::string FormatFrame(std::span<const std::uint8_t> frame) {
    std::string text;
    // Room for a space, two digits and the terminating zero. The bytes 0x0F and 0xA0 give "0F A0",
    // and an empty frame gives an empty string.
    char byte[4];
    for (std::size_t i = 0; i < frame.size(); ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", frame[i]);
        text += byte;
    }
    return text;
}

} // namespace zk3x::devices::sim
