// A unit's mixer settings in the registry: what a store writes, what a
// restore reads and sends, and the saved sample rate.
#include "SornaXXService/tests/ServiceAppTest.h"

#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Puts units of a simulated bus through the restore and the store of their settings and checks
// three places after each step: the frames the unit was sent, the unit's own caches, and the
// values in the registry. A restore goes from the registry to frames and caches. A store goes from
// the caches to the registry, so tests fill a cache through a setter or Put() and then look for
// the value by name. The early tests use a unit that was only opened and named, while the last
// three start the service application or its driver. Another process that holds the store's lock
// stands in for a busy store.
extern char** environ;

namespace zk3x::server::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsSubsetOf;
using namespace std::chrono_literals;

// The last part equals the id NamedUnit() gives, so values written here are the ones that unit
// restores. A unit started from the upper-case spelling of the id is read back under this key too.
constexpr const char* kKey = "Settings\\0001a2b3c4d5e6f7";

class MixerSettingsTest : public ServiceAppTest {
protected:
    // A unit of the family, opened and named as the list does, not yet brought up.
    std::unique_ptr<CDeviceManager> NamedUnit(DWORD familyId) {
        auto unit = OpenUnit(familyId);
        // Set before any restore or store, because the id forms the last part of the settings key.
        // Two units from this helper in one test would share one key.
        unit->uniqueId = "0001a2b3c4d5e6f7";
        return unit;
    }

    // Leaves the values out, so that a matcher can ask for names alone.
    static std::vector<std::string> Names(const std::map<std::string, DWORD>& values) {
        std::vector<std::string> names;
        for (const auto& [name, value] : values)
            names.push_back(name);
        return names;
    }
};

// The last two bytes carry the level, here 0; a level of -12 travels as F4 00. Block 6, channel 1
// gives "00 08 B8 81 06 10 02 01 02 02 00 00". Frames are compared as text, so the upper-case,
// two-digit form matters.
std::string LevelFrame(int block, int channel) {
    char frame[64];
    std::snprintf(frame, sizeof frame, "00 08 B8 81 %02X 10 02 %02X 02 02 00 00", block, channel);
    return frame;
}

// A mute has one value byte where a level has two: 60 is off, and 70 is on, as the restore of a
// stored mute shows further down.
std::string MuteOffFrame(int block, int channel) {
    char frame[64];
    std::snprintf(frame, sizeof frame, "00 08 B8 81 %02X 10 02 %02X 01 01 60", block, channel);
    return frame;
}

TEST_F(MixerSettingsTest, ANewSorna12IsRestoredToTheDefaultsAndTheInternalClock) {
    auto unit = NamedUnit(1);
    // The result says nothing about stored values: 1 comes back here from an empty registry, and
    // also for an unreadable store and for families without tables.
    EXPECT_EQ(unit->RestoreMixerSettings(), 1u);

    // (block, channel) of lines 0 to 11.
    const int lines[12][2] = {{6, 1}, {6, 2}, {7, 1}, {7, 2}, {3, 1}, {3, 2},
                              {4, 1}, {4, 2}, {5, 1}, {5, 2}, {1, 1}, {1, 2}};
    std::vector<std::string> expected;
    // Level and mute of one line go out together before the next line's pair, which makes 24
    // frames for the 12 lines. The nine frames appended afterwards bring the list to 33.
    for (const auto& line : lines) {
        expected.push_back(LevelFrame(line[0], line[1]));
        expected.push_back(MuteOffFrame(line[0], line[1]));
    }
    for (const char* frame : {
             "00 08 B8 80 01 10 02 04 01", "00 08 B8 80 02 10 02 04 01",
             "00 08 B8 80 03 10 02 04 01", // sources 4
             "00 08 B8 81 02 10 02 00 02 02 00 00", "00 08 B8 81 02 10 02 00 02 02 00 00", // gains
             "00 08 B8 81 08 10 02 00 02 02 00 00", // out 3/4 routing
             "03 FF 2F C1 00 00 00 01 FF FF", "03 FF 2F C0 00 00 00 01 FF FF",
             "00 08 B8 80 04 10 02 00 01", // the internal clock
         })
        expected.push_back(frame);
    // Compares the whole sequence, so an extra, missing or reordered frame fails as well as a
    // wrong one.
    EXPECT_EQ(Commands(), expected);

    for (DWORD line = 0; line < 12; ++line) {
        // A value of 0 alone would not show that the unit took it: a refused value stays in the
        // cache too, but there IsValid() is false.
        EXPECT_TRUE(unit->valueCache[CDeviceManager::kLevelBase + line].IsValid());
        EXPECT_EQ(unit->valueCache[CDeviceManager::kLevelBase + line].value, 0u);
        EXPECT_EQ(unit->valueCache[CDeviceManager::kMuteBase + line].value, 0u);
    }
    EXPECT_EQ(unit->valueCache[CDeviceManager::kSourceBase + 2].value, 4u);
    EXPECT_TRUE(unit->clockSource.IsValid());
    EXPECT_EQ(unit->clockSource.value, 0u);
    EXPECT_TRUE(unit->out34Routing.IsValid());
    // This family is restored without a pause, unlike the rack unit of the next test.
    EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

TEST_F(MixerSettingsTest, ANewRackUnitGetsItsFamilysDefaultsAfterHalfASecond) {
    auto unit = NamedUnit(2);
    EXPECT_EQ(unit->RestoreMixerSettings(), 1u);
    // Exactly one wait is allowed; a second one, or one of another length, fails the match.
    EXPECT_THAT(clock_.Sleeps(), ElementsAre(500ms));
    const auto frames = Commands();
    // Preamp 0, mixer-out 1, wave-play 1, the internal clock, external clock 0.
    ASSERT_GE(frames.size(), 6u);
    // The size check above keeps end() - 6 inside the list. Only the tail is compared, so the
    // level and mute frames before it may change without touching this test.
    const std::vector<std::string> tail(frames.end() - 6, frames.end());
    EXPECT_THAT(tail, ElementsAre("00 08 B8 80 0A 10 02 00 01", "00 08 B8 80 06 10 02 01 01",
                                  "00 08 B8 80 07 10 02 01 01", "03 08 2F C0 01 02 80 08 00 FF",
                                  "00 08 B8 80 09 10 02 00 01", "00 08 B8 80 08 10 02 00 01"));
    EXPECT_EQ(unit->mixerOut.value, 1);
    EXPECT_EQ(unit->wavePlay.value, 1);
    EXPECT_EQ(unit->externalClock.value, 0u);
    EXPECT_TRUE(unit->clockSource.IsValid());
    EXPECT_EQ(unit->clockSource.value, 0u);
}

TEST_F(MixerSettingsTest, AZk32StoresItsLevelsMutesDestinationsMonoAndRouting) {
    auto unit = NamedUnit(8);
    ASSERT_EQ(unit->SetLineLevel(16, -20), 0u);
    ASSERT_EQ(unit->SetMute(3, 1), 0u);
    ASSERT_EQ(unit->SetSource(2, 6), 0u);
    ASSERT_EQ(unit->SetAnalogMono(1), 0u);
    ASSERT_EQ(unit->SetOut34Routing(1), 0u);
    // Forgets the frames the setters caused, so that the check after the store sees only what the
    // store itself sends.
    Sim().ClearLog();

    EXPECT_EQ(unit->StoreMixerSettingsToRegistry(), 0u);
    // The store works from the caches and sends the unit no command.
    EXPECT_THAT(Commands(), IsEmpty());
    auto values = SettingsValues(kKey);
    // 17 levels, 17 mutes, 3 destinations, and mono with routing make 39. With the names checked
    // below, the exact count also rules out a value under an unexpected name.
    EXPECT_EQ(values.size(), 17u + 17u + 3u + 2u);
    for (const char* line :
         {"LineAnalogIn Left", "LineAnalogIn Right", "LineDigitalIn Left", "LineDigitalIn Right",
          "LineWaveplay 1", "LineWaveplay 2", "LineWaveplay 3", "LineWaveplay 4",
          "LineDigiplay Left", "LineDigiplay Right", "LineMaster Left", "LineMaster Right",
          "LineOut 1", "LineOut 2", "LineOut 3", "LineOut 4", "LineOut Master"}) {
        // Uses count() because values[...] would add a missing name with the value 0 and so hide
        // its absence.
        EXPECT_EQ(values.count(std::string("Level ") + line), 1u) << line;
        EXPECT_EQ(values.count(std::string("Mute ") + line), 1u) << line;
    }
    // Comes before the lookups by [] for the same reason: only once the names are known to exist
    // does a 0 below mean a stored 0.
    EXPECT_THAT((std::vector<std::string>{"DestAnalogOut12", "DestAnalogOut34", "DestDigitalOut",
                                          "SR12AnalogMono", "SR12Out34Routing"}),
                IsSubsetOf(Names(values)));
    EXPECT_EQ(values["Level LineOut Master"], 0xFFFFFFECu);
    EXPECT_EQ(values["Mute LineDigitalIn Right"], 1u);
    EXPECT_EQ(values["DestDigitalOut"], 6u);
    EXPECT_EQ(values["SR12AnalogMono"], 1u);
    EXPECT_EQ(values["SR12Out34Routing"], 1u);
    // Never read nor written: stored as 0, not as the restore default.
    EXPECT_EQ(values["DestAnalogOut12"], 0u);
    EXPECT_EQ(values["Level LineAnalogIn Left"], 0u);
}

TEST_F(MixerSettingsTest, SignedBytesAndMutesAreStoredSignExtendedAndLevelsAsTheirPattern) {
    auto rack = NamedUnit(2);
    // Put() fills the cache without a setter, which allows bit patterns chosen for their top bit.
    // 0x80 read as a signed byte is -128, stored as 0xFFFFFF80.
    rack->micPreamp.Put(0x80);
    rack->wavePlay.Put(0xFF);
    rack->mixerOut.Put(0xC8);
    rack->clockSource.Put(1);
    rack->externalClock.Put(1);
    // Wider than a byte on purpose: only the low byte 0xFF counts, and its sign extension gives
    // 0xFFFFFFFF rather than 0x1FF.
    rack->valueCache[CDeviceManager::kMuteBase + 0].Put(0x1FF);
    rack->valueCache[CDeviceManager::kLevelBase + 13].Put(0xFFFFFF9C);
    rack->StoreMixerSettingsToRegistry();
    auto values = SettingsValues(kKey);
    EXPECT_EQ(values.size(), 14u + 14u + 5u);
    EXPECT_EQ(values["SR50MicPreamp"], 0xFFFFFF80u);
    EXPECT_EQ(values["WavePlay"], 0xFFFFFFFFu);
    EXPECT_EQ(values["MixerOut"], 0xC8u) << "an unsigned byte keeps its value";
    EXPECT_EQ(values["ClockSource"], 1u);
    EXPECT_EQ(values["ClockSelect"], 1u);
    EXPECT_EQ(values["Mute LineIn1"], 0xFFFFFFFFu);
    EXPECT_EQ(values["Level LineMaster Right"], 0xFFFFFF9Cu);
}

TEST_F(MixerSettingsTest, UnsignedBytesStoredInTheOldSignExtendedFormRestoreTheSameState) {
    struct Case {
        DWORD familyId;
        const char* name;
        DWORD stored;
    };
    for (const Case& c : {Case{8, "SR12AnalogMono", 0xFFFFFFC8u}, Case{8, "SR12AnalogMono", 0xC8u},
                          Case{3, "MixerOut", 0xFFFFFFC8u}, Case{3, "MixerOut", 0xC8u}}) {
        // The store at the end of the previous case wrote a full set, so each case begins by
        // dropping it and writing its single value.
        ServerSettings().DeleteProfileSection("Settings");
        // The cast keeps the bits: 0xFFFFFFC8 becomes -56 and is stored as the same pattern.
        ServerSettings().WriteProfileInt(kKey, c.name, static_cast<int>(c.stored));
        auto unit = NamedUnit(c.familyId);
        unit->RestoreMixerSettings();
        const auto& cached = c.familyId == 8 ? unit->analogMono : unit->mixerOut;
        // Both stored forms share the low byte 0xC8, and that byte alone reaches the cache.
        EXPECT_EQ(cached.value, 0xC8u) << c.name << " stored as " << std::hex << c.stored;
        unit->StoreMixerSettingsToRegistry();
        // Storing again replaces the sign-extended form with the plain one.
        EXPECT_EQ(SettingsValues(kKey)[c.name], 0xC8u) << c.name;
    }
}

// Another process holding the settings store's write lock until killed.
struct StoreHolder {
    pid_t pid = -1;
    FILE* lines = nullptr;

    // Returns true only after the child has printed "locked", so the caller knows the lock is held
    // and not merely that the process was started.
    bool Start() {
        // The helper program is looked for beside the running test binary, so the working
        // directory does not matter.
        const std::string writer =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "registry_writer")
                .string();
        std::string mode = "hold", ms = "60000";
        char* argv[] = {const_cast<char*>(writer.c_str()), mode.data(), ms.data(), nullptr};
        int out[2];
        if (::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, which is how its report
        // reaches this process.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The write end is already closed on this side, so a child that dies early gives end of
        // file instead of a read that blocks for ever.
        lines = ::fdopen(out[0], "r");
        char word[16] = {};
        return rc == 0 && lines != nullptr && std::fscanf(lines, "%15s", word) == 1 &&
               std::string(word) == "locked";
    }
    void Release() {
        // The guard matters because kill() with -1 would signal every process this user may
        // signal. Waiting for the child afterwards means it is really gone, and its lock with it,
        // when Release() returns.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    // Also ends the child when a failed ASSERT leaves the test early; after an explicit Release()
    // the pid is -1 and the call does nothing.
    ~StoreHolder() {
        Release();
        if (lines != nullptr)
            std::fclose(lines);
    }
};

TEST_F(MixerSettingsTest, ALockedStoreHoldsUpNoStoreAndLosesNoSet) {
    auto unit = NamedUnit(8);
    ASSERT_EQ(unit->SetLineLevel(0, -33), 0u);
    StoreHolder holder;
    ASSERT_TRUE(holder.Start());

    const auto start = std::chrono::steady_clock::now();
    // Success here means accepted, not written: the values wait in the writer until the lock is
    // free.
    EXPECT_EQ(unit->StoreMixerSettingsToRegistry(), 0u);
    app_->SaveSampleRate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms) << "the caller never waits";
    EXPECT_TRUE(Logged("CDeviceManager::StoreMixerSettingsToRegistry",
                       std::string("Settings of ") + kKey +
                           " wait: the settings store is locked by another program"));
    // The one waiting entry is the unit's set; SaveSampleRate() added none.
    EXPECT_EQ(app_->SettingsWriter().Waiting(), 1u) << "the rate is not known without the driver";
    // With no time to wait and the lock still held, the flush must report failure and keep the
    // entry for the one below.
    EXPECT_FALSE(app_->SettingsWriter().Flush(0ms));

    holder.Release();
    EXPECT_TRUE(app_->SettingsWriter().Flush(1000ms));
    EXPECT_EQ(SettingsValues(kKey)["Level LineAnalogIn Left"], static_cast<DWORD>(-33));
    EXPECT_TRUE(Logged("CDeviceManager::StoreMixerSettingsToRegistry",
                       std::string("Settings of ") + kKey + " written late"));
}

TEST_F(MixerSettingsTest, AnUnreadableStoreRestoresNothingAndIsLeftAsItIs) {
    ServerSettings().WriteProfileInt(kKey, "Level LineAnalogIn Left", -30);
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string, since the setenv() calls below may invalidate the pointer getenv()
    // returned.
    const std::string before = previous != nullptr ? previous : "";
    const std::filesystem::path config = std::filesystem::path(before) / "damaged";
    std::filesystem::create_directories(config / "zk3x");
    const std::filesystem::path store = config / "zk3x" / "registry.db";
    const std::string garbage = "these are the user's settings, but not a store any more";
    std::ofstream(store, std::ios::binary) << garbage;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    auto unit = NamedUnit(8);
    Sim().ClearLog();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(unit->RestoreMixerSettings(), 1u);
    // Two restores and a store touch the damaged file three times, which gives the "said once"
    // check below its meaning.
    EXPECT_EQ(unit->RestoreMixerSettings(), 1u);
    unit->StoreMixerSettingsToRegistry();
    ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(Commands(), IsEmpty()) << "the unit keeps its state";
    int told = 0;
    for (const auto& line : LogLines())
        told += line.find("Settings store unreadable") != std::string::npos;
    EXPECT_EQ(told, 1) << "said once";
    std::ifstream in(store, std::ios::binary);
    // Byte for byte the same: the store must not replace a file it could not read with a fresh
    // one.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    ::setenv("XDG_CONFIG_HOME", before.c_str(), 1);
}

TEST_F(MixerSettingsTest, FamiliesWithoutTablesStoreNothing) {
    for (DWORD familyId : {0u, 4u}) {
        auto unit = NamedUnit(familyId);
        unit->StoreMixerSettingsToRegistry();
        EXPECT_EQ(unit->RestoreMixerSettings(), 1u);
        EXPECT_THAT(SettingsValues(kKey), IsEmpty()) << familyId;
        EXPECT_THAT(Commands(), IsEmpty()) << familyId;
    }
}

TEST_F(MixerSettingsTest, StoredValuesAreSentBackAndARefusedOneStaysInTheCache) {
    auto profile = ServerSettings();
    profile.WriteProfileInt(kKey, "Level LineAnalogIn Left", -30);
    profile.WriteProfileInt(kKey, "Level LineAnalogIn Right", -12);
    profile.WriteProfileInt(kKey, "Mute LineOut Master", 1);
    profile.WriteProfileInt(kKey, "DestAnalogOut34", 6);
    profile.WriteProfileInt(kKey, "SR12AnalogMono", 1);
    auto unit = NamedUnit(8);
    // The first command of the restore, line 0's level, doesn't get through.
    Sim().FailRequests(kUnitId, devices::fwa::kFcpRequest, ERROR_GEN_FAILURE, 1);
    unit->RestoreMixerSettings();

    auto& left = unit->valueCache[CDeviceManager::kLevelBase + 0];
    // The refused level keeps its value but is not marked valid, so the wish of -30 survives apart
    // from what the unit accepted.
    EXPECT_FALSE(left.IsValid());
    EXPECT_EQ(static_cast<LONG>(left.value.load()), -30);
    auto& right = unit->valueCache[CDeviceManager::kLevelBase + 1];
    EXPECT_TRUE(right.IsValid());
    EXPECT_EQ(static_cast<LONG>(right.value.load()), -12);

    const auto frames = Commands();
    auto sent = [&](const char* frame) {
        return std::find(frames.begin(), frames.end(), frame) != frames.end();
    };
    EXPECT_TRUE(sent("00 08 B8 81 06 10 02 02 02 02 F4 00"));
    EXPECT_TRUE(sent("00 08 B8 81 01 10 02 00 01 01 70"));
    EXPECT_TRUE(sent("00 08 B8 80 02 10 02 05 01")); // pass-through travels as plug 5
    // The cache keeps the stored 6; only the frame carries the 5.
    EXPECT_EQ(unit->valueCache[CDeviceManager::kSourceBase + 1].value, 6u);
    EXPECT_TRUE(sent("00 08 B8 80 05 10 02 01 01"));
    // 1f is ERROR_GEN_FAILURE, 31, in hexadecimal.
    EXPECT_TRUE(Logged("CDeviceManager::SetFBLevel", "SendFcpRequest failed(1f)"));

    // What the next store writes is what the user had, the refused level included.
    unit->StoreMixerSettingsToRegistry();
    EXPECT_EQ(SettingsValues(kKey)["Level LineAnalogIn Left"], static_cast<DWORD>(-30));
}

TEST_F(MixerSettingsTest, TwoUnitsStoreUnderTwoKeysWithTheRate) {
    ASSERT_EQ(StartWith("zk32:0001A2B3C4D5E6F7,zk32:0001A2B3C4D5E6F8"), 1u);
    ASSERT_EQ(Unit(1).SetLineLevel(12, -5), 0u);
    ASSERT_EQ(Unit(2).SetLineLevel(12, -7), 0u);
    app_->StoreAllSettings();
    EXPECT_EQ(SettingsValues(kKey)["Level LineOut 1"], static_cast<DWORD>(-5));
    EXPECT_EQ(SettingsValues("Settings\\0001a2b3c4d5e6f8")["Level LineOut 1"],
              static_cast<DWORD>(-7));
    // The rate is saved once in the parent section, not under each unit's key.
    EXPECT_EQ(SettingsValues("Settings")["CurrentSamplerate"], 48000u);
}

TEST_F(MixerSettingsTest, ARunWithoutTheDriversControlDeviceKeepsTheSavedRate) {
    ServerSettings().WriteProfileInt("Settings", "CurrentSamplerate", 96000);
    // Must come before the start, so that the application never finds the control device.
    Sim().SetStaticDevicePresent(false);
    ASSERT_EQ(StartWith("zk32:0001A2B3C4D5E6F7"), 1u);
    app_->StoreAllSettings();
    // The application's end is included, so neither the explicit store nor the shutdown may
    // overwrite the 96000.
    app_.reset();
    EXPECT_EQ(SettingsValues("Settings")["CurrentSamplerate"], 96000u);
}

TEST_F(MixerSettingsTest, TheRateSavedAt96000IsTheNextStartsRate) {
    ASSERT_EQ(StartWith(""), 1u);
    ASSERT_TRUE(app_->staticDevice.SetSampleRate(96000));
    app_->SaveSampleRate();
    EXPECT_EQ(SettingsValues("Settings")["CurrentSamplerate"], 96000u);

    // The first application is gone before the second is built, and nothing below sets a rate on
    // the new one.
    app_.reset();
    CSornaFWServiceApp next;
    ASSERT_TRUE(next.staticDevice.Open());
    EXPECT_EQ(next.staticDevice.currentRate, 96000u);
}

} // namespace
} // namespace zk3x::server::testing
