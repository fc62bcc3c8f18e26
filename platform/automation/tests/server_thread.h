// A local server of the test class run on a thread of the test process.
#pragma once

#include "platform/automation/local_server.h"
#include "platform/automation/tests/test_object.h"

#include <atomic>
#include <memory>
#include <poll.h>
#include <thread>

namespace zk3x::automation::test {

// Runs a LocalServer on its own thread so that tests can call it from the same process. The
// constructor creates the server and listens before the thread starts, so the listen result is
// settled when it returns; Run then polls and serves until stop_ is set. Tests and the serving
// thread share flags and counters through atomics.
class ServerThread {
public:
    explicit ServerThread(bool serve = true) {
        server_ = std::make_unique<LocalServer>(kTestClsid, [this] {
            // server_ is read when an object is made, after the assignment around this lambda has
            // finished.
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
        while (!stop_) {
            if (!serving && startServing_) {
                server_->StartServing();
                serving = true;
            }
            // The 10 ms limit lets stop_ and startServing_ be noticed even without traffic.
            pollfd p{server_->WaitFd(), POLLIN, 0};
            ::poll(&p, 1, 10);
            server_->ServeOnce();
        }
    }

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
