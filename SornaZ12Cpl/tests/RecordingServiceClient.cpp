/*
 * Turns every call into a text line appended to `calls` and serves queries from the `answers`
 * table, which is keyed by the same kind of text. Queries go through Query() and most setters
 * through Put(), which records the write and then changes the answer the matching getter will
 * find. Both sides meet only through the spelling of the key, so a getter and its setter must
 * format their arguments alike. Recording comes before the `connected` check, so calls made while
 * disconnected are listed too.
 */
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"

#include <cstdio>

namespace {

// Plain lines come out in decimal and flagged ones in hex: 3 gives "3", 0x10000000 gives
// "0x10000000". The longest hex text is ten characters and a zero, which fits the buffer.
std::string Line(std::uint32_t line) {
    if ((line & 0x10000000u) == 0)
        return std::to_string(line);
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", line);
    return text;
}

// Puts one space before each argument, so Key("Level", "1", "0") gives "Level 1 0". Answer() keys
// written by hand must match this exactly.
template <class... A> std::string Key(const char* member, A... args) {
    std::string key = member;
    ((key += ' ', key += args), ...);
    return key;
}
// The 64-bit parameter holds signed dB values and unsigned 32-bit handles alike, so -3 stays "-3"
// and 4294967295 doesn't turn negative.
std::string N(std::int64_t v) {
    return std::to_string(v);
}

} // namespace

// Picks by the start of the recorded line and keeps the order of the calls. SetNotificationHandle
// begins with "Set" too, hence the exception. A new writing method with another prefix has to be
// added here.
std::vector<std::string> RecordingServiceClient::Writes() const {
    std::vector<std::string> writes;
    for (const std::string& call : calls)
        if (call.rfind("Set", 0) == 0 || call.rfind("ForceSampleRate", 0) == 0 ||
            call.rfind("StoreMixerSettings", 0) == 0)
            if (call.rfind("SetNotificationHandle", 0) != 0)
                writes.push_back(call);
    return writes;
}

std::int64_t RecordingServiceClient::Query(const std::string& key) {
    calls.push_back(key);
    if (!connected)
        return 0;
    // Looks up with find() so that a query without an answer reads 0 and adds no entry to the
    // table.
    const auto found = answers.find(key);
    return found == answers.end() ? 0 : found->second;
}

// The key must begin with "Set", because its first three characters are cut off to form the
// query's key.
void RecordingServiceClient::Put(const std::string& key, std::int64_t value) {
    calls.push_back(key + ' ' + N(value));
    if (actLikeUnit && connected)
        answers[key.substr(3)] = value; // "SetLevel 1 0" answers "Level 1 0"
}

std::uint32_t RecordingServiceClient::SetNotificationHandle(std::uint32_t window) {
    calls.push_back(Key("SetNotificationHandle", N(window)));
    return 0;
}
std::uint32_t RecordingServiceClient::GetNumDevices() {
    return Query("GetNumDevices");
}
std::uint32_t RecordingServiceClient::GetHandle(std::uint32_t index) {
    return Query(Key("GetHandle", N(index)));
}
std::uint32_t RecordingServiceClient::GetFamilyID(std::uint32_t handle) {
    return Query(Key("GetFamilyID", N(handle)));
}
std::uint32_t RecordingServiceClient::SampleRate() {
    return Query("SampleRate");
}
void RecordingServiceClient::SetSampleRate(std::uint32_t hz) {
    Put("SetSampleRate", hz);
}
std::int32_t RecordingServiceClient::Level(std::uint32_t handle, std::uint32_t line) {
    return static_cast<std::int32_t>(Query(Key("Level", N(handle), Line(line))));
}
// Doesn't use Put(), since the two texts differ: the recorded line keeps the pair flag, while the
// answer is stored without it. SetLevel(1, 0x10000000, -3) records "SetLevel 1 0x10000000 -3" and
// sets "Level 1 0" to -3.
void RecordingServiceClient::SetLevel(std::uint32_t handle, std::uint32_t line, std::int32_t dB) {
    calls.push_back(Key("SetLevel", N(handle), Line(line), N(dB)));
    if (actLikeUnit && connected)
        answers[Key("Level", N(handle), N(line & ~0x10000000u))] = dB;
}
std::int8_t RecordingServiceClient::Mute(std::uint32_t handle, std::uint32_t line) {
    return static_cast<std::int8_t>(Query(Key("Mute", N(handle), Line(line))));
}
void RecordingServiceClient::SetMute(std::uint32_t handle, std::uint32_t line, std::int8_t state) {
    Put(Key("SetMute", N(handle), N(line)), state);
}
std::uint32_t RecordingServiceClient::SourceForOutXX(std::uint32_t handle,
                                                     std::uint32_t destination) {
    return Query(Key("SourceForOutXX", N(handle), N(destination)));
}
void RecordingServiceClient::SetSourceForOutXX(std::uint32_t handle, std::uint32_t destination,
                                               std::uint32_t source) {
    Put(Key("SetSourceForOutXX", N(handle), N(destination)), source);
}
std::uint32_t RecordingServiceClient::ClockSource(std::uint32_t handle) {
    return Query(Key("ClockSource", N(handle)));
}
void RecordingServiceClient::SetClockSource(std::uint32_t handle, std::uint32_t source) {
    Put(Key("SetClockSource", N(handle)), source);
}
std::uint32_t RecordingServiceClient::GetFWVersion(std::uint32_t handle) {
    return Query(Key("GetFWVersion", N(handle)));
}
std::int8_t RecordingServiceClient::GetStreamstate(std::uint32_t handle) {
    return static_cast<std::int8_t>(Query(Key("GetStreamstate", N(handle))));
}
// Only recorded: the answer to SampleRate() stays as it was, unlike after SetSampleRate().
std::uint32_t RecordingServiceClient::ForceSampleRate(std::uint32_t hz) {
    calls.push_back(Key("ForceSampleRate", N(hz)));
    return 0;
}
void RecordingServiceClient::StoreMixerSettings(std::uint32_t handle) {
    calls.push_back(Key("StoreMixerSettings", N(handle)));
}
std::int8_t RecordingServiceClient::GetSyncState(std::uint32_t handle) {
    return static_cast<std::int8_t>(Query(Key("GetSyncState", N(handle))));
}
std::uint32_t RecordingServiceClient::SR12AnalogMono(std::uint32_t handle) {
    return Query(Key("SR12AnalogMono", N(handle)));
}
void RecordingServiceClient::SetSR12AnalogMono(std::uint32_t handle, std::uint32_t state) {
    Put(Key("SetSR12AnalogMono", N(handle)), state);
}

// Fills the table through Answer(), so `calls` starts empty. Levels, mutes, routing and clock
// source get no entry and therefore read 0.
RecordingServiceClient RecordingServiceClient::OneZk32() {
    RecordingServiceClient fake;
    fake.Answer("GetNumDevices", 1);
    fake.Answer("GetHandle 0", 1);
    fake.Answer("GetFamilyID 1", 8);
    fake.Answer("SampleRate", 48000);
    fake.Answer("GetSyncState 1", 1);
    return fake;
}
