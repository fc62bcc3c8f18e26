// A local server of the test class run on a thread of the test process.
#pragma once

#include "platform/automation/local_server.h"
#include "platform/automation/tests/test_object.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"
#include "platform/window/timer.h"

#include <atomic>
#include <memory>
#include <poll.h>
#include <thread>

namespace zk3x::automation::test {

// Served as a test drives it (its wait set polled, ServeOnce), or attached
// to the thread's message loop as the server program serves it.
enum class Serving { Polled, Attached };

class ServerThread {
public:
    explicit ServerThread(bool serve = true, Serving how = Serving::Polled) : how_(how) {
        server_ = std::make_unique<LocalServer>(kTestClsid, [this] {
            created_++;
            return std::make_unique<TestObject>(*server_, shared_, [this] { terminated_ = true; });
        });
        server_->OnLastObjectReleased([this] { lastReleased_++; });
        listen_ = server_->Listen();
        startServing_ = serve;
        thread_ = std::thread([this] { Run(); });
    }
    ~ServerThread() { Stop(); }

    void StartServing() { startServing_ = true; }
    // Ends the serving thread and closes every connection.
    void Stop() {
        // Joining first keeps Shutdown from running beside ServeOnce; a second call, such as the
        // destructor's, finds no joinable thread and does nothing.
        if (thread_.joinable()) {
            stop_ = true;
            thread_.join();
            server_->Shutdown();
        }
    }

    LocalServer& Server() { return *server_; }
    ListenOutcome ListenResult() const { return listen_; }
    int Created() const { return created_; }
    int LastReleased() const { return lastReleased_; }
    bool Terminated() const { return terminated_; }

private:
    void Run() {
        bool serving = false;
        if (how_ == Serving::Attached) {
            server_->AttachTo(zk3x::window::EventLoop::Current());
            // The timer brings the loop round to look at the flags.
            SetTimer(nullptr, 0, 10, nullptr);
            MSG msg;
            while (!stop_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
                if (!serving && startServing_) {
                    server_->StartServing();
                    serving = true;
                }
                DispatchMessageA(&msg);
            }
            // While the loop it is attached to still exists.
            server_->Shutdown();
            return;
        }
        while (!stop_) {
            if (!serving && startServing_) {
                server_->StartServing();
                serving = true;
            }
            pollfd p{server_->WaitFd(), POLLIN, 0};
            ::poll(&p, 1, 10);
            server_->ServeOnce();
        }
    }

    const Serving how_;
    std::unique_ptr<LocalServer> server_;
    ListenOutcome listen_ = ListenOutcome::Failed;
    std::atomic<std::uint32_t> shared_{0};
    std::atomic<bool> startServing_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> created_{0};
    std::atomic<int> lastReleased_{0};
    std::atomic<bool> terminated_{false};
    std::thread thread_;
};

} // namespace zk3x::automation::test
