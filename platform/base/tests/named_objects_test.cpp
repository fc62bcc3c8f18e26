/*
 * Tests mutexes and semaphores whose names are shared between processes, with a helper process as
 * the other party. The helper creates its object, prints the last error, then obeys one command
 * per line, so reading each answer keeps the two processes in step. The tests cover ownership and
 * counts across processes, what is left when a holder is killed, how names become file names, and
 * waits for several objects. All of them run in a fresh set of user folders, so that objects of
 * other programs or tests cannot interfere.
 */
#include "platform/base/event.h"
#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/named_objects.h"
#include "platform/base/tests/base_test_support.h"
#include "platform/base/user_dirs.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

using zk3x::base::testing::HelperProcess;
using zk3x::base::testing::TemporaryUserDirs;

class NamedObjects : public ::testing::Test {
protected:
    // Set up before a test body runs and removed after it, so helpers are started and ended while
    // the folder exists.
    TemporaryUserDirs dirs_;
};

// The helper's first line is its creation's last error.
std::string Created(HelperProcess& helper) {
    // A time-out or an early exit of the helper becomes a text that fails the comparison readably.
    return helper.ReadLine().value_or("no answer");
}

TEST_F(NamedObjects, SecondCreatorInAnotherProcessGetsAlreadyExistsUntilOwnerIsKilled) {
    HelperProcess owner({"mutex", "ZK3XService"});
    // Also a meeting point: the helper prints only after the creation, so from here on the mutex
    // exists and is owned.
    ASSERT_EQ(Created(owner), "0");

    HANDLE second = CreateMutexA(nullptr, TRUE, "ZK3XService");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The other process owns it, the initial-owner request notwithstanding.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    // Having a handle is not enough to release a mutex; the caller must own it.
    EXPECT_FALSE(ReleaseMutex(second));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    // A killed helper cannot release or close anything, so the mutex has to come free through the
    // death of its owner alone.
    owner.Kill();
    // The dead owner's mutex is ours now, and we are told it was abandoned.
    EXPECT_EQ(WaitForSingleObject(second, 2000), WAIT_ABANDONED_0);
    EXPECT_TRUE(ReleaseMutex(second));
    CloseHandle(second);

    // The last handle was closed above, so the name starts over: no ERROR_ALREADY_EXISTS, and the
    // initial-owner request counts this time.
    HANDLE fresh = CreateMutexA(nullptr, TRUE, "ZK3XService");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0); // owned: re-entrant
    CloseHandle(fresh);
}

TEST_F(NamedObjects, NameOfAKilledProcessIsFreeWithoutAnyCloseHandle) {
    HelperProcess holder({"semaphore", "ZK32 CONTROL PANEL", "0", "1"});
    ASSERT_EQ(Created(holder), "0");
    HANDLE opened = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "ZK32 CONTROL PANEL");
    ASSERT_NE(opened, nullptr);
    // Leaves the helper as the only holder; with this handle still open, the name would outlive
    // the kill.
    CloseHandle(opened);

    holder.Kill();
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "ZK32 CONTROL PANEL"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE again = CreateSemaphoreA(nullptr, 0, 1, "ZK32 CONTROL PANEL");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // A fresh object with the new creator's counts, not the old record's.
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_TIMEOUT);
    CloseHandle(again);
}

TEST_F(NamedObjects, SemaphoreCountIsSharedBetweenProcesses) {
    HANDLE mine = CreateSemaphoreA(nullptr, 0, 1, "ZK31/ZK32 ASIO");
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    HelperProcess other({"semaphore", "ZK31/ZK32 ASIO", "0", "1"});
    // 183 is ERROR_ALREADY_EXISTS, printed by the helper as a decimal number.
    ASSERT_EQ(Created(other), "183");

    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
    other.Send("release");
    EXPECT_EQ(other.ReadLine(), "0"); // previous count
    // Takes the unit that the helper released, so the count is back at 0 for the next poll.
    EXPECT_EQ(WaitForSingleObject(mine, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);

    // A waiter in the other process is woken by a release here.
    other.Send("wait");
    // It does not matter whether the helper is blocked yet: the count before this release is 0
    // either way, and the helper's wait takes the new unit.
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(mine, 1, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_EQ(other.ReadLine(), "0"); // WAIT_OBJECT_0

    // Fills the semaphore to its maximum of 1, so the next release must fail and leave the count
    // alone.
    EXPECT_TRUE(ReleaseSemaphore(mine, 1, nullptr));
    EXPECT_FALSE(ReleaseSemaphore(mine, 1, &previous)); // maximum 1
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    // The first try takes the one unit and prints 0; the second finds nothing and prints
    // WAIT_TIMEOUT.
    other.Send("try");
    EXPECT_EQ(other.ReadLine(), "0");
    other.Send("try");
    EXPECT_EQ(other.ReadLine(), std::to_string(WAIT_TIMEOUT));
    CloseHandle(mine);
}

TEST_F(NamedObjects, OneNameOneObjectWithinTheProcess) {
    HANDLE first = CreateSemaphoreA(nullptr, 1, 2, "panel");
    // The counts 0 and 5 are ignored, because the object exists with count 1 and maximum 2; the
    // handle is just a second way to it.
    HANDLE second = CreateSemaphoreA(nullptr, 0, 5, "panel");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0); // the first one's count
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    // Mutexes and semaphores share one set of names, so a name in use by the other kind is
    // refused.
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "panel"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "panel"), nullptr);
    CloseHandle(first);
    CloseHandle(second);
    // With both handles closed the name is gone, and opening does not create it.
    EXPECT_EQ(OpenSemaphoreA(SYNCHRONIZE, FALSE, "panel"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NamedObjects, NamesNeverBecomePaths) {
    for (const char* name : {"../../escape", "..", ".", "a/b", "x\\..\\..\\y", "%2F"}) {
        const std::string file = zk3x::base::NamedObjectFileName(name);
        EXPECT_EQ(file.find('/'), std::string::npos) << name;
        EXPECT_NE(file, ".");
        EXPECT_NE(file, "..");
        HANDLE h = CreateMutexA(nullptr, FALSE, name);
        ASSERT_NE(h, nullptr) << name;
        CloseHandle(h);
    }
    // If a slash were written as %2F while a percent sign stayed as it is, these two names would
    // share one file and so one object.
    EXPECT_NE(zk3x::base::NamedObjectFileName("a/b"), zk3x::base::NamedObjectFileName("a%2Fb"));
    // Long names must be shortened, yet 250 and 251 dots must still differ, so simply cutting the
    // end off would not do.
    const std::string longName(250, '.');
    EXPECT_LT(zk3x::base::NamedObjectFileName(longName).size(), 200u);
    EXPECT_NE(zk3x::base::NamedObjectFileName(longName),
              zk3x::base::NamedObjectFileName(longName + "."));
    // Everything stayed in the objects folder.
    const auto runtime = zk3x::base::RuntimeDir();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dirs_.Root())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), runtime / "objects") << entry.path();
        }
    }
}

TEST_F(NamedObjects, SemaphoreCountsAreChecked) {
    // The initial count may not exceed the maximum, and below, a maximum of 0 is refused as well.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 2, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateSemaphoreA(nullptr, 0, 0, "zero"), nullptr);
    // Starts full at 1 of 1, so releasing even one more unit is too many.
    HANDLE local = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    EXPECT_FALSE(ReleaseSemaphore(local, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_FALSE(ReleaseSemaphore(local, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(local);
}

TEST_F(NamedObjects, WaitForAllGivesBackWhatItCouldNotUse) {
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, "all");
    HANDLE mutex = CreateMutexA(nullptr, FALSE, "all-mutex");
    HANDLE unset = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE three[] = {semaphore, mutex, unset};
    // Semaphore and mutex are ready but the event is not, so the wait fails as a whole and must
    // take neither.
    EXPECT_EQ(WaitForMultipleObjects(3, three, TRUE, 0), WAIT_TIMEOUT);
    // Neither the count nor the mutex was kept: another process gets them.
    HelperProcess other({"semaphore", "all", "0", "1"});
    ASSERT_EQ(Created(other), "183");
    other.Send("try");
    EXPECT_EQ(other.ReadLine(), "0");
    HelperProcess mutexOwner({"mutex", "all-mutex"});
    EXPECT_EQ(Created(mutexOwner), "183");
    mutexOwner.Send("try");
    EXPECT_EQ(mutexOwner.ReadLine(), "0");
    for (HANDLE h : three)
        CloseHandle(h);
}

// Unnamed and named mutexes behave alike within a process.
class MutexInProcess : public NamedObjects, public ::testing::WithParamInterface<const char*> {};

TEST_P(MutexInProcess, ReentrantForItsOwnerExclusiveForOthers) {
    // A null parameter makes an unnamed mutex. TRUE gives the first ownership, and the wait below
    // adds a second.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, GetParam());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // twice owned now

    // 0: the other thread has not tried yet; 1: its wait and its release were both refused; -1:
    // one of them went through; 2: it has had the mutex and given it back.
    std::atomic<int> stage{0};
    std::atomic<DWORD> otherResult{0};
    std::thread other([&] {
        if (WaitForSingleObject(mutex, 0) != WAIT_TIMEOUT || ReleaseMutex(mutex))
            stage = -1;
        else
            stage = 1;
        otherResult = WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
        stage = 2;
    });
    // Holds back the releases below until the other thread has made its attempts against an owned
    // mutex.
    while (stage == 0)
        std::this_thread::yield();
    EXPECT_EQ(stage.load(), 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Time for the other thread to get in wrongly after one release out of two.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(stage.load(), 1); // still held once
    EXPECT_TRUE(ReleaseMutex(mutex));
    other.join();
    EXPECT_EQ(otherResult.load(), WAIT_OBJECT_0);
    // Both ownerships are given back and the other thread has released its own, so nobody owns the
    // mutex now.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(mutex);
}

// The cast gives the null the same type as the name, const char*, which the parameter needs.
INSTANTIATE_TEST_SUITE_P(UnnamedAndNamed, MutexInProcess,
                         ::testing::Values(static_cast<const char*>(nullptr), "Local\\lock"));

} // namespace
