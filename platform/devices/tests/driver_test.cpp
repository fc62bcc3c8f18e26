// The control device, the enumeration of unit interfaces, the broadcasts of
// the units' life, the state file and the control socket.
#include "platform/base/user_dirs.h"
#include "platform/devices/setupapi.h"
#include "platform/devices/sim_control.h"
#include "platform/devices/tests/sim_test_support.h"
#include "platform/settings/registry.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

namespace zk3x::devices::testing {
namespace {

// Drives a simulated driver through Win32-style calls and checks the results in the replies, in
// the simulator behind Sim(), or in both. The fixtures build on SimTest, which is set up first and
// torn down last, because the handles and subscriptions made on top of it depend on its simulator.
// ControlDevice packs requests into byte buffers and sends them over one open handle, while Life
// gathers broadcasts that may arrive on another thread. Later tests create simulators of their own
// to see where units come from and what a state file carries over.
class ControlDevice : public SimTest {
protected:
    // Two units of different models are plugged in so that the order of the list can be tested.
    // The handle is opened without FILE_FLAG_OVERLAPPED, which lets Request pass no OVERLAPPED and
    // have its answer on return.
    void SetUp() override {
        SetUpWith("zk32:0001A2B3C4D5E6F7,zk31:00AA00BB00CC00DD");
        device_ = CreateFileA(kFwaStaticDevicePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(device_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override {
        CloseHandle(device_);
        SimTest::TearDown();
    }
    // The size of out is the room offered to the driver, so a caller sizes it beforehand, and an
    // empty one means no reply is wanted. The byte count is dropped; after a false return the
    // reason is in GetLastError.
    bool Request(DWORD code, Bytes in, Bytes& out) {
        DWORD count = 0;
        return DeviceIoControl(device_, code, in.empty() ? nullptr : in.data(),
                               static_cast<DWORD>(in.size()), out.empty() ? nullptr : out.data(),
                               static_cast<DWORD>(out.size()), &count, nullptr) != FALSE;
    }
    // Lays the words end to end, four bytes apiece: Words({0, 96000}) gives eight bytes with 96000
    // at offset 4, where the sample rate is expected.
    static Bytes Words(std::initializer_list<DWORD> words) {
        Bytes bytes(4 * words.size());
        std::size_t i = 0;
        for (DWORD w : words)
            fwa::WriteWord(bytes.data() + 4 * i++, w);
        return bytes;
    }
    HANDLE device_ = INVALID_HANDLE_VALUE;
};

// The list is a count followed by the ids, so id i sits at 4 + 4 * i: offset 4 for the first, 8
// for the second. An entry starts with its own id and has its name as a C string from offset 8.
TEST_F(ControlDevice, DeviceListAndEntriesInEnumerationOrder) {
    Bytes list(fwa::kDeviceListSize);
    ASSERT_TRUE(Request(fwa::kGetDeviceList, {}, list));
    ASSERT_EQ(fwa::ReadWord(list.data()), 2u);
    const auto units = Sim().Units();
    for (std::size_t i = 0; i < 2; ++i) {
        const DWORD id = fwa::ReadWord(list.data() + 4 + 4 * i);
        EXPECT_EQ(id, units[i].entryId);
        Bytes entry(fwa::kDeviceEntrySize);
        ASSERT_TRUE(Request(fwa::kGetDeviceEntry, Words({id}), entry));
        EXPECT_EQ(fwa::ReadWord(entry.data()), id);
        EXPECT_STREQ(reinterpret_cast<const char*>(entry.data() + 8), i == 0 ? "ZK32" : "ZK31");
    }
    Bytes entry(fwa::kDeviceEntrySize);
    EXPECT_FALSE(Request(fwa::kGetDeviceEntry, Words({0xBAD}), entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The name field takes 256 bytes from offset 8, up to offset 263. The test writes inside it, then
// at offset 300 beyond it, then fills it without a terminator.
TEST_F(ControlDevice, EntryKeepsItsNameAndItsOwnBytesSurviveAWriteBack) {
    const DWORD id = Sim().Units()[0].entryId;
    Bytes before(fwa::kDeviceEntrySize);
    ASSERT_TRUE(Request(fwa::kGetDeviceEntry, Words({id}), before));
    Bytes written = before;
    std::memset(written.data() + 8, 0, 256);
    std::strcpy(reinterpret_cast<char*>(written.data() + 8), "ZK32 (1)");
    Bytes none;
    ASSERT_TRUE(Request(fwa::kSetDeviceEntry, written, none));
    Bytes after(fwa::kDeviceEntrySize);
    ASSERT_TRUE(Request(fwa::kGetDeviceEntry, Words({id}), after));
    EXPECT_EQ(after, written);
    EXPECT_EQ(Sim().Units()[0].name, "ZK32 (1)");
    // The driver's bytes are the driver's: changing them in a write-back
    // changes nothing there.
    written[300] ^= 0xFF;
    ASSERT_TRUE(Request(fwa::kSetDeviceEntry, written, none));
    ASSERT_TRUE(Request(fwa::kGetDeviceEntry, Words({id}), after));
    // The XOR flipped all bits of byte 300, so written and before are sure to differ there; the
    // write succeeds and the byte is ignored.
    EXPECT_EQ(after[300], before[300]);
    // A name without its end is refused.
    std::memset(written.data() + 8, 'x', 256);
    EXPECT_FALSE(Request(fwa::kSetDeviceEntry, written, none));
    EXPECT_EQ(Sim().Units()[0].name, "ZK32 (1)");
}

// Reads the defaults, changes them, and reads them again. For the buffer, the time in microseconds
// goes in at offset 0, while the size in samples comes back at offset 12. The reserve uses offset
// 12 both ways.
TEST_F(ControlDevice, SampleRateReserveAndBuffer) {
    Bytes rate(fwa::kSampleRateReplySize);
    ASSERT_TRUE(Request(fwa::kGetSampleRate, {}, rate));
    EXPECT_EQ(fwa::ReadWord(rate.data() + 4), 48000u);
    Bytes record(16);
    ASSERT_TRUE(Request(fwa::kGetReserve, {}, record));
    EXPECT_EQ(fwa::ReadWord(record.data() + 12), 2000u);
    ASSERT_TRUE(Request(fwa::kGetBuffer, {}, record));
    EXPECT_EQ(fwa::ReadWord(record.data() + 12), 256u);
    EXPECT_NE(fwa::ReadWord(record.data() + 8), 0u); // a step size
    EXPECT_TRUE(Sim().Driver().streaming);

    Bytes none;
    ASSERT_TRUE(Request(fwa::kHaltStreaming, {}, none));
    EXPECT_FALSE(Sim().Driver().streaming);
    ASSERT_TRUE(Request(fwa::kSetSampleRate, Words({0, 96000}), none));
    ASSERT_TRUE(Request(fwa::kSetReserve, Words({0, 0, 0, 1000}), none));
    ASSERT_TRUE(Request(fwa::kResumeStreaming, {}, none));
    // Set after the new rate, so the size is worked out from 96000 Hz; the 48000 Hz of the start
    // would give 192 samples.
    ASSERT_TRUE(Request(fwa::kSetBuffer, Words({4000, 0, 0, 0}), none));
    ASSERT_TRUE(Request(fwa::kGetSampleRate, {}, rate));
    EXPECT_EQ(fwa::ReadWord(rate.data() + 4), 96000u);
    ASSERT_TRUE(Request(fwa::kGetReserve, {}, record));
    EXPECT_EQ(fwa::ReadWord(record.data() + 12), 1000u);
    ASSERT_TRUE(Request(fwa::kGetBuffer, {}, record));
    EXPECT_EQ(fwa::ReadWord(record.data() + 12), 384u); // 4000 µs at 96000 Hz
    EXPECT_TRUE(Sim().Driver().streaming);
    const auto requests = Sim().RequestLines();
    // The three reads at the top fill entries 0 to 2 of the request log, which puts the halt at 3
    // and the new rate at 4. The size is asserted because the lines below index into the log.
    ASSERT_GE(requests.size(), 5u);
    EXPECT_EQ(requests[3], "static HALT_STREAMING");
    EXPECT_EQ(requests[4], "static SET_SAMPLE_RATE 96000");

    EXPECT_FALSE(Request(fwa::kSetSampleRate, Words({0, 12345}), none));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    Bytes small(8);
    EXPECT_FALSE(Request(fwa::kGetSampleRate, {}, small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(Request(fwa::kFcpRequest, {}, small));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

// The handle from SetUp stays open throughout; what changes is whether a new open finds the
// device.
TEST_F(ControlDevice, MissingAtStartAndAppearingLater) {
    Sim().SetStaticDevicePresent(false);
    EXPECT_EQ(
        CreateFileA(kFwaStaticDevicePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    Sim().SetStaticDevicePresent(true);
    HANDLE again = CreateFileA("\\\\.\\{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}", GENERIC_READ, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

class Enumeration : public SimTest {
protected:
    void SetUp() override { SetUpWith("zk32:0001A2B3C4D5E6F7,sorna12:0000000000000012"); }
};

// Walks the usual SetupAPI sequence: enumerate by index, ask for the detail size with no buffer,
// then ask again with enough room. A buffer one byte short must fail just as the size query does.
TEST_F(Enumeration, SizeQueryThenFillThenNoMoreItems) {
    HDEVINFO set = SetupDiGetClassDevsA(&kFwaInterfaceClass, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_NE(set, INVALID_HDEVINFO);
    std::vector<std::string> paths;
    // The loop has no bound of its own: it ends at the first index that fails, which must be 2,
    // one past the last of the two units.
    for (DWORD i = 0;; ++i) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kFwaInterfaceClass, i, &data)) {
            EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
            EXPECT_EQ(i, 2u);
            break;
        }
        DWORD required = 0;
        EXPECT_FALSE(SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        std::vector<std::uint8_t> buffer(required, 0);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        EXPECT_FALSE(
            SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required - 1, nullptr, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_TRUE(
            SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr));
        paths.push_back(detail->DevicePath);
        // The reported size is the four-byte cbSize, the path and its terminator. The first path
        // has 76 characters, so it needs 81 bytes.
        EXPECT_EQ(paths.back().size() + 1 + 4, required);
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{
                  "\\\\?\\1394#korvel&zk32#0001a2b3c4d5e6f7#{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}",
                  "\\\\?\\1394#quorvin_electronic_gmbh&sorna_12_fw#0000000000000012#{b0a71ee0-"
                  "ade1-4149-a0cb-154fbc5be26e}"}));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(set));
    EXPECT_FALSE(SetupDiDestroyDeviceInfoList(set));
}

TEST_F(Enumeration, ASetIsASnapshotAndOtherClassesAreSeparate) {
    HDEVINFO set = SetupDiGetClassDevsA(&kFwaInterfaceClass, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    ASSERT_TRUE(Sim().Unplug("0001A2B3C4D5E6F7"));
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // One unit is left, yet index 1 still answers, because the set was filled before the unplug.
    EXPECT_TRUE(SetupDiEnumDeviceInterfaces(set, nullptr, &kFwaInterfaceClass, 1, &data));
    SetupDiDestroyDeviceInfoList(set);

    Sim().PlugForeignAudio(
        "\\\\?\\usb#vid_0d8c&pid_0014#5&1#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\global");
    HDEVINFO audio = SetupDiGetClassDevsA(&kAudioCategory, nullptr, nullptr,
                                          DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    EXPECT_TRUE(SetupDiEnumDeviceInterfaces(audio, nullptr, &kAudioCategory, 0, &data));
    // The unit still plugged in doesn't show up here: the audio class holds just the foreign
    // device.
    EXPECT_FALSE(SetupDiEnumDeviceInterfaces(audio, nullptr, &kAudioCategory, 1, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
    SetupDiDestroyDeviceInfoList(audio);
}

class Life : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        subscription_ = SubscribeDeviceBroadcasts([this](const DeviceBroadcast& b) {
            std::lock_guard guard(lock_);
            seen_.push_back(b);
        });
    }
    void TearDown() override {
        subscription_.reset();
        SimTest::TearDown();
    }
    // Flushes before locking: the callback needs lock_ as well, so waiting for deliveries while
    // holding it could deadlock. Returning a copy lets the test read without the lock.
    std::vector<DeviceBroadcast> Seen() {
        Sim().Flush();
        std::lock_guard guard(lock_);
        return seen_;
    }
    std::mutex lock_;
    std::vector<DeviceBroadcast> seen_;
    // Declared after lock_ and seen_, and so destroyed before them; its callback uses both.
    std::unique_ptr<BroadcastSubscription> subscription_;
};

// Plug returns the id in upper case, or an empty string for a duplicate or an unknown model. Those
// failures and the second Unplug send nothing, so three broadcasts remain: one for the arrival,
// two for the removal.
TEST_F(Life, PlugAndUnplugBroadcastUpperCaseNames) {
    const std::string id = Sim().Plug("zk31", "00aa00bb00cc00dd");
    EXPECT_EQ(id, "00AA00BB00CC00DD");
    EXPECT_TRUE(Sim().Plug("zk31", id).empty()); // already there
    EXPECT_TRUE(Sim().Plug("nosuch").empty());
    ASSERT_TRUE(Sim().Unplug(id));
    EXPECT_FALSE(Sim().Unplug(id));
    // Broadcasts carry the path in upper case while enumeration gives it in lower case, so a
    // listener has to compare the two without regard to case.
    const std::string name =
        "\\\\?\\1394#KORVEL&ZK31#00AA00BB00CC00DD#{B0A71EE0-ADE1-4149-A0CB-154FBC5BE26E}";
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].event, DBT_DEVICEARRIVAL);
    EXPECT_EQ(seen[1].event, DBT_DEVICEQUERYREMOVE);
    EXPECT_EQ(seen[2].event, DBT_DEVICEREMOVECOMPLETE);
    for (const auto& b : seen) {
        EXPECT_EQ(b.name, name);
        EXPECT_EQ(b.deviceType, DBT_DEVTYP_DEVICEINTERFACE);
        EXPECT_TRUE(b.interfaceClass == kFwaInterfaceClass);
    }
}

// Levels are stored in 1/256 steps: -12 from the panel becomes -3072. The -1 sent while the unit
// is away must be refused and leave no trace, or the last check would find -256.
TEST_F(Life, AUnitKeepsItsStateWhileUnplugged) {
    ASSERT_TRUE(Sim().PanelLevel("0001A2B3C4D5E6F7", 12, -12));
    ASSERT_TRUE(Sim().Unplug("0001A2B3C4D5E6F7"));
    EXPECT_FALSE(Sim().PanelLevel("0001A2B3C4D5E6F7", 12, -1));
    Sim().Plug("zk32", "0001A2B3C4D5E6F7");
    EXPECT_EQ((Sim().StateOf("0001A2B3C4D5E6F7")->volumes.at({1, 1})), -12 * 256);
}

// Plugging gives one broadcast and unplugging two, so the removal is complete at index 2 and the
// volume's broadcast follows at 3.
TEST_F(Life, ForeignAudioAndOtherDeviceTypes) {
    const std::string path = "\\\\?\\usb#vid_1#2#{6994ad04-93ef-11d0-a3cc-00a0c9223196}\\wave";
    Sim().PlugForeignAudio(path);
    Sim().UnplugForeignAudio(path);
    Sim().BroadcastOther(DBT_DEVTYP_VOLUME, DBT_DEVICEARRIVAL);
    const auto seen = Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].interfaceClass == kAudioCategory);
    EXPECT_EQ(seen[0].name, "\\\\?\\USB#VID_1#2#{6994AD04-93EF-11D0-A3CC-00A0C9223196}\\WAVE");
    EXPECT_EQ(seen[2].event, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(seen[3].deviceType, DBT_DEVTYP_VOLUME);
}

class SimulatorStart : public SimTest {};

// Goes through the sources in turn: the environment variable, the setting reader, the registry
// value, then the built-in default. Each is taken away before the next is tried.
TEST_F(SimulatorStart, UnitsFromTheEnvironmentTheSettingAndTheDefault) {
    auto make = [] { return sim::Simulator::Create({}); };
    ::setenv("ZK3X_SIM_UNITS", "zk32:0001A2B3C4D5E6F7, zk31:00AA00BB00CC00DD,bogus,kesto", 1);
    auto units = make()->Units();
    // Four entries give three units: the space after the comma is tolerated, bogus is dropped, and
    // kesto is accepted without an id.
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1].uniqueId, "00AA00BB00CC00DD");
    EXPECT_EQ(units[1].family, 7);
    EXPECT_EQ(units[2].family, 3);
    ::setenv("ZK3X_SIM_UNITS", "", 1);
    EXPECT_TRUE(make()->Units().empty());
    ::unsetenv("ZK3X_SIM_UNITS");
    sim::SetUnitsSettingReader([] { return std::optional<std::string>("sorna50:5050"); });
    EXPECT_EQ(make()->Units().at(0).model, "sorna50");
    sim::SetUnitsSettingReader(nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sim::kSettingsKey, 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char value[] = "dm770e:0000000000000770,zk32";
    // sizeof counts the terminator too, which REG_SZ data is meant to include.
    ASSERT_EQ(RegSetValueExA(key, sim::kUnitsValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                             sizeof value),
              ERROR_SUCCESS);
    units = make()->Units();
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].family, 6);
    EXPECT_EQ(units[1].uniqueId, "00A0DE0000000001"); // made up for a unit without one
    ASSERT_EQ(RegDeleteValueA(key, sim::kUnitsValue), ERROR_SUCCESS);
    RegCloseKey(key);
    units = make()->Units();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].model, "zk32");
    EXPECT_EQ(units[0].devicePath,
              "\\\\?\\1394#korvel&zk32#0001a2b3c4d5e6f7#{b0a71ee0-ade1-4149-a0cb-154fbc5be26e}");
    ::setenv("ZK3X_SIM_STATIC", "0", 1);
    EXPECT_FALSE(make()->Driver().staticDevicePresent);
    ::unsetenv("ZK3X_SIM_STATIC");
    EXPECT_TRUE(make()->Driver().staticDevicePresent);
}

TEST(SimulatorState, TheHardwareOutlivesASimulatorInstance) {
    const mode_t umask = ::umask(0);
    struct RestoreUmask {
        mode_t mask;
        ~RestoreUmask() { ::umask(mask); }
    } restore{umask};
    char pattern[] = "/tmp/zk3x-state-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(pattern);
    sim::Options options;
    options.stateFile = dir / "simulator.state";
    options.units = "zk32:0001A2B3C4D5E6F7";
    {
        auto first = sim::Simulator::Create(options);
        std::shared_ptr<DriverBackend> previous = SetDriverBackend(first);
        HANDLE device =
            CreateFileA(kFwaStaticDevicePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        std::uint8_t rate[8] = {};
        fwa::WriteWord(rate + 4, 44100);
        std::uint8_t record[16] = {};
        fwa::WriteWord(record, 8000);
        DWORD count = 0;
        EXPECT_TRUE(
            DeviceIoControl(device, fwa::kSetSampleRate, rate, 8, nullptr, 0, &count, nullptr));
        EXPECT_TRUE(
            DeviceIoControl(device, fwa::kSetBuffer, record, 16, nullptr, 0, &count, nullptr));
        std::uint8_t id[4] = {};
        fwa::WriteWord(id, first->Units().at(0).entryId);
        std::uint8_t entry[fwa::kDeviceEntrySize] = {};
        EXPECT_TRUE(DeviceIoControl(device, fwa::kGetDeviceEntry, id, 4, entry, sizeof entry,
                                    &count, nullptr));
        std::strcpy(reinterpret_cast<char*>(entry + 8), "ZK32 (1)");
        EXPECT_TRUE(DeviceIoControl(device, fwa::kSetDeviceEntry, entry, sizeof entry, nullptr, 0,
                                    &count, nullptr));
        CloseHandle(device);
        SetDriverBackend(previous);
        first->PanelLevel("0001A2B3C4D5E6F7", 3, -7);
        first->PanelMute("0001A2B3C4D5E6F7", 16, true);
        first->SetFirmwareVersion("0001A2B3C4D5E6F7", 0x02000001);
    }
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(std::filesystem::status(options.stateFile).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "only the user reads the hardware's state, whatever the umask";

    auto second = sim::Simulator::Create(options);
    EXPECT_EQ(second->Driver().sampleRate, 44100u);
    EXPECT_EQ(second->Driver().bufferMicroseconds, 8000u);
    EXPECT_EQ(second->Driver().bufferSamples, 353u);
    const auto state = second->StateOf("0001A2B3C4D5E6F7");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ((state->volumes.at({7, 2})), -7 * 256);
    EXPECT_EQ((state->mutes.at({1, 0})), 0x70);
    EXPECT_EQ(state->firmwareVersion, 0x02000001u);
    EXPECT_EQ(second->StreamRateOf("0001A2B3C4D5E6F7"), 44100u);
    EXPECT_EQ(second->Units().at(0).name, "ZK32 (1)");
    second.reset();

    // A damaged file is a fresh start.
    std::ofstream(options.stateFile) << "garbage\n";
    auto third = sim::Simulator::Create(options);
    EXPECT_EQ(third->Driver().sampleRate, 48000u);
    third.reset();
    std::filesystem::remove_all(dir);
}

class ControlSocket : public SimTest {};

// Sends text commands over the socket and checks their effect mostly through Sim(), so a command
// that answers ok without doing anything is caught.
TEST_F(ControlSocket, RequestsReachTheSimulator) {
    auto reply = SimControlRequest("units");
    ASSERT_TRUE(reply.ok) << reply.error;
    ASSERT_EQ(reply.lines.size(), 1u);
    EXPECT_TRUE(
        reply.lines[0].starts_with("0001A2B3C4D5E6F7 zk32 8 0x1001 \\\\?\\1394#korvel&zk32#"));

    reply = SimControlRequest("plug zk31 00AA00BB00CC00DD");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.lines, std::vector<std::string>{"00AA00BB00CC00DD"});
    EXPECT_TRUE(SimControlRequest("panel level 0001A2B3C4D5E6F7 12 -20").ok);
    EXPECT_EQ((Sim().StateOf("0001A2B3C4D5E6F7")->volumes.at({1, 1})), -20 * 256);
    EXPECT_TRUE(SimControlRequest("panel mute 0001a2b3c4d5e6f7 16 1").ok);
    EXPECT_TRUE(SimControlRequest("sync 0001A2B3C4D5E6F7 0").ok);
    EXPECT_TRUE(SimControlRequest("stream 0001A2B3C4D5E6F7 1 0").ok);
    EXPECT_TRUE(SimControlRequest("rate 0001A2B3C4D5E6F7 96000").ok);
    const auto state = Sim().StateOf("0001A2B3C4D5E6F7");
    EXPECT_EQ((state->mutes.at({1, 0})), 0x70);
    EXPECT_EQ(state->sync, 0);
    EXPECT_EQ(state->streamStates.at(1), 0);
    EXPECT_EQ(state->externalRate, 96000u);

    // The injected failure is used up by one request: the first of two identical commands gets no
    // answer, the second does.
    EXPECT_TRUE(SimControlRequest("fail 0001A2B3C4D5E6F7 FCP_REQUEST 31").ok);
    {
        UnitClient client(PathOf("0001A2B3C4D5E6F7"));
        EXPECT_TRUE(client.Fcp({0x01, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF}).empty());
        EXPECT_FALSE(client.Fcp({0x01, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF}).empty());
    }
    reply = SimControlRequest("frames --clear");
    ASSERT_TRUE(reply.ok);
    // The failed request left no frame, so the log holds the second command and its response. The
    // response's last byte is 00 because sync was set to 0 above.
    EXPECT_EQ(reply.lines,
              (std::vector<std::string>{"0001A2B3C4D5E6F7 > 01 FF 00 01 02 03 21 FF",
                                        "0001A2B3C4D5E6F7 < 0C FF 00 01 02 03 21 00"}));
    EXPECT_TRUE(SimControlRequest("frames").lines.empty());

    EXPECT_TRUE(SimControlRequest("unplug 00AA00BB00CC00DD").ok);
    reply = SimControlRequest("unplug 00AA00BB00CC00DD");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "no such unit");
    EXPECT_FALSE(SimControlRequest("panel level 0001A2B3C4D5E6F7 99 -20").ok);
    EXPECT_FALSE(SimControlRequest("frobnicate").ok);
    EXPECT_FALSE(SimControlRequest("plug zk32 ../../etc").ok);
    EXPECT_FALSE(SimControlRequest("two\nlines").ok);
}

// A connection to the simulator's control socket that says `request` (or
// nothing) and then reads nothing.
int Silent(const std::string& request) {
    const auto path = zk3x::base::RuntimeDir() / "simulator.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (!request.empty())
        (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    return fd;
}

TEST_F(ControlSocket, PeersThatNeitherAskNorReadHoldUpNoOtherRequest) {
    // A large reply that is never read, and more silent peers than the
    // socket's old backlog held.
    for (int i = 0; i < 2000; ++i)
        Sim().PanelLevel("0001A2B3C4D5E6F7", 12, -(i % 60));
    std::vector<int> silent{Silent("frames\n")};
    for (int i = 0; i < 12; ++i)
        silent.push_back(Silent(""));
    const auto start = std::chrono::steady_clock::now();
    const auto reply = SimControlRequest("units");
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    for (int fd : silent)
        ::close(fd);
}

TEST_F(ControlSocket, ResetAnnouncesTheUnitsThatGoAndCome) {
    std::vector<std::pair<DWORD, std::string>> seen;
    std::mutex lock;
    Sim().SetBroadcastSink([&](const DeviceBroadcast& b) {
        std::lock_guard guard(lock);
        seen.emplace_back(static_cast<DWORD>(b.event), b.name);
    });
    ASSERT_TRUE(SimControlRequest("reset zk31:00AA00BB00CC00DD").ok);
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard guard(lock);
            if (seen.size() >= 3)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Sim().SetBroadcastSink(nullptr);
    std::lock_guard guard(lock);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, static_cast<DWORD>(DBT_DEVICEQUERYREMOVE));
    EXPECT_EQ(seen[1].first, static_cast<DWORD>(DBT_DEVICEREMOVECOMPLETE));
    EXPECT_NE(seen[1].second.find("0001A2B3C4D5E6F7"), std::string::npos);
    EXPECT_EQ(seen[2].first, static_cast<DWORD>(DBT_DEVICEARRIVAL));
    EXPECT_NE(seen[2].second.find("00AA00BB00CC00DD"), std::string::npos);
}

// Points the runtime directory at an empty one, where a client finds no socket though the
// fixture's simulator was started.
TEST_F(ControlSocket, NoSimulatorIsAnErrorNotAHang) {
    ::setenv("XDG_RUNTIME_DIR", (root_ / "elsewhere").c_str(), 1);
    std::filesystem::create_directories(root_ / "elsewhere");
    const auto reply = SimControlRequest("units");
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.error.find("no simulator"), std::string::npos);
}

TEST(SimulatorLog, StaysWithinItsBytesAndKeepsTheLatest) {
    sim::Options options;
    options.units = "zk32:0001A2B3C4D5E6F7";
    options.logBytes = 16 * 1024;
    auto simulator = sim::Simulator::Create(options);
    std::shared_ptr<DriverBackend> previous = SetDriverBackend(simulator);
    HANDLE device =
        CreateFileA(kFwaStaticDevicePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    std::size_t kept = 0;
    for (int i = 0; i < 3000; ++i) {
        std::uint8_t rate[8] = {};
        fwa::WriteWord(rate + 4, i % 2 == 0 ? 44100 : 48000);
        DWORD count = 0;
        ASSERT_TRUE(
            DeviceIoControl(device, fwa::kSetSampleRate, rate, 8, nullptr, 0, &count, nullptr));
        if (i == 1499)
            kept = simulator->Log().size();
    }
    CloseHandle(device);
    SetDriverBackend(previous);
    const auto requests = simulator->RequestLines();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), "static SET_SAMPLE_RATE 48000");
    // Bounded: as many entries after 3000 requests as after 1500, far fewer
    // than were logged.
    EXPECT_LT(requests.size(), 1500u);
    EXPECT_EQ(simulator->Log().size(), kept);
}

} // namespace
} // namespace zk3x::devices::testing
