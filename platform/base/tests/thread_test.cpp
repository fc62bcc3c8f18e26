/*
 * Tests the thread functions with real threads that report back through two events and two
 * atomics. The routine records that it ran and under which id, then blocks until the test opens
 * the gate, so a test can look at a thread that is surely unfinished and then let it end. The end
 * is seen by waiting on the thread handle, or on the second event once that handle is closed.
 */
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

struct Job {
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> id{0};
    std::atomic<bool> ran{false};
    ~Job() {
        CloseHandle(go);
        CloseHandle(done);
    }
};

// The stores come before the wait, and the result 42 differs from STILL_ACTIVE (259), so a
// finished thread can be told from a running one.
DWORD RunJob(LPVOID parameter) {
    auto* job = static_cast<Job*>(parameter);
    job->ran = true;
    job->id = GetCurrentThreadId();
    WaitForSingleObject(job->go, INFINITE);
    SetEvent(job->done);
    return 42;
}

TEST(Thread, ExitCodeAfterJoiningByWaitingOnTheHandle) {
    Job job;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, &id);
    ASSERT_NE(thread, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_TIMEOUT);

    SetEvent(job.go);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(job.id.load(), id);
    EXPECT_EQ(GetThreadId(thread), id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, SuspendedThreadStartsAtResume) {
    Job job;
    // With the gate open beforehand, only the suspension can hold the routine back, so ran staying
    // false shows that it has not started.
    SetEvent(job.go);
    HANDLE thread = CreateThread(nullptr, 64 * 1024, RunJob, &job, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(job.ran);
    // The count drops from 1 to 0 and the routine starts; the later call on the ended thread finds
    // 0 and leaves it there.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(job.ran);
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Thread, ClosingTheHandleLeavesTheThreadRunning) {
    Job job;
    // Counted after the job's two events exist, so only the thread's handle could change the
    // number.
    const std::size_t handlesBefore = zk3x::base::OpenHandleCount();
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(zk3x::base::OpenHandleCount(), handlesBefore);
    SetEvent(job.go);
    EXPECT_EQ(WaitForSingleObject(job.done, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);
}

TEST(Thread, PriorityIsRememberedAndChecked) {
    Job job;
    HANDLE thread = CreateThread(nullptr, 0, RunJob, &job, 0, nullptr);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_HIGHEST);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));
    // 7 lies between HIGHEST (2) and TIME_CRITICAL (15), where no level is accepted; the stored
    // priority must survive the refusal.
    EXPECT_FALSE(SetThreadPriority(thread, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_TIME_CRITICAL);
    SetEvent(job.go);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    // CreateThread did not start this thread, so its priority lives in a thread-local slot. It is
    // set back to normal because later tests may share the thread.
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(GetThreadPriority(reinterpret_cast<HANDLE>(0x4)), THREAD_PRIORITY_ERROR_RETURN);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Thread, ProcessAndThreadIds) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
    std::atomic<DWORD> other{0};
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other.load(), 0u);
    EXPECT_NE(other.load(), GetCurrentThreadId());
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
}

} // namespace
