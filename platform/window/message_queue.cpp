/*
 * Implements the Win32 message calls on top of one queue per thread, with the exported A and W
 * functions forwarding to shared helpers. A post or send first looks for its window in this
 * process and pushes to that window's queue. Otherwise the owning process is looked up and the
 * message crosses as a wire::Message. A send to the caller's own window calls the procedure
 * directly, while a send to another thread waits and keeps serving incoming sends. Failures are
 * reported through the last error, which the helpers set before returning.
 */
#include "platform/window/message_queue.h"

#include "platform/base/clock.h"
#include "platform/base/last_error.h"
#include "platform/base/thread.h"
#include "platform/base/wait.h"
#include "platform/base/win_errors.h"
#include "platform/window/handle_allocator.h"
#include "platform/window/ipc_client.h"
#include "platform/window/thread_queue.h"
#include "platform/window/window_table.h"

#include <unistd.h>

using namespace zk3x::window::detail;
using zk3x::window::MessageFilter;
namespace wire = zk3x::window::wire;

namespace {

// A post waits only for the peer's socket server, never for a procedure.
constexpr auto kPostTimeout = std::chrono::seconds(5);

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return MSG{hwnd, message, wParam, lParam, GetTickCount(), {}};
}

// Callers try the windows of this process first, so an owner equal to our own pid means the window
// is gone and must not be asked for over a socket.
std::optional<ProcessIdentity> RemoteOwner(HWND hwnd) {
    const auto handle = HandleValue(hwnd);
    if (handle == 0)
        return std::nullopt;
    auto owner = RememberedOwnerOfHandle(handle);
    if (!owner || owner->pid == ::getpid())
        return std::nullopt; // ours, but gone
    return owner;
}

// A request about a window of another process. The owner may be remembered
// from an earlier send; when the process that answers doesn't know the
// window, the owner is looked up afresh and asked once more if it changed.
RemoteOutcome RemoteWindowRequest(HWND hwnd, const ProcessIdentity& owner, wire::Kind kind,
                                  const wire::Message& m, std::optional<TimePoint> deadline) {
    auto outcome = RemoteRequest(owner, kind, m, deadline);
    // Only this error leads to a second attempt. Any other outcome, a timeout for instance, is
    // returned as it is, because the first process may already have taken the message.
    if (outcome.error != ERROR_INVALID_WINDOW_HANDLE)
        return outcome;
    ForgetOwnerOfHandle(HandleValue(hwnd));
    auto current = OwnerOfHandle(HandleValue(hwnd));
    // The comparison covers pid and start time, so a new process that got the old pid counts as a
    // change. The repeated request keeps the same deadline and can't lengthen the caller's wait.
    if (current && current->pid != ::getpid() && *current != owner)
        outcome = RemoteRequest(*current, kind, m, deadline);
    return outcome;
}

// Returns FALSE so that a BOOL or LRESULT function can set the error and return 0 in one
// statement. Functions returning bool write `Fail(error), false`.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

BOOL GetCommon(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    // Fail returns FALSE, so this yields -1. A result of 0 would look like WM_QUIT to a message
    // loop and end it silently.
    if (msg == nullptr)
        return Fail(ERROR_INVALID_PARAMETER) ? 0 : -1;
    if (hwnd != nullptr && hwnd != reinterpret_cast<HWND>(-1) && !LocalWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    // The two flags ask Retrieve to remove the message and to wait for one. PeekCommon passes
    // false for the second, and WaitMessage passes false for the first.
    CurrentQueue()->Retrieve({hwnd, min, max}, true, true, msg);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekCommon(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) {
    if (msg == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    auto queue = CurrentQueue();
    const MessageFilter filter{hwnd, min, max};
    const bool remove = (flags & PM_REMOVE) != 0;
    if (queue->Retrieve(filter, remove, false, msg))
        return TRUE;
    // Give watched descriptors (a display connection) their turn, then look again.
    queue->PollOnce(Now(), true, -1, 0);
    return queue->Retrieve(filter, remove, false, msg) ? TRUE : FALSE;
}

LRESULT DispatchCommon(const MSG* msg, bool unicode) {
    if (msg == nullptr)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a procedure this thread gave SetTimer is called: a posted
        // WM_TIMER must not make us jump to an address someone chose.
        const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (CurrentQueue()->HasTimer(HandleValue(msg->hwnd), msg->wParam, proc))
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (msg->hwnd == nullptr)
        return 0;
    auto window = LocalWindow(msg->hwnd);
    if (!window)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // A procedure runs only on the thread that owns its window, so a message taken to another
    // thread is refused here and not called.
    if (window->threadId != zk3x::window::CallingThreadId())
        return Fail(ERROR_WINDOW_OF_OTHER_THREAD);
    return CallWindow(window, msg->message, msg->wParam, msg->lParam, unicode);
}

BOOL PostThreadCommon(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    // Threads of this process are reached through their queue without a socket. If there is no
    // queue but the thread id still belongs to our pid, the thread can't receive messages and the
    // post fails below.
    if (auto queue = QueueOfThread(threadId)) {
        return queue->PushPosted(MakeMessage(nullptr, message, wParam, lParam))
                   ? TRUE
                   : Fail(ERROR_INVALID_THREAD_ID);
    }
    auto pid = ProcessOfThread(threadId);
    if (!pid || *pid == ::getpid())
        return Fail(ERROR_INVALID_THREAD_ID);
    if (CarriesPointers(message, wParam, lParam))
        return Fail(ERROR_MESSAGE_SYNC_ONLY);
    wire::Message m;
    // For PostThread the hwnd field carries the thread id, as there is no window to name.
    m.hwnd = threadId;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // The connection checks that the process behind the socket has that pid.
    const auto outcome =
        RemoteRequest(ProcessIdentity{*pid, 0}, wire::Kind::PostThread, m, Now() + kPostTimeout);
    return outcome.error == 0 ? TRUE : Fail(outcome.error);
}

BOOL PostCommon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd == nullptr)
        return PostThreadCommon(GetCurrentThreadId(), message, wParam, lParam);
    if (hwnd == HWND_BROADCAST) {
        std::vector<std::shared_ptr<Window>> targets;
        {
            // The targets are collected under the table lock and posted to after it is released,
            // so no queue is entered with that lock held. The shared pointers keep the windows
            // alive in between.
            auto& state = State();
            std::lock_guard guard(state.lock);
            for (const auto& [handle, window] : state.windows)
                if (window->state == Window::State::Alive && window->IsTopLevel())
                    targets.push_back(window);
        }
        // The result of each push is ignored: a window that goes away meanwhile doesn't fail the
        // broadcast, and neither does an empty list.
        for (auto& window : targets)
            window->queue->PushPosted(MakeMessage(ToHwnd(window->handle), message, wParam, lParam));
        return TRUE;
    }
    if (auto window = LocalWindow(hwnd)) {
        return window->queue->PushPosted(MakeMessage(hwnd, message, wParam, lParam))
                   ? TRUE
                   : Fail(ERROR_INVALID_WINDOW_HANDLE);
    }
    auto owner = RemoteOwner(hwnd);
    if (!owner)
        return Fail(ERROR_INVALID_WINDOW_HANDLE);
    // An address of this process means nothing in another one, and a post has no point at which a
    // copied block could be handed back, so such messages are refused before anything is sent.
    if (CarriesPointers(message, wParam, lParam))
        return Fail(ERROR_MESSAGE_SYNC_ONLY);
    wire::Message m;
    m.hwnd = HandleValue(hwnd);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    const auto outcome =
        RemoteWindowRequest(hwnd, *owner, wire::Kind::Post, m, Now() + kPostTimeout);
    return outcome.error == 0 ? TRUE : Fail(outcome.error);
}

// The one path of every send. False with the last error set when the
// message was not handled.
bool SendCommon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                std::optional<TimePoint> deadline, bool unicode, LRESULT* result) {
    *result = 0;
    std::shared_ptr<Window> window;
    // Two kinds of hit are told apart here. A pointer with `window` left empty comes from the
    // calling thread's cache, while a filled `window` is a counted reference that may belong to
    // any thread of this process.
    if (Window* own = FindWindowFast(HandleValue(hwnd), window); own != nullptr && !window) {
        // The calling thread's own window, from its cache: the common
        // self-sent message goes straight to the procedure.
        *result = CallWindow(*own, message, wParam, lParam, unicode);
        return true;
    }
    if (window) {
        auto self = CurrentQueue();
        if (window->queue == self) {
            *result = CallWindow(window, message, wParam, lParam, unicode);
            return true;
        }
        auto target = window->queue;
        if ((flags & SMTO_ABORTIFHUNG) && target->IsHung())
            return Fail(ERROR_TIMEOUT), false;
        // Shared with the receiver's queue, because after a timeout this function returns while
        // the receiver may still hold the message.
        auto sent = std::make_shared<SentMessage>();
        sent->hwnd = HandleValue(hwnd);
        sent->message = message;
        sent->wParam = wParam;
        sent->lParam = lParam;
        sent->unicode = unicode;
        // The block is copied for the same reason: the caller's memory may be gone once a
        // timed-out send has returned.
        if (message == WM_COPYDATA && lParam != 0)
            sent->CopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        // The receiver may finish after the sending thread has ended. The weak pointer then fails
        // to lock and nobody is woken.
        std::weak_ptr<ThreadQueue> sender = self;
        sent->onDone = [sender](LRESULT, DWORD) {
            if (auto queue = sender.lock())
                queue->Wake();
        };
        // onDone must be set before this push, since the receiving thread may complete the message
        // at once.
        if (!target->PushSent(sent))
            return Fail(ERROR_INVALID_WINDOW_HANDLE), false;
        while (!sent->completed) {
            // While we wait, others may send to us: serve them.
            self->ServeSends();
            if (sent->completed)
                break;
            if (deadline && Now() >= *deadline) {
                // The flag is set first and `completed` is read again afterwards, so a result that
                // arrived just at the deadline is used and not reported as a timeout.
                sent->abandoned = true;
                if (!sent->completed)
                    return Fail(ERROR_TIMEOUT), false;
                break;
            }
            // Sleeps until something happens on this queue or the deadline passes. Without a
            // deadline, the Wake from onDone is what brings the finished send back to the loop
            // condition.
            self->PollOnce(deadline, false, -1, 0);
        }
        if (sent->error != 0)
            return Fail(sent->error), false;
        *result = sent->result;
        return true;
    }

    auto owner = RemoteOwner(hwnd);
    if (!owner)
        return Fail(ERROR_INVALID_WINDOW_HANDLE), false;
    wire::Message m;
    m.hwnd = HandleValue(hwnd);
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    if (unicode)
        m.flags |= wire::kUnicode;
    if (flags & SMTO_ABORTIFHUNG)
        m.flags |= wire::kAbortIfHung;
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        // Checked before the block is read. A block of exactly kMaxData bytes passes and one byte
        // more is refused; a null lpData is accepted only with a size of 0.
        if (data == nullptr || data->cbData > wire::kMaxData ||
            (data->cbData != 0 && data->lpData == nullptr))
            return Fail(ERROR_INVALID_PARAMETER), false;
        m.flags |= wire::kHasCopyData;
        m.copyDataKind = data->dwData;
        const auto* bytes = static_cast<const std::byte*>(data->lpData);
        m.data.assign(bytes, bytes + data->cbData);
        // The sender's address of the struct is useless to the receiver. kHasCopyData tells it
        // that kind and bytes travel in the message itself.
        m.lParam = 0;
    } else if (CarriesPointers(message, wParam, lParam)) {
        return Fail(ERROR_INVALID_PARAMETER), false;
    }
    const auto outcome = RemoteWindowRequest(hwnd, *owner, wire::Kind::Send, m, deadline);
    if (outcome.error != 0)
        return Fail(outcome.error), false;
    *result = outcome.result;
    return true;
}

LRESULT SendTimeoutCommon(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                          UINT timeoutMs, DWORD_PTR* result, bool unicode) {
    LRESULT value = 0;
    const bool ok = SendCommon(hwnd, message, wParam, lParam, flags,
                               Now() + Milliseconds(timeoutMs), unicode, &value);
    // On failure *result becomes 0, so a caller never reads a stale value from an earlier call.
    if (result != nullptr)
        *result = ok ? static_cast<DWORD_PTR>(value) : 0;
    return ok ? TRUE : FALSE;
}

} // namespace

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    return GetCommon(msg, hwnd, min, max);
}
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) {
    return GetCommon(msg, hwnd, min, max);
}
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) {
    return PeekCommon(msg, hwnd, min, max, flags);
}
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) {
    return PeekCommon(msg, hwnd, min, max, flags);
}
BOOL WaitMessage() {
    MSG msg;
    // The empty filter accepts everything, and the message stays in the queue. The local copy is
    // thrown away.
    CurrentQueue()->Retrieve({}, false, true, &msg);
    return TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (auto backend = zk3x::window::CurrentWindowBackend())
        return backend->TranslateMessage(msg);
    return FALSE;
}
LRESULT DispatchMessageA(const MSG* msg) {
    return DispatchCommon(msg, false);
}
LRESULT DispatchMessageW(const MSG* msg) {
    return DispatchCommon(msg, true);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostCommon(hwnd, message, wParam, lParam);
}
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostCommon(hwnd, message, wParam, lParam);
}
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadCommon(threadId, message, wParam, lParam);
}
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostThreadCommon(threadId, message, wParam, lParam);
}
void PostQuitMessage(int exitCode) {
    CurrentQueue()->SetQuit(exitCode);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Without a deadline this waits as long as the receiver takes. The returned bool can be
    // dropped because SendCommon zeroes `result` before it tries anything.
    SendCommon(hwnd, message, wParam, lParam, 0, std::nullopt, false, &result);
    return result;
}
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    SendCommon(hwnd, message, wParam, lParam, 0, std::nullopt, true, &result);
    return result;
}
LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result) {
    return SendTimeoutCommon(hwnd, message, wParam, lParam, flags, timeoutMs, result, false);
}
LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMs, DWORD_PTR* result) {
    return SendTimeoutCommon(hwnd, message, wParam, lParam, flags, timeoutMs, result, true);
}

BOOL InSendMessage() {
    return CurrentQueue()->CurrentIncoming() != nullptr ? TRUE : FALSE;
}
DWORD InSendMessageEx(LPVOID) {
    auto* incoming = CurrentQueue()->CurrentIncoming();
    if (incoming == nullptr)
        return ISMEX_NOSEND;
    // While a sent message is handled this gives 1, and once it has been answered 1 | 8 = 9.
    return ISMEX_SEND | (incoming->claimed ? ISMEX_REPLIED : 0);
}
BOOL ReplyMessage(LRESULT result) {
    auto* incoming = CurrentQueue()->CurrentIncoming();
    // A message can be answered once. A second call, or one made outside a sent message, returns
    // FALSE and changes nothing.
    if (incoming == nullptr || incoming->claimed)
        return FALSE;
    incoming->Complete(result, 0);
    return TRUE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs,
                                DWORD wakeMask) {
    auto queue = CurrentQueue();
    std::optional<TimePoint> deadline;
    if (timeoutMs != INFINITE)
        deadline = Now() + Milliseconds(timeoutMs);
    for (;;) {
        // This has to come before ServeSends, which would handle the send and leave nothing to
        // report to a caller that asked for sends.
        if ((wakeMask & QS_SENDMESSAGE) && queue->HasSent())
            return WAIT_OBJECT_0 + count;
        queue->ServeSends();
        if ((wakeMask & (QS_POSTMESSAGE | QS_ALLINPUT)) && queue->HasPosted())
            return WAIT_OBJECT_0 + count;
        if (count != 0) {
            // A zero timeout only looks at the handles. Every result but WAIT_TIMEOUT ends the
            // wait, including a failure.
            const DWORD result = WaitForMultipleObjects(count, handles, waitAll, 0);
            if (result != WAIT_TIMEOUT)
                return result;
        }
        // Tested after the queue and the handles, so a timeout of 0 still looks at both once.
        if (deadline && Now() >= *deadline)
            return WAIT_TIMEOUT;
        // Kernel objects signal through their own condition, not our poll:
        // look at them again every few milliseconds.
        auto slice = Now() + Milliseconds(count != 0 ? 5 : 1000);
        // With handles and 12 ms to go, the loop sleeps for at most 5, 5 and 2 ms.
        if (deadline && *deadline < slice)
            slice = *deadline;
        queue->PollOnce(slice, false, -1, 0);
    }
}

LONG GetMessageTime() {
    return CurrentQueue()->lastMessageTime;
}
