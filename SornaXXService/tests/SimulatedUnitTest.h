// A fixture for tests that talk to units through the embedded simulator: the
// process's folders in a temporary place, a manual clock, a fresh simulator
// per test, and the frames and requests the simulator saw.
#pragma once

#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/FwaCtrl.h"
#include "platform/base/clock.h"
#include "platform/devices/sim/simulator.h"
#include "platform/devices/sim/unit_model.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace zk3x::server::testing {

// The unit id every single-unit test uses.
inline constexpr const char* kUnitId = "0001A2B3C4D5E6F7";

// Points the user folders at a temporary directory once per process, before
// anything (the simulator, the settings store) has looked at them.
// Set once a test has used the process's simulator.
inline std::atomic<bool> simulatorInUse{false};

inline void IsolateUserDirs() {
    // Removed again when the process ends, after the simulator has stopped
    // writing its state there.
    struct TemporaryHome {
        std::filesystem::path path;
        TemporaryHome() {
            char pattern[] = "/tmp/zk3x-server-test-XXXXXX";
            if (const char* dir = mkdtemp(pattern)) {
                path = dir;
                for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
                    const auto folder = path / name;
                    std::filesystem::create_directories(folder);
                    setenv(name, folder.c_str(), 1);
                }
            }
        }
        ~TemporaryHome() {
            if (simulatorInUse)
                devices::sim::TheSimulator().Shutdown();
            std::error_code ignored;
            if (!path.empty())
                std::filesystem::remove_all(path, ignored);
        }
    };
    static TemporaryHome home;
}

class SimulatedUnitTest : public ::testing::Test {
protected:
    SimulatedUnitTest() { IsolateUserDirs(); }

    void SetUp() override {
        Sim().Reset("");
        Sim().ClearLog();
    }
    void TearDown() override {
        Sim().ClearFaults();
        Sim().ReleaseHeld();
    }

    static devices::sim::Simulator& Sim() {
        simulatorInUse = true;
        return devices::sim::TheSimulator();
    }

    // Plugs one unit of the family and opens it as the server does at start-up.
    std::unique_ptr<CDeviceManager> OpenUnit(DWORD familyId) {
        const auto& model = devices::sim::ModelOfFamily(static_cast<int>(familyId));
        Sim().Reset(std::string(model.shortName) + ":" + kUnitId);
        auto unit = std::make_unique<CDeviceManager>();
        auto set = CreateDeviceInfoSet(&GUID_FWA_DEVICE_INTERFACE);
        EXPECT_TRUE(set);
        EXPECT_EQ(unit->OpenByIndex(0, set.get(), &GUID_FWA_DEVICE_INTERFACE), 0u);
        unit->SetFamily(familyId);
        Sim().ClearLog();
        return unit;
    }

    // Command frames the units received, as "00 08 B8 ...".
    static std::vector<std::string> Commands() {
        std::vector<std::string> frames;
        for (const auto& entry : Sim().Log())
            if (entry.kind == devices::sim::LogKind::Command)
                frames.push_back(entry.text);
        return frames;
    }

    // Requests in the order the driver got them: "GET_RESERVE", "SET_BUFFER 4000".
    static std::vector<std::string> Requests() {
        std::vector<std::string> requests;
        for (const auto& entry : Sim().Log())
            if (entry.kind == devices::sim::LogKind::Request)
                requests.push_back(entry.text);
        return requests;
    }

    base::ManualClock clock_;
    base::ScopedClockOverride clockOverride_{clock_};
};

} // namespace zk3x::server::testing
