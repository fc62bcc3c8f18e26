/*
 * Carries signals out of the handler and into a thread's message loop. Install makes one pipe for
 * all signals of a call, has the target queue watch its read end, and puts the write end in a
 * table that OnSignal looks up by signal number. The watcher then turns each byte into a quit or a
 * thread message.
 */
#include "platform/window/signal_post.h"

#include "platform/base/thread.h"
#include "platform/window/message_queue.h"
#include "platform/window/thread_queue.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace zk3x::window {
namespace {

constexpr int kSignals = 65; // 1 .. SIGRTMAX on Linux

// The write end of each signal's pipe; -1 when the signal has no target.
// Lock-free atomics are safe to read in a handler.
std::atomic<int> signalPipe[kSignals];
std::once_flag initialised;

// Descriptor 0 is a valid file, so zeroed slots would not mean "no target".
void Initialise() {
    for (auto& fd : signalPipe)
        fd.store(-1);
}

extern "C" void OnSignal(int signal) {
    // The signal may interrupt code that is about to read errno, and write can change it.
    const int savedErrno = errno;
    if (signal > 0 && signal < kSignals) {
        const int fd = signalPipe[signal].load(std::memory_order_relaxed);
        if (fd >= 0) {
            const unsigned char byte = static_cast<unsigned char>(signal);
            // The pipe doesn't block, so when it is full the byte is dropped and the handler still
            // returns.
            [[maybe_unused]] auto ignored = ::write(fd, &byte, 1);
        }
    }
    errno = savedErrno;
}

bool Install(std::initializer_list<int> signals, DWORD threadId, bool quit, UINT message) {
    std::call_once(initialised, Initialise);
    // The whole list is checked before a pipe or handler exists, so a bad number changes nothing.
    for (int signal : signals)
        if (signal <= 0 || signal >= kSignals)
            return false;
    auto queue =
        threadId == GetCurrentThreadId() ? detail::CurrentQueue() : detail::QueueOfThread(threadId);
    if (!queue)
        return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    const int readFd = fds[0];
    // The loop runs this on the target thread, where PostQuitMessage belongs.
    queue->WatchFd(readFd, POLLIN, [quit, message](int fd, short) {
        unsigned char buffer[64];
        for (;;) {
            // On an empty pipe the non-blocking read returns -1 and ends the loop. Bytes 15 and 2
            // post two messages, with wParam 15 and then 2.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                if (quit)
                    PostQuitMessage(0);
                else
                    PostThreadMessageW(GetCurrentThreadId(), message, buffer[i], 0);
            }
        }
    });
    for (int signal : signals) {
        // The slot is filled before the handler is installed, so the first signal already finds
        // its pipe.
        signalPipe[signal].store(fds[1]);
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) != 0)
            return false;
    }
    return true;
}

} // namespace

bool PostQuitOnSignals(std::initializer_list<int> signals, DWORD threadId) {
    // With `quit` set the watcher calls PostQuitMessage, so WM_QUIT itself is not posted from
    // here.
    return Install(signals, threadId, true, WM_QUIT);
}

bool PostMessageOnSignals(std::initializer_list<int> signals, DWORD threadId, UINT message) {
    return Install(signals, threadId, false, message);
}

void ResetSignalPosts(std::initializer_list<int> signals) {
    std::call_once(initialised, Initialise);
    for (int signal : signals) {
        if (signal <= 0 || signal >= kSignals)
            continue;
        ::signal(signal, SIG_DFL);
        // Cleared after the default action is back: the other way round, a signal in between would
        // reach the handler and vanish.
        signalPipe[signal].store(-1);
    }
}

} // namespace zk3x::window
