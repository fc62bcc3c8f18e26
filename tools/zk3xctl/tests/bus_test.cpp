// zk3xctl bus over the fake kernel whose units are a private simulator's,
// and the family table it writes.
#include "platform/devices/firewire/fake_kernel.h"
#include "platform/devices/firewire/family_table.h"
#include "platform/devices/sim/simulator.h"
#include "tools/zk3xctl/bus.h"
#include "tools/zk3xctl/ctl.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace zk3x::devices;
using namespace zk3x::devices::firewire;

// Each test starts its own simulator and kernel, but the whole suite shares one settings folder,
// which is why TearDown has to empty the family table.
class BusCommandTest : public ::testing::Test {
protected:
    // Points the XDG folders at a new temporary directory before the first test, so that the table
    // written here isn't the user's own.
    static void SetUpTestSuite() {
        std::string templ =
            (std::filesystem::temp_directory_path() / "zk3xctl-bus-XXXXXX").native();
        // mkdtemp replaces the X's in place, so it needs the writable string.
        static const std::filesystem::path root = ::mkdtemp(templ.data());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"}) {
            std::filesystem::create_directories(root / name);
            ::setenv(name, (root / name).c_str(), 1);
        }
    }
    // The units are MODEL:GUID pairs separated by commas, and the options can leave the controller
    // out.
    void Start(const std::string& units, FakeKernel::Options options = {}) {
        sim_ = sim::Simulator::Create({{}, units, {}, false});
        kernel_ = std::make_shared<FakeKernel>(sim_, options);
    }
    void TearDown() override {
        // The kernel sits on the simulator, so it is shut down first. Start sets both, so one
        // check covers the two.
        if (kernel_) {
            kernel_->Shutdown();
            sim_->Shutdown();
        }
        // Family 0 stands for no entry; without this, one test's assignments would show up in the
        // next.
        for (const auto& [key, family] : LoadFamilyTable())
            StoreFamily(key.first, key.second, 0);
    }
    // Clears both streams first, so a check sees the output of the last call only.
    int Bus(std::vector<std::string_view> args, const FamilyTable& table) {
        out_.str("");
        err_.str("");
        return zk3x::ctl::Bus(args, out_, err_, *kernel_, table);
    }

    std::shared_ptr<sim::Simulator> sim_;
    std::shared_ptr<FakeKernel> kernel_;
    std::ostringstream out_, err_;
};

TEST_F(BusCommandTest, ListsEveryNodeWithItsFamilyOrWhyItIsNotOurs) {
    Start("zk32:0001A2B3C4D5E6F7,other:00000000000000AA,zk31:0001A2B3C4D5E6F8");
    // The controller is fw0 and the units follow in the order given to Start, so this denies
    // access to the zk31.
    kernel_->DenyAccess("/dev/fw3");
    FamilyTable table;
    const auto zk32 = IdsOfModel(*sim::ModelByShortName("zk32"));
    // Only the zk32 gets an entry, which leaves the "other" unit with an AV/C unit but no family.
    table[{zk32.vendorId, zk32.modelId}] = 8;
    ASSERT_EQ(Bus({}, table), 0) << err_.str();
    // A node that can't be opened still gets its line, and the listing as a whole succeeds.
    EXPECT_EQ(
        out_.str(),
        "/dev/fw0 guid=00005a4b00000001 vendor=0x000000 model=0x000000 not ours (no AV/C "
        "unit)\n"
        "/dev/fw1 guid=0001a2b3c4d5e6f7 vendor=0xf0f001 model=0x000108 family=8 ZK32\n"
        "/dev/fw2 guid=00000000000000aa vendor=0xf0f000 model=0x000100 not ours (AV/C unit "
        "of no family in the table)\n"
        "/dev/fw3 no permission: install the udev rule 70-zk3x-firewire.rules (see README)\n");
}

TEST_F(BusCommandTest, AssignWritesTheTableThatDiscoveryReads) {
    Start("zk32:0001A2B3C4D5E6F7");
    ASSERT_EQ(Bus({}, LoadFamilyTable()), 0);
    EXPECT_NE(
        out_.str().find("/dev/fw1 guid=0001a2b3c4d5e6f7 vendor=0xf0f001 model=0x000108 not ours"),
        std::string::npos)
        << out_.str();

    // Takes the GUID with 0x and in capitals, and the family by model name. The empty table passed
    // in shows that assign works on the settings store and not on its argument.
    ASSERT_EQ(Bus({"assign", "0x0001A2B3C4D5E6F7", "zk32"}, {}), 0) << err_.str();
    EXPECT_EQ(LoadFamilyTable(), (FamilyTable{{{0xF0F001, 0x000108}, 8}}));
    ASSERT_EQ(Bus({}, LoadFamilyTable()), 0);
    EXPECT_NE(out_.str().find("family=8 ZK32"), std::string::npos) << out_.str();

    struct Case {
        std::vector<std::string_view> args;
        int status;
        const char* message;
    } cases[] = {
        {{"assign", "0001a2b3c4d5e6f7"}, 2, "usage"},
        {{"assign", "0001a2b3c4d5e6f7", "9"}, 2, "not a family"},
        {{"assign", "xyz", "8"}, 2, "not a GUID"},
        {{"assign", "0001a2b3c4d5e6f8", "8"}, 1, "no node with GUID 0001a2b3c4d5e6f8"},
        {{"assign", "00005a4b00000001", "8"}, 1, "has no AV/C unit"}, // the controller
        {{"frobnicate"}, 2, "unknown bus command"},
    };
    // Malformed words give 2; well-formed ones that the bus can't satisfy give 1.
    for (const auto& c : cases) {
        EXPECT_EQ(Bus(c.args, {}), c.status) << c.message;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
    EXPECT_EQ(LoadFamilyTable().size(), 1u); // a refused assignment changes nothing

    // The udev rule for the table's vendors.
    ASSERT_EQ(Bus({"rule"}, LoadFamilyTable()), 0);
    EXPECT_NE(out_.str().find("SUBSYSTEM==\"firewire\", ATTR{vendor}==\"0xf0f001\", "
                              "TAG+=\"uaccess\"\n"),
              std::string::npos)
        << out_.str();

    ASSERT_EQ(Bus({"assign", "0001a2b3c4d5e6f7", "none"}, {}), 0);
    EXPECT_TRUE(LoadFamilyTable().empty());
    // With the only entry gone there is no vendor to write a rule for, and that counts as a
    // failure.
    EXPECT_EQ(Bus({"rule"}, LoadFamilyTable()), 1);
}

TEST_F(BusCommandTest, WithoutAControllerItSaysSo) {
    Start("zk32:0001A2B3C4D5E6F7", {.controller = false});
    // The message is the listing's answer, so it is expected on out although the status is 1.
    EXPECT_EQ(Bus({}, {}), 1);
    EXPECT_EQ(out_.str(), "no FireWire controller: there is no /dev/fw* device\n");

    // This machine's own bus, through the command line as a user runs it.
    if (!LinuxKernel()->NodePaths().empty())
        GTEST_SKIP() << "this machine has a FireWire controller";
    std::ostringstream out, err;
    std::vector<std::string_view> args = {"bus"};
    EXPECT_EQ(zk3x::ctl::Run(args, out, err), 1);
    EXPECT_EQ(out.str(), "no FireWire controller: there is no /dev/fw* device\n");
}

} // namespace
