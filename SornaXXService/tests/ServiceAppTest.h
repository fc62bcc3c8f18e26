// A fixture for tests of the server's unit list, its settings and its
// workers: a fresh simulator and an empty settings store per test, one
// application object whose notifications and log lines the test sees.
#pragma once

#include "SornaXXService/ServiceLog.h"
#include "SornaXXService/SornaFWServiceApp.h"
#include "SornaXXService/tests/SimulatedUnitTest.h"
#include "platform/settings/profile.h"
#include "platform/settings/registry.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zk3x::server::testing {

struct Note {
    DWORD kind, device, value;
    bool operator==(const Note&) const = default;
};

inline void PrintTo(const Note& note, std::ostream* os) {
    *os << "(" << note.kind << ", " << note.device << ", 0x" << std::hex << note.value << std::dec
        << ")";
}

inline settings::Profile ServerSettings() {
    settings::Profile profile("SornaFWService");
    profile.SetRegistryKey("KORVEL Corporation");
    return profile;
}

// The values of a key below the server's profile, by name (REG_DWORD only).
inline std::map<std::string, DWORD> SettingsValues(const std::string& section) {
    std::map<std::string, DWORD> values;
    HKEY key = nullptr;
    const std::string path = "Software\\KORVEL Corporation\\SornaFWService\\" + section;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name, type = 0, data = 0, size = sizeof data;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(&data),
                          &size) != ERROR_SUCCESS)
            break;
        if (type == REG_DWORD)
            values[std::string(name, nameLength)] = data;
    }
    RegCloseKey(key);
    return values;
}

class ServiceAppTest : public SimulatedUnitTest {
protected:
    void SetUp() override {
        SimulatedUnitTest::SetUp();
        ServerSettings().DeleteProfileSection("Settings");
        ServerLog().SetLineObserver([this](const std::string& line) {
            std::lock_guard guard(lock_);
            lines_.push_back(line);
        });
        app_ = std::make_unique<CSornaFWServiceApp>();
        app_->SetNotificationSink([this](DWORD kind, DWORD device, DWORD value) {
            std::lock_guard guard(lock_);
            notes_.push_back({kind, device, value});
            changed_.notify_all();
        });
    }

    void TearDown() override {
        app_.reset();
        ServerLog().SetLineObserver(nullptr);
        SimulatedUnitTest::TearDown();
    }

    // The simulator's units ("zk32:0001A2B3C4D5E6F7,zk32"), then the list built from them.
    DWORD StartWith(const std::string& units) {
        Sim().Reset(units);
        Sim().ClearLog();
        return app_->OpenDriver();
    }

    // Command frames one unit received (its unique id in upper case).
    static std::vector<std::string> CommandsOf(const std::string& uniqueId) {
        std::vector<std::string> frames;
        for (const auto& entry : Sim().Log())
            if (entry.kind == devices::sim::LogKind::Command && entry.target == uniqueId)
                frames.push_back(entry.text);
        return frames;
    }

    CDeviceManager& Unit(DWORD handle) {
        CDeviceManager* unit = app_->FindDevice(handle);
        EXPECT_NE(unit, nullptr) << "no unit " << handle;
        return *unit;
    }

    std::vector<Note> Notes() {
        std::lock_guard guard(lock_);
        return notes_;
    }
    void ClearNotes() {
        std::lock_guard guard(lock_);
        notes_.clear();
    }
    // Waits (in real time, at most a few seconds) until `count` notifications arrived.
    bool WaitForNotes(std::size_t count) {
        std::unique_lock guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(5),
                                 [&] { return notes_.size() >= count; });
    }

    std::vector<std::string> LogLines() {
        std::lock_guard guard(lock_);
        return lines_;
    }
    // Whether a line "[label], message" (with or without a system error) was logged.
    bool Logged(const std::string& label, const std::string& message) {
        const std::string text = "[" + label + "], " + message;
        for (const auto& line : LogLines()) {
            const auto at = line.find(text);
            if (at != std::string::npos && (at + text.size() == line.size() - 1 ||
                                            line.compare(at + text.size(), 4, " -> ") == 0))
                return true;
        }
        return false;
    }

    // Polls in real time until the condition holds (at most a few seconds).
    static bool Eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 5000; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }

    std::unique_ptr<CSornaFWServiceApp> app_;

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Note> notes_;
    std::vector<std::string> lines_;
};

} // namespace zk3x::server::testing
