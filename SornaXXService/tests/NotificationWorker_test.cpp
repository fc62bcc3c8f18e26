// The units' notification workers: decoding the queued frames, bringing the
// cache up to date, registering again, telling the clients, following an
// external clock, and stopping.
#include "SornaXXService/tests/ServiceAppTest.h"
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"

#include <gmock/gmock.h>

namespace zk3x::server::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

using Notification = CDeviceManager::Notification;

// --- decoding ---

struct DecodeCase {
    const char* name;
    DWORD family;
    std::vector<std::pair<int, BYTE>> bytes; // frame bytes that differ from 0
    // Kind 0 stands for a frame that was not recognised. The three bytes below are then not
    // compared.
    int kind;
    BYTE b0, b1, b2;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, TakesTheBytesOfItsKind) {
    const auto& c = GetParam();
    // Starts from zeros, so a case lists only the bytes that matter and any other byte the decoder
    // looks at reads as 0.
    BYTE frame[FCP_FRAME_SIZE] = {};
    for (const auto& [at, value] : c.bytes)
        frame[at] = value;
    const Notification n = CDeviceManager::DecodeNotification(c.family, frame);
    EXPECT_EQ(n.kind, c.kind);
    if (c.kind != 0) {
        EXPECT_EQ(n.b0, c.b0);
        EXPECT_EQ(n.b1, c.b1);
        EXPECT_EQ(n.b2, c.b2);
    }
}

// For opcode B8 byte 9, the data length, picks the kind: 1 is a mute, 2 a level, and 0, as in a
// selector frame, gives kind 0. The Level case thus yields F6 and 80 from bytes 10 and 11 and the
// channel from byte 7. A format frame is read by family: 8 and 1 take bytes 3 and 14, the rack
// family 3 takes bytes 9 and 12, and family 4 gets kind 5 with zeros.
const DecodeCase kDecodeCases[] = {
    {"StreamState",
     8,
     {{0, 0x0D}, {1, 0xFF}, {4, 0x07}, {5, 0xF5}, {8, 0x01}, {9, 0x01}},
     2,
     0x01,
     0x01,
     0},
    {"SyncState",
     8,
     {{0, 0x0D}, {1, 0xFF}, {3, 1}, {4, 2}, {5, 3}, {6, 0x21}, {7, 0x05}},
     7,
     5,
     0,
     0},
    {"OtherVendorCommand", 8, {{0, 0x0D}, {1, 0xFF}, {6, 0x23}, {7, 0x05}}, 0, 0, 0, 0},
    {"UnitFormat", 8, {{2, 0x2F}, {3, 0xC0}, {9, 0x90}, {12, 0x05}, {14, 0x40}}, 5, 0xC0, 0x40, 0},
    {"UnitFormatSorna12", 1, {{2, 0x2F}, {3, 0xC1}, {14, 0x30}}, 5, 0xC1, 0x30, 0},
    {"RackFormat", 3, {{2, 0x2F}, {3, 0xC0}, {9, 0x90}, {12, 0x05}, {14, 0x40}}, 5, 0x90, 0x05, 0},
    {"FormatWithoutFamily", 4, {{2, 0x2F}, {3, 0xC0}, {9, 0x90}, {14, 0x40}}, 5, 0, 0, 0},
    {"Power", 8, {{2, 0xB2}, {3, 0x70}}, 1, 0x70, 0, 0},
    {"Mute", 8, {{2, 0xB8}, {3, 0x81}, {7, 3}, {8, 1}, {9, 1}, {10, 0x70}}, 4, 0x70, 3, 0},
    {"Level",
     8,
     {{2, 0xB8}, {3, 0x81}, {7, 0}, {8, 2}, {9, 2}, {10, 0xF6}, {11, 0x80}},
     3,
     0xF6,
     0x80,
     0},
    {"LevelOfChannel4", 5, {{2, 0xB8}, {7, 4}, {9, 2}, {10, 0xEC}}, 3, 0xEC, 0, 4},
    {"SelectorHasNoLength", 8, {{2, 0xB8}, {3, 0x80}, {7, 1}, {8, 1}}, 0, 0, 0, 0},
    {"OtherOpcode", 8, {{2, 0x18}, {9, 2}}, 0, 0, 0, 0},
};

// Uses each case's name as the test's name, so the names must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Frames, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the worker against the simulated units ---

class NotificationWorkerTest : public ServiceAppTest {
protected:
    // Frames the unit sent on its own, and the commands that came after the last one.
    static std::vector<std::string> Unsolicited() {
        std::vector<std::string> frames;
        for (const auto& entry : Sim().Log())
            if (entry.kind == devices::sim::LogKind::Unsolicited)
                frames.push_back(entry.text);
        return frames;
    }
    // Starts over at each frame the unit sent, so what is left is the worker's reaction to the
    // last one. The result is empty until the worker has sent something, which is why some tests
    // poll it.
    static std::vector<std::string> CommandsAfterLastUnsolicited() {
        std::vector<std::string> frames;
        for (const auto& entry : Sim().Log()) {
            if (entry.kind == devices::sim::LogKind::Unsolicited)
                frames.clear();
            else if (entry.kind == devices::sim::LogKind::Command)
                frames.push_back(entry.text);
        }
        return frames;
    }

    // Brings up one unit with its worker running, then clears the log and the sleeps so that the
    // start's own traffic doesn't count. The unit gets handle 1, which the notes carry as their
    // second field.
    void StartOne(const char* model) {
        ASSERT_EQ(StartWith(std::string(model) + ":" + kUnitId), 1u);
        ASSERT_EQ(app_->GetNumDevices(), 1u);
        Sim().ClearLog();
        clock_.ClearSleeps();
    }
};

// An AV/C notify command is used up by the change it reports, so the worker has to send it again
// to hear of the next one. A note holds the kind, the unit's handle and a value, here the stream's
// state.
TEST_F(NotificationWorkerTest, AZk32StreamStateIsRegisteredAgainAndSent) {
    StartOne("zk32");
    ASSERT_TRUE(Sim().SetStreamState(kUnitId, 1, 0));
    ASSERT_TRUE(WaitForNotes(1));
    ASSERT_TRUE(Sim().SetStreamState(kUnitId, 1, 1));
    ASSERT_TRUE(WaitForNotes(2));
    EXPECT_THAT(Notes(), ElementsAre(Note{2, 1, 0}, Note{2, 1, 1}));
    EXPECT_EQ(Unsolicited().back(), "0D FF 00 00 07 F5 00 00 01 01");
    // The command is logged from the worker's thread, so the test polls for it instead of relying
    // on the note having arrived.
    EXPECT_TRUE(Eventually([] { return !CommandsAfterLastUnsolicited().empty(); }));
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 FF 00 00 07 F5 00 00 01"));
}

// For selector 8 the state is combined with 0x10000000, so state 1 is sent as 0x10000001. Selector
// 4 sends the bare state. Each is registered again under its own selector.
TEST_F(NotificationWorkerTest, AKestoMarksItsEightChannelStreamWithBit28) {
    StartOne("kesto");
    ASSERT_TRUE(Sim().SetStreamState(kUnitId, 8, 0));
    ASSERT_TRUE(WaitForNotes(1));
    ASSERT_TRUE(Sim().SetStreamState(kUnitId, 8, 1));
    ASSERT_TRUE(WaitForNotes(2));
    EXPECT_EQ(Unsolicited().back(), "0D FF 00 00 07 F5 00 00 08 01");
    EXPECT_TRUE(Eventually([] { return !CommandsAfterLastUnsolicited().empty(); }));
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 FF 00 00 07 F5 00 00 08"));

    ASSERT_TRUE(Sim().SetStreamState(kUnitId, 4, 0));
    ASSERT_TRUE(WaitForNotes(3));
    EXPECT_THAT(Notes(),
                ElementsAre(Note{2, 1, 0x10000000}, Note{2, 1, 0x10000001}, Note{2, 1, 0}));
    EXPECT_TRUE(Eventually([] { return !CommandsAfterLastUnsolicited().empty(); }));
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 FF 00 00 07 F5 00 00 04"));
}

TEST_F(NotificationWorkerTest, AKestoStreamOfAnotherSelectorIsSentAsZeroWithoutRegistering) {
    auto unit = OpenUnit(3);
    unit->handle = 2;
    // The state is the first byte after the kind and the selector the second. Selector 1 is
    // neither 4 nor 8, so the state 5 is dropped and the clients get 0. The call runs on the
    // test's own thread, so nothing has to be waited for.
    unit->HandleNotification({2, 0x05, 0x01, 0});
    EXPECT_THAT(Notes(), ElementsAre(Note{2, 2, 0}));
    EXPECT_THAT(Commands(), IsEmpty());
    // The state is sign-extended.
    unit->HandleNotification({2, 0xFE, 0x04, 0});
    EXPECT_EQ(Notes().back(), (Note{2, 2, 0xFFFFFFFE}));
}

TEST_F(NotificationWorkerTest, AMasterOutputLevelUpdatesLine16) {
    StartOne("zk32");
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 16, -10));
    ASSERT_TRUE(WaitForNotes(1));
    EXPECT_THAT(Notes(), ElementsAre(Note{3, 1, 0}));
    EXPECT_EQ(Unsolicited().back(), "0D 08 B8 81 01 10 02 00 02 02 F6 00");
    // The worker registers again before it reads the level with the 01 command. A change between
    // the two is then still reported; in the reverse order it could be missed.
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 08 B8 81 01 10 02 00 02 02 00 00",
                                                            "01 08 B8 81 01 10 02 00 02 02 00 00"));
    LONG level = 0;
    Sim().ClearLog();
    EXPECT_EQ(Unit(1).GetLineLevel(16, level), 0u);
    EXPECT_EQ(level, -10);
    EXPECT_THAT(Commands(), IsEmpty()); // answered from the cache
}

// Handles the events without a worker, on a unit whose cache was never filled. An event updates
// the value only; it doesn't make an invalid entry valid.
TEST_F(NotificationWorkerTest, OutputEventsLeaveTheValidFlagsAlone) {
    auto unit = OpenUnit(8);
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 13, -4));
    unit->HandleNotification({3, 0x00, 0x00, 2}); // the frame's level is not taken
    unit->HandleNotification({4, 0x70, 3, 0});
    EXPECT_THAT(Commands(), ElementsAre("03 08 B8 81 01 10 02 02 02 02 00 00",
                                        "01 08 B8 81 01 10 02 02 02 02 00 00",
                                        "03 08 B8 81 01 10 02 03 01 01 00"));
    auto& level = unit->valueCache[CDeviceManager::kLevelBase + 13];
    EXPECT_FALSE(level.IsValid());
    EXPECT_EQ(static_cast<LONG>(level.value.load()), -4);
    auto& mute = unit->valueCache[CDeviceManager::kMuteBase + 14];
    EXPECT_FALSE(mute.IsValid());
    EXPECT_EQ(mute.value, 1u);
    EXPECT_THAT(Notes(), ElementsAre(Note{3, 0, 0}, Note{4, 0, 0}));

    // A failed level read leaves the cache; the clients are still told.
    Sim().FailRequests(kUnitId, devices::fwa::kFcpRequest, ERROR_GEN_FAILURE, 2);
    // The two failures cover both commands of a level event, the registration and the read, so no
    // new level arrives and the -4 stays.
    unit->HandleNotification({3, 0x00, 0x00, 2});
    EXPECT_EQ(static_cast<LONG>(level.value.load()), -4);
    EXPECT_EQ(Notes().size(), 3u);
}

TEST_F(NotificationWorkerTest, AnOutputMuteIsCachedAndRegisteredAgain) {
    StartOne("zk32");
    ASSERT_TRUE(Sim().PanelMute(kUnitId, 12, true));
    ASSERT_TRUE(WaitForNotes(1));
    EXPECT_THAT(Notes(), ElementsAre(Note{4, 1, 0}));
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 08 B8 81 01 10 02 01 01 01 00"));
    DWORD mute = 0;
    EXPECT_EQ(Unit(1).GetMute(12, mute), 0u);
    EXPECT_EQ(mute, 1u);
}

TEST_F(NotificationWorkerTest, LevelsOfASorna12AreIgnored) {
    StartOne("sorna12");
    ASSERT_EQ(Unit(1).SetLevelNotify(10), 0u);
    // The volume is given in steps of 1/256, so -10 * 256 is 0xF600 and travels as F6 00.
    ASSERT_TRUE(Sim().PanelVolume(kUnitId, 1, 0, -10 * 256));
    // The sync state comes after it and shows that the level was handled.
    ASSERT_TRUE(Sim().SetSync(kUnitId, 0));
    ASSERT_TRUE(WaitForNotes(1));
    // The level frame did arrive, as the two unsolicited frames below show, but no note of kind 3
    // came from it.
    EXPECT_THAT(Notes(), ElementsAre(Note{7, 1, 0}));
    const auto frames = Unsolicited();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], "0D 08 B8 81 01 10 02 00 02 02 F6 00");
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 FF 00 01 02 03 21 FF"));
}

TEST_F(NotificationWorkerTest, AnExternalClocksNewRateIsFollowedAfterASecond) {
    StartOne("zk32");
    // The driver at 44100 first: the unit on its internal clock follows it.
    ASSERT_TRUE(app_->staticDevice.SetSampleRate(44100));
    ASSERT_TRUE(WaitForNotes(1));
    EXPECT_THAT(Notes(), ElementsAre(Note{5, 1, 44100})); // internal clock: not followed
    ClearNotes();
    Sim().ClearLog();
    clock_.ClearSleeps();

    // On its external clock at 48000 the unit reports format code 0x40.
    ASSERT_EQ(Unit(1).SetClockSource(1), 0u);
    ASSERT_TRUE(WaitForNotes(2));
    // Following the clock adds a note with handle 0 ahead of the unit's own note.
    EXPECT_THAT(Notes(), ElementsAre(Note{5, 0, 48000}, Note{5, 1, 48000}));
    const auto frame = Unsolicited().back();
    EXPECT_EQ(frame.substr(0, 12), "0D FF 2F C0 ");
    // Each byte takes three characters in the text, two digits and a space, so byte 14 starts at
    // character 42.
    EXPECT_EQ(frame.substr(14 * 3, 2), "40");
    EXPECT_THAT(clock_.Sleeps(), ElementsAre(1000ms));
    // Streaming is halted around the change of rate. The matcher checks only that the three
    // requests were made, not their order.
    EXPECT_THAT(Requests(), ::testing::IsSupersetOf(
                                {"HALT_STREAMING", "SET_SAMPLE_RATE 48000", "RESUME_STREAMING"}));
    EXPECT_EQ(Sim().Driver().sampleRate, 48000u);
    EXPECT_EQ(app_->staticDevice.currentRate, 48000u);
    EXPECT_TRUE(app_->staticDevice.reconfigured);
    EXPECT_THAT(SettingsValues("Settings"), IsEmpty()); // nothing saved
}

struct FormatCase {
    const char* name;
    DWORD family;
    // Handed to HandleNotification as the first two bytes after the kind, in the form
    // DecodeNotification gives them for the family.
    BYTE kind, code;
    bool sent;
    DWORD rate;
};

class FormatRateTest : public NotificationWorkerTest,
                       public ::testing::WithParamInterface<FormatCase> {};

// The unit's format can't be read again, so the frame's bytes stand.
TEST_P(FormatRateTest, TheFramesFormatGivesTheRate) {
    const auto& c = GetParam();
    auto unit = OpenUnit(c.family);
    unit->handle = 3;
    // Families 0 and 4 have no format to ask for, so they go straight to the frame's bytes without
    // a pause.
    const bool asks = c.family != 0 && c.family != 4;
    // Five failures cover five attempts with four pauses of 600 ms between them. With fewer
    // failures a later attempt would succeed, and the unit's real format would replace the bytes
    // under test.
    Sim().FailRequests(kUnitId, devices::fwa::kFcpRequest, ERROR_GEN_FAILURE, 5);
    unit->HandleNotification({5, c.kind, c.code, 0});
    if (c.sent)
        EXPECT_THAT(Notes(), ElementsAre(Note{5, 3, c.rate}));
    else
        EXPECT_THAT(Notes(), IsEmpty());
    if (asks) {
        EXPECT_THAT(clock_.Sleeps(), ElementsAre(600ms, 600ms, 600ms, 600ms));
        EXPECT_TRUE(Logged("CDeviceManager::GetStreamFormat", "SendFcpRequest failed(1f)"));
    } else {
        EXPECT_THAT(clock_.Sleeps(), IsEmpty());
    }
}

// With kind C0 the upper half of the code gives the rate, so 0x40 and 0x4F both mean 48000.
// Families 8 and 1 send nothing for another kind, while a rack unit still sends its note, with
// rate 0 when the kind gives none.
const FormatCase kFormatCases[] = {
    {"Zk32At48000", 8, 0xC0, 0x40, true, 48000},
    {"Zk32HighNibbleOnly", 8, 0xC0, 0x4F, true, 48000},
    {"Zk32WithoutUnitFormatSendsNothing", 8, 0xC1, 0x40, false, 0},
    {"Sorna12WithoutUnitFormatSendsNothing", 1, 0x00, 0x30, false, 0},
    {"RackKindOneHasNoRate", 2, 0x01, 0x05, true, 0},
    {"RackAt96000", 3, 0x90, 0x05, true, 96000},
    {"NoFamilySendsNothing", 0, 0xC0, 0x40, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Families, FormatRateTest, ::testing::ValuesIn(kFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NotificationWorkerTest, AFormatReadAgainReplacesTheFramesBytes) {
    auto unit = OpenUnit(8);
    // Puts the external clock into the cache without a command, which makes the handler follow the
    // rate it reads.
    unit->clockSource.Set(1);
    // The unit runs at 48000; the frame's code 0x50 (96000) is stale.
    unit->HandleNotification({5, 0xC0, 0x50, 0});
    // Both notes carry 0, the first from following the clock and the second because this unit was
    // never given a handle. A rate of 96000 here would mean the stale code had been used.
    EXPECT_THAT(Notes(), ElementsAre(Note{5, 0, 48000}, Note{5, 0, 48000}));
    // The first command reads the current format. The other two register for both format reports
    // again, C1 before C0.
    EXPECT_THAT(Commands(),
                ElementsAre("01 FF 2F C0 00 00 00 01 FF FF", "03 FF 2F C1 00 00 00 01 FF FF",
                            "03 FF 2F C0 00 00 00 01 FF FF"));
    EXPECT_THAT(clock_.Sleeps(), ElementsAre(1000ms));
}

// A sync state needs no read after it: the value in the note comes from the frame, and a single
// command registers again.
TEST_F(NotificationWorkerTest, ASyncStateIsRegisteredAgainAndSent) {
    StartOne("zk31");
    ASSERT_TRUE(Sim().SetSync(kUnitId, 0));
    ASSERT_TRUE(WaitForNotes(1));
    EXPECT_THAT(Notes(), ElementsAre(Note{7, 1, 0}));
    EXPECT_TRUE(Eventually([] { return !CommandsAfterLastUnsolicited().empty(); }));
    EXPECT_THAT(CommandsAfterLastUnsolicited(), ElementsAre("03 FF 00 01 02 03 21 FF"));
}

// --- draining and stopping ---

class WorkerLifeTest : public NotificationWorkerTest {
protected:
    // Two frames queued before any worker runs: one the worker can't decode
    // (a selector carries no control data length) and an output level behind it.
    std::unique_ptr<CDeviceManager> UnitWithTwoQueuedFrames() {
        auto unit = OpenUnit(8);
        {
            // The request and response buffers belong to the unit and are shared by its commands,
            // so the lock is held from filling the request until the answer is in. The inner block
            // releases it before SetLevelNotify is called.
            CFwaCtrl::LockGuard guard(unit->UnitLock());
            const BYTE notify[] = {0x03, 0x08, 0xB8, 0x80, 0x05, 0x10, 0x02, 0x00, 0x01};
            std::copy(std::begin(notify), std::end(notify), unit->request.frame);
            unit->request.length = sizeof notify;
            unit->request.timeout = FCP_REQUEST_TIMEOUT;
            EXPECT_EQ(unit->SendFcpRequest(unit->request, unit->response), 0u);
        }
        EXPECT_EQ(unit->SetLevelNotify(12), 0u);
        EXPECT_TRUE(Sim().PanelSelector(kUnitId, 5, 1));
        EXPECT_TRUE(Sim().PanelLevel(kUnitId, 12, -6));
        // Confirms the starting point the tests below rely on: the selector frame is first, the
        // level frame behind it, and nothing has taken either.
        EXPECT_EQ(Sim().QueuedNotifications(kUnitId), 2u);
        // Both events are auto-reset and start unsignalled. One that is set before the worker
        // waits stays set until a wait takes it, so a stop can be given before the thread starts.
        unit->notifyEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        unit->stopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        return unit;
    }
    // The thread gets a plain pointer to the unit, so the unit has to outlive it. The handle is
    // kept in the unit, where the tests wait on it.
    static void StartWorker(CDeviceManager& unit) {
        unit.worker =
            CreateThread(nullptr, 0, &CDeviceManager::NotificationWorker, &unit, 0, nullptr);
        ASSERT_NE(unit.worker, nullptr);
    }
};

TEST_F(WorkerLifeTest, AnUndecodableFrameEndsTheDrainAndAStopEndsTheWorker) {
    auto unit = UnitWithTwoQueuedFrames();
    StartWorker(*unit);
    // Setting the event makes the driver signal the queue at once.
    ASSERT_TRUE(Eventually([] { return Sim().QueuedNotifications(kUnitId) <= 1; }));
    ASSERT_TRUE(SetEvent(unit->stopEvent));
    ASSERT_EQ(WaitForSingleObject(unit->worker, INFINITE), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(unit->worker, &exitCode));
    EXPECT_EQ(exitCode, 1u);
    // The level frame is still queued: kind 0 ends the drain just as an empty queue would, and the
    // worker goes back to waiting.
    EXPECT_EQ(Sim().QueuedNotifications(kUnitId), 1u);
    EXPECT_THAT(Notes(), IsEmpty());

    Sim().ClearLog();
    unit.reset();
    // With the worker already ended, destroying the unit only takes its event back from the
    // driver.
    EXPECT_THAT(Requests(), ElementsAre("CLEAR_NOTIFY_EVENT"));
}

TEST_F(WorkerLifeTest, AStopWinsOverQueuedFrames) {
    auto unit = UnitWithTwoQueuedFrames();
    // Set before the thread exists, so the worker finds the stop and the queued frames together
    // and must take the stop first. Otherwise a frame would be gone from the queue.
    ASSERT_TRUE(SetEvent(unit->stopEvent));
    StartWorker(*unit);
    ASSERT_EQ(WaitForSingleObject(unit->worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Sim().QueuedNotifications(kUnitId), 2u);
    EXPECT_THAT(Notes(), IsEmpty());
}

TEST_F(WorkerLifeTest, AWorkerThatCantRegisterItsEventEnds) {
    auto unit = UnitWithTwoQueuedFrames();
    Sim().FailRequests(kUnitId, devices::fwa::kSetNotifyEvent, ERROR_GEN_FAILURE, 1);
    StartWorker(*unit);
    // Nobody sets the stop event here, so this wait returns only because the worker ends by itself
    // when the driver refuses its event.
    ASSERT_EQ(WaitForSingleObject(unit->worker, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(Sim().QueuedNotifications(kUnitId), 2u);
}

TEST_F(NotificationWorkerTest, DestroyingARunningUnitStopsItsWorkerFirst) {
    StartOne("zk32");
    // Only shows that a worker is running. The handle must not be used after DeleteAllDevices,
    // which closes it.
    HANDLE worker = Unit(1).worker;
    ASSERT_NE(worker, nullptr);
    app_->DeleteAllDevices();
    // The worker had ended before its handle was closed.
    EXPECT_THAT(Requests(), ElementsAre("CLEAR_NOTIFY_EVENT"));
}

} // namespace
} // namespace zk3x::server::testing
