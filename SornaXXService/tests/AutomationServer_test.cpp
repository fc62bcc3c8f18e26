// The automation interface through its socket: members by DISPID with their
// types, handles of no unit, failure lines, the sample-rate members,
// Terminate and the notifications.
#include "SornaXXService/FwaIoctl.h"
#include "SornaXXService/tests/AutomationServerTest.h"
#include "platform/base/win_errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace zk3x::server::testing {
namespace {

using automation::DispatchError;
using automation::InvokeKind;
using automation::Variant;
using automation::VarType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;
namespace id = sfw::Dispid;

constexpr DWORD kLevelLine0 = 0;

// The put leaves -20 in the unit's cache, so the get is answered without a frame to the unit.
// InvokeHelper hands back the Variant itself, which lets the test look at the type that came over
// the socket.
TEST_F(AutomationServerTest, CachedLevelIsReadWithoutACommandAndTravelsAsSignedI4) {
    StartServer();
    Client& c = Connect();
    c.driver.SetProperty(id::Level, 1u, kLevelLine0, std::int32_t{-20});
    // Drops the frame that the put sent; otherwise the check for no commands would find it.
    Sim().ClearLog();

    Variant args[] = {Variant::FromUI4(1), Variant::FromUI4(kLevelLine0)};
    const Variant level =
        c.driver.InvokeHelper(id::Level, InvokeKind::PropertyGet, VarType::I4, args);
    EXPECT_EQ(level.Type(), VarType::I4);
    EXPECT_EQ(level.AsI4(), -20);
    EXPECT_THAT(CommandsOf(kUnitId), IsEmpty());
}

TEST_F(AutomationServerTest, PairFlagWriteOnTheRightLineSendsNothingAndReadsBack) {
    StartServer();
    Client& c = Connect();
    c.driver.SetProperty(id::Level, 1u, 1u | sfw::kPairFlag, std::int32_t{-7});
    EXPECT_EQ(c.driver.GetProperty<std::int32_t>(id::Level, 1u, 1u), -7);
    EXPECT_THAT(CommandsOf(kUnitId), IsEmpty());
}

// The list holds one unit, so 1 is the one valid handle. The gets complete with a fixed value, all
// ones for the family and the stream format and zero for the others, and the puts complete without
// reaching the unit.
TEST_F(AutomationServerTest, HandleOfNoUnitGivesTheMembersValueAndOnlyGetFamilyIdLogs) {
    StartServer();
    Client& c = Connect();
    auto& d = c.driver;
    for (std::uint32_t h : {0u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(d.Call<std::uint32_t>(id::GetFamilyID, h), 0xFFFFFFFFu);
        EXPECT_EQ(d.Call<std::uint32_t>(id::GetStreamformat, h), 0xFFFFFFFFu);
        EXPECT_EQ(d.GetProperty<std::int32_t>(id::Level, h, 0u), 0);
        EXPECT_EQ(d.GetProperty<std::int8_t>(id::Mute, h, 0u), 0);
        EXPECT_EQ(d.GetProperty<std::uint32_t>(id::ClockSource, h), 0u);
        EXPECT_EQ(d.Call<std::uint32_t>(id::GetFWVersion, h), 0u);
        EXPECT_EQ(d.Call<std::int8_t>(id::GetSyncState, h), 0);
        EXPECT_EQ(d.Call<std::uint32_t>(id::GetMicADATMode, h), 0u);
        // GetHandle takes a list index, not a handle. Index 5 is past the one-unit list and gives
        // 0, which is no unit's handle.
        EXPECT_EQ(d.Call<std::uint32_t>(id::GetHandle, 5u), 0u);
        d.SetProperty(id::Level, h, 0u, std::int32_t{-5});
        d.SetProperty(id::Mute, h, 0u, std::int8_t{1});
        d.Call(id::StoreMixerSettings, h);
    }
    EXPECT_THAT(CommandsOf(kUnitId), IsEmpty());
    // Three handles with one GetFamilyID call each make three lines; a line from another member of
    // the document class fails the text check.
    std::size_t invalidHandle = 0;
    for (const auto& line : LogLines()) {
        if (line.find("[CSornaFWServiceDoc::") == std::string::npos)
            continue;
        EXPECT_THAT(line, HasSubstr("[CSornaFWServiceDoc::GetFamilyID], Invalid Handle"));
        ++invalidHandle;
    }
    EXPECT_EQ(invalidHandle, 3u);
}

// One member call made while the unit fails its requests: what to invoke, the result the client
// must still get, and the log line it must leave.
struct FailureCase {
    const char* name;
    DISPID dispid;
    InvokeKind kind;
    std::vector<Variant> args;
    VarType result;
    std::uint32_t expected; // the result's bits
    const char* label;
    const char* message;
};

TEST_F(AutomationServerTest, FailedDeviceOperationWritesItsLineAndCompletesWithItsValue) {
    StartServer();
    Client& c = Connect();
    const auto U = Variant::FromUI4;
    // The expected text can't be derived from the member's name: GetStreamState2 logs under
    // GetStreamstate, and the level put writes Set Level with a space. The number in brackets is 1
    // except for the firmware version, with 0, and the MIDI channel, with ffffffff.
    const FailureCase cases[] = {
        {"sync",
         id::GetSyncState,
         InvokeKind::Method,
         {U(1)},
         VarType::I1,
         0,
         "CSornaFWServiceDoc::GetSyncState",
         "GetSyncState failed(1)"},
        {"stream",
         id::GetStreamstate,
         InvokeKind::Method,
         {U(1)},
         VarType::I1,
         0,
         "CSornaFWServiceDoc::GetStreamstate",
         "GetStreamstate failed(1)"},
        {"stream2",
         id::GetStreamState2,
         InvokeKind::Method,
         {U(1), U(0)},
         VarType::I1,
         0,
         "CSornaFWServiceDoc::GetStreamstate",
         "GetStreamstate failed(1)"},
        {"format",
         id::GetStreamformat,
         InvokeKind::Method,
         {U(1)},
         VarType::UI4,
         0xFFFFFFFF,
         "CSornaFWServiceDoc::GetStreamformat",
         "GetStreamformat failed(1)"},
        {"firmware",
         id::GetFWVersion,
         InvokeKind::Method,
         {U(1)},
         VarType::UI4,
         0,
         "CSornaFWServiceDoc::GetFWVersion",
         "GetFWVersion failed(0)"},
        {"midi",
         id::MidiRemoteChannel,
         InvokeKind::PropertyGet,
         {U(1)},
         VarType::I1,
         0,
         "CSornaFWServiceDoc::GetMidiRemoteChannel",
         "GetMidiRemoteChannel failed(ffffffff)"},
        {"level put",
         id::Level,
         InvokeKind::PropertyPut,
         {U(1), U(0), Variant::FromI4(-31)},
         VarType::Empty,
         0,
         "CSornaFWServiceDoc::SetLevel",
         "Set Level failed(1)"},
        {"mute put",
         id::Mute,
         InvokeKind::PropertyPut,
         {U(1), U(2), Variant::FromI1(1)},
         VarType::Empty,
         0,
         "CSornaFWServiceDoc::SetMute",
         "SetMute failed(1)"},
        {"source put",
         id::SourceForOutXX,
         InvokeKind::PropertyPut,
         {U(1), U(0), U(4)},
         VarType::Empty,
         0,
         "CSornaFWServiceDoc::SetSourceForOutXX",
         "SetSourceForOutXX failed(1)"},
    };
    for (const auto& fc : cases) {
        SCOPED_TRACE(fc.name);
        // A request code of 0 matches the firmware version's block read as well as the command
        // frames. The 20 failures are a supply, not an expected count; ClearFaults drops what is
        // left before the next row.
        Sim().FailRequests(kUnitId, 0, ERROR_GEN_FAILURE, 20);
        std::vector<Variant> args = fc.args;
        const Variant result = c.driver.InvokeHelper(fc.dispid, fc.kind, fc.result, args);
        Sim().ClearFaults();
        EXPECT_EQ(result.Bits(), fc.expected);
        EXPECT_TRUE(Logged(fc.label, fc.message));
    }
}

// A failed read is followed by a wait of one second, even the fifth, so five failures cost five
// waits and give 0. Two failures cost two waits, and the third try brings 48000.
TEST_F(AutomationServerTest, SampleRateReadTriesFiveTimesWaitingASecondAfterEachFailure) {
    StartServer();
    Client& c = Connect();
    clock_.ClearSleeps();
    Sim().FailRequests("static", IOCTL_FWA_GET_SAMPLE_RATE, ERROR_GEN_FAILURE, 5);
    EXPECT_EQ(c.driver.GetProperty<std::uint32_t>(id::SampleRate), 0u);
    EXPECT_EQ(clock_.SleepCount(1000ms), 5u);

    clock_.ClearSleeps();
    Sim().FailRequests("static", IOCTL_FWA_GET_SAMPLE_RATE, ERROR_GEN_FAILURE, 2);
    EXPECT_EQ(c.driver.GetProperty<std::uint32_t>(id::SampleRate), 48000u);
    EXPECT_EQ(clock_.SleepCount(1000ms), 2u);
}

// The driver already runs at 48000, so the first put must leave no request in the static device's
// log. That also lets the second check name the whole list without clearing the log in between.
TEST_F(AutomationServerTest, SampleRatePutChangesTheDriverOnlyForAnotherRate) {
    StartServer();
    Client& c = Connect();
    c.driver.SetProperty(id::SampleRate, 48000u);
    EXPECT_THAT(StaticRequests(), IsEmpty());

    c.driver.SetProperty(id::SampleRate, 96000u);
    EXPECT_THAT(StaticRequests(),
                ElementsAre("HALT_STREAMING", "SET_SAMPLE_RATE 96000", "RESUME_STREAMING"));
    EXPECT_EQ(SettingsValues("Settings")["CurrentSamplerate"], 96000u);
}

// Unlike a put of the same rate, forcing 48000 over 48000 runs the whole halt, set and resume
// sequence and then sets up the unit again.
TEST_F(AutomationServerTest, ForceSampleRateWithTheCurrentRateResynchronisesWithTheLiveValues) {
    StartServer();
    Client& c = Connect();
    // A change since the last store: it must survive the re-synchronisation.
    c.driver.SetProperty(id::Level, 1u, kLevelLine0, std::int32_t{-33});
    // Removes the put's own frame, which is identical to the one looked for below; without this
    // the check could pass with nothing sent again.
    Sim().ClearLog();

    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::ForceSampleRate, 48000u), 0u);
    EXPECT_THAT(StaticRequests(),
                ElementsAre("HALT_STREAMING", "SET_SAMPLE_RATE 48000", "RESUME_STREAMING"));
    EXPECT_EQ(SettingsValues("Settings")["CurrentSamplerate"], 48000u);
    // In the frame looked for, DF is -33 as a signed byte: 256 - 33 = 223 = 0xDF.
    const auto commands = CommandsOf(kUnitId);
    // The notifications are registered again and the settings sent again,
    // line 0 (block 6, channel 1) with the level set since the last store.
    EXPECT_THAT(commands, Contains("00 08 B8 81 06 10 02 01 02 02 DF 00"));
    EXPECT_GT(commands.size(), 5u);
    EXPECT_EQ(c.driver.GetProperty<std::int32_t>(id::Level, 1u, kLevelLine0), -33);
}

TEST_F(AutomationServerTest, TerminateTellsEveryRegisteredClientBeforeTheLoopEnds) {
    StartServer();
    Client& a = Connect();
    Client& b = Connect();
    Client& silent = Connect();
    a.Register();
    b.Register();

    // This thread doesn't pump messages between the call and the two checks, so the notes must
    // come in as sent messages, served while the call waits for its answer.
    a.driver.Call(id::Terminate);
    // Both were told while the call was being served, before its answer.
    EXPECT_THAT(a.notes, ElementsAre(Note{0, 0, 4}));
    EXPECT_THAT(b.notes, ElementsAre(Note{0, 0, 4}));
    EXPECT_TRUE(PumpUntil([&] { return LoopEnded(); }));
    EXPECT_THAT(silent.notes, IsEmpty());
}

TEST_F(AutomationServerTest, ChannelStatusReadsZeroAlsoAfterAPut) {
    StartServer();
    Client& c = Connect();
    c.driver.SetProperty(id::ChannelStatus, 5u);
    EXPECT_EQ(c.driver.GetProperty<std::uint32_t>(id::ChannelStatus), 0u);
}

// A note tells what changed on which unit, not the new value: the level moves to -10, yet the note
// is kind 3, device 1, value 0.
TEST_F(AutomationServerTest, UnitNotificationsReachRegisteredClientsInCreationOrderOnly) {
    StartServer();
    Client& a = Connect();
    Client& never = Connect();
    Client& b = Connect();
    b.Register();
    a.Register();
    ASSERT_TRUE(Sim().PanelLevel(kUnitId, 12, -10));
    EXPECT_TRUE(PumpUntil([&] { return !a.notes.empty() && !b.notes.empty(); }));
    EXPECT_THAT(a.notes, ElementsAre(Note{3, 1, 0}));
    EXPECT_THAT(b.notes, ElementsAre(Note{3, 1, 0}));

    // A handle of 0 stops them again.
    a.driver.Call<std::uint32_t>(id::SetNotificationHandle, 0u);
    ASSERT_TRUE(Sim().PanelMute(kUnitId, 12, true));
    // Waits on b, which is still registered, so that the absence of a second note at a is checked
    // after the mute has been announced.
    EXPECT_TRUE(PumpUntil([&] { return b.notes.size() == 2; }));
    EXPECT_EQ(b.notes.back().kind, 4u);
    EXPECT_EQ(a.notes.size(), 1u);
    EXPECT_THAT(never.notes, IsEmpty());
}

TEST_F(AutomationServerTest, StreamformatReadsTheRateAsTheWorkerDoes) {
    StartServer();
    Client& c = Connect();
    // A unit at 48000 Hz answers with the code byte 0x40.
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetStreamformat, 1u), 48000u);

    // Families 8, 1 and 5 need kind 0x90 and carry the rate code in the upper four bits, as 0x40
    // for code 4 and 48000 Hz. Families 2 and 3 need kind 0 and give the code itself. Another kind
    // or an unknown code gives 0.
    struct Row {
        DWORD family, kind, code, rate;
    };
    for (const Row& r : {Row{8, 0x90, 0x40, 48000}, Row{1, 0x90, 0x30, 44100},
                         Row{5, 0x90, 0x50, 96000}, Row{8, 1, 0x40, 0}, Row{8, 0x90, 0xF0, 0},
                         Row{2, 0, 4, 48000}, Row{3, 0, 5, 96000}, Row{2, 1, 4, 0}}) {
        SCOPED_TRACE(r.family);
        EXPECT_EQ(CSornaFWServiceDoc::StreamFormatRate(r.family, r.kind, r.code), r.rate);
    }
}

TEST_F(AutomationServerTest, AsioBufferSettingsComeBackAsOutputsAndStayOnFailure) {
    StartServer();
    Client& c = Connect();
    std::uint32_t step = 77, size = 77, samples = 77;
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetASIOBufferSettings, &step, &size, &samples), 0u);
    const auto driver = Sim().Driver();
    EXPECT_EQ(step, driver.stepSize);
    EXPECT_EQ(size, driver.bufferMicroseconds);
    EXPECT_EQ(samples, driver.bufferSamples);

    step = size = samples = 77;
    // On failure the result is all ones and the caller's variables keep what they held: three
    // marks of 77 add up to 231.
    Sim().FailRequests("static", 0, ERROR_GEN_FAILURE, 5);
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetASIOBufferSettings, &step, &size, &samples),
              0xFFFFFFFFu);
    EXPECT_EQ(step + size + samples, 3u * 77u);
}

TEST_F(AutomationServerTest, WrongCallsFailOnlyThatCall) {
    StartServer("zk32:0001A2B3C4D5E6F7,zk32:0001A2B3C4D5E6F8");
    Client& c = Connect();
    try {
        c.driver.Call<std::uint32_t>(99);
        ADD_FAILURE() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_EQ(e.Code(), automation::status::kMemberNotFound);
    }
    try {
        // Level needs a handle and a line; with the handle alone the server must refuse the call
        // instead of assuming a line.
        c.driver.GetProperty<std::int32_t>(id::Level, 1u);
        ADD_FAILURE() << "no error";
    } catch (const DispatchError& e) {
        EXPECT_EQ(e.Code(), automation::status::kBadParamCount);
    }
    // The object and the list are still there.
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetNumDevices), 2u);
    // Indexes count from 0 and handles from 1, so index 1 is the unit with handle 2.
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetHandle, 1u), 2u);
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetFamilyID, 2u), 8u);
    EXPECT_EQ(c.driver.Call<std::uint32_t>(id::GetMicADATMode, 2u), 1u);
}

using AutomationObjectTest = ServiceAppTest;

// Every member answers with its declared result type, whatever the unit says.
TEST_F(AutomationObjectTest, EveryMemberAnswersWithItsDeclaredType) {
    ASSERT_EQ(StartWith(std::string("zk32:") + kUnitId), 1u);
    CSornaFWServiceDoc doc(*app_);
    for (const auto& member : sfw::kMembers) {
        if (member.dispid == id::Terminate)
            continue; // it ends the loop; tested through the socket
        SCOPED_TRACE(member.name);
        std::vector<Variant> args;
        for (std::size_t i = 0; i < member.argumentCount; ++i) {
            // A handle argument gets 1, the unit just opened, so the call reaches a device; other
            // inputs get a zero of their declared type.
            const VarType type = member.argumentTypes[i];
            if (type == VarType::ByRefUI4)
                args.push_back(Variant::OutUI4());
            else if (i == 0 && member.argumentNames[0] == "DeviceHandle")
                args.push_back(Variant::FromUI4(1));
            else
                args.push_back(Variant::FromBits(type, 0));
        }
        // Zero isn't a sample rate, so these two get 48000. Assigning by the declared count leaves
        // the get, which takes no argument, with an empty list.
        if (member.dispid == id::SampleRate || member.dispid == id::ForceSampleRate)
            args.assign(member.argumentCount, Variant::FromUI4(48000));
        const Variant result = doc.Invoke(member.dispid, member.kind, args);
        EXPECT_EQ(result.Type(), member.result);
    }
}

} // namespace
} // namespace zk3x::server::testing
