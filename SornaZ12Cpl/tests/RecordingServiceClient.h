// A service client that writes down every call, in order, and answers
// queries from a table, so a test can check what a page sent and in what
// order without a server.
//
// Calls are recorded as one line each: the member, "get"/"put"/"call", and
// the arguments in decimal, except line IDs with the pair flag, which are
// written in hex ("SetLevel 1 0x10000000 -3" reads "Level put" of handle 1,
// line 0 with PairFlag, -3 dB). Queries answer what Answer() set for the same
// member and arguments, else 0.
#pragma once

#include "SornaZ12Cpl/ServiceClient.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class RecordingServiceClient final : public ServiceClient {
public:
    // The answer of a query, keyed like the recorded line without the
    // result: "Level 1 3", "GetNumDevices", "SourceForOutXX 1 2".
    void Answer(const std::string& call, std::int64_t value) { answers[call] = value; }
    // Puts to Level, Mute, SourceForOutXX, ClockSource and SR12AnalogMono
    // also change the answer of the matching query, as a unit would.
    bool actLikeUnit = true;
    bool connected = true;

    std::vector<std::string> calls;
    // Only the writes (every put and the methods that change something).
    std::vector<std::string> Writes() const;
    void Clear() { calls.clear(); }

    bool IsConnected() const override { return connected; }

    std::uint32_t SetNotificationHandle(std::uint32_t window) override;
    std::uint32_t GetNumDevices() override;
    std::uint32_t GetHandle(std::uint32_t index) override;
    std::uint32_t GetFamilyID(std::uint32_t handle) override;
    std::uint32_t SampleRate() override;
    void SetSampleRate(std::uint32_t hz) override;
    std::int32_t Level(std::uint32_t handle, std::uint32_t line) override;
    void SetLevel(std::uint32_t handle, std::uint32_t line, std::int32_t dB) override;
    std::int8_t Mute(std::uint32_t handle, std::uint32_t line) override;
    void SetMute(std::uint32_t handle, std::uint32_t line, std::int8_t state) override;
    std::uint32_t SourceForOutXX(std::uint32_t handle, std::uint32_t destination) override;
    void SetSourceForOutXX(std::uint32_t handle, std::uint32_t destination,
                           std::uint32_t source) override;
    std::uint32_t ClockSource(std::uint32_t handle) override;
    void SetClockSource(std::uint32_t handle, std::uint32_t source) override;
    std::uint32_t GetFWVersion(std::uint32_t handle) override;
    std::int8_t GetStreamstate(std::uint32_t handle) override;
    std::uint32_t ForceSampleRate(std::uint32_t hz) override;
    void StoreMixerSettings(std::uint32_t handle) override;
    std::int8_t GetSyncState(std::uint32_t handle) override;
    std::uint32_t SR12AnalogMono(std::uint32_t handle) override;
    void SetSR12AnalogMono(std::uint32_t handle, std::uint32_t state) override;

    // A simulated ZK32 as handle 1 at 48 kHz, internal clock, everything at
    // 0 dB and sounding.
    static RecordingServiceClient OneZk32();

private:
    std::int64_t Query(const std::string& key);
    void Put(const std::string& key, std::int64_t value);
    std::map<std::string, std::int64_t> answers;
};
