/*
 * Covers the basic event and wait rules on the real clock: what a successful wait consumes, what
 * waiting for any or for all reports, and how bad handles and failed creations show. Most waits
 * use a zero time-out, which makes them plain polls of the current state.
 */
#include "platform/base/event.h"
#include "platform/base/last_error.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(EventWait, AutoResetReleasesOneWaitManualResetStays) {
    // The third argument creates both events already set, so the first poll of each succeeds.
    HANDLE autoEvent = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    HANDLE manualEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(autoEvent, nullptr);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
    ResetEvent(manualEvent);
    EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_TIMEOUT);
    CloseHandle(autoEvent);
    CloseHandle(manualEvent);
}

TEST(EventWait, AnyReportsIndexAllNeedsEvery) {
    HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                        CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    // Manual reset keeps this event set through the waits below, so the last one lacks only
    // events[0].
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(2, events, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, 0), WAIT_TIMEOUT);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(events[0]);
    });
    // Blocks until the setter thread runs; success for all is WAIT_OBJECT_0, with no index to
    // report.
    EXPECT_EQ(WaitForMultipleObjects(2, events, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    for (HANDLE e : events)
        CloseHandle(e);
}

TEST(EventWait, InvalidHandlesFail) {
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(0x4), 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x4)));
}

TEST(EventWait, InjectedCreationFailure) {
    // Makes just the next creation fail; the one after it works again.
    zk3x::base::testing::FailEventCreations(1);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr);
    HANDLE next = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(next, nullptr);
    CloseHandle(next);
}

} // namespace
