/*
 * Checks that signals reach a chosen thread's queue, either as quit for its loop or as a thread
 * message with the signal number in wParam. The target needs a queue before signals are tied to
 * it. Signal handling belongs to the whole process, so each test resets it.
 */
#include "platform/base/thread.h"
#include "platform/window/message_queue.h"
#include "platform/window/signal_post.h"
#include "platform/window/tests/test_support.h"

#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(SignalPostTest, SignalsEndTheTargetThreadsLoop) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        std::promise<DWORD> ready;
        auto loop = std::async(std::launch::async, [&] {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); // makes the queue
            ready.set_value(GetCurrentThreadId());
            return zk3x::window::testing::RunLoop();
        });
        // The promise is set after the peek, so having the id also means that the queue exists.
        const DWORD thread = ready.get_future().get();
        // Repeated in each round because the thread of the round before has ended.
        ASSERT_TRUE(zk3x::window::PostQuitOnSignals({SIGTERM, SIGINT, SIGHUP}, thread));
        std::this_thread::sleep_for(10ms);
        std::raise(signal);
        ASSERT_EQ(loop.wait_for(5s), std::future_status::ready) << signal;
        EXPECT_EQ(loop.get(), 0);
    }
    zk3x::window::ResetSignalPosts({SIGTERM, SIGINT, SIGHUP});
}

TEST(SignalPostTest, SignalBecomesAThreadMessage) {
    ASSERT_TRUE(zk3x::window::PostMessageOnSignals({SIGUSR1}, GetCurrentThreadId(), WM_APP + 1));
    std::raise(SIGUSR1);
    MSG msg{};
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_APP + 1u);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(SIGUSR1));
    EXPECT_EQ(msg.hwnd, nullptr);
    zk3x::window::ResetSignalPosts({SIGUSR1});
    // An unknown thread id must be refused here, before any signal arrives.
    EXPECT_FALSE(zk3x::window::PostQuitOnSignals({SIGTERM}, 0x7FFFFFF0)); // no such queue
}

} // namespace
