// The server's unit list: building it at start-up, bringing units up,
// handles, removal and renumbering, and the device changes of the main frame.
#include "SornaXXService/MainFrame.h"
#include "SornaXXService/tests/ServiceAppTest.h"
#include "platform/base/event.h"
#include "platform/devices/device_notification.h"
#include "platform/window/message_queue.h"

#include <cstddef>
#include <cstring>
#include <gmock/gmock.h>

namespace zk3x::server::testing {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The two ids differ only in their last digit, so a lookup that compared just a prefix would
// confuse them. They are in upper case here, while the server's list is expected to hold them in
// lower case.
constexpr const char* kFirstId = "0001A2B3C4D5E6F7";
constexpr const char* kSecondId = "0001A2B3C4D5E6F8";

// Builds the unit list the simulator is reset with: "zk32" gives
// "zk32:0001A2B3C4D5E6F7,zk32:0001A2B3C4D5E6F8".
std::string TwoUnits(const char* model) {
    return std::string(model) + ":" + kFirstId + "," + model + ":" + kSecondId;
}

// Asks the simulator, not the server's list, so it can serve as the expected value for what the
// server stored. The id must be spelled exactly as the simulator holds it.
std::string PathOf(const std::string& uniqueId) {
    for (const auto& unit : devices::sim::TheSimulator().Units())
        if (unit.uniqueId == uniqueId)
            return unit.devicePath;
    // An id the simulator doesn't know gives an empty path, which a test would then pass on as a
    // device name.
    return {};
}

// Reads the name held on the simulator's side. It shows whether the server wrote a name to the
// unit, which the server's own list would not prove.
std::string NameOf(const std::string& uniqueId) {
    for (const auto& unit : devices::sim::TheSimulator().Units())
        if (unit.uniqueId == uniqueId)
            return unit.name;
    return {};
}

class UnitListTest : public ServiceAppTest {};

// --- what the path says ---

TEST(DevicePathTest, FamilyUniqueIdAndServedNames) {
    // Family 0 marks a path that belongs to no known family.
    struct Case {
        const char* path;
        DWORD family;
    };
    // The upper-case row shows that the family lookup ignores case. The two family 4 rows show
    // that the bus part of the path and the case of the model name don't matter for it.
    const Case cases[] = {
        {"\\\\?\\1394#quorvin_electronic_gmbh&sorna_12_fw#00a1#{b0a71ee0}", 1},
        {"\\\\?\\1394#QUORVIN_ELECTRONIC_GMBH&SORNA_50_RACK_FW#00a1#{b0a71ee0}", 2},
        {"\\\\?\\1394#quorvin_electronic_gmbh&kesto_mic_fw#00a1#{b0a71ee0}", 3},
        {"\\\\?\\1394#quorvin_electronic_gmbh&sorna_40_fw#00a1#{b0a71ee0}", 4},
        {"\\\\?\\usb#Sorna_40#x", 4},
        {"\\\\?\\1394#quorvin_electronic_gmbh&sorna_z12_fw#00a1#{b0a71ee0}", 5},
        {"\\\\?\\1394#voska&dm770e#00a1#{b0a71ee0}", 6},
        {"\\\\?\\1394#korvel&zk31#00a1#{b0a71ee0}", 7},
        {"\\\\?\\1394#korvel&zk32#00a1#{b0a71ee0}", 8},
        {"\\\\?\\1394#acme&fw_audio#00a1#{b0a71ee0}", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDeviceManager::FamilyOfPath(c.path), c.family) << c.path;
        // IsServedDeviceName expects lower case, unlike FamilyOfPath, so the path is lowered
        // before it is asked.
        std::string lower = c.path;
        for (auto& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Family 4 is recognised by its path but is not a served name. Device changes depend on
        // this difference, as the Sorna40 test further down shows.
        EXPECT_EQ(CDeviceManager::IsServedDeviceName(lower), c.family != 0 && c.family != 4)
            << c.path;
    }
    // Upper case is not a served name: the caller lowers it first.
    EXPECT_FALSE(CDeviceManager::IsServedDeviceName("\\\\?\\1394#KORVEL&ZK32#00A1#{X}"));

    // The id is the third non-empty piece between "#" signs: the bus prefix, then "korvel&zk32",
    // then "0001a2b3".
    EXPECT_EQ(CDeviceManager::UniqueIdOfPath("\\\\?\\1394#korvel&zk32#0001a2b3#{b0a7}"),
              "0001a2b3");
    EXPECT_EQ(CDeviceManager::UniqueIdOfPath("##a##b#c#d"), "c"); // empty tokens skipped
    // Two pieces are too few to hold an id, so the result is empty.
    EXPECT_EQ(CDeviceManager::UniqueIdOfPath("a#b"), "");

    // The second argument is a zero-based index. Families 7 and 8 show it plus one, so index 2
    // reads "(3)", while families 1 and 4 show it unchanged, so index 1 reads "(1)". Family 0 has
    // no name at all.
    EXPECT_EQ(CDeviceManager::DisplayName(8, 0), "ZK32 (1)");
    EXPECT_EQ(CDeviceManager::DisplayName(7, 2), "ZK31 (3)");
    EXPECT_EQ(CDeviceManager::DisplayName(1, 0), "SORNA 12 FW (0)");
    EXPECT_EQ(CDeviceManager::DisplayName(4, 1), "SORNA 40 FW (1)");
    EXPECT_EQ(CDeviceManager::DisplayName(0, 1), "");
}

// --- building the list ---

struct NamingCase {
    // One model in the simulator's spelling, the family its path must lead to, and the names the
    // first and second unit must be given.
    const char* model;
    DWORD family;
    const char* first;
    const char* second;
};

// Joins the server fixture with the parameter, so the test body runs once for each NamingCase with
// a new fixture.
class UnitNamingTest : public UnitListTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(UnitNamingTest, TwoUnitsGetHandlesOneAndTwoAndTheirFamilysNames) {
    const auto& c = GetParam();
    ASSERT_EQ(StartWith(TwoUnits(c.model)), 1u);

    EXPECT_EQ(app_->GetNumDevices(), 2u);
    // A handle is the list index plus one, which leaves 0 free to mean "no handle".
    EXPECT_EQ(app_->GetHandle(0), 1u);
    EXPECT_EQ(app_->GetHandle(1), 2u);
    EXPECT_EQ(app_->GetFamilyID(1), c.family);
    EXPECT_EQ(app_->GetFamilyID(2), c.family);
    // The simulator was given the id in upper case; the list must hold it in lower case, the form
    // the settings keys are looked up with as well.
    EXPECT_EQ(Unit(1).uniqueId, "0001a2b3c4d5e6f7");
    EXPECT_EQ(Unit(2).uniqueId, "0001a2b3c4d5e6f8");
    EXPECT_EQ(Unit(2).devicePath, PathOf(kSecondId));
    // Names are read back from the simulator, so this proves that start-up wrote them to the
    // units.
    EXPECT_EQ(NameOf(kFirstId), c.first);
    EXPECT_EQ(NameOf(kSecondId), c.second);
    // Each unit settles 500 ms before its synchronisation, which succeeds at once.
    EXPECT_THAT(clock_.Sleeps(), ElementsAre(500ms, 500ms));
    EXPECT_THAT(LogLines(), IsEmpty());
}

// The two families cover both ways of numbering, from one and from zero. The lambda makes the
// model the test's suffix, so models must stay unique and hold just letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Families, UnitNamingTest,
                         ::testing::Values(NamingCase{"zk32", 8, "ZK32 (1)", "ZK32 (2)"},
                                           NamingCase{"sorna12", 1, "SORNA 12 FW (0)",
                                                      "SORNA 12 FW (1)"}),
                         [](const auto& info) { return std::string(info.param.model); });

// Start-up lists a family 4 unit although IsServedDeviceName turns its name down; the check on
// served names doesn't keep it out of the enumeration.
TEST_F(UnitListTest, ASorna40PathIsFamilyFourAtEnumeration) {
    ASSERT_EQ(StartWith(std::string("sorna40:") + kFirstId), 1u);
    ASSERT_EQ(app_->GetNumDevices(), 1u);
    EXPECT_EQ(app_->GetFamilyID(1), 4u);
    EXPECT_EQ(NameOf(kFirstId), "SORNA 40 FW (0)");
}

// The result 1 means the list was built, even with nothing in it. The tests below get 0 when the
// static device or the first unit can't be opened.
TEST_F(UnitListTest, NoUnitsIsAnEmptyListThatWasBuilt) {
    EXPECT_EQ(StartWith(""), 1u);
    EXPECT_EQ(app_->GetNumDevices(), 0u);
    EXPECT_THAT(LogLines(), IsEmpty());
}

TEST_F(UnitListTest, WithoutTheStaticDeviceTheListIsEmptyAndAnArrivalStillAddsAUnit) {
    Sim().Reset(std::string("zk32:") + kFirstId);
    Sim().SetStaticDevicePresent(false);
    EXPECT_EQ(app_->OpenDriver(), 0u);
    EXPECT_TRUE(Logged("CSornaFWServiceApp::OpenDriver", "Unable to open static device instance"));
    EXPECT_EQ(app_->GetNumDevices(), 0u);
    EXPECT_EQ(app_->FindDevice(1), nullptr);
    // An unknown handle gives all bits set rather than 0, since 0 is already the family of an
    // unrecognised path.
    EXPECT_EQ(app_->GetFamilyID(1), 0xFFFFFFFFu);

    // Adding a unit by its path works without the static device, and the family and id are there
    // afterwards just as after an enumeration.
    EXPECT_EQ(app_->OpenDriverByName(PathOf(kFirstId).c_str()), 1u);
    EXPECT_EQ(app_->GetNumDevices(), 1u);
    EXPECT_EQ(app_->GetHandle(0), 1u);
    EXPECT_EQ(Unit(1).familyId, 8u);
    EXPECT_EQ(Unit(1).uniqueId, "0001a2b3c4d5e6f7");
}

TEST_F(UnitListTest, AFirstUnitThatCantBeOpenedLeavesTheListEmpty) {
    Sim().Reset(std::string("zk32:") + kFirstId);
    // The channel's own event is the first one the open makes.
    base::testing::FailEventCreations(1);
    // The unit is present but its open fails, so the result is 0 and a line is logged, unlike the
    // empty list above that returns 1 in silence.
    EXPECT_EQ(app_->OpenDriver(), 0u);
    EXPECT_TRUE(Logged("CSornaFWServiceApp::OpenDriver", "No devices available"));
    EXPECT_EQ(app_->GetNumDevices(), 0u);
}

TEST_F(UnitListTest, AnArrivalThatCantBeOpenedAddsNothing) {
    ASSERT_EQ(StartWith(""), 1u);
    // The path is well formed and its name is a served one, but no such unit is plugged in, so it
    // is the open that fails.
    EXPECT_EQ(app_->OpenDriverByName("\\\\?\\1394#korvel&zk32#00ff#{b0a71ee0}"), 0u);
    EXPECT_TRUE(Logged("CSornaFWServiceApp::OpenDriverByName", "No devices available"));
    EXPECT_EQ(app_->GetNumDevices(), 0u);
}

TEST_F(UnitListTest, AUnitWhoseEventsCantBeMadeIsDropped) {
    // The unit is opened before the failure is armed. Opening makes an event of its own and would
    // otherwise use up the single failure meant for Init.
    auto unit = OpenUnit(8);
    base::testing::FailEventCreations(1);
    EXPECT_EQ(unit->Init(1), 0u);
    EXPECT_EQ(unit->worker, nullptr);
    EXPECT_EQ(unit->notifyEvent, nullptr);
    // The line is matched by its beginning because the error number after it isn't fixed here.
    bool withError = false;
    for (const auto& line : LogLines())
        withError |= line.find("[CDeviceManager::Init], Creating Events failed -> Last Error: ") !=
                     std::string::npos;
    EXPECT_TRUE(withError);
    // OpenUnit cleared the log, so an empty one means that Init gave up before it sent the unit
    // any command.
    EXPECT_THAT(Commands(), IsEmpty());
}

// --- handles ---

TEST_F(UnitListTest, GetHandleOutsideTheListLogsWhy) {
    ASSERT_EQ(StartWith(TwoUnits("zk32")), 1u);
    // With two units, index 2 equals the count and is logged as "Empty List"; index 3 lies beyond
    // it and is logged as "Invalid Index". The order of the checks matters, because the second
    // message must still be absent after the first call.
    EXPECT_EQ(app_->GetHandle(2), 0u);
    EXPECT_TRUE(Logged("CSornaFWServiceApp::GetHandle", "Empty List"));
    EXPECT_FALSE(Logged("CSornaFWServiceApp::GetHandle", "Invalid Index"));
    EXPECT_EQ(app_->GetHandle(3), 0u);
    EXPECT_TRUE(Logged("CSornaFWServiceApp::GetHandle", "Invalid Index"));

    EXPECT_EQ(app_->FindDevice(0), nullptr);
    EXPECT_EQ(app_->FindDevice(3), nullptr);
    EXPECT_EQ(app_->GetFamilyID(3), 0xFFFFFFFFu);
    EXPECT_TRUE(Logged("CSornaFWServiceDoc::GetFamilyID", "Invalid Handle"));
}

TEST_F(UnitListTest, RemovingUnitOneRenumbersUnitTwoAndStoresUnitOne) {
    ASSERT_EQ(StartWith(TwoUnits("zk32")), 1u);
    // A level set on unit one gives it a value that can be recognised in the settings once the
    // unit has been removed.
    ASSERT_EQ(Unit(1).SetLineLevel(16, -20), 0u);

    EXPECT_EQ(app_->RemoveDeviceByName(PathOf(kFirstId).c_str()), 1u);
    EXPECT_EQ(app_->GetNumDevices(), 1u);
    // The second unit moves up to index 0 and its handle changes from 2 to 1. A handle kept from
    // before a removal can therefore mean another unit afterwards.
    EXPECT_EQ(app_->GetHandle(0), 1u);
    EXPECT_EQ(Unit(1).uniqueId, "0001a2b3c4d5e6f8");
    EXPECT_EQ(Unit(1).handle, 1u);
    EXPECT_EQ(app_->FindDevice(2), nullptr);
    // Levels are stored as unsigned 32-bit values, so -20 is read back as 4294967276.
    EXPECT_EQ(SettingsValues("Settings\\0001a2b3c4d5e6f7")["Level LineOut Master"],
              static_cast<DWORD>(-20));
    // Removal stores just the unit that goes; the one that stays has nothing written.
    EXPECT_THAT(SettingsValues("Settings\\0001a2b3c4d5e6f8"), IsEmpty());

    // A path matches only byte for byte; nothing else is touched.
    std::string upper = PathOf(kSecondId);
    for (auto& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // The result is 1 although no path matched, so it doesn't tell whether a unit was removed. The
    // count does.
    EXPECT_EQ(app_->RemoveDeviceByName(upper.c_str()), 1u);
    EXPECT_EQ(app_->GetNumDevices(), 1u);
}

TEST_F(UnitListTest, AnArrivalGetsTheNextHandleAndNoName) {
    ASSERT_EQ(StartWith(std::string("zk32:") + kFirstId), 1u);
    const std::string second = Sim().Plug("zk31", kSecondId);
    ASSERT_FALSE(second.empty());
    Sim().Flush();
    // The name is taken before the server opens the unit, so the comparison below shows that an
    // arrival leaves it alone, where start-up would have written a new one.
    const std::string nameBefore = NameOf(kSecondId);

    EXPECT_EQ(app_->OpenDriverByName(PathOf(kSecondId).c_str()), 1u);
    EXPECT_EQ(app_->GetNumDevices(), 2u);
    EXPECT_EQ(Unit(2).handle, 2u);
    EXPECT_EQ(Unit(2).familyId, 7u);
    EXPECT_EQ(NameOf(kSecondId), nameBefore);
}

TEST_F(UnitListTest, DeleteAllDevicesStopsEveryUnit) {
    ASSERT_EQ(StartWith(TwoUnits("zk32")), 1u);
    // Drops what start-up logged, so the requests counted below come from the deletion alone.
    Sim().ClearLog();
    app_->DeleteAllDevices();
    EXPECT_EQ(app_->GetNumDevices(), 0u);
    EXPECT_EQ(app_->FindDevice(1), nullptr);
    const auto requests = Requests();
    // One request for each of the two units shows that both were stopped, not just taken off the
    // list.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "CLEAR_NOTIFY_EVENT"), 2);
}

// --- synchronisation ---

TEST_F(UnitListTest, SyncRegistersEveryNotificationOfAZk32BeforeRestoring) {
    ASSERT_EQ(StartWith(std::string("zk32:") + kFirstId), 1u);
    const auto frames = Commands();
    // Guards the iterator arithmetic below, which would run past the end of a shorter list.
    ASSERT_GE(frames.size(), 14u);
    // The first fourteen frames are two runs of five, in which the eighth byte goes 01, 02, 03,
    // 04, 00, followed by four single registrations. Frames after these are not checked, so
    // restoring more settings doesn't break the test.
    const std::vector<std::string> registrations(frames.begin(), frames.begin() + 14);
    EXPECT_THAT(
        registrations,
        ElementsAre("03 08 B8 81 01 10 02 01 02 02 00 00", "03 08 B8 81 01 10 02 02 02 02 00 00",
                    "03 08 B8 81 01 10 02 03 02 02 00 00", "03 08 B8 81 01 10 02 04 02 02 00 00",
                    "03 08 B8 81 01 10 02 00 02 02 00 00", "03 08 B8 81 01 10 02 01 01 01 00",
                    "03 08 B8 81 01 10 02 02 01 01 00", "03 08 B8 81 01 10 02 03 01 01 00",
                    "03 08 B8 81 01 10 02 04 01 01 00", "03 08 B8 81 01 10 02 00 01 01 00",
                    "03 FF 00 00 07 F5 00 00 01", "03 FF 2F C1 00 00 00 01 FF FF",
                    "03 FF 2F C0 00 00 00 01 FF FF", "03 FF 00 01 02 03 21 FF"));
    EXPECT_EQ(Unit(1).micAdatMode, 1u);
    EXPECT_EQ(Unit(1).outputNotifyOk, 1u);
}

TEST_F(UnitListTest, EveryFailedAttemptIsFollowedByHalfASecondTheFifthIncluded) {
    auto unit = OpenUnit(1);
    unit->devicePath = PathOf(kUnitId);
    // The unit answers and refuses every registration.
    Sim().WrongResponseCode(kUnitId, devices::sim::kRejected, 100);
    clock_.ClearSleeps();
    // The result is 1 even though all five attempts fail, so a caller can't learn from it whether
    // the unit was synchronised. The hundred refusals armed above are far more than the five that
    // are used, one per attempt.
    EXPECT_EQ(unit->SyncDevice(TRUE), 1u);
    EXPECT_THAT(clock_.Sleeps(), ElementsAre(500ms, 500ms, 500ms, 500ms, 500ms));
    // Each attempt stops at its first registration; nothing is restored.
    EXPECT_THAT(Commands(), ElementsAre("03 FF 00 00 07 F5 00 00 01", "03 FF 00 00 07 F5 00 00 01",
                                        "03 FF 00 00 07 F5 00 00 01", "03 FF 00 00 07 F5 00 00 01",
                                        "03 FF 00 00 07 F5 00 00 01"));

    Sim().ClearFaults();
    Sim().ClearLog();
    clock_.ClearSleeps();
    // With FALSE the call returns 1 at once: it sends nothing and doesn't wait.
    EXPECT_EQ(unit->SyncDevice(FALSE), 1u);
    EXPECT_THAT(Commands(), IsEmpty());
    EXPECT_THAT(clock_.Sleeps(), IsEmpty());
}

TEST_F(UnitListTest, AKestoWithoutItsEightChannelStreamIsRetried) {
    auto unit = OpenUnit(3);
    // The first answer, the eight-channel registration, is not INTERIM.
    Sim().WrongResponseCode(kUnitId, devices::sim::kRejected, 1);
    clock_.ClearSleeps();
    unit->SyncDevice(TRUE);
    EXPECT_EQ(unit->micAdatMode, 1u);
    // One wait means one failed attempt; the second succeeds because a single refusal was armed.
    EXPECT_THAT(clock_.Sleeps(), ElementsAre(500ms));
    const auto frames = Commands();
    // Both registrations are sent twice. The refused eight-channel one doesn't keep the first
    // attempt from sending the four-channel one, whereas the family 1 unit above stops at its
    // first refusal.
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "03 FF 00 00 07 F5 00 00 08"), 2);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "03 FF 00 00 07 F5 00 00 04"), 2);
}

// --- device changes ---

class DeviceChangeTest : public UnitListTest {
protected:
    void SetUp() override {
        UnitListTest::SetUp();
        // The frame is built on the fixture's app, so the base set-up has to run first.
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->Create());
    }
    void TearDown() override {
        // The frame refers to the app and has to go before the base class takes the fixture down.
        frame_.reset();
        UnitListTest::TearDown();
    }

    // A broadcast as the system sends it: the device name in upper case.
    LRESULT Change(WPARAM event, const std::string& name, DWORD type = DBT_DEVTYP_DEVICEINTERFACE) {
        // Whole 64-bit words keep the record aligned for the structure. The eight extra words make
        // up for the rounded-down division and the header: a 40-character name gets 13 words, 104
        // bytes, and needs 28 + 40 + 1 = 69.
        std::vector<std::uint64_t> record(8 + name.size() / 8, 0);
        auto* r = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(record.data());
        const std::size_t offset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
        // The size counts the header, the name and its closing zero; the frame reads the name no
        // further than this.
        r->dbcc_size = static_cast<DWORD>(offset + name.size() + 1);
        r->dbcc_devicetype = type;
        std::string upper = name;
        for (auto& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::memcpy(r->dbcc_name, upper.c_str(), upper.size() + 1);
        // Calls the handler directly, so these tests need neither the registrations nor a message
        // loop.
        return frame_->OnDeviceChange(event, reinterpret_cast<LPARAM>(record.data()));
    }

    // Serves the window's messages until the condition holds.
    static bool PumpUntil(const std::function<bool()>& condition) {
        // Gives up after 5000 rounds with a pause of at least a millisecond each, so a missing
        // message costs five seconds or more instead of hanging the test.
        for (int i = 0; i < 5000; ++i) {
            MSG msg;
            // Empties the queue of the calling thread before each check, so this has to run on the
            // thread that created the frame's window.
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A last look, since the condition may have come true during the final pause.
        return condition();
    }

    std::unique_ptr<CMainFrame> frame_;
};

// An interface path with none of the served model names in it.
constexpr const char* kForeignAudio =
    "\\\\?\\usb#vid_0d8c&pid_0014#5&1a2b#{6994ad04-93ef-11d0-a3cc-00a0c9223196}";

TEST_F(DeviceChangeTest, ArrivalAddsTheUnitUnderItsLowerCaseName) {
    ASSERT_EQ(StartWith(""), 1u);
    Sim().Plug("zk32", kFirstId);
    Sim().Flush();
    EXPECT_EQ(Change(DBT_DEVICEARRIVAL, PathOf(kFirstId)), TRUE);
    ASSERT_EQ(app_->GetNumDevices(), 1u);
    // Change sent the name in upper case, so equality with the simulator's path shows that the
    // frame lowered it before opening the unit.
    EXPECT_EQ(Unit(1).devicePath, PathOf(kFirstId));
    EXPECT_EQ(Unit(1).uniqueId, "0001a2b3c4d5e6f7");
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 0}));

    // Query-remove, then remove-complete, which finds nothing and only notifies.
    EXPECT_EQ(Change(DBT_DEVICEQUERYREMOVE, PathOf(kFirstId)), TRUE);
    // The unit is already gone at the query, before the removal is complete. The notes add up over
    // the test: the third number is 0 for an arrival and 3 for either removal event.
    EXPECT_EQ(app_->GetNumDevices(), 0u);
    EXPECT_EQ(Change(DBT_DEVICEREMOVECOMPLETE, PathOf(kFirstId)), TRUE);
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 0}, Note{0, 0, 3}, Note{0, 0, 3}));
}

TEST_F(DeviceChangeTest, AnArrivalThatFailsIsStillAnnounced) {
    ASSERT_EQ(StartWith(""), 1u);
    EXPECT_EQ(Change(DBT_DEVICEARRIVAL, "\\\\?\\1394#korvel&zk32#00ff#{b0a71ee0}"), TRUE);
    EXPECT_EQ(app_->GetNumDevices(), 0u);
    // The note is sent whether or not a unit was added, so a client that gets it has to look at
    // the list itself.
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 0}));
}

TEST_F(DeviceChangeTest, Sorna40ComingAndGoingIsIgnored) {
    ASSERT_EQ(StartWith(std::string("sorna40:") + kFirstId), 1u);
    const std::string path = PathOf(kFirstId);
    EXPECT_EQ(Change(DBT_DEVICEARRIVAL, path), TRUE);
    EXPECT_EQ(Change(DBT_DEVICEREMOVECOMPLETE, path), TRUE);
    // The unit listed at start-up stays listed even after its remove-complete.
    EXPECT_EQ(app_->GetNumDevices(), 1u);
    EXPECT_THAT(Notes(), IsEmpty());
}

TEST_F(DeviceChangeTest, AForeignInterfaceMattersOnlyAfterTheDriverWasReconfigured) {
    ASSERT_EQ(StartWith(std::string("zk32:") + kFirstId), 1u);
    EXPECT_EQ(Change(DBT_DEVICEARRIVAL, kForeignAudio), TRUE);
    EXPECT_EQ(Change(DBT_DEVICEREMOVECOMPLETE, kForeignAudio), TRUE);
    EXPECT_THAT(Notes(), IsEmpty());
    // Nothing has been stored up to here, so the values checked at the end were written by the
    // query-remove.
    EXPECT_THAT(SettingsValues("Settings"), IsEmpty());

    // A buffer size that changes the reserve halts the driver.
    ASSERT_TRUE(app_->staticDevice.SetBufferSize(16001));
    // This flag is what makes the foreign interface count; without it the same events left no
    // trace above.
    ASSERT_TRUE(app_->staticDevice.reconfigured);
    EXPECT_EQ(Change(DBT_DEVICEARRIVAL, kForeignAudio), TRUE);
    EXPECT_THAT(Notes(), IsEmpty());
    EXPECT_EQ(Change(DBT_DEVICEQUERYREMOVE, kForeignAudio), TRUE);
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 2}));
    // Besides sending the note, the query-remove stores the sample rate and the full set of the
    // unit's values.
    EXPECT_EQ(SettingsValues("Settings")["CurrentSamplerate"], 48000u);
    EXPECT_EQ(SettingsValues("Settings\\0001a2b3c4d5e6f7").size(), 39u);
}

TEST_F(DeviceChangeTest, OtherEventsAndDeviceTypesChangeNothing) {
    ASSERT_EQ(StartWith(std::string("zk32:") + kFirstId), 1u);
    const std::string path = PathOf(kFirstId);
    // The path is that of a listed unit, so it is the device type alone that keeps the unit from
    // being removed.
    EXPECT_EQ(Change(DBT_DEVICEREMOVECOMPLETE, path, DBT_DEVTYP_VOLUME), TRUE);
    // Left to the default procedure, which answers 0.
    EXPECT_EQ(Change(DBT_DEVICEQUERYREMOVEFAILED, path), 0);
    EXPECT_EQ(Change(DBT_DEVICEREMOVEPENDING, path), 0);
    EXPECT_EQ(app_->GetNumDevices(), 1u);
    EXPECT_THAT(Notes(), IsEmpty());
}

TEST_F(DeviceChangeTest, ANameIsReadNoFurtherThanItsRecord) {
    ASSERT_EQ(StartWith(std::string("zk32:") + kFirstId), 1u);
    // The record's size ends the name before "#korvel&zk32" could match.
    const std::string name = "\\\\?\\1394#korvel&zk32#0001a2b3c4d5e6f7";
    std::vector<std::uint64_t> record(16, 0);
    auto* r = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(record.data());
    const std::size_t offset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    // Eight characters cover just "\\?\1394". The rest of the name lies in memory right behind,
    // and reading on to the closing zero would find a served name and send a note.
    r->dbcc_size = static_cast<DWORD>(offset + 8);
    r->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(r->dbcc_name, name.c_str(), name.size() + 1);
    EXPECT_EQ(
        frame_->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(record.data())),
        TRUE);
    EXPECT_EQ(app_->GetNumDevices(), 1u);
    EXPECT_THAT(Notes(), IsEmpty());
}

TEST_F(DeviceChangeTest, UnpluggingAndPluggingReachTheListThroughTheRegistrations) {
    ASSERT_TRUE(frame_->RegisterDeviceChanges());
    ASSERT_EQ(StartWith(std::string("zk32:") + kFirstId), 1u);
    ASSERT_EQ(app_->GetNumDevices(), 1u);

    ASSERT_TRUE(Sim().Unplug(kFirstId));
    // One unplugging reaches the frame as two events, the query and the completion, and each sends
    // a note. Waiting for just one could end before the second had arrived.
    ASSERT_TRUE(PumpUntil([&] { return Notes().size() >= 2; }));
    EXPECT_EQ(app_->GetNumDevices(), 0u);
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 3}, Note{0, 0, 3}));
    // The unit found at start-up kept what it had when it went.
    EXPECT_EQ(SettingsValues("Settings\\0001a2b3c4d5e6f7").size(), 39u);

    // Old notes would satisfy the next wait at once.
    ClearNotes();
    Sim().Plug("zk32", kFirstId);
    ASSERT_TRUE(PumpUntil([&] { return !Notes().empty(); }));
    EXPECT_EQ(app_->GetNumDevices(), 1u);
    // The list was empty again, so the returning unit gets handle 1 as before.
    EXPECT_EQ(Unit(1).handle, 1u);
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 0}));

    // The audio category reaches the frame too.
    ClearNotes();
    // Changes the reserve and so marks the driver as reconfigured, without which the foreign
    // interface would send no notes.
    ASSERT_TRUE(app_->staticDevice.SetBufferSize(16001));
    Sim().PlugForeignAudio(kForeignAudio);
    Sim().UnplugForeignAudio(kForeignAudio);
    ASSERT_TRUE(PumpUntil([&] { return Notes().size() >= 2; }));
    // Both notes come from the unplugging; a foreign arrival sends none even now.
    EXPECT_THAT(Notes(), ElementsAre(Note{0, 0, 2}, Note{0, 0, 2}));
}

} // namespace
} // namespace zk3x::server::testing
