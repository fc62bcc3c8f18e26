/*
 * Runs Windows-style threads on detached pthreads, each represented by a shared object that both
 * the handle table and the running thread hold. CreateThread gives the new thread its own
 * reference, waits until it has published its id, and only then hands out a handle. The start is
 * coordinated by a lock and condition inside the object, while the end is recorded under the lock
 * that the wait functions use. Priorities are just stored numbers, kept in the object or, for
 * other threads, in a thread-local slot.
 */
#include "platform/base/thread.h"

#include "platform/base/kernel_object.h"
#include "platform/base/last_error.h"
#include "platform/base/win_errors.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace zk3x::base {
namespace {

const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

class ThreadObject final : public KernelObject {
public:
    ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID parameter, bool suspended)
        : routine_(routine), parameter_(parameter), suspendCount_(suspended ? 1 : 0) {}

    // Called with WaitLock() held. The flag is never cleared, so a finished thread stays
    // signalled.
    bool IsSignaled() const override { return finished_; }

    // Runs on the new thread.
    void Run() {
        {
            // The id is published before the wait for a resume, so that CreateThread can return
            // while the thread is still suspended. The lock is released before the routine runs;
            // otherwise ResumeThread would block until the routine ended.
            std::unique_lock guard(startLock_);
            id_ = static_cast<DWORD>(::gettid());
            started_ = true;
            startCondition_.notify_all();
            startCondition_.wait(guard, [this] { return suspendCount_ == 0; });
        }
        const DWORD code = routine_(parameter_);
        {
            // Both fields change under one lock, so a reader that sees finished_ also gets the
            // final code. Waiters are woken afterwards, when their next check will succeed.
            std::lock_guard guard(WaitLock());
            exitCode_ = code;
            finished_ = true;
        }
        NotifyWaiters();
    }

    DWORD WaitStarted() {
        std::unique_lock guard(startLock_);
        startCondition_.wait(guard, [this] { return started_; });
        return id_;
    }

    DWORD Resume() {
        std::lock_guard guard(startLock_);
        // The count stops at 0: on a suspended thread the first call returns 1 and starts it, a
        // second returns 0 and changes nothing.
        const DWORD previous = suspendCount_;
        if (suspendCount_ > 0 && --suspendCount_ == 0)
            startCondition_.notify_all();
        return previous;
    }

    DWORD ExitCode() const {
        std::lock_guard guard(WaitLock());
        return finished_ ? exitCode_ : STILL_ACTIVE;
    }

    DWORD Id() const { return id_; } // set before CreateThread returns
    std::atomic<int>& Priority() { return priority_; }

private:
    const LPTHREAD_START_ROUTINE routine_;
    const LPVOID parameter_;

    std::mutex startLock_;
    std::condition_variable startCondition_;
    DWORD suspendCount_;   // guarded by startLock_
    bool started_ = false; // guarded by startLock_
    // Written once, before started_ becomes true, which lets Id() read it without the lock.
    DWORD id_ = 0;

    bool finished_ = false;         // guarded by WaitLock()
    DWORD exitCode_ = STILL_ACTIVE; // guarded by WaitLock()
    std::atomic<int> priority_{THREAD_PRIORITY_NORMAL};
};

// The priority of a thread that CreateThread did not start (the main thread).
thread_local std::atomic<int> ownPriority{THREAD_PRIORITY_NORMAL};
// The object of a thread that CreateThread started, for GetCurrentThread().
thread_local ThreadObject* currentObject = nullptr;

void* ThreadMain(void* argument) {
    // The creator handed over a reference that keeps the object alive until
    // the routine returns, whatever happens to the handle meanwhile.
    std::shared_ptr<ThreadObject> self;
    {
        // Takes over the heap copy made by CreateThread and frees it at the end of this block; the
        // reference itself lives on in self.
        std::unique_ptr<std::shared_ptr<ThreadObject>> handover(
            static_cast<std::shared_ptr<ThreadObject>*>(argument));
        self = std::move(*handover);
    }
    currentObject = self.get();
    self->Run();
    currentObject = nullptr;
    return nullptr;
}

// Null means a bad handle. The reference taken here ends on return, so both callers hold one of
// their own while they use the slot.
std::atomic<int>* PriorityOf(HANDLE thread) {
    if (thread == kCurrentThreadPseudoHandle)
        return currentObject != nullptr ? &currentObject->Priority() : &ownPriority;
    auto object = ReferenceAs<ThreadObject>(thread);
    // The handle table keeps the object while the handle is open.
    return object ? &object->Priority() : nullptr;
}

// Accepts -15, -2 to 2, and 15; 3 or 7 is refused.
bool IsValidPriority(int priority) {
    return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
           (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

} // namespace
} // namespace zk3x::base

using zk3x::base::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
    if (startAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>(startAddress, parameter,
                                                 (creationFlags & CREATE_SUSPENDED) != 0);

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nothing calls pthread_join, so the thread must give back its own resources when it ends;
    // joining is done by waiting on the handle.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0) {
        // Rounded up to whole pages and to the system's minimum.
        const auto page = static_cast<SIZE_T>(::sysconf(_SC_PAGESIZE));
        SIZE_T size = std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN);
        // With 4096-byte pages, 70000 gives 74095 / 4096 = 18 pages, or 73728 bytes.
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attributes, size);
    }
    // pthread_create passes only a void pointer, so the reference travels in a heap cell. If the
    // start fails, this unique_ptr still owns the cell and frees it.
    auto handover = std::make_unique<std::shared_ptr<ThreadObject>>(object);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, zk3x::base::ThreadMain, handover.get());
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    handover.release(); // the new thread owns it now

    const DWORD id = object->WaitStarted();
    if (threadId != nullptr)
        *threadId = id;
    SetLastError(ERROR_SUCCESS);
    // The creator's reference moves into the table. Closing the handle drops that one, and the
    // thread's own remains.
    return zk3x::base::InsertObject(std::move(object));
}

DWORD ResumeThread(HANDLE thread) {
    auto object = zk3x::base::ReferenceAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    return object->Resume();
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = zk3x::base::ReferenceAs<ThreadObject>(thread);
    if (!object || exitCode == nullptr) {
        SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *exitCode = object->ExitCode();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
    // Checked before the handle, so a wrong level on a bad handle reports ERROR_INVALID_PARAMETER.
    if (!zk3x::base::IsValidPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto object = zk3x::base::ReferenceAs<ThreadObject>(thread); // kept while we write
    std::atomic<int>* slot = zk3x::base::PriorityOf(thread);
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    slot->store(priority);
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    auto object = zk3x::base::ReferenceAs<ThreadObject>(thread);
    std::atomic<int>* slot = zk3x::base::PriorityOf(thread);
    if (slot == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    return slot->load();
}

HANDLE GetCurrentThread() {
    return zk3x::base::kCurrentThreadPseudoHandle;
}

DWORD GetThreadId(HANDLE thread) {
    if (thread == zk3x::base::kCurrentThreadPseudoHandle)
        return GetCurrentThreadId();
    auto object = zk3x::base::ReferenceAs<ThreadObject>(thread);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return object->Id();
}

DWORD GetCurrentThreadId() {
    // The same source as id_ in Run, so the id from CreateThread equals the one the routine reads
    // here.
    return static_cast<DWORD>(::gettid());
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}
