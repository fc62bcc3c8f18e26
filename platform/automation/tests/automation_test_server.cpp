// A local server of the test class, started by the activation tests the way
// a client starts a real server: from its registered command line. It serves
// from the window core's message loop, as the real server does.
//
//   automation_test_server /Automation [--exit N] [--serve-after MS] [--no-mutex]
//
// --exit N        ends at once with status N (a server that fails to start)
// --serve-after   waits before serving (a server that builds its state first)
// --no-mutex      skips the single-instance check
// --notify-timeout MS   how long a client may take over a notification
#include "platform/automation/local_server.h"
#include "platform/automation/server_switches.h"
#include "platform/automation/tests/test_object.h"
#include "platform/base/last_error.h"
#include "platform/base/named_objects.h"
#include "platform/base/win_errors.h"
#include "platform/window/event_loop.h"
#include "platform/window/message_queue.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

using namespace zk3x::automation;

int main(int argc, char** argv) {
    int serveAfter = 0;
    bool mutex = true;
    UINT notifyTimeout = kNotificationTimeoutMs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--exit" && i + 1 < argc)
            return std::atoi(argv[i + 1]);
        if (arg == "--serve-after" && i + 1 < argc)
            serveAfter = std::atoi(argv[++i]);
        if (arg == "--notify-timeout" && i + 1 < argc)
            notifyTimeout = static_cast<UINT>(std::atoi(argv[++i]));
        if (arg == "--no-mutex")
            mutex = false;
    }
    const ServerSwitches switches = ParseServerSwitches(argc, argv);
    // Single instance first, as the real server does: the loser just ends.
    if (mutex) {
        HANDLE instance = CreateMutexA(nullptr, TRUE, test::kTestMutex);
        if (instance == nullptr || GetLastError() == ERROR_ALREADY_EXISTS)
            return 0;
    }
    std::atomic<std::uint32_t> shared{0};
    std::unique_ptr<LocalServer> server;
    server = std::make_unique<LocalServer>(test::kTestClsid, [&] {
        return std::make_unique<test::TestObject>(*server, shared, [] { PostQuitMessage(0); });
    });
    server->SetNotificationSender(WindowNotificationSender(notifyTimeout));
    if (server->Listen() != ListenOutcome::Listening)
        return 1;
    if (switches.StartedForObject())
        server->OnLastObjectReleased([] { PostQuitMessage(0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(serveAfter));
    server->AttachTo(zk3x::window::EventLoop::Current());
    server->StartServing();
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    server->Shutdown();
    return 0;
}
