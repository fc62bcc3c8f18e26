/*
 * Checks that written values can be queried back, that Writes() leaves queries out, and that a
 * disconnected client answers 0.
 */
#include "SornaZ12Cpl/tests/RecordingServiceClient.h"

#include <gtest/gtest.h>

TEST(RecordingServiceClient, RecordsCallsAndAnswersWritesBackAsAUnitWould) {
    RecordingServiceClient fake = RecordingServiceClient::OneZk32();
    EXPECT_EQ(fake.GetNumDevices(), 1u);
    fake.SetLevel(1, 0x10000000, -3);
    EXPECT_EQ(fake.Level(1, 0), -3);
    fake.SetMute(1, 4, 1);
    EXPECT_EQ(fake.Mute(1, 4), 1);
    EXPECT_EQ(fake.Writes(),
              (std::vector<std::string>{"SetLevel 1 0x10000000 -3", "SetMute 1 4 1"}));
    // The table still holds -3; the connection check alone makes this 0.
    fake.connected = false;
    EXPECT_EQ(fake.Level(1, 0), 0) << "a skipped query reads 0";
}
