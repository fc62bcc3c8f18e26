/*
 * Checks CDeviceManager against a simulated unit: the frames and requests its operations send,
 * what it keeps in its cache, how failures come back and are logged, and how the unit lock holds
 * an exchange together. A table of operations runs as a parameterised test, with a newly opened
 * unit for each row. The other tests mostly open a unit, arm a fault or change a value in the
 * simulator, call the operation, and compare the simulator's log, the returned value and the
 * cache. Faults are armed right before the call they are meant for, and the log is cleared where
 * one step's frames must not count for the next.
 */
#include "SornaXXService/DeviceManager.h"
#include "SornaXXService/ServiceLog.h"
#include "SornaXXService/tests/SimulatedUnitTest.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zk3x::server::testing {
namespace {

using namespace std::chrono_literals;
using Frames = std::vector<std::string>;
constexpr DWORD kFailed = CDeviceManager::kFailure;

// Every log line formatted while it lives.
class LogLines {
public:
    // The observer may run on another thread than the reader, hence the lock. It holds this
    // object's address, so the object must stay in place until the destructor removes the
    // observer.
    LogLines() {
        ServerLog().SetLineObserver([this](const std::string& line) {
            std::lock_guard guard(lock_);
            lines_.push_back(line);
        });
    }
    ~LogLines() { ServerLog().SetLineObserver(nullptr); }
    std::vector<std::string> Lines() const {
        std::lock_guard guard(lock_);
        return lines_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

class DeviceManagerTest : public SimulatedUnitTest {};

// --- Frames, byte for byte --------------------------------------------------

struct FrameCase {
    // Also the source of the test's name, so it must stay unique once everything but letters and
    // digits has become an underscore.
    const char* what;
    DWORD family;
    std::function<DWORD(CDeviceManager&)> operation;
    // The complete list in sending order; an empty one means that the operation must send nothing.
    Frames frames;
    DWORD result = 0;
};

// GoogleTest finds this function by its name and prints the row's title in messages instead of the
// struct's bytes.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.what;
}

class FrameTest : public SimulatedUnitTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameTest, SendsExactlyTheseFrames) {
    const FrameCase& c = GetParam();
    // The unit is new for each row, so a read finds nothing in the cache and has to go out as a
    // frame.
    auto unit = OpenUnit(c.family);
    EXPECT_EQ(c.operation(*unit), c.result);
    EXPECT_EQ(Commands(), c.frames);
}

// For rows whose unit lacks the control: only the frames are compared.
DWORD Ignore(DWORD) {
    return 0;
}

// In these rows a frame starts with 00 for a set, 01 for a read and 03 for a registration. A level
// travels as a signed byte followed by 00: -20 is 256 - 20 = 236, or EC.
const FrameCase kFrameCases[] = {
    // Family 8: the mixer, the outputs and the unit-level commands.
    {"zk32 line 10 level",
     8,
     [](CDeviceManager& u) { return u.SetLineLevel(10, -20); },
     {"00 08 B8 81 02 10 02 01 02 02 EC 00"}},
    {"zk32 right analog input with PairFlag",
     8,
     [](CDeviceManager& u) { return u.SetLineLevel(0x10000001, -20); },
     {}},
    {"zk32 left analog input with PairFlag",
     8,
     [](CDeviceManager& u) { return u.SetLineLevel(0x10000000, -20); },
     {"00 08 B8 81 06 10 02 00 02 02 EC 00"}},
    {"zk32 line level read",
     8,
     [](CDeviceManager& u) {
         LONG level = 0;
         return u.GetLineLevel(3, level);
     },
     {"01 08 B8 81 07 10 02 02 02 02 00 00"}},
    {"zk32 master output mute",
     8,
     [](CDeviceManager& u) { return u.SetMute(16, 1); },
     {"00 08 B8 81 01 10 02 00 01 01 70"}},
    {"zk32 unmute",
     8,
     [](CDeviceManager& u) { return u.SetMute(1, 0x100); },
     {"00 08 B8 81 06 10 02 02 01 01 60"}},
    {"zk32 mute read",
     8,
     [](CDeviceManager& u) {
         // A mute has one data byte, 70 for on and 60 for off. The row above passes 0x100 and gets
         // 60: the low byte decides, as it does for the 0x101 in the analog mono row.
         DWORD mute = 0;
         return u.GetMute(12, mute);
     },
     {"01 08 B8 81 01 10 02 01 01 01 00"}},
    {"zk32 level notify of output 2",
     8,
     [](CDeviceManager& u) { return u.SetLevelNotify(13); },
     {"03 08 B8 81 01 10 02 02 02 02 00 00"}},
    {"zk32 mute notify of every output",
     8,
     [](CDeviceManager& u) { return u.SetMuteNotify(CDeviceManager::kAllOutputs); },
     {"03 08 B8 81 01 10 02 01 01 01 00", "03 08 B8 81 01 10 02 02 01 01 00",
      "03 08 B8 81 01 10 02 03 01 01 00", "03 08 B8 81 01 10 02 04 01 01 00",
      "03 08 B8 81 01 10 02 00 01 01 00"}},
    {"zk32 digital out from pass-through",
     8,
     [](CDeviceManager& u) { return u.SetSource(2, 6); },
     {"00 08 B8 80 03 10 02 05 01"}},
    {"zk32 source read",
     8,
     [](CDeviceManager& u) {
         // Destination 3 is block 4, which the clock source rows use too, so both reads send the
         // same frame. The pass-through row above shows a source that isn't sent as given: 6 goes
         // out as 05.
         DWORD source = 0;
         return u.GetSource(3, source);
     },
     {"01 08 B8 80 04 10 02 00 01"}},
    {"zk32 gain on block 0",
     8,
     [](CDeviceManager& u) {
         LONG gain = 0;
         return Ignore(u.GetGain(15, gain));
     },
     {"01 08 B8 81 00 10 02 00 02 02 00 00"}},
    {"zk32 clock source read",
     8,
     [](CDeviceManager& u) {
         DWORD clock = 0;
         return u.GetClockSource(clock);
     },
     {"01 08 B8 80 04 10 02 00 01"}},
    {"zk32 clock source announces the format first",
     8,
     [](CDeviceManager& u) { return u.SetClockSource(1); },
     {"03 FF 2F C1 00 00 00 01 FF FF", "03 FF 2F C0 00 00 00 01 FF FF",
      "00 08 B8 80 04 10 02 01 01"}},
    {"zk32 out 3/4 routing read",
     8,
     [](CDeviceManager& u) {
         // The routing is held in the unit as a volume on block 8: 06 00 is on and 00 00 is off. A
         // set with 2 counts as off.
         DWORD routing = 0;
         return u.GetOut34Routing(routing);
     },
     {"01 08 B8 81 08 10 02 00 02 02 00 00"}},
    {"zk32 out 3/4 routing on",
     8,
     [](CDeviceManager& u) { return u.SetOut34Routing(1); },
     {"00 08 B8 81 08 10 02 00 02 02 06 00"}},
    {"zk32 out 3/4 routing off",
     8,
     [](CDeviceManager& u) { return u.SetOut34Routing(2); },
     {"00 08 B8 81 08 10 02 00 02 02 00 00"}},
    {"zk32 analog mono",
     8,
     [](CDeviceManager& u) { return u.SetAnalogMono(0x101); },
     {"00 08 B8 80 05 10 02 01 01"}},
    {"zk32 mic preamp read",
     8,
     [](CDeviceManager& u) {
         DWORD value = 0;
         return u.GetMicPreamp(value);
     },
     {"01 08 B8 80 0A 10 02 00 01"}},
    {"zk32 stream state",
     8,
     [](CDeviceManager& u) {
         // The last byte picks the stream and depends on the family: 01 here, 04 for families 2
         // and 3, 08 for the eight-channel stream of family 3. Family 4 sends no such byte.
         DWORD state = 0;
         return u.GetStreamState(state, 0);
     },
     {"01 FF 00 00 07 F5 00 00 01"}},
    {"zk32 stream state notify",
     8,
     [](CDeviceManager& u) { return u.SetStreamStateNotify(0); },
     {"03 FF 00 00 07 F5 00 00 01"}},
    {"zk32 stream format",
     8,
     [](CDeviceManager& u) {
         DWORD kind = 0, code = 0;
         return u.GetStreamFormat(kind, code);
     },
     {"01 FF 2F C0 00 00 00 01 FF FF"}},
    {"zk32 sync state notify",
     8,
     [](CDeviceManager& u) { return u.SetSyncStateNotify(); },
     {"03 FF 00 01 02 03 21 FF"}},
    {"zk32 sync state",
     8,
     [](CDeviceManager& u) {
         DWORD state = 0;
         return u.GetSyncState(state);
     },
     {"01 FF 00 01 02 03 21 FF"}},
    {"zk32 store",
     8,
     [](CDeviceManager& u) { return u.StoreMixerSettings(); },
     {"00 FF 00 01 02 03 22"}},
    {"zk32 has no mixer out",
     8,
     [](CDeviceManager& u) {
         // An operation that the family lacks is refused before anything is sent, so the row
         // expects a failure and no frame. The same holds for the indexes past the family's table
         // below.
         DWORD value = 0;
         return u.GetMixerOut(value);
     },
     {},
     kFailed},
    {"zk32 has no midi",
     8,
     [](CDeviceManager& u) { return u.SetMidiRemoteChannel(1); },
     {},
     kFailed},
    {"zk32 has no standalone mode",
     8,
     [](CDeviceManager& u) { return u.SetStandaloneMode(1); },
     {},
     kFailed},
    {"zk32 line past the table",
     8,
     [](CDeviceManager& u) { return u.SetLineLevel(17, 0); },
     {},
     kFailed},
    {"zk32 gain past the cache",
     8,
     [](CDeviceManager& u) { return u.SetGain(16, 0); },
     {},
     kFailed},
    {"zk32 destination past the table",
     8,
     [](CDeviceManager& u) { return u.SetSource(4, 0); },
     {},
     kFailed},

    // Family 1: master strip on block 1, gains on block 2, notifications on channel 0.
    {"sorna12 line 10 level",
     1,
     [](CDeviceManager& u) { return u.SetLineLevel(10, -20); },
     {"00 08 B8 81 01 10 02 01 02 02 EC 00"}},
    {"sorna12 gain",
     1,
     [](CDeviceManager& u) { return u.SetGain(1, -6); },
     {"00 08 B8 81 02 10 02 00 02 02 FA 00"}},
    {"sorna12 level notify on channel 0",
     1,
     [](CDeviceManager& u) { return Ignore(u.SetLevelNotify(5)); },
     {"03 08 B8 81 03 10 02 00 02 02 00 00"}},
    {"sorna12 pass-through",
     1,
     [](CDeviceManager& u) { return u.SetSource(0, 6); },
     {"00 08 B8 80 01 10 02 05 01"}},
    {"sorna12 no output lines",
     1,
     [](CDeviceManager& u) { return u.SetLevelNotify(CDeviceManager::kAllOutputs); },
     {},
     kFailed},
    {"sorna12 stores nothing",
     1,
     [](CDeviceManager& u) { return u.StoreMixerSettings(); },
     {},
     kFailed},
    {"dm770e stores nothing",
     6,
     [](CDeviceManager& u) { return u.StoreMixerSettings(); },
     {},
     kFailed},
    {"zk31 stores",
     7,
     [](CDeviceManager& u) { return u.StoreMixerSettings(); },
     {"00 FF 00 01 02 03 22"}},

    // Family 2.
    {"sorna50 clock source read",
     2,
     [](CDeviceManager& u) {
         DWORD clock = 0;
         return u.GetClockSource(clock);
     },
     {"01 08 B8 80 09 10 02 00 01"}},
    {"sorna50 clock source",
     2,
     [](CDeviceManager& u) { return u.SetClockSource(0); },
     {"03 08 2F C0 01 02 80 08 00 FF", "00 08 B8 80 09 10 02 00 01"}},
    {"sorna50 external clock",
     2,
     [](CDeviceManager& u) { return u.SetExternalClock(1); },
     {"00 08 B8 80 08 10 02 01 01"}},
    {"sorna50 external clock 2",
     2,
     [](CDeviceManager& u) { return u.SetExternalClock(2); },
     {},
     kFailed},
    {"sorna50 mixer out",
     2,
     [](CDeviceManager& u) {
         DWORD value = 0;
         return u.GetMixerOut(value);
     },
     {"01 08 B8 80 06 10 02 00 01"}},
    {"sorna50 wave play",
     2,
     [](CDeviceManager& u) { return u.SetWavePlay(1); },
     {"00 08 B8 80 07 10 02 01 01"}},
    {"sorna50 destination 5 keeps 6",
     2,
     [](CDeviceManager& u) { return Ignore(u.SetSource(5, 6)); },
     {"00 08 B8 80 07 10 02 06 01"}},
    {"sorna50 stream state",
     2,
     [](CDeviceManager& u) {
         DWORD state = 0;
         return u.GetStreamState(state, 0);
     },
     {"01 FF 00 00 07 F5 00 00 04"}},
    {"sorna50 stream format",
     2,
     [](CDeviceManager& u) {
         DWORD kind = 0, code = 0;
         return u.GetStreamFormat(kind, code);
     },
     {"01 08 2F C0 01 02 80 08 00 FF"}},
    {"sorna50 midi remote channel read",
     2,
     [](CDeviceManager& u) {
         // FF fills the place of the value in a read; the set puts the channel there, 03 in the
         // row below.
         DWORD value = 0;
         return u.GetMidiRemoteChannel(value);
     },
     {"01 FF 00 01 02 03 23 FF"}},
    {"sorna50 midi remote channel",
     2,
     [](CDeviceManager& u) { return u.SetMidiRemoteChannel(3); },
     {"00 FF 00 01 02 03 23 03"}},
    {"sorna50 midi control read",
     2,
     [](CDeviceManager& u) {
         DWORD value = 0;
         return u.GetMidiControlForCntrlXX(2, value);
     },
     {"01 FF 00 01 02 03 24 02"}},
    {"sorna50 midi control",
     2,
     [](CDeviceManager& u) { return u.SetMidiControlForCntrlXX(2, 7); },
     {"00 FF 00 01 02 03 24 02 07"}},
    {"sorna50 default routing read",
     2,
     [](CDeviceManager& u) {
         DWORD value = 0;
         return u.GetDefaultRoutingForOutXX(1, value);
     },
     {"01 FF 00 01 02 03 25 01 FF"}},
    {"sorna50 default routing",
     2,
     [](CDeviceManager& u) { return u.SetDefaultRoutingForOutXX(1, 3); },
     {"00 FF 00 01 02 03 25 01 03"}},
    {"sorna50 out 3/4 routing without the getter",
     2,
     [](CDeviceManager& u) { return u.SetOut34Routing(1); },
     {"00 08 B8 81 00 10 02 00 02 02 00 00"}},
    {"sorna50 has no out 3/4 routing to read",
     2,
     [](CDeviceManager& u) {
         DWORD value = 0;
         return u.GetOut34Routing(value);
     },
     {},
     kFailed},
    {"sorna50 destination past the table",
     2,
     [](CDeviceManager& u) { return u.SetSource(6, 0); },
     {},
     kFailed},

    // Family 3: clock read on block 11 but written on block 9, two streams.
    {"kesto clock source read",
     3,
     [](CDeviceManager& u) {
         DWORD clock = 0;
         return u.GetClockSource(clock);
     },
     {"01 08 B8 80 0B 10 02 00 01"}},
    {"kesto clock source",
     3,
     [](CDeviceManager& u) { return u.SetClockSource(1); },
     {"03 08 2F C0 01 02 80 08 00 FF", "00 08 B8 80 09 10 02 01 01"}},
    {"kesto eight-channel stream state",
     3,
     [](CDeviceManager& u) {
         // 0x10000000 is the bit that marks a pair in the line rows. As the stream argument it
         // selects the eight-channel stream, sent as 08, while 0 gives 04.
         DWORD state = 0;
         return u.GetStreamState(state, 0x10000000);
     },
     {"01 FF 00 00 07 F5 00 00 08"}},
    {"kesto stream state",
     3,
     [](CDeviceManager& u) {
         DWORD state = 0;
         return u.GetStreamState(state, 0);
     },
     {"01 FF 00 00 07 F5 00 00 04"}},
    {"kesto eight-channel stream notify",
     3,
     [](CDeviceManager& u) { return u.SetStreamStateNotify(0x10000000); },
     {"03 FF 00 00 07 F5 00 00 08"}},
    {"kesto standalone mode",
     3,
     [](CDeviceManager& u) {
         DWORD value = 0;
         return u.GetStandaloneMode(value);
     },
     {"01 08 B8 80 0F 10 02 00 01"}},
    {"kesto digital out mode",
     3,
     [](CDeviceManager& u) { return u.SetDigitalOutMode(1); },
     {"00 08 B8 80 0D 10 02 01 01"}},
    {"kesto line 19",
     3,
     [](CDeviceManager& u) { return u.SetLineLevel(19, 0); },
     {"00 08 B8 81 01 10 02 02 02 02 00 00"}},

    // Family 4: no tables, selector-less stream state, nothing else unit-wide.
    {"sorna40 stream state",
     4,
     [](CDeviceManager& u) {
         // The flag makes no difference on this family, whose frame has no byte for the stream.
         DWORD state = 0;
         return u.GetStreamState(state, 0x10000000);
     },
     {"01 FF 00 00 07 F5 00 00"}},
    {"sorna40 stream state notify",
     4,
     [](CDeviceManager& u) { return Ignore(u.SetStreamStateNotify(0)); },
     {"03 FF 00 00 07 F5 00 00"}},
    {"sorna40 stream format",
     4,
     [](CDeviceManager& u) {
         // The 9s show that the call writes both outputs: it must succeed and set them to 0
         // although it sends nothing. The lambda folds the three checks into one result.
         DWORD kind = 9, code = 9;
         return u.GetStreamFormat(kind, code) == 0 && kind == 0 && code == 0 ? 0 : kFailed;
     },
     {}},
    {"sorna40 stream format notify",
     4,
     [](CDeviceManager& u) { return u.SetStreamFormatNotiy(); },
     {}},
    {"sorna40 sync state notify", 4, [](CDeviceManager& u) { return u.SetSyncStateNotify(); }, {}},
    {"sorna40 sync state",
     4,
     [](CDeviceManager& u) {
         DWORD state = 0;
         return u.GetSyncState(state);
     },
     {},
     kFailed},
    {"sorna40 any line is block 0",
     4,
     [](CDeviceManager& u) { return u.SetLineLevel(31, -1); },
     {"00 08 B8 81 00 10 02 00 02 02 FF 00"}},
    {"sorna40 line 32", 4, [](CDeviceManager& u) { return u.SetLineLevel(32, 0); }, {}, kFailed},
    {"sorna40 any destination is block 0",
     4,
     [](CDeviceManager& u) { return Ignore(u.SetSource(24, 1)); },
     {"00 08 B8 80 00 10 02 01 01"}},
    {"sorna40 destination 25",
     4,
     [](CDeviceManager& u) { return u.SetSource(25, 1); },
     {},
     kFailed},
    {"sorna40 no clock", 4, [](CDeviceManager& u) { return u.SetClockSource(0); }, {}, kFailed},
};

INSTANTIATE_TEST_SUITE_P(AllFamilies, FrameTest, ::testing::ValuesIn(kFrameCases),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             std::string name;
                             // GoogleTest takes letters, digits and underscores in such a name, so
                             // "zk32 out 3/4 routing on" becomes zk32_out_3_4_routing_on. The cast
                             // is needed because isalnum is undefined for a negative char.
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// --- The cache --------------------------------------------------------------

TEST_F(DeviceManagerTest, ReadsAreAnsweredFromTheCacheOnceValid) {
    auto unit = OpenUnit(8);
    LONG level = 0;
    ASSERT_EQ(unit->SetLineLevel(4, -12), 0u);
    Sim().ClearLog();
    ASSERT_EQ(unit->GetLineLevel(4, level), 0u);
    EXPECT_EQ(level, -12);

    ASSERT_EQ(unit->GetLineLevel(5, level), 0u); // first read goes to the unit
    EXPECT_EQ(Commands().size(), 1u);
    EXPECT_TRUE(unit->valueCache[CDeviceManager::kLevelBase + 5].IsValid());
    Sim().ClearLog();
    ASSERT_EQ(unit->GetLineLevel(5, level), 0u);
    EXPECT_TRUE(Commands().empty());
}

// The unit is sent 05 for source 6, so the cache must keep the caller's 6; with the translated
// value there, the get would not return what was set.
TEST_F(DeviceManagerTest, PassThroughSourceIsCachedAsGiven) {
    auto unit = OpenUnit(8);
    ASSERT_EQ(unit->SetSource(2, 6), 0u);
    Sim().ClearLog();
    DWORD source = 0;
    ASSERT_EQ(unit->GetSource(2, source), 0u);
    EXPECT_EQ(source, 6u);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DeviceManagerTest, LinkedPairCostsOneCommandAndCachesBothSides) {
    auto unit = OpenUnit(8);
    // With the pair flag the left line sends one frame for channel 0, which the unit applies to
    // both channels, and the right line fills its cache entry without a frame.
    ASSERT_EQ(unit->SetLineLevel(0 | CDeviceManager::PairFlag, -20), 0u);
    ASSERT_EQ(unit->SetLineLevel(1 | CDeviceManager::PairFlag, -20), 0u);
    EXPECT_EQ(Commands(), Frames{"00 08 B8 81 06 10 02 00 02 02 EC 00"});
    Sim().ClearLog();
    LONG left = 0, right = 0;
    ASSERT_EQ(unit->GetLineLevel(0, left), 0u);
    ASSERT_EQ(unit->GetLineLevel(1, right), 0u);
    EXPECT_EQ(left, -20);
    EXPECT_EQ(right, -20);
    EXPECT_TRUE(Commands().empty());
    // The unit moved both channels.
    const auto state = Sim().StateOf(kUnitId);
    ASSERT_TRUE(state);
    // The simulator keeps volumes in steps of 1/256: -20 * 256 = -5120, which is 0xEC00, the EC 00
    // of the frame.
    EXPECT_EQ(state->volumes.at({6, 1}), -20 * 256);
    EXPECT_EQ(state->volumes.at({6, 2}), -20 * 256);
}

TEST_F(DeviceManagerTest, ReadsConvertTheUnitsValues) {
    auto unit = OpenUnit(8);
    ASSERT_TRUE(Sim().PanelSelector(kUnitId, 4, 2));        // a non-zero clock plug is external
    ASSERT_TRUE(Sim().PanelVolume(kUnitId, 8, 0, 6 * 256)); // out 3/4 routed
    ASSERT_TRUE(Sim().PanelMute(kUnitId, 13, true));
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 16, -7));
    // The panel calls changed the simulated unit and not the cache, so the gets below must fetch
    // the values and convert them. The cache then holds the converted 1, not plug 2 or volume 6 *
    // 256.
    DWORD clock = 0, routing = 0, mute = 0;
    LONG level = 0;
    ASSERT_EQ(unit->GetClockSource(clock), 0u);
    ASSERT_EQ(unit->GetOut34Routing(routing), 0u);
    ASSERT_EQ(unit->GetMute(13, mute), 0u);
    ASSERT_EQ(unit->GetLineLevel(16, level), 0u);
    EXPECT_EQ(clock, 1u);
    EXPECT_EQ(routing, 1u);
    EXPECT_EQ(mute, 1u);
    EXPECT_EQ(level, -7);
    EXPECT_EQ(unit->clockSource.value, 1u);
    EXPECT_EQ(unit->out34Routing.value, 1u);
}

TEST_F(DeviceManagerTest, FailedCommandLeavesTheCacheAsItWas) {
    auto unit = OpenUnit(8);
    ASSERT_EQ(unit->SetLineLevel(2, -3), 0u);
    // The fault is used up by the next command, so it is armed again for each step. After the
    // failed set the cache must keep -3, the level that the unit still has.
    Sim().FailRequests(kUnitId, IOCTL_FWA_FCP_REQUEST, ERROR_GEN_FAILURE);
    EXPECT_EQ(unit->SetLineLevel(2, -30), kFailed);
    EXPECT_EQ(static_cast<LONG>(unit->valueCache[2].value), -3);

    Sim().FailRequests(kUnitId, IOCTL_FWA_FCP_REQUEST, ERROR_GEN_FAILURE);
    EXPECT_EQ(unit->SetMute(3, 1), kFailed);
    EXPECT_FALSE(unit->valueCache[CDeviceManager::kMuteBase + 3].IsValid());

    // Here the request itself goes through and the unit's answer refuses the command; that counts
    // as a failure too.
    Sim().WrongResponseCode(kUnitId, 0x0A); // REJECTED
    EXPECT_EQ(unit->SetSource(0, 2), kFailed);
    EXPECT_FALSE(unit->valueCache[CDeviceManager::kSourceBase].IsValid());
}

TEST_F(DeviceManagerTest, NotImplementedVolumeStatusStillYieldsALevel) {
    auto unit = OpenUnit(8);
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 0, -9));
    // A level read takes the value out of a frame answered with 0x08, NOT IMPLEMENTED. The
    // selector read of the analog mono below fails on the same code and leaves its cache entry
    // invalid.
    Sim().WrongResponseCode(kUnitId, 0x08);
    LONG level = 0;
    ASSERT_EQ(unit->GetLineLevel(0, level), 0u);
    EXPECT_EQ(level, -9);

    Sim().WrongResponseCode(kUnitId, 0x08);
    DWORD mono = 0;
    EXPECT_EQ(unit->GetAnalogMono(mono), kFailed);
    EXPECT_FALSE(unit->analogMono.IsValid());
}

TEST_F(DeviceManagerTest, StreamStateIsLeftAloneUnlessTheAnswerIsStable) {
    auto unit = OpenUnit(8);
    ASSERT_TRUE(Sim().SetStreamState(kUnitId, 0x01, 1));
    DWORD state = 0;
    ASSERT_EQ(unit->GetStreamState(state, 0), 0u);
    EXPECT_EQ(state, 1u);

    Sim().WrongResponseCode(kUnitId, 0x08);
    // The call reports success yet writes nothing when the answer has another code, so a caller
    // must give the variable a meaningful value beforehand. The 77 makes that visible.
    state = 77;
    EXPECT_EQ(unit->GetStreamState(state, 0), 0u);
    EXPECT_EQ(state, 77u);
}

TEST_F(DeviceManagerTest, OutputRegistrationStopsAtTheFirstFailure) {
    auto unit = OpenUnit(8);
    // One wrong answer meets the first of the five registrations, channel 1, and the other four
    // are not attempted.
    Sim().WrongResponseCode(kUnitId, 0x0A);
    EXPECT_EQ(unit->SetLevelNotify(CDeviceManager::kAllOutputs), kFailed);
    EXPECT_EQ(Commands(), Frames{"03 08 B8 81 01 10 02 01 02 02 00 00"});
    Sim().ClearLog();
    // The second attempt starts again from the first output and sends all five. The unit then has
    // five watches, so the refused registration left none behind.
    EXPECT_EQ(unit->SetLevelNotify(CDeviceManager::kAllOutputs), 0u);
    EXPECT_EQ(Commands().size(), 5u);
    EXPECT_EQ(Sim().WatchCountOf(kUnitId), 5u);
}

TEST_F(DeviceManagerTest, FirmwareVersionComesFromTheBlockRead) {
    auto unit = OpenUnit(8);
    ASSERT_TRUE(Sim().SetFirmwareVersion(kUnitId, 0x02010A05));
    DWORD version = 0;
    // The version is read with a block request and not with a command frame, hence the check of
    // Requests(). A failed read sets the output to 0, where the stream state would leave the old
    // value.
    ASSERT_EQ(unit->GetFWVersion(version), 0u);
    EXPECT_EQ(version, 0x02010A05u);
    EXPECT_EQ(Requests(), Frames{"READ_BLOCK 0xFFFFC8020000 104"});

    Sim().FailRequests(kUnitId, IOCTL_FWA_READ_BLOCK, ERROR_GEN_FAILURE);
    version = 5;
    EXPECT_EQ(unit->GetFWVersion(version), kFailed);
    EXPECT_EQ(version, 0u);
}

TEST_F(DeviceManagerTest, NotificationIsReadIntoTheResponseAndHandedBack) {
    auto unit = OpenUnit(8);
    // An auto-reset event that starts unset, so the wait below succeeds because of the panel
    // change and clears the event again.
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(unit->SetNotifyEvent(event), 0u);
    ASSERT_EQ(unit->SetLevelNotify(16), 0u);
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 16, -3));
    // A timeout of 0 means that the event must already be set when PanelLevel returns.
    ASSERT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);

    FcpResponse frame{};
    ASSERT_EQ(unit->ReadNotificationFrame(frame), 0u);
    // The notification has the layout of the registration frame with 0D in front: byte 7 is the
    // channel and byte 10 the whole part of the level, FD for -3.
    EXPECT_EQ(frame.frame[0], 0x0D);
    EXPECT_EQ(frame.frame[7], 0x00); // the master output's channel
    EXPECT_EQ(static_cast<signed char>(frame.frame[10]), -3);
    EXPECT_TRUE(std::equal(frame.frame, frame.frame + 12, unit->response.frame));
    EXPECT_NE(unit->ReadNotificationFrame(frame), 0u);
    // The unit must forget the event before the handle is closed, or a later notification could
    // signal a closed handle.
    unit->ClearNotifyEvent();
    CloseHandle(event);
}

TEST_F(DeviceManagerTest, SampleRateCodes) {
    // The function takes the plain code. 6 is a gap between valid codes, and 0x40, the form code 4
    // has in a stream format byte, gives 0 here, so a caller must shift such a byte first.
    const std::pair<DWORD, DWORD> table[] = {{2, 32000}, {3, 44100},  {4, 48000},
                                             {5, 96000}, {7, 192000}, {10, 88200},
                                             {0, 0},     {6, 0},      {0x40, 0}};
    for (auto [code, hz] : table)
        EXPECT_EQ(CDeviceManager::SampleRateFromCode(code), hz) << code;
}

TEST_F(DeviceManagerTest, KeepsThePathItWasOpenedWith) {
    auto unit = OpenUnit(8);
    EXPECT_EQ(unit->devicePath, Sim().Units().at(0).devicePath);

    // A manager opened by path keeps the path in devicePath while GetDevicePath() returns null.
    // Code that must work with both ways of opening has to read the field.
    CDeviceManager byPath;
    const std::string path = Sim().Units().at(0).devicePath;
    ASSERT_EQ(byPath.OpenByPath(path.c_str()), 0u);
    EXPECT_EQ(byPath.GetDevicePath(), nullptr);
    EXPECT_EQ(byPath.devicePath, path);
}

// --- The unit lock -----------------------------------------------------------

TEST_F(DeviceManagerTest, ClockChangeIsOneUninterruptedExchange) {
    auto unit = OpenUnit(8);
    // The simulator stops the clock change inside its first frame, so the test can look while the
    // exchange is half done. Waiting for HeldCount makes sure that the clock thread is in its
    // exchange before the level thread starts.
    Sim().HoldRequests(kUnitId, IOCTL_FWA_FCP_REQUEST);
    auto clock = std::async(std::launch::async, [&] { return unit->SetClockSource(1); });
    while (Sim().HeldCount() == 0)
        std::this_thread::sleep_for(1ms);
    auto level = std::async(std::launch::async, [&] { return unit->SetLineLevel(0, -1); });
    // The other thread cannot get in between the clock change's frames.
    const bool free = unit->UnitLock().try_lock();
    // Were the lock free, it would have to be given back at once, or the other threads would wait
    // for it without end.
    if (free)
        unit->UnitLock().unlock();
    // Not an ASSERT: leaving the test here would run the futures' destructors, and those of
    // std::async wait for threads whose requests are still held.
    EXPECT_FALSE(free);
    // Gives the level thread time to reach the lock, so that its frame would show up too early if
    // nothing held it back.
    std::this_thread::sleep_for(20ms);
    Sim().ReleaseHeld();
    EXPECT_EQ(clock.get(), 0u);
    EXPECT_EQ(level.get(), 0u);
    EXPECT_EQ(Commands(),
              (Frames{"03 FF 2F C1 00 00 00 01 FF FF", "03 FF 2F C0 00 00 00 01 FF FF",
                      "00 08 B8 80 04 10 02 01 01", "00 08 B8 81 06 10 02 01 02 02 FF 00"}));
}

// --- Log lines ---------------------------------------------------------------

struct LogCase {
    const char* label;
    std::function<DWORD(CDeviceManager&)> operation;
    // Comes last so that rows can leave it out. The MIDI rows name family 2, because family 8
    // refuses them before sending and would have no transport failure to log.
    DWORD family = 8;
};

TEST_F(DeviceManagerTest, TransportFailuresAreLoggedUnderTheOperationsLabel) {
    const LogCase cases[] = {
        {"CDeviceManager::GetLevel",
         [](CDeviceManager& u) {
             // The label need not match the method called: GetLineLevel and GetOut34Routing both
             // log as GetLevel, and the clock source read logs as GetFBSelector.
             LONG v = 0;
             return u.GetLineLevel(0, v);
         }},
        {"CDeviceManager::GetLevel",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetOut34Routing(v);
         }},
        {"CDeviceManager::SetFBLevel", [](CDeviceManager& u) { return u.SetGain(0, 0); }},
        {"CDeviceManager::GetFBSelector",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetClockSource(v);
         }},
        {"CDeviceManager::SetFBSelector", [](CDeviceManager& u) { return u.SetMicPreamp(1); }},
        {"CDeviceManager::SetMute", [](CDeviceManager& u) { return u.SetMute(0, 1); }},
        {"CDeviceManager::GetStreamState",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetStreamState(v, 0);
         }},
        {"CDeviceManager::SetStreamStateNotify",
         [](CDeviceManager& u) { return u.SetStreamStateNotify(0); }},
        {"CDeviceManager::SetStreamFormatNotiy",
         [](CDeviceManager& u) { return u.SetStreamFormatNotiy(); }},
        {"CDeviceManager::SetSyncStateNotify",
         [](CDeviceManager& u) { return u.SetSyncStateNotify(); }},
        {"CDeviceManager::GetSyncState",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetSyncState(v);
         }},
        {"CDeviceManager::GetStreamFormat",
         [](CDeviceManager& u) {
             DWORD k = 0, c = 0;
             return u.GetStreamFormat(k, c);
         }},
        {"CDeviceManager::StoreMixerSettings",
         [](CDeviceManager& u) { return u.StoreMixerSettings(); }},
        {"CDeviceManager::GetMidiRemoteChannel",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetMidiRemoteChannel(v);
         },
         2},
        {"CDeviceManager::SetMidiRemoteChannel",
         [](CDeviceManager& u) { return u.SetMidiRemoteChannel(1); }, 2},
        {"CDeviceManager::GetMidiControlForCntrlXX",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetMidiControlForCntrlXX(1, v);
         },
         2},
        {"CDeviceManager::SetMidiControlForCntrlXX",
         [](CDeviceManager& u) { return u.SetMidiControlForCntrlXX(1, 1); }, 2},
        {"CDeviceManager::GetDefaultRoutingForOutXX",
         [](CDeviceManager& u) {
             DWORD v = 0;
             return u.GetDefaultRoutingForOutXX(1, v);
         },
         2},
        {"CDeviceManager::SetDefaultRoutingForOutXX",
         [](CDeviceManager& u) { return u.SetDefaultRoutingForOutXX(1, 1); }, 2},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new unit for each row keeps the cache empty, so that a read must go out and can fail.
        auto unit = OpenUnit(c.family);
        Sim().FailRequests(kUnitId, IOCTL_FWA_FCP_REQUEST, ERROR_GEN_FAILURE);
        // Starts after the unit is open, so that lines written while opening aren't counted.
        LogLines log;
        EXPECT_EQ(c.operation(*unit), kFailed);
        const auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        // 1f is ERROR_GEN_FAILURE, which is 31, in hexadecimal.
        EXPECT_NE(lines[0].find(std::string("[") + c.label + "], SendFcpRequest failed(1f)"),
                  std::string::npos)
            << lines[0];
    }
}

TEST_F(DeviceManagerTest, SomeFailuresWriteNoLine) {
    auto unit = OpenUnit(8);
    LogLines log;
    DWORD value = 0;
    // Four faults for four calls. The request code is 0 because the last of them, GetFWVersion,
    // fails in a block read and not in a command.
    Sim().FailRequests(kUnitId, 0, ERROR_GEN_FAILURE, 4);
    EXPECT_EQ(unit->GetMute(0, value), kFailed);
    EXPECT_EQ(unit->SetLevelNotify(12), kFailed);
    EXPECT_EQ(unit->SetMuteNotify(12), kFailed);
    EXPECT_EQ(unit->GetFWVersion(value), kFailed);
    // A response that fails its test is not a transport failure.
    Sim().WrongResponseCode(kUnitId, 0x0A);
    EXPECT_EQ(unit->SetAnalogMono(1), kFailed);
    EXPECT_TRUE(log.Lines().empty());
}

} // namespace
} // namespace zk3x::server::testing
