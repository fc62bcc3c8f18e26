// NOTIFY: INTERIM at once, then one CHANGED frame queued with the notify event
// set when the value changes, whatever changed it.
#include "platform/base/wait.h"
#include "platform/devices/tests/sim_test_support.h"

#include <gtest/gtest.h>

namespace zk3x::devices::testing {
namespace {

constexpr const char* kId = "0001A2B3C4D5E6F7";

class Notify : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        client_ = std::make_unique<UnitClient>(PathOf(kId));
        event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        ASSERT_EQ(client_->SetNotifyEvent(event_), ERROR_SUCCESS);
    }
    void TearDown() override {
        client_.reset();
        CloseHandle(event_);
        SimTest::TearDown();
    }
    bool Signalled() { return WaitForSingleObject(event_, 0) == WAIT_OBJECT_0; }
    std::string Next() { return sim::FormatFrame(client_->Notification()); }

    std::unique_ptr<UnitClient> client_;
    HANDLE event_ = nullptr;
};

const Bytes kOutput1LevelNotify = {0x03, 0x08, 0xB8, 0x81, 0x01, 0x10,
                                   0x02, 0x01, 0x02, 0x02, 0x00, 0x00};

TEST_F(Notify, FrontPanelLevelChangeAnswersOnceWithTheNewValue) {
    EXPECT_EQ(sim::FormatFrame(client_->Fcp(kOutput1LevelNotify)),
              "0F 08 B8 81 01 10 02 01 02 02 00 00");
    EXPECT_FALSE(Signalled());
    ASSERT_TRUE(Sim().PanelLevel(kId, 12, -20)); // output 1
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(Next(), "0D 08 B8 81 01 10 02 01 02 02 EC 00");
    EXPECT_EQ(Next(), ""); // the queue is empty: the request fails
    // The watch is spent: a further change sends nothing until a new NOTIFY.
    ASSERT_TRUE(Sim().PanelLevel(kId, 12, -30));
    EXPECT_FALSE(Signalled());
    EXPECT_EQ(Sim().QueuedNotifications(kId), 0u);
    EXPECT_EQ(Sim().FrameLines().back(), "0001A2B3C4D5E6F7 ! 0D 08 B8 81 01 10 02 01 02 02 EC 00");
}

TEST_F(Notify, ASecondNotifyForTheSameTargetReplacesTheFirst) {
    client_->Fcp(kOutput1LevelNotify);
    client_->Fcp(kOutput1LevelNotify);
    EXPECT_EQ(Sim().WatchCountOf(kId), 1u);
    ASSERT_TRUE(Sim().PanelMute(kId, 12, true)); // another control: nothing
    EXPECT_FALSE(Signalled());
    ASSERT_TRUE(Sim().PanelLevel(kId, 12, -6));
    EXPECT_EQ(Sim().QueuedNotifications(kId), 1u);
    EXPECT_EQ(Next(), "0D 08 B8 81 01 10 02 01 02 02 FA 00");
}

TEST_F(Notify, ChangingBackBeforeAnyChangeIsNoChange) {
    client_->Fcp(kOutput1LevelNotify);
    // The same value written by a CONTROL is no change.
    client_->Fcp({0x00, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x01, 0x02, 0x02, 0x00, 0x00});
    EXPECT_FALSE(Signalled());
    // A CONTROL that changes it is.
    client_->Fcp({0x00, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x01, 0x02, 0x02, 0xF6, 0x00});
    EXPECT_TRUE(Signalled());
    EXPECT_EQ(Next(), "0D 08 B8 81 01 10 02 01 02 02 F6 00");
    const auto frames = Sim().FrameLines();
    EXPECT_EQ(frames.back(), "0001A2B3C4D5E6F7 ! 0D 08 B8 81 01 10 02 01 02 02 F6 00");
}

TEST_F(Notify, MuteSyncAndStreamStateNotifications) {
    client_->Fcp({0x03, 0x08, 0xB8, 0x81, 0x01, 0x10, 0x02, 0x00, 0x01, 0x01, 0x00});
    client_->Fcp({0x03, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x21, 0xFF});
    client_->Fcp({0x03, 0xFF, 0x00, 0x00, 0x07, 0xF5, 0x00, 0x00, 0x01});
    ASSERT_TRUE(Sim().PanelMute(kId, 16, true));
    ASSERT_TRUE(Sim().SetSync(kId, 0));
    ASSERT_TRUE(Sim().SetStreamState(kId, 1, 0));
    EXPECT_EQ(Next(), "0D 08 B8 81 01 10 02 00 01 01 70");
    EXPECT_EQ(Next(), "0D FF 00 01 02 03 21 00");
    EXPECT_EQ(Next(), "0D FF 00 00 07 F5 00 00 01 00");
    EXPECT_FALSE(Sim().SetStreamState(kId, 4, 0)); // a stream the unit lacks
}

TEST_F(Notify, StreamFormatFollowsTheDriverRateAndTheExternalClock) {
    // The server's pair of NOTIFYs: the list form, then the single form.
    client_->Fcp({0x03, 0xFF, 0x2F, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF});
    client_->Fcp({0x03, 0xFF, 0x2F, 0xC0, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF});
    // An external clock's rate matters only on the external clock.
    ASSERT_TRUE(Sim().SetExternalRate(kId, 96000));
    EXPECT_FALSE(Signalled());
    // Switching the clock source (selector 4) to external changes the format.
    client_->Fcp({0x00, 0x08, 0xB8, 0x80, 0x04, 0x10, 0x02, 0x01, 0x01});
    EXPECT_EQ(Sim().QueuedNotifications(kId), 1u);
    const Bytes changed = client_->Notification();
    ASSERT_EQ(changed.size(), 20u);
    EXPECT_EQ(changed[0], 0x0D);
    EXPECT_EQ(changed[3], 0xC0);
    EXPECT_EQ(changed[14], 0x50); // 96000 Hz in the high nibble
    EXPECT_EQ(Sim().StreamRateOf(kId), 96000u);

    // Back on the internal clock the unit follows the driver's rate.
    client_->Fcp({0x00, 0x08, 0xB8, 0x80, 0x04, 0x10, 0x02, 0x00, 0x01});
    client_->Fcp({0x03, 0xFF, 0x2F, 0xC0, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF});
    HANDLE control = CreateFileA(kFwaStaticDevicePath, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(control, INVALID_HANDLE_VALUE);
    std::uint8_t rate[8] = {};
    fwa::WriteWord(rate + 4, 44100);
    DWORD count = 0;
    ASSERT_TRUE(
        DeviceIoControl(control, fwa::kSetSampleRate, rate, 8, nullptr, 0, &count, nullptr));
    CloseHandle(control);
    EXPECT_EQ(client_->Notification().at(14), 0x30);
}

TEST_F(Notify, SubunitFormFormatChangeCarriesThePlainCode) {
    Sim().Reset("kesto:00000000000000K3");
    UnitClient kesto(PathOf("00000000000000K3"));
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_EQ(kesto.SetNotifyEvent(event), ERROR_SUCCESS);
    kesto.Fcp({0x03, 0x08, 0x2F, 0xC0, 0x01, 0x02, 0x80, 0x08, 0x00, 0xFF});
    ASSERT_TRUE(Sim().SetExternalRate("00000000000000K3", 88200));
    Sim().PanelSelector("00000000000000K3", 9, 1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    const Bytes changed = kesto.Notification();
    ASSERT_GE(changed.size(), 13u);
    EXPECT_NE(changed[9], 0x01);
    EXPECT_EQ(changed[12], 0x0A);
    // Selector 11 reports what selector 9 set, and can't be set itself.
    EXPECT_EQ(kesto.Fcp({0x01, 0x08, 0xB8, 0x80, 0x0B, 0x10, 0x02, 0x00, 0x01}).at(7), 0x01);
    EXPECT_EQ(kesto.Fcp({0x00, 0x08, 0xB8, 0x80, 0x0B, 0x10, 0x02, 0x00, 0x01}).at(0), 0x0A);
    CloseHandle(event);
}

TEST_F(Notify, ClosingTheHandleForgetsTheEventAndTheQueue) {
    client_->Fcp(kOutput1LevelNotify);
    ASSERT_TRUE(Sim().PanelLevel(kId, 12, -1));
    EXPECT_EQ(Sim().QueuedNotifications(kId), 1u);
    client_.reset();
    EXPECT_EQ(Sim().QueuedNotifications(kId), 0u);
    // The driver dropped its reference: the event can go with its handle.
    EXPECT_TRUE(Signalled());
}

TEST_F(Notify, NotifyOnSomethingTheUnitLacksIsNotImplemented) {
    EXPECT_EQ(client_->Fcp({0x03, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x23, 0xFF}).at(0), 0x08);
    EXPECT_EQ(
        client_->Fcp({0x03, 0x08, 0xB8, 0x81, 0x09, 0x10, 0x02, 0x01, 0x02, 0x02, 0, 0}).at(0),
        0x08);
    EXPECT_EQ(Sim().WatchCountOf(kId), 0u);
}

} // namespace
} // namespace zk3x::devices::testing
